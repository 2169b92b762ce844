// IO variables: each binds one dictionary variable to one register of one device. Kept
// in VarIO.xml, compiled into VarIO.dat for the runtime. No Qt: the grid and the dialog
// reach the manager through the cell functions and the view interface below.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/DataServices.h"
#include "nd/DeviceMgr.h"
#include "nd/Protocol.h"
#include "nd/ustring.h"

namespace nd {

class TDictMgr;

using IOGuid = std::array<uint8_t, 16>;
UString GuidToText(const IOGuid& g);             // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool GuidFromText(UStringView text, IOGuid& g);

// Option bits of InitDev.
enum : int32_t { IO_InitDev = 1, IO_Disable = 2, IO_ForceWrite = 4 };

// One VarIO.dat record.
#pragma pack(push, 1)
struct IOCfgRecord {
    int32_t devNo = 0;
    int32_t varIndex = -1;
    int16_t rType = 0;
    int16_t dType = 0;
    uint16_t rw = 0;
    int16_t conv = 0;
    int32_t freq = 0;
    uint32_t addr = 0;
    int32_t nameOffset = 0;
    double minRaw = 0;
    double maxRaw = 0;
    uint8_t reserved[20] = {};
};
#pragma pack(pop)
static_assert(sizeof(IOCfgRecord) == 64);
inline constexpr int32_t kVarIODatVersion = 3000;
inline constexpr size_t kRegNameBlock = 256;

struct DictIOCfg {
    int16_t RType = 0;
    int16_t DType = 0;
    uint16_t RW = 0;
    int16_t Conv = 0;
    int32_t Freq = 1000;
    uint32_t Addr = 0;
    double MinRaw = 0, MaxRaw = 0;
    IOGuid GUID{};
    UString RegName;
    UString NltName;
    int32_t InitDev = 0;
    TDeviceItem* Device = nullptr;
    TAddrRange* Range = nullptr;      // none when RType names no area of the protocol
    bool Selected = false;
    UString VarName;
    int32_t Id = 0;                   // the manager's identity of the item
};

// The archive adapter of one IO variable.
class TIOCfgItem : public CNdLoadStoreAble {
public:
    explicit TIOCfgItem(DictIOCfg& item) : item_(item) {}
    void LoadStore(CNdObjAr& ar) override;
    UString DevName;                  // as read
private:
    DictIOCfg& item_;
};

UString FlagsToText(int32_t flags);
int32_t TextToFlags(UStringView text);
// The one scan period rule: 0, or 51 to 60000 ms.
bool IsValidScanPeriod(int64_t ms);
// The dialog's form of the rule: 1 to 49 become 500.
int32_t DialogScanPeriod(int32_t ms);
// Bits 1 and 4 do not suit a read-only IO variable.
int32_t FlagsForAccess(int32_t flags, uint16_t rw);

bool IsSameIOAddress(const DictIOCfg& a, const DictIOCfg& b);
bool IsSameRegister(const DictIOCfg* a, const DictIOCfg* b);

// The project's non-linear tables, by their sorted name list.
class INltNames {
public:
    virtual ~INltNames() = default;
    virtual std::vector<UString> GetNames() const { return {}; }
    // The id VarIO.dat gives the named table, 0 for none: the tables' own collation.
    virtual int32_t CompiledIdOf(UStringView name) const {
        const std::vector<UString> names = GetNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int32_t(100 + i);
        return 0;
    }
};

// One row of the IO grid: the item shown, whether its check box has been set up since the
// last fill or sort, and its number at fill time (1 for the first row).
struct DictIOCfgInfo {
    DictIOCfg* Item = nullptr;
    bool SetUp = false;
    int RowNo = 0;
};

inline constexpr int kIOGridColumns = 16;

// Where the grid's cursor and window stand; rows count from 1 (row 0 is the heading).
struct IOGridPos {
    int col = 0, row = 1, leftCol = 0, topRow = 1;
};

// The grid, the dialog and the device picker (drawn by the shell). The manager keeps the
// grid's rows and device filter; the view draws them and holds the sort the user chose.
class IIOView {
public:
    virtual ~IIOView() = default;
    virtual void Repaint() {}
    virtual void SetPageCaption(const UString& /*caption*/) {}
    virtual bool EditItem(DictIOCfg& /*item*/) { return false; }
    virtual TDeviceItem* SelectDevice() { return nullptr; }
    virtual TDeviceItem* SelectedTreeDevice() { return nullptr; }

    virtual void SetStatusLine(const UString& /*text*/) {}
    virtual int SortColumn() const { return -1; }   // -1: none chosen
    virtual bool SortDescending() const { return false; }
    virtual void ResetSort() {}                     // column 0 ascending
    virtual IOGridPos Position() const { return {}; }
    virtual void SetPosition(const IOGridPos& /*pos*/) {}
    // Before a fill: hide the in-place editor, switch the grid's column filter off and clear it.
    virtual void PrepareFill() {}
    virtual void SetRowCount(int /*rows*/) {}       // with the heading row
    virtual void ScrollToFill() {}                  // fill the window with rows where there are enough
    virtual void SetCheckBox(int /*row*/, bool /*present*/, bool /*checked*/) {}
    virtual void SetBatchAction(bool /*checked*/) {}
    virtual void ShowPage() {}                      // the IO page to the front
    virtual void SelectCell(int /*col*/, int /*row*/) {}
};

struct IOContext {
    TDeviceMgr* devices = nullptr;
    TDictMgr* dict = nullptr;
    INltNames* nlt = nullptr;
    IIOView* view = nullptr;
    ICompileMsgs* msgs = nullptr;
};

class TIOCfgMgr : public IIOLinks, public IDeviceUsers {
public:
    explicit TIOCfgMgr(IOContext ctx);
    ~TIOCfgMgr() override;

    bool Load(const UString& projectDir);
    bool Save();
    void Close();
    void Clear();
    bool LoadFromFile(const UString& path);
    bool SaveToFile(const UString& path);

    // Writes VarIO.dat from copies; no item changes. False, with a level-3 message, when
    // an item cannot be written or the file cannot.
    bool WriteCompiled(const UString& path);
    // The compile checks of the IO step: every item has a usable device and an area, a
    // valid scan period and flags that suit its access; no two share an address.
    bool CheckCompile();

    DictIOCfg* NewItem(TDeviceItem* filterDevice);
    DictIOCfg* CreateItem(TDeviceItem* device, const UString& varName);
    DictIOCfg* DuplicateItem(const DictIOCfg& item);
    DictIOCfg* Append(std::unique_ptr<DictIOCfg> item);
    void DeleteAt(int index);
    void DeleteByGuid(const IOGuid& guid);
    int IndexOfGuid(const IOGuid& guid) const;
    static IOGuid NewGuid();
    DictIOCfg* FindByName(const UString& varName) const;
    DictIOCfg* FindSameRegister(const DictIOCfg& item) const;
    // Refuses (with its message) a variable another IO variable is linked to.
    bool LinkVar(DictIOCfg& item, const UString& varName);
    bool DeviceHasItems(const TDeviceItem* device) const override;
    void DeviceDeleting(const TDeviceItem& device) override;

    void SetModified(bool on);
    bool IsModified() const { return modified_; }
    void SortItems();
    // The IO variable dialog on the item; OK marks the manager modified.
    bool EditItem(DictIOCfg& item);
    // A compile message's jump: the IO page, the item's row, the dialog. -1 does nothing.
    void GotoItem(int index);

    // Grid cells (columns of the IO page).
    UString GetCellText(const DictIOCfg& item, int row, int column) const;
    bool SetCellText(int column, const UString& text, DictIOCfg& item);

    // The IO grid. The rows stay valid until the next fill; deleting an item drops its row.
    void RefreshGrid();                               // fill with the device filter, then the status line
    void FillGrid(const UString& deviceName);         // "*" for all devices
    void SortGrid();                                  // by the view's sort column and direction
    void UpdateStatusLine();
    // The grid's device filter: "*" or empty for all; sorting back to column 0, refilled,
    // row 1 selected, the status line rewritten.
    void SetDeviceFilter(const UString& deviceName);
    const UString& DeviceFilter() const { return filter_; }
    // A grid row's cell (row 1 is the first data row); it sets the row's check box up.
    UString GetCellText(int row, int column);
    const std::vector<DictIOCfgInfo>& GridRows() const { return rows_; }
    DictIOCfgInfo* GridRow(int row);
    int GridRowCount() const { return std::max<int>(2, int(rows_.size()) + 1); }
    // Batch edit mode: a change clears every item's check mark and refills the grid.
    void SetBatchMode(bool on);
    bool IsBatchMode() const { return batchMode_; }

    // The grid frame comes after the manager (none: no view).
    void SetView(IIOView* view) { ctx_.view = view; }
    // The compiler's neighbours, known once every manager has loaded.
    void SetNltNames(INltNames* nlt) { ctx_.nlt = nlt; }
    void SetCompileMsgs(ICompileMsgs* msgs) { ctx_.msgs = msgs; }
    TDictMgr* Dict() const { return ctx_.dict; }
    TDeviceMgr* Devices() const { return ctx_.devices; }

    int Count() const { return int(items_.size()); }
    DictIOCfg* Item(int index) const { return items_[size_t(index)].get(); }

    // IIOLinks, for the dictionary.
    int FindByVarName(const UString& varName) override;
    void LinkDictVar(int ioItem, const UString& varName) override;
    void SetModified() override { SetModified(true); }
    void RepaintGrid() override;

private:
    DictIOCfg* ById(int id) const;
    void Index(DictIOCfg& item);
    void Unindex(DictIOCfg& item);
    bool ReportCompile(int level, const DictIOCfg* item, int index, const UString& text);

    IOContext ctx_;
    std::vector<std::unique_ptr<DictIOCfg>> items_;
    std::unordered_map<UString, DictIOCfg*> byVar_;
    std::unordered_map<int, DictIOCfg*> byId_;
    int nextId_ = 1;
    bool modified_ = false;
    bool batchMode_ = false;
    UString filter_;
    std::vector<DictIOCfgInfo> rows_;
    UString projectDir_;
};

// The project slots that own the device and the IO managers, as the compiler finds them.
class IIODataSlot {
public:
    virtual ~IIODataSlot() = default;
    virtual TDeviceMgr* DeviceManager() = 0;
    virtual TIOCfgMgr* IOManager() = 0;
};

inline constexpr const char16_t* Str_IOVarTwice = u"[%s]已经配置为IO变量，不可重复配置";

}  // namespace nd
