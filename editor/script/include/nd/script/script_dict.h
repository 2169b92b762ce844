// What the script checker and the compile messages need of the variable dictionary.
// The editor's dictionary answers through this interface.
#pragma once

#include <cstdint>
#include <optional>

#include "nd/ustring.h"

namespace nd::script {

// Kinds of dictionary variables, as the dictionary keeps them.
enum VarKind : int32_t { kVarDiscrete = 1, kVarInteger = 2, kVarReal = 3, kVarString = 4 };

// One variable property allowed for a variable.
struct VarPropInfo {
    UString Key;          // the property name used in scripts
    int32_t Number = 0;   // 1 .. 33
    char16_t TypeLetter = u'F';  // D discrete, F real, I integer, N number, S string
    bool Writable = false;
};

class ScriptDictionary {
public:
    virtual ~ScriptDictionary() = default;
    virtual int Count() const = 0;
    // Position of the variable of exactly that name (case-sensitive), -1 when absent.
    virtual int IndexOfName(UStringView name) const = 0;
    virtual UString NameAt(int pos) const = 0;
    virtual int32_t KindAt(int pos) const = 0;
    // The property when it is allowed for the named variable, none otherwise (also
    // when the variable does not exist).
    virtual std::optional<VarPropInfo> FindVarProperty(UStringView var, UStringView prop) const = 0;
    // Use count written by the compiler.
    virtual uint16_t RefCount(int pos) const = 0;
    virtual void SetRefCount(int pos, uint16_t n) = 0;
};

}  // namespace nd::script
