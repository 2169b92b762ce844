// The runtime's built-in script functions: the one list that both the editor's
// catalogue (IDATA/FUNCDEF.xml, written from it by nd_funcdef_gen) and the runtime's
// script compiler use. Row numbers are the runtime's function numbers.
#pragma once

#include <cstdint>
#include <span>

namespace nd::script {

struct BuiltinFunction {
    const char16_t* name;      // matched with exact case
    uint8_t declaredType;      // stored in the compiled token: 0 none, 1 string, 2 real, 4 discrete, 8 integer
    const char* ret;           // type letters of the value the function really gives (editor's "Ret")
    int32_t paramCount;        // the editor's "Cnt"
    const char* params[6];     // type letters of each parameter (editor's "P1" .. "P6")
    int32_t group;             // the "Group" node of FUNCDEF.xml, 1-based, rows of a group are contiguous
};

// All built-ins in the runtime's row order.
std::span<const BuiltinFunction> BuiltinFunctionTable();

// Row of a built-in by exact name, -1 when none.
int FindBuiltinFunction(const char16_t* name, size_t len);

}  // namespace nd::script
