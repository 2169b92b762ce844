// PpiBus: the PPI master of S7-200 PLCs. Each device collects up to five S7 items into one
// request and runs a small state machine across NdProcess calls (send, short acknowledge,
// poll, data): a call goes on through the states as far as what has arrived lets it and
// returns when it has to wait for the line, so that the port thread calls again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nd/drv/driver.h"
#include "nd/drv/frame.h"
#include "nd/serial.h"

namespace nd::drv::ppi {

inline constexpr size_t kMaxItems = 5;
inline constexpr size_t kMaxFrame = 255 + 6;  // LE is one byte
inline constexpr size_t kMaxPdu = 240;        // what an S7-200 takes and gives in one PDU
inline constexpr uint8_t kSd1 = 0x10, kSd2 = 0x68, kSc = 0xE5, kEd = 0x16;
inline constexpr int16_t kMinFailTimes = 3;
inline constexpr uint32_t kMinTimeOut = 30;

enum Area : uint8_t {
    AREA_S = 0x04,
    AREA_SM = 0x05,
    AREA_AI = 0x06,
    AREA_AQ = 0x07,
    AREA_C = 0x1E,
    AREA_T = 0x1F,
    AREA_HC = 0x20,
    AREA_I = 0x81,
    AREA_Q = 0x82,
    AREA_M = 0x83,
    AREA_V = 0x84,
};

struct AreaRow {
    uint8_t code;
    bool bitAddress;  // the VarDesc address counts bits (byte × 8 + bit)
};
// The row of a VarDesc area 1..9; null for any other.
const AreaRow* RowOf(uint16_t area);

enum State : uint8_t { kIdle = 0, kWaitData = 1, kWaitAck = 2, kPoll = 3 };
enum class Collect : uint8_t { None, Reads, Writes };

struct Item {
    uint16_t area = 0;
    uint32_t first = 0;  // bit addresses, last inclusive
    uint32_t last = 0;
    uint8_t data[4] = {};
    std::vector<NdItemNode*> nodes;
};

struct Port;

struct Device {
    size_t index = 0;
    char16_t name[kNameChars + 1] = {};
    uint8_t station = 0;
    Port* port = nullptr;
    Collect collect = Collect::None;
    Item items[kMaxItems];
    size_t itemCount = 0;
    size_t pdu = 0;  // the larger PDU of request and answer, exact
    State state = kIdle;
    int retries = 0;
    std::chrono::steady_clock::time_point start{};
    uint8_t frame[kMaxFrame] = {};
    size_t frameLen = 0;
    uint8_t rx[kMaxFrame] = {};  // the longest frame fits
    size_t rxLen = 0;
};

struct Port {
    char16_t name[kNameChars + 1] = {};
    std::vector<Device*> devices;  // a deleted device leaves an empty slot
    Device* current = nullptr;
    SerialPort serial;
    bool open = false;
    void* host = nullptr;
    int16_t failTimes = kMinFailTimes;
    uint32_t timeOut = kMinTimeOut;
    uint32_t comDelay = 0;
    Line* line = nullptr;  // during NdProcess: the serial port, or a stand-in of a test
};

// Whether a node can go into a request at all (area, data type, address).
bool Servable(const NdItemNode* n, bool write);
// Adds a node to the device's request; false when it must wait for the next one.
bool AddNode(Device& d, NdItemNode* n, bool write);
// The request frame (SD2) of the device's items; its length.
size_t BuildRequest(const Device& d, uint16_t pduRef, uint8_t* out);
// The poll frame (SD1).
void PollFrame(uint8_t station, uint8_t out[6]);
uint8_t Fcs(const uint8_t* data, size_t n);
uint16_t NextPduRef();

enum class Rx { Nothing, Incomplete, Bad, Ack, Sd1, Data };
// Classifies what the device's receive buffer holds while waiting for the acknowledge
// (ack) or for the data; drops leading bytes, empties the buffer of a bad frame.
Rx Classify(Device& d, bool ack);
// Values of a data frame into the nodes; the OR of the codes set.
int32_t Complete(Device& d);

NdPortHandle AddPort(const char16_t* name, const char16_t* const* params);
void DeletePort(NdPortHandle port);
NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params);
void DeleteDevice(NdDeviceHandle device);
int32_t OpenPort(NdPortHandle port, const void* params);
void ClosePort(NdPortHandle port);
int32_t OpenDevice(NdDeviceHandle device);
void CloseDevice(NdDeviceHandle device);
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList);
// NdProcess over another line than the port's serial port.
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList, Line& line);

struct Driver {
    static constexpr auto AddPort = &ppi::AddPort;
    static constexpr auto DeletePort = &ppi::DeletePort;
    static constexpr auto AddDevice = &ppi::AddDevice;
    static constexpr auto DeleteDevice = &ppi::DeleteDevice;
    static constexpr auto OpenPort = &ppi::OpenPort;
    static constexpr auto ClosePort = &ppi::ClosePort;
    static constexpr auto OpenDevice = &ppi::OpenDevice;
    static constexpr auto CloseDevice = &ppi::CloseDevice;
    static int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
        return ppi::Process(port, readList, writeList);
    }
};

}  // namespace nd::drv::ppi
