// The common frame of the serial drivers: port and device objects, parameter rules,
// one complete transaction per NdProcess call (writes first), the attempt loop with its
// time-outs and retries, and the host callbacks. A protocol plugs in through one const
// SerialProtocol table; the frame never asks which protocol it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nd/drv/convert.h"
#include "nd/drv/planner.h"
#include "nd/ndriver.h"
#include "nd/serial.h"

namespace nd::drv {

inline constexpr size_t kTxBufferSize = 1024;
inline constexpr size_t kRxBufferSize = 1024;
inline constexpr size_t kReadChunk = 512;  // at most this much per read of the line
inline constexpr int kPollStepMs = 5;      // the receive loop's step
inline constexpr uint32_t kDefaultTimeOut = 3000;
inline constexpr size_t kNameChars = 31;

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
    size_t answerLength = 0;  // complete answer in the protocol's binary form
    uint16_t address = 0;     // protocol address, for the echo check
    uint16_t quantity = 0;    // quantity, or the written value of a single write
    size_t dataBytes = 0;     // data bytes a read answer must carry
    uint16_t transactionId = 0;  // TCP: the answer must carry the same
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

struct SerialProtocol;

}  // namespace nd::drv

struct NdPortObject {
    const nd::drv::SerialProtocol* proto = nullptr;
    char16_t name[nd::drv::kNameChars + 1] = {};
    nd::drv::PortSettings settings;
    NdSerialPortParams line{};  // copied by NdOpenPort; hostContext passed back
    nd::SerialPort serial;
    std::string pendingWarning;  // from opening, sent once the callbacks are known
    uint8_t tx[nd::drv::kTxBufferSize];
    size_t txLen = 0;
    nd::drv::RxState rx;
    uint8_t answer[nd::drv::kRxBufferSize];
    NdItemNode* readList = nullptr;
    NdItemNode* writeList = nullptr;
};

struct NdDeviceObject {
    NdPortObject* port = nullptr;
    char16_t name[nd::drv::kNameChars + 1] = {};
    uint8_t station = 0;
};

namespace nd::drv {

struct SerialProtocol {
    const char16_t* txTag;
    const char16_t* rxTag;
    int32_t sendFailLevel;
    int32_t timeoutLevel;  // 0: a time-out passes silently
    int paramCount;        // NdAddPort texts
    bool hasByteOrder;     // the fourth text is a byte order
    bool (*stationValid)(int32_t station);
    PlanRules (*rules)(const PortSettings& s);
    PlanProtocol plan;
    const void* ctx;  // handed back to the functions below
    // Writes the request into out; 0 when the builder refuses the batch.
    size_t (*build)(const void* ctx, const Batch& b, uint8_t station, const PortSettings& s, Request& req, uint8_t* out,
                    size_t cap);
    // Looks for the answer in rx after new bytes came; may move or drop bytes of rx.
    Scan (*scan)(const void* ctx, RxState& rx, const Request& req, uint8_t* scratch, size_t cap, Answer& out);
    // Checks an accepted answer; false (after its message) fails the transaction at once.
    bool (*check)(const void* ctx, NdPortObject& port, const Batch& b, const Request& req, const Answer& a);
    // Sets every batch node to READOK with its value or READFAIL.
    void (*unpack)(const void* ctx, Batch& b, const Request& req, const Answer& a, const PortSettings& s);
};

// Host callbacks, one record per library, safe to read from every port thread.
void SetHostHelper(const NdHostHelper* helper);
void Trace(const NdPortObject& port, const uint8_t* bytes, size_t n, const char16_t* tag);
void Message(const NdPortObject& port, const char16_t* text, const char16_t* tag, int32_t level);
// The same for a port of another kind, by the host context it was opened with.
void Trace(void* hostContext, const uint8_t* bytes, size_t n, const char16_t* tag);

// The entry points of a serial driver, for the protocol given.
NdPortHandle AddPort(const SerialProtocol& proto, const char16_t* name, const char16_t* const* params);
void DeletePort(NdPortHandle port);
NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params);
void DeleteDevice(NdDeviceHandle device);
int32_t OpenPort(NdPortHandle port, const void* params);
void ClosePort(NdPortHandle port);
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList);

// One transaction for a planned batch: the nodes end READOK/READFAIL or WRITEOK/WRITEFAIL.
// Returns the OR of their codes.
int32_t RunTransaction(NdPortObject& port, Batch& b);

}  // namespace nd::drv

// Defines the ten exported entry points of a serial driver library over its protocol table.
#define ND_SERIAL_DRIVER_EXPORTS(PROTO)                                                                  \
    extern "C" {                                                                                         \
    ND_DRIVER_EXPORT NdPortHandle NdAddPort(const char16_t* name, const char16_t* const* params) {       \
        return nd::drv::AddPort(PROTO, name, params);                                                    \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdDeletePort(NdPortHandle port) { nd::drv::DeletePort(port); }                 \
    ND_DRIVER_EXPORT NdDeviceHandle NdAddDevice(NdPortHandle port, const char16_t* name,                 \
                                                const char16_t* const* params) {                         \
        return nd::drv::AddDevice(port, name, params);                                                   \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdDeleteDevice(NdDeviceHandle device) { nd::drv::DeleteDevice(device); }       \
    ND_DRIVER_EXPORT int32_t NdOpenPort(NdPortHandle port, const void* params) {                         \
        return nd::drv::OpenPort(port, params);                                                          \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdClosePort(NdPortHandle port) { nd::drv::ClosePort(port); }                   \
    ND_DRIVER_EXPORT int32_t NdOpenDevice(NdDeviceHandle device) { return device ? 1 : 0; }              \
    ND_DRIVER_EXPORT void NdCloseDevice(NdDeviceHandle) {}                                               \
    ND_DRIVER_EXPORT int32_t NdProcess(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) { \
        return nd::drv::Process(port, readList, writeList);                                              \
    }                                                                                                    \
    ND_DRIVER_EXPORT void NdGetHelper(const NdHostHelper* helper) { nd::drv::SetHostHelper(helper); }    \
    }
