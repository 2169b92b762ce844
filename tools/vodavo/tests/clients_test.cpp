// The server as other Modbus tools see it: pymodbus, mbpoll and Wireshark's dissector;
// and the headless program NdVodAVOd as a whole.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "RawClient.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/test/child.h"
#include "nd/test/modbuspeer.h"
#include "nd/test/tempdir.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;
using namespace nd::vodavo::test;
using nd::test::Child;
using nd::test::RunChild;
using nd::test::RunResult;
using nd::test::TempDir;
using namespace std::chrono_literals;

namespace {

// A PLC with a fixed clock, random seed 1 and three ticks behind it, served on port 0 so the
// system picks a free port; Port() then gives the real one, kept as text for command lines.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock makes the time registers read 7, 8, 9, 10, 11, 2026 in the fc4 and
        // mbpoll expectations.
        plc.SetClock([] { return LocalTime{7, 8, 9, 10, 11, 2026}; });
        plc.SeedRandom(1);
        for (int i = 0; i < 3; ++i) plc.Tick();  // RAND is then 10982
        ServerOptions o;
        o.port = 0;
        std::string error;
        ASSERT_TRUE(server.Start(o, &error)) << error;
        port = std::to_string(server.Port());
    }
    TNdVodAVO plc;
    ModbusTcpServer server{plc};
    std::string port;
};

// The value is everything after the first '=', lines without one are skipped, and a later line
// with the same key wins.
std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

// The helper runs a pymodbus client against the server; each expected key is compared on its own,
// and an absent key shows as "<missing>".
TEST_F(ToolTest, PymodbusClientEveryFunctionCodeAndException) {
    const RunResult r = nd::test::RunPymodbusClient(server.Port());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto got = KeyValues(r.out);
    const std::string zeros24 = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    const std::map<std::string, std::string> want = {
        {"connect", "ok"},
        {"fc4", "7,8,9,10,11,2026,10982,3,0,0"},
        {"fc16", "ok"},
        {"fc3", "65535,32768,7"},  // no panels in this fixture: the words as written
        {"fc6", "ok"},
        {"fc3last", "4660"},
        {"fc1", zeros24},  // 19 coils, padded to whole bytes
        {"fc2", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {"fc15", "ok"},
        {"fc5", "EXC:1"},
        {"fc3bad", "EXC:2"},
        {"fc4bad", "EXC:2"},
        {"fc4far", "0,0,0"},
    };
    for (const auto& [k, v] : want) EXPECT_EQ(got.count(k) ? got.at(k) : "<missing>", v) << k;
    EXPECT_EQ(plc.ReadCount(), 4);   // fc4, fc3, fc3last, fc4far
    EXPECT_EQ(plc.WriteCount(), 2);  // fc16, fc6
    EXPECT_EQ(plc.HoldingRegister(65534), 4660);
}

// mbpoll prints "[reference]: \tvalue" for every value it read.
std::vector<std::string> PolledValues(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    std::string line;
    // Lines not starting with '[', such as headers and error text, are ignored.
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '[') {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) v.push_back(line.substr(tab + 1));
        }
    return v;
}

// mbpoll polls once (-1), with unit 1 and a 2 s time-out. -t 0, 1, 3 and 4 pick coils, discrete
// inputs, input registers and holding registers. -r is a 1-based reference equal to the PLC's
// register index. Values given after the host are written.
TEST_F(ToolTest, MbpollReadsWritesAndSeesTheExceptions) {
    // Read back by the case with -t 4 -r 20.
    plc.SetHoldingRegister(20, 4321);
    struct Case {
        std::vector<std::string> args;  // after the common ones
        int status;
        std::vector<std::string> values;
        std::string message;  // on standard error
    } cases[] = {
        {{"-t", "3", "-r", "1", "-c", "10", "127.0.0.1"}, 0, {"7", "8", "9", "10", "11", "2026", "10982", "3", "0", "0"}, ""},
        {{"-t", "3", "-r", "201", "-c", "2", "127.0.0.1"}, 0, {"0", "0"}, ""},
        {{"-t", "4", "-r", "20", "-c", "1", "127.0.0.1"}, 0, {"4321"}, ""},
        {{"-t", "4", "-r", "5", "127.0.0.1", "123", "65535"}, 0, {}, ""},
        {{"-t", "4", "-r", "5", "-c", "2", "127.0.0.1"}, 0, {"123", "65535 (-1)"}, ""},
        {{"-t", "4", "-r", "65534", "-c", "1", "127.0.0.1"}, 0, {"0"}, ""},
        {{"-t", "4", "-r", "65535", "-c", "2", "127.0.0.1"}, 1, {}, "Illegal data address"},
        {{"-t", "3", "-r", "65535", "-c", "1", "127.0.0.1"}, 1, {}, "Illegal data address"},
        {{"-t", "0", "-r", "1", "-c", "8", "127.0.0.1"}, 0, {"0", "0", "0", "0", "0", "0", "0", "0"}, ""},
        {{"-t", "1", "-r", "1", "-c", "3", "127.0.0.1"}, 0, {"0", "0", "0"}, ""},
        {{"-t", "0", "-r", "1", "127.0.0.1", "1", "0", "1"}, 0, {}, ""},  // function 15
        {{"-t", "0", "-r", "1", "127.0.0.1", "1"}, 1, {}, "Illegal function"},  // function 5
    };
    // The case's arguments are joined to label each failure.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"/usr/bin/mbpoll", "-m", "tcp", "-p", port, "-a", "1", "-1", "-o", "2"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunChild(argv);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined << r.out << r.err;
        EXPECT_EQ(PolledValues(r.out), c.values) << joined;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << r.err;
        }
    }
    // The write case at reference 5 lands in PLC registers 5 and 6.
    EXPECT_EQ(plc.HoldingRegister(5), 123);
    EXPECT_EQ(plc.HoldingRegister(6), 65535);
}

// Captures one libmodbus session on loopback with dumpcap, then checks with tshark's Modbus/TCP
// dissector three things: all nine requests and nine answers decode, no frame is malformed, and
// exactly one exception 1 and one exception 2 appear.
TEST_F(ToolTest, LoopbackCaptureShowsWellFormedFramesBothWays) {
    TempDir dir;
    const std::string cap = dir.Path() + "/modbus.pcapng";
    Child dumpcap({"/usr/bin/dumpcap", "-i", "lo", "-f", "tcp port " + port, "-w", cap});
    ASSERT_TRUE(dumpcap.Started());
    // Without "Capturing on" within 10 s, capturing is taken as not permitted: dumpcap is stopped
    // and the test skipped.
    if (!dumpcap.WaitForError("Capturing on")) {
        dumpcap.Signal(SIGTERM);
        dumpcap.Finish();
        GTEST_SKIP() << "capturing on lo is not permitted here: " << dumpcap.ErrorText();
    }
    // dumpcap announces itself a little before it captures; it is ready once it counts a
    // probe connection (connect and close, no Modbus bytes).
    bool counting = false;
    // Up to 40 probes of 500 ms each bound this wait to about 20 s; a probe carries no Modbus
    // bytes, so it never counts as a request.
    for (int probe = 0; probe < 40 && !counting; ++probe) {
        { RawClient p(server.Port()); }
        counting = dumpcap.WaitForError("Packets: ", 500ms);
    }
    ASSERT_TRUE(counting) << dumpcap.ErrorText();
    modbus_t* m = modbus_new_tcp("127.0.0.1", server.Port());
    ASSERT_EQ(modbus_connect(m), 0);
    // 125 is the most registers one Modbus read-holding-registers request may ask for.
    uint16_t regs[125];
    uint8_t bits[100];
    const uint16_t values[2] = {1, 2};
    const uint8_t coils[3] = {1, 0, 1};
    // Nine exchanges in all: seven succeed and the last two draw exceptions 1 and 2.
    EXPECT_EQ(modbus_read_input_registers(m, 0, 10, regs), 10);
    EXPECT_EQ(modbus_read_registers(m, 0, 125, regs), 125);
    EXPECT_EQ(modbus_read_bits(m, 0, 20, bits), 20);
    EXPECT_EQ(modbus_read_input_bits(m, 0, 20, bits), 20);
    EXPECT_EQ(modbus_write_register(m, 3, 7), 1);
    EXPECT_EQ(modbus_write_registers(m, 3, 2, values), 2);
    EXPECT_EQ(modbus_write_bits(m, 3, 3, coils), 3);
    EXPECT_EQ(modbus_write_bit(m, 3, 1), -1);                // exception 1
    EXPECT_EQ(modbus_read_registers(m, 65534, 2, regs), -1);  // exception 2
    modbus_close(m);
    modbus_free(m);
    // (An answer with exception 4 is not shown here: the dissector takes a frame whose
    // protocol id is not 0 for no Modbus at all.)
    struct Dissected {
        int requests = 0, answers = 0;
        std::multiset<std::string> exceptions;
        std::vector<std::string> faults;  // malformed frames or frames without a function
        std::string text;
    };
    auto dissect = [&] {
        Dissected d;
        // -d decodes the test server's port as Modbus/TCP, since it is not the standard 502; -Y
        // keeps Modbus and malformed frames, and the six fields come out comma-separated as f[0]
        // to f[5].
        const RunResult r = RunChild({"/usr/bin/tshark", "-r", cap, "-d", "tcp.port==" + port + ",mbtcp", "-Y",
                                        "mbtcp || _ws.malformed", "-T", "fields", "-E", "separator=,", "-e", "tcp.srcport",
                                        "-e", "mbtcp.trans_id", "-e", "mbtcp.prot_id", "-e", "modbus.func_code", "-e",
                                        "modbus.exception_code", "-e", "_ws.malformed"});
        d.text = r.out + r.err;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string x;
            while (std::getline(ss, x, ',')) f.push_back(x);
            // getline yields no field after a final comma, so each row is padded to six fields
            // before indexing.
            f.resize(6);
            // A row is a fault when tshark marks it malformed or it carries no function code.
            if (!f[5].empty() || f[3].empty()) d.faults.push_back(line);
            // Frames sent from the server's port are answers, and all others are requests.
            if (f[0] == port) {
                ++d.answers;
                if (!f[4].empty()) d.exceptions.insert(f[4]);
            } else {
                ++d.requests;
            }
        }
        return d;
    };
    // dumpcap hands packets on in blocks; nudge it with probes until the file holds every
    // frame (bounded), then stop it.
    Dissected d = dissect();
    // Reads the capture again after each probe, for at most 20 rounds, until it holds nine
    // requests and nine answers.
    for (int round = 0; round < 20 && (d.requests < 9 || d.answers < 9); ++round) {
        { RawClient p(server.Port()); }
        dumpcap.WaitForError("Packets: ", 1000ms);
        d = dissect();
    }
    // SIGINT stops dumpcap, which then closes the file, so the last dissection reads the finished
    // capture.
    dumpcap.Signal(SIGINT);
    dumpcap.Finish();
    d = dissect();
    EXPECT_TRUE(d.faults.empty()) << d.text;
    EXPECT_EQ(d.requests, 9) << d.text;
    EXPECT_EQ(d.answers, 9) << d.text;
    EXPECT_EQ(d.exceptions, (std::multiset<std::string>{"1", "2"})) << d.text;
}

// The headless program, each run with its own lock folder and settings.
class ProgramTest : public ::testing::Test {
protected:
    std::string Program() const { return std::string(ND_BIN_DIR) + "/NdVodAVOd"; }
    // XDG_RUNTIME_DIR points the program at the temporary folder, where the test looks for its
    // nordalune lock and socket; each test thus gets its own.
    std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + runDir.Path()}; }
    // Every call rewrites the same vodavo.ini.
    std::string WriteSettings(const std::string& body) {
        const std::string path = runDir.Path() + "/vodavo.ini";
        std::ofstream(path) << body;
        return path;
    }
    // The port from "NdVodAVOd: serving Modbus TCP on ADDR:PORT".
    static int ServedPort(const std::string& line, const std::string& address) {
        const std::string head = "NdVodAVOd: serving Modbus TCP on " + address + ":";
        if (line.rfind(head, 0) != 0) return -1;
        return std::atoi(line.c_str() + head.size());
    }
    TempDir runDir;
};

TEST_F(ProgramTest, ServesTicksLimitsBoundRegistersAndEndsOnSigterm) {
    // none.ini does not exist, so the program runs on defaults; its first output line names the
    // port.
    const std::string none = runDir.Path() + "/none.ini";
    Child p({Program(), "--settings", none, "--port", "0"}, Env());
    const auto line = p.ReadLine();
    ASSERT_TRUE(line);
    const int port = ServedPort(*line, "127.0.0.1");
    ASSERT_GT(port, 0) << *line;

    modbus_t* m = modbus_new_tcp("127.0.0.1", port);
    ASSERT_EQ(modbus_connect(m), 0);
    // Writes 65535 to the first analogue panel, to DIO_0 and to an unbound register; only the
    // analogue one is expected to change, to 10000.
    const uint16_t written[3] = {65535, 0xFFFF, 0x8001};
    ASSERT_EQ(modbus_write_registers(m, 4, 1, written), 1);    // AIO_0
    ASSERT_EQ(modbus_write_registers(m, 0, 1, written + 1), 1);  // DIO_0
    ASSERT_EQ(modbus_write_registers(m, 30, 1, written), 1);   // not bound
    // The main thread limits the analogue register soon after; poll for it, bounded.
    uint16_t v[1] = {0};
    uint16_t firstTick = 0, tick = 0;
    ASSERT_EQ(modbus_read_input_registers(m, 7, 1, &firstTick), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Loops until the analogue register reads 10000 and input address 7 has moved, or 20 s pass.
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(modbus_read_registers(m, 4, 1, v), 1);
        ASSERT_EQ(modbus_read_input_registers(m, 7, 1, &tick), 1);
        if (v[0] == 10000 && tick != firstTick) break;
    }
    EXPECT_EQ(v[0], 10000);
    EXPECT_NE(tick, firstTick) << "the generator ticks";
    ASSERT_EQ(modbus_read_registers(m, 0, 1, v), 1);
    EXPECT_EQ(v[0], 0xFFFF);
    ASSERT_EQ(modbus_read_registers(m, 30, 1, v), 1);
    EXPECT_EQ(v[0], 65535);

    // A second start finds the first one running and ends quietly. Having no window, the
    // first leaves the window's channel to the window program (which tells a user starting
    // it that the PLC runs headless).
    const std::string socket = runDir.Path() + "/nordalune/TfrmVodAVOMain.sock";
    // The lock file exists while the first program runs.
    EXPECT_TRUE(std::filesystem::exists(runDir.Path() + "/nordalune/NordaluneVodAVOApp.lock"));
    EXPECT_FALSE(std::filesystem::exists(socket));
    const RunResult second = RunChild({Program(), "--settings", none, "--port", "0"}, Env());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");

    modbus_close(m);
    modbus_free(m);
    p.Signal(SIGTERM);
    // SIGTERM ends the program with status 0.
    EXPECT_EQ(p.Finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket outlived the program";
}

// The cases cover CRLF line ends, section and key names in any case with blanks around '=', keys
// in another section being ignored, the command line overriding the file's BindAddress and Port,
// and "-h" being accepted.
TEST_F(ProgramTest, SettingsFileAndCommandLineChooseTheAddress) {
    struct Case {
        std::string settings;
        std::vector<std::string> args;
        std::string address;
    } cases[] = {
        {"[Modbus]\r\nPort=0\r\n", {}, "127.0.0.1"},
        {"[modbus]\nbindaddress = 127.0.0.2\nport=0\n", {}, "127.0.0.2"},
        {"[Other]\nBindAddress=127.0.0.3\n[Modbus]\nPort=0\n", {}, "127.0.0.1"},
        {"[Modbus]\nBindAddress=127.0.0.2\nPort=1\n", {"--bind", "127.0.0.1", "--port", "0"}, "127.0.0.1"},
        {"[Modbus]\nPort=0\n", {"-h"}, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {Program(), "--settings", WriteSettings(c.settings)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child p(argv, Env());
        const auto line = p.ReadLine();
        ASSERT_TRUE(line) << c.settings << p.ErrorText();
        const int port = ServedPort(*line, c.address);
        EXPECT_GT(port, 0) << c.settings << " -> " << *line;
        if (port > 0) {
            RawClient client(static_cast<uint16_t>(port));  // connect to the printed address only
            (void)client;
        }
        p.Signal(SIGTERM);
        EXPECT_EQ(p.Finish(), 0);
    }
}

// Status 0 comes from the register switch in either form and case, 2 from argument errors, and 1
// from a bind address that is not IPv4; standard output stays empty in every case.
TEST_F(ProgramTest, ArgumentsThatEndTheProgramAtOnce) {
    const std::string none = runDir.Path() + "/none.ini";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-REGSERVER"}, 0, ""},
        {{"/regserver"}, 0, ""},
        {{"--port"}, 2, "--port needs a value"},
        {{"--port", "65536"}, 2, "not a port number"},
        {{"--port", "12x"}, 2, "not a port number"},
        {{"--frobnicate"}, 2, "unknown argument"},
        {{"--settings", none, "--bind", "999.1.1.1", "--port", "0"}, 1, "not an IPv4 address"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {Program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunChild(argv, Env());
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    }
}

// The idle time-out comes from the settings file; what the file does not give is said
// once on standard error, naming the file and the keys left at their defaults.
TEST_F(ProgramTest, IdleTimeoutSettingAndDefaultedKeysAreSaid) {
    const std::string none = runDir.Path() + "/none.ini";
    // With IdleTimeout=1 an idle connection must close within 5 s; with the default, or after the
    // rejected 0, it must stay open past 1.5 s.
    struct Case {
        std::string settings;  // empty: no file
        bool idleClosesWithinSeconds;
        std::vector<std::string> err;
    } cases[] = {
        {"[Modbus]\nPort=0\nIdleTimeout=1\n", true, {"defaults used for Modbus/BindAddress, Modbus/MaxConnections"}},
        {"", false, {none, "not found", "Modbus/Port", "Modbus/IdleTimeout"}},
        {"[Modbus]\nPort=0\nIdleTimeout=0\n", false, {"IdleTimeout is not a positive number: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Child p({Program(), "--settings", c.settings.empty() ? none : WriteSettings(c.settings), "--port", "0"}, Env());
        const auto line = p.ReadLine();
        ASSERT_TRUE(line) << p.ErrorText();
        const int port = ServedPort(*line, "127.0.0.1");
        ASSERT_GT(port, 0) << *line;
        // The client sends nothing, so the connection is idle from the start.
        RawClient idle(static_cast<uint16_t>(port));
        if (c.idleClosesWithinSeconds) {
            EXPECT_TRUE(idle.ClosedByPeer(5000));
        } else {
            EXPECT_FALSE(idle.ClosedByPeer(1500));
        }
        p.Signal(SIGTERM);
        std::string err;
        EXPECT_EQ(p.Finish(nullptr, &err), 0);
        // Each expected fragment only has to appear somewhere on standard error.
        for (const std::string& want : c.err) EXPECT_NE(err.find(want), std::string::npos) << err;
    }
}

// A server in the test process holds a port, and the settings file gives the program that same
// port with no --port to override it; the program must then fail with status 1.
TEST_F(ProgramTest, PortInUseIsReportedWithExitCodeOne) {
    TNdVodAVO plc;
    ModbusTcpServer busy(plc);
    ServerOptions o;
    o.port = 0;
    ASSERT_TRUE(busy.Start(o, nullptr));
    const std::string settings = WriteSettings("[Modbus]\nPort=" + std::to_string(busy.Port()) + "\n");
    const RunResult r = RunChild({Program(), "--settings", settings}, Env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot serve Modbus TCP"), std::string::npos) << r.err;
}

}  // namespace
