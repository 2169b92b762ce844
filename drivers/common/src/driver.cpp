/*
 * Holds the host callbacks in atomics so that port threads can read them while the UI thread sets
 * them. The rest are small helpers shared by the drivers: building port settings, counting and
 * copying parameters, spreading one status over a batch or a list, and picking the next item to
 * serve with writes ahead of reads.
 */
#include "nd/drv/driver.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "nd/ustring.h"

namespace nd::drv {

namespace {

// Written by NdGetHelper on the UI thread while port threads may already run.
std::atomic<NdTraceFn> g_trace{nullptr};
std::atomic<NdMessageFn> g_message{nullptr};

}  // namespace

// A null helper clears both callbacks, and after that Trace and Message do nothing.
void SetHostHelper(const NdHostHelper* helper) {
    g_trace.store(helper ? helper->trace : nullptr, std::memory_order_release);
    g_message.store(helper ? helper->message : nullptr, std::memory_order_release);
}

// Only the message callback is tested; the trace callback may be absent even when this returns
// true.
bool HasHostHelper() { return g_message.load(std::memory_order_acquire) != nullptr; }

void Trace(void* hostContext, const uint8_t* bytes, size_t n, const char16_t* tag) {
    if (NdTraceFn f = g_trace.load(std::memory_order_acquire)) f(hostContext, bytes, int32_t(n), tag, 0);
}

void Message(void* hostContext, const char16_t* text, const char16_t* tag, int32_t level) {
    if (NdMessageFn f = g_message.load(std::memory_order_acquire)) f(hostContext, text, tag, level);
}

PortSettings MakeSettings(bool merge, int32_t gap, int32_t block, ByteOrder order) {
    PortSettings s;
    s.merge = merge;
    // With merging the gap is stored plus one, and a negative gap counts as 0: gap 3 gives 4.
    // Without merging it is 1.
    s.gap = merge ? int64_t(std::max(0, gap)) + 1 : 1;
    s.block = block;
    s.order = order;
    return s;
}

// Counts entries up to the null terminator; a null array counts 0.
size_t ParamCount(const char16_t* const* params) {
    size_t n = 0;
    if (params)
        while (params[n]) ++n;
    return n;
}

// Copies at most kNameChars characters and always terminates the name; a null source gives an
// empty name.
void CopyName(char16_t (&dst)[kNameChars + 1], const char16_t* src) {
    const size_t n = src ? std::min(StrLen16(src), kNameChars) : 0;
    if (n) std::memcpy(dst, src, n * sizeof(char16_t));
    dst[n] = 0;
}

void SetAll(Batch& b, uint16_t status) {
    for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = status;
}

// Returns the status when the list has any node, otherwise 0.
int32_t SetAll(NdItemNode* list, uint16_t status) {
    for (NdItemNode* n = list; n; n = n->next) n->status = status;
    return list ? status : 0;
}

// Any waiting write is served before reads; `write` tells the caller which list the head came
// from.
NdItemNode* NextHead(NdItemNode* readList, NdItemNode* writeList, bool& write) {
    write = true;
    if (NdItemNode* head = FirstWaiting(writeList)) return head;
    write = false;
    return FirstWaiting(readList);
}

}  // namespace nd::drv
