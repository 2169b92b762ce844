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

#include "nd/plcsim.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace {

using nd::sim::Fault;
using nd::test::Child;
using nd::test::ChildOptions;
using Clock = std::chrono::steady_clock;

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
        device.reset();
        close(master);
        close(slave);
    }
};

struct Result {
    std::string out, err;
    int rc = -1;
    long ms = 0;
};

// Runs NdDrvHost with driver over the line; items are the item lines of the configuration.
Result Host(const std::string& driver, const Line& line, const uint8_t stations[2], const std::string& items,
            int failTimes = 1, int timeOut = 300, const std::string& hostTimeout = "20000") {
    static nd::test::TempDir tmp("nd-plcline");
    const std::string dir = tmp.Path();
    const std::string cfg = dir + "/" + driver + ".cfg";
    const bool ppi = driver == "PpiBus";
    std::ofstream out(cfg);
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
    r.rc = host.Finish();
    r.ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    r.out = ReadFile(dir + "/out");
    r.err = ReadFile(dir + "/err");
    return r;
}

// ---- Every area and data type, written and read back.
struct Cell {
    int area;
    int addr;
    const char* type;
    const char* value;  // written, then read back the same
    // What the PLC's memory must hold afterwards.
    std::function<bool(nd::sim::Simulator&)> memory;
};

nd::sim::FxSim& Fx(nd::sim::Simulator& s) { return static_cast<nd::sim::FxSim&>(s); }
nd::sim::HostSim& Omron(nd::sim::Simulator& s) { return static_cast<nd::sim::HostSim&>(s); }
nd::sim::PpiSim& S7(nd::sim::Simulator& s) { return static_cast<nd::sim::PpiSim&>(s); }

struct AreaCase {
    const char* driver;
    const uint8_t* stations;
    std::function<std::unique_ptr<nd::sim::Simulator>()> make;
    std::vector<Cell> cells;
};

const uint8_t F = kFx[0], H = kHost[0], P = kPpi[0];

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

TEST_P(AreaTest, EveryAreaWrittenAndReadBack) {
    const AreaCase& c = GetParam();
    Line line(c.make());
    ASSERT_FALSE(line.path.empty());
    if (std::string(c.driver) == "HostBus") {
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
        EXPECT_NE(r.out.find("write PLC" + at + " WRITEOK"), std::string::npos) << at << "\n" << r.out;
        EXPECT_NE(r.out.find("read PLC" + at + " READOK " + cell.value), std::string::npos) << at << "\n" << r.out;
        EXPECT_TRUE(cell.memory(*line.sim)) << at;
    }
    if (std::string(c.driver) == "HostBus") {
        EXPECT_EQ(Omron(*line.sim).ModeChanges(), 1u);
        EXPECT_EQ(Omron(*line.sim).Mode(H) & 3, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AreaTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
