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

void Record(std::vector<uint8_t>& s, uint16_t type, const std::vector<uint8_t>& data) {
    Put16(s, type);
    Put16(s, uint32_t(data.size()));
    s.insert(s.end(), data.begin(), data.end());
}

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
    explicit SstWriter(uint32_t total, uint32_t unique) {
        Put32(cur_, total);
        Put32(cur_, unique);
    }
    void Add(UStringView s) {
        if (cur_.size() + 3 > kMaxRecordData) Flush();
        Put16(cur_, uint32_t(s.size()));
        cur_.push_back(0x01);
        for (size_t i = 0; i < s.size(); ++i) {
            if (cur_.size() + 2 > kMaxRecordData) {
                Flush();
                cur_.push_back(0x01);
            }
            Put16(cur_, s[i]);
        }
    }
    void Finish(std::vector<uint8_t>& stream) {
        Flush();
        for (size_t i = 0; i < records_.size(); ++i) Record(stream, i == 0 ? 0x00FC : 0x003C, records_[i]);
    }

private:
    void Flush() {
        records_.push_back(std::move(cur_));
        cur_.clear();
    }
    std::vector<uint8_t> cur_;
    std::vector<std::vector<uint8_t>> records_;
};

// The text of a number as a number cell would read back; none when it would not.
bool AsNumber(const UString& text, double& v) {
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

// One stream in a version 3 compound file: allocation table, directory, stream.
bool WrapCompoundFile(std::vector<uint8_t> stream, std::vector<uint8_t>& out, std::string* error) {
    if (stream.size() < kMiniCutoff) stream.resize(kMiniCutoff, 0);  // keeps it out of the mini stream
    const size_t streamSectors = (stream.size() + kSector - 1) / kSector;
    size_t fatSectors = 1;
    while (fatSectors * (kSector / 4) < fatSectors + 1 + streamSectors) ++fatSectors;
    if (fatSectors > 109) {
        if (error) *error = "workbook too large";
        return false;
    }
    const uint32_t dirSector = uint32_t(fatSectors);
    const uint32_t firstStream = dirSector + 1;
    out.assign(kSector * (1 + fatSectors + 1 + streamSectors), 0);
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    std::vector<uint8_t> h;
    Put16(h, 0x003E);
    Put16(h, 0x0003);
    Put16(h, 0xFFFE);
    Put16(h, 9);
    Put16(h, 6);
    std::memcpy(out.data() + 24, h.data(), h.size());
    Set32(out, 44, uint32_t(fatSectors));
    Set32(out, 48, dirSector);
    Set32(out, 56, uint32_t(kMiniCutoff));
    Set32(out, 60, kEndOfChain);
    Set32(out, 68, kEndOfChain);
    for (size_t i = 0; i < 109; ++i) Set32(out, 76 + 4 * i, i < fatSectors ? uint32_t(i) : kFreeSect);
    auto sectorAt = [](size_t n) { return kSector * (n + 1); };
    for (size_t i = 0; i < fatSectors * (kSector / 4); ++i) {
        uint32_t v = kFreeSect;
        if (i < fatSectors) v = kFatSect;
        else if (i == dirSector) v = kEndOfChain;
        else if (i >= firstStream && i < firstStream + streamSectors)
            v = i + 1 < firstStream + streamSectors ? uint32_t(i + 1) : kEndOfChain;
        Set32(out, sectorAt(i / 128) + 4 * (i % 128), v);
    }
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
    dirEntry(0, u"Root Entry", 5, 1, kEndOfChain, 0);
    dirEntry(1, u"Workbook", 2, kNoStream, firstStream, uint32_t(stream.size()));
    for (size_t i = 2; i < 4; ++i) {
        const size_t at = sectorAt(dirSector) + 128 * i;
        Set32(out, at + 68, kNoStream);
        Set32(out, at + 72, kNoStream);
        Set32(out, at + 76, kNoStream);
    }
    std::memcpy(out.data() + sectorAt(firstStream), stream.data(), stream.size());
    return true;
}

}  // namespace

UString NumberText(double v) {
    char buf[40];
    if (std::fabs(v) < 1e15 && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.15g", v);
    if (std::strcmp(buf, "-0") == 0) std::strcpy(buf, "0");
    return UString(buf, buf + std::strlen(buf));
}

bool WriteWorkbook(const Table& rows, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    size_t cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    if (rows.size() > kMaxRows || cols > kMaxCols) {
        if (error) *error = "table does not fit one sheet";
        return false;
    }
    // Cells: a number, or an index into the shared strings.
    std::unordered_map<UString, uint32_t> index;
    std::vector<UStringView> unique;
    uint32_t total = 0;
    std::vector<uint8_t> cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const UString& t = rows[r][c];
            if (t.empty()) continue;
            std::vector<uint8_t> d;
            Put16(d, uint32_t(r));
            Put16(d, uint32_t(c));
            Put16(d, 15);  // the default cell format
            double v;
            if (AsNumber(t, v)) {
                PutDouble(d, v);
                Record(cells, 0x0203, d);
                continue;
            }
            const UString cut = t.size() > kMaxCellUnits ? t.substr(0, kMaxCellUnits) : t;
            auto [it, added] = index.try_emplace(cut, uint32_t(unique.size()));
            if (added) unique.push_back(it->first);
            ++total;
            Put32(d, it->second);
            Record(cells, 0x00FD, d);
        }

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
    const size_t boundSheet = s.size() + 4;
    {
        std::vector<uint8_t> b;
        Put32(b, 0);  // the sheet's BOF, set below
        Put16(b, 0);
        b.push_back(6);
        b.push_back(0);
        for (char c : std::string("Sheet1")) b.push_back(uint8_t(c));
        Record(s, 0x0085, b);
    }
    SstWriter sst(total, uint32_t(unique.size()));
    for (UStringView u : unique) sst.Add(u);
    sst.Finish(s);
    Record(s, 0x000A, {});
    Set32(s, boundSheet, uint32_t(s.size()));
    Record(s, 0x0809, Bof(0x0010));
    {
        std::vector<uint8_t> dim;
        Put32(dim, 0);
        Put32(dim, uint32_t(rows.size()));
        Put16(dim, 0);
        Put16(dim, uint32_t(cols));
        Put16(dim, 0);
        Record(s, 0x0200, dim);
    }
    s.insert(s.end(), cells.begin(), cells.end());
    {
        std::vector<uint8_t> w2;
        for (uint32_t v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) Put16(w2, v);
        Record(s, 0x023E, w2);
    }
    Record(s, 0x000A, {});
    return WrapCompoundFile(std::move(s), out, error);
}

}  // namespace nd::xls
