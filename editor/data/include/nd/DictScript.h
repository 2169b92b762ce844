// The dictionary as the script checker sees it: positions, names and kinds of the
// variables, their allowed properties and the use counts the compiler writes.
#pragma once

#include "nd/script/script_dict.h"

namespace nd {

class TDictMgr;

class TDictScriptView final : public script::ScriptDictionary {
public:
    explicit TDictScriptView(TDictMgr& dict) : dict_(dict) {}
    int Count() const override;
    int IndexOfName(UStringView name) const override;
    UString NameAt(int pos) const override;
    int32_t KindAt(int pos) const override;
    std::optional<script::VarPropInfo> FindVarProperty(UStringView var, UStringView prop) const override;
    uint16_t RefCount(int pos) const override;
    // Kept up to the largest count the record holds.
    void SetRefCount(int pos, uint16_t n) override;

private:
    TDictMgr& dict_;
};

}  // namespace nd
