/*
 * Builds, sorts, shows and edits the dictionary grid's rows without any widget. FillDictRows picks
 * the variables of a group filter into DictVarInfo rows, SortDictRows orders them by a column, and
 * DictCellText gives each cell's text. SetDictCellText is the write path: it checks a number's
 * value, range and sensitivity together before it changes a variable and marks the dictionary
 * modified. The grid frames call these on their own rows vector, and the Serial set at fill time
 * is the ID column.
 */
#include "nd/grids/DictRows.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "nd/GroupMgr.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/shell/convert.h"

namespace nd::grids {

namespace {

constexpr const char16_t* kRangeError = u"[%s] 变量数值范围错误";
constexpr const char16_t* kNoGroup = u"(无)";

bool IsNumber(VarKind k) { return k == VarKind::Int || k == VarKind::Real; }

// Range cells hold text only for numbers; discrete and string variables get an empty text, which
// SetDictCellText never parses for them.
UString NumberText(const DictVar& v, int32_t i, double f) {
    if (v.Type == VarKind::Int) return IntToText(i);
    if (v.Type == VarKind::Real) return FloatToText(f);
    return {};
}

// The sort key of a column compared: <0, 0, >0.
int CompareBy(int col, const DictVarInfo& a, const DictVarInfo& b) {
    // Each column maps to one key. A column without a case compares equal, so the stable sort
    // leaves those rows in fill order.
    auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (col) {
    case dcId: return cmp(a.Serial, b.Serial);
    // Texts compared once, not twice as x < y and y < x would.
    case dcName: return a.Var->Name.compare(b.Var->Name);
    case dcKind: return cmp(int(a.Var->Type), int(b.Var->Type));
    case dcComment: return a.Var->Comment.compare(b.Var->Comment);
    case dcGroup: return a.Var->VarGrpName.compare(b.Var->VarGrpName);
    case dcOptions: return cmp(a.Var->SaveVP, b.Var->SaveVP);
    default: return 0;
    }
}

}  // namespace

const char16_t* DictHeader(int col) {
    static const char16_t* const h[kDictCols] = {u"ID",     u"",       u"名称",     u"类型",     u"描述",
                                                 u"变量组", u"初始值", u"最大值",   u"最小值",   u"灵敏度",
                                                 u"变量选项", u"使用次数", u"IO", u"报警"};
    // Any index outside the table gives an empty header rather than failing.
    return col >= 0 && col < kDictCols ? h[col] : u"";
}

UString DictStatusText(int varCount, int shown, const UString& filter) {
    if (filter.empty()) return CrtFormat(u"共%d个变量", varCount);
    return CrtFormat(u"共%d个变量, 当前显示%d个, 过滤变量组(%s)", varCount, shown, filter.c_str());
}

UString FillDictRows(const TDictMgr& dict, const IGroupCodes* groups, const UString& filterIn,
                     std::vector<DictVarInfo>& rows) {
    // A filter of "*" means every group, the same as an empty one.
    const UString filter = filterIn == u"*" ? UString() : filterIn;
    // With no group manager, no filter, or an empty code for the filter, code stays empty and
    // every variable is taken.
    const UString code = groups && !filter.empty() ? groups->GetCode(filter) : UString();
    const auto& vars = dict.Items();
    rows.resize(vars.size());
    size_t taken = 0;
    // Group names of a large dictionary repeat: each is looked up once per fill.
    std::unordered_map<UString, bool> inFilter;
    // lastName points at a key inside inFilter, whose nodes stay put as the map grows, so a run of
    // the same group name skips even the map lookup. With groups A, A, B, A, the first A and B are
    // looked up, the second A reuses lastIn, and the last A is found in the map.
    const UString* lastName = nullptr;
    bool lastIn = false;
    for (const auto& v : vars) {
        if (!code.empty()) {
            // While filtering, a variable with no group is never shown.
            if (v->VarGrpName.empty()) continue;
            if (!lastName || *lastName != v->VarGrpName) {
                auto it = inFilter.find(v->VarGrpName);
                if (it == inFilter.end())
                    it = inFilter.emplace(v->VarGrpName, StartsWithGroupCode(code, groups->GetCode(v->VarGrpName))).first;
                lastName = &it->first;
                lastIn = it->second;
            }
            if (!lastIn) continue;
        }
        // Serial counts shown rows from 1 in dictionary order, so it is the ID column and the key
        // whose ascending sort restores fill order.
        rows[taken] = {v.get(), false, int(taken + 1)};
        ++taken;
    }
    // rows was sized for every variable up front and is cut back to those taken.
    rows.resize(taken);
    // The status counts all variables of the dictionary, not only those shown.
    return DictStatusText(dict.GetCount(), int(taken), filter);
}

bool IsDictSortColumn(int col) { return (col >= dcId && col <= dcGroup) || col == dcOptions; }

void SortDictRows(std::vector<DictVarInfo>& rows, int col, bool descending) {
    // A negative column sorts by the ID key.
    if (col < 0) col = 0;
    std::stable_sort(rows.begin(), rows.end(),
                     [col](const DictVarInfo& a, const DictVarInfo& b) { return CompareBy(col, a, b) < 0; });
    // Descending reverses the ascending result, so rows with equal keys also come out in reverse
    // fill order.
    if (descending) std::reverse(rows.begin(), rows.end());
    // Prepared is cleared on every row after a sort.
    for (auto& r : rows) r.Prepared = false;
}

UString DictCellText(const TDictMgr& dict, const DictVarInfo& row, int col) {
    const DictVar& v = *row.Var;
    switch (col) {
    case dcId: return IntToText(row.Serial);
    case dcName: return v.Name;
    case dcKind: return GetVarTypeName(int(v.Type));
    case dcComment: return v.Comment;
    case dcGroup: return v.VarGrpName;
    case dcValue:
        switch (v.Type) {
        // A discrete value is shown through an int16_t cast of Value.
        case VarKind::Disc: return IntToText(int16_t(v.Value));
        case VarKind::Int: return IntToText(v.Value);
        case VarKind::Real: return FloatToText(v.FValue);
        case VarKind::Str: return v.StrValue;
        default: return {};
        }
    case dcMax: return NumberText(v, v.Max, v.FMax);
    case dcMin: return NumberText(v, v.Min, v.FMin);
    case dcSensi: return NumberText(v, v.Sensi, v.FSensi);
    case dcOptions: return FormatVarOptions(v.SaveVP);
    // A usage count of -1 shows as an empty cell.
    case dcUsage: return v.UsageCount == -1 ? UString() : IntToText(v.UsageCount);
    case dcIO: return dict.HasIOLink(v) ? u"是" : u"否";
    case dcAlarm: return dict.HasAlarm(v) ? u"是" : u"否";
    default: return {};
    }
}

bool DictCellEditable(const TDictMgr& dict, const DictVar* v, int col) {
    // System variables are read-only in every column.
    if (!v || dict.IsSystemVar(v)) return false;
    // The check column is editable only in batch mode and only for variables that carry a check
    // box.
    if (col == dcCheck) return dict.GetBatchMode() && HasCheckBox(*v);
    if (col == dcName || col == dcComment || col == dcGroup || col == dcValue || col == dcOptions) return true;
    // The range columns have an editor only for numbers.
    if (col == dcMax || col == dcMin || col == dcSensi) return IsNumber(v->Type);
    return false;
}

std::vector<UString> OptionChoices(VarKind kind) {
    // The editor's check list maps item i to option bit 1 << i, so the order here must follow the
    // bits. Strings lack the third choice.
    std::vector<UString> c{u"保存属性", u"保存数值"};
    if (kind != VarKind::Str) c.push_back(u"记录操作事件");
    return c;
}

bool SetDictCellText(TDictMgr& dict, DictVar& v, int col, const UString& text) {
    // The row is built only to borrow DictCellText's formatting of the current values.
    const DictVarInfo row{&v, true, 0};
    UString tMax = DictCellText(dict, row, dcMax), tMin = DictCellText(dict, row, dcMin);
    UString tValue = DictCellText(dict, row, dcValue), tSensi = DictCellText(dict, row, dcSensi);
    // The edited column's text replaces its current one, so the check below sees the four values
    // as they would be after the edit.
    if (col == dcMax) tMax = text;
    else if (col == dcMin) tMin = text;
    else if (col == dcValue) tValue = text;
    else if (col == dcSensi) tSensi = text;
    auto refuse = [&] {
        ReportError(CrtFormat(kRangeError, v.Name.c_str()));
        return false;
    };
    // Numbers need all four texts to parse and must keep min < max, min <= value <= max, and a
    // range at least as wide as the sensitivity's magnitude. For min 0, max 100, value 50 and
    // sensitivity 200, 100 - 0 < 200, so the edit is refused and nothing changes.
    if (IsNumber(v.Type)) {
        const auto mx = TextToFloat(tMax), mn = TextToFloat(tMin), val = TextToFloat(tValue), se = TextToFloat(tSensi);
        if (!mx || !mn || !val || !se) return refuse();
        if (*mx <= *mn || *val < *mn || *val > *mx || (*mx - *mn) < std::fabs(*se)) return refuse();
    }
    switch (col) {
    case dcComment: v.Comment = text; break;
    case dcGroup: {
        // A blank, the none entry, or a name the group manager doesn't know all leave the variable
        // with no group rather than refusing the edit.
        UString g = Trim(text);
        if (g == kNoGroup) g.clear();
        const IGroupCodes* groups = dict.Groups();
        if (!g.empty() && (!groups || groups->IndexOf(g) == -1)) g.clear();
        v.VarGrpName = g;
        break;
    }
    case dcValue: case dcMax: case dcMin: case dcSensi:
        try {
            switch (v.Type) {
            case VarKind::Disc: {
                const auto d = ParseDiscreteText(tValue);
                if (!d) return refuse();
                v.Value = *d;
                break;
            }
            case VarKind::Int: {
                // All four conversions run before any assignment, so a ConvertError leaves every
                // field of the variable as it was.
                const int32_t val = shell::StrToIntChecked(tValue), mx = shell::StrToIntChecked(tMax);
                const int32_t mn = shell::StrToIntChecked(tMin), se = shell::StrToIntChecked(tSensi);
                v.Value = val, v.Max = mx, v.Min = mn, v.Sensi = se;
                break;
            }
            case VarKind::Real: {
                const double val = shell::StrToFloatChecked(tValue), mx = shell::StrToFloatChecked(tMax);
                const double mn = shell::StrToFloatChecked(tMin), se = shell::StrToFloatChecked(tSensi);
                v.FValue = val, v.FMax = mx, v.FMin = mn, v.FSensi = se;
                break;
            }
            case VarKind::Str: v.StrValue = tValue; break;
            default: return false;
            }
        } catch (const shell::ConvertError& e) {
            ReportError(e.Message());
            return false;
        }
        break;
    case dcOptions: {
        uint16_t bits = ParseVarOptions(text);
        // Strings can't log operation events, so that bit is dropped even if the text sets it.
        if (v.Type == VarKind::Str) bits &= uint16_t(~VP_LogEvents);
        v.SaveVP = bits;
        break;
    }
    // The name column falls here; StoreEdit handles names through the rename path instead.
    default: return false;
    }
    // Only an accepted change marks the dictionary modified.
    dict.SetModified(true);
    return true;
}

}  // namespace nd::grids
