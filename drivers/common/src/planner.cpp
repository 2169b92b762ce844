#include "nd/drv/planner.h"

#include <algorithm>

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
    const bool bits = proto.isBitArea(area);
    out.count = 0;
    out.area = area;
    out.write = write;
    out.bits = bits;
    out.nodes[out.count++] = head;
    const size_t cap = std::min(rules.maxNodes, Batch::kMaxNodes);

    int64_t lo = NodeAddress(head), hi = NodeLastAddress(head, bits);
    int64_t span = 0;
    bool walk = !rules.single && cap > 1;
    if (write) {
        if (bits) {
            walk = walk && head->grouped && rules.bitWriteArea == area;
            span = rules.bitWriteSpan;
        } else {
            walk = walk && head->grouped && rules.regWriteArea == area;
            span = rules.regWriteSpan;
        }
    } else {
        span = bits ? rules.bitReadSpan : rules.regReadSpan;
    }

    for (NdItemNode* n = head->next; walk && n && out.count < cap; n = n->next) {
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
        int64_t nlo = std::min<int64_t>(lo, NodeAddress(n));
        int64_t nhi = std::max<int64_t>(hi, NodeLastAddress(n, bits));
        if (nhi - nlo >= span) continue;
        lo = nlo;
        hi = nhi;
        out.nodes[out.count++] = n;
    }

    // Sort bits by address, registers by the address after their last register, then keep
    // the leading run in which each node follows the one before closely enough.
    auto key = [bits](const NdItemNode* n) { return bits ? int64_t(NodeAddress(n)) : NodeAddress(n) + Registers(n); };
    std::stable_sort(out.nodes, out.nodes + out.count,
                     [&](const NdItemNode* a, const NdItemNode* b) { return key(a) < key(b); });
    size_t run = 1;
    for (; run < out.count; ++run) {
        const NdItemNode* prev = out.nodes[run - 1];
        const NdItemNode* next = out.nodes[run];
        int64_t pa = NodeAddress(prev), na = NodeAddress(next);
        bool joins;
        if (write)
            joins = bits ? na == pa + 1 : na == pa + Registers(prev);
        else
            joins = bits ? na <= pa + rules.gap * rules.bitGapFactor
                         : na <= int64_t(NodeLastAddress(prev, false)) + rules.gap;
        if (!joins) break;
    }
    out.count = run;
    // The request covers the run alone: a write must never carry registers or bits that no
    // node of the run supplies.
    out.first = NodeAddress(out.nodes[0]);
    out.last = NodeLastAddress(out.nodes[0], bits);
    for (size_t i = 0; i < out.count; ++i) {
        out.first = std::min(out.first, NodeAddress(out.nodes[i]));
        out.last = std::max(out.last, NodeLastAddress(out.nodes[i], bits));
        out.nodes[i]->status = ND_INPROCESS;
    }
}

}  // namespace nd::drv
