/*
 * Reads an Excel BIFF8 workbook out of a compound file into texts. CompoundFile::Open checks the
 * header, gathers the allocation table through the header and the DIFAT chain, and loads the
 * directory, mini allocation table and mini stream; only after that can Stream find a stream by
 * name. ReadSheets splits the Workbook stream into records. From the globals it takes the sheet
 * list and the shared strings, joined across CONTINUE records by Segments. ReadSheetCells then
 * turns each worksheet into a padded table under one cell budget shared by all sheets. Every step
 * checks bounds and fails with a reason rather than reading past the data.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "nd/xls.h"

namespace nd::xls {

namespace {

// Values above kMaxSector are markers such as this end of chain, never sector numbers.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxSector = 0xFFFFFFFA;

// Little-endian reads with no bounds checks of their own; every caller checks the size first.
uint16_t Get16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(std::span<const uint8_t> b, size_t at) { return uint32_t(Get16(b, at)) | (uint32_t(Get16(b, at + 2)) << 16); }
// Rebuilds the 8 little-endian bytes into a bit pattern; memcpy turns it into a double without
// breaking aliasing rules.
double GetDouble(std::span<const uint8_t> b, size_t at) {
    uint64_t u = uint64_t(Get32(b, at)) | (uint64_t(Get32(b, at + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Stores the reason when `error` is given and returns false, so callers can return its result
// directly.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The compound file: sectors, allocation tables, the directory and one stream by name.
class CompoundFile {
public:
    explicit CompoundFile(std::span<const uint8_t> b) : b_(b) {}

    // Must succeed before Stream is called, since it fills fat_, dir_, miniFat_ and miniStream_,
    // all of which Stream reads.
    bool Open(std::string* error) {
        static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (b_.size() < 512 || std::memcmp(b_.data(), sig, 8) != 0) return Fail(error, "not a compound file");
        const uint16_t shift = Get16(b_, 30), miniShift = Get16(b_, 32);
        // A shift of 9 gives 512-byte sectors and 12 gives 4096-byte ones; mini sectors must be 64
        // bytes, which MiniSector assumes.
        if ((shift != 9 && shift != 12) || miniShift != 6) return Fail(error, "bad sector size");
        sector_ = size_t(1) << shift;
        miniCutoff_ = Get32(b_, 56);
        const uint32_t fatCount = Get32(b_, 44);
        // Every table sector lies in the file: a larger count is damage, not a table.
        if (fatCount > SectorCount()) return Fail(error, "bad FAT count");
        // The allocation table's sectors: the header's 109, then the DIFAT chain.
        std::vector<uint32_t> fatSectors;
        for (size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(b_, 76 + 4 * i));
        uint32_t difat = Get32(b_, 68);
        // Each DIFAT sector holds sector_/4 - 1 entries and names the next DIFAT sector in its
        // last 4 bytes; the guard ends a looping chain after as many steps as the file has
        // sectors.
        for (size_t guard = 0; fatSectors.size() < fatCount && difat <= kMaxSector && guard < SectorCount(); ++guard) {
            const auto s = Sector(difat);
            if (s.empty()) return Fail(error, "bad DIFAT");
            for (size_t i = 0; i + 4 < sector_ && fatSectors.size() < fatCount; i += 4) fatSectors.push_back(Get32(s, i));
            difat = Get32(s, sector_ - 4);
        }
        if (fatSectors.size() < fatCount) return Fail(error, "short DIFAT");
        for (uint32_t fs : fatSectors) {
            const auto s = Sector(fs);
            if (s.empty()) return Fail(error, "bad FAT sector");
            // Each FAT sector adds sector_/4 entries, so with 512-byte sectors fat_ ends up
            // holding fatCount * 128 entries.
            for (size_t i = 0; i < sector_; i += 4) fat_.push_back(Get32(s, i));
        }
        // The directory chain starts at the sector named at header offset 48 and is read in whole
        // sectors.
        if (!Chain(fat_, Get32(b_, 48), dir_, sector_, SectorCount(), [this](uint32_t n) { return Sector(n); }))
            return Fail(error, "bad directory");
        std::vector<uint8_t> miniFatBytes;
        // A start above kMaxSector means there is no mini FAT; miniFat_ then stays empty, and a
        // stream below the cutoff can be read only if its size is 0.
        if (Get32(b_, 60) <= kMaxSector &&
            !Chain(fat_, Get32(b_, 60), miniFatBytes, sector_, SectorCount(), [this](uint32_t n) { return Sector(n); }))
            return Fail(error, "bad mini FAT");
        for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(Get32(miniFatBytes, i));
        // The first directory entry, the root, gives the mini stream's start at offset 116; a
        // directory shorter than one entry leaves the mini stream empty.
        if (dir_.size() >= 128 && Get32(dir_, 116) <= kMaxSector &&
            !Chain(fat_, Get32(dir_, 116), miniStream_, sector_, SectorCount(), [this](uint32_t n) { return Sector(n); }))
            return Fail(error, "bad mini stream");
        return true;
    }

    // Walks the 128-byte directory entries looking for a stream entry (type 2). The name length at
    // offset 64 counts bytes including a terminating null, so "Workbook" is stored as 18 and len /
    // 2 - 1 gives 8 characters.
    bool Stream(UStringView name, std::vector<uint8_t>& out, std::string* error) {
        for (size_t at = 0; at + 128 <= dir_.size(); at += 128) {
            const uint16_t len = Get16(dir_, at + 64);
            if (dir_[at + 66] != 2 || len < 2 || len > 64 || size_t(len / 2 - 1) != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i) {
                char16_t c = char16_t(Get16(dir_, at + 2 * i)), n = name[i];
                // Only ASCII letters are folded, so names differing in case outside a-z do not
                // match.
                if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
                if (n >= u'a' && n <= u'z') n = char16_t(n - 32);
                same = c == n;
            }
            if (!same) continue;
            const uint32_t start = Get32(dir_, at + 116), size = Get32(dir_, at + 120);
            bool ok;
            // Streams smaller than the cutoff are chained through the mini FAT in 64-byte mini
            // sectors of the mini stream; the others use regular sectors.
            if (size < miniCutoff_) {
                ok = Chain(miniFat_, start, out, 64, miniStream_.size() / 64, [this](uint32_t n) { return MiniSector(n); });
            } else {
                ok = Chain(fat_, start, out, sector_, SectorCount(), [this](uint32_t n) { return Sector(n); });
            }
            // Chains always hold whole sectors, so the data is cut to the recorded size; a chain
            // shorter than that size counts as damage.
            if (!ok || out.size() < size) return Fail(error, "bad stream chain");
            out.resize(size);
            return true;
        }
        return Fail(error, "no Workbook stream");
    }

private:
    // Counts whole sectors in the file, the header sector included, and bounds both chain lengths
    // and the FAT count.
    size_t SectorCount() const { return b_.size() / sector_; }
    std::span<const uint8_t> Sector(uint32_t n) const {
        // Sector n starts one sector past the header: with 512-byte sectors, sector 0 is at byte
        // 512 and sector 3 at byte 2048. An empty span marks a sector outside the file.
        const size_t at = (size_t(n) + 1) * sector_;
        if (n > kMaxSector || at + sector_ > b_.size()) return {};
        return b_.subspan(at, sector_);
    }
    std::span<const uint8_t> MiniSector(uint32_t n) const {
        // Mini sectors are numbered from the start of the mini stream, with no header to skip.
        const size_t at = size_t(n) * 64;
        if (n > kMaxSector || at + 64 > miniStream_.size()) return {};
        return std::span<const uint8_t>(miniStream_).subspan(at, 64);
    }
    // Follows a chain; false for a broken or looping one. A chain visits each of the
    // `sectors` sectors at most once, so a longer one loops.
    template <class Get>
    static bool Chain(const std::vector<uint32_t>& table, uint32_t start, std::vector<uint8_t>& out, size_t size,
                      size_t sectors, Get get) {
        out.clear();
        uint32_t n = start;
        // Each step appends one full sector and moves to table[n]. Example: start 3, table[3] = 4
        // and table[4] = kEndOfChain read sectors 3 and 4. An index outside the table or more
        // steps than `sectors` fails.
        for (size_t steps = 0; n != kEndOfChain; ++steps) {
            if (n >= table.size() || steps >= sectors) return false;
            const auto s = get(n);
            // A sector outside the data comes back empty, so it fails this size check.
            if (s.size() != size) return false;
            out.insert(out.end(), s.begin(), s.end());
            n = table[n];
        }
        return true;
    }

    std::span<const uint8_t> b_;
    size_t sector_ = 512;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<uint8_t> dir_, miniStream_;
};

// Reads across a record and its CONTINUE records.
class Segments {
public:
    // Segments are spans into the stream data, which must outlive the reader.
    void Add(std::span<const uint8_t> s) { segs_.push_back(s); }
    bool AtEnd() const { return seg_ >= segs_.size(); }
    // Skip0 first steps over exhausted segments, so plain reads cross record boundaries without
    // notice; only Chars treats a boundary specially.
    bool Byte(uint8_t& v) {
        Skip0();
        if (AtEnd()) return false;
        v = segs_[seg_][pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        uint8_t a, b;
        if (!Byte(a) || !Byte(b)) return false;
        v = uint16_t(a | (b << 8));
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t a, b;
        if (!U16(a) || !U16(b)) return false;
        v = a | (uint32_t(b) << 16);
        return true;
    }
    bool SkipBytes(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t x;
            if (!Byte(x)) return false;
        }
        return true;
    }
    // A string's characters; a record boundary inside them brings a new flags byte.
    bool Chars(uint16_t count, bool wide, UString& out) {
        out.clear();
        out.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            // A boundary inside the characters starts a CONTINUE segment with a fresh flags byte,
            // whose bit 0 decides one- or two-byte characters for the rest of the string.
            if (pos_ >= Cur().size()) {
                ++seg_, pos_ = 0;
                uint8_t flags;
                if (AtEnd() || !Byte(flags)) return false;
                wide = flags & 1;
            }
            if (wide) {
                uint16_t c;
                if (!U16(c)) return false;
                out.push_back(char16_t(c));
            } else {
                uint8_t c;
                if (!Byte(c)) return false;
                out.push_back(char16_t(c));
            }
        }
        return true;
    }

private:
    std::span<const uint8_t> Cur() const { return seg_ < segs_.size() ? segs_[seg_] : std::span<const uint8_t>(); }
    void Skip0() {
        while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) ++seg_, pos_ = 0;
    }
    std::vector<std::span<const uint8_t>> segs_;
    size_t seg_ = 0, pos_ = 0;
};

// Each string has a count, flags, an optional run count (flag 0x08) and an optional extension size
// (flag 0x04), then its characters, then 4 bytes per run and the extension, which are skipped.
// Data ending before `unique` strings stops the loop without error, and LABELSST indices past the
// strings read are then ignored.
bool ReadSst(Segments& s, std::vector<UString>& out) {
    uint32_t total, unique;
    if (!s.U32(total) || !s.U32(unique)) return false;
    for (uint32_t i = 0; i < unique && !s.AtEnd(); ++i) {
        uint16_t cch;
        uint8_t flags;
        if (!s.U16(cch) || !s.Byte(flags)) return false;
        uint16_t runs = 0;
        uint32_t ext = 0;
        if ((flags & 0x08) && !s.U16(runs)) return false;
        if ((flags & 0x04) && !s.U32(ext)) return false;
        UString text;
        if (!s.Chars(cch, flags & 1, text)) return false;
        if (!s.SkipBytes(uint32_t(runs) * 4) || !s.SkipBytes(ext)) return false;
        out.push_back(std::move(text));
    }
    return true;
}

// A BIFF8 unicode string inside one record: count, flags, characters.
bool ReadLabel(std::span<const uint8_t> d, size_t at, UString& out) {
    // Same layout as a shared string but inside one record, so there are no boundary flags; the
    // runs and extension come after the characters and are simply not read.
    if (at + 3 > d.size()) return false;
    const uint16_t cch = Get16(d, at);
    const uint8_t flags = d[at + 2];
    const bool wide = flags & 1;
    at += 3;
    if (flags & 0x08) at += 2;
    if (flags & 0x04) at += 4;
    if (at + size_t(cch) * (wide ? 2 : 1) > d.size()) return false;
    out.clear();
    for (uint16_t i = 0; i < cch; ++i) out.push_back(wide ? char16_t(Get16(d, at + 2 * i)) : char16_t(d[at + i]));
    return true;
}

// An RK packs a number into 32 bits. With bit 1 set, the upper 30 bits are a signed integer,
// restored by an arithmetic shift; otherwise they are the top of a double whose low 34 bits are
// zero. Bit 0 divides by 100. Example: 0x192 has bit 1 set, 0x192 >> 2 = 100, and 0x193 gives 1.
double RkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t u = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &u, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

struct Rec {
    uint16_t type;
    std::span<const uint8_t> data;
    // Position of the record's 4-byte header within the stream.
    size_t offset;
};

// Reading starts at `from` and stops at a truncated record or just after the first 0x000A record,
// so a call starting at a sheet's BOF returns that substream alone. Record lengths are 16-bit.
std::vector<Rec> Records(std::span<const uint8_t> s, size_t from) {
    std::vector<Rec> out;
    for (size_t at = from; at + 4 <= s.size();) {
        const uint16_t type = Get16(s, at), len = Get16(s, at + 2);
        if (at + 4 + len > s.size()) break;
        out.push_back({type, s.subspan(at + 4, len), at});
        at += 4 + len;
        if (type == 0x000A) break;
    }
    return out;
}

// The cells of the worksheet whose BOF lies at `at`, padded to the widest row; `budget`
// is what padded cells may still take.
bool ReadSheetCells(std::span<const uint8_t> s, size_t at, const std::vector<UString>& sst, Table& rows,
                    size_t& budget, std::string* error) {
    rows.clear();
    if (at >= s.size()) return Fail(error, "no worksheet");
    const std::vector<Rec> sheet = Records(s, at);
    // A worksheet substream must open with a BOF record (0x0809).
    if (sheet.empty() || sheet[0].type != 0x0809) return Fail(error, "bad worksheet");
    // The ordered map keeps the last value given for a cell; cells beyond kMaxRows by kMaxCols are
    // dropped.
    std::map<std::pair<uint32_t, uint32_t>, UString> cells;
    auto put = [&cells](uint32_t r, uint32_t c, UString v) {
        if (r < kMaxRows && c < kMaxCols) cells[{r, c}] = std::move(v);
    };
    for (const Rec& r : sheet) {
        const auto d = r.data;
        // Every cell record begins with a row, a column and a format index, so shorter records
        // cannot be cells.
        if (d.size() < 6) continue;
        const uint16_t row = Get16(d, 0), col = Get16(d, 2);
        switch (r.type) {
            case 0x00FD:  // LABELSST
                // An SST index outside the strings read leaves the cell empty.
                if (d.size() >= 10 && Get32(d, 6) < sst.size()) put(row, col, sst[Get32(d, 6)]);
                break;
            case 0x0204: {  // LABEL
                UString t;
                if (ReadLabel(d, 6, t)) put(row, col, std::move(t));
                break;
            }
            case 0x0203:  // NUMBER
                if (d.size() >= 14) put(row, col, NumberText(GetDouble(d, 6)));
                break;
            case 0x027E:  // RK
                if (d.size() >= 10) put(row, col, NumberText(RkValue(Get32(d, 6))));
                break;
            case 0x00BD:  // MULRK: col first .. last, 6 bytes each, last column at the end
                // After the row and first column come 6-byte entries, each a 2-byte format and a
                // 4-byte RK, numbered up from the first column, then a 2-byte last column.
                // Example: 18 bytes give two cells.
                for (size_t at = 4, c = col; at + 6 <= d.size() - 2; at += 6, ++c)
                    put(row, uint32_t(c), NumberText(RkValue(Get32(d, at + 2))));
                break;
            case 0x0205:  // BOOLERR: booleans as 0/1, errors left empty
                // Byte 7 is zero for a boolean; byte 6 holds its value.
                if (d.size() >= 8 && d[7] == 0) put(row, col, d[6] ? u"1" : u"0");
                break;
            case 0x0006:  // FORMULA: its cached number only
                // 0xFFFF at offset 12 marks a cached result that is not a number, and such cells
                // stay empty.
                if (d.size() >= 14 && Get16(d, 12) != 0xFFFF) put(row, col, NumberText(GetDouble(d, 6)));
                break;
            default: break;
        }
    }
    size_t nrows = 0, ncols = 0;
    // The size comes from the largest row and column seen plus one, so a single cell at (99, 9)
    // yields 100 rows of 10 columns.
    for (const auto& [rc, v] : cells) nrows = std::max<size_t>(nrows, rc.first + 1), ncols = std::max<size_t>(ncols, rc.second + 1);
    // With rows capped at 65536 and columns at 256, the product stays below 2^24 and cannot
    // overflow.
    if (nrows * ncols > budget) return Fail(error, "too many cells");
    budget -= nrows * ncols;
    rows.assign(nrows, std::vector<UString>(ncols));
    for (auto& [rc, v] : cells) rows[rc.first][rc.second] = std::move(v);
    return true;
}

// A BOUNDSHEET's name: count, flags, characters.
UString SheetName(std::span<const uint8_t> d) {
    // The count is one byte at offset 6 and the flags byte at offset 7; characters running past
    // the record are dropped without an error.
    UString name;
    if (d.size() < 8) return name;
    const size_t cch = d[6];
    const bool wide = d[7] & 1;
    for (size_t i = 0; i < cch; ++i) {
        const size_t at = 8 + (wide ? 2 * i : i);
        if (at + (wide ? 2 : 1) > d.size()) break;
        name.push_back(wide ? char16_t(Get16(d, at)) : char16_t(d[at]));
    }
    return name;
}

}  // namespace

// The globals must open with a BOF of version 0x0600. A BOUNDSHEET (0x0085) whose byte 5 is zero
// is a worksheet; its first 4 bytes give the stream offset of that sheet's BOF.
bool ReadSheets(std::span<const uint8_t> bytes, std::vector<Sheet>& sheets, std::string* error) {
    sheets.clear();
    CompoundFile cf(bytes);
    std::vector<uint8_t> stream;
    if (!cf.Open(error) || !cf.Stream(u"Workbook", stream, error)) return false;
    const std::span<const uint8_t> s(stream);
    const std::vector<Rec> globals = Records(s, 0);
    if (globals.empty() || globals[0].type != 0x0809 || globals[0].data.size() < 4 || Get16(globals[0].data, 0) != 0x0600)
        return Fail(error, "not a BIFF8 workbook");
    std::vector<UString> sst;
    std::vector<std::pair<UString, uint32_t>> found;
    for (size_t i = 0; i < globals.size(); ++i) {
        const Rec& r = globals[i];
        if (r.type == 0x0085 && r.data.size() >= 6 && r.data[5] == 0) {
            if (found.size() == kMaxSheets) return Fail(error, "too many sheets");
            found.emplace_back(SheetName(r.data), Get32(r.data, 0));
        }
        // The SST takes its directly following 0x003C records as further segments; strings from
        // any later SST would be appended to `sst`.
        if (r.type == 0x00FC) {
            Segments seg;
            seg.Add(r.data);
            for (size_t k = i + 1; k < globals.size() && globals[k].type == 0x003C; ++k) seg.Add(globals[k].data);
            if (!ReadSst(seg, sst)) return Fail(error, "bad shared strings");
        }
    }
    if (found.empty()) return Fail(error, "no worksheet");
    // One budget covers every sheet, so many sheets cannot each use kMaxReadCells.
    size_t budget = kMaxReadCells;
    for (auto& [name, at] : found) {
        Sheet sh;
        sh.name = std::move(name);
        // A failed sheet fails the whole read and leaves `sheets` empty.
        if (!ReadSheetCells(s, at, sst, sh.rows, budget, error)) {
            sheets.clear();
            return false;
        }
        sheets.push_back(std::move(sh));
    }
    return true;
}

bool ReadWorkbook(std::span<const uint8_t> bytes, Table& rows, std::string* error) {
    rows.clear();
    std::vector<Sheet> sheets;
    if (!ReadSheets(bytes, sheets, error)) return false;
    // ReadSheets succeeds only with at least one sheet, so sheets[0] exists here.
    rows = std::move(sheets[0].rows);
    return true;
}

}  // namespace nd::xls
