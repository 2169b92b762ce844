// What the editor knows of the installed drivers: the parameter catalogue IDATA/PROT.INIT
// and one description file per driver in Drivers/. The editor never loads a driver; the
// descriptions give port kinds, register areas and typed parameter definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

namespace nd {

struct DictVar;

struct DataTypeInfo {
    int32_t Flag;
    int32_t Bits;
    const char16_t* Name;
};

// 13 rows and the end row with Flag -1.
extern const DataTypeInfo DataTypeTable[14];
inline constexpr int32_t DT_BIT = 1, DT_STR = 2048, DT_ANY = 4096;

const DataTypeInfo* GetDataTypeInfo(int32_t flag);
int32_t DataTypeFromName(UStringView text);
UString DataTypeToName(int32_t flag);
UString RWTypeToName(int32_t code);
int32_t RWTypeFromName(UStringView text);

enum TPortKind : int32_t { PK_COM = 0, PK_NET = 1, PK_OPC = 2, PK_SIM = 3 };
// "COM", "NET", "OPC", "SIM"; -1 for anything else (any case).
int32_t PortKindFromText(UStringView text);
UString PortKindToText(int32_t kind);

// A broken rule of a description or of the catalogue; the text is the rule's message.
class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(UString msg) : std::runtime_error(ToUtf8(msg)), text(std::move(msg)) {}
    UString text;
};

// L and E parameters offer at most this many values.
inline constexpr int kMaxParamValues = 51;

class TCustomParam : public CNdLoadStoreAble {
public:
    void LoadStore(CNdObjAr& ar) override;   // reads only; raises ProtocolError

    char16_t PType = u'S';
    UString Name;
    UString IntName;
    double Max = 0, Min = 0;
    UString Def;
    std::vector<UString> Values;             // L and E only
    bool Hidden = false;

    // E: the stored integer of a value text; none when the text is not a value.
    std::optional<int32_t> EnumNumber(UStringView text) const;
    // E: the value text of a stored integer; none when outside Min..Max.
    std::optional<UString> EnumText(int32_t stored) const;
};

class TAddrRange : public CNdLoadStoreAble {
public:
    void LoadStore(CNdObjAr& ar) override;   // reads only; raises ProtocolError

    UString Name;
    UString Comment;
    int32_t ID = 0;
    int32_t DriverID = 0;
    bool BitMode = false;
    bool IsString = false;
    int32_t AddrUnit = 0;
    int32_t DefAddrFormat = 10;
    int32_t RWType = 0;
    int32_t DataType = 0;
    std::vector<std::pair<uint32_t, uint32_t>> AddressList;
    bool UseRegAddr = true;
    bool UseRegName = false;
    bool AnyKind = false;
    UString AddressText;

    bool InAddressList(uint32_t address) const;
    bool AcceptsVarKind(const DictVar& var) const;
    // Whether addresses carry a bit part after ".".
    bool HasBitPart() const { return BitMode && (AddrUnit == 8 || AddrUnit == 16); }

    UString FormatAddr(uint32_t address) const;
    UString FormatAddrHex(uint32_t address) const;
    UString FormatAddrDec(uint32_t address) const;
    UString FormatAddrOct(uint32_t address) const;
    UString AddrPrefix() const;

    // The area's radix; the radix's own prefix ("0x", "0q") is accepted in front.
    bool ParseAddr(UStringView text, uint32_t& address) const;
    bool ParseAddrHex(UStringView text, uint32_t& address) const;
    bool ParseAddrDec(UStringView text, uint32_t& address) const;
    bool ParseAddrOct(UStringView text, uint32_t& address) const;
    bool ParseAddrPrefixed(UStringView text, uint32_t& address) const;

private:
    UString Format(uint32_t address, int radix) const;
    bool Parse(UStringView text, int radix, uint32_t& address) const;
};

// An unsigned number in a radix, all digits, no sign; false on overflow.
bool ParseUnsigned(UStringView text, int radix, uint32_t& out);

class TProtocolMgr;

class TProtocol : public CNdLoadStoreAble {
public:
    explicit TProtocol(const TProtocolMgr* catalogue = nullptr) : catalogue_(catalogue) {}
    void LoadStore(CNdObjAr& ar) override;   // reads only; raises ProtocolError
    bool LoadFromFile(const UString& path);  // reports its messages

    int32_t PortKind = PK_COM;
    UString Catalog, Provider, Comment;
    int32_t Ver = 0;
    UString Name;
    UString DrvName;
    UString DrvFile;
    int32_t MultiDeviceCheck = 0;
    std::vector<std::unique_ptr<TAddrRange>> Ranges;
    std::vector<std::unique_ptr<TCustomParam>> ProtocolParams;
    std::vector<std::unique_ptr<TCustomParam>> DeviceParams;
    std::vector<std::unique_ptr<TCustomParam>> PubParams;
    std::vector<std::unique_ptr<TCustomParam>> PortParams;

    TAddrRange* FindRangeByID(int32_t id) const;
    int32_t GetRangeIDByName(UStringView name) const;
    UString GetRangeName(int32_t id) const;
    void GetRangeNames(std::vector<UString>& list) const;
    // The file the runtime loads: DrvFile, or DrvName when there is none.
    const UString& DriverFile() const { return DrvFile.empty() ? DrvName : DrvFile; }

private:
    const TProtocolMgr* catalogue_;
};

class TProtocolMgr {
public:
    // Reads appDir + "IDATA/PROT.INIT" and every description of appDir + "Drivers/".
    // False when the catalogue is unusable (the editor then ends); the descriptions are
    // read even then.
    bool Load(const UString& appDir);
    void Clear();
    TProtocol* FindByDrvName(UStringView name) const;

    std::vector<std::unique_ptr<TProtocol>> Protocols;
    std::vector<std::unique_ptr<TCustomParam>> PubParams, ComParams, NetParams, OpcParams;
    std::vector<UString> DrvNames;

private:
    bool LoadCatalogue(const UString& path);
};

// The editor's one catalogue, filled at start-up.
extern TProtocolMgr ProtocolMgr;

inline constexpr const char16_t* Str_ProtFileError = u"[%s] 协议文件错误";
inline constexpr const char16_t* Str_ProtNameError = u"协议文件错误：";
inline constexpr const char16_t* Str_ProtInitError = u"\\IDATA\\PROT.INIT文件错误！";
inline constexpr const char16_t* Str_PortKindError = u"PortKind非法!";

}  // namespace nd
