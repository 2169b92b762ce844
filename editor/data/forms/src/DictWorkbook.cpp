/*
 * Moves the data dictionary, IO variables, variable groups and alarm configurations between the
 * editor's managers and a four-sheet Excel workbook. Export builds one header-led sheet per
 * manager, checks every sheet against the row limit and writes the file in one step. Import reads
 * the sheets, confirms their header rows and checks the dictionary, IO and alarm rows in that
 * order into pending records, marking each refused row in an extra error column. Only when the row
 * checks finish does Apply write the records into the managers. The checked sheets and a log are
 * returned so the user can see which rows failed.
 */
#include "nd/forms/DictWorkbook.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/files.h"
#include "nd/forms/DataForms.h"
#include "nd/grids/DictRows.h"
#include "nd/grids/TfraIOVarTable.h"
#include "nd/numtext.h"
#include "nd/shell/names.h"

namespace nd::forms {

namespace {

// Header texts of the alarm sheet. Export writes them when there is no alarm manager, and import
// compares the alarm sheet's first row against them cell by cell.
const char16_t* const kAlarmHeads[kAlarmSheetCols] = {
    u"序号", u"", u"变量名", u"变量类型", u"优先级", u"报警组", u"开关量类型", u"开关量信息1", u"开关量信息2",
    u"低低门限", u"低低信息", u"低门限", u"低信息", u"高门限", u"高信息", u"高高门限", u"高高信息", u"死区",
    u"低偏差", u"低偏差信息", u"高偏差", u"高偏差信息", u"偏差目标值", u"偏差死区", u"延时", u"变化率",
    u"变化率单位", u"变化率信息"};

// An empty filter or "*" selects everything, so filtering is then skipped.
bool IsAllFilter(const UString& f) { return f.empty() || f == u"*"; }

// A cell of a row, empty beyond its end.
const UString& Cell(const std::vector<UString>& row, size_t col) {
    // Static so that the returned reference stays valid after the call.
    static const UString empty;
    return col < row.size() ? row[col] : empty;
}

}  // namespace

// Each sheet starts with a header row, except the group sheet, which has none. Dictionary rows
// without a variable are dropped, and so are system variables (those without a check box) unless
// sysVars is set. The group filter applies only when filteredOnly is set; otherwise "*" selects
// every group.
std::vector<xls::Sheet> BuildExportSheets(const WorkbookData& data, const ExportOptions& opt) {
    // The sheet names are the ones Pick looks up on import, so export and import stay matched.
    std::vector<xls::Sheet> out(4);
    out[0].name = kSheetDict, out[1].name = kSheetIO, out[2].name = kSheetGroups, out[3].name = kSheetAlarms;
    for (auto& s : out) s.textCells = true;

    auto& dict = out[0].rows;
    dict.emplace_back();
    for (int c = 0; c < kDictSheetCols; ++c) dict[0].push_back(grids::DictHeader(c));
    if (data.dict) {
        std::vector<grids::DictVarInfo> rows;
        grids::FillDictRows(*data.dict, data.dict->Groups(), opt.filteredOnly ? opt.groupFilter : UString(u"*"), rows);
        for (const auto& r : rows) {
            if (!r.Var || (!opt.sysVars && !grids::HasCheckBox(*r.Var))) continue;
            auto& row = dict.emplace_back();
            // The check column is left blank; every other column takes the text the dictionary
            // grid would show.
            for (int c = 0; c < kDictSheetCols; ++c) row.push_back(c == grids::dcCheck ? UString() : grids::DictCellText(*data.dict, r, c));
            // The id column is renumbered by position. The header is row 0, so the first exported
            // variable gets "1" whatever id the grid gives it.
            row[grids::dcId] = IntToText(int64_t(dict.size() - 1));
        }
    }

    auto& io = out[1].rows;
    io.emplace_back();
    for (int c = 0; c < kIOSheetCols; ++c) io[0].push_back(grids::IOHeader(c));
    if (data.io)
        for (int i = 0; i < data.io->Count(); ++i) {
            const DictIOCfg& item = *data.io->Item(i);
            // Only a real device filter drops items, and it then also drops items that have no
            // device.
            if (opt.filteredOnly && !IsAllFilter(opt.deviceFilter) && (!item.Device || item.Device->Name != opt.deviceFilter))
                continue;
            auto& row = io.emplace_back();
            // The row's own index (1 for the first data row) is passed as the row number for the
            // cell text.
            for (int c = 0; c < kIOSheetCols; ++c) row.push_back(data.io->GetCellText(item, int(io.size() - 1), c));
        }

    // Groups in tree order, the depth giving the column; entries 0 and 1 are "none" and
    // the built-in system group.
    if (data.groups) {
        const auto& names = data.groups->Names();
        const auto& depths = data.groups->Depths();
        for (size_t i = 2; i < names.size() && i < depths.size(); ++i) {
            // A depth of 0 or 1 both land in column 0. A depth of 3 gives a row of three cells
            // with the name in the third. ReadGroups reverses this, reading column c as depth c+1.
            const size_t col = size_t(std::max(depths[i] - 1, 0));
            std::vector<UString> row(col + 1);
            row[col] = names[i];
            out[2].rows.push_back(std::move(row));
        }
    }

    // Without an alarm manager the sheet holds only the header row, so import still finds a valid
    // layout.
    if (data.alarms) out[3].rows = data.alarms->ExportRows();
    else out[3].rows.emplace_back(std::begin(kAlarmHeads), std::end(kAlarmHeads));
    return out;
}

// Every sheet's row count, header included, is checked before anything is serialized. If any sheet
// is too large, or generating or writing fails, error is set and false is returned. On success
// error is left untouched.
bool ExportWorkbook(const WorkbookData& data, const ExportOptions& opt, const std::string& path, UString& error) {
    const auto sheets = BuildExportSheets(data, opt);
    for (const auto& s : sheets)
        if (s.rows.size() > xls::kMaxRows) {
            error = CrtFormat(u"表[%s]有%d行，超过了Excel文件每表%d行的限制，没有导出", s.name.c_str(), int(s.rows.size()),
                              int(xls::kMaxRows));
            return false;
        }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!xls::WriteSheets(sheets, bytes, &why)) {
        error = u"无法生成Excel文件: " + FromUtf8(why);
        return false;
    }
    if (!WriteWholeFile(path, bytes.data(), bytes.size())) {
        error = u"无法写入文件: " + FromUtf8(path);
        return false;
    }
    return true;
}

namespace {

// A checked IO row waiting for Apply. When target is set, Apply overwrites that existing item
// instead of appending rec.
struct PendingIO {
    std::unique_ptr<DictIOCfg> rec;
    DictIOCfg* target = nullptr;   // the IO variable on the same register
};

// One import: the sheets, the checked records and the log.
class Importer {
public:
    // Only references are held, so the data, options and result must outlive the importer.
    Importer(const WorkbookData& d, const ImportOptions& o, ImportResult& r) : d_(d), o_(o), r_(r) {}

    // The steps run in a fixed order: read and pick sheets, check headers, read groups, check the
    // three sheets, then Apply. Returning false at any point, including the first refused row
    // under stopOnError, leaves the managers unchanged, because nothing is written before Apply.
    bool Run(std::span<const uint8_t> bytes) {
        std::vector<xls::Sheet> sheets;
        if (!xls::ReadSheets(bytes, sheets) || !Pick(sheets)) return Log(u"数据词典文件打开错误"), false;
        if (!LayoutOk()) return Log(u"数据词典文件格式错误"), false;
        if (o_.mergeGroups) ReadGroups();
        Log(u"导入数据词典");
        using RowFn = bool (Importer::*)(std::vector<UString>&, int);
        // The dictionary pass must come first, since IORow and AlarmRow resolve variable names
        // through VarAfter, which sees the dictionary rows accepted so far.
        const struct {
            xls::Sheet* sheet;
            int cols;
            size_t keyCol;
            RowFn read;
            const char16_t* done;
        } passes[] = {
            {dict_, kDictSheetCols, size_t(grids::dcName), &Importer::DictRow, u"读入检查数据词典完成"},
            {io_, kIOSheetCols, 4, &Importer::IORow, u"读入检查IO变量完成"},
            {alarm_, kAlarmSheetCols, 2, &Importer::AlarmRow, nullptr},
        };
        for (const auto& p : passes) {
            // Each sheet gains an error column at index cols, so the cell cleared and set below
            // always exists.
            SetErrorColumn(*p.sheet, p.cols);
            for (size_t r = 1; r < p.sheet->rows.size(); ++r) {
                auto& row = p.sheet->rows[r];
                row[size_t(p.cols)].clear();
                const UString key = Trim(Cell(row, p.keyCol));
                // System variables are never read back.
                if (key.empty() || (p.sheet == dict_ && key[0] == u'$')) continue;
                if (!(this->*p.read)(row, int(r))) {
                    // "**" marks a refused row and overwrites any "*" that DictRow set before
                    // failing.
                    row[size_t(p.cols)] = u"**";
                    if (o_.stopOnError) return false;
                }
            }
            if (p.done) Log(p.done);
        }
        Log(u"读入检查报警配置完成");
        Apply();
        Log(u"成功导入" + IntToText(int64_t(vars_.size())) + u"个数据词典变量");
        Log(u"成功导入" + IntToText(int64_t(ios_.size())) + u"个IO变量");
        Log(u"成功导入" + IntToText(int64_t(alarms_.size())) + u"个报警配置");
        // The counts are of rows that passed the checks, including ones that update existing
        // entries.
        r_.dictCount = int(vars_.size()), r_.ioCount = int(ios_.size()), r_.alarmCount = int(alarms_.size());
        Log(u"导入操作全部完成");
        return true;
    }

private:
    void Log(const UString& s) { r_.log.push_back(s); }

    bool Pick(std::vector<xls::Sheet>& sheets) {
        // The sheets are owned here, and the four sheet pointers point into this vector, which is
        // not resized afterwards. When two sheets share a name, the first one is used.
        sheets_ = std::move(sheets);
        auto find = [this](const char16_t* name) -> xls::Sheet* {
            for (auto& s : sheets_)
                if (s.name == name) return &s;
            return nullptr;
        };
        dict_ = find(kSheetDict), io_ = find(kSheetIO), grp_ = find(kSheetGroups), alarm_ = find(kSheetAlarms);
        return dict_ && io_ && grp_ && alarm_;
    }

    static bool HeadsOk(const xls::Sheet& s, int cols, const std::function<UString(int)>& head) {
        if (s.rows.empty()) return false;
        // One extra header cell is allowed, so a sheet saved from an earlier import's record (with
        // its error column) is still accepted; that extra cell's text is not checked.
        const size_t n = s.rows[0].size();
        if (n != size_t(cols) && n != size_t(cols) + 1) return false;
        for (int c = 0; c < cols; ++c)
            if (s.rows[0][size_t(c)] != head(c)) return false;
        return true;
    }
    // The group sheet has no header and is not checked.
    bool LayoutOk() const {
        return HeadsOk(*dict_, kDictSheetCols, [](int c) { return UString(grids::DictHeader(c)); }) &&
               HeadsOk(*io_, kIOSheetCols, [](int c) { return UString(grids::IOHeader(c)); }) &&
               HeadsOk(*alarm_, kAlarmSheetCols, [](int c) { return UString(kAlarmHeads[c]); });
    }
    static void SetErrorColumn(xls::Sheet& s, int cols) {
        // Short rows are padded with empty cells and longer rows are cut to the error column, so
        // later code can index any column below cols+1.
        for (auto& row : s.rows) row.resize(size_t(cols) + 1);
        s.rows[0][size_t(cols)] = kErrorHead;
    }

    // Groups of the sheet: the first cell that is not blank names the group, its column
    // the depth; merged only once every row has passed.
    void ReadGroups() {
        Log(u"导入合并变量组");
        for (size_t r = 0; r < grp_->rows.size(); ++r) {
            const auto& row = grp_->rows[r];
            for (size_t c = 0; c < row.size() && c < 11; ++c) {
                UString name = Trim(row[c]);
                if (name.empty()) continue;
                groupRows_.push_back({int(c) + 1, name, int(r) + 1});
                newGroups_.insert(name);
                break;
            }
        }
    }
    bool GroupKnown(const UString& name) const {
        // A match must have an index above 0, because entry 0 is the "none" entry.
        return (d_.groups && d_.groups->IndexOf(name) > 0) || newGroups_.count(name);
    }

    // 0 free, 1 taken, 2 of a wrong form.
    int CheckImportName(const UString& name) const {
        // The form of the name is checked first, so a malformed name reports 2 even if it is also
        // taken. "Taken" covers earlier rows of this sheet, the existing dictionary, and any name
        // GetPrjNameKind recognises.
        if (!shell::GetNameError(name).empty()) return 2;
        if (varIndex_.count(name) || (d_.dict && d_.dict->FindItem(name))) return 1;
        if (shell::GetPrjNameKind(name) != 0) return 1;
        return 0;
    }
    // A variable as it will be after the import.
    const DictVar* VarAfter(const UString& name) const {
        // A pending record takes precedence over the dictionary entry, so IO and alarm rows check
        // against the kind the import will leave.
        auto it = varIndex_.find(name);
        if (it != varIndex_.end()) return vars_[it->second].get();
        return d_.dict ? d_.dict->FindItem(name) : nullptr;
    }

    // Reads the name, comment, kind, options, group and values in that order, refusing at the
    // first bad cell. An accepted row adds one entry each to vars_, varTargets_ and varIndex_.
    bool DictRow(std::vector<UString>& row, int r) {
        const UString name = Trim(Cell(row, grids::dcName));
        const UString head = CrtFormat(u"导入数据词典第%d行,名称[%s]:", r + 1, name.c_str());
        auto refuse = [&](const char16_t* why) { return Log(head + why), false; };
        const int nameState = CheckImportName(name);
        // The length is counted in UTF-16 code units.
        if (nameState == 2 || name.size() > kMaxVarName) return refuse(u"变量名称非法");
        DictVar* existing = d_.dict ? d_.dict->FindItem(name) : nullptr;
        if (varIndex_.count(name)) return refuse(u"变量重名");
        // Reusing a name is allowed only with overwrite on and an existing dictionary variable. A
        // name taken only through GetPrjNameKind is always refused.
        if (nameState == 1 && (!o_.overwrite || !existing)) return refuse(u"变量重名");
        auto v = std::make_unique<DictVar>();
        v->Name = name;
        v->Comment = Cell(row, grids::dcComment);
        v->Type = VarKind(ParseVarTypeName(Trim(Cell(row, grids::dcKind))));
        if (v->Type == VarKind::None) return refuse(u"数据类型错误");
        // A kind change would leave an alarm or IO variable of the old kind behind.
        if (existing && existing->Type != v->Type && (d_.dict->HasAlarm(*existing) || d_.dict->HasIOLink(*existing)))
            return refuse(u"数据类型错误: 变量已有报警或IO连接，不可改变类型");
        v->SaveVP = ParseVarOptions(Cell(row, grids::dcOptions));
        UString group = Trim(Cell(row, grids::dcGroup));
        if (group == u"(无)") group.clear();
        if (!group.empty() && !GroupKnown(group)) {
            Log(head + u"变量组错误");
            // The "*" stays in the record even when the group is auto-created, so the user can see
            // which rows were corrected.
            row[kDictSheetCols] = u"*";
            if (!(o_.mergeGroups && o_.autoFix)) return false;
            // Such groups are created at the top level in Apply. Because the name now passes
            // GroupKnown, later rows using it are neither logged nor queued again.
            topGroups_.push_back(group);
            newGroups_.insert(group);
        }
        v->VarGrpName = group;
        UString init = Trim(Cell(row, grids::dcValue)), mx = Trim(Cell(row, grids::dcMax)),
                mn = Trim(Cell(row, grids::dcMin)), se = Trim(Cell(row, grids::dcSensi));
        if (v->Type == VarKind::Int || v->Type == VarKind::Real) {
            // Blank numeric cells get defaults: max 999999, min -999999, initial value 0,
            // sensitivity 0.
            if (mx.empty()) mx = u"999999";
            if (mn.empty()) mn = u"-999999";
            if (init.empty()) init = u"0";
            if (se.empty()) se = u"0";
            double val[4];
            const UString* texts[4] = {&init, &mx, &mn, &se};
            for (int i = 0; i < 4; ++i) {
                if (v->Type == VarKind::Int) {
                    auto n = TextToInt(*texts[i]);
                    if (!n) return refuse(u"变量值错误");
                    // Integers are held as double here and cast to int32_t only once the range
                    // check has passed.
                    val[i] = *n;
                } else {
                    auto n = TextToFloat(*texts[i]);
                    if (!n || !std::isfinite(*n)) return refuse(u"变量值错误");
                    val[i] = *n;
                }
            }
            // val is ordered initial, max, min, sensitivity, so the arguments here are min, max,
            // initial, sensitivity.
            if (!VarRangeFits(val[2], val[1], val[0], val[3])) return refuse(u"变量范围错误");
            if (v->Type == VarKind::Int) {
                v->Value = int32_t(val[0]), v->Max = int32_t(val[1]), v->Min = int32_t(val[2]), v->Sensi = int32_t(val[3]);
            } else {
                v->FValue = val[0], v->FMax = val[1], v->FMin = val[2], v->FSensi = val[3];
            }
        } else if (v->Type == VarKind::Disc) {
            // The one discrete reader; a bad text is corrected to 0 only when asked to.
            auto d = ParseDiscreteText(init);
            if (!d) {
                if (!o_.autoFix) return refuse(u"变量值错误");
                Log(head + u"变量值错误,自动修正为0");
                d = 0;
            }
            v->Value = *d;
            // The recorded sheet is rewritten to the normalised "1" or "0".
            row[grids::dcValue] = *d ? u"1" : u"0";
        } else {
            // String values are kept untrimmed.
            v->StrValue = Cell(row, grids::dcValue);
        }
        // varIndex_ maps the name to this index in both vars_ and varTargets_. A null target means
        // Apply appends a new variable.
        varIndex_[name] = vars_.size();
        vars_.push_back(std::move(v));
        varTargets_.push_back(existing);
        return true;
    }

    bool IORow(std::vector<UString>& row, int r) {
        // Columns read: 2 variable, 4 device, 5 register type, 6 address, 7 register name, 8 data
        // type, 9 read/write, 10 options, 11 scan period, 13 conversion, 14 and 15 raw limits.
        const UString head = CrtFormat(u"导入IO变量第%d行,变量名称[%s]:", r + 1, Cell(row, 2).c_str());
        auto refuse = [&](const UString& why, const UString& text) { return Log(head + why + text), false; };
        auto rec = std::make_unique<DictIOCfg>();
        const UString devName = Trim(Cell(row, 4));
        TDeviceItem* dev = d_.io && d_.io->Devices() ? d_.io->Devices()->FindDevice(devName) : nullptr;
        if (!dev || !dev->Protocol) return refuse(u"找不到IO设备:", devName);
        rec->Device = dev;
        const UString varName = Trim(Cell(row, 2));
        // The variable name is optional; an IO row without one creates an unlinked item.
        const DictVar* var = varName.empty() ? nullptr : VarAfter(varName);
        if (!varName.empty() && !var) return refuse(u"IO设备变量名错误:", varName);
        const UString area = Trim(Cell(row, 5));
        TAddrRange* range = nullptr;
        // The register type is matched by exact name, and the first match wins.
        for (const auto& a : dev->Protocol->Ranges)
            if (a->Name == area) {
                range = a.get();
                break;
            }
        if (!range) return refuse(u"找不到IO设备寄存器类型:", area);
        rec->Range = range;
        rec->RType = int16_t(range->ID);
        if (var && !range->AcceptsVarKind(*var)) return refuse(u"IO设备寄存器类型不接受该变量类型:", area);
        if (range->UseRegAddr) {
            const UString addr = Trim(Cell(row, 6));
            uint32_t a = 0;
            // The address must both parse with the range's prefix rules and appear in the range's
            // address list.
            if (!range->ParseAddrPrefixed(addr, a) || !range->InAddressList(a)) return refuse(u"IO设备地址错误:", addr);
            rec->Addr = a;
        }
        if (range->UseRegName) rec->RegName = Trim(Cell(row, 7));
        const UString dt = Trim(Cell(row, 8));
        const int32_t dtype = DataTypeFromName(dt);
        // The name must round-trip: DataTypeToName of the parsed value must give the same text
        // back. A non-zero range mask must also include the type's bit.
        if (dt.empty() || DataTypeToName(dtype) != dt || (range->DataType && !(range->DataType & dtype)))
            return refuse(u"IO设备数据类型错误:", dt);
        rec->DType = int16_t(dtype);
        UString rw = Trim(Cell(row, 9));
        if (rw.empty()) rw = u"RW";
        rec->RW = uint16_t(RWTypeFromName(rw));
        // A range with a fixed read/write type accepts only that type.
        if (range->RWType != 0 && rec->RW != range->RWType) return refuse(u"IO设备读写类型错误:", rw);
        const UString flags = Trim(Cell(row, 10));
        rec->InitDev = TextToFlags(flags);
        // Options that do not fit the access mode are refused, or removed when autoFix is set.
        if (FlagsForAccess(rec->InitDev, rec->RW) != rec->InitDev) {
            if (!o_.autoFix) return refuse(u"IO选项不适用于只读变量:", flags);
            rec->InitDev = FlagsForAccess(rec->InitDev, rec->RW);
        }
        const UString freq = Trim(Cell(row, 11));
        auto f = TextToInt(freq);
        if (!f || !IsValidScanPeriod(*f)) return refuse(u"IO设备采样频率错误:", freq);
        rec->Freq = *f;
        UString conv = Trim(Cell(row, 13));
        // Blank, "No", "---" and "否" mean no conversion; "Yes", "是", "(线性)" and "#" mean linear
        // conversion.
        if (conv.empty() || conv == u"No" || conv == u"---" || conv == u"否") conv = u"0";
        if (conv == u"Yes" || conv == u"是" || conv == u"(线性)" || conv == u"#") conv = u"1";
        if (conv == u"0" || conv == u"1") {
            rec->Conv = int16_t(conv == u"1");
        } else {
            // Any other text names a table; an unknown one means no conversion.
            const std::vector<UString> tables = d_.nlt ? d_.nlt->GetNames() : std::vector<UString>{};
            if (std::find(tables.begin(), tables.end(), conv) != tables.end()) rec->Conv = 2, rec->NltName = conv;
            else rec->Conv = 0;
        }
        if (rec->Conv == 1) {
            // Raw limits that are unreadable or not finite become 0. If both end up 0, linear
            // conversion is turned off.
            auto raw = [&](size_t c) {
                auto v = TextToFloat(Trim(Cell(row, c)));
                return v && std::isfinite(*v) ? *v : 0.0;
            };
            rec->MinRaw = raw(14), rec->MaxRaw = raw(15);
            if (rec->MinRaw == 0 && rec->MaxRaw == 0) rec->Conv = 0;
        }
        rec->VarName = varName;
        // std::exchange returns the old flag, so the existing items are indexed once, on the first
        // IO row that gets this far. A device was found above, so d_.io is non-null here.
        if (!std::exchange(registersRead_, true))
            for (int i = 0; i < d_.io->Count(); ++i) registers_.emplace(RegisterKey(*d_.io->Item(i)), d_.io->Item(i));
        const std::string key = RegisterKey(*rec);
        // A register may appear only once in the sheet. A match among the existing items makes
        // that item the target to overwrite.
        if (!readRegisters_.insert(key).second) return refuse(u"IO设备地址重复:", Trim(Cell(row, 6)));
        auto same = registers_.find(key);
        DictIOCfg* target = same == registers_.end() ? nullptr : same->second;
        if (!varName.empty()) {
            if (ioVars_.count(varName)) return refuse(u"IO设备变量名重复:", varName);
            const DictIOCfg* bound = d_.io->FindByName(varName);
            // A variable already bound to an IO item may be used only when that item is the one on
            // this row's register, so no variable ends up linked twice.
            if (bound && bound != target) return refuse(u"IO设备变量名错误:", varName);
            ioVars_.insert(varName);
        }
        ios_.push_back({std::move(rec), target});
        return true;
    }

    // What IsSameRegister compares, as a key: thousands of rows are matched by lookup.
    static std::string RegisterKey(const DictIOCfg& i) {
        // The device and range are compared by object identity, not by name, followed by the
        // read/write type. The address and register name are appended only when the range uses
        // them.
        std::string k = std::to_string(reinterpret_cast<uintptr_t>(i.Device)) + "/" +
                        std::to_string(reinterpret_cast<uintptr_t>(i.Range)) + "/" + std::to_string(i.RW);
        if (i.Range && i.Range->UseRegAddr) k += "/" + std::to_string(i.Addr);
        if (i.Range && i.Range->UseRegName) k += "/" + ToUtf8(i.RegName);
        return k;
    }

    bool AlarmRow(std::vector<UString>& row, int r) {
        // Column 2 names the variable. Its kind must equal the type text in column 3, and string
        // variables cannot have alarms.
        const UString name = Trim(Cell(row, 2));
        const UString head = CrtFormat(u"导入报警配置第%d行,变量名称[%s]:", r + 1, name.c_str());
        auto refuse = [&](const UString& why) { return Log(head + why), false; };
        const DictVar* var = VarAfter(name);
        if (!var || !d_.alarms) return refuse(u"报警变量名错误:" + name);
        if (Trim(Cell(row, 3)) != GetVarTypeName(int(var->Type)) || var->Type == VarKind::Str)
            return refuse(u"报警变量类型错误:" + name);
        auto a = std::make_unique<alarms::TAlarmItem>();
        a->SetName(name);
        a->Type = uint16_t(var->Type);
        const UString pri = Trim(Cell(row, 4));
        // A priority outside 0 to 65535, or one that cannot be read, becomes 1 under autoFix.
        if (auto p = TextToInt(pri); p && *p >= 0 && *p <= 0xFFFF) a->Pri = uint16_t(*p);
        else if (o_.autoFix) Log(head + u"报警优先级错误:" + pri), a->Pri = 1;
        else return refuse(u"报警优先级错误:" + pri);
        const UString group = Trim(Cell(row, 5));
        const int gi = FindAlmGroupIndex(group);
        // Under autoFix an unknown alarm group is logged and the item keeps its default group.
        if (gi < 0) {
            if (!o_.autoFix) return refuse(u"报警组错误:" + group);
            Log(head + u"报警组错误:" + group);
        } else {
            a->GroupName = group;
            a->GroupID = int16_t(gi);
        }
        a->Flag = 0;
        if (var->Type == VarKind::Disc) {
            const UString kind = Trim(Cell(row, 6));
            // A discrete alarm takes its kind from column 6 and its messages from columns 7 and 8,
            // and never reads the analog columns.
            if (kind == u"开") a->Flag = alarms::AF_Open, a->sOpen = Cell(row, 7);
            else if (kind == u"关") a->Flag = alarms::AF_Close, a->sClose = Cell(row, 7);
            else if (kind == u"变化") a->Flag = alarms::AF_Change, a->sOpenCLose = Cell(row, 7), a->sCloseOpen = Cell(row, 8);
            else return refuse(u"开关量报警类型错误:" + kind);
            alarms_.push_back(std::move(a));
            return true;
        }
        auto num = [&](size_t c) -> std::optional<double> {
            auto v = TextToFloat(Trim(Cell(row, c)));
            // Non-finite numbers count as absent, the same as blank cells.
            if (v && !std::isfinite(*v)) return std::nullopt;
            return v;
        };
        auto& n = a->Num;
        // A readable limit sets its value, its flag bit and, when msg is given, the message from
        // the next column. A blank or unreadable cell leaves the limit unset without refusing the
        // row.
        auto limit = [&](size_t c, double& field, UString* msg, uint16_t bit) {
            if (auto v = num(c)) {
                field = *v;
                if (msg) *msg = Cell(row, c + 1);
                a->Flag |= bit;
            }
        };
        limit(9, n.vLoLo, &a->sLoLo, alarms::AF_LoLo);
        limit(11, n.vLo, &a->sLo, alarms::AF_Lo);
        limit(13, n.vHi, &a->sHi, alarms::AF_Hi);
        limit(15, n.vHiHi, &a->sHiHi, alarms::AF_HiHi);
        limit(17, n.vDead, nullptr, alarms::AF_Dead);
        limit(18, n.DevL, &a->sDevLo, alarms::AF_DevLo);
        limit(20, n.DevH, &a->sDevHi, alarms::AF_DevHi);
        // A target value is required only once a low or high deviation limit has been set.
        if (a->Flag & (alarms::AF_DevLo | alarms::AF_DevHi)) {
            auto t = num(22);
            if (!t) return refuse(u"偏差报警必须有目标值:" + Cell(row, 22));
            n.vDevTarget = *t;
            limit(23, n.vDevDead, nullptr, alarms::AF_DevDead);
        }
        if (auto d = TextToInt(Trim(Cell(row, 24)))) n.Delay = *d, a->Flag |= alarms::AF_Delay;
        auto roc = num(25);
        auto unit = TextToInt(Trim(Cell(row, 26)));
        // Rate-of-change needs both a readable rate and a readable unit; otherwise it stays off.
        if (roc && unit) n.vROC = *roc, n.ROCUnit = *unit, a->sROC = Cell(row, 27), a->Flag |= alarms::AF_ROC;
        alarms_.push_back(std::move(a));
        return true;
    }

    // Groups are applied first, then variables, then IO items, so LinkVar below finds newly
    // appended variables. Alarms come after that. d_.dict is non-null because ImportWorkbookBytes
    // checks it before running.
    void Apply() {
        TDictMgr& dict = *d_.dict;
        if (d_.groups && (!groupRows_.empty() || !topGroups_.empty())) {
            // Groups are loaded in sheet order after resetting the load state. Moving the load
            // position onto an existing group lets its new children land below it.
            d_.groups->ResetLoadState();
            for (const auto& g : groupRows_) {
                // An existing group is skipped, but its new children still go below it.
                if (d_.groups->IndexOf(g.name) > 0) {
                    d_.groups->MoveLoadPosition(g.name);
                    continue;
                }
                if (!d_.groups->AddLoadedGroup(g.depth, g.name))
                    Log(u"读入变量组发现格式错误,已修正,Line=" + IntToText(g.line));
            }
            for (const auto& g : topGroups_)
                if (d_.groups->IndexOf(g) <= 0) d_.groups->NewGroup(d_.groups->Branch(), g);
            // The group tree is rebuilt and saved once, after all groups are added.
            d_.groups->Rebuild();
            d_.groups->Save();
        }
        // The targets were found while checking: no lookup between appends.
        for (size_t i = 0; i < vars_.size(); ++i) {
            const auto& v = vars_[i];
            // An existing variable is updated in place, so the same object stays in the
            // dictionary. Both the integer and float fields are copied whatever the kind.
            if (DictVar* old = varTargets_[i]) {
                old->Type = v->Type, old->Comment = v->Comment, old->VarGrpName = v->VarGrpName, old->SaveVP = v->SaveVP;
                old->Value = v->Value, old->Min = v->Min, old->Max = v->Max, old->Sensi = v->Sensi;
                old->FValue = v->FValue, old->FMin = v->FMin, old->FMax = v->FMax, old->FSensi = v->FSensi;
                old->StrValue = v->StrValue;
            } else {
                // A copy is appended, and the pending record stays in vars_.
                dict.Append(std::make_unique<DictVar>(*v));
            }
        }
        if (d_.io) {
            for (auto& p : ios_) {
                const UString name = p.rec->VarName;
                // The name is cleared before copying so that only LinkVar sets the link. An
                // overwritten item keeps its GUID, Id and old variable name.
                p.rec->VarName.clear();
                DictIOCfg* item = p.target;
                if (item) {
                    const IOGuid guid = item->GUID;
                    const int32_t id = item->Id;
                    const UString oldVar = item->VarName;
                    *item = *p.rec;
                    item->GUID = guid, item->Id = id, item->VarName = oldVar;
                } else {
                    // Only new items get a fresh GUID.
                    p.rec->GUID = TIOCfgMgr::NewGuid();
                    item = d_.io->Append(std::move(p.rec));
                }
                // When the row named a variable that now exists, the item is linked to it.
                if (!name.empty() && dict.FindItem(name)) d_.io->LinkVar(*item, name);
            }
            if (!ios_.empty()) d_.io->SetModified(true);
        }
        if (d_.alarms && !alarms_.empty()) {
            for (auto& a : alarms_) {
                const UString name = a->NameText();
                // Removing by name first means an imported alarm replaces any existing alarm on
                // that variable.
                d_.alarms->RemoveItem(name);
                d_.alarms->AddItem(std::move(a));
            }
            d_.alarms->Save();
            d_.alarms->FillGrid();
        }
        if (!vars_.empty()) dict.SetModified(true);
        dict.RefreshGrid();
        if (d_.io) d_.io->RefreshGrid();
    }

    struct GroupRow {
        int depth;
        UString name;
        int line;
    };

    // Declared first because the four sheet pointers point into this vector.
    std::vector<xls::Sheet> sheets_;
    const WorkbookData& d_;
    const ImportOptions& o_;
    ImportResult& r_;
    xls::Sheet *dict_ = nullptr, *io_ = nullptr, *grp_ = nullptr, *alarm_ = nullptr;
    std::vector<GroupRow> groupRows_;
    std::vector<UString> topGroups_;
    // newGroups_ holds group names known from the sheet; ioVars_ holds the variable names already
    // used by IO rows.
    std::unordered_set<UString> newGroups_, ioVars_;
    // Existing IO items by register key, filled once, as registersRead_ records.
    std::unordered_map<std::string, DictIOCfg*> registers_;
    bool registersRead_ = false;
    // Register keys already used by rows of this sheet.
    std::unordered_set<std::string> readRegisters_;
    std::vector<std::unique_ptr<DictVar>> vars_;
    std::vector<DictVar*> varTargets_;
    std::unordered_map<UString, size_t> varIndex_;
    std::vector<PendingIO> ios_;
    std::vector<std::unique_ptr<alarms::TAlarmItem>> alarms_;

public:
    // Copies the dictionary, IO and group sheets, with their error marks and normalised cells; the
    // alarm sheet is not included. Sheets that were never found are skipped, so a failed read
    // gives an empty list.
    std::vector<xls::Sheet> RecordSheets() const {
        std::vector<xls::Sheet> out;
        for (const xls::Sheet* s : {dict_, io_, grp_})
            if (s) out.push_back(*s), out.back().textCells = true;
        return out;
    }
};

}  // namespace

ImportResult ImportWorkbookBytes(const WorkbookData& data, const ImportOptions& opt, std::span<const uint8_t> bytes) {
    ImportResult r;
    // Without a dictionary nothing is read, and the result is returned as default-constructed,
    // with no log line.
    if (!data.dict) return r;
    Importer imp(data, opt, r);
    r.ok = imp.Run(bytes);
    r.record = imp.RecordSheets();
    return r;
}

ImportResult ImportWorkbook(const WorkbookData& data, const ImportOptions& opt, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ImportResult r;
        r.log.push_back(u"开始导入,数据词典文件名：" + FromUtf8(path));
        r.log.push_back(u"数据词典文件打开错误");
        return r;
    }
    ImportResult r = ImportWorkbookBytes(data, opt, bytes);
    // The opening log line naming the file is put first, ahead of the importer's own lines.
    r.log.insert(r.log.begin(), u"开始导入,数据词典文件名：" + FromUtf8(path));
    return r;
}

}  // namespace nd::forms
