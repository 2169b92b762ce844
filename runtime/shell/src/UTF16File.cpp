/*
 * Reads text files line by line: as UTF-16 when they start with a byte-order mark, and as ANSI
 * bytes otherwise. It writes little-endian UTF-16. Open decides the format. ReadString decodes
 * from a lookahead buffer that Refill fills, then calls SeekTo, so the stream position and pos_
 * agree and the buffer restarts at the next line.
 */
#include "nd/runtime/UTF16File.h"

#include "nd/codepage.h"
#include "nd/files.h"

namespace nd::rt {

bool CUTF16File::Open(const std::string& path, int mode) {
    Close();
    const bool write = mode & modeWrite;
    const bool create = mode & modeCreate;
    std::string p = create ? ResolveForCreate(path) : ResolveExisting(path).value_or(NormalizeSeparators(path));
    const char* how = "rb";
    // Creating without modeNoTruncate empties the file. With it, a missing file is first created
    // empty and then opened for update, keeping any existing contents.
    if (create && !(mode & modeNoTruncate)) how = (mode & modeRead) ? "w+b" : "wb";
    else if (create) {
        if (!FileExists(p)) { std::FILE* t = std::fopen(p.c_str(), "wb"); if (!t) return false; std::fclose(t); }
        how = "r+b";
    } else if (write) how = "r+b";
    f_ = std::fopen(p.c_str(), how);
    if (!f_) return false;
    utf16_ = false;
    bigEndian_ = false;
    pos_ = 0;
    ahead_.clear();
    aheadAt_ = 0;
    // A write-only open skips mark detection, and files under two bytes are read as ANSI.
    if ((mode & 3) == modeWrite) return true;
    std::fseek(f_, 0, SEEK_END);
    const long len = std::ftell(f_);
    std::fseek(f_, 0, SEEK_SET);
    if (len < 2) return true;
    unsigned char m[2];
    // FF FE means little-endian and FE FF big-endian; pos_ starts after the two mark bytes.
    if (std::fread(m, 1, 2, f_) == 2 && ((m[0] == 0xFF && m[1] == 0xFE) || (m[0] == 0xFE && m[1] == 0xFF))) {
        utf16_ = true;
        bigEndian_ = m[0] == 0xFE;
        pos_ = 2;
    } else {
        std::fseek(f_, 0, SEEK_SET);
    }
    return true;
}

void CUTF16File::Close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool CUTF16File::Refill() {
    unsigned char buf[1024];
    const size_t got = std::fread(buf, 1, sizeof buf, f_);
    ahead_.clear();
    aheadAt_ = 0;
    // Each byte pair forms one unit in the file's byte order: 41 00 gives 'A' little-endian, and
    // 00 41 gives 'A' big-endian.
    for (size_t i = 0; i + 1 < got; i += 2)
        ahead_.push_back(bigEndian_ ? char16_t(buf[i] << 8 | buf[i + 1]) : char16_t(buf[i + 1] << 8 | buf[i]));
    return !ahead_.empty();
}

bool CUTF16File::ReadPlain(UString& out) {
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(f_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    // Returns false only at end of file; an empty line still returns true with empty text.
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out = AnsiToU(line);
    pos_ = std::ftell(f_);
    return true;
}

bool CUTF16File::ReadString(UString& out) {
    out.clear();
    if (!f_) return false;
    if (!utf16_) return ReadPlain(out);
    if (aheadAt_ >= ahead_.size() && !Refill()) return false;
    bool ended = false;
    while (!ended) {
        if (aheadAt_ >= ahead_.size() && !Refill()) break;
        const char16_t u = ahead_[aheadAt_++];
        pos_ += 2;
        // A CR or LF ends the line, and a CR or LF directly after it counts as part of the same
        // ending. After the mark, "ab\r\n" leaves pos_ at 10: 2 plus four units of 2 bytes.
        if (u == 13 || u == 10) ended = true;
        else out.push_back(u);
    }
    if (ended) {
        if (aheadAt_ >= ahead_.size()) Refill();
        if (aheadAt_ < ahead_.size() && (ahead_[aheadAt_] == 13 || ahead_[aheadAt_] == 10)) pos_ += 2;
    }
    // Seeking to pos_ drops the lookahead, so the next call starts at the byte after this line's
    // ending.
    SeekTo(pos_, SEEK_SET);
    return true;
}

bool CUTF16File::WriteUnicode(UStringView text) {
    if (!f_) return false;
    // The FF FE mark is written only when the stream is at offset 0. Units are always written low
    // byte first, whatever bigEndian_ holds.
    if (std::ftell(f_) == 0 && std::fwrite("\xFF\xFE", 1, 2, f_) != 2) return false;
    std::vector<unsigned char> b;
    b.reserve(text.size() * 2);
    for (char16_t u : text) b.push_back(uint8_t(u)), b.push_back(uint8_t(u >> 8));
    const bool ok = std::fwrite(b.data(), 1, b.size(), f_) == b.size();
    std::fflush(f_);
    pos_ = std::ftell(f_);
    return ok;
}

void CUTF16File::SeekTo(int64_t offset, int origin) {
    if (!f_) return;
    std::fseek(f_, long(offset), origin);
    pos_ = std::ftell(f_);
    ahead_.clear();
    aheadAt_ = 0;
}

}  // namespace nd::rt
