// NdDrvHost with RtuBus and AsciiBus against real Modbus slaves (libmodbus, pymodbus) over
// socat pty pairs, and with TcpBus against their Modbus TCP servers on 127.0.0.1: every
// object kind with every function code the drivers use, the values the slave holds
// afterwards, and an exception answer (the serial drivers do not retry it; TcpBus uses its
// attempts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "child.h"

namespace {

using nd::testing::Child;

// A file that cannot be opened gives an empty string, so later find checks fail instead of
// throwing.
std::string ReadFile(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes one character after each match, so overlapping matches count: Count("aaa",
// "aa") is 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// python picks modbus_slave.py under python3, otherwise the nd_modbus_slave program from the test
// folder. mode is the argument telling the Python slave rtu, ascii or tcp.
struct Peer {
    const char* name;
    const char* driver;
    bool python;
    const char* mode;
    // The table gives 1 for the serial drivers and 3 for TcpBus, with failtimes 3 in both cases.
    int exceptionAttempts;  // requests sent for an exception answer with FailTimes 3
};

const Peer kPeers[] = {
    {"libmodbus_rtu", "RtuBus", false, "rtu", 1},   {"pymodbus_rtu", "RtuBus", true, "rtu", 1},
    {"pymodbus_ascii", "AsciiBus", true, "ascii", 1}, {"libmodbus_tcp", "TcpBus", false, "tcp", 3},
    {"pymodbus_tcp", "TcpBus", true, "tcp", 3},
};

bool Tcp(const Peer& p) { return std::string(p.mode) == "tcp"; }

class PeerTest : public ::testing::TestWithParam<Peer> {
protected:
    // Each case gets its own temporary folder for the pty links, the configuration and the output
    // files.
    void SetUp() override {
        char tmpl[] = "/tmp/nd-peer-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const Peer& p = GetParam();
        // The TCP slave gets port 0 and reports its port as "ready <port>": "ready 40123" gives
        // tcpPort_ 40123. rfind with position 0 is a prefix test.
        if (Tcp(p)) {
            // The server takes a free port of 127.0.0.1 and names it.
            const std::vector<std::string> argv =
                p.python ? std::vector<std::string>{"/usr/bin/python3",
                                                    nd::testing::SourceDir() + "/drivers/host/tests/modbus_slave.py",
                                                    "0", "tcp"}
                         : std::vector<std::string>{nd::testing::TestDir() + "/nd_modbus_slave", "tcp", "0"};
            ASSERT_TRUE(slave_.Start(argv));
            auto ready = slave_.ReadLine(20000);
            ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ready.value_or("(nothing)");
            tcpPort_ = std::stoi(ready->substr(6));
            return;
        }
        // stderr goes into the stdout pipe ("-"), so socat's -d -d log is read line by line. The
        // slave is started only after socat logs its data transfer loop, the point at which it is
        // serving both links.
        ASSERT_TRUE(socat_.Start({"/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + dir_ + "/host",
                                  "pty,raw,echo=0,link=" + dir_ + "/slave"},
                                 "-"));
        for (;;) {
            auto line = socat_.ReadLine(10000);
            ASSERT_TRUE(line) << "socat did not start";
            if (line->find("starting data transfer loop") != std::string::npos) break;
        }
        std::vector<std::string> argv;
        if (p.python)
            argv = {"/usr/bin/python3", nd::testing::SourceDir() + "/drivers/host/tests/modbus_slave.py",
                    dir_ + "/slave", p.mode};
        else
            argv = {nd::testing::TestDir() + "/nd_modbus_slave", dir_ + "/slave"};
        // The serial slave only prints "ready" with no port, since it opens dir_/slave.
        ASSERT_TRUE(slave_.Start(argv));
        auto ready = slave_.ReadLine(20000);
        ASSERT_TRUE(ready && *ready == "ready");
        // The slave opens its line at its own pace: probe until it answers.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each probe is a whole NdDrvHost run with failtimes 0 and a 200 ms time-out; it repeats
        // until READOK. The ASSERT inside the loop ends SetUp after 20 s.
        while (Run("read PLC area=3 addr=1 type=INT16\n", 0, 200).find("READOK") == std::string::npos)
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the slave never answered";
    }
    // The slave is stopped before socat, so the slave is gone before the line it uses is torn
    // down; the folder is removed last.
    void TearDown() override {
        slave_.Stop();
        socat_.Stop();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs NdDrvHost over the items; returns its stdout, keeps stderr in err_.
    std::string Run(const std::string& items, int failTimes = 1, int timeout = 1000, const char* order = "1234",
                    const std::vector<std::string>& options = {}) {
        std::string cfg = dir_ + "/cfg";
        std::ofstream out(cfg);
        out << "driver " << GetParam().driver << "\n";
        if (Tcp(GetParam()))
            out << "port COM9 ip=127.0.0.1 hostport=" << tcpPort_;
        else
            out << "port COM9 com=9 baud=9600 device=" << dir_ << "/host";
        out << " failtimes=" << failTimes << " timeout=" << timeout << " params=1,5,32," << order << "\n"
            << "device COM9 PLC devid=1 params=1\n"
            << items;
        out.close();
        Child host;
        std::vector<std::string> argv = {nd::testing::BinDir() + "/NdDrvHost", "-v"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(cfg);
        // stdout and stderr go to files rather than pipes, so nothing is read until the host
        // exits; the -v traces are counted in err_.
        EXPECT_TRUE(host.Start(argv, dir_ + "/err", dir_ + "/out"));
        // Wait gives the exit code, or -1 if the host did not exit normally.
        rc_ = host.Wait();
        err_ = ReadFile(dir_ + "/err");
        return ReadFile(dir_ + "/out");
    }

    // Asks the slave for its own registers over its stdin. A missing answer becomes "(no answer)",
    // which then shows in the failing EXPECT.
    std::string Get(const std::string& what) {
        slave_.Send("get " + what + "\n");
        return slave_.ReadLine(5000).value_or("(no answer)");
    }

    std::string dir_, err_;
    int rc_ = -1;
    int tcpPort_ = 0;
    Child socat_, slave_;
};

TEST_P(PeerTest, EveryObjectKindAndFunctionCode) {
    const std::string out =
        Run("write PLC area=1 addr=3 type=BIT value=1\n"             // FC 5
            "write PLC area=5 addr=11 type=BIT value=1 grouped=1\n"  // FC 15, one request
            "write PLC area=5 addr=12 type=BIT value=0 grouped=1\n"
            "write PLC area=5 addr=13 type=BIT value=1 grouped=1\n"
            "write PLC area=6 addr=5 type=INT16 value=-2\n"                    // FC 6
            "write PLC area=4 addr=21 type=INT32 value=305419896 grouped=1\n"  // FC 16, one request
            "write PLC area=4 addr=23 type=FLOAT32 value=1.5 grouped=1\n"
            "write PLC area=4 addr=25 type=BCD16 value=1234 grouped=1\n"
            "read PLC area=1 addr=3 type=BIT\n"  // FC 1
            "read PLC area=5 addr=12 type=BIT\n"
            "read PLC area=2 addr=1 type=BIT\n"  // FC 2
            "read PLC area=2 addr=2 type=BIT\n"
            "read PLC area=3 addr=1 type=INT16\n"  // FC 4
            "read PLC area=3 addr=3 type=UINT16\n"
            "read PLC area=4 addr=21 type=INT32\n"  // FC 3
            "read PLC area=4 addr=23 type=FLOAT32\n"
            "read PLC area=4 addr=25 type=BCD16\n"
            "read PLC area=6 addr=5 type=INT16\n");
    // rc_ 0 is expected here, and 1 in the tests where a node fails.
    EXPECT_EQ(rc_, 0) << out << err_;
    for (const char* line :
         {"write PLC 1:3 BIT WRITEOK", "write PLC 5:11 BIT WRITEOK", "write PLC 5:13 BIT WRITEOK",
          "write PLC 6:5 INT16 WRITEOK", "write PLC 4:21 INT32 WRITEOK", "write PLC 4:25 BCD16 WRITEOK",
          "read PLC 1:3 BIT READOK 1", "read PLC 5:12 BIT READOK 0", "read PLC 2:1 BIT READOK 0",
          "read PLC 2:2 BIT READOK 1", "read PLC 3:1 INT16 READOK 1000", "read PLC 3:3 UINT16 READOK 1002",
          "read PLC 4:21 INT32 READOK 305419896", "read PLC 4:23 FLOAT32 READOK 1.5", "read PLC 4:25 BCD16 READOK 1234",
          "read PLC 6:5 INT16 READOK -2"})
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out << err_;
    // Four write requests (the grouped ones as one FC 15 and one FC 16) and one read request
    // per area: the reads of one area are joined.
    const std::string tx = std::string(GetParam().driver) + " Tx:";
    // The four writes are FC 5, one FC 15, FC 6 and one FC 16. The reads cover areas 1, 5, 2, 3, 4
    // and 6, one request each.
    EXPECT_EQ(Count(err_, tx), 4 + 6) << err_;
    // The slave counts from 0 while the items count from 1: coil addr=3 is co 2, and addr=11..13
    // are co 10..12.
    EXPECT_EQ(Get("co 2 1"), "1");
    EXPECT_EQ(Get("co 10 3"), "1 0 1");
    // Area 6 writes the holding registers: -2 is stored as 65534.
    EXPECT_EQ(Get("hr 4 1"), "65534");
    // Registers 20 to 25: 305419896 = 0x12345678 gives 4660 and 22136; 1.5 as a float is
    // 0x3FC00000, giving 16320 and 0; BCD 1234 is 0x1234 = 4660; register 25 stays 0.
    EXPECT_EQ(Get("hr 20 6"), "4660 22136 16320 0 4660 0");
}

TEST_P(PeerTest, ByteOrderReachesTheSlave) {
    const std::string out =
        Run("write PLC area=4 addr=31 type=INT32 value=305419896 grouped=1\n"
            "read PLC area=4 addr=31 type=INT32\n",
            1, 1000, "3412");
    EXPECT_NE(out.find("read PLC 4:31 INT32 READOK 305419896"), std::string::npos) << out << err_;
    // Order 3412 swaps the two words of 0x12345678 in the slave: 22136 before 4660.
    EXPECT_EQ(Get("hr 30 2"), "22136 4660");
}

TEST_P(PeerTest, AddressOutsideTheMapGivesTheException) {
    // Address 201 is outside the slave's map. failtimes 3 shows how many tries an exception answer
    // gets: exceptionAttempts per peer.
    const std::string out = Run("read PLC area=4 addr=201 type=INT16\n", 3, 1000);
    EXPECT_EQ(rc_, 1);
    EXPECT_NE(out.find("read PLC 4:201 INT16 READFAIL"), std::string::npos) << out;
    if (!Tcp(GetParam())) {  // TcpBus sends traces only
        EXPECT_NE(err_.find("Negative Acknowledge,code:2."), std::string::npos) << err_;
    }
    EXPECT_EQ(Count(err_, " Tx:"), GetParam().exceptionAttempts) << err_;
}

TEST_P(PeerTest, NodesTheProtocolCannotCarryFailAloneWithoutStallingThePort) {
    const std::string out =
        Run("write PLC area=6 addr=1 type=INT32 value=5\n"  // FC 6 carries 16 bits
            "write PLC area=2 addr=1 type=BIT value=1\n"    // inputs are not writable
            "read PLC area=4 addr=1 type=FLOAT64\n"
            "read PLC area=4 addr=2 type=STRING\n"
            "read PLC area=4 addr=3 type=INT16\n");
    EXPECT_EQ(rc_, 1) << out << err_;
    for (const char* line :
         {"write PLC 6:1 INT32 WRITEFAIL", "write PLC 2:1 BIT WRITEFAIL", "read PLC 4:1 FLOAT64 READFAIL",
          "read PLC 4:2 STRING READFAIL", "read PLC 4:3 INT16 READOK 0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Only the INT16 read is sent; the four nodes the protocol cannot carry fail without a
    // request.
    EXPECT_EQ(Count(err_, " Tx:"), 1) << err_;  // only the INT16 read reached the line
    // The refused INT32 write to area 6 addr 1 left register 0 at 0.
    EXPECT_EQ(Get("hr 0 1"), "0");
}

INSTANTIATE_TEST_SUITE_P(Slaves, PeerTest, ::testing::ValuesIn(kPeers),
                         [](const auto& info) { return std::string(info.param.name); });

// Repeated rounds are a matter of the host, not of the peer: one TCP peer is enough.
class Rounds : public PeerTest {};

// With --repeat 3, every round must print each node once and end with a blank line, even when one
// node fails.
TEST_P(Rounds, EveryNodeServedAgainInEachRound) {
    struct Case {
        const char* name;
        const char* items;
        int rc;
        std::vector<std::string> lines;  // of every round
        int requests;                    // on the wire over the three rounds
    } const cases[] = {
        {"write_and_read",
         "write PLC area=6 addr=5 type=INT16 value=-2\nread PLC area=4 addr=5 type=INT16\n",
         0,
         {"write PLC 6:5 INT16 WRITEOK", "read PLC 4:5 INT16 READOK -2"},
         6},
        // A failing node fails in every round and does not end the rounds early.
        {"failing_read", "read PLC area=4 addr=201 type=INT16\nread PLC area=4 addr=2 type=INT16\n", 1,
         {"read PLC 4:201 INT16 READFAIL", "read PLC 4:2 INT16 READOK 0"}, 6},
    };
    for (const Case& c : cases) {
        // Three rounds 20 ms apart, with failtimes 1 and the default time-out and byte order.
        const std::string out = Run(c.items, 1, 1000, "1234", {"--repeat", "3", "--interval", "20"});
        EXPECT_EQ(rc_, c.rc) << c.name << "\n" << out << err_;
        std::vector<std::string> rounds;
        // Splits at each blank line, keeping each round's final newline: "a\nb\n\nc\n\n" gives
        // "a\nb\n" and "c\n". Text after the last blank line is dropped.
        for (size_t at = 0, end; (end = out.find("\n\n", at)) != std::string::npos; at = end + 2)
            rounds.push_back(out.substr(at, end + 1 - at));
        ASSERT_EQ(rounds.size(), 3u) << c.name << "\n" << out;
        for (const std::string& r : rounds) {
            EXPECT_EQ(Count(r, "\n"), int(c.lines.size())) << c.name << "\n" << r;
            for (const std::string& line : c.lines) EXPECT_EQ(Count(r, line + "\n"), 1) << c.name << "\n" << r;
        }
        // Two requests per round over three rounds. The failing read is not retried with failtimes
        // 1.
        EXPECT_EQ(Count(err_, " Tx:"), c.requests) << c.name << "\n" << err_;
    }
}

// kPeers[3] is libmodbus_tcp.
INSTANTIATE_TEST_SUITE_P(Slaves, Rounds, ::testing::Values(kPeers[3]),
                         [](const auto& info) { return std::string(info.param.name); });

// Options the host refuses, with its usage text, before it loads anything: a time-out
// that is no number once ran as 0 and an unknown option was taken for the configuration.
TEST(HostOptions, BadOptionsRefusedWithTheUsage) {
    // Every case must end with exit code 2 and the usage text. Each has at least two elements, so
    // c[1] below is always valid.
    const std::vector<std::vector<std::string>> cases = {
        {"--repeat", "-1", "cfg"},   {"--repeat", "x", "cfg"},    {"--interval", "0", "cfg"},
        {"--interval", "1.5", "cfg"}, {"cfg", "--repeat"},         {"--timeout", "abc", "cfg"},
        {"--timeout", "0", "cfg"},    {"--timeout", "", "cfg"},    {"cfg", "--timeout"},
        {"--verbose", "cfg"},         {"-x", "cfg"},               {"cfg", "other-cfg"},
    };
    char tmpl[] = "/tmp/nd-opts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string err = std::string(tmpl) + "/err";
    for (const auto& c : cases) {
        std::vector<std::string> argv = {nd::testing::BinDir() + "/NdDrvHost"};
        argv.insert(argv.end(), c.begin(), c.end());
        Child host;
        // stdout is discarded; only the exit code and stderr are checked.
        ASSERT_TRUE(host.Start(argv, err, "/dev/null"));
        EXPECT_EQ(host.Wait(), 2) << c[0] << " " << c[1];
        EXPECT_NE(ReadFile(err).find("usage: NdDrvHost"), std::string::npos) << c[0] << " " << c[1];
    }
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

// Configurations the host or the driver must refuse before anything reaches a line.
TEST(HostConfig, RefusedStationsAndDriverNames) {
    char tmpl[] = "/tmp/nd-host-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct Case {
        const char* config;
        const char* error;
    } cases[] = {
        {"driver RtuBus\nport P com=9 params=1,5,32,3412\ndevice P D params=256\n", "refused device D"},
        {"driver RtuBus\nport P com=9 params=1,5,32,3412\ndevice P D params=0\n", "refused device D"},
        {"driver RtuBus\nport P com=9 params=1,5,32,3412\ndevice P D params=x1\n", "refused device D"},
        {"driver RtuBus\nport P com=9 params=1,5,32,1243\n", "refused port P"},
        {"driver RtuBus\nport P com=9 params=1,5,32\n", "refused port P"},
        {"driver TcpBus\nport P ip=127.0.0.1 hostport=502 params=1,5,32,3412,0\n", "refused port P"},
        {"driver TcpBus\nport P ip=127.0.0.1 hostport=502\ndevice P D params=256\n", "refused device D"},
        {"driver TcpBus\nport P ip=1234567890.123456 hostport=502\n", "bad port setting"},
        {"driver TcpBus\nport P ip=127.0.0.1 hostport=65536\n", "bad port setting"},
        {"driver ../Drivers/RtuBus\n", "not a plain name"},
        {"driver /usr/lib/x86_64-linux-gnu/libc.so.6\n", "not a plain name"},
        {"driver NoSuchBus\n", "not found"},
        // The first driver's ports would be served and freed by the second's code.
        {"driver RtuBus\nport P com=9 params=1,5,32,3412\ndriver AsciiBus\n", "line 3: a second driver line"},
        {"driver TcpBus\ndriver TcpBus\n", "line 2: a second driver line"},
    };
    // The configuration is rewritten for each case, since ofstream truncates it. Exit code 2 with
    // the named error must come before any line is opened.
    for (const Case& c : cases) {
        std::ofstream(dir + "/cfg") << c.config;
        Child host;
        ASSERT_TRUE(host.Start({nd::testing::BinDir() + "/NdDrvHost", dir + "/cfg"}, dir + "/err", dir + "/out"));
        EXPECT_EQ(host.Wait(), 2) << c.config;
        EXPECT_NE(ReadFile(dir + "/err").find(c.error), std::string::npos) << c.config << ReadFile(dir + "/err");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
