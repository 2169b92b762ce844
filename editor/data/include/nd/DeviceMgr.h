// The project's communication ports and their devices, kept in PrjDevice.xml (always
// XML) and numbered by the compile step for the runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/DataServices.h"
#include "nd/Protocol.h"
#include "nd/ustring.h"

namespace nd {

class TDevicePort;

// The runtime keeps and finds devices by at most this many characters of their name.
inline constexpr size_t kMaxDeviceName = 31;

class TDeviceItem : public CNdLoadStoreAble {
public:
    explicit TDeviceItem(TDevicePort* port);
    void LoadStore(CNdObjAr& ar) override;

    UString Name;
    UString Comment;
    int32_t DevID = 0;
    TDevicePort* Port;
    const TProtocol* Protocol;
    std::vector<UString> ParamValues;
};

// Lines "IntName=value".
using NamedValues = std::vector<UString>;
UString GetNamedValue(const NamedValues& list, UStringView key);
void SetNamedValue(NamedValues& list, UStringView key, UStringView value);

class TDevicePort : public CNdLoadStoreAble {
public:
    void LoadStore(CNdObjAr& ar) override;
    void SetProtocol(const TProtocol* protocol);
    UString GetPortText() const;
    void Assign(const TDevicePort& other);
    void ClearDevices();
    // A port whose driver or kind this editor does not know: kept as read and written
    // back unchanged, but it cannot be compiled.
    bool Usable() const { return Protocol != nullptr; }
    UString Value(UStringView key) const;

    int32_t PortKind = PK_COM;
    std::vector<std::unique_ptr<TDeviceItem>> Devices;
    UString Name;
    const TProtocol* Protocol = nullptr;
    std::vector<UString> ProtocolValues;
    NamedValues PubValues;
    NamedValues PortValues;

    const TProtocolMgr* Catalogue = &ProtocolMgr;   // where LoadStore finds the driver
    // Only for an unusable port: what was read, in file order.
    UString RawKind, RawDriverName, RawDriverFile;
    std::vector<std::pair<UString, UString>> RawKeys;
};

void LoadStoreNamedParams(NamedValues& list, const std::vector<std::unique_ptr<TCustomParam>>& defs, CNdObjAr& ar);
void LoadStorePositionalParams(std::vector<UString>& list, const std::vector<std::unique_ptr<TCustomParam>>& defs,
                               CNdObjAr& ar);
void SetNamedDefaults(NamedValues& list, const std::vector<std::unique_ptr<TCustomParam>>& defs);
void SetPositionalDefaults(std::vector<UString>& list, const std::vector<std::unique_ptr<TCustomParam>>& defs);

// The project tree's device branch, drawn by the shell.
class IDeviceTree {
public:
    virtual ~IDeviceTree() = default;
    virtual void Rebuild(const std::vector<std::unique_ptr<TDevicePort>>& /*ports*/) {}
};

// Who binds variables to devices (the IO variables); a device in use cannot be deleted.
class IDeviceUsers {
public:
    virtual ~IDeviceUsers() = default;
    virtual bool DeviceHasItems(const TDeviceItem* device) const = 0;
    // The device is about to go (it has no items).
    virtual void DeviceDeleting(const TDeviceItem& /*device*/) {}
};

// The device dialog (drawn by the shell); false on Cancel.
class IDeviceDialog {
public:
    virtual ~IDeviceDialog() = default;
    virtual bool EditDevice(TDevicePort& /*port*/, TDeviceItem& /*device*/) { return false; }
    virtual bool EditPort(TDevicePort& /*port*/) { return false; }
};

// The device's name as the runtime needs it: none when fine, else the message.
std::optional<UString> CheckDeviceName(UStringView name);

class TDeviceMgr : public CNdLoadStoreAble {
public:
    explicit TDeviceMgr(const TProtocolMgr& catalogue = ProtocolMgr) : catalogue_(catalogue) {}
    void LoadStore(CNdObjAr& ar) override;

    void RefreshTree();
    TDevicePort* GetPort(int index) const { return Ports[size_t(index)].get(); }
    TDeviceItem* GetDevice(int index) const { return Devices[size_t(index)]; }
    TDeviceItem* FindDevice(UStringView name) const;
    int DeviceCount() const { return int(Devices.size()); }

    // projectDir ends with "/". Load answers true; a damaged file is reported.
    bool Load(const UString& projectDir);
    bool Save();
    bool SaveToFile(const UString& path);
    bool LoadFromFile(const UString& path);
    void Clear();

    // The project manager's commands; each saves the file after a change.
    TDeviceItem* AddDevice(TDevicePort& port);
    bool DeletePort(TDevicePort& port);
    bool DeleteDevice(TDeviceItem& device);
    // The port dialog; OK saves the file and refreshes the tree.
    bool EditPort(TDevicePort& port);
    // A compile message's jump: object kind 1 with a port's index opens that port.
    void GotoCompileMsg(int objKind, int index);

    // Numbers the devices, checks them and writes outputDir + "PrjDevice.xml". False with
    // a level-3 message for anything the runtime could not use or a failed write.
    bool Compile(const UString& outputDir, ICompileMsgs* msgs);

    std::vector<std::unique_ptr<TDevicePort>> Ports;
    std::vector<TDeviceItem*> Devices;
    IDeviceTree* Tree = nullptr;
    IDeviceUsers* Users = nullptr;
    IDeviceDialog* Dialog = nullptr;

private:
    const TProtocolMgr& catalogue_;
    UString projectDir_;
};

inline constexpr const char16_t* Str_DevSaveError = u"保存设备配置文件错误！";
inline constexpr const char16_t* Str_DrvNotFound = u"找不到驱动程序 [%s]";

}  // namespace nd
