// The common frame of the serial drivers: port and device objects, parameter rules,
// one complete transaction per NdProcess call (writes first), the attempt loop with its
// time-outs and retries. A protocol plugs in through one const SerialProtocol table; the
// frame never asks which protocol it runs. Network drivers do not include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nd/drv/driver.h"
#include "nd/serial.h"

namespace nd::drv {

inline constexpr size_t kReadChunk = 512;  // at most this much per read of the line
inline constexpr int kPollStepMs = 5;      // the receive loop's step

struct SerialProtocol;

// What an attempt needs of the line: the port's serial port, or a stand-in that feeds
// scripted bytes (the fuzz target of the answer handling).
class Line {
public:
    virtual ~Line() = default;
    virtual void Purge() = 0;
    virtual bool Write(const uint8_t* data, size_t n, int timeoutMs) = 0;
    // Bytes read without waiting (0 for none), or -1.
    virtual long ReadAvailable(uint8_t* buf, size_t cap) = 0;
    virtual void WaitReadable(int ms) = 0;
};

}  // namespace nd::drv

// The serial drivers' records behind the handles of the interface.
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
    uint8_t mode = 0;  // HostBus: the PLC's operating mode as last checked, 0 until then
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
    // A protocol whose transaction is more than one request (null: RunTransaction).
    int32_t (*transact)(const void* ctx, NdPortObject& port, Batch& b, Line& line);
};

// The host callbacks with the port's host context.
inline void Trace(const NdPortObject& port, const uint8_t* bytes, size_t n, const char16_t* tag) {
    Trace(port.line.hostContext, bytes, n, tag);
}
inline void Message(const NdPortObject& port, const char16_t* text, const char16_t* tag, int32_t level) {
    Message(port.line.hostContext, text, tag, level);
}

// The entry points of a serial driver, for the protocol given.
NdPortHandle AddPort(const SerialProtocol& proto, const char16_t* name, const char16_t* const* params);
void DeletePort(NdPortHandle port);
NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params);
void DeleteDevice(NdDeviceHandle device);
int32_t OpenPort(NdPortHandle port, const void* params);
void ClosePort(NdPortHandle port);
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList);

// NdProcess over another line than the port's serial port.
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList, Line& line);

// One transaction for a planned batch over line: the nodes end READOK/READFAIL or
// WRITEOK/WRITEFAIL. Returns the OR of their codes.
int32_t RunTransaction(NdPortObject& port, Batch& b, Line& line);

// Sends the request in port.tx (txLen bytes) up to attempts times until a valid frame
// arrives; false when none did.
bool Exchange(NdPortObject& port, Line& line, const Request& req, int attempts, Answer& answer);

// A serial driver over the protocol table that Proto returns, for ND_DRIVER_EXPORTS: e.g.
// ND_DRIVER_EXPORTS(nd::drv::SerialDriver<&MyProtocol>). A protocol with work per device
// derives from it and declares its own OpenDevice and CloseDevice.
template <const SerialProtocol& (*Proto)()>
struct SerialDriver : DriverBase {
    static NdPortHandle AddPort(const char16_t* name, const char16_t* const* params) {
        return nd::drv::AddPort(Proto(), name, params);
    }
    static constexpr auto DeletePort = &nd::drv::DeletePort;
    static constexpr auto AddDevice = &nd::drv::AddDevice;
    static constexpr auto DeleteDevice = &nd::drv::DeleteDevice;
    static constexpr auto OpenPort = &nd::drv::OpenPort;
    static constexpr auto ClosePort = &nd::drv::ClosePort;
    static int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
        return nd::drv::Process(port, readList, writeList);
    }
};

}  // namespace nd::drv
