/*
 * Keeps the project's IO variables, each binding a dictionary variable to a device register with
 * its data type, access, flags, scan period and scaling, and serves them to an editor grid. Items
 * are owned by items_ and indexed by Id in byId_ and by linked variable name in byVar_; rows_
 * holds only pointers into items_, so it is refilled by FillGrid and purged in DeleteAt before the
 * item it shows is destroyed. Load reads VarIO.xml through TIOCfgItem, Save writes it back while
 * the modified flag is set, and CheckCompile is meant to run before WriteCompiled, which packs the
 * items into a binary file for the runtime. The grid keeps a device filter and a sort column, and
 * its check boxes are set lazily as rows are painted.
 */
#include "nd/IOCfgMgr.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "nd/DictMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/shell/convert.h"

namespace nd {

// ---- small rules -----------------------------------------------------------------------

UString GuidToText(const IOGuid& g) {
    // Writes the 16 bytes as upper-case hex pairs, putting a dash before bytes 4, 6, 8 and 10,
    // which gives 8-4-4-4-12 digits inside braces, 38 characters in all.
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += CrtFormatA("%02X", g[size_t(i)]);
    }
    return FromUtf8(s + "}");
}

// Parses exactly what GuidToText writes; on any failure g may already be partly overwritten, so
// callers must not rely on its contents after a false return.
bool GuidFromText(UStringView t, IOGuid& g) {
    // 38 is 2 braces plus 32 hex digits plus 4 dashes.
    if (t.size() != 38 || t.front() != u'{' || t.back() != u'}') return false;
    size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (t[pos] != u'-') return false;
            ++pos;
        }
        uint32_t v = 0;
        if (!ParseUnsigned(t.substr(pos, 2), 16, v)) return false;
        g[size_t(i)] = uint8_t(v);
        pos += 2;
    }
    return true;
}

UString FlagsToText(int32_t flags) {
    UString s;
    // Each flag gets a one-character token; tokens are joined by semicolons, and the trailing one
    // is removed below.
    if (flags & IO_InitDev) s += u"初;";
    if (flags & IO_Disable) s += u"禁;";
    if (flags & IO_ForceWrite) s += u"写;";
    if (!s.empty()) s.pop_back();
    return s;
}

// Reads FlagsToText's tokens or the Latin letters I, D and W, separated by semicolons, spaces or
// tabs; unknown tokens and empty tokens between adjacent separators are ignored.
int32_t TextToFlags(UStringView text) {
    int32_t flags = 0;
    UString token;
    auto take = [&] {
        if (token == u"初" || token == u"I") flags += IO_InitDev;
        else if (token == u"禁" || token == u"D") flags += IO_Disable;
        else if (token == u"写" || token == u"W") flags += IO_ForceWrite;
        token.clear();
    };
    for (char16_t c : text) {
        if (c == u';' || c == u' ' || c == u'\t') take();
        else token += c;
    }
    // Flushes the last token, which has no separator after it.
    take();
    return flags;
}

// 0 is allowed, and otherwise 51 to 60000 ms; for example, 50 and 60001 both fail.
bool IsValidScanPeriod(int64_t ms) { return ms == 0 || (ms >= 51 && ms <= 60000); }
// Values from 1 to 49 are shown as 500, while 0 and any value of 50 or more pass through
// unchanged.
int32_t DialogScanPeriod(int32_t ms) { return ms >= 1 && ms <= 49 ? 500 : ms; }
// Access code 1 in the low nibble of rw cannot carry the initial-write or force-write flags, so
// they are stripped; other codes keep all flags.
int32_t FlagsForAccess(int32_t flags, uint16_t rw) {
    return (rw & 0xF) == 1 ? flags & ~(IO_InitDev | IO_ForceWrite) : flags;
}

namespace {

// The dictionary's variables by name, the first of a name winning as in IndexOfName. One
// table per pass over the IO items keeps the pass linear in the dictionary's size; the
// names are not changed while it lives.
class VarPositions {
public:
    // try_emplace leaves the first index stored for a repeated name. The keys are views into the
    // dictionary items' Name strings, so those strings must outlive this table.
    explicit VarPositions(const TDictMgr* dict) {
        if (!dict) return;
        map_.reserve(size_t(dict->GetCount()));
        for (int k = 0; k < dict->GetCount(); ++k) map_.try_emplace(dict->GetItem(k)->Name, k);
    }
    // Returns -1 when the name is not in the dictionary, or when no dictionary was given.
    int Of(const UString& name) const {
        const auto it = map_.find(std::u16string_view(name));
        return it == map_.end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::u16string_view, int> map_;
};


// An item without a device or area compares as the empty name, so such items sort and match
// together.
const UString& DevName(const DictIOCfg& i) {
    static const UString none;
    return i.Device ? i.Device->Name : none;
}
const UString& AreaName(const DictIOCfg& i) {
    static const UString none;
    return i.Range ? i.Range->Name : none;
}

}  // namespace

// Compares by names rather than by pointers, and compares Addr and RegName even when the area uses
// only one of them.
bool IsSameIOAddress(const DictIOCfg& a, const DictIOCfg& b) {
    return DevName(a) == DevName(b) && AreaName(a) == AreaName(b) && a.Addr == b.Addr && a.RegName == b.RegName;
}

// Unlike IsSameIOAddress, this compares device and area pointers, fails when the area is missing,
// compares only the address parts the area actually uses, and also requires the same RW value.
bool IsSameRegister(const DictIOCfg* a, const DictIOCfg* b) {
    if (!a || !b || a->Device != b->Device || a->Range != b->Range || !a->Range) return false;
    if (a->Range->UseRegAddr && a->Addr != b->Addr) return false;
    if (a->Range->UseRegName && a->RegName != b->RegName) return false;
    return a->RW == b->RW;
}

// ---- archive ---------------------------------------------------------------------------

void TIOCfgItem::LoadStore(CNdObjAr& ar) {
    DictIOCfg& i = item_;
    if (ar.IsStoring()) {
        // A linked device writes its current name; an item without one writes back the DevName
        // that was read from the archive.
        ar.WriteString(u"DevName", i.Device ? i.Device->Name : DevName);
        ar.WriteString(u"VarName", i.VarName);
        ar.WriteString(u"RegName", i.RegName);
        ar.WriteInt(u"Addr", int(i.Addr));
        ar.WriteInt(u"RType", i.RType);
        ar.WriteInt(u"DType", i.DType);
        ar.WriteInt(u"InitDev", i.InitDev);
        ar.WriteInt(u"RW", i.RW);
        ar.WriteInt(u"Conv", i.Conv);
        ar.WriteString(u"NltName", i.NltName);
        ar.WriteInt(u"Freq", i.Freq);
        ar.WriteFloat(u"MinRaw", i.MinRaw);
        ar.WriteFloat(u"MaxRaw", i.MaxRaw);
        ar.WriteString(u"GUID", GuidToText(i.GUID));
        return;
    }
    // While loading, the device name is only stored here; LoadFromFile resolves it to a device
    // after this returns.
    DevName = ar.ReadString(u"DevName", u"");
    i.VarName = ar.ReadString(u"VarName", u"");
    i.RegName = ar.ReadString(u"RegName", u"");
    i.Addr = uint32_t(ar.ReadInt(u"Addr", 0));
    i.RType = int16_t(ar.ReadInt(u"RType", 0));
    i.DType = int16_t(ar.ReadInt(u"DType", 0));
    i.InitDev = ar.ReadInt(u"InitDev", 0);
    i.RW = uint16_t(ar.ReadInt(u"RW", 0));
    i.Conv = int16_t(ar.ReadInt(u"Conv", 0));
    i.NltName = ar.ReadString(u"NltName", u"");
    i.Freq = ar.ReadInt(u"Freq", 0);
    i.MinRaw = ar.ReadFloat(u"MinRaw", 0);
    i.MaxRaw = ar.ReadFloat(u"MaxRaw", 0);
    // A missing or malformed GUID gets a fresh one, so every loaded item ends up with an
    // identifier.
    if (!GuidFromText(ar.ReadString(u"GUID", u""), i.GUID)) i.GUID = TIOCfgMgr::NewGuid();
}

// ---- manager ---------------------------------------------------------------------------

TIOCfgMgr::TIOCfgMgr(IOContext ctx) : ctx_(ctx) {}
TIOCfgMgr::~TIOCfgMgr() = default;

IOGuid TIOCfgMgr::NewGuid() {
    // Each thread has its own generator, seeded once from random_device.
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    IOGuid g;
    // Two 64-bit draws fill the 16 bytes.
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t v = gen();
        std::memcpy(g.data() + i, &v, 8);
    }
    // Forces the high nibble of byte 7 to 4 and the top two bits of byte 8 to 10; the other 122
    // bits stay random.
    g[7] = uint8_t((g[7] & 0x0F) | 0x40);
    g[8] = uint8_t((g[8] & 0x3F) | 0x80);
    return g;
}

void TIOCfgMgr::Index(DictIOCfg& item) {
    // Ids come from a counter and are not reused within this manager, so ById stays unambiguous
    // after deletions.
    item.Id = nextId_++;
    byId_[item.Id] = &item;
    // emplace does not replace an existing entry, so the first item indexed under a name stays the
    // one found; Append clears duplicates before this point.
    if (!item.VarName.empty()) byVar_.emplace(item.VarName, &item);
}

void TIOCfgMgr::Unindex(DictIOCfg& item) {
    byId_.erase(item.Id);
    auto it = byVar_.find(item.VarName);
    // The name entry is removed only if it points to this item, so another item linked to the same
    // name is left in place.
    if (it != byVar_.end() && it->second == &item) byVar_.erase(it);
}

DictIOCfg* TIOCfgMgr::ById(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// Takes ownership, indexes the item and returns the pointer it keeps; the pointer stays valid
// until the item is deleted or the manager is cleared.
DictIOCfg* TIOCfgMgr::Append(std::unique_ptr<DictIOCfg> item) {
    DictIOCfg* p = item.get();
    // A variable already bound keeps its IO variable; the newcomer stays unlinked.
    if (!p->VarName.empty() && byVar_.count(p->VarName)) p->VarName.clear();
    items_.push_back(std::move(item));
    Index(*p);
    return p;
}

void TIOCfgMgr::SetModified(bool on) {
    // Returns early on no change, so the page caption and repaint happen only when the state
    // actually flips.
    if (modified_ == on) return;
    modified_ = on;
    if (ctx_.view) {
        ctx_.view->SetPageCaption(on ? u"IO变量*" : u"IO变量");
        ctx_.view->Repaint();
    }
}

void TIOCfgMgr::RepaintGrid() {
    if (ctx_.view) ctx_.view->Repaint();
}

void TIOCfgMgr::Clear() {
    // Batch mode is ended, and the view told so, before the items whose Selected flags it uses are
    // destroyed.
    if (batchMode_) {
        if (ctx_.view) ctx_.view->SetBatchAction(false);
        SetBatchMode(false);
    }
    filter_.clear();
    rows_.clear();
    items_.clear();
    byVar_.clear();
    byId_.clear();
    if (ctx_.view) ctx_.view->SetStatusLine({});
    // Fills with an empty filter so the view shows no rows.
    FillGrid({});
    batchMode_ = false;
}

bool TIOCfgMgr::Load(const UString& projectDir) {
    projectDir_ = projectDir;
    Clear();
    // Resets the flag first so that the following SetModified(true) is a real change and updates
    // the caption.
    modified_ = false;
    SetModified(true);
    const UString path = projectDir + u"VarIO.xml";
    // A missing file is not an error and leaves the list empty; only a file that exists but fails
    // to load makes this return false.
    if (FileExists(PathFromU(path)) && !LoadFromFile(path)) return false;
    FillGrid(filter_);
    return true;
}

bool TIOCfgMgr::Save() {
    // Nothing is written while unmodified, and that case still counts as success.
    if (!modified_) return true;
    if (!SaveToFile(projectDir_ + u"VarIO.xml")) return false;
    SetModified(false);
    return true;
}

void TIOCfgMgr::Close() {
    // Save's result is ignored, so the items are cleared even when writing fails.
    Save();
    Clear();
}

bool TIOCfgMgr::LoadFromFile(const UString& path) {
    try {
        // Returns nullptr when the archive cannot be opened; read errors inside it are expected as
        // exceptions, which are caught below.
        auto ar = OpenObjArForRead(path, ObjArByContent);
        if (!ar) return false;
        SetModified(false);
        if (ar->HasNode(u"VarIO")) {
            ar->EnterNode(u"VarIO");
            // A negative Count reads as 0; the reserve below is capped at 4194304 so a huge Count
            // cannot force a huge allocation up front.
            const int count = std::max(0, ar->ReadInt(u"Count", 0));
            items_.reserve(items_.size() + size_t(std::min(count, 1 << 22)));
            // One name table is built for the whole pass, so checking each item's variable is a
            // hash lookup.
            const VarPositions positions(ctx_.dict);
            for (int i = 0; i < count; ++i) {
                const UString node = u"Item" + IntToText(i);
                // Missing ItemN nodes are skipped, so gaps in the numbering are tolerated.
                if (!ar->HasNode(node)) continue;
                auto item = std::make_unique<DictIOCfg>();
                item->Freq = 0;
                TIOCfgItem io(*item);
                ar->LoadStoreChild(node, io);
                // Without a device list, or when the device name is unknown, the item is dropped
                // rather than kept without a device.
                if (!ctx_.devices) continue;
                item->Device = ctx_.devices->FindDevice(io.DevName);
                if (!item->Device) continue;
                // A variable name missing from the dictionary is unlinked, and the list is marked
                // modified so the change gets saved.
                if (!item->VarName.empty() && ctx_.dict && positions.Of(item->VarName) < 0) {
                    item->VarName.clear();
                    SetModified(true);
                }
                // The stored RType is resolved to an area of the device's protocol; if none
                // matches, Range stays null, and the grid and CheckCompile report it as unknown.
                const TProtocol* prot = item->Device->Port ? item->Device->Port->Protocol : nullptr;
                item->Range = prot ? prot->FindRangeByID(item->RType) : nullptr;
                Append(std::move(item));
            }
            ar->LeaveNode();
        }
        ar->Close();
        return true;
    } catch (const std::exception&) {
        ReportFileError(path);
        return false;
    }
}

bool TIOCfgMgr::SaveToFile(const UString& path) {
    try {
        auto ar = CreateObjArForWrite(path, ObjArByContent);
        ar->EnterNode(u"VarIO");
        // Item nodes are numbered 0 to Count-1 in the current items_ order, which is the order
        // after the last SortItems.
        ar->WriteInt(u"Count", int(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i) {
            TIOCfgItem io(*items_[i]);
            ar->LoadStoreChild(u"Item" + IntToText(int64_t(i)), io);
        }
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        ReportFileError(path);
        return false;
    }
}

// Returns false only for level 3, which is treated as an error; other levels, such as the level-2
// correction notice in CheckCompile, leave the caller's result true.
bool TIOCfgMgr::ReportCompile(int level, const DictIOCfg* item, int index, const UString& text) {
    if (ctx_.msgs) {
        TCompileMsg m;
        m.level = level;
        m.category = 3;
        m.title = u"(IO变量)";
        m.text = text;
        m.varName = item ? item->VarName : UString();
        m.varIndex = index;
        // The message's index is an index into items_, which GotoItem uses to find the item.
        m.index = index;     // GotoItem's argument
        ctx_.msgs->AddCompileMsg(m);
    }
    return level != 3;
}

bool TIOCfgMgr::CheckCompile() {
    bool ok = true;
    // Every later item on a register already taken is reported, not only sorted neighbours.
    // The register is what its area uses: an address left over from a named area, or a
    // name left over from an addressed one, does not make it another.
    std::set<std::tuple<UString, UString, uint32_t, UString>> taken;
    // The dictionary lookup table is built once for the whole check.
    const VarPositions positions(ctx_.dict);
    for (size_t n = 0; n < items_.size(); ++n) {
        DictIOCfg& i = *items_[n];
        const int idx = int(n);
        // Without an area, both address and name count toward the key, so such items clash only
        // when all four parts match.
        const bool byAddr = !i.Range || i.Range->UseRegAddr, byName = !i.Range || i.Range->UseRegName;
        // Key example: two items on the same device and in an addressed area, both at Addr 10 but
        // with different leftover RegName values, give the same key and the second one is
        // reported.
        if (!taken.emplace(DevName(i), AreaName(i), byAddr ? i.Addr : 0, byName ? i.RegName : UString()).second)
            ok &= ReportCompile(3, &i, idx, u"IO地址重复");
        if (i.VarName.empty() || (ctx_.dict && positions.Of(i.VarName) < 0))
            ok &= ReportCompile(3, &i, idx, u"没有正确关联变量");
        if (!i.Device || !i.Device->Port || !i.Device->Port->Usable())
            ok &= ReportCompile(3, &i, idx, CrtFormat(Str_DrvNotFound, DevName(i).c_str()));
        else if (!i.Range)
            ok &= ReportCompile(3, &i, idx, u"寄存器类型未知:" + IntToText(i.RType));
        else if (i.Range->UseRegAddr && !i.Range->InAddressList(i.Addr))
            ok &= ReportCompile(3, &i, idx, u"IO地址超过范围");
        // Uses the same rule as the grid edit, 0 or 51 to 60000 ms.
        if (!IsValidScanPeriod(i.Freq)) ok &= ReportCompile(3, &i, idx, u"采集间隔必须为0或51-60000毫秒");
        // This is a correction, not an error: the flag is cleared in place, a level-2 message is
        // reported, and ok is left unchanged.
        if ((i.RW & 0xF) == 1 && (i.InitDev & IO_InitDev)) {
            ReportCompile(2, &i, idx, u"只读变量不可设置写入初始值，已修正");
            i.InitDev &= ~IO_InitDev;
            SetModified(true);
        }
    }
    return ok;
}

// Builds the whole file in memory and writes it in one call; the layout is a 64-byte header, one
// record per item, then fixed-size register-name blocks.
bool TIOCfgMgr::WriteCompiled(const UString& path) {
    const size_t n = items_.size();
    ByteWriter w;
    std::vector<IOCfgRecord> recs(n);
    std::vector<const DictIOCfg*> named;
    // Name offsets count 64 header bytes plus 64 per record; for example, n = 3 puts the first
    // name block at 256 and the second at 256 + kRegNameBlock.
    const uint32_t firstBlock = uint32_t(64 + 64 * n);
    const VarPositions positions(ctx_.dict);
    bool ok = true;
    for (size_t k = 0; k < n; ++k) {
        const DictIOCfg& i = *items_[k];
        IOCfgRecord& r = recs[k];
        if (!i.Device || !i.Range) {
            // The compile checks refuse these; a record without its area would poll nonsense.
            ok = ReportCompile(3, &i, int(k), u"寄存器类型未知:" + IntToText(i.RType));
            continue;
        }
        r.devNo = i.Device->DevID;
        // Becomes -1 when there is no dictionary or the name is not in it.
        r.varIndex = ctx_.dict ? positions.Of(i.VarName) : -1;
        if (i.VarName.empty()) r.varIndex = -1;
        r.rType = int16_t(i.Range->DriverID);
        r.dType = i.DType;
        // The low nibble holds the access code, and the top three bits carry the flags: 0x8000 for
        // initial write, 0x4000 for disabled and 0x2000 for force write.
        r.rw = uint16_t(i.RW & 0xF);
        if (i.InitDev & IO_InitDev) r.rw |= 0x8000;
        if (i.InitDev & IO_Disable) r.rw |= 0x4000;
        if (i.InitDev & IO_ForceWrite) r.rw |= 0x2000;
        // Conv 1 stays 1, Conv 2 becomes the compiled id of the named table (0 without a table
        // manager), and any other value becomes 0.
        r.conv = i.Conv == 1 ? 1 : 0;
        if (i.Conv == 2) r.conv = ctx_.nlt ? int16_t(ctx_.nlt->CompiledIdOf(i.NltName)) : 0;
        r.freq = i.Freq;
        r.addr = i.Addr;
        // Only areas that use register names get a name block, allocated in item order; the other
        // records keep the default nameOffset.
        if (i.Range->UseRegName) {
            r.nameOffset = int32_t(firstBlock + kRegNameBlock * named.size());
            named.push_back(&i);
        }
        r.minRaw = i.MinRaw;
        r.maxRaw = i.MaxRaw;
    }
    if (!ok) return false;
    // Header: version, record count and name count as three 32-bit integers (12 bytes), then 52
    // zero bytes, making 64.
    w.I32(kVarIODatVersion);
    w.I32(int32_t(n));
    w.I32(int32_t(named.size()));
    for (int z = 0; z < 52; ++z) w.U8(0);
    // Each record is copied as its raw bytes.
    for (const IOCfgRecord& r : recs) w.Bytes(&r, sizeof r);
    for (const DictIOCfg* i : named) {
        char16_t block[kRegNameBlock / 2] = {};
        // Each name is copied into a zero-filled buffer of kRegNameBlock/2 UTF-16 units and
        // written unit by unit, so every block has the same size.
        CopyTextToBuffer(block, i->RegName, int(kRegNameBlock / 2));
        for (char16_t c : block) w.U16(c);
    }
    std::string err;
    // err is filled by WriteWholeFile but the message reports only the path.
    if (!WriteWholeFile(PathFromU(path), w.data(), &err)) {
        ReportCompile(3, nullptr, -1, CrtFormat(u"写文件失败:[%s]", path.c_str()));
        return false;
    }
    return true;
}

// ---- editing ---------------------------------------------------------------------------

DictIOCfg* TIOCfgMgr::NewItem(TDeviceItem* filterDevice) {
    TDeviceItem* dev = nullptr;
    // With no device list, the count is 0 and the error below is shown.
    const int count = ctx_.devices ? ctx_.devices->DeviceCount() : 0;
    if (count == 0) {
        ReportError(u"无IO设备，不可新建IO变量");
        return nullptr;
    }
    // The device is chosen in this order: the only device, the caller's filter device, the device
    // selected in the tree, and finally a device picked in a dialog.
    if (count == 1) dev = ctx_.devices->GetDevice(0);
    else if (filterDevice) dev = filterDevice;
    else if (ctx_.view && (dev = ctx_.view->SelectedTreeDevice())) {
    } else if (ctx_.view) dev = ctx_.view->SelectDevice();
    if (!dev) return nullptr;
    return CreateItem(dev, {});
}

// Builds a new item with a fresh GUID, defaults it to the protocol's first area and that area's
// first address, and adds it only if the edit dialog is accepted.
DictIOCfg* TIOCfgMgr::CreateItem(TDeviceItem* device, const UString& varName) {
    auto item = std::make_unique<DictIOCfg>();
    item->GUID = NewGuid();
    item->Device = device;
    const TProtocol* prot = device && device->Port ? device->Port->Protocol : nullptr;
    if (prot && !prot->Ranges.empty()) {
        item->Range = prot->Ranges.front().get();
        item->RType = int16_t(item->Range->ID);
        if (item->Range->UseRegAddr && !item->Range->AddressList.empty())
            item->Addr = item->Range->AddressList.front().first;
    }
    if (!varName.empty()) {
        // A name already linked is refused before the dialog opens.
        if (byVar_.count(varName)) {
            ReportError(CrtFormat(Str_IOVarTwice, varName.c_str()));
            return nullptr;
        }
        item->VarName = varName;
    }
    // If the dialog is cancelled, the item is destroyed here and nothing is added.
    if (!EditItem(*item)) return nullptr;
    DictIOCfg* p = Append(std::move(item));
    SetModified(true);
    return p;
}

// Without a view nothing can be edited, so the result is false and the modified flag is untouched.
bool TIOCfgMgr::EditItem(DictIOCfg& item) {
    if (!ctx_.view || !ctx_.view->EditItem(item)) return false;
    SetModified(true);
    return true;
}

void TIOCfgMgr::GotoItem(int index) {
    if (index < 0 || index >= int(items_.size())) return;
    DictIOCfg& item = *items_[size_t(index)];
    if (ctx_.view) {
        ctx_.view->ShowPage();
        // The row showing the item; the grid's own sort may have moved it off row index + 1.
        int row = index + 1;
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].Item == &item) row = int(r) + 1;
        ctx_.view->SelectCell(0, row);
    }
    EditItem(item);
}

DictIOCfg* TIOCfgMgr::DuplicateItem(const DictIOCfg& src) {
    auto item = std::make_unique<DictIOCfg>(src);
    item->GUID = NewGuid();
    item->VarName.clear();
    item->Selected = false;
    // Only areas addressed by number advance the address; for areas by name, the copy keeps the
    // source's address.
    if (const TAddrRange* r = src.Range; r && r->UseRegAddr) {
        uint32_t step = 1;
        // Bit-mode areas with AddrUnit other than 1 advance by 1; otherwise the step is the type's
        // width divided by the address unit, with a minimum of 1.
        if (!(r->BitMode && r->AddrUnit != 1)) {
            const DataTypeInfo* t = GetDataTypeInfo(src.DType);
            // Example: a 32-bit type in an area with AddrUnit 16 gives step 2, and an unknown type
            // counts as 1 bit, giving step 1.
            step = std::max<uint32_t>(1, uint32_t(t ? t->Bits : 1) / uint32_t(std::max(1, r->AddrUnit)));
        }
        // The next register must exist: no wrap past 0xFFFFFFFF, nothing past the area's end.
        if (src.Addr > 0xFFFFFFFFu - step || !r->InAddressList(src.Addr + step)) return nullptr;
        // The copy's variable name was cleared above, so Append indexes it as unlinked.
        item->Addr = src.Addr + step;
    }
    DictIOCfg* p = Append(std::move(item));
    SetModified(true);
    return p;
}

void TIOCfgMgr::DeleteAt(int index) {
    if (index < 0 || index >= int(items_.size())) return;
    DictIOCfg* gone = items_[size_t(index)].get();
    // Unindexing must happen before the erase, since the erase destroys the item the indexes point
    // to.
    Unindex(*gone);
    // The grid may repaint before its next fill: no row may show the destroyed item.
    std::erase_if(rows_, [&](const DictIOCfgInfo& r) { return r.Item == gone; });
    items_.erase(items_.begin() + index);
    SetModified(true);
}

// Does nothing when no item has the GUID.
void TIOCfgMgr::DeleteByGuid(const IOGuid& guid) {
    const int i = IndexOfGuid(guid);
    if (i >= 0) DeleteAt(i);
}

// A linear search over items_, returning the first match or -1.
int TIOCfgMgr::IndexOfGuid(const IOGuid& guid) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->GUID == guid) return int(i);
    return -1;
}

// Returns the item registered under the name in byVar_, or nullptr when there is none.
DictIOCfg* TIOCfgMgr::FindByName(const UString& varName) const {
    auto it = byVar_.find(varName);
    return it == byVar_.end() ? nullptr : it->second;
}

// Returns the first item in items_ order that IsSameRegister matches, which may be the given item
// itself.
DictIOCfg* TIOCfgMgr::FindSameRegister(const DictIOCfg& item) const {
    for (const auto& i : items_)
        if (IsSameRegister(i.get(), &item)) return i.get();
    return nullptr;
}

// An empty varName unlinks the item. Relinking an item to the name it already has is allowed.
bool TIOCfgMgr::LinkVar(DictIOCfg& item, const UString& varName) {
    if (!varName.empty()) {
        DictIOCfg* other = FindByName(varName);
        if (other && other != &item) {
            ReportError(CrtFormat(Str_IOVarTwice, varName.c_str()));
            return false;
        }
    }
    // Drops the item's old name entry, but only if that entry points to this item.
    auto it = byVar_.find(item.VarName);
    if (it != byVar_.end() && it->second == &item) byVar_.erase(it);
    item.VarName = varName;
    // operator[] overwrites any entry for the name; the check above ensures it can only be stale
    // or this item's own.
    if (!varName.empty()) byVar_[varName] = &item;
    SetModified(true);
    return true;
}

// Compares device pointers, so only items linked to that very device object count.
bool TIOCfgMgr::DeviceHasItems(const TDeviceItem* device) const {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& i) { return i->Device == device; });
}

// If the filtered device is being deleted, the filter is reset so the grid shows all devices.
void TIOCfgMgr::DeviceDeleting(const TDeviceItem& device) {
    if (!filter_.empty() && filter_ == device.Name) SetDeviceFilter({});
}

// Returns the Id, not the index into items_; -1 means the name is not linked.
int TIOCfgMgr::FindByVarName(const UString& varName) {
    const DictIOCfg* p = FindByName(varName);
    return p ? p->Id : -1;
}

// Looks up by Id and does nothing when the Id is unknown.
void TIOCfgMgr::LinkDictVar(int ioItem, const UString& varName) {
    if (DictIOCfg* p = ById(ioItem)) LinkVar(*p, varName);
}

// The base order is device name, area name, then address or register name as the area uses them,
// with Id as the final tie-break; saving and filling the grid both follow this order.
void TIOCfgMgr::SortItems() {
    auto less = [](const std::unique_ptr<DictIOCfg>& pa, const std::unique_ptr<DictIOCfg>& pb) {
        const DictIOCfg& a = *pa;
        const DictIOCfg& b = *pb;
        if (int c = DevName(a).compare(DevName(b))) return c < 0;
        if (int c = AreaName(a).compare(AreaName(b))) return c < 0;
        // The address and name parts use a's area; the two areas share a name here, since the
        // area-name comparison above tied.
        if (a.Range && a.Range->UseRegAddr && a.Addr != b.Addr) return a.Addr < b.Addr;
        if (a.Range && a.Range->UseRegName) return a.RegName.compare(b.RegName) < 0;
        return a.Id < b.Id;
    };
    std::sort(items_.begin(), items_.end(), less);
}

// ---- grid cells ------------------------------------------------------------------------

UString TIOCfgMgr::GetCellText(const DictIOCfg& i, int row, int column) const {
    // Looks the variable up only when a dictionary is present, for the group and comment columns.
    const DictVar* var = ctx_.dict && !i.VarName.empty() ? ctx_.dict->FindItem(i.VarName) : nullptr;
    switch (column) {
        case 0: return IntToText(row);
        case 1: return {};
        case 2: return i.VarName;
        case 3: return var ? var->VarGrpName : UString();
        case 4: return DevName(i);
        // An unresolved area shows the stored RType number inside angle brackets.
        case 5: return i.Range ? i.Range->Name : u"<未知:" + IntToText(i.RType) + u">";
        case 6: return i.Range && i.Range->UseRegAddr ? i.Range->AddrPrefix() + i.Range->FormatAddr(i.Addr) : UString();
        case 7: return i.Range && i.Range->UseRegName ? i.RegName : UString();
        case 8: return DataTypeToName(i.DType);
        case 9: return RWTypeToName(i.RW);
        case 10: return FlagsToText(i.InitDev);
        case 11: return IntToText(i.Freq);
        case 12: return var ? var->Comment : UString();
        // Columns 13 to 15 show placeholder dashes unless linear conversion is set; column 13 also
        // shows the table name for conversion 2.
        case 13: return i.Conv == 1 ? u"(线性)" : i.Conv == 2 && !i.NltName.empty() ? i.NltName : u"---";
        case 14: return i.Conv == 1 ? FloatToText(i.MinRaw) : u"---";
        case 15: return i.Conv == 1 ? FloatToText(i.MaxRaw) : u"---";
        default: return u"#ERROR";
    }
}

// Only columns 6 to 11 are editable; a false return leaves the item untouched and marks nothing
// modified.
bool TIOCfgMgr::SetCellText(int column, const UString& text, DictIOCfg& i) {
    switch (column) {
        case 6: {
            uint32_t a = 0;
            // The address must parse in the area's own format and lie in the area's address list,
            // so the grid cannot store an out-of-range register.
            if (!i.Range || !i.Range->UseRegAddr || !i.Range->ParseAddr(Trim(text), a) || !i.Range->InAddressList(a))
                return false;
            i.Addr = a;
            break;
        }
        case 7:
            if (i.Range && i.Range->UseRegName) i.RegName = text;
            break;
        case 8: i.DType = int16_t(DataTypeFromName(text)); break;
        case 9:
            i.RW = uint16_t(RWTypeFromName(text));
            // Changing the access may strip flags that the new access code forbids.
            i.InitDev = FlagsForAccess(i.InitDev, i.RW);
            break;
        // Typed flags are filtered through the current access code, so access code 1 cannot
        // receive the initial-write or force-write flags.
        case 10: i.InitDev = FlagsForAccess(TextToFlags(text), i.RW); break;
        case 11: {
            int32_t v = 0;
            try {
                // Text that is not a valid integer is reported to the user; a valid integer
                // outside the allowed scan periods is refused silently.
                v = shell::StrToIntChecked(text);
            } catch (const shell::ConvertError& e) {
                ReportError(e.Message());
                return false;
            }
            if (!IsValidScanPeriod(v)) return false;
            i.Freq = v;
            break;
        }
        default: return false;
    }
    SetModified(true);
    RepaintGrid();
    return true;
}

// ---- grid ------------------------------------------------------------------------------

void TIOCfgMgr::RefreshGrid() {
    // Refills the grid with the current filter and then refreshes the status counts.
    FillGrid(filter_);
    UpdateStatusLine();
}

void TIOCfgMgr::SetDeviceFilter(const UString& deviceName) {
    // "*" means no filter.
    filter_ = deviceName == u"*" ? UString() : deviceName;
    if (ctx_.view) ctx_.view->ResetSort();
    FillGrid(filter_);
    if (ctx_.view) ctx_.view->SelectCell(0, 1);
    UpdateStatusLine();
}

void TIOCfgMgr::FillGrid(const UString& deviceName) {
    const UString device = deviceName == u"*" ? UString() : deviceName;
    // The scroll and cell position are saved before the fill, so they can be restored and clamped
    // to the new size afterwards.
    const IOGridPos pos = ctx_.view ? ctx_.view->Position() : IOGridPos{};
    if (ctx_.view) ctx_.view->PrepareFill();
    SortItems();
    rows_.clear();
    rows_.reserve(items_.size());
    for (const auto& i : items_)
        if (device.empty() || DevName(*i) == device) rows_.push_back({i.get(), false, int(rows_.size()) + 1});
    // Without a view, rows_ is still sorted, so GotoItem and GridRow work on the same order.
    if (!ctx_.view) {
        SortGrid();
        return;
    }
    const int rowCount = GridRowCount();
    ctx_.view->SetRowCount(rowCount);
    // Example: with 5 rows the saved row is clamped to at most 4 and the column to kIOGridColumns
    // - 1.
    const int lastRow = rowCount - 1, lastCol = kIOGridColumns - 1;
    ctx_.view->SetPosition({std::min(pos.col, lastCol), std::min(pos.row, lastRow), std::min(pos.leftCol, lastCol),
                            std::min(pos.topRow, lastRow)});
    ctx_.view->ScrollToFill();
    SortGrid();
    ctx_.view->Repaint();
}

namespace {

// -1, 0 or 1 for keys that have a value only on some rows: rows without one come first.
template <class T>
int CompareOptional(bool hasA, const T& a, bool hasB, const T& b) {
    // Ascending order puts rows without a value first; for example, column 6 sorts name-based rows
    // above address-based ones.
    if (hasA != hasB) return hasA ? 1 : -1;
    if (!hasA) return 0;
    if constexpr (std::is_same_v<T, UString>) {
        const int c = a.compare(b);
        return (c > 0) - (c < 0);
    } else {
        // Works for any type that only has operator<.
        return (b < a) - (a < b);
    }
}

// Columns 1 and 10 and above have no key and return 0, so stable_sort keeps FillGrid's base order
// for them.
int CompareRows(const DictIOCfgInfo& ra, const DictIOCfgInfo& rb, int column, TDictMgr* dict) {
    static const UString none;
    const DictIOCfg& a = *ra.Item;
    const DictIOCfg& b = *rb.Item;
    auto var = [&](const DictIOCfg& i) -> const DictVar* {
        return dict && !i.VarName.empty() ? dict->FindItem(i.VarName) : nullptr;
    };
    auto usesAddr = [](const DictIOCfg& i) { return i.Range && i.Range->UseRegAddr; };
    auto usesName = [](const DictIOCfg& i) { return i.Range && i.Range->UseRegName; };
    switch (column) {
        // Column 0 sorts by the row number assigned in FillGrid.
        case 0: return CompareOptional(true, ra.RowNo, true, rb.RowNo);
        case 2: return CompareOptional(!a.VarName.empty(), a.VarName, !b.VarName.empty(), b.VarName);
        case 3: {
            const DictVar* va = var(a);
            const DictVar* vb = var(b);
            return CompareOptional(va != nullptr, va ? va->VarGrpName : none, vb != nullptr, vb ? vb->VarGrpName : none);
        }
        case 4: return CompareOptional(true, DevName(a), true, DevName(b));
        case 5: return CompareOptional(true, AreaName(a), true, AreaName(b));
        case 6: return CompareOptional(usesAddr(a), a.Addr, usesAddr(b), b.Addr);
        case 7: return CompareOptional(usesName(a), a.RegName, usesName(b), b.RegName);
        case 8: return CompareOptional(true, a.DType, true, b.DType);
        case 9: return CompareOptional(true, a.RW, true, b.RW);
        default: return 0;
    }
}

}  // namespace

void TIOCfgMgr::SortGrid() {
    // Nothing is sorted when GridRowCount is under 3.
    if (GridRowCount() < 3) return;
    const int column = ctx_.view && ctx_.view->SortColumn() >= 0 ? ctx_.view->SortColumn() : 0;
    const bool descending = ctx_.view && ctx_.view->SortDescending();
    TDictMgr* dict = ctx_.dict;
    // A stable sort keeps the base order from SortItems among rows that compare equal; descending
    // order only flips the comparison.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const DictIOCfgInfo& a, const DictIOCfgInfo& b) {
        const int c = CompareRows(a, b, column, dict);
        return descending ? c > 0 : c < 0;
    });
    // Rows may now sit on other grid lines, so their check boxes are set again when next painted.
    for (DictIOCfgInfo& r : rows_) r.SetUp = false;
}

// Row numbers are 1-based, because row 0 is the header; any other value returns nullptr.
DictIOCfgInfo* TIOCfgMgr::GridRow(int row) {
    return row >= 1 && row <= int(rows_.size()) ? &rows_[size_t(row - 1)] : nullptr;
}

UString TIOCfgMgr::GetCellText(int row, int column) {
    DictIOCfgInfo* r = GridRow(row);
    // Row 1 of an empty list is the blank placeholder row, and any other missing row shows an
    // error text.
    if (!r) return rows_.empty() && row == 1 ? UString() : UString(u"#Error!");
    // Check boxes are set once per row, on the first paint after a fill or sort, and shown only in
    // batch mode with the item's Selected state.
    if (!r->SetUp) {
        r->SetUp = true;
        if (ctx_.view) {
            ctx_.view->SetCheckBox(row, false, false);
            if (batchMode_) ctx_.view->SetCheckBox(row, true, r->Item->Selected);
        }
    }
    return GetCellText(*r->Item, r->RowNo, column);
}

// Without a filter, only the total is shown; with one, the shown row count and the device name are
// added.
void TIOCfgMgr::UpdateStatusLine() {
    if (!ctx_.view) return;
    const int total = int(items_.size());
    ctx_.view->SetStatusLine(filter_.empty() ? CrtFormat(u"共%d个IO变量", total)
                                             : CrtFormat(u"共%d个IO变量, 当前显示%d个, 过滤IO设备(%s)", total,
                                                         int(rows_.size()), filter_.c_str()));
}

void TIOCfgMgr::SetBatchMode(bool on) {
    if (batchMode_ == on) return;
    batchMode_ = on;
    // Selections are cleared whenever batch mode changes, and the refill below redraws the check
    // boxes.
    for (auto& i : items_) i->Selected = false;
    FillGrid(filter_);
}

}  // namespace nd
