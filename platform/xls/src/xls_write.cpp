/*
 * Writes sheets of texts as a BIFF8 workbook in a compound file that holds one stream. WriteSheets
 * checks names and sizes, then builds every sheet's cell records first so the shared-string table
 * is complete before the globals are written. The globals are BOF, code page, window, fonts,
 * formats, style, one BOUNDSHEET per sheet, the SST split into CONTINUE records, and EOF; each
 * sheet substream follows. Each BOUNDSHEET is patched with its sheet's offset once that offset is
 * known. WrapCompoundFile then lays out the allocation table, DIFAT, directory and stream sectors
 * around the finished Workbook stream.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "nd/xls.h"

namespace nd::xls {

namespace {

constexpr uint32_t kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kNoStream = 0xFFFFFFFF;
constexpr size_t kSector = 512;
constexpr size_t kMiniCutoff = 4096;
// The most data written into one record; longer SST data goes on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutDouble(std::vector<uint8_t>& b, double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    Put32(b, uint32_t(u));
    Put32(b, uint32_t(u >> 32));
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The header is the type, then the data length, both 16-bit little-endian.
void Record(std::vector<uint8_t>& s, uint16_t type, const std::vector<uint8_t>& data) {
    Put16(s, type);
    Put16(s, uint32_t(data.size()));
    s.insert(s.end(), data.begin(), data.end());
}

// Kind 0x0005 opens the globals and 0x0010 a worksheet, as WriteSheets uses them.
std::vector<uint8_t> Bof(uint16_t kind) {
    std::vector<uint8_t> d;
    Put16(d, 0x0600);
    Put16(d, kind);
    Put16(d, 0x0DBB);  // build
    Put16(d, 0x07CC);  // year
    Put32(d, 0);
    Put32(d, 0x06);
    return d;
}

// The shared strings with their CONTINUE records: a string's characters may go on in
// the next record, which then starts with the flags byte again.
class SstWriter {
public:
    // Every string is written with flags 0x01, so each character takes 2 bytes.
    explicit SstWriter(uint32_t total, uint32_t unique) {
        Put32(cur_, total);
        Put32(cur_, unique);
    }
    void Add(UStringView s) {
        // A string's 3-byte count and flags never split: if they do not fit, a new record starts.
        if (cur_.size() + 3 > kMaxRecordData) Flush();
        Put16(cur_, uint32_t(s.size()));
        cur_.push_back(0x01);
        for (size_t i = 0; i < s.size(); ++i) {
            // Characters split at the limit; the next record begins with a 0x01 flags byte, which
            // the reader's Segments::Chars expects.
            if (cur_.size() + 2 > kMaxRecordData) {
                Flush();
                cur_.push_back(0x01);
            }
            Put16(cur_, s[i]);
        }
    }
    void Finish(std::vector<uint8_t>& stream) {
        Flush();
        // The first record is the SST and every later one a CONTINUE.
        for (size_t i = 0; i < records_.size(); ++i) Record(stream, i == 0 ? 0x00FC : 0x003C, records_[i]);
    }

private:
    void Flush() {
        records_.push_back(std::move(cur_));
        // cur_ is cleared after the move because a moved-from vector's contents are unspecified.
        cur_.clear();
    }
    std::vector<uint8_t> cur_;
    std::vector<std::vector<uint8_t>> records_;
};

// The text of a number as a number cell would read back; none when it would not.
bool AsNumber(const UString& text, double& v) {
    // Only ASCII texts of up to 24 units are tried. strtod must use every character and give a
    // finite value, and NumberText of that value must equal the text. So "1.50", "+1" and " 1"
    // stay texts while "1.5" becomes a number.
    if (text.empty() || text.size() > 24) return false;
    std::string a;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        a.push_back(char(c));
    }
    char* end = nullptr;
    v = std::strtod(a.c_str(), &end);
    if (end != a.c_str() + a.size() || !std::isfinite(v)) return false;
    return NumberText(v) == text;
}

// One stream in a version 3 compound file: allocation table, its extension sectors
// (DIFAT) beyond the header's 109 entries, directory, stream.
bool WrapCompoundFile(std::vector<uint8_t> stream, std::vector<uint8_t>& out, std::string* error) {
    constexpr uint32_t kDifSect = 0xFFFFFFFC;
    constexpr size_t kPerSector = kSector / 4, kPerDifat = kPerSector - 1;
    // The padding keeps the stream in regular sectors, so the file needs no mini FAT and no mini
    // stream; the directory then records the padded size.
    if (stream.size() < kMiniCutoff) stream.resize(kMiniCutoff, 0);  // keeps it out of the mini stream
    if (stream.size() > 0x7FFFFFFF) {
        if (error) *error = "workbook too large";
        return false;
    }
    const size_t streamSectors = (stream.size() + kSector - 1) / kSector;
    size_t fatSectors = 1, difatSectors = 0;
    // Grows the FAT until its entries cover the FAT sectors, the DIFAT sectors, one directory
    // sector and the stream. Example: a 4096-byte stream needs 8 sectors, and one FAT sector's 128
    // entries cover 1 + 0 + 1 + 8 = 10.
    for (;;) {
        // DIFAT sectors are needed only beyond the header's 109 FAT slots, each listing 127 more.
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + kPerDifat - 1) / kPerDifat : 0;
        if (fatSectors * kPerSector >= fatSectors + difatSectors + 1 + streamSectors) break;
        ++fatSectors;
    }
    // FAT sectors take sectors 0 to fatSectors - 1, followed by the DIFAT, then one directory
    // sector, then the stream.
    const uint32_t firstDifat = uint32_t(fatSectors);
    const uint32_t dirSector = uint32_t(fatSectors + difatSectors);
    const uint32_t firstStream = dirSector + 1;
    // The extra sector is the header.
    out.assign(kSector * (1 + size_t(firstStream) + streamSectors), 0);
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    std::vector<uint8_t> h;
    // Fields from offset 24 give version 3, 512-byte sectors (shift 9) and 64-byte mini sectors
    // (shift 6), matching what the reader checks at offsets 30 and 32.
    Put16(h, 0x003E);
    Put16(h, 0x0003);
    Put16(h, 0xFFFE);
    Put16(h, 9);
    Put16(h, 6);
    std::memcpy(out.data() + 24, h.data(), h.size());
    Set32(out, 44, uint32_t(fatSectors));
    Set32(out, 48, dirSector);
    Set32(out, 56, uint32_t(kMiniCutoff));
    // There is no mini FAT.
    Set32(out, 60, kEndOfChain);
    Set32(out, 68, difatSectors ? firstDifat : kEndOfChain);
    Set32(out, 72, uint32_t(difatSectors));
    for (size_t i = 0; i < 109; ++i) Set32(out, 76 + 4 * i, i < fatSectors ? uint32_t(i) : kFreeSect);
    auto sectorAt = [](size_t n) { return kSector * (n + 1); };
    // Each DIFAT sector lists the FAT sectors after the header's 109 and ends with the next DIFAT
    // sector or an end of chain.
    for (size_t d = 0; d < difatSectors; ++d) {
        const size_t at = sectorAt(firstDifat + d);
        for (size_t i = 0; i < kPerDifat; ++i) {
            const size_t fat = 109 + d * kPerDifat + i;
            Set32(out, at + 4 * i, fat < fatSectors ? uint32_t(fat) : kFreeSect);
        }
        Set32(out, at + 4 * kPerDifat, d + 1 < difatSectors ? uint32_t(firstDifat + d + 1) : kEndOfChain);
    }
    // FAT sectors are marked as such, DIFAT sectors likewise, the directory is a one-sector chain,
    // stream sectors chain to the next, and the rest are free.
    for (size_t i = 0; i < fatSectors * kPerSector; ++i) {
        uint32_t v = kFreeSect;
        if (i < fatSectors) v = kFatSect;
        else if (i < dirSector) v = kDifSect;
        else if (i == dirSector) v = kEndOfChain;
        else if (i >= firstStream && i < firstStream + streamSectors)
            v = i + 1 < firstStream + streamSectors ? uint32_t(i + 1) : kEndOfChain;
        // Entry i lives in FAT sector i / 128 at slot i % 128; FAT sector k is file sector k
        // because FAT sectors come first.
        Set32(out, sectorAt(i / kPerSector) + 4 * (i % kPerSector), v);
    }
    // The stored name length counts bytes including a terminating null, so "Workbook" gives 18.
    auto dirEntry = [&](size_t index, UStringView name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        const size_t at = sectorAt(dirSector) + 128 * index;
        for (size_t i = 0; i < name.size(); ++i) out[at + 2 * i] = uint8_t(name[i]), out[at + 2 * i + 1] = uint8_t(name[i] >> 8);
        out[at + 64] = uint8_t((name.size() + 1) * 2);
        out[at + 66] = type;
        out[at + 67] = 1;  // black
        Set32(out, at + 68, kNoStream);
        Set32(out, at + 72, kNoStream);
        Set32(out, at + 76, child);
        Set32(out, at + 116, start);
        Set32(out, at + 120, size);
    };
    // The root entry has the Workbook entry as its child and no mini stream: chain end as start,
    // size 0.
    dirEntry(0, u"Root Entry", 5, 1, kEndOfChain, 0);
    dirEntry(1, u"Workbook", 2, kNoStream, firstStream, uint32_t(stream.size()));
    // A 512-byte directory sector holds four entries; the two unused ones get no siblings and no
    // child and are otherwise zero.
    for (size_t i = 2; i < 4; ++i) {
        const size_t at = sectorAt(dirSector) + 128 * i;
        Set32(out, at + 68, kNoStream);
        Set32(out, at + 72, kNoStream);
        Set32(out, at + 76, kNoStream);
    }
    std::memcpy(out.data() + sectorAt(firstStream), stream.data(), stream.size());
    return true;
}

bool Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The shared strings of every sheet: a text's index, added when new.
struct SharedStrings {
    std::unordered_map<UString, uint32_t> index;
    // The views point at the map's keys, and unordered_map nodes do not move on rehash, so the
    // views stay valid while the map lives.
    std::vector<UStringView> unique;
    uint32_t total = 0;
    uint32_t Add(const UString& t) {
        // Texts are cut to kMaxCellUnits, so two long texts sharing their first 32767 units share
        // one entry; total counts every use.
        const UString cut = t.size() > kMaxCellUnits ? t.substr(0, kMaxCellUnits) : t;
        auto [it, added] = index.try_emplace(cut, uint32_t(unique.size()));
        if (added) unique.push_back(it->first);
        ++total;
        return it->second;
    }
};

// The cell records of one sheet.
std::vector<uint8_t> SheetCells(const Sheet& sheet, SharedStrings& sst) {
    std::vector<uint8_t> cells;
    std::vector<uint8_t> d;
    for (size_t r = 0; r < sheet.rows.size(); ++r)
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const UString& t = sheet.rows[r][c];
            // Empty cells are not written, and the reader pads them back as empty.
            if (t.empty()) continue;
            d.clear();
            Put16(d, uint32_t(r));
            Put16(d, uint32_t(c));
            // Index 15 is the sixteenth XF written in WriteSheets, the only one not marked as a
            // style.
            Put16(d, 15);  // the default cell format
            double v;
            if (!sheet.textCells && AsNumber(t, v)) {
                PutDouble(d, v);
                Record(cells, 0x0203, d);
                continue;
            }
            Put32(d, sst.Add(t));
            Record(cells, 0x00FD, d);
        }
    return cells;
}

bool CheckSheetName(const UString& name, std::vector<UString>& seen, std::string* error) {
    // Names are folded to upper case for ASCII letters only and stored that way in `seen`, so
    // "data" and "DATA" count as a repeat.
    if (name.empty() || name.size() > kMaxSheetName) return Refuse(error, "bad sheet name");
    if (name.find_first_of(u"[]:*?/\\") != UString::npos) return Refuse(error, "bad sheet name");
    UString upper = name;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    if (std::find(seen.begin(), seen.end(), upper) != seen.end()) return Refuse(error, "sheet name repeated");
    seen.push_back(upper);
    return true;
}

}  // namespace

UString NumberText(double v) {
    char buf[40];
    // Whole numbers below 1e15 print with no point, so 3.0 gives "3". Others use 15 significant
    // digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    if (std::fabs(v) < 1e15 && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.15g", v);
    // Only -0.0 prints as "-0"; it reads back as "0".
    if (std::strcmp(buf, "-0") == 0) std::strcpy(buf, "0");
    return UString(buf, buf + std::strlen(buf));
}

bool WriteWorkbook(const Table& rows, std::vector<uint8_t>& out, std::string* error) {
    return WriteSheets({Sheet{u"Sheet1", rows}}, out, error);
}

bool WriteSheets(const std::vector<Sheet>& sheets, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    // At least one sheet and at most kMaxSheets are needed.
    if (sheets.empty() || sheets.size() > kMaxSheets) return Refuse(error, "no sheet or too many");
    std::vector<UString> seen;
    std::vector<size_t> widths;
    for (const Sheet& sh : sheets) {
        if (!CheckSheetName(sh.name, seen, error)) return false;
        size_t cols = 0;
        for (const auto& r : sh.rows) cols = std::max(cols, r.size());
        // Columns are measured by the widest row, which also sets the DIMENSIONS record.
        if (sh.rows.size() > kMaxRows || cols > kMaxCols) return Refuse(error, "table does not fit one sheet");
        widths.push_back(cols);
    }
    SharedStrings sst;
    std::vector<std::vector<uint8_t>> cells;
    // Cells are built before the globals so the SST counts are known when it is written.
    for (const Sheet& sh : sheets) cells.push_back(SheetCells(sh, sst));

    std::vector<uint8_t> s;
    Record(s, 0x0809, Bof(0x0005));
    Record(s, 0x0042, {0xB0, 0x04});  // code page: UTF-16
    {
        std::vector<uint8_t> w;
        for (uint32_t v : {0u, 0u, 0x4000u, 0x2000u, 0x38u, 0u, 0u, 1u, 0x258u}) Put16(w, v);
        Record(s, 0x003D, w);  // WINDOW1
    }
    for (int i = 0; i < 5; ++i) {  // FONT: index 4 is never used
        std::vector<uint8_t> f;
        for (uint32_t v : {200u, 0u, 0x7FFFu, 400u, 0u}) Put16(f, v);
        f.insert(f.end(), {0, 0, 0, 0});
        f.push_back(5);
        f.push_back(1);
        for (char16_t ch : UStringView(u"Arial")) Put16(f, ch);
        Record(s, 0x0031, f);
    }
    for (int i = 0; i < 16; ++i) {  // XF: 15 style formats, then the cell format
        std::vector<uint8_t> x;
        Put16(x, 0);
        Put16(x, 0);
        Put16(x, i < 15 ? 0xFFF5 : 0x0001);
        Put16(x, 0x20);
        Put16(x, 0);
        Put32(x, 0);
        Put32(x, 0);
        Put16(x, 0x20C0);
        Record(s, 0x00E0, x);
    }
    {
        std::vector<uint8_t> st;
        Put16(st, 0x8000);
        st.push_back(0);
        st.push_back(0xFF);
        Record(s, 0x0293, st);  // STYLE: Normal
    }
    std::vector<size_t> boundSheet;
    for (const Sheet& sh : sheets) {
        // Offset of this BOUNDSHEET's first data byte, past its 4-byte header, where the sheet's
        // BOF offset is patched in later.
        boundSheet.push_back(s.size() + 4);
        std::vector<uint8_t> b;
        Put32(b, 0);  // the sheet's BOF, set below
        Put16(b, 0);
        b.push_back(uint8_t(sh.name.size()));
        b.push_back(1);  // UTF-16 characters
        for (char16_t c : sh.name) Put16(b, c);
        Record(s, 0x0085, b);
    }
    SstWriter sstw(sst.total, uint32_t(sst.unique.size()));
    for (UStringView u : sst.unique) sstw.Add(u);
    sstw.Finish(s);
    Record(s, 0x000A, {});
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The BOF offset counts from the start of the Workbook stream, which is what the reader
        // passes to ReadSheetCells.
        Set32(s, boundSheet[i], uint32_t(s.size()));
        Record(s, 0x0809, Bof(0x0010));
        std::vector<uint8_t> dim;
        Put32(dim, 0);
        // Row and column bounds are first 0 and one past the last, here the row count and the
        // widest row.
        Put32(dim, uint32_t(sheets[i].rows.size()));
        Put16(dim, 0);
        Put16(dim, uint32_t(widths[i]));
        Put16(dim, 0);
        Record(s, 0x0200, dim);
        s.insert(s.end(), cells[i].begin(), cells[i].end());
        std::vector<uint8_t> w2;
        // The first sheet is the selected, shown one.
        for (uint32_t v : {i == 0 ? 0x06B6u : 0x00B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) Put16(w2, v);
        Record(s, 0x023E, w2);
        Record(s, 0x000A, {});
    }
    // The stream is moved in, since WrapCompoundFile may pad it.
    return WrapCompoundFile(std::move(s), out, error);
}

}  // namespace nd::xls
