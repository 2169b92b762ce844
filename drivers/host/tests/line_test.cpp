// Faults of the line: the plug-ins over a pty pair whose other end plays a scripted device
// (silent, noisy, slow, sloppy), with the attempts counted from the transmit traces.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "nd/drv/modbus.h"
#include "nd/dynlib.h"
#include "nd/ndriver.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Shared by the callbacks below and the tests. tx counts transmit traces, so it equals the number
// of requests put on the line, and messages keeps every message text in arrival order. The mutex
// is needed because LinePorts calls process from two threads with these callbacks installed. Each
// LineTest resets both fields in SetUp.
struct Log {
    std::mutex m;
    int tx = 0;
    std::vector<std::u16string> messages;
} g_log;

// Only the tag is looked at: a tag ending in " Tx" counts as one request sent, and any other trace
// is ignored.
int32_t OnTrace(void*, const uint8_t*, int32_t, const char16_t* tag, int32_t) {
    std::lock_guard l(g_log.m);
    if (std::u16string(tag).ends_with(u" Tx")) ++g_log.tx;
    return 1;
}
// The text is copied into the log, so the pointer need not outlive the call; a null text would
// fail in the u16string constructor.
int32_t OnMessage(void*, const char16_t* text, const char16_t*, int32_t) {
    std::lock_guard l(g_log.m);
    g_log.messages.push_back(text);
    return 1;
}

// The device end of the pty: collects a request, then writes the chunks the script gives,
// pausing between them.
class ScriptedDevice {
public:
    // Written as one write, then the thread sleeps pauseMs. Empty bytes give a pause alone, which
    // the slow-answer cases use to delay the whole answer.
    struct Chunk {
        Bytes bytes;
        int pauseMs = 0;
    };
    using Script = std::function<std::vector<Chunk>(const Bytes& request)>;

    // The thread starts here and reads fd until the destructor sets stop_ and joins. The owner
    // must destroy the device before closing fd: the test body resets it before TearDown closes
    // master_.
    ScriptedDevice(int fd, bool ascii, Script s) : fd_(fd), ascii_(ascii), script_(std::move(s)) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~ScriptedDevice() {
        stop_ = true;
        thread_.join();
    }

private:
    // The 10 ms poll bounds how long the destructor waits for stop_ to be seen. Bytes gather in
    // req until a request looks complete; the script's answer is then written and req cleared, so
    // a retry is answered afresh.
    void Loop() {
        Bytes req;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            uint8_t buf[256];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            req.insert(req.end(), buf, buf + n);
            // RTU has no end marker, so 8 bytes are taken as a whole request: a Modbus read
            // request is station 1 + function 1 + address 2 + count 2 + CRC 2 = 8. ASCII requests
            // end with LF.
            bool complete = ascii_ ? !req.empty() && req.back() == '\n' : req.size() >= 8;
            if (!complete) continue;
            // The script is called once per request. A failed write drops the rest of that answer,
            // but the loop keeps serving later requests.
            for (const Chunk& c : script_(req)) {
                if (!c.bytes.empty() && write(fd_, c.bytes.data(), c.bytes.size()) < 0) break;
                if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            }
            req.clear();
        }
    }
    int fd_;
    bool ascii_;
    Script script_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The CRC goes low byte first, then high byte, which is the Modbus RTU order.
Bytes Rtu(Bytes msg) {
    uint16_t crc = nd::drv::modbus::Crc16(msg.data(), msg.size());
    msg.push_back(uint8_t(crc));
    msg.push_back(uint8_t(crc >> 8));
    return msg;
}

// The LRC is appended to the binary message before hex encoding, so it too becomes two characters.
// kAnswer has 7 bytes, plus 1 LRC byte, giving 16 hex characters; with ':' and CR LF the frame is
// 19 bytes.
Bytes Ascii(Bytes msg, bool lower = false) {
    msg.push_back(nd::drv::modbus::Lrc(msg.data(), msg.size()));
    const char* hex = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    Bytes out{':'};
    for (uint8_t b : msg) {
        out.push_back(uint8_t(hex[b >> 4]));
        out.push_back(uint8_t(hex[b & 15]));
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two holding registers from address 1 hold 42 and 0xBEEF (lower-case hex shows in "be ef").
const Bytes kAnswer = {0x01, 0x03, 0x04, 0x00, 0x2A, 0xBE, 0xEF};

// Every byte gets its own chunk with a 2 ms pause, so the driver must assemble the frame over many
// reads. The 9-byte Rtu(kAnswer) takes at least 18 ms.
std::vector<ScriptedDevice::Chunk> OneByOne(const Bytes& b) {
    std::vector<ScriptedDevice::Chunk> v;
    for (uint8_t x : b) v.push_back({{x}, 2});
    return v;
}

// One row per case. attempts is checked against the Tx trace count; for silent devices the table
// has attempts equal to failTimes + 1, and failTimes -1 sends nothing. A null script means no
// device thread at all.
struct LineCase {
    const char* name;
    const char* driver;
    int16_t failTimes;
    ScriptedDevice::Script script;
    bool ok;                  // both nodes READOK with their values
    int attempts;             // requests sent
    const char16_t* message;  // a message that must appear, or null
    int boundMs = 0;          // for a device that answers: the call must end within this
    uint32_t timeOut = 1000;  // answer time-out; silent devices use kTimeOut
};

// Kept short so the silent cases, whose cost is attempts times this value, run quickly.
constexpr uint32_t kTimeOut = 100;

const LineCase kCases[] = {
    {"rtu_silent_no_attempt", "RtuBus", -1, nullptr, false, 0, nullptr},
    {"rtu_silent_once", "RtuBus", 0, nullptr, false, 1, u"Receive timeout."},
    {"rtu_silent_four_times", "RtuBus", 3, nullptr, false, 4, u"Receive timeout."},
    {"ascii_silent_no_attempt", "AsciiBus", -1, nullptr, false, 0, nullptr},
    {"ascii_silent_once", "AsciiBus", 0, nullptr, false, 1, nullptr},
    {"ascii_silent_four_times", "AsciiBus", 3, nullptr, false, 4, nullptr},
    {"rtu_answer", "RtuBus", 2, [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{Rtu(kAnswer)}}; }, true,
     1, nullptr},
    {"rtu_noise_before_frame", "RtuBus", 2,
     [](const Bytes&) {
         // Noise, then a 3 ms pause, then the real frame. The noise holds 01 03, the station and
         // function of the answer, so the driver must not settle on the first match; one attempt
         // must still give READOK.
         return std::vector<ScriptedDevice::Chunk>{{{0xFF, 0x00, 0x01, 0x03, 0x7E}, 3}, {Rtu(kAnswer)}};
     },
     true, 1, nullptr},
    {"rtu_trailing_byte", "RtuBus", 2,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{Cat(Rtu(kAnswer), {0x00})}}; }, false, 1,
     u"wrong receive data length."},
    {"rtu_split_over_reads", "RtuBus", 2, [](const Bytes&) { return OneByOne(Rtu(kAnswer)); }, true, 1, nullptr,
     0, 5000},
    {"rtu_other_station_ignored", "RtuBus", 1,
     [](const Bytes&) {
         // Station 2 answers a request for station 1. With failTimes 1 this costs two attempts,
         // each ending in the receive time-out, so the case runs with kTimeOut.
         Bytes other = kAnswer;
         other[0] = 2;
         return std::vector<ScriptedDevice::Chunk>{{Rtu(other)}};
     },
     false, 2, u"Receive timeout.", 0, kTimeOut},
    {"rtu_babbling_device_times_out", "RtuBus", 0,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>(400, {Bytes(16, 0xFF), 1}); }, false, 1,
     u"Receive timeout.", int(kTimeOut) + 60, kTimeOut},
    {"ascii_babbling_device_times_out", "AsciiBus", 0,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>(400, {Bytes(16, ':'), 1}); }, false, 1, nullptr,
     int(kTimeOut) + 60, kTimeOut},
    {"rtu_exception_no_retry", "RtuBus", 3,
     [](const Bytes&) {
         // Function 0x83 is 0x03 with the exception bit set, and code 2 follows. failTimes 3 still
         // yields exactly one request, since an exception answer is not retried.
         return std::vector<ScriptedDevice::Chunk>{{Rtu({0x01, 0x83, 0x02})}};
     },
     false, 1, u"Negative Acknowledge,code:2."},
    {"ascii_answer", "AsciiBus", 2, [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{Ascii(kAnswer)}}; },
     true, 1, nullptr},
    {"ascii_noise_before_last_colon", "AsciiBus", 2,
     [](const Bytes&) {
         // A stray byte, then a colon starting a frame that breaks off after five hex digits. The
         // answer's own colon follows with no line end in between, and READOK is still required.
         Bytes noise = {'x', ':', '0', '1', '0', '3', '9'};
         return std::vector<ScriptedDevice::Chunk>{{Cat(noise, Ascii(kAnswer))}};
     },
     true, 1, nullptr},
    {"ascii_colon_cr_fragment_before_answer", "AsciiBus", 2,
     [](const Bytes&) {
         // A colon and CR with no data before the real frame, so a frame that is empty and cut
         // short must not end the receive.
         return std::vector<ScriptedDevice::Chunk>{{Cat({':', '\r'}, Ascii(kAnswer))}};
     },
     true, 1, nullptr},
    {"ascii_split_over_reads", "AsciiBus", 2, [](const Bytes&) { return OneByOne(Ascii(kAnswer)); }, true, 1,
     nullptr, 0, 5000},
    // Answers that come later than kTimeOut but well within their own time-out: they show
    // that the case's time-out is the one the port runs with.
    {"rtu_slow_answer_within_time_out", "RtuBus", 2,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{{}, 300}, {Rtu(kAnswer)}}; }, true, 1, nullptr, 0,
     5000},
    {"ascii_slow_answer_within_time_out", "AsciiBus", 2,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{{}, 300}, {Ascii(kAnswer)}}; }, true, 1, nullptr,
     0, 5000},
    {"ascii_lower_case_hex_refused", "AsciiBus", 1,
     [](const Bytes&) { return std::vector<ScriptedDevice::Chunk>{{Ascii(kAnswer, true)}}; }, false, 2, nullptr, 0,
     kTimeOut},
    {"ascii_exception_no_retry", "AsciiBus", 3,
     [](const Bytes&) {
         // The ASCII form of the RTU exception case above, with the same message and the same
         // single request.
         return std::vector<ScriptedDevice::Chunk>{{Ascii({0x01, 0x83, 0x02})}};
     },
     false, 1, u"Negative Acknowledge,code:2."},
};

// Each case gets a fresh pty pair, driver library, port and device. At most four read nodes can be
// linked, in descs_ and nodes_.
class LineTest : public ::testing::TestWithParam<LineCase> {
protected:
    // The pty's slave name is put in ND_COM20, matching comNumber 20 in Open, so the test relies
    // on the driver opening that name for the port.
    void SetUp() override {
        char name[128];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        setenv("ND_COM20", name, 1);
        std::string err;
        // Drivers are loaded by plain name from the Drivers folder under BinDir.
        ASSERT_TRUE(lib_.OpenDriver(nd::testing::BinDir() + "/Drivers", nd::FromUtf8(GetParam().driver), err)) << err;
        ASSERT_TRUE(NdBindDriver(&nd::DynLib::Resolve, lib_.handle(), &f_));
        // The last port parameter is the byte order, in the same form as the params=1,5,32,order
        // lines of the host configuration in peer_test.
        const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
        port_ = f_.addPort(u"COM20", pp);
        const char16_t* dp[] = {u"1", nullptr};
        dev_ = f_.addDevice(port_, u"PLC", dp);
        // An ASSERT here only leaves SetUp; TearDown still runs, which is why it checks the bound
        // functions first.
        ASSERT_TRUE(port_ && dev_);
        // g_log is global, so counts and messages from the previous case are cleared.
        std::lock_guard l(g_log.m);
        g_log.tx = 0;
        g_log.messages.clear();
    }
    // The device is deleted before its port. The checks cover a SetUp that failed before
    // NdBindDriver filled f_, which was zero-initialised.
    void TearDown() override {
        if (f_.deleteDevice) f_.deleteDevice(dev_);
        if (f_.deletePort) f_.deletePort(port_);
        close(master_);
        close(slave_);
    }
    // Named fields: handed over by position, a time-out once landed in the stop bits.
    bool Open(int16_t failTimes, uint32_t timeOut) {
        // The fields by name are hostContext, port number, kind, 9600 8N with stopBits 0,
        // attempts, answer time-out and no delay.
        NdSerialPortParams p{.hostContext = this,
                             .comNumber = 20,
                             .comKind = 0,
                             .baudRate = 9600,
                             .dataBits = 8,
                             .stopBits = 0,
                             .parity = 0,
                             .failTimes = failTimes,
                             .timeOut = timeOut,
                             .comDelay = 0};
        // Callbacks are handed over only after the open, so anything the driver reports during the
        // open itself does not reach g_log.
        bool ok = f_.openPort(port_, &p) == 1;
        NdHostHelper h{OnTrace, OnMessage};
        f_.getHelper(&h);
        return ok;
    }
    // Area 4 is the holding registers, read with FC 3. Addresses 1 and 2 are adjacent, so one
    // request covers both, matching the byte count of 4 in kAnswer. Each node is linked both ways
    // to the one before it.
    void AddRead(uint32_t addr, uint16_t type) {
        NdVarDesc& d = descs_[count_];
        d.devId = 1;
        d.area = 4;
        d.address = addr;
        d.dataType = type;
        d.device = dev_;
        NdItemNode& n = nodes_[count_];
        n.desc = &d;
        if (count_ > 0) {
            nodes_[count_ - 1].next = &n;
            n.prev = &nodes_[count_ - 1];
        }
        ++count_;
    }

    nd::DynLib lib_;
    NdDriverFuncs f_{};
    NdPortHandle port_ = nullptr;
    NdDeviceHandle dev_ = nullptr;
    int master_ = -1, slave_ = -1;
    NdVarDesc descs_[4]{};
    NdItemNode nodes_[4]{};
    size_t count_ = 0;
};

// One process call over both nodes, timed. The checks compare the Tx count, the result and node
// values, the expected message and the elapsed time.
TEST_P(LineTest, AttemptsStatusAndTime) {
    const LineCase& c = GetParam();
    // Silent devices run with kTimeOut. Scripted cases run with their own timeOut, which is 1000
    // unless the row sets one.
    ASSERT_TRUE(Open(c.failTimes, c.script ? c.timeOut : kTimeOut));
    std::unique_ptr<ScriptedDevice> device;
    // The device parses requests as ASCII only for AsciiBus; for every other driver it uses the
    // 8-byte RTU rule.
    if (c.script) device = std::make_unique<ScriptedDevice>(master_, std::string(c.driver) == "AsciiBus", c.script);
    AddRead(1, ND_INT16);
    AddRead(2, ND_UINT16);
    // A sentinel: on failure the second node must keep 7, which shows a failed read does not
    // overwrite values.
    nodes_[1].value.bits = 7;  // must stay unless read
    auto t0 = Clock::now();
    int32_t r = f_.process(port_, &nodes_[0], nullptr);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // The thread is stopped before the log is read and before TearDown closes master_.
    device.reset();
    std::lock_guard l(g_log.m);
    EXPECT_EQ(g_log.tx, c.attempts);
    if (c.ok) {
        EXPECT_EQ(r, ND_READOK);
        // From kAnswer: 00 2A is 42, and BE EF is 0xBEEF.
        EXPECT_EQ(nodes_[0].value.bits, 42u);
        EXPECT_EQ(nodes_[1].value.bits, 0xBEEFu);
    } else {
        EXPECT_EQ(r, ND_READFAIL);
        EXPECT_EQ(nodes_[0].status, ND_READFAIL);
        EXPECT_EQ(nodes_[1].status, ND_READFAIL);
        EXPECT_EQ(nodes_[1].value.bits, 7u);
    }
    if (c.message) {
        EXPECT_NE(std::find(g_log.messages.begin(), g_log.messages.end(), c.message), g_log.messages.end());
    }
    // For the babbling cases the device keeps writing for at least 400 ms (400 chunks with 1 ms
    // pauses), while the bound is kTimeOut + 60 + 300 = 460 ms. This holds only if the time-out
    // bounds the whole wait rather than restarting on each byte.
    if (c.boundMs) {
        // The bound shows the call ends; the slack is for a machine busy with other work.
        EXPECT_LE(ms, c.boundMs + 300);
    }
    // For 4 attempts the call must take at least 400 ms and at most 4 × 105 + 400 = 820 ms. With 0
    // attempts it must finish within 400 ms.
    if (!c.script) {
        // A silent device costs each attempt its time-out, plus at most one poll step;
        // the slack is for a machine busy with other work.
        EXPECT_GE(ms, int64_t(c.attempts) * kTimeOut);
        EXPECT_LE(ms, int64_t(c.attempts) * (kTimeOut + 5) + 400);
    }
}

// Each case is named after its row, so a failure names the scenario.
INSTANTIATE_TEST_SUITE_P(Faults, LineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineOpen, OneAndAHalfStopBitsOpenAsTwoWithAWarning) {
    int master, slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // COM21 keeps this test's pty apart from COM20 of the fixture.
    setenv("ND_COM21", name, 1);
    nd::DynLib lib;
    std::string err;
    ASSERT_TRUE(lib.OpenDriver(nd::testing::BinDir() + "/Drivers", u"RtuBus", err)) << err;
    NdDriverFuncs f{};
    ASSERT_TRUE(NdBindDriver(&nd::DynLib::Resolve, lib.handle(), &f));
    const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
    NdPortHandle port = f.addPort(u"COM21", pp);
    // Pairs of just-out-of-range and just-in-range baud rates, checking that 110 and 256000 are
    // the limits that are accepted.
    struct Baud {
        uint32_t rate;
        int32_t opens;
    } bauds[] = {{109, 0}, {256001, 0}, {110, 1}, {256000, 1}};
    for (const Baud& b : bauds) {
        // Positional order as in Open: context, port 21, kind 0, rate, 8 data bits, stopBits 1,
        // parity 0, failTimes 0, time-out 100, no delay.
        NdSerialPortParams p{nullptr, 21, 0, b.rate, 8, 1, 0, 0, 100, 0};
        EXPECT_EQ(f.openPort(port, &p), b.opens) << b.rate;
        // Closed after each try, including the refused ones, so every open starts from a closed
        // port.
        f.closePort(port);
    }
    // failTimes -1, as in the silent no-attempt cases; the stopBits of 1 is the setting the
    // warning below must name as 1.5 stop bits.
    NdSerialPortParams p{nullptr, 21, 0, 9600, 8, 1, 0, -1, 100, 0};
    ASSERT_EQ(f.openPort(port, &p), 1);
    {
        // Cleared after the open and before the helper is handed over, so the single message
        // counted comes from the process call.
        std::lock_guard l(g_log.m);
        g_log.messages.clear();
    }
    NdHostHelper h{OnTrace, OnMessage};
    f.getHelper(&h);
    // With a null node list, process returns 0 and sends nothing, but still delivers the stop-bit
    // warning checked below.
    EXPECT_EQ(f.process(port, nullptr, nullptr), 0);
    std::lock_guard l(g_log.m);
    ASSERT_EQ(g_log.messages.size(), 1u);
    EXPECT_NE(g_log.messages[0].find(u"1.5 stop bits"), std::u16string::npos);
    f.deletePort(port);
    close(master);
    close(slave);
}

}  // namespace

namespace {

// Two ports of one library served by two threads at once while the callbacks are handed
// over again and again: every read must finish with its own port's values.
TEST(LinePorts, TwoPortsOfOneLibraryRunAtOnce) {
    // One library instance serves both ports, so any state the driver keeps per library is shared
    // by the two threads.
    nd::DynLib lib;
    std::string err;
    ASSERT_TRUE(lib.OpenDriver(nd::testing::BinDir() + "/Drivers", u"RtuBus", err)) << err;
    NdDriverFuncs f{};
    ASSERT_TRUE(NdBindDriver(&nd::DynLib::Resolve, lib.handle(), &f));
    // Everything one port needs. ok counts the rounds that returned that side's own value.
    struct Side {
        int master = -1, slave = -1;
        NdPortHandle port = nullptr;
        NdDeviceHandle dev = nullptr;
        std::unique_ptr<ScriptedDevice> device;
        NdVarDesc desc{};
        NdItemNode node{};
        int ok = 0;
    } sides[2];
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        char name[128];
        ASSERT_EQ(openpty(&s.master, &s.slave, name, nullptr, nullptr), 0);
        // ND_COM22 and ND_COM23 match the comNumber 22 + i passed in the open below.
        setenv(("ND_COM" + std::to_string(22 + i)).c_str(), name, 1);
        const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
        // Both ports get the same name "COM", so only comNumber tells them apart.
        s.port = f.addPort(u"COM", pp);
        const char16_t* dp[] = {u"1", nullptr};
        s.dev = f.addDevice(s.port, u"PLC", dp);
        // Context &s, port 22 + i, 9600 8N, stopBits 0, failTimes 1, 500 ms time-out, no delay.
        NdSerialPortParams p{&s, uint16_t(22 + i), 0, 9600, 8, 0, 0, 1, 500, 0};
        ASSERT_EQ(f.openPort(s.port, &p), 1);
        // Side 0 answers 10 and side 1 answers 11, so a value read through the wrong port is
        // caught.
        const uint8_t value = uint8_t(10 + i);
        // The one-register answer has byte count 2 and value 00 value.
        s.device = std::make_unique<ScriptedDevice>(s.master, false, [value](const Bytes&) {
            return std::vector<ScriptedDevice::Chunk>{{Rtu({0x01, 0x03, 0x02, 0x00, value})}};
        });
        s.desc.devId = 1;
        s.desc.area = 4;
        s.desc.address = 1;
        s.desc.dataType = ND_INT16;
        s.desc.device = s.dev;
        s.node.desc = &s.desc;
    }
    // Both threads spin on go, so their process calls start together and overlap the getHelper
    // loop below.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            Side& s = sides[i];
            for (int k = 0; k < 20; ++k) {
                // Status and value are cleared each round, so a value left from an earlier round
                // cannot count as a success.
                s.node.status = 0;
                s.node.value.bits = 0;
                if (f.process(s.port, &s.node, nullptr) == ND_READOK && s.node.value.bits == uint64_t(10 + i)) ++s.ok;
            }
        });
    go = true;
    NdHostHelper h{OnTrace, OnMessage};
    // 200 handovers alternate between null and the callbacks while both threads are inside
    // process.
    for (int k = 0; k < 200; ++k) f.getHelper(k % 2 ? &h : nullptr);
    for (auto& t : threads) t.join();
    // Each device thread stops before its port is deleted and its pty closed.
    for (Side& s : sides) {
        EXPECT_EQ(s.ok, 20);
        s.device.reset();
        f.deleteDevice(s.dev);
        f.deletePort(s.port);
        close(s.master);
        close(s.slave);
    }
}

}  // namespace
