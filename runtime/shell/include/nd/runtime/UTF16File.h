// The runtime's text file: UTF-16 of either byte order, read line by line, written as
// UTF-16LE with a byte-order mark; a file without a mark is read as plain bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt {

class CUTF16File {
public:
    enum OpenMode { modeRead = 1, modeWrite = 2, modeReadWrite = 3, modeCreate = 4, modeNoTruncate = 8 };

    CUTF16File() = default;
    ~CUTF16File() { Close(); }
    CUTF16File(const CUTF16File&) = delete;
    CUTF16File& operator=(const CUTF16File&) = delete;

    bool Open(const std::string& path, int mode);
    void Close();
    bool IsOpen() const { return f_ != nullptr; }
    bool Utf16() const { return utf16_; }
    bool BigEndian() const { return bigEndian_; }

    // One line without its end; CR LF, LF CR, CR CR and LF LF count as one end. False at
    // the end of the file.
    bool ReadString(UString& out);
    // Writes the units as they are; at position 0 the mark FF FE first.
    bool WriteUnicode(UStringView text);
    void SeekTo(int64_t offset, int origin);
    int64_t Position() const { return pos_; }

private:
    bool Refill();
    bool ReadPlain(UString& out);

    std::FILE* f_ = nullptr;
    bool utf16_ = false;
    bool bigEndian_ = false;
    int64_t pos_ = 0;
    std::vector<char16_t> ahead_;
    size_t aheadAt_ = 0;
};

}  // namespace nd::rt
