/*
 * Reads and writes the device configuration, ports holding devices, through an object archive.
 * Each port keeps its parameter values as "key=value" lines, or as lists by position, shaped by
 * the definitions of its driver description. A port whose kind or driver is not matched in the
 * catalogue keeps its raw texts, the known keys it had and its raw list, so a save writes them
 * back as read. The manager loads PrjDevice.xml and rebuilds its flat device list and port names
 * in RefreshTree after each change. It asks its users before a device with IO items may go, and
 * Compile numbers the devices, checks ports and names, and saves.
 */
#include "nd/DeviceMgr.h"

#include <algorithm>
#include <set>

#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

namespace {

using ParamList = std::vector<std::unique_ptr<TCustomParam>>;

// Keys the runtime and the port tool read by name; a port of an unknown driver keeps them.
constexpr const char16_t* kKnownPortKeys[] = {
    u"ComNumber", u"BaudRate", u"DataBits", u"StopBits", u"Parity", u"ComKind", u"ProtocolType",
    u"IpAddr", u"HostPort", u"ServerProgID", u"HostAddr", u"TimeOut", u"FailTimes", u"ComDelay",
    u"AutoRetry", u"RetryInterval", u"MaxRetryTime"};
// A ReadString default that marks a key as missing, so that a key stored with an empty value still
// counts as present.
constexpr const char16_t* kAbsent = u"\x01";

// Raised when a stored value cannot be read back.
struct DeviceFileError {
    // The message LoadFromFile reports before its general file error.
    UString text;
};

// A list with no definitions: "ParamCount", then Param0 to ParamN-1. The count is clamped to
// 0..4096 so a damaged count cannot drive a huge loop, and missing entries read as empty.
void ReadRawList(CNdObjAr& ar, std::vector<UString>& list) {
    list.clear();
    const int n = std::clamp(ar.ReadInt(u"ParamCount", 0), 0, 4096);
    for (int i = 0; i < n; ++i) list.push_back(ar.ReadString(u"Param" + IntToText(i), u""));
}

// Uses the same keys as ReadRawList, so a raw list survives a load and a save unchanged.
void WriteRawList(CNdObjAr& ar, const std::vector<UString>& list) {
    ar.WriteInt(u"ParamCount", int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) ar.WriteString(u"Param" + IntToText(int64_t(i)), list[i]);
}

// The value stored for a definition: E as its number.
void WriteValue(CNdObjAr& ar, UStringView key, const TCustomParam& def, const UString& value) {
    // A text that is no value of the enumeration is written as the definition's Min.
    if (def.PType == u'E') {
        const auto n = def.EnumNumber(value);
        ar.WriteInt(key, n ? *n : int32_t(def.Min));
        return;
    }
    ar.WriteString(key, value);
}

UString ReadValue(CNdObjAr& ar, UStringView key, const TCustomParam& def) {
    // E values are stored as numbers and read back as their text. A number outside Min..Max raises
    // DeviceFileError, which LoadFromFile reports as "Def参数无效:" and the number. Other types read
    // as text, with the definition's Def when the key is absent.
    if (def.PType == u'E') {
        const int stored = ar.ReadInt(key, int(def.Min));
        const auto text = def.EnumText(stored);
        if (!text) throw DeviceFileError{u"Def参数无效:" + IntToText(stored)};
        return *text;
    }
    return ar.ReadString(key, def.Def);
}

}  // namespace

// The first line that starts with the key directly followed by "=" gives the rest of the line. Key
// "BaudRate" matches "BaudRate=9600" and gives "9600", but does not match "BaudRateX=1". No match
// gives empty, so an absent key and an empty value look alike.
UString GetNamedValue(const NamedValues& list, UStringView key) {
    for (const UString& line : list)
        if (line.size() > key.size() && line[key.size()] == u'=' && UStringView(line).substr(0, key.size()) == key)
            return line.substr(key.size() + 1);
    return {};
}

// Replaces the first matching line or appends a new one. An empty value removes the line, or adds
// none, so the list never holds a bare "key=".
void SetNamedValue(NamedValues& list, UStringView key, UStringView value) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->size() > key.size() && (*it)[key.size()] == u'=' && UStringView(*it).substr(0, key.size()) == key) {
            if (value.empty()) list.erase(it);
            else *it = UString(key) + u"=" + UString(value);
            return;
        }
    if (!value.empty()) list.push_back(UString(key) + u"=" + UString(value));
}

// Definitions with an empty default leave no line, through SetNamedValue.
void SetNamedDefaults(NamedValues& list, const ParamList& defs) {
    list.clear();
    for (const auto& d : defs) SetNamedValue(list, d->IntName, d->Def);
}

// One entry per definition in order, empty defaults included, so positions keep matching the
// definitions.
void SetPositionalDefaults(std::vector<UString>& list, const ParamList& defs) {
    list.clear();
    for (const auto& d : defs) list.push_back(d->Def);
}

// Only defined keys are written, under their IntName; lines with other keys are dropped on store.
// A load rebuilds the list from the definitions alone.
void LoadStoreNamedParams(NamedValues& list, const ParamList& defs, CNdObjAr& ar) {
    if (ar.IsStoring()) {
        for (const auto& d : defs) WriteValue(ar, d->IntName, *d, GetNamedValue(list, d->IntName));
        return;
    }
    list.clear();
    for (const auto& d : defs) SetNamedValue(list, d->IntName, ReadValue(ar, d->IntName, *d));
}

// ParamCount is written as the number of definitions. Values missing at the end of the list are
// written as empty, or as Min for E. Loading ignores the stored count and reads one value per
// definition.
void LoadStorePositionalParams(std::vector<UString>& list, const ParamList& defs, CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"ParamCount", int(defs.size()));
        for (size_t i = 0; i < defs.size(); ++i)
            WriteValue(ar, u"Param" + IntToText(int64_t(i)), *defs[i], i < list.size() ? list[i] : UString());
        return;
    }
    list.clear();
    for (size_t i = 0; i < defs.size(); ++i) list.push_back(ReadValue(ar, u"Param" + IntToText(int64_t(i)), *defs[i]));
}

// Gives the message for a bad name, or none. The limit is kMaxDeviceName, compared with the view's
// size.
std::optional<UString> CheckDeviceName(UStringView name) {
    if (name.empty()) return UString(u"设备名称不可为空");
    if (name.size() > kMaxDeviceName) return CrtFormat(u"设备名称[%s]不可超过31个字符", UString(name).c_str());
    return std::nullopt;
}

// ---- devices ---------------------------------------------------------------------------

TDeviceItem::TDeviceItem(TDevicePort* port) : Port(port), Protocol(port ? port->Protocol : nullptr) {
    // The protocol is taken from the port at construction. With no port or protocol, the value
    // list starts empty.
    if (Protocol) SetPositionalDefaults(ParamValues, Protocol->DeviceParams);
}

// Parameters go through the protocol's DeviceParams when the port has one, otherwise as a raw
// list, so the values of a device of an unknown driver survive a save.
void TDeviceItem::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(u"Name", Name);
        ar.WriteInt(u"DevID", DevID);
        ar.WriteString(u"Comment", Comment);
    } else {
        Name = ar.ReadString(u"Name", u"");
        DevID = ar.ReadInt(u"DevID", 0);
        Comment = ar.ReadString(u"Comment", u"");
    }
    if (Protocol) LoadStorePositionalParams(ParamValues, Protocol->DeviceParams, ar);
    else if (ar.IsStoring()) WriteRawList(ar, ParamValues);
    else ReadRawList(ar, ParamValues);
}

// ---- ports -----------------------------------------------------------------------------

void TDevicePort::SetProtocol(const TProtocol* protocol) {
    // Every value list is replaced by the new protocol's defaults and earlier values are lost. A
    // null protocol only clears the pointer and keeps the kind and the values.
    Protocol = protocol;
    if (!protocol) return;
    PortKind = protocol->PortKind;
    SetNamedDefaults(PortValues, protocol->PortParams);
    SetNamedDefaults(PubValues, protocol->PubParams);
    SetPositionalDefaults(ProtocolValues, protocol->ProtocolParams);
}

// A port value wins; an empty or absent one falls through to the public values.
UString TDevicePort::Value(UStringView key) const {
    UString v = GetNamedValue(PortValues, key);
    return v.empty() ? GetNamedValue(PubValues, key) : v;
}

// The port's display text: "COM" and the number, such as "COM3", or the NET fields joined by ":".
// A kind outside the four shows the raw kind text as read.
UString TDevicePort::GetPortText() const {
    switch (PortKind) {
        case PK_COM: return u"COM" + GetNamedValue(PortValues, u"ComNumber");
        case PK_OPC: return u"OPC:" + GetNamedValue(PortValues, u"ServerProgID");
        case PK_SIM: return u"VodAVO";
        case PK_NET:
            if (Protocol && Protocol->DrvName == u"VodAVO") return u"VodAVO";
            return GetNamedValue(PortValues, u"ProtocolType") + u":" + GetNamedValue(PortValues, u"IpAddr") + u":" +
                   GetNamedValue(PortValues, u"HostPort");
        default: return RawKind;
    }
}

// Copies kind, name, protocol and values, but not the devices, the raw texts or Catalogue.
void TDevicePort::Assign(const TDevicePort& o) {
    PortKind = o.PortKind;
    Name = o.Name;
    Protocol = o.Protocol;
    ProtocolValues = o.ProtocolValues;
    PubValues = o.PubValues;
    PortValues = o.PortValues;
}

// Protocol and PortKind stay; only the devices and the three value lists go.
void TDevicePort::ClearDevices() {
    Devices.clear();
    ProtocolValues.clear();
    PubValues.clear();
    PortValues.clear();
}

void TDevicePort::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        // A usable port writes kind and driver from its protocol and its values through the
        // definitions. An unusable one writes the raw texts, the known keys as read and the raw
        // list. Devices come first, in the same node.
        const bool usable = Usable();
        ar.WriteString(u"PortKind", usable ? PortKindToText(PortKind) : RawKind);
        ar.WriteString(u"Name", Name);
        ar.WriteString(u"DriverName", usable ? Protocol->DrvName : RawDriverName);
        ar.WriteString(u"DriverFile", usable ? Protocol->DriverFile() : RawDriverFile);
        ar.WriteInt(u"DeviceCount", int(Devices.size()));
        for (size_t i = 0; i < Devices.size(); ++i) ar.LoadStoreChild(u"Device" + IntToText(int64_t(i)), *Devices[i]);
        if (usable) {
            LoadStoreNamedParams(PortValues, Protocol->PortParams, ar);
            LoadStoreNamedParams(PubValues, Protocol->PubParams, ar);
            LoadStorePositionalParams(ProtocolValues, Protocol->ProtocolParams, ar);
        } else {
            for (const auto& [k, v] : RawKeys) ar.WriteString(k, v);
            WriteRawList(ar, ProtocolValues);
        }
        return;
    }
    // The raw texts are kept in every case, for writing back a port that matches no protocol.
    RawKind = ar.ReadString(u"PortKind", u"");
    Name = ar.ReadString(u"Name", u"");
    RawDriverName = ar.ReadString(u"DriverName", u"");
    RawDriverFile = ar.ReadString(u"DriverFile", u"");
    const int32_t kind = PortKindFromText(RawKind);
    // Catalogue must be set before loading; TDeviceMgr::LoadStore sets it. An unknown kind skips
    // the lookup and leaves PortKind at -1.
    Protocol = kind < 0 ? nullptr : Catalogue->FindByDrvName(RawDriverName);
    PortKind = kind < 0 ? -1 : kind;
    // The protocol decides the port kind; a description of another kind is no match.
    if (Protocol && Protocol->PortKind != kind) Protocol = nullptr;
    // Clamped so that a damaged count cannot allocate without bound.
    const int count = std::clamp(ar.ReadInt(u"DeviceCount", 0), 0, 65535);
    Devices.clear();
    for (int i = 0; i < count; ++i) {
        // Each device is built with this port, so it reads through the Protocol just decided, or
        // as a raw list.
        auto d = std::make_unique<TDeviceItem>(this);
        ar.LoadStoreChild(u"Device" + IntToText(i), *d);
        Devices.push_back(std::move(d));
    }
    // A port that matches a protocol keeps no raw keys.
    RawKeys.clear();
    if (Protocol) {
        LoadStoreNamedParams(PortValues, Protocol->PortParams, ar);
        LoadStoreNamedParams(PubValues, Protocol->PubParams, ar);
        LoadStorePositionalParams(ProtocolValues, Protocol->ProtocolParams, ar);
        return;
    }
    // With no definitions, only the known keys can be probed. Each one found also goes into
    // PortValues, so GetPortText and Value still work.
    for (const char16_t* key : kKnownPortKeys) {
        UString v = ar.ReadString(key, kAbsent);
        if (v != kAbsent) {
            RawKeys.emplace_back(key, v);
            SetNamedValue(PortValues, key, v);
        }
    }
    ReadRawList(ar, ProtocolValues);
}

// ---- manager ---------------------------------------------------------------------------

void TDeviceMgr::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"PortCount", int(Ports.size()));
        for (size_t i = 0; i < Ports.size(); ++i) ar.LoadStoreChild(u"Port" + IntToText(int64_t(i)), *Ports[i]);
        return;
    }
    // A missing Port node is skipped, so later ports still load but move down one index. Catalogue
    // is set before the child is read.
    const int count = std::clamp(ar.ReadInt(u"PortCount", 0), 0, 65535);
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<TDevicePort>();
        p->Catalogue = &catalogue_;
        const UString node = u"Port" + IntToText(i);
        if (!ar.HasNode(node)) continue;
        ar.LoadStoreChild(node, *p);
        Ports.push_back(std::move(p));
    }
}

// Devices holds raw pointers owned by the ports, so this must run after any change to Ports or to
// a port's Devices. Ports are named by position, "端口A", "端口B" and so on; from the 26th port on,
// every name is "端口Z", since index 30 is clamped to 25.
void TDeviceMgr::RefreshTree() {
    Devices.clear();
    for (size_t i = 0; i < Ports.size(); ++i) {
        Ports[i]->Name = UString(u"端口") + char16_t(u'A' + std::min<size_t>(i, 25));
        for (auto& d : Ports[i]->Devices) Devices.push_back(d.get());
    }
    if (Tree) Tree->Rebuild(Ports);
}

// The first device with an exactly equal name, searched in Devices, which is only current after
// RefreshTree.
TDeviceItem* TDeviceMgr::FindDevice(UStringView name) const {
    for (TDeviceItem* d : Devices)
        if (d->Name == name) return d;
    return nullptr;
}

bool TDeviceMgr::SaveToFile(const UString& path) {
    // Any exception, or a failed Close, ends in Str_DevSaveError and false.
    try {
        auto ar = CreateObjArForWrite(path, ObjArXml);
        ar->EnterNode(u"DeviceMgr");
        LoadStore(*ar);
        ar->LeaveNode();
        if (ar->Close()) return true;
    } catch (const std::exception&) {
    }
    ReportError(Str_DevSaveError);
    return false;
}

// Before a project is open there is nothing to save.
bool TDeviceMgr::Save() { return projectDir_.empty() || SaveToFile(projectDir_ + u"PrjDevice.xml"); }

// An archive that cannot be opened returns false with no message. A file without a DeviceMgr node
// loads nothing and succeeds.
bool TDeviceMgr::LoadFromFile(const UString& path) {
    std::set<UString> unknown;
    bool ok = true;
    try {
        auto ar = OpenObjArForRead(path, ObjArXml);
        if (!ar) return false;
        if (ar->HasNode(u"DeviceMgr")) {
            ar->EnterNode(u"DeviceMgr");
            LoadStore(*ar);
            ar->LeaveNode();
        }
        ar->Close();
    } catch (const DeviceFileError& e) {
        ReportError(e.text);
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        ReportError(CrtFormat(Str_FileError, path.c_str()));
        return false;
    }
    // One message per missing driver or bad kind, however many ports use it.
    for (const auto& p : Ports)
        if (!p->Usable())
            unknown.insert(PortKindFromText(p->RawKind) < 0 ? UString(Str_PortKindError)
                                                            : CrtFormat(Str_DrvNotFound, p->RawDriverName.c_str()));
    // Messages come out in the set's sorted order, not in port order.
    for (const UString& text : unknown) ReportError(text);
    return true;
}

bool TDeviceMgr::Load(const UString& projectDir) {
    projectDir_ = projectDir;
    const UString path = projectDir + u"PrjDevice.xml";
    // Reads when the XML or its ".XBIN" form exists. A failed read has already reported, and Load
    // still refreshes and answers true.
    if (FileExists(PathFromU(path)) || FileExists(PathFromU(path + u".XBIN"))) LoadFromFile(path);
    RefreshTree();
    return true;
}

void TDeviceMgr::Clear() {
    Ports.clear();
    RefreshTree();
}

TDeviceItem* TDeviceMgr::AddDevice(TDevicePort& port) {
    // A protocol with MultiDeviceCheck 1 allows one device per port.
    if (port.Protocol && port.Protocol->MultiDeviceCheck == 1 && !port.Devices.empty()) {
        ReportWarning(u"该协议只能有一个设备，不可添加设备");
        return nullptr;
    }
    auto d = std::make_unique<TDeviceItem>(&port);
    // Numbered from the device count over all ports: with 3 devices, the new one is "NewDevice4".
    // With no dialog, or on cancel, the new device is discarded and the answer is null.
    d->Name = u"NewDevice" + IntToText(int64_t(Devices.size()) + 1);
    if (!Dialog || !Dialog->EditDevice(port, *d)) return nullptr;
    TDeviceItem* p = d.get();
    port.Devices.push_back(std::move(d));
    RefreshTree();
    Save();
    return p;
}

namespace {

// With no users attached, nothing is refused.
bool RefuseInUse(const IDeviceUsers* users, const TDeviceItem& d) {
    if (!users || !users->DeviceHasItems(&d)) return false;
    ReportError(CrtFormat(u"IO设备[%s]无法删除，请首先删除该设备上的IO变量", d.Name.c_str()));
    return true;
}

}  // namespace

bool TDeviceMgr::DeletePort(TDevicePort& port) {
    // One device with IO items blocks the whole deletion before anything is removed. Unlike
    // DeleteDevice, the users are not told of each device.
    for (const auto& d : port.Devices)
        if (RefuseInUse(Users, *d)) return false;
    // Erasing destroys the port and its devices, so the port reference is dead afterwards. The
    // refresh clears their pointers from Devices.
    std::erase_if(Ports, [&](const auto& p) { return p.get() == &port; });
    RefreshTree();
    Save();
    return true;
}

bool TDeviceMgr::DeleteDevice(TDeviceItem& device) {
    if (RefuseInUse(Users, device)) return false;
    // Users are told while the device still exists; it is destroyed by the erase below.
    if (Users) Users->DeviceDeleting(device);
    std::erase_if(device.Port->Devices, [&](const auto& d) { return d.get() == &device; });
    RefreshTree();
    Save();
    return true;
}

bool TDeviceMgr::EditPort(TDevicePort& port) {
    // The dialog edits the port in place. Save comes before the refresh that renames ports by
    // position.
    if (!Dialog || !Dialog->EditPort(port)) return false;
    Save();
    RefreshTree();
    return true;
}

void TDeviceMgr::GotoCompileMsg(int objKind, int index) {
    // Object kind 1 carries a port index, as Compile posts it; other kinds or indexes out of range
    // do nothing.
    if (objKind == 1 && index >= 0 && index < int(Ports.size())) EditPort(*Ports[size_t(index)]);
}

bool TDeviceMgr::Compile(const UString& outputDir, ICompileMsgs* msgs) {
    bool ok = true;
    // A message about a port names it (object kind 1) for the jump back to its dialog.
    auto post = [&](int level, const UString& title, const UString& text, int port = -1) {
        // ok turns false on any level-3 message, even with no message sink.
        if (level == 3) ok = false;
        if (!msgs) return;
        TCompileMsg m;
        m.level = level;
        m.category = 1;
        m.title = title;
        m.text = text;
        if (port >= 0) {
            m.objKind = 1;
            m.index = port;
        }
        msgs->AddCompileMsg(m);
    };
    // The refresh comes first so that Devices matches the ports. DevIDs then count from 1 in port
    // and device order: port A with 2 devices and port B with 1 give 1, 2, 3.
    RefreshTree();
    for (size_t i = 0; i < Devices.size(); ++i) Devices[i]->DevID = int32_t(i + 1);
    std::set<UString> names;
    for (size_t i = 0; i < Ports.size(); ++i) {
        const TDevicePort& p = *Ports[i];
        const int at = int(i);
        if (!p.Usable())
            post(3, p.Name,
                 PortKindFromText(p.RawKind) < 0 ? UString(Str_PortKindError)
                                                 : CrtFormat(Str_DrvNotFound, p.RawDriverName.c_str()),
                 at);
        else if (p.PortKind == PK_OPC && GetNamedValue(p.PortValues, u"ServerProgID").empty())
            post(3, p.Name, u"OPC服务器名称不可为空", at);
        for (const auto& d : p.Devices) {
            // Names must be unique over all ports; the first one counts and each later duplicate
            // is posted under its own port. A bad name is never added to the set.
            if (auto bad = CheckDeviceName(d->Name)) post(3, p.Name, *bad, at);
            else if (!names.insert(d->Name).second)
                post(3, p.Name, CrtFormat(u"设备名称[%s]重复", d->Name.c_str()), at);
        }
    }
    // With no project open, Save skips and succeeds. The copy in outputDir is always written, and
    // either failure is level 3.
    if (!Save()) post(3, {}, Str_DevSaveError);
    if (!SaveToFile(outputDir + u"PrjDevice.xml")) post(3, {}, Str_DevSaveError);
    // The completion message appears only when no level-3 message was posted.
    if (ok) post(1, {}, u"设备管理器编译完成");
    return ok;
}

}  // namespace nd
