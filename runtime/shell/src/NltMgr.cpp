/*
 * Loads the nonlinear conversion tables of LinearTable.dat and converts between raw and
 * engineering values by linear interpolation between a table's points. The file is little-endian:
 * a table count, then for each table its number, point count, conversion type and point pairs as
 * doubles. Loading stops at the first malformed table and keeps the tables read before it. Tables
 * without points are skipped, so a found table has at least one point.
 */
#include "nd/runtime/NltMgr.h"

#include <cstring>

#include "nd/files.h"

namespace nd::rt {

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool I32(int32_t& v) {
        // Written as n - at so the test cannot overflow. at only grows after a passing test, so it
        // never exceeds n.
        if (n - at < 4) return false;
        uint32_t u = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
        v = int32_t(u);
        at += 4;
        return true;
    }
    bool F64(double& v) {
        if (n - at < 8) return false;
        uint64_t u = 0;
        // Builds the eight bytes little-endian before reinterpreting them as a double.
        for (int i = 7; i >= 0; --i) u = u << 8 | p[at + size_t(i)];
        std::memcpy(&v, &u, 8);
        at += 8;
        return true;
    }
};

}  // namespace

void CNltMgr::Load(const std::string& projectDir) {
    Free();
    std::vector<uint8_t> b;
    const auto path = ResolveExisting(projectDir + "LinearTable.dat");
    if (!path || !ReadWholeFile(*path, b)) return;
    LoadBytes(b.data(), b.size());
}

void CNltMgr::LoadBytes(const uint8_t* data, size_t size) {
    Free();
    Reader r{data, size};
    int32_t count = 0;
    if (!r.I32(count) || count < 0) return;
    for (int32_t t = 0; t < count; ++t) {
        NltTable tab;
        int32_t points = 0;
        if (!r.I32(tab.number) || !r.I32(points) || !r.I32(tab.convType)) return;
        // Each point takes 16 bytes: a count the rest of the file cannot hold is damage.
        if (points < 0 || uint64_t(points) * 16 > size - r.at) return;
        tab.points.resize(size_t(points));
        for (auto& pt : tab.points)
            if (!r.F64(pt.first) || !r.F64(pt.second)) return;
        if (!tab.points.empty()) tables_.push_back(std::move(tab));
    }
}

const NltTable* CNltMgr::Find(int32_t number) const {
    for (const auto& t : tables_)
        if (t.number == number) return &t;
    return nullptr;
}

// Raw values beyond the first or last point clamp to those points' engineering values. The segment
// search assumes raw values rise from point to point, and it answers 0 when no segment holds x.
// Example: points (0,0) and (10,100) with x = 4 give 0 + 100·4/10 = 40.
std::optional<double> CNltMgr::RawToEng(int32_t table, double x) const {
    const NltTable* t = Find(table);
    if (!t) return std::nullopt;
    const auto& p = t->points;
    const size_t n = p.size();
    if (x <= p[0].first) return p[0].second;
    if (x >= p[n - 1].first) return p[n - 1].second;
    for (size_t j = 0; j + 1 < n; ++j)
        if (p[j].first <= x && x < p[j + 1].first)
            return p[j].second + (p[j + 1].second - p[j].second) * (x - p[j].first) / (p[j + 1].first - p[j].first);
    return 0.0;
}

std::optional<double> CNltMgr::EngToRaw(int32_t table, double y) const {
    const NltTable* t = Find(table);
    if (!t) return std::nullopt;
    const auto& p = t->points;
    const size_t n = p.size();
    // Direction is judged only from the first and last engineering values, and a falling table
    // reverses the comparisons. Example: points (0,100) and (10,0) with y = 25 are falling, so
    // segment 0 gives 0 + 10·(25−100)/(0−100) = 7.5.
    const bool rising = p[n - 1].second > p[0].second;
    if (rising) {
        if (y <= p[0].second) return p[0].first;
        if (y >= p[n - 1].second) return p[n - 1].first;
    } else {
        if (y <= p[n - 1].second) return p[n - 1].first;
        if (y >= p[0].second) return p[0].first;
    }
    for (size_t j = 0; j + 1 < n; ++j) {
        const bool in = rising ? (p[j].second <= y && y < p[j + 1].second) : (p[j].second >= y && y > p[j + 1].second);
        if (in) return p[j].first + (p[j + 1].first - p[j].first) * (y - p[j].second) / (p[j + 1].second - p[j].second);
    }
    return 0.0;
}

}  // namespace nd::rt
