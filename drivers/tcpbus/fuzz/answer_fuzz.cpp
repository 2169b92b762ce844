// The answer handling of the drivers fed by a stand-in for the line or the socket: the
// serial cycle (RtuBus, AsciiBus framing) and the TcpBus cycle read whatever the input
// says came back, in chunks, for a read or write list planned from the input's header.
//   byte 0: bits 0-1 the driver (0 RTU, 1 ASCII, 2 and 3 TCP), bit 2 a write, bits 3-5 the area
//   byte 1: nodes (1 to 8), byte 2: data types, byte 3: chunk size, byte 4: attempts,
//   byte 5: first address; the rest: the bytes that come back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nd/drv/modbus_serial.h"
#include "nd/drv/tcpbus.h"
#include "nodes.h"

namespace {

using namespace nd::drv;

struct Feed {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    size_t step;
    size_t Next(uint8_t* out, size_t cap) {
        const size_t n = std::min({step, size - at, cap});
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    }
};

class FakeLine final : public Line {
public:
    explicit FakeLine(Feed& f) : f_(f) {}
    void Purge() override {}
    bool Write(const uint8_t*, size_t, int) override { return true; }
    // What is left comes in chunks; then the line fails, which ends the attempt at once.
    long ReadAvailable(uint8_t* buf, size_t cap) override {
        const size_t n = f_.Next(buf, cap);
        return n ? long(n) : -1;
    }
    void WaitReadable(int) override {}

private:
    Feed& f_;
};

class FakeSocket final : public tcp::Transport {
public:
    explicit FakeSocket(Feed& f) : f_(f) {}
    nd::TcpClient::Progress Start(const std::string&, uint16_t, int&) override {
        return nd::TcpClient::Progress::Connected;
    }
    nd::TcpClient::Progress Poll(int, int&) override { return nd::TcpClient::Progress::Connected; }
    long Send(const uint8_t*, size_t n, int&) override { return long(n); }
    long Receive(uint8_t* data, size_t cap, int&) override { return long(f_.Next(data, cap)); }
    bool WaitReadable(int) override { return f_.at < f_.size; }
    void Close() override {}

private:
    Feed& f_;
};

const uint16_t kTypes[] = {ND_INT16, ND_UINT16, ND_INT32, ND_FLOAT32, ND_BCD16, ND_BCD32, ND_BIT, ND_UINT32};

bool Final(uint16_t s) { return s == ND_READOK || s == ND_READFAIL || s == ND_WRITEOK || s == ND_WRITEFAIL; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int driver = data[0] & 3;
    const bool write = (data[0] & 4) != 0;
    const uint16_t area = uint16_t(1 + (data[0] >> 3) % 6);
    const size_t count = 1 + data[1] % 8;
    Feed feed{data + 6, size - 6, 0, size_t(1 + data[3] % 32)};
    const int16_t failTimes = int16_t(data[4] % 3);

    const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
    const char16_t* dp[] = {u"1", nullptr};
    NdPortHandle port;
    NdDeviceHandle dev;
    if (driver < 2) {
        port = AddPort(driver == 0 ? modbus::RtuProtocol() : modbus::AsciiProtocol(), u"COM1", pp);
        dev = AddDevice(port, u"PLC", dp);
        port->line.failTimes = failTimes;
        port->line.timeOut = 60000;  // never reached: the fake line fails once it is drained
    } else {
        port = tcp::AddPort(u"NET1", pp);
        dev = tcp::AddDevice(port, u"PLC", dp);
    }
    FakeLine line(feed);
    FakeSocket socket(feed);
    if (driver >= 2) {
        tcp::SetTransport(port, &socket);
        // Time-out 0: an answer not in by the end of a call is late, so a call or two drain it.
        NdNetPortParams p{nullptr, 0, u"127.0.0.1", 502, failTimes, 0, 0};
        tcp::OpenPort(port, &p);
    }

    testing::NodeList list;
    for (size_t i = 0; i < count; ++i) {
        const bool bitArea = area == 1 || area == 2 || area == 5;
        const uint16_t type = bitArea ? uint16_t(ND_BIT) : kTypes[(data[2] >> (i % 4)) % 8];
        list.Add({1, area, uint32_t(data[5]) + 1 + uint32_t(i), type, true, 0, uint64_t(data[2]) * 0x01010101u}, dev);
    }
    for (int call = 0; call < 64; ++call) {
        NdItemNode* reads = write ? nullptr : list.head();
        NdItemNode* writes = write ? list.head() : nullptr;
        const int32_t r = driver < 2 ? Process(port, reads, writes, line) : tcp::Process(port, reads, writes);
        bool done = true;
        for (size_t i = 0; i < list.size(); ++i) done = done && Final(list[i].status);
        if (done) break;
        if (r & ~int32_t(ND_INPROCESS | ND_READOK | ND_READFAIL | ND_WRITEOK | ND_WRITEFAIL)) __builtin_trap();
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const uint16_t s = list[i].status;
        // A read list never ends with write codes, nor the other way round.
        if (write ? (s == ND_READOK || s == ND_READFAIL) : (s == ND_WRITEOK || s == ND_WRITEFAIL)) __builtin_trap();
    }
    if (driver < 2) {
        DeleteDevice(dev);
        DeletePort(port);
    } else {
        tcp::ClosePort(port);
        tcp::DeleteDevice(dev);
        tcp::DeletePort(port);
    }
    return 0;
}
