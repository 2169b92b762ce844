// Request batching: joins the request nodes of a list into one protocol request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nd/ndriver.h"

namespace nd::drv {

// The limits of one driver, computed from the port's settings.
struct PlanRules {
    size_t maxNodes = 128;     // nodes per batch
    int64_t gap = 1;           // stored gap: given gap + 1 with merging on, else 1
    bool single = false;       // block size 1 or less: every node alone
    int64_t bitReadSpan = 0;   // a read joins while max - min address stays below this
    int64_t bitGapFactor = 1;  // G: bit reads join across gap x G addresses
    int64_t regReadSpan = 0;
    uint16_t bitWriteArea = 0;  // the area of joined bit writes, 0 for none
    int64_t bitWriteSpan = 0;
    uint16_t regWriteArea = 0;  // the area of joined register writes, 0 for none
    int64_t regWriteSpan = 0;
    // With the areas above: the last of a range of areas (0: that area alone).
    uint16_t bitWriteAreaLast = 0;
    uint16_t regWriteAreaLast = 0;
    // An area of 32-bit values counted one per address (FX's 32-bit counters): planned as
    // bits with G = 1 and this span for reads and joined writes, which it takes part in
    // when it lies in the register write range.
    uint16_t unitArea = 0;
    int64_t unitSpan = 0;
};

// What the planner asks of the protocol.
struct PlanProtocol {
    bool (*isBitArea)(uint16_t area);
    // False for a node the protocol cannot carry (area, data type, address, value).
    bool (*servable)(const NdItemNode* node, bool write);
};

struct Batch {
    static constexpr size_t kMaxNodes = 256;
    NdItemNode* nodes[kMaxNodes];
    size_t count = 0;
    uint16_t area = 0;
    uint32_t first = 0;  // addresses as the descriptors give them
    uint32_t last = 0;
    bool write = false;
    bool bits = false;
};

// The address of a node (low 16 bits) and the last address it covers.
uint32_t NodeAddress(const NdItemNode* n);
uint32_t NodeLastAddress(const NdItemNode* n, bool bits);

// The first node of a list still waiting (status 0); null when there is none.
NdItemNode* FirstWaiting(NdItemNode* list);

// Builds the batch that starts at head (which must be servable), marks its nodes
// INPROCESS and leaves every other node alone.
void Plan(NdItemNode* head, bool write, const PlanRules& rules, const PlanProtocol& proto, Batch& out);

}  // namespace nd::drv
