/*
 * Loads driver protocol descriptions and the shared parameter catalogue, and converts between text
 * and numbers for data types, read/write modes, port kinds and register addresses.
 * TProtocolMgr::Load reads the catalogue first, then every non-empty .xml file in the Drivers
 * folder in case-insensitive name order. Each TProtocol copies the catalogue's public parameters
 * and the parameters for its port kind, reads its own ranges and parameter lists, then lets
 * ReDefSys* blocks replace copied parameters by IntName. A broken rule throws ProtocolError;
 * ReadArchive reports it and turns it into a false result. DrvNames and Protocols are appended
 * together, so an index into one selects the matching entry of the other.
 */
#include "nd/Protocol.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "nd/DictVar.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

TProtocolMgr ProtocolMgr;

// Each Flag is a distinct power of two, so several flags can be OR-ed into one mask, as
// TAddrRange::LoadStore does. The row with Flag -1 ends every lookup loop.
const DataTypeInfo DataTypeTable[14] = {
    {1, 1, u"BIT"},        {2, 8, u"INT8"},     {4, 16, u"INT16"},    {8, 32, u"INT32"},
    {16, 8, u"UINT8"},     {32, 16, u"UINT16"}, {64, 32, u"UINT32"},  {128, 32, u"FLOAT32"},
    {256, 64, u"FLOAT64"}, {512, 16, u"BCD16"}, {1024, 32, u"BCD32"}, {2048, 32, u"STR"},
    {4096, 32, u"ANY"},    {-1, 0, u""},
};

const DataTypeInfo* GetDataTypeInfo(int32_t flag) {
    for (const DataTypeInfo* r = DataTypeTable; r->Flag != -1; ++r)
        if (r->Flag == flag) return r;
    return nullptr;
}

// Matching is case-insensitive. An unknown name gives 0, which adds nothing when OR-ed into a
// mask.
int32_t DataTypeFromName(UStringView text) {
    const UString up = UpperCase(text);
    for (const DataTypeInfo* r = DataTypeTable; r->Flag != -1; ++r)
        if (up == r->Name) return r->Flag;
    return 0;
}

UString DataTypeToName(int32_t flag) {
    const DataTypeInfo* r = GetDataTypeInfo(flag);
    return r ? UString(r->Name) : UString();
}

// Only the low four bits count. Codes 1 and 2 have their own names; every other code gets the same
// name as 0, which matches RWTypeFromName's default.
UString RWTypeToName(int32_t code) {
    switch (code & 0xF) {
        case 1: return u"只读";
        case 2: return u"只写";
        default: return u"读写";
    }
}

// Accepts either the short Latin code or the names RWTypeToName produces. Anything unrecognised,
// including an empty text, becomes 0.
int32_t RWTypeFromName(UStringView text) {
    const UString up = UpperCase(text);
    if (up == u"RW" || up == u"读写") return 0;
    if (up == u"R" || up == u"只读") return 1;
    if (up == u"W" || up == u"只写") return 2;
    return 0;
}

// -1 marks an unknown kind, and TProtocol::LoadStore fails on it.
int32_t PortKindFromText(UStringView text) {
    const UString up = UpperCase(text);
    if (up == u"NET") return PK_NET;
    if (up == u"COM") return PK_COM;
    if (up == u"OPC") return PK_OPC;
    if (up == u"SIM") return PK_SIM;
    return -1;
}

UString PortKindToText(int32_t kind) {
    switch (kind) {
        case PK_COM: return u"COM";
        case PK_NET: return u"NET";
        case PK_OPC: return u"OPC";
        case PK_SIM: return u"SIM";
        default: return {};
    }
}

// ---- parameter definitions -------------------------------------------------------

namespace {

[[noreturn]] void Fail(const char16_t* msg) { throw ProtocolError(msg); }

// Non-finite input becomes 0. The clamp to ±1e15 keeps the cast inside int64_t range. The value is
// truncated toward zero, so 3.9 gives 3 and -3.9 gives -3.
int64_t Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::trunc(std::clamp(v, -1e15, 1e15)));
}

}  // namespace

void TCustomParam::LoadStore(CNdObjAr& ar) {
    // Cleared first, so a reload that fails, or that is not a list type, keeps no values from an
    // earlier definition.
    Values.clear();
    const UString type = UpperCase(ar.ReadString(u"PType", u""));
    if (type.size() != 1 || UString(u"SILFEAP").find(type[0]) == UString::npos)
        Fail(u"Type参数项错误，只能是I，F，S，L其中的一个");
    PType = type[0];
    Name = ar.ReadString(u"Name", u"");
    if (Name.empty()) Fail(u"Name参数项必须存在");
    IntName = ar.ReadString(u"IntName", u"");
    Def = ar.ReadString(u"Def", u"");
    Max = ar.ReadFloat(u"Max", 0);
    Min = ar.ReadFloat(u"Min", 0);
    Hidden = ar.ReadInt(u"Hidden", 0) != 0;
    if (PType == u'I' || PType == u'F') {
        const auto d = TextToFloat(Def);
        if (!d) Fail(u"Def参数必须存在");
        if (Min > Max || *d < Min || *d > Max) Fail(u"Max和Min参数项必须存在，并且Max>=Def>=Min");
    } else if (PType == u'L' || PType == u'E') {
        if (Max > 50) Fail(u"L类型的Max值不可超过50");
        // Max ≤ 50 alone leaves a negative Min free to ask for millions of values.
        const int64_t first = Trunc(Min);
        // Counts the values before building them. For example, Min=-1000000 with Max=50 would need
        // 1000051 entries, so the load fails here whenever that count exceeds kMaxParamValues.
        if (double(first) <= Max && Max - double(first) + 1 > kMaxParamValues)
            Fail(u"L类型的Max值不可超过50");
        const UString v1 = ar.ReadString(u"V1", u"");
        // Only V1 decides whether names are read. When V1 is empty, every entry is the plain
        // number.
        const bool named = !v1.empty();
        // n counts the V-keys from 1 while i runs over the numbers. Min=0 and Max=2 read V1, V2
        // and V3 for 0, 1 and 2, and each defaults to its number.
        int n = 1;
        for (int64_t i = first; double(i) <= Max; ++i, ++n) {
            const UString num = IntToText(i);
            Values.push_back(named ? ar.ReadString(u"V" + IntToText(n), num) : num);
        }
        const bool found = std::find(Values.begin(), Values.end(), Def) != Values.end();
        // L types fail with their own message; E types report the rejected Def text.
        if (!found) {
            if (PType == u'L') Fail(u"L类型的Def值必须和V0－VN之间的某个相同");
            throw ProtocolError(u"Def参数无效:" + Def);
        }
    }
}

// The stored number is the entry's position in Values plus Min, truncated. With Min=-1 and Values
// {a,b,c}, "c" gives 1. An unknown text gives nullopt.
std::optional<int32_t> TCustomParam::EnumNumber(UStringView text) const {
    const auto it = std::find(Values.begin(), Values.end(), text);
    if (it == Values.end()) return std::nullopt;
    return int32_t(Trunc(Min + double(it - Values.begin())));
}

// Inverse of EnumNumber: stored minus Min gives the position. With Min=-1, stored 1 gives position
// 2. Positions outside Values give nullopt.
std::optional<UString> TCustomParam::EnumText(int32_t stored) const {
    const int64_t pos = Trunc(double(stored) - Min);
    if (pos < 0 || pos >= int64_t(Values.size())) return std::nullopt;
    return Values[size_t(pos)];
}

// ---- register areas ----------------------------------------------------------------

bool ParseUnsigned(UStringView text, int radix, uint32_t& out) {
    // Takes digits only, with letters a-f in either case; no sign, prefix or spaces. An empty text
    // fails, and so does any digit not valid for the radix: "8" fails in radix 8, while "FF" in
    // radix 16 gives 255.
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char16_t c : text) {
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return false;
        if (d >= radix) return false;
        // The 64-bit accumulator lets the check below catch a value past 32 bits before it is
        // narrowed.
        v = v * uint64_t(radix) + uint64_t(d);
        if (v > 0xFFFFFFFFu) return false;
    }
    out = uint32_t(v);
    return true;
}

namespace {

// An AddressList bound: decimal, or hexadecimal after "0x".
bool ParseBound(UStringView text, uint32_t& out) {
    // The text is trimmed, so spaces around a bound are ignored. A bare "0x" is too short for the
    // hex branch; it falls through to decimal and fails on the 'x'.
    const UString t = Trim(text);
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        return ParseUnsigned(UStringView(t).substr(2), 16, out);
    return ParseUnsigned(t, 10, out);
}

// With padHex, hex values are zero-padded to 2, 4, 6 or 8 digits by size: 5 gives "05", 0x1234
// gives "1234", 0x12345 gives "012345". Other radixes, and hex without padHex, are not padded.
UString InRadix(uint32_t v, int radix, bool padHex) {
    if (radix == 16 && padHex) {
        const char* fmt = v < 256 ? "%02X" : v <= 0xFFFF ? "%04X" : v <= 0xFFFFFF ? "%06X" : "%08X";
        return FromUtf8(CrtFormatA(fmt, v));
    }
    return FromUtf8(CrtFormatA(radix == 16 ? "%X" : radix == 8 ? "%o" : "%u", v));
}

}  // namespace

// Reads one register area. Comment falls back to Name. A missing ID, or a stored -9999, fails the
// load. DriverID defaults to ID. DefAddrFormat, AddrUnit and AddressList are checked and parsed
// only when UseRegAddr is set; otherwise both address lists stay empty.
void TAddrRange::LoadStore(CNdObjAr& ar) {
    Name = ar.ReadString(u"Name", u"");
    Comment = ar.ReadString(u"Comment", u"");
    if (Comment.empty()) Comment = Name;
    if (Name.empty()) Fail(u"地址范围Name非法");
    ID = ar.ReadInt(u"ID", -9999);
    if (ID == -9999) Fail(u"地址范围ID非法");
    DriverID = ar.ReadInt(u"DriverID", ID);
    AnyKind = false;
    UseRegAddr = ar.ReadInt(u"UseRegAddr", 1) != 0;
    UseRegName = ar.ReadInt(u"UseRegName", 0) != 0;
    DefAddrFormat = ar.ReadInt(u"DefAddrFormat", 10);
    AddressList.clear();
    AddressText.clear();
    if (UseRegAddr) {
        if (DefAddrFormat != 8 && DefAddrFormat != 10 && DefAddrFormat != 16)
            Fail(u"DefAddrFmt非法! 只能取10、8、16且不可为空");
        AddrUnit = ar.ReadInt(u"AddrUnit", 0);
        if (AddrUnit != 1 && AddrUnit != 8 && AddrUnit != 16) Fail(u"AddrUnit非法,只能取1、8、16且不可为空");
        // An AddrUnit of 1 forces bit mode whatever BitMode says.
        BitMode = AddrUnit == 1 || ar.ReadInt(u"BitMode", 0) != 0;
        const UString list = ar.ReadString(u"AddressList", u"");
        if (Trim(list).empty()) Fail(u"AddressList非法");
        // Each item is lo:hi. "0:0xFFFF, 100:200" gives (0,65535) and (100,200), and AddressText
        // becomes "00-FFFF,64-C8,".
        for (const UString& item : Split(list, u',')) {
            const UString t = Trim(item);
            const size_t colon = t.find(u':');
            uint32_t lo = 0, hi = 0;
            if (colon == UString::npos || !ParseBound(UStringView(t).substr(0, colon), lo) ||
                !ParseBound(UStringView(t).substr(colon + 1), hi))
                Fail(u"AddressList非法");
            AddressList.emplace_back(lo, hi);
            AddressText += InRadix(lo, 16, true) + u"-" + InRadix(hi, 16, true) + u",";
        }
    }
    // An absent or unknown RWType becomes 0.
    RWType = RWTypeFromName(ar.ReadString(u"RWType", u""));
    DataType = 0;
    // DataType is a comma list OR-ed into a mask. Unknown names add nothing, so "INT16,FOO" gives
    // only the INT16 flag.
    for (const UString& name : Split(UpperCase(ar.ReadString(u"DataType", u"")), u','))
        DataType |= DataTypeFromName(Trim(name));
    AnyKind = (DataType & DT_ANY) != 0;
    IsString = (DataType & DT_STR) != 0;
    // With register addresses, a bit-mode area must be exactly BIT and a string area exactly STR.
    // For example, "BIT,INT16" in bit mode fails.
    if (UseRegAddr && ((BitMode && DataType != DT_BIT) || (IsString && DataType != DT_STR)))
        Fail(u"BIT,STR和其他类型不兼容！");
}

// An address matches if it lies inside any listed pair, with both bounds included.
bool TAddrRange::InAddressList(uint32_t address) const {
    for (const auto& [lo, hi] : AddressList)
        if (lo <= address && address <= hi) return true;
    return false;
}

// ANY accepts every variable kind. Otherwise bit areas take discrete and integer variables, string
// areas take only strings, and all other areas take integers and reals.
bool TAddrRange::AcceptsVarKind(const DictVar& var) const {
    if (AnyKind) return true;
    if (BitMode) return var.Type == VarKind::Disc || var.Type == VarKind::Int;
    if (IsString) return var.Type == VarKind::Str;
    return var.Type == VarKind::Int || var.Type == VarKind::Real;
}

// When HasBitPart is true, the low bits hold the bit number: three bits for AddrUnit 8, four
// otherwise. With AddrUnit 16, address 0x25 prints as "2.5" in decimal and "02.5" in hex, because
// only the word part is padded.
UString TAddrRange::Format(uint32_t address, int radix) const {
    if (!HasBitPart()) return InRadix(address, radix, true);
    const int shift = AddrUnit == 8 ? 3 : 4;
    const uint32_t bit = address & ((1u << shift) - 1);
    return InRadix(address >> shift, radix, true) + u"." + InRadix(bit, radix, false);
}

// Any DefAddrFormat other than 8 or 16 formats in decimal.
UString TAddrRange::FormatAddr(uint32_t a) const { return Format(a, DefAddrFormat == 8 ? 8 : DefAddrFormat == 16 ? 16 : 10); }
UString TAddrRange::FormatAddrHex(uint32_t a) const { return Format(a, 16); }
UString TAddrRange::FormatAddrDec(uint32_t a) const { return Format(a, 10); }
UString TAddrRange::FormatAddrOct(uint32_t a) const { return Format(a, 8); }

// "0q" marks octal; Parse strips it for radix 8.
UString TAddrRange::AddrPrefix() const {
    if (DefAddrFormat == 10) return {};
    return DefAddrFormat == 16 ? u"0x" : u"0q";
}

// Strips only the prefix that belongs to the radix, in either case, then parses either a whole
// number or word.bit. A missing dot or an empty bit part fails. The bit must be below AddrUnit,
// and the word must be small enough to shift without overflow. With AddrUnit 8, "0x10.7" in radix
// 16 gives (0x10<<3)|7 = 135.
bool TAddrRange::Parse(UStringView text, int radix, uint32_t& address) const {
    // The grid shows the radix's prefix, so an edit may carry it.
    const UStringView prefix = radix == 16 ? u"0x" : radix == 8 ? u"0q" : u"";
    if (!prefix.empty() && text.size() >= 2 && ToLowerChar(text[0]) == prefix[0] &&
        ToLowerChar(text[1]) == prefix[1])
        text.remove_prefix(2);
    if (!HasBitPart()) return ParseUnsigned(text, radix, address);
    const size_t dot = text.find(u'.');
    if (dot == UStringView::npos || dot + 1 == text.size()) return false;
    uint32_t word = 0, bit = 0;
    if (!ParseUnsigned(text.substr(0, dot), radix, word) || !ParseUnsigned(text.substr(dot + 1), radix, bit))
        return false;
    if (bit >= uint32_t(AddrUnit)) return false;
    const int shift = AddrUnit == 8 ? 3 : 4;
    if (word > (0xFFFFFFFFu >> shift)) return false;
    address = (word << shift) | bit;
    return true;
}

bool TAddrRange::ParseAddr(UStringView t, uint32_t& a) const {
    return Parse(t, DefAddrFormat == 8 ? 8 : DefAddrFormat == 16 ? 16 : 10, a);
}
bool TAddrRange::ParseAddrHex(UStringView t, uint32_t& a) const { return Parse(t, 16, a); }
bool TAddrRange::ParseAddrDec(UStringView t, uint32_t& a) const { return Parse(t, 10, a); }
bool TAddrRange::ParseAddrOct(UStringView t, uint32_t& a) const { return Parse(t, 8, a); }

// Chooses the radix from the text's own prefix, in either case: "0x" is hex, "0q" is octal,
// anything else is decimal. A bare "0x" has fewer than three characters, so it is parsed as
// decimal and fails.
bool TAddrRange::ParseAddrPrefixed(UStringView text, uint32_t& address) const {
    const UString t = LowerCase(text);
    if (t.size() >= 3 && StartsWith(t, u"0x")) return Parse(UStringView(t).substr(2), 16, address);
    if (t.size() >= 3 && StartsWith(t, u"0q")) return Parse(UStringView(t).substr(2), 8, address);
    return Parse(t, 10, address);
}

// ---- descriptions --------------------------------------------------------------------

namespace {

using ParamList = std::vector<std::unique_ptr<TCustomParam>>;

// Deep copies, so Redefine can replace a protocol's parameters without touching the catalogue's
// lists.
void CopyParams(const ParamList& from, ParamList& to) {
    to.clear();
    for (const auto& p : from) to.push_back(std::make_unique<TCustomParam>(*p));
}

// Reads count items from the child nodes nodeName0, nodeName1 and so on. A zero, negative or
// missing count gives an empty list. If an item throws, out keeps the items read before it.
template <class T>
void ReadIndexed(CNdObjAr& ar, UStringView countKey, const UString& nodeName, std::vector<std::unique_ptr<T>>& out) {
    const int count = ar.ReadInt(countKey, 0);
    out.clear();
    for (int i = 0; i < count; ++i) {
        // A missing node would read every key at its default; refuse it instead.
        const UString name = nodeName + IntToText(i);
        if (!ar.HasNode(name)) throw ProtocolError(name + u" 不存在");
        ar.EnterNode(name);
        auto item = std::make_unique<T>();
        item->LoadStore(ar);
        ar.LeaveNode();
        out.push_back(std::move(item));
    }
}

// Inside block, each parameter whose IntName names an existing node is replaced by a freshly
// loaded definition. Parameters with no IntName or no matching node keep their catalogue copy. A
// missing block changes nothing.
void Redefine(CNdObjAr& ar, UStringView block, ParamList& params) {
    if (!ar.HasNode(block)) return;
    ar.EnterNode(block);
    for (auto& p : params) {
        if (p->IntName.empty() || !ar.HasNode(p->IntName)) continue;
        ar.EnterNode(p->IntName);
        auto fresh = std::make_unique<TCustomParam>();
        fresh->LoadStore(ar);
        ar.LeaveNode();
        p = std::move(fresh);
    }
    ar.LeaveNode();
}

// A driver file is a bare library name the runtime looks up in its Drivers folder.
bool IsBareFileName(const UString& f) {
    // Rejects any slash, backslash, colon or "..": "RtuBus" passes, while "../RtuBus" and "C:x"
    // fail. An empty name passes.
    return f.find(u'/') == UString::npos && f.find(u'\\') == UString::npos && f.find(u':') == UString::npos &&
           f.find(u"..") == UString::npos;
}

// Opens, reads through `read` and closes; a broken rule is shown, any failure answers false.
template <class Fn>
bool ReadArchive(const UString& path, int mode, Fn read) {
    // ProtocolError messages are reported here. Other standard exceptions are dropped without a
    // report. Both give false, as do a failed open and a callback answering false.
    try {
        auto ar = OpenObjArForRead(path, mode);
        if (!ar || !read(*ar)) return false;
        ar->Close();
        return true;
    } catch (const ProtocolError& e) {
        ReportError(e.text);
    } catch (const std::exception&) {
    }
    return false;
}

}  // namespace

// Order matters: catalogue parameters are copied before the file's own lists are read, so the
// Redefine calls at the end have copies to replace. When catalogue_ is null, copies come from an
// empty manager and the lists start empty.
void TProtocol::LoadStore(CNdObjAr& ar) {
    PortKind = PortKindFromText(ar.ReadString(u"PortKind", u""));
    if (PortKind < 0) Fail(Str_PortKindError);
    static const TProtocolMgr empty;
    const TProtocolMgr& cat = catalogue_ ? *catalogue_ : empty;
    CopyParams(cat.PubParams, PubParams);
    PortParams.clear();
    if (PortKind == PK_COM) CopyParams(cat.ComParams, PortParams);
    if (PortKind == PK_NET) CopyParams(cat.NetParams, PortParams);
    if (PortKind == PK_OPC) CopyParams(cat.OpcParams, PortParams);
    Catalog = ar.ReadString(u"Catalog", u"");
    Provider = ar.ReadString(u"Provider", u"");
    Name = ar.ReadString(u"Name", u"");
    Comment = ar.ReadString(u"Comment", u"");
    DrvName = ar.ReadString(u"DrvName", u"");
    DrvFile = ar.ReadString(u"DrvFile", u"");
    if (!IsBareFileName(DrvFile)) Fail(u"DrvFile非法");
    Ver = ar.ReadInt(u"Ver", 0);
    MultiDeviceCheck = ar.ReadInt(u"MultiDeviceCheck", 0);
    ReadIndexed(ar, u"RangeCount", u"Range", Ranges);
    ReadIndexed(ar, u"ProtocolParamCount", u"ProtocolParam", ProtocolParams);
    ReadIndexed(ar, u"DeviceParamCount", u"DeviceParam", DeviceParams);
    // With MultiDeviceCheck 0, a description must declare at least one device parameter.
    if (MultiDeviceCheck == 0 && DeviceParams.empty())
        Fail(u"MultiDeviceCheck=0时，设备至少需要有1个地址参数，不可以无参数");
    Redefine(ar, u"ReDefSysPubParam", PubParams);
    if (PortKind == PK_COM) Redefine(ar, u"ReDefSysComParam", PortParams);
    if (PortKind == PK_NET) Redefine(ar, u"ReDefSysNetParam", PortParams);
    if (PortKind == PK_OPC) Redefine(ar, u"ReDefSysOPCParam", PortParams);
}

// A file without a Protocol node still counts as loaded and leaves the fields unchanged. Every
// failure adds a file-error report after any rule message from ReadArchive.
bool TProtocol::LoadFromFile(const UString& path) {
    const bool ok = ReadArchive(path, ObjArXml, [&](CNdObjAr& ar) {
        if (!ar.HasNode(u"Protocol")) return true;
        ar.EnterNode(u"Protocol");
        LoadStore(ar);
        ar.LeaveNode();
        return true;
    });
    if (!ok) ReportError(CrtFormat(Str_ProtFileError, path.c_str()));
    return ok;
}

// Linear search; the first range with a matching ID wins, and null means none does.
TAddrRange* TProtocol::FindRangeByID(int32_t id) const {
    for (const auto& r : Ranges)
        if (r->ID == id) return r.get();
    return nullptr;
}

// Returns -1 when no range has exactly that name; the match is case-sensitive.
int32_t TProtocol::GetRangeIDByName(UStringView name) const {
    for (const auto& r : Ranges)
        if (r->Name == name) return r->ID;
    return -1;
}

UString TProtocol::GetRangeName(int32_t id) const {
    const TAddrRange* r = FindRangeByID(id);
    return r ? r->Name : UString();
}

void TProtocol::GetRangeNames(std::vector<UString>& list) const {
    list.clear();
    for (const auto& r : Ranges) list.push_back(r->Name);
}

// ---- catalogue -----------------------------------------------------------------------

void TProtocolMgr::Clear() {
    Protocols.clear();
    PubParams.clear();
    ComParams.clear();
    NetParams.clear();
    OpcParams.clear();
    DrvNames.clear();
}

// All four sections must exist. A missing section fails the load, but lists filled before it keep
// their items. Opens with ObjArByContent, while driver files use ObjArXml.
bool TProtocolMgr::LoadCatalogue(const UString& path) {
    return ReadArchive(path, ObjArByContent, [&](CNdObjAr& ar) {
        const std::pair<const char16_t*, ParamList*> sections[] = {
            {u"PubParams", &PubParams}, {u"ComParams", &ComParams}, {u"NetParams", &NetParams}, {u"OpcParams", &OpcParams}};
        for (auto [name, list] : sections) {
            if (!ar.HasNode(name)) return false;
            ar.EnterNode(name);
            ReadIndexed(ar, u"Count", u"Item", *list);
            ar.LeaveNode();
        }
        return true;
    });
}

// Clears everything first so a reload cannot duplicate entries. A catalogue failure is reported,
// but drivers are still loaded. The return value reflects only the catalogue.
bool TProtocolMgr::Load(const UString& appDir) {
    Clear();
    UString dir = appDir;
    // A slash is appended so appDir works with or without one; an empty appDir stays empty, which
    // makes the paths relative.
    if (!dir.empty() && dir.back() != u'/') dir += u'/';
    const bool catalogueOk = LoadCatalogue(dir + u"IDATA/PROT.INIT");
    if (!catalogueOk) ReportError(Str_ProtInitError);

    namespace fs = std::filesystem;
    std::vector<UString> files;
    std::error_code ec;
    // A missing or unreadable Drivers folder sets ec and yields no files instead of throwing.
    // Empty files, and entries whose type or size can't be read, are skipped. Only names ending in
    // .xml, in any case, are kept.
    for (const auto& e : fs::directory_iterator(PathFromU(dir + u"Drivers"), ec)) {
        std::error_code sec;
        if (!e.is_regular_file(sec) || e.file_size(sec) == 0 || sec) continue;
        const UString name = FromUtf8(e.path().filename().string());
        if (name.size() > 4 && EqualsNoCase(UStringView(name).substr(name.size() - 4), u".xml")) files.push_back(name);
    }
    // Case-insensitive order, with a plain comparison breaking ties so the order is fixed: "A.xml"
    // sorts before "a.xml".
    std::sort(files.begin(), files.end(), [](const UString& a, const UString& b) {
        const int c = CompareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    for (const UString& file : files) {
        auto p = std::make_unique<TProtocol>(this);
        if (!p->LoadFromFile(dir + u"Drivers/" + file)) continue;
        // A driver is kept only when its DrvName equals the file name minus its four-character
        // extension, compared case-sensitively. RtuBus.xml must declare DrvName "RtuBus".
        if (p->DrvName != file.substr(0, file.size() - 4)) {
            ReportError(Str_ProtNameError + file);
            continue;
        }
        DrvNames.push_back(p->DrvName);
        Protocols.push_back(std::move(p));
    }
    return catalogueOk;
}

// Case-insensitive match over DrvNames, whose index also selects the protocol; the first match
// wins.
TProtocol* TProtocolMgr::FindByDrvName(UStringView name) const {
    const UString up = UpperCase(name);
    for (size_t i = 0; i < DrvNames.size(); ++i)
        if (UpperCase(DrvNames[i]) == up) return Protocols[i].get();
    return nullptr;
}

}  // namespace nd
