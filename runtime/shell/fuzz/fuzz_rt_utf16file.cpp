// CUTF16File: any bytes read as lines that end, and the reader always reaches the end.
#include <cstdint>
#include <cstdlib>

#include "fuzz_rt_files.h"
#include "nd/runtime/UTF16File.h"

extern "C" int nd_fuzz_rt_utf16file(const uint8_t* data, size_t size) {
    const std::string path = rtfuzz::WriteScratch("text.log", data, size);
    nd::rt::CUTF16File f;
    if (!f.Open(path, nd::rt::CUTF16File::modeRead)) return 0;
    nd::UString line;
    size_t units = 0, lines = 0;
    while (f.ReadString(line)) {
        units += line.size();
        if (++lines > size + 1 || units > size) std::abort();
    }
    return 0;
}
