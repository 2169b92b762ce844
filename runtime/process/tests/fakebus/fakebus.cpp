// A driver plug-in for the port tests: answers every node at once (or fails, or hangs)
// as the test sets it through FakeBusState.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fakebus.h"
#include "nd/ndriver.h"

namespace {
fakebus::State g_state;
// A port's opening results come from its parameters "OpenPort=0" and "OpenDevice=0".
struct Obj {
    int openPort = 1, openDevice = 1;
    void* host = nullptr;  // the context the callbacks get back
    std::u16string name;
};
Obj* g_lastPort = nullptr;
std::atomic<const NdHostHelper*> g_helper{nullptr};
}  // namespace

extern "C" {
ND_DRIVER_EXPORT fakebus::State* FakeBusState() { return &g_state; }
ND_DRIVER_EXPORT NdPortHandle NdAddPort(const char16_t*, const char16_t* const* params) {
    auto* o = new Obj;
    for (; params && *params; ++params) {
        const std::u16string p(*params);
        if (p == u"OpenPort=0") o->openPort = 0;
        if (p == u"OpenDevice=0") o->openDevice = 0;
    }
    g_lastPort = o;
    return reinterpret_cast<NdPortHandle>(o);
}
ND_DRIVER_EXPORT void NdDeletePort(NdPortHandle p) { delete reinterpret_cast<Obj*>(p); }
ND_DRIVER_EXPORT NdDeviceHandle NdAddDevice(NdPortHandle port, const char16_t* name, const char16_t* const*) {
    auto* o = new Obj;
    if (name) o->name = name;
    o->openDevice = reinterpret_cast<Obj*>(port)->openDevice;
    return reinterpret_cast<NdDeviceHandle>(o);
}
ND_DRIVER_EXPORT void NdDeleteDevice(NdDeviceHandle d) { delete reinterpret_cast<Obj*>(d); }
#ifndef FAKEBUS_NO_OPEN
ND_DRIVER_EXPORT int32_t NdOpenPort(NdPortHandle p, const void* params) {
    auto* o = reinterpret_cast<Obj*>(p);
    o->host = static_cast<const NdNetPortParams*>(params)->hostContext;
    return o->openPort;
}
ND_DRIVER_EXPORT void NdClosePort(NdPortHandle) {}
ND_DRIVER_EXPORT int32_t NdOpenDevice(NdDeviceHandle d) { return reinterpret_cast<Obj*>(d)->openDevice; }
ND_DRIVER_EXPORT void NdCloseDevice(NdDeviceHandle) {}
#endif
// The host keeps the record for the run.
ND_DRIVER_EXPORT void NdGetHelper(const NdHostHelper* h) { g_helper = h; }
// A short message is only recorded, under the device it was given to.
ND_DRIVER_EXPORT int32_t NdSmsSend(NdDeviceHandle d, const char16_t* target, const char16_t* text) {
    std::lock_guard<std::mutex> g(g_state.smsMutex);
    g_state.sms.push_back(reinterpret_cast<Obj*>(d)->name + u"|" + (target ? target : u"") + u"|" + (text ? text : u""));
    return 1;
}
ND_DRIVER_EXPORT int32_t NdEnableDevice(NdDeviceHandle, int32_t) { return ++g_state.enableCalls; }
ND_DRIVER_EXPORT int32_t NdProcess(NdPortHandle port, NdItemNode* reads, NdItemNode* writes) {
    ++g_state.inProcess;
    void* host = reinterpret_cast<Obj*>(port)->host;
    const NdHostHelper* helper = g_helper;
    // A read's request on the wire: its address, low byte first.
    for (NdItemNode* n = reads; helper && n; n = n->next) {
        const uint8_t a[2] = {uint8_t(n->desc->address), uint8_t(n->desc->address >> 8)};
        if (!n->status) helper->trace(host, a, 2, u"FakeBus Tx", 0);
    }
    if (helper && reads && g_state.mode == fakebus::kFailReads) helper->message(host, u"Receive timeout.", u"FakeBus Rx", 5);
    while (g_state.mode == fakebus::kStuck) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int32_t r = 0;
    for (NdItemNode* n = reads; n; n = n->next) {
        if (n->status) continue;
        const uint32_t a = n->desc->address % 64;
        ++g_state.reads;
        ++g_state.readsAt[a];
        if (g_state.mode == fakebus::kFailReads) {
            n->status = ND_READFAIL;
        } else {
            n->value.bits = g_state.base + a;
            n->status = ND_READOK;
        }
        r |= n->status;
    }
    for (NdItemNode* n = writes; n; n = n->next) {
        if (n->status) continue;
        ++g_state.writes;
        if (n->grouped) ++g_state.groupedWrites;
        g_state.written[n->desc->address % 64] = n->value.bits;
        n->status = g_state.mode == fakebus::kFailWrites ? ND_WRITEFAIL : ND_WRITEOK;
        r |= n->status;
    }
    --g_state.inProcess;
    return r;
}
}
