// Conversion tables: the interpolation examples, unknown and empty tables, and damaged
// files of which only whole tables are used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "nd/runtime/NltMgr.h"

namespace {

using nd::rt::CNltMgr;

// One table to write. declaredPoints lets a case announce a point count that differs from the
// pairs actually written.
struct Table {
    int32_t number;
    std::vector<std::pair<double, double>> points;
    int32_t declaredPoints = -1;  // -1: the real count
};

// LinearTable.dat as the editor's compile step writes it: the count, then per table its id, point
// count, a reserved 0 and the (raw, engineering) pairs.
std::vector<uint8_t> File(const std::vector<Table>& tables, int32_t declaredCount = -1) {
    // Ints and doubles are written little-endian, with no padding between fields.
    std::vector<uint8_t> b;
    auto i32 = [&](int32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    auto f64 = [&](double v) {
        // The double's bits are copied whole, so the file holds its IEEE bytes.
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k) b.push_back(uint8_t(u >> (8 * k)));
    };
    // A negative declaredCount writes the real number of tables.
    i32(declaredCount < 0 ? int32_t(tables.size()) : declaredCount);
    for (const Table& t : tables) {
        i32(t.number);
        i32(t.declaredPoints < 0 ? int32_t(t.points.size()) : t.declaredPoints);
        i32(0);  // reserved
        for (auto [r, e] : t.points) f64(r), f64(e);
    }
    return b;
}

// Hands the bytes to the manager as a loaded file. Interpolates passes a temporary buffer that is
// gone before any lookup.
CNltMgr Load(const std::vector<uint8_t>& b) {
    CNltMgr m;
    m.LoadBytes(b.data(), b.size());
    return m;
}

TEST(Nlt, Interpolates) {
    const CNltMgr m = Load(File({{1, {{0, 0}, {10, 100}, {20, 150}}}, {2, {{0, 100}, {10, 0}}}, {3, {{4, 9}}}}));
    struct Case {
        int table;
        bool toEng;
        double in, out;
    };
    // Values between points are interpolated linearly: raw 15 lies midway between (10,100) and
    // (20,150), giving 125. Inputs past either end clamp to the end value, so -3 gives 0 and 25
    // gives 150. Table 2 falls, so engineering 25 maps back to raw 7.5 and 150 clamps to raw 0. A
    // single-point table answers its one value for any input.
    const Case cases[] = {
        {1, true, 5, 50},   {1, true, 15, 125}, {1, true, -3, 0},  {1, true, 25, 150}, {1, false, 125, 15},
        {2, false, 25, 7.5}, {2, false, 150, 0}, {2, false, -5, 10}, {3, true, -1e9, 9}, {3, true, 1e9, 9},
        {3, false, 0, 4},   {3, false, 100, 4},
    };
    for (const Case& c : cases) {
        const auto v = c.toEng ? m.RawToEng(c.table, c.in) : m.EngToRaw(c.table, c.in);
        ASSERT_TRUE(v) << c.table << " " << c.in;
        EXPECT_DOUBLE_EQ(*v, c.out) << c.table << " " << c.in;
    }
}

TEST(Nlt, UnknownEmptyAndDamagedTablesAnswerNoTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<int> usable;
        std::vector<int> refused;
    };
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    const Table a{1, {{0, 0}, {10, 100}}}, b{2, {{0, 5}, {1, 6}}}, empty{3, {}};
    // An empty table is refused without stopping the tables after it. A count or a cut that runs
    // past the bytes keeps only the tables read whole before it. An empty buffer holds no table.
    const Case cases[] = {
        {"unknown_number", File({a}), {1}, {9}},
        {"empty_table", File({a, empty, b}), {1, 2}, {3}},
        {"ends_inside_second", cut(File({a, b}), 3), {1}, {2}},
        {"announces_more_tables", File({a}, 5), {1}, {2}},
        {"point_count_past_end", File({a, {2, {{0, 1}}, 1000000}}), {1}, {2}},
        {"negative_point_count", File({a, {2, {}, -4}}), {1}, {2}},
        {"huge_table_count", File({}, 0x7FFFFFFF), {}, {1}},
        {"no_file", {}, {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CNltMgr m = Load(c.file);
        // A usable table must answer in both directions, and a refused one in neither.
        for (int t : c.usable) EXPECT_TRUE(m.RawToEng(t, 1) && m.EngToRaw(t, 1)) << t;
        for (int t : c.refused) EXPECT_FALSE(m.RawToEng(t, 1) || m.EngToRaw(t, 1)) << t;
    }
}

}  // namespace
