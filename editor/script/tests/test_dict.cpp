/*
 * Builds a fixed in-memory variable dictionary and a function catalogue for the script tests.
 * TestDict keeps its variables in insertion order in a vector and maps each name to its position
 * in a hash map, so every variable must go through Add to keep the two in step. IndexOfName,
 * NameAt and KindAt then read them back. FindVarProperty first resolves the variable, then scans a
 * small static property table. TestCatalogue converts the built-in function table into catalogue
 * entries and appends two extra functions.
 */
#include "test_dict.h"

#include "nd/script/builtin_functions.h"

namespace nd::script::testing {

TestDict::TestDict() {
    Add(u"b", kVarDiscrete);
    Add(u"n", kVarInteger);
    Add(u"r", kVarReal);
    Add(u"s", kVarString);
    Add(u"a", kVarInteger);
    Add(u"ab", kVarInteger);
    Add(u"x", kVarInteger);
    Add(u"bb", kVarDiscrete);
}

void TestDict::Add(const UString& name, int32_t kind) {
    // The index is taken before push_back, so it equals the new element's position. If a name is
    // added twice, emplace keeps the first index while the vector still grows.
    index_.emplace(name, int(vars_.size()));
    vars_.push_back({name, kind});
}

int TestDict::IndexOfName(UStringView name) const {
    auto it = index_.find(UString(name));
    return it == index_.end() ? -1 : it->second;
}

std::optional<VarPropInfo> TestDict::FindVarProperty(UStringView var, UStringView prop) const {
    const int v = IndexOfName(var);
    if (v < 0) return std::nullopt;
    struct Row {
        const char16_t* key;
        int32_t number;
        char16_t letter;
        bool writable;
        bool forStrings;
    };
    static const Row rows[] = {
        {u"Name", 1, u'S', false, true},        {u"Comment", 2, u'S', true, true},
        {u"MaxValue", 5, u'F', false, false},   {u"AlarmHH", 8, u'F', true, false},
        {u"IsAlarm", 7, u'D', false, false},    {u"AlarmEnable", 31, u'D', true, false},
    };
    for (const Row& r : rows) {
        if (prop != r.key) continue;
        // Rows with forStrings false are refused for a string variable. For example, s with
        // MaxValue gives nullopt, while n with MaxValue gives number 5 and letter 'F'.
        if (!r.forStrings && KindAt(v) == kVarString) return std::nullopt;
        return VarPropInfo{r.key, r.number, r.letter, r.writable};
    }
    // Reached when the property name matches no row.
    return std::nullopt;
}

TRuntimeFuncMgr TestCatalogue() {
    TRuntimeFuncMgr m;
    for (const BuiltinFunction& f : BuiltinFunctionTable()) {
        TFunPropItem it;
        it.Name = f.name;
        // Return and parameter types arrive as UTF-8 letter strings and are converted to type
        // words.
        it.RetType = TypeWordFromLetters(FromUtf8(f.ret));
        it.ParamCount = f.paramCount;
        for (int p = 0; p < f.paramCount; ++p) it.ParamTypes[p] = TypeWordFromLetters(FromUtf8(f.params[p]));
        m.Append(std::move(it));
    }
    TFunPropItem opt;
    opt.Name = u"Opt";
    opt.RetType = kTypeReal;
    opt.ParamCount = 3;
    opt.ParamTypes[0] = kTypeString;
    // The middle parameter also carries kTypeFree, which marks it as the optional one.
    opt.ParamTypes[1] = kTypeString | kTypeFree;
    opt.ParamTypes[2] = kTypeString;
    m.Append(opt);
    TFunPropItem noRet;
    noRet.Name = u"NoRet";
    // NoRet sets no RetType, so it keeps whatever TFunPropItem gives by default.
    noRet.ParamCount = 1;
    noRet.ParamTypes[0] = kTypeReal;
    m.Append(noRet);
    return m;
}

}  // namespace nd::script::testing
