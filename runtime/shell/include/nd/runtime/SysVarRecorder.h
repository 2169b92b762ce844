// The shell's writes of the 17 system variables, recorded: what the core's tests and
// benchmarks give it in place of the real-time database.
#pragma once

#include <array>
#include <map>
#include <variant>

#include "nd/runtime/RtInterfaces.h"

namespace nd::rt {

// Records every write the shell makes to the system variables. SetSysInt and SetSysText keep the
// latest value and a write count for numbers 1 to 17 and ignore any other number. Use flags are
// kept per variable in a map, and ClearUseFlags masks bits off only the entries already there. A
// slot never written holds the integer 0, so Int answers 0 and Text answers an empty string. Get,
// Int, Text and Writes throw std::out_of_range for numbers outside 0..17.
class SysVarDB final : public IRealDB {
public:
    using Value = std::variant<int64_t, UString>;
    void SetSysInt(int var, int64_t v) override { Set(var, v); }
    void SetSysText(int var, const UString& v) override { Set(var, v); }
    void ClearUseFlags(uint32_t mask) override {
        for (auto& [v, f] : flags_) f &= ~mask;
    }
    void SetUseFlag(int var, uint32_t flag) override { flags_[var] |= flag; }
    const Value& Get(int var) const { return vars_.at(size_t(var)); }
    int64_t Int(int var) const {
        const auto* p = std::get_if<int64_t>(&vars_.at(size_t(var)));
        return p ? *p : 0;
    }
    UString Text(int var) const {
        const auto* p = std::get_if<UString>(&vars_.at(size_t(var)));
        return p ? *p : UString();
    }
    int Writes(int var) const { return writes_.at(size_t(var)); }
    uint32_t UseFlags(int var) const {
        const auto it = flags_.find(var);
        return it == flags_.end() ? 0 : it->second;
    }

private:
    void Set(int var, Value v) {
        if (var < 1 || var > 17) return;
        vars_[size_t(var)] = std::move(v);
        ++writes_[size_t(var)];
    }
    std::array<Value, 18> vars_{};
    std::array<int, 18> writes_{};
    std::map<int, uint32_t> flags_;
};

}  // namespace nd::rt
