// Length-prefixed UTF-16 strings handed across a library boundary and freed by the
// other side (the SysAllocString family). The block is: u32 byte length, the units,
// a NUL unit; the pointer points at the first unit. Every library and program gets
// them from malloc and free of the one C library of the process, so any side may free.
#pragma once

#include <cstdint>

extern "C" {
char16_t* NdSysAllocString(const char16_t* s);
char16_t* NdSysAllocStringLen(const char16_t* s, uint32_t units);  // s may be null: zero-filled
void NdSysFreeString(char16_t* s);                                 // null is allowed
uint32_t NdSysStringLen(const char16_t* s);                        // units; 0 for null
}
