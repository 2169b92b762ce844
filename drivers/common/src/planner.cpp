#include "nd/drv/planner.h"

#include <algorithm>
#include <vector>

namespace nd::drv {

uint32_t NodeAddress(const NdItemNode* n) { return n->desc->address & 0xFFFFu; }

uint32_t NodeLastAddress(const NdItemNode* n, bool bits) {
    uint32_t a = NodeAddress(n);
    if (bits) return a;
    int regs = NdDataTypeRegisters(n->desc->dataType);
    return regs > 0 ? a + uint32_t(regs) - 1 : a;
}

NdItemNode* FirstWaiting(NdItemNode* list) {
    for (NdItemNode* n = list; n; n = n->next)
        if (n->status == 0) return n;
    return nullptr;
}

namespace {

bool SameDevice(const NdItemNode* a, const NdItemNode* b) {
    return a->desc->devId == b->desc->devId && a->desc->device == b->desc->device;
}

int64_t Registers(const NdItemNode* n) { return std::max(1, NdDataTypeRegisters(n->desc->dataType)); }

}  // namespace

void Plan(NdItemNode* head, bool write, const PlanRules& rules, const PlanProtocol& proto, Batch& out) {
    const uint16_t area = head->desc->area;
    const bool units = rules.unitArea != 0 && area == rules.unitArea;
    const bool bits = proto.isBitArea(area) || units;  // how addresses are counted
    out.count = 0;
    out.area = area;
    out.write = write;
    out.bits = proto.isBitArea(area);
    const size_t cap = std::min(rules.maxNodes, Batch::kMaxNodes);
    auto inRange = [area](uint16_t firstArea, uint16_t lastArea) {
        return firstArea != 0 && area >= firstArea && area <= std::max(firstArea, lastArea);
    };

    int64_t span = 0;
    const int64_t gapFactor = units ? 1 : rules.bitGapFactor;
    bool walk = !rules.single && cap > 1;
    if (write) {
        if (bits && !units) {
            walk = walk && head->grouped && inRange(rules.bitWriteArea, rules.bitWriteAreaLast);
            span = rules.bitWriteSpan;
        } else {
            walk = walk && head->grouped && inRange(rules.regWriteArea, rules.regWriteAreaLast);
            span = units ? rules.unitSpan : rules.regWriteSpan;
        }
    } else {
        span = units ? rules.unitSpan : bits ? rules.bitReadSpan : rules.regReadSpan;
    }

    // Every node that may join, whatever its address: a window taken around the nodes met
    // first would depend on the order they were queued in, and a shuffled list would need
    // more requests than a sorted one.
    struct Joined {
        int64_t key;
        size_t seq;
        NdItemNode* node;
    };
    thread_local std::vector<Joined> joined;
    joined.clear();
    auto key = [bits](const NdItemNode* n) { return bits ? int64_t(NodeAddress(n)) : NodeAddress(n) + Registers(n); };
    joined.push_back({key(head), 0, head});
    for (NdItemNode* n = head->next; walk && n; n = n->next) {
        if (n->status != 0 || !n->desc) continue;
        if (write) {
            if (!n->grouped) break;
            if (n->desc->area != area || !SameDevice(n, head)) continue;
        } else {
            if (n->grouped != head->grouped) break;
            if (!SameDevice(n, head)) {
                if (!head->grouped) break;
                continue;
            }
            if (n->desc->area != area) continue;
        }
        if (!proto.servable(n, write)) continue;
        joined.push_back({key(n), joined.size(), n});
    }

    // Sort bits by address, registers by the address after their last register (equal keys
    // in list order), then keep the leading run in which each node follows the one before
    // closely enough and the whole stays within the span and the batch. The run is never
    // longer than the batch, so only that many nodes need to be in order.
    const size_t sorted = std::min(joined.size(), cap);
    std::partial_sort(joined.begin(), joined.begin() + long(sorted), joined.end(),
                      [](const Joined& a, const Joined& b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; });
    int64_t lo = NodeAddress(joined[0].node), hi = NodeLastAddress(joined[0].node, bits);
    size_t run = 1;
    for (; run < sorted; ++run) {
        const NdItemNode* prev = joined[run - 1].node;
        const NdItemNode* next = joined[run].node;
        int64_t pa = NodeAddress(prev), na = NodeAddress(next);
        bool joins;
        if (write)
            joins = bits ? na == pa + 1 : na == pa + Registers(prev);
        else
            joins = bits ? na <= pa + rules.gap * gapFactor
                         : na <= int64_t(NodeLastAddress(prev, false)) + rules.gap;
        const int64_t nlo = std::min<int64_t>(lo, na), nhi = std::max<int64_t>(hi, NodeLastAddress(next, bits));
        if (!joins || nhi - nlo >= span) break;
        lo = nlo;
        hi = nhi;
    }
    // The request covers the run alone: a write must never carry registers or bits that no
    // node of the run supplies.
    out.count = run;
    out.first = uint32_t(lo);
    out.last = uint32_t(hi);
    for (size_t i = 0; i < run; ++i) {
        out.nodes[i] = joined[i].node;
        out.nodes[i]->status = ND_INPROCESS;
    }
}

}  // namespace nd::drv
