// FxBus, HostBus and PpiBus through NdDrvHost against the simulated PLCs over pty pairs:
// every area and data type written and read back, the values checked in the PLC's memory,
// two stations on one line, and the faults of the line.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "nd/dynlib.h"
#include "nd/ndriver.h"
#include "nd/plcsim.h"
#include "nd/ustring.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace {

using nd::sim::Fault;
using nd::test::Child;
using nd::test::ChildOptions;
using Clock = std::chrono::steady_clock;

// Returns an empty string when the file cannot be opened.
std::string ReadFile(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stations of each driver's line: the first one is the device PLC, the second PLC2.
constexpr uint8_t kFx[] = {3, 5};
constexpr uint8_t kHost[] = {7, 9};
constexpr uint8_t kPpi[] = {2, 4};

// Owns a pty pair whose master side is served by the simulator thread while the driver opens the
// slave by path. path stays empty if openpty fails.
struct Line {
    std::unique_ptr<nd::sim::Simulator> sim;
    int master = -1, slave = -1;
    std::string path;
    std::unique_ptr<nd::sim::PtyDevice> device;

    explicit Line(std::unique_ptr<nd::sim::Simulator> s) : sim(std::move(s)) {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
        device = std::make_unique<nd::sim::PtyDevice>(master, *sim);
    }
    ~Line() {
        // The device thread is stopped before its fd is closed under it.
        device.reset();
        close(master);
        close(slave);
    }
};

// out and err are the host's captured streams, rc its exit status, and ms the wall time of the
// whole run.
struct Result {
    std::string out, err;
    int rc = -1;
    long ms = 0;
};

// Runs NdDrvHost with driver over the line; items are the item lines of the configuration.
Result Host(const std::string& driver, const Line& line, const uint8_t stations[2], const std::string& items,
            int failTimes = 1, int timeOut = 300, const std::string& hostTimeout = "20000") {
    // One temporary directory is shared by every run in the process, so each run overwrites the
    // previous configuration and output files.
    static nd::test::TempDir tmp("nd-plcline");
    const std::string dir = tmp.Path();
    const std::string cfg = dir + "/" + driver + ".cfg";
    const bool ppi = driver == "PpiBus";
    std::ofstream out(cfg);
    // PpiBus runs at 19200 baud with 8 data bits and no port params; the others run at 9600 baud
    // with 7 data bits and params 1,5,32. Both devices sit on the one port, PLC first with
    // stations[0] and PLC2 with stations[1].
    out << "driver " << driver << "\n"
        << "port COM31 com=31 baud=" << (ppi ? 19200 : 9600) << " databits=" << (ppi ? 8 : 7)
        << " stopbits=0 parity=" << (ppi ? 2 : 2) << " failtimes=" << failTimes << " timeout=" << timeOut
        << " comdelay=0" << (ppi ? "" : " params=1,5,32") << " device=" << line.path << "\n"
        << "device COM31 PLC devid=1 params=" << int(stations[0]) << "\n"
        << "device COM31 PLC2 devid=2 params=" << int(stations[1]) << "\n"
        << items;
    out.close();
    Child host;
    ChildOptions o;
    o.argv = {ND_BIN_DIR "/NdDrvHost", "-v", "--timeout", hostTimeout, cfg};
    o.outFile = dir + "/out";
    o.errFile = dir + "/err";
    Result r;
    const auto t0 = Clock::now();
    EXPECT_TRUE(host.Start(o));
    // Finish waits for the host and returns its exit status.
    r.rc = host.Finish();
    r.ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    r.out = ReadFile(dir + "/out");
    r.err = ReadFile(dir + "/err");
    return r;
}

// ---- Every area and data type, written and read back.
struct Cell {
    // The driver's area number and address as written in the item line.
    int area;
    int addr;
    const char* type;
    const char* value;  // written, then read back the same
    // What the PLC's memory must hold afterwards.
    std::function<bool(nd::sim::Simulator&)> memory;
};

// These casts assume the simulator was built as that type by the case's make or Make.
nd::sim::FxSim& Fx(nd::sim::Simulator& s) { return static_cast<nd::sim::FxSim&>(s); }
nd::sim::HostSim& Omron(nd::sim::Simulator& s) { return static_cast<nd::sim::HostSim&>(s); }
nd::sim::PpiSim& S7(nd::sim::Simulator& s) { return static_cast<nd::sim::PpiSim&>(s); }

struct AreaCase {
    const char* driver;
    const uint8_t* stations;
    std::function<std::unique_ptr<nd::sim::Simulator>()> make;
    std::vector<Cell> cells;
};

// The stations of device PLC, the one the cell checks look at.
const uint8_t F = kFx[0], H = kHost[0], P = kPpi[0];

// Multi-word values are checked in memory. For FX and Host the low word comes first: 305419896 is
// 0x12345678, so word 20 holds 0x5678 and word 21 holds 0x1234. For PPI the bytes are big-endian:
// -300 is 0xFED4. Host bit addresses are word·16+bit, so 1605 is R100 bit 5 and 165 sets bit 5 of
// the preset 0x8101, giving 0x8121. PPI bit addresses are byte·8+bit.
const AreaCase kAreaCases[] = {
    {"FxBus", kFx, [] { return std::make_unique<nd::sim::FxSim>(std::vector<uint8_t>{3, 5}); },
     {
         // Y011 is the ninth output: octal on the PLC, the ordinal in the descriptor.
         {2, 9, "BIT", "1", [](auto& s) { return Fx(s).Bit(F, 'Y', 9) && !Fx(s).Bit(F, 'Y', 11); }},
         {3, 117, "BIT", "1", [](auto& s) { return Fx(s).Bit(F, 'M', 117); }},
         {4, 20, "BIT", "1", [](auto& s) { return Fx(s).Bit(F, 'S', 20); }},
         {5, 7, "BIT", "1", [](auto& s) { return Fx(s).Bit(F, 'T', 7); }},
         {6, 3, "BIT", "1", [](auto& s) { return Fx(s).Bit(F, 'C', 3); }},
         {7, 10, "INT16", "-1234", [](auto& s) { return Fx(s).Word(F, 7, 10) == 0xFB2E; }},
         {7, 20, "INT32", "305419896",
          [](auto& s) { return Fx(s).Word(F, 7, 20) == 0x5678 && Fx(s).Word(F, 7, 21) == 0x1234; }},
         {7, 30, "FLOAT32", "1.5",
          [](auto& s) { return Fx(s).Word(F, 7, 30) == 0 && Fx(s).Word(F, 7, 31) == 0x3FC0; }},
         {7, 40, "BCD16", "1234", [](auto& s) { return Fx(s).Word(F, 7, 40) == 0x1234; }},
         {7, 50, "BCD32", "12345678",
          [](auto& s) { return Fx(s).Word(F, 7, 50) == 0x5678 && Fx(s).Word(F, 7, 51) == 0x1234; }},
         {7, 60, "UINT16", "65535", [](auto& s) { return Fx(s).Word(F, 7, 60) == 0xFFFF; }},
         {7, 70, "UINT32", "4000000000", [](auto& s) { return Fx(s).Word(F, 7, 71) == 0xEE6B; }},
         {8, 5, "UINT16", "300", [](auto& s) { return Fx(s).Word(F, 8, 5) == 300; }},
         {9, 12, "INT16", "77", [](auto& s) { return Fx(s).Word(F, 9, 12) == 77; }},
         {10, 200, "INT32", "-5", [](auto& s) { return Fx(s).Word(F, 10, 200) == 0xFFFFFFFB; }},
         {10, 201, "BCD32", "87654321", [](auto& s) { return Fx(s).Word(F, 10, 201) == 0x87654321; }},
         {10, 202, "UINT16", "513", [](auto& s) { return Fx(s).Word(F, 10, 202) == 513; }},
     }},
    {"HostBus", kHost, [] { return std::make_unique<nd::sim::HostSim>(std::vector<uint8_t>{7, 9}); },
     {
         {1, 1605, "BIT", "1", [](auto& s) { return Omron(s).Word(H, 'R', 100) == 0x0020; }},
         // HR 10 bit 5 of a word that holds other bits: only bit 5 changes.
         {2, 165, "BIT", "1", [](auto& s) { return Omron(s).Word(H, 'H', 10) == 0x8121; }},
         {3, 33, "BIT", "1", [](auto& s) { return Omron(s).Word(H, 'L', 2) == 0x0002; }},
         {4, 20, "BIT", "1", [](auto& s) { return Omron(s).Word(H, 'J', 1) == 0x0010; }},
         {5, 200, "INT16", "-2", [](auto& s) { return Omron(s).Word(H, 'R', 200) == 0xFFFE; }},
         {6, 20, "INT32", "305419896",
          [](auto& s) { return Omron(s).Word(H, 'H', 20) == 0x5678 && Omron(s).Word(H, 'H', 21) == 0x1234; }},
         {7, 30, "UINT16", "40000", [](auto& s) { return Omron(s).Word(H, 'L', 30) == 40000; }},
         {8, 12, "BCD16", "9876", [](auto& s) { return Omron(s).Word(H, 'J', 12) == 0x9876; }},
         {9, 15, "UINT16", "12", [](auto& s) { return Omron(s).Word(H, 'C', 15) == 12; }},
         {10, 100, "FLOAT32", "-2.5",
          [](auto& s) { return Omron(s).Word(H, 'D', 100) == 0 && Omron(s).Word(H, 'D', 101) == 0xC020; }},
         {10, 110, "BCD32", "12345678",
          [](auto& s) { return Omron(s).Word(H, 'D', 110) == 0x5678 && Omron(s).Word(H, 'D', 111) == 0x1234; }},
         {10, 120, "UINT32", "70000",
          [](auto& s) { return Omron(s).Word(H, 'D', 120) == 0x1170 && Omron(s).Word(H, 'D', 121) == 1; }},
     }},
    {"PpiBus", kPpi, [] { return std::make_unique<nd::sim::PpiSim>(std::vector<uint8_t>{2, 4}); },
     {
         {1, 100, "INT8", "-5", [](auto& s) { return S7(s).Byte(P, 0x84, 100) == 0xFB; }},
         {1, 102, "INT16", "-300",
          [](auto& s) { return S7(s).Byte(P, 0x84, 102) == 0xFE && S7(s).Byte(P, 0x84, 103) == 0xD4; }},
         {1, 104, "INT32", "305419896",
          [](auto& s) { return S7(s).Byte(P, 0x84, 104) == 0x12 && S7(s).Byte(P, 0x84, 107) == 0x78; }},
         {1, 110, "FLOAT32", "1.5", [](auto& s) { return S7(s).Byte(P, 0x84, 110) == 0x3F; }},
         {1, 120, "UINT8", "200", [](auto& s) { return S7(s).Byte(P, 0x84, 120) == 200; }},
         {1, 122, "UINT16", "65000", [](auto& s) { return S7(s).Byte(P, 0x84, 122) == 0xFD; }},
         {1, 126, "UINT32", "4000000000", [](auto& s) { return S7(s).Byte(P, 0x84, 126) == 0xEE; }},
         {2, 130 * 8 + 3, "BIT", "1", [](auto& s) { return S7(s).Byte(P, 0x84, 130) == 0x08; }},
         {3, 4, "UINT16", "258", [](auto& s) { return S7(s).Byte(P, 0x83, 5) == 2; }},
         {4, 10 * 8 + 1, "BIT", "1", [](auto& s) { return S7(s).Byte(P, 0x83, 10) == 0x02; }},
         {5, 2, "UINT8", "17", [](auto& s) { return S7(s).Byte(P, 0x81, 2) == 17; }},
         {6, 3 * 8 + 6, "BIT", "1", [](auto& s) { return S7(s).Byte(P, 0x81, 3) == 0x40; }},
         {7, 1, "INT8", "-1", [](auto& s) { return S7(s).Byte(P, 0x82, 1) == 0xFF; }},
         {8, 5 * 8 + 7, "BIT", "1", [](auto& s) { return S7(s).Byte(P, 0x82, 5) == 0x80; }},
         {9, 100, "UINT8", "9", [](auto& s) { return S7(s).Byte(P, 0x05, 100) == 9; }},
     }},
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.driver; }

class AreaTest : public ::testing::TestWithParam<AreaCase> {};

// One host run writes every cell and then reads every cell back, so each read sees the written
// value and not a preset.
TEST_P(AreaTest, EveryAreaWrittenAndReadBack) {
    const AreaCase& c = GetParam();
    Line line(c.make());
    ASSERT_FALSE(line.path.empty());
    if (std::string(c.driver) == "HostBus") {
        // Mode 2 refuses writes, so the driver must issue SC first. The HR10 preset makes the bit
        // write prove it leaves other bits alone.
        Omron(*line.sim).SetMode(H, 2);  // RUN: switched to MONITOR before the first write
        Omron(*line.sim).SetWord(H, 'H', 10, 0x8101);
    }
    std::string items;
    for (const Cell& cell : c.cells)
        items += "write PLC area=" + std::to_string(cell.area) + " addr=" + std::to_string(cell.addr) +
                 " type=" + cell.type + " value=" + cell.value + "\n";
    for (const Cell& cell : c.cells)
        items += "read PLC area=" + std::to_string(cell.area) + " addr=" + std::to_string(cell.addr) +
                 " type=" + cell.type + "\n";
    Result r = Host(c.driver, line, c.stations, items);
    EXPECT_EQ(r.rc, 0) << r.out << r.err.substr(0, 4000);
    for (const Cell& cell : c.cells) {
        const std::string at = " " + std::to_string(cell.area) + ":" + std::to_string(cell.addr) + " " + cell.type;
        // The host prints each result as the node, area:addr, type and status; reads also print
        // the value.
        EXPECT_NE(r.out.find("write PLC" + at + " WRITEOK"), std::string::npos) << at << "\n" << r.out;
        EXPECT_NE(r.out.find("read PLC" + at + " READOK " + cell.value), std::string::npos) << at << "\n" << r.out;
        EXPECT_TRUE(cell.memory(*line.sim)) << at;
    }
    if (std::string(c.driver) == "HostBus") {
        // Exactly one SC over the whole run, leaving mode 3, so the driver does not switch before
        // every write.
        EXPECT_EQ(Omron(*line.sim).ModeChanges(), 1u);
        EXPECT_EQ(Omron(*line.sim).Mode(H) & 3, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AreaTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.driver); });


// ---- The faults of the line, for one read of 42.
struct FaultCase {
    const char* name;
    const char* driver;
    int failTimes;
    std::vector<Fault> script;
    bool ok;
    // Counts only requests, so PPI polls do not add to it.
    size_t requests;          // requests the PLC saw
    const char* message;      // must show in the driver's messages, or null
    // In milliseconds; the driver's per-attempt time-out in the port line.
    int timeOut = 1000;
    bool silentTiming = false;  // every attempt costs its time-out, no more
    int boundMs = 0;            // the whole run ends within this
};

// Each simulator serves both stations of that driver's line.
std::unique_ptr<nd::sim::Simulator> Make(const std::string& driver) {
    if (driver == "FxBus") return std::make_unique<nd::sim::FxSim>(std::vector<uint8_t>{3, 5});
    if (driver == "HostBus") return std::make_unique<nd::sim::HostSim>(std::vector<uint8_t>{7, 9});
    return std::make_unique<nd::sim::PpiSim>(std::vector<uint8_t>{2, 4});
}

const uint8_t* Stations(const std::string& driver) {
    return driver == "FxBus" ? kFx : driver == "HostBus" ? kHost : kPpi;
}

// The read each fault case makes, its value 42 put into the PLC beforehand.
std::string ReadOf42(const std::string& driver, nd::sim::Simulator& sim) {
    if (driver == "FxBus") {
        Fx(sim).SetWord(F, 7, 10, 42);
        return "read PLC area=7 addr=10 type=INT16\n";
    }
    if (driver == "HostBus") {
        // Mode 3 is preset, so the driver's mode request finds the unit out of the write-refusing
        // mode.
        Omron(sim).SetMode(H, 3);
        Omron(sim).SetWord(H, 'D', 100, 42);
        return "read PLC area=10 addr=100 type=INT16\n";
    }
    S7(sim).SetByte(P, 0x84, 100, 42);
    return "read PLC area=1 addr=100 type=UINT8\n";
}

// Twelve is more than any case's attempts, so every attempt stays silent.
const std::vector<Fault> kSilent(12, Fault::Silent);
// HostBus asks for the mode first: that request is answered.
std::vector<Fault> AfterMode(std::vector<Fault> v) {
    v.insert(v.begin(), Fault::None);
    return v;
}

// The fields are name, driver, failTimes, script, ok, requests, message, timeOut, silentTiming and
// boundMs. For FX, failTimes n gives n+1 attempts, so -1 gives none and 3 gives four. OtherStation
// and BadCheck cost one retry that succeeds, giving two requests, and a NAK or end code is never
// retried.
const FaultCase kFaultCases[] = {
    {"fx_silent_no_attempt", "FxBus", -1, kSilent, false, 0, nullptr, 100, true},
    {"fx_silent_once", "FxBus", 0, kSilent, false, 1, "Receive timeout.", 100, true},
    {"fx_silent_four_times", "FxBus", 3, kSilent, false, 4, "Receive timeout.", 100, true},
    {"fx_noise_before_frame", "FxBus", 2, {Fault::Noise}, true, 1, nullptr},
    {"fx_other_station_ignored", "FxBus", 1, {Fault::OtherStation}, true, 2, "Receive timeout."},
    {"fx_split_into_bytes", "FxBus", 2, {Fault::Split}, true, 1, nullptr},
    {"fx_bad_sum_check", "FxBus", 1, {Fault::BadCheck}, true, 2, "Receive timeout."},
    {"fx_nak_no_retry", "FxBus", 3, {Fault::Negative}, false, 1, "Negative Acknowledge,code:6."},
    {"fx_babbling_line", "FxBus", 0, {Fault::Babble}, false, 1, "Receive timeout.", 100, false, 1500},
    {"host_silent_no_attempt", "HostBus", -1, AfterMode(kSilent), false, 1, nullptr, 100, true},
    {"host_silent_once", "HostBus", 0, AfterMode(kSilent), false, 2, nullptr, 100, true},
    {"host_silent_four_times", "HostBus", 3, AfterMode(kSilent), false, 5, nullptr, 100, true},
    {"host_noise_before_frame", "HostBus", 2, AfterMode({Fault::Noise}), true, 2, nullptr},
    {"host_other_unit_ignored", "HostBus", 1, AfterMode({Fault::OtherStation}), true, 3, nullptr},
    {"host_split_into_bytes", "HostBus", 2, AfterMode({Fault::Split}), true, 2, nullptr},
    {"host_bad_fcs", "HostBus", 1, AfterMode({Fault::BadCheck}), true, 3, nullptr},
    {"host_end_code_no_retry", "HostBus", 3, AfterMode({Fault::Negative}), false, 2,
     "Negative Acknowledge,code:21."},
    {"host_babbling_line", "HostBus", 0, AfterMode({Fault::Babble}), false, 2, nullptr, 100, false, 1500},
    // PpiBus raises FailTimes to at least 3.
    {"ppi_silent_no_attempt", "PpiBus", -1, kSilent, false, 4, "ComError", 100, true},
    {"ppi_silent_once", "PpiBus", 0, kSilent, false, 4, "ACK Time Out!", 100, true},
    {"ppi_silent_four_times", "PpiBus", 3, kSilent, false, 4, "ComError", 100, true},
    {"ppi_noise_before_frame", "PpiBus", 3, {Fault::Noise}, true, 1, nullptr},
    {"ppi_other_station_ignored", "PpiBus", 3, {Fault::OtherStation}, true, 2, "REQ Time Out!"},
    {"ppi_split_into_bytes", "PpiBus", 3, {Fault::Split}, true, 1, nullptr},
    {"ppi_bad_fcs", "PpiBus", 3, {Fault::BadCheck}, true, 2, "REQ Time Out!"},
    {"ppi_sd1_once_recovers", "PpiBus", 3, {Fault::Negative}, true, 2, "Found NAK, Need SC!"},
    // A PLC that only ever answers SD1 is failed after its attempts, not served forever.
    {"ppi_sd1_always_fails", "PpiBus", 3, std::vector<Fault>(8, Fault::Negative), false, 4, "ComError", 1000,
     false, 12000},
    {"ppi_babbling_line", "PpiBus", 3, {Fault::Babble}, true, 2, "ACK Time Out!", 1000},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, AttemptsStatusAndTime) {
    const FaultCase& c = GetParam();
    Line line(Make(c.driver));
    const std::string item = ReadOf42(c.driver, *line.sim);
    line.sim->Script(c.script);
    // The simulator script is set before the host starts, so the first request already sees it.
    Result r = Host(c.driver, line, Stations(c.driver), item, c.failTimes, c.timeOut);
    EXPECT_EQ(line.sim->requests(), c.requests) << r.err.substr(0, 3000);
    // A read that ends in failure must make the host exit with 1 and print READFAIL.
    if (c.ok) {
        EXPECT_EQ(r.rc, 0);
        EXPECT_NE(r.out.find("READOK 42"), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find("READFAIL"), std::string::npos) << r.out;
    }
    if (c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 3000);
    }
    // The program's own start and end under the sanitizers, on a loaded machine, are in the
    // slack: the bounds show that the attempts end, the lower one that each waits its time.
    if (c.silentTiming) {
        // HostBus's first request is the mode query, which is answered and costs no time-out;
        // host_silent_four_times has 5 requests, so 4 attempts, at least 400 ms.
        const size_t attempts = std::string(c.driver) == "HostBus" ? c.requests - 1 : c.requests;
        EXPECT_GE(r.ms, long(attempts) * c.timeOut);
        // Each attempt may overrun by 20 ms, plus 8 s for the run; for example, four FX attempts
        // at 100 ms allow up to 8480 ms.
        EXPECT_LE(r.ms, long(attempts) * (c.timeOut + 5 + 15) + 8000);
    }
    if (c.boundMs) {
        // Bounded cases, such as a babbling line, must end within boundMs plus the same 8 s.
        EXPECT_LE(r.ms, c.boundMs + 8000);
    }
}

INSTANTIATE_TEST_SUITE_P(Line, FaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Two stations on one line, a read-only area and a node the driver cannot carry.
struct StationCase {
    const char* driver;
    std::function<void(nd::sim::Simulator&)> preset;
    std::string items;
    std::vector<std::string> lines;  // in the output
};

// Each case reads both stations, then nodes that must fail: a write to FX input X010 (ordinal 8),
// area 11, which none of the simulators has, types the driver refuses, and for PPI an address past
// V's 10240 bytes. Expected output lines are matched as substrings.
const StationCase kStationCases[] = {
    {"FxBus",
     [](auto& s) {
         Fx(s).SetWord(3, 7, 10, 11);
         Fx(s).SetWord(5, 7, 10, 22);
         // The input bit is preset so that reading it back shows 1 while the write to it fails.
         Fx(s).SetBit(3, 'X', 8, true);  // X010
     },
     "read PLC area=7 addr=10 type=INT16\nread PLC2 area=7 addr=10 type=INT16\n"
     "read PLC area=1 addr=8 type=BIT\nwrite PLC area=1 addr=8 type=BIT value=0\n"
     "read PLC area=11 addr=1 type=INT16\nread PLC area=7 addr=1 type=FLOAT64\n",
     {"read PLC 7:10 INT16 READOK 11", "read PLC2 7:10 INT16 READOK 22", "read PLC 1:8 BIT READOK 1",
      "write PLC 1:8 BIT WRITEFAIL", "read PLC 11:1 INT16 READFAIL", "read PLC 7:1 FLOAT64 READFAIL"}},
    {"HostBus",
     [](auto& s) {
         Omron(s).SetWord(7, 'D', 10, 11);
         Omron(s).SetWord(9, 'D', 10, 22);
     },
     "read PLC area=10 addr=10 type=INT16\nread PLC2 area=10 addr=10 type=INT16\n"
     "read PLC area=11 addr=1 type=INT16\nwrite PLC area=10 addr=1 type=STRING value=x\n",
     {"read PLC 10:10 INT16 READOK 11", "read PLC2 10:10 INT16 READOK 22", "read PLC 11:1 INT16 READFAIL",
      "write PLC 10:1 STRING WRITEFAIL"}},
    {"PpiBus",
     [](auto& s) {
         S7(s).SetByte(2, 0x84, 10, 11);
         S7(s).SetByte(4, 0x84, 10, 22);
     },
     "read PLC area=1 addr=10 type=UINT8\nread PLC2 area=1 addr=10 type=UINT8\n"
     "read PLC area=10 addr=1 type=UINT8\nwrite PLC area=1 addr=1 type=BCD16 value=12\n"
     "write PLC area=1 addr=1 type=FLOAT64 value=1\nwrite PLC area=1 addr=1 type=STRING value=x\n"
     "read PLC area=1 addr=20000 type=UINT8\n",
     {"read PLC 1:10 UINT8 READOK 11", "read PLC2 1:10 UINT8 READOK 22", "read PLC 10:1 UINT8 READFAIL",
      "write PLC 1:1 BCD16 WRITEFAIL", "write PLC 1:1 FLOAT64 WRITEFAIL", "write PLC 1:1 STRING WRITEFAIL",
      "read PLC 1:20000 UINT8 READFAIL"}},
};

void PrintTo(const StationCase& c, std::ostream* os) { *os << c.driver; }

class StationTest : public ::testing::TestWithParam<StationCase> {};

TEST_P(StationTest, TwoStationsAndRefusedNodes) {
    const StationCase& c = GetParam();
    Line line(Make(c.driver));
    c.preset(*line.sim);
    // The shorter host time-out suits a run where several nodes are expected to fail.
    Result r = Host(c.driver, line, Stations(c.driver), c.items, 1, 300, "5000");
    EXPECT_EQ(r.rc, 1) << r.out;  // some nodes fail, none is left unfinished
    for (const std::string& l : c.lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Drivers, StationTest, ::testing::ValuesIn(kStationCases),
                         [](const auto& info) { return std::string(info.param.driver); });

// ---- Stations each protocol can address, in plain decimal.
struct StationText {
    const char* driver;
    const char16_t* text;
    bool accepted;
};

// Accepted ranges are FX 0-15, Host 0-31 and PPI 1-126; non-decimal text, a sign and empty text
// are refused.
const StationText kStationTexts[] = {
    {"FxBus", u"0", true},     {"FxBus", u"15", true},     {"FxBus", u"16", false},   {"FxBus", u"259", false},
    {"FxBus", u"x1", false},   {"FxBus", u"-1", false},    {"HostBus", u"0", true},   {"HostBus", u"31", true},
    {"HostBus", u"32", false}, {"HostBus", u"107", false}, {"HostBus", u"7a", false}, {"PpiBus", u"0", false},
    {"PpiBus", u"1", true},    {"PpiBus", u"126", true},   {"PpiBus", u"127", false}, {"PpiBus", u"258", false},
    {"PpiBus", u"2.", false},  {"PpiBus", u"", false},
};

// Each case loads the driver library afresh and adds a port and one device directly, without the
// host or a line.
TEST(Stations, RefusedUnlessTheProtocolAddressesThem) {
    for (const StationText& c : kStationTexts) {
        nd::DynLib lib;
        std::string err;
        ASSERT_TRUE(lib.OpenDriver(std::string(ND_BIN_DIR "/Drivers"), nd::FromUtf8(c.driver), err)) << err;
        NdDriverFuncs f{};
        ASSERT_TRUE(NdBindDriver(&nd::DynLib::Resolve, lib.handle(), &f));
        // The same port params as the configuration's params=1,5,32; PpiBus gets none, as there.
        const char16_t* pp[] = {u"1", u"5", u"32", nullptr};
        NdPortHandle port = f.addPort(u"COM1", std::string(c.driver) == "PpiBus" ? nullptr : pp);
        ASSERT_TRUE(port);
        const char16_t* dp[] = {c.text, nullptr};
        NdDeviceHandle dev = f.addDevice(port, u"PLC", dp);
        EXPECT_EQ(dev != nullptr, c.accepted) << c.driver << " " << nd::ToUtf8(c.text);
        // The device is deleted before its port.
        if (dev) f.deleteDevice(dev);
        f.deletePort(port);
    }
}

}  // namespace
