/*
 * Decides which dictionary variables and properties a numeric picker filter accepts, and turns a
 * picked variable, with an optional property key, into the answer text. It also reads and writes
 * the saved state of a grid's columns as text. That text is four '#'-separated lists: the count,
 * the widths, the order and the visibility flags.
 */
#include "nd/dialogs/VarPickRules.h"

#include <string>

#include "nd/DictMgr.h"

namespace nd::dialogs {

// Filter 1 takes Int or Real, 2 anything but Str, 3 Disc, 4 Str, 5 Int and 6 Real; 0 and every
// other value take any kind.
bool FilterAcceptsVar(int filter, VarKind k) {
    switch (filter) {
        case 1: return k == VarKind::Int || k == VarKind::Real;
        case 2: return k != VarKind::Str;
        case 3: return k == VarKind::Disc;
        case 4: return k == VarKind::Str;
        case 5: return k == VarKind::Int;
        case 6: return k == VarKind::Real;
        default: return true;
    }
}

bool FilterAcceptsProp(int filter, char letter, VarKind varKind) {
    // 'N' stands for the variable's own kind, so the filter judges the variable.
    if (letter == 'N') return FilterAcceptsVar(filter, varKind);
    const VarKind k = letter == 'S' ? VarKind::Str : letter == 'D' ? VarKind::Disc : letter == 'I' ? VarKind::Int
                      : letter == 'F' ? VarKind::Real : VarKind::None;
    // A letter outside S, D, I, F and N passes only filter 0; for example filter 5 with 'F' maps
    // to Real and is refused.
    return filter == 0 || (k != VarKind::None && FilterAcceptsVar(filter, k));
}

// Splits at the first dot only: "a.b.c" gives "a" and "b.c", and a name without a dot gives an
// empty second part.
std::pair<UString, UString> SplitVarName(const UString& start) {
    const size_t dot = start.find(u'.');
    if (dot == UString::npos) return {start, {}};
    return {start.substr(0, dot), start.substr(dot + 1)};
}

std::vector<UString> PropertyKeys(TDictMgr& dict, const UString& var, uint16_t flags) {
    // The first key is always empty and stands for the variable itself; with vpOfferedOnly,
    // properties that have no info or are not offered are skipped.
    std::vector<UString> keys{UString()};
    std::vector<std::pair<UString, int>> props;
    dict.ListVarProperties(var, props);
    for (auto& [key, id] : props) {
        const TVarPropInfo* info = GetVarPropInfo(id);
        if ((flags & vpOfferedOnly) && !(info && info->offered)) continue;
        keys.push_back(key);
    }
    return keys;
}

// An unknown variable or property gives an empty result with refused false, and a filter rejection
// gives an empty result with refused true. Otherwise the result is "var" or "var.key".
UString PickAnswer(TDictMgr& dict, const UString& var, const UString& propKey, int filter, bool& refused) {
    refused = false;
    DictVar* v = dict.FindItem(var);
    if (!v) return {};
    if (!propKey.empty()) {
        const TVarPropInfo* p = dict.FindVarProperty(var, propKey);
        if (!p) return {};
        if (!FilterAcceptsProp(filter, p->kind, v->Type)) {
            refused = true;
            return {};
        }
        return var + u"." + propKey;
    }
    if (!FilterAcceptsVar(filter, v->Type)) {
        refused = true;
        return {};
    }
    return var;
}

namespace {

// Fails on an empty field, a non-digit or a field longer than 6 digits, which keeps each value
// within int. The input "12,3" gives {12, 3}, while "" and "1," both fail.
bool ParseInts(UStringView s, std::vector<int>& out) {
    out.clear();
    size_t i = 0;
    // The <= runs one last pass for the field after the final comma; a trailing comma makes that
    // field empty and fails.
    while (i <= s.size()) {
        size_t j = s.find(u',', i);
        if (j == UStringView::npos) j = s.size();
        if (j == i || j - i > 6) return false;
        int v = 0;
        for (size_t k = i; k < j; ++k) {
            if (s[k] < u'0' || s[k] > u'9') return false;
            v = v * 10 + (s[k] - u'0');
        }
        out.push_back(v);
        i = j + 1;
    }
    return true;
}

}  // namespace

// For example "3#100,80,60#2,0,1#1,0,1" gives 3 columns, which are shown in order 2, 0, 1 and are
// all visible except column 1. On failure out is left untouched.
bool ParseColumnState(const UString& text, ColumnState& out) {
    std::vector<UStringView> parts;
    UStringView s(text);
    for (size_t i = 0;;) {
        const size_t j = s.find(u'#', i);
        parts.push_back(s.substr(i, j == UStringView::npos ? UStringView::npos : j - i));
        if (j == UStringView::npos) break;
        i = j + 1;
    }
    std::vector<int> n, vis;
    ColumnState r;
    // Exactly four parts are needed, and the first must be one positive number; every list must be
    // non-empty because ParseInts rejects empty fields.
    if (parts.size() != 4 || !ParseInts(parts[0], n) || n.size() != 1 || n[0] <= 0 ||
        !ParseInts(parts[1], r.Widths) || !ParseInts(parts[2], r.Order) || !ParseInts(parts[3], vis))
        return false;
    const size_t cols = size_t(n[0]);
    if (r.Widths.size() != cols || r.Order.size() != cols || vis.size() != cols) return false;
    std::vector<bool> seen(cols);
    for (int o : r.Order) {
        // Order must be a permutation of 0..cols-1, so both an index out of range and a repeated
        // index are rejected.
        if (size_t(o) >= cols || seen[size_t(o)]) return false;
        seen[size_t(o)] = true;
    }
    for (int b : vis) r.Visible.push_back(b != 0);
    out = std::move(r);
    return true;
}

// The count written is the number of widths, and the visible flags are written as 1 and 0, in the
// format ParseColumnState reads.
UString FormatColumnState(const ColumnState& s) {
    std::string t = std::to_string(s.Widths.size());
    auto join = [&t](const auto& v) {
        t += '#';
        for (size_t i = 0; i < v.size(); ++i) t += (i ? "," : "") + std::to_string(int(v[i]));
    };
    join(s.Widths);
    join(s.Order);
    join(s.Visible);
    return UString(t.begin(), t.end());
}

}  // namespace nd::dialogs
