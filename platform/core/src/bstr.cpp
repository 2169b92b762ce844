/*
 * Length-prefixed UTF-16 strings. Each block holds a 4-byte byte count, then the text, then a NUL
 * unit. Callers hold a pointer to the text, so freeing and measuring step back 4 bytes to reach
 * the block's start.
 */
#include "nd/bstr.h"

#include <cstdlib>
#include <cstring>

#include "nd/ustring.h"

extern "C" {

char16_t* NdSysAllocStringLen(const char16_t* s, uint32_t units) {
    if (units > (UINT32_MAX - 8) / 2) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(4 + size_t(units) * 2 + 2));
    if (!block) return nullptr;
    const uint32_t bytes = units * 2;
    std::memcpy(block, &bytes, 4);
    auto* text = reinterpret_cast<char16_t*>(block + 4);
    // A null source gives zero-filled text of the requested length.
    if (s) std::memcpy(text, s, bytes);
    else std::memset(text, 0, bytes);
    text[units] = 0;
    return text;
}

char16_t* NdSysAllocString(const char16_t* s) {
    if (!s) return nullptr;
    return NdSysAllocStringLen(s, uint32_t(nd::StrLen16(s)));
}

void NdSysFreeString(char16_t* s) {
    if (s) std::free(reinterpret_cast<uint8_t*>(s) - 4);
}

uint32_t NdSysStringLen(const char16_t* s) {
    if (!s) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(s) - 4, 4);
    return bytes / 2;
}
}
