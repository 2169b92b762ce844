// Helpers of the compiled-record tests: records written into a storing archive and
// the expected bytes built field by field.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nd/bytes.h"
#include "nd/mfc_archive.h"
#include "nd/mfc_object.h"

namespace ndtest {

inline std::vector<uint8_t> Stored(const std::function<void(CArchive&)>& fn) {
    CArchive ar;
    fn(ar);
    return ar.TakeBuffer();
}

// The expected side of a golden comparison.
class Expect : public nd::ByteWriter {
public:
    void NewClass(const char* name) {
        U16(0xFFFF);
        U16(100);
        U16(uint16_t(std::strlen(name)));
        Bytes(name, std::strlen(name));
    }
    void ClassRef(uint16_t index) { U16(uint16_t(0x8000 | index)); }
    void ShortText(nd::UStringView s) {
        U16(uint16_t(s.size()));
        Utf16(s, false);
    }
    void Expr(nd::UStringView s) {
        I32(int32_t(s.size()));
        Utf16(s, false);
        I32(0);  // token count
    }
    // A default rectangle, pen and brush, no name, then the link header.
    void DefaultControl(int32_t links) {
        Zeros(8);
        I16(1);
        I16(0);
        U32(0);
        I16(0);
        U32(0xFFFFFF);
        I16(0);
        I32(0);
        U32(0xFFFFFF);
        U32(0);
        ShortText(u"");
        I32(links);
        U16(0);
        U16(0);
    }
};

inline std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += (i % 16 == 0) ? '\n' : ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

}  // namespace ndtest
