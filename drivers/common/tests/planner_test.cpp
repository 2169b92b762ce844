/*
 * Tests Plan, which gathers nodes from a request list into one Batch, against a table of cases on
 * merging across gaps, block limits, grouping, devices, areas, types, sorting and writes, for the
 * RTU and the ASCII rule sets. Each case names the list indices that must land in the batch, in
 * batch order, and the first and last address the batch covers. Nodes taken must become
 * ND_INPROCESS and all others keep their status. A second test drains a whole list through
 * repeated FirstWaiting and Plan calls, marking each batch done. It checks that shuffled copies of
 * order-free lists need the same set of requests.
 */
#include "nd/drv/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "nd/drv/modbus_serial.h"
#include "nodes.h"

namespace nd::drv {
namespace {

using testing::NodeList;
using testing::NodeSpec;

// One planner case: ascii picks AsciiProtocol over RtuProtocol, then the merge, gap and block
// settings, read or write, the nodes in queue order and the expected batch.
struct PlanCase {
    const char* name;
    bool ascii;
    bool merge;
    int gap;
    int block;
    bool write;
    std::vector<NodeSpec> nodes;
    std::vector<size_t> batch;  // list indices, in batch order
    // first and last are the address span the batch must report.
    uint32_t first, last;
};

// Run makes n consecutive addresses of one type, e.g. Run(4, 1, 6) gives registers 1..6.
std::vector<NodeSpec> Run(uint16_t area, uint32_t from, size_t n, uint16_t type = ND_INT16, bool grouped = false) {
    std::vector<NodeSpec> v;
    for (size_t i = 0; i < n; ++i) v.push_back({1, area, uint32_t(from + i), type, grouped});
    return v;
}
// Indices(0, 125) lists the indices 0..124, the expected batch of a run cut at a limit.
std::vector<size_t> Indices(size_t from, size_t n) {
    std::vector<size_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(from + i);
    return v;
}

// G makes a grouped node and S an ungrouped one; dev gives a second device for the device cases.
const NodeSpec G(uint16_t area, uint32_t addr, uint16_t type = ND_INT16, uint16_t dev = 1) {
    return {dev, area, addr, type, true};
}
const NodeSpec S(uint16_t area, uint32_t addr, uint16_t type = ND_INT16, uint16_t dev = 1) {
    return {dev, area, addr, type, false};
}

// With gap 5, registers 10 and 16 join across the five unused addresses 11..15, while 10 and 17 do
// not. A 32-bit value at 10 covers 10 and 11, so 12 counts as a neighbour. Register reads stop at
// 125 and multi-register writes at 123 even when block allows more, and a batch holds at most 128
// nodes.
const PlanCase kCases[] = {
    // merging and gaps
    {"merge off joins only neighbours", false, false, 5, 32, false, {S(4, 10), S(4, 12)}, {0}, 10, 10},
    {"merge on bridges the gap", false, true, 5, 32, false, {S(4, 10), S(4, 12)}, {0, 1}, 10, 12},
    {"gap wider than setting ends the run", false, true, 5, 32, false, {S(4, 10), S(4, 17)}, {0}, 10, 10},
    {"gap of exactly the setting joins", false, true, 5, 32, false, {S(4, 10), S(4, 16)}, {0, 1}, 10, 16},
    {"32-bit value covers two registers", false, false, 5, 32, false, {S(4, 10, ND_INT32), S(4, 12)}, {0, 1}, 10, 12},
    // block limit
    {"block 1 keeps every node alone", false, true, 5, 1, false, {S(4, 10), S(4, 11)}, {0}, 10, 10},
    {"block limits the span", false, false, 0, 4, false, Run(4, 1, 6), {0, 1, 2, 3}, 1, 4},
    {"register reads stop at 125", false, false, 0, 200, false, Run(4, 1, 127), Indices(0, 125), 1, 125},
    {"contiguous registers fill whole blocks", false, false, 0, 125, false, Run(4, 1, 1000), Indices(0, 125), 1, 125},
    {"batch holds at most 128 nodes", false, false, 0, 125, false, Run(1, 1, 200, ND_BIT), Indices(0, 128), 1, 128},
    // grouping and devices
    {"grouped flag change ends the walk", false, false, 0, 32, false, {S(4, 1), G(4, 2)}, {0}, 1, 1},
    {"ungrouped: other device ends the walk",
     false,
     false,
     0,
     32,
     false,
     {S(4, 1), S(4, 2, ND_INT16, 2), S(4, 2)},
     {0},
     1,
     1},
    {"grouped: other device is skipped",
     false,
     false,
     0,
     32,
     false,
     {G(4, 1), G(4, 2, ND_INT16, 2), G(4, 2)},
     {0, 2},
     1,
     2},
    // areas and types
    {"other area is skipped", false, false, 0, 32, false, {S(4, 1), S(3, 2), S(4, 2)}, {0, 2}, 1, 2},
    {"type the protocol cannot carry is skipped",
     false,
     false,
     0,
     32,
     false,
     {S(4, 1), S(4, 2, ND_FLOAT64), S(4, 2)},
     {0, 2},
     1,
     2},
    {"finished nodes are skipped",
     false,
     false,
     0,
     32,
     false,
     {S(4, 1), {1, 4, 2, ND_INT16, false, ND_READOK}, S(4, 2)},
     {0, 2},
     1,
     2},
    // sorting
    {"nodes are sorted by address", false, true, 5, 32, false, {S(4, 20), S(4, 10), S(4, 15)}, {1, 2, 0}, 10, 20},
    {"run starts at the lowest address", false, false, 0, 32, false, {S(4, 20), S(4, 10)}, {1}, 10, 10},
    // bits: G = 16 in RtuBus, 1 in AsciiBus
    {"rtu bits join within 16 x gap", false, false, 0, 32, false, {S(1, 1, ND_BIT), S(1, 17, ND_BIT)}, {0, 1}, 1, 17},
    {"rtu bits beyond 16 x gap", false, false, 0, 32, false, {S(1, 1, ND_BIT), S(1, 18, ND_BIT)}, {0}, 1, 1},
    {"ascii bits need neighbours with merge off",
     true,
     false,
     0,
     32,
     false,
     {S(1, 1, ND_BIT), S(1, 3, ND_BIT)},
     {0},
     1,
     1},
    {"ascii bits merge across the gap", true, true, 5, 32, false, {S(1, 1, ND_BIT), S(1, 7, ND_BIT)}, {0, 1}, 1, 7},
    {"bit span is block x 16",
     false,
     true,
     5,
     2,
     false,
     {S(1, 1, ND_BIT), S(1, 32, ND_BIT), S(1, 33, ND_BIT)},
     {0, 1},
     1,
     32},
    // writes
    {"ungrouped write is alone", false, false, 0, 32, true, {S(4, 1), G(4, 2)}, {0}, 1, 1},
    {"grouped register writes join when adjacent",
     false,
     false,
     0,
     32,
     true,
     {G(4, 1), G(4, 2, ND_INT32), G(4, 4)},
     {0, 1, 2},
     1,
     4},
    {"grouped write with a hole stops", false, true, 5, 32, true, {G(4, 1), G(4, 3)}, {0}, 1, 1},
    {"single-register area never joins", false, false, 0, 32, true, {G(6, 1), G(6, 2)}, {0}, 1, 1},
    {"coil writes join in area 5",
     false,
     false,
     0,
     32,
     true,
     {G(5, 3, ND_BIT), G(5, 1, ND_BIT), G(5, 2, ND_BIT)},
     {1, 2, 0},
     1,
     3},
    {"area 1 coil writes stay single", false, false, 0, 32, true, {G(1, 1, ND_BIT), G(1, 2, ND_BIT)}, {0}, 1, 1},
    {"ungrouped node ends a grouped write", false, false, 0, 32, true, {G(4, 1), S(4, 2), G(4, 2)}, {0}, 1, 1},
    {"write of another device is skipped",
     false,
     false,
     0,
     32,
     true,
     {G(4, 1), G(4, 2, ND_INT16, 2), G(4, 2)},
     {0, 2},
     1,
     2},
    {"register writes stop at 123", false, false, 0, 125, true, Run(4, 1, 125, ND_INT16, true), Indices(0, 123), 1,
     123},
    // overlapping writes must not widen the request over registers nobody supplies
    {"overlapping write covers its run only", false, false, 0, 32, true, {G(4, 11), G(4, 10, ND_INT32)}, {0}, 11, 11},
};

class Planner : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Planner, BuildsTheBatch) {
    const PlanCase& c = GetParam();
    const SerialProtocol& proto = c.ascii ? modbus::AsciiProtocol() : modbus::RtuProtocol();
    NodeList list;
    for (const NodeSpec& s : c.nodes) list.Add(s, testing::FakeDevice(s.devId));
    // FirstWaiting picks the node the planner starts from, passing over nodes whose status is
    // already set, as the finished-nodes case relies on.
    NdItemNode* head = FirstWaiting(list.head());
    ASSERT_NE(head, nullptr);
    Batch b;
    // MakeSettings passes merge, gap and block straight in, not through AddPort's text parameters.
    Plan(head, c.write, proto.rules(MakeSettings(c.merge, c.gap, c.block)), proto.plan, b);
    std::vector<size_t> got;
    // Batch nodes are mapped back to list indices, so the order the planner sorted them into is
    // compared too.
    for (size_t i = 0; i < b.count; ++i) got.push_back(list.IndexOf(b.nodes[i]));
    EXPECT_EQ(got, c.batch);
    EXPECT_EQ(b.first, c.first);
    EXPECT_EQ(b.last, c.last);
    for (size_t i = 0; i < list.size(); ++i) {
        bool in = std::find(c.batch.begin(), c.batch.end(), i) != c.batch.end();
        // A taken node must be ND_INPROCESS and every other node must keep the status it was
        // given.
        EXPECT_EQ(list[i].status, in ? uint16_t(ND_INPROCESS) : c.nodes[i].status) << "node " << i;
    }
}

// The requests that serve a whole list, one planner call after the other, as the port's
// calls would make them: device, area, first and last address of each, in sorted order.
using Requests = std::vector<std::tuple<uint16_t, uint16_t, uint32_t, uint32_t>>;

// Drain does what a port's calls would do: take the first waiting node, plan from it, finish the
// batch, and repeat until nothing waits.
Requests Drain(const PlanCase& c, const std::vector<NodeSpec>& nodes) {
    const SerialProtocol& proto = c.ascii ? modbus::AsciiProtocol() : modbus::RtuProtocol();
    const PlanRules rules = proto.rules(MakeSettings(c.merge, c.gap, c.block));
    NodeList list;
    for (const NodeSpec& s : nodes) list.Add(s, testing::FakeDevice(s.devId));
    Requests got;
    Batch b;
    for (NdItemNode* head; (head = FirstWaiting(list.head()));) {
        // A head the protocol cannot serve is marked failed, so the next FirstWaiting moves past
        // it.
        if (!proto.plan.servable(head, c.write)) {
            head->status = ND_READFAIL;
            continue;
        }
        Plan(head, c.write, rules, proto.plan, b);
        got.emplace_back(b.nodes[0]->desc->devId, b.area, b.first, b.last);
        // Marking the batch done is what lets FirstWaiting advance; without it the loop would plan
        // from the same head forever.
        for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = ND_READOK;
    }
    // Sorting makes the comparison independent of the order in which requests were issued.
    std::sort(got.begin(), got.end());
    return got;
}

// Where the list's order carries meaning (a change of the grouped flag, or of the device in
// an ungrouped list, ends a walk), a shuffled list is another list.
bool OrderFree(const std::vector<NodeSpec>& nodes) {
    // A list is order-free only if every node has the first node's grouped flag and, when
    // ungrouped, its device as well.
    for (const NodeSpec& s : nodes)
        if (s.grouped != nodes[0].grouped || (!s.grouped && s.devId != nodes[0].devId)) return false;
    return true;
}

TEST_P(Planner, SameRequestsWhateverTheQueueOrder) {
    const PlanCase& c = GetParam();
    if (!OrderFree(c.nodes)) GTEST_SKIP() << "the order of this list is part of the case";
    const Requests want = Drain(c, c.nodes);
    // The fixed seed gives the same twenty shuffles on every run.
    std::mt19937 rng(1);
    for (int round = 0; round < 20; ++round) {
        std::vector<NodeSpec> shuffled = c.nodes;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        ASSERT_EQ(Drain(c, shuffled), want) << "shuffle " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Planner, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // Case names contain spaces and symbols; each non-alphanumeric character becomes an underscore
    // so that gtest accepts the name.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace nd::drv
