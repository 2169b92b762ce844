// A small dictionary and catalogue for the script tests, the fuzz target and the
// benchmarks.
#pragma once

#include <unordered_map>
#include <vector>

#include "nd/script/func_catalogue.h"
#include "nd/script/script_dict.h"

namespace nd::script::testing {

// Variables b (discrete), n and a and ab and x (integer), r (real), s (string),
// bb (discrete). Numeric and discrete variables allow the properties MaxValue
// (real, read-only), AlarmHH (real), IsAlarm (discrete, read-only), AlarmEnable
// (discrete); every variable allows Name (string, read-only) and Comment (string).
class TestDict final : public ScriptDictionary {
public:
    TestDict();
    void Add(const UString& name, int32_t kind);
    int Count() const override { return int(vars_.size()); }
    int IndexOfName(UStringView name) const override;
    UString NameAt(int pos) const override { return vars_[size_t(pos)].name; }
    int32_t KindAt(int pos) const override { return vars_[size_t(pos)].kind; }
    std::optional<VarPropInfo> FindVarProperty(UStringView var, UStringView prop) const override;
    uint16_t RefCount(int pos) const override { return vars_[size_t(pos)].refs; }
    void SetRefCount(int pos, uint16_t n) override { vars_[size_t(pos)].refs = n; }

private:
    struct Var {
        UString name;
        int32_t kind;
        uint16_t refs = 0;
    };
    std::vector<Var> vars_;
    std::unordered_map<UString, int> index_;
};

// The built-in table, then "Opt" (S, optional S, S; real result) and "NoRet" (no
// value, one real parameter).
TRuntimeFuncMgr TestCatalogue();

}  // namespace nd::script::testing
