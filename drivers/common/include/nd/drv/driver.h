// What every driver plug-in shares, serial or not: the port settings of NdAddPort's texts,
// what a request expects of its answer and the receive state its scanner works on, the
// host callbacks, the small helpers of the entry points, and the export block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nd/drv/convert.h"
#include "nd/drv/planner.h"
#include "nd/ndriver.h"

namespace nd::drv {

inline constexpr size_t kTxBufferSize = 1024;
inline constexpr size_t kRxBufferSize = 1024;
inline constexpr uint32_t kDefaultTimeOut = 3000;  // until NdOpenPort gives one
inline constexpr size_t kNameChars = 31;            // of a port's or a device's name

struct PortSettings {
    bool merge = false;
    int64_t gap = 1;  // stored form: gap + 1 with merging on, else 1
    int32_t block = 32;
    ByteOrder order = ByteOrder::B1234;
};

// The settings of NdAddPort's texts: the gap is stored as given + 1 with merging on and
// as 1 with merging off, so that with merging off only neighbouring addresses join.
PortSettings MakeSettings(bool merge, int32_t gap, int32_t block, ByteOrder order = ByteOrder::B1234);

// What a request expects of its answer; filled by the protocol's builder.
struct Request {
    uint8_t station = 0;
    uint8_t function = 0;
    size_t answerLength = 0;     // complete answer in the protocol's binary form
    uint16_t address = 0;        // protocol address, for the echo check
    uint16_t quantity = 0;       // quantity, or the written value of a single write
    size_t dataBytes = 0;        // data bytes a read answer must carry
    uint16_t transactionId = 0;  // TCP: the answer must carry the same
    char code[2] = {0, 0};       // text protocols: the command code the answer must echo
};

struct RxState {
    uint8_t buf[kRxBufferSize];
    size_t len = 0;
};

// An accepted answer in binary form, and how many bytes were buffered when it was taken.
struct Answer {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t received = 0;
};

enum class Scan { Wait, Accept, Reject };

// Host callbacks, one record per library, safe to read from every port thread. The host
// context is the one the port was opened with.
void SetHostHelper(const NdHostHelper* helper);
bool HasHostHelper();
void Trace(void* hostContext, const uint8_t* bytes, size_t n, const char16_t* tag);
void Message(void* hostContext, const char16_t* text, const char16_t* tag, int32_t level);

// The texts of a null-terminated parameter list (0 for none).
size_t ParamCount(const char16_t* const* params);
// Keeps at most kNameChars characters of src (null reads as empty) and the terminator.
void CopyName(char16_t (&dst)[kNameChars + 1], const char16_t* src);
// Every node of the batch, or of a whole list, gets status; the list form returns status,
// or 0 for an empty list, as NdProcess reports it.
void SetAll(Batch& b, uint16_t status);
int32_t SetAll(NdItemNode* list, uint16_t status);
// The first node still waiting, writes before reads; write tells which list it is from.
NdItemNode* NextHead(NdItemNode* readList, NdItemNode* writeList, bool& write);

// The head of the next batch, writes first; null when nothing waits. A head the port cannot
// serve (no device, a device of another port, a node the protocol cannot carry) gets its
// final status at once, since left at 0 it would stay first in its list and stall the
// port: then null with that status in failed. Device is the driver's device record, whose
// member port points to the driver's port record.
template <class Device>
NdItemNode* TakeHead(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList,
                     bool (*servable)(const NdItemNode*, bool), bool& write, int32_t& failed);

// A driver's own port or device object behind the opaque handle types of the interface.
template <class T>
NdPortHandle PortHandle(T* p) {
    return reinterpret_cast<NdPortHandle>(p);
}
template <class T>
NdDeviceHandle DeviceHandle(T* d) {
    return reinterpret_cast<NdDeviceHandle>(d);
}
template <class T>
T* FromHandle(NdPortHandle h) {
    return reinterpret_cast<T*>(h);
}
template <class T>
T* FromHandle(NdDeviceHandle h) {
    return reinterpret_cast<T*>(h);
}

// The device entry points of a driver with nothing to do per device; a driver that has
// derives from this and declares its own.
struct DriverBase {
    static int32_t OpenDevice(NdDeviceHandle device) { return device ? 1 : 0; }
    static void CloseDevice(NdDeviceHandle) {}
};

template <class Device>
NdItemNode* TakeHead(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList,
                     bool (*servable)(const NdItemNode*, bool), bool& write, int32_t& failed) {
    failed = 0;
    NdItemNode* head = NextHead(readList, writeList, write);
    if (!head) return nullptr;
    const NdVarDesc* d = head->desc;
    const Device* dev = d ? FromHandle<const Device>(d->device) : nullptr;
    if (!dev || PortHandle(dev->port) != port || !servable(head, write)) {
        head->status = write ? ND_WRITEFAIL : ND_READFAIL;
        failed = head->status;
        return nullptr;
    }
    return head;
}

}  // namespace nd::drv

// Defines the ten exported entry points of a driver library over DRIVER, a type whose
// static members AddPort, DeletePort, AddDevice, DeleteDevice, OpenPort, ClosePort,
// OpenDevice, CloseDevice and Process have the shapes of the entry points (functions or
// constexpr function pointers). NdGetHelper is the same in every driver.
#define ND_DRIVER_EXPORTS(DRIVER)                                                                        \
    extern "C" {                                                                                         \
    ND_DRIVER_EXPORT NdPortHandle NdAddPort(const char16_t* name, const char16_t* const* params) {       \
        return DRIVER::AddPort(name, params);                                                            \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdDeletePort(NdPortHandle port) { DRIVER::DeletePort(port); }                  \
    ND_DRIVER_EXPORT NdDeviceHandle NdAddDevice(NdPortHandle port, const char16_t* name,                 \
                                                const char16_t* const* params) {                         \
        return DRIVER::AddDevice(port, name, params);                                                    \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdDeleteDevice(NdDeviceHandle device) { DRIVER::DeleteDevice(device); }        \
    ND_DRIVER_EXPORT int32_t NdOpenPort(NdPortHandle port, const void* params) {                         \
        return DRIVER::OpenPort(port, params);                                                           \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdClosePort(NdPortHandle port) { DRIVER::ClosePort(port); }                    \
    ND_DRIVER_EXPORT int32_t NdOpenDevice(NdDeviceHandle device) { return DRIVER::OpenDevice(device); }  \
    ND_DRIVER_EXPORT void NdCloseDevice(NdDeviceHandle device) { DRIVER::CloseDevice(device); }          \
    ND_DRIVER_EXPORT int32_t NdProcess(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) { \
        return DRIVER::Process(port, readList, writeList);                                               \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdGetHelper(const NdHostHelper* helper) { nd::drv::SetHostHelper(helper); }    \
    }
