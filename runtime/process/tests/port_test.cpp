// Ports and their threads over the test driver FakeBus: reads and writes, failing and
// returning devices, packets, sampling, the rings, and closing a port whose driver hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "InfoLogReceiver.h"
#include "db_fixture.h"
#include "fakebus/fakebus.h"
#include "nd/bstr.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/infolog/InfoLogPkg.h"
#include "nd/process/AppScriptStores.h"
#include "nd/process/ProcessStores.h"
#include "nd/process/Script.h"

namespace {

using namespace nd::rt;
using namespace std::chrono_literals;
using nd::UString;

// One variable's binding to the bus, as VarIO writes it; aggregate initialisation fills var, area
// and addr first, and the rest keep these defaults unless given.
struct Binding {
    int var;  // dictionary number
    uint16_t area = 4;
    uint32_t addr = 1;
    uint16_t type = ND_INT16;
    uint16_t flags = 3;  // access and option bits
    int32_t scan = 100;
    int32_t dev = 1;
};

// The header (two 32-bit fields and 56 zero bytes) takes 64 bytes. Each binding adds a 64-byte
// record: 4+4+2+2+2+2+4+4+4+8+8+20. The variable is stored one lower than its dictionary number.
std::vector<uint8_t> VarIO(const std::vector<Binding>& bs) {
    nd::ByteWriter w;
    w.I32(3000);
    w.I32(int32_t(bs.size()));
    w.Zeros(56);
    for (const Binding& b : bs) {
        w.I32(b.dev);
        w.I32(b.var - 1);
        w.U16(b.area);
        w.U16(b.type);
        w.U16(b.flags);
        w.U16(0);
        w.I32(b.scan);
        w.U32(b.addr);
        w.I32(0);
        w.F64(0);
        w.F64(0);
        w.Zeros(20);
    }
    return w.take();
}

// One network port named Line with devices Dev0, Dev1 and so on carrying DevID 1, 2 and so on.
// retry and params are spliced in as raw attribute text, and tests edit the result by finding the
// exact strings DevID="2" and 127.0.0.1.
std::string PrjDevice(const std::string& driver, int devices, const std::string& retry,
                      const std::string& params = "ParamCount=\"0\"") {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><DeviceMgr PortCount=\"1\">"
                    "<Port0 PortKind=\"NET\" Name=\"Line\" DriverFile=\"" + driver + "\" IpAddr=\"127.0.0.1\" HostPort=\"1\" " +
                    retry + " DeviceCount=\"" + std::to_string(devices) + "\" " + params + ">";
    for (int i = 0; i < devices; ++i)
        x += "<Device" + std::to_string(i) + " Name=\"Dev" + std::to_string(i) + "\" DevID=\"" + std::to_string(i + 1) +
             "\" ParamCount=\"1\" Param0=\"1\"/>";
    return x + "</Port0></DeviceMgr></XML_OBJ_STORE>";
}

// Keeps the text of every yes/no question the loader asks and answers each with answer.
struct Asks : IRtMessages {
    bool answer = true;
    std::vector<UString> asked;
    void Message(const UString&, const UString&, BoxIcon) override {}
    bool AskYesNo(const UString&, const UString& t) override {
        asked.push_back(t);
        return answer;
    }
};

// Variables 18.. : In (int, read), Out (int, write-only), Down (status), Off (enable), Idle (int, no use flag),
// Once (int, scan 0), Text (string).
struct Rig {
    rtp::Project p;
    std::string dir;
    rtp::Hooks hooks;
    CRealDB db;
    CRealCom com;
    ProcessStores stores{db, com};
    Asks asks;
    std::vector<std::pair<UString, int>> logged;
    fakebus::State* bus = nullptr;

    explicit Rig(const std::string& driver = "FakeBus", const std::string& retry = "AutoRetry=\"1\" RetryInterval=\"0\" MaxRetryTime=\"10\"") {
        p.Int(u"In", 0, 0, 100000);
        p.Int(u"Out", 7, 0, 100000);
        p.Disc(u"Down", 0);
        p.Disc(u"Off", 0);
        p.Int(u"Idle", 0, 0, 100000);
        p.Int(u"Once", 0, 0, 100000);
        p.Str(u"Text", u"");
        dir = p.Write();
        nd::test::TempDir const& d = p.Dir();
        d.Write("PrjDevice.xml", PrjDevice(driver, 1, retry));
        // FakeBus's per-address counters (readsAt, written) are indexed by these addresses: Out is
        // 2, Idle 3, Once 4. Only Out has flags 2, and Down, Off, Once and Text have scan 0.
        const auto io = VarIO({{18, 4, 1},
                               {19, 4, 2, ND_INT16, 2, 100},
                               {20, 0, 2, ND_BIT, 3, 0},
                               {21, 0, 1, ND_BIT, 3, 0},
                               {22, 4, 3},
                               {23, 4, 4, ND_INT16, 3, 0},
                               {24, 4, 5, ND_STRING, 3, 0}});
        EXPECT_TRUE(nd::WriteWholeFile(d.File("VarIO.dat"), io));
        com.SetProjectDir(dir);
        com.SetDriversDir(ND_TEST_DIR "/rtprocess/Drivers");
        com.SetMessages(&asks);
        com.SetLog([this](const UString& t, int l) { logged.emplace_back(t, l); });
        db.SetProjectDir(dir);
        db.SetHooks(&hooks);
    }
    int Load() {
        if (const int r = stores.LoadDevices(); r != 0) return r;
        if (!com.Ports().empty() && com.Ports()[0]->lib.IsOpen()) {
            // The driver's state is reached through its exported FakeBusState function, and only
            // when the port's library opened; otherwise bus stays null.
            bus = reinterpret_cast<fakebus::StateFn>(com.Ports()[0]->lib.Symbol("FakeBusState"))();
        }
        // Devices load before the dictionary and the bindings after it; the first nonzero result
        // is returned as is.
        if (const int r = stores.LoadVarDB(0); r != 0) return r;
        return stores.LoadVarIO();
    }
    void Use(std::initializer_list<int> vars) {
        // kUsePicture is what brings a variable with a scan period into cyclic reading, as
        // CyclicReadsOnlyForUsedVariablesAndSamplingForTheRest shows for Idle.
        for (int v : vars) db.SetUseFlag(v, kUsePicture);
    }
    bool WaitFor(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            // Values read by the port thread reach the database only when drained, so each poll
            // drains before testing the condition.
            stores.DrainPorts(0);
            if (cond()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // In read once, then its reads failing until the device is marked failed.
    void ReadThenFail() {
        ASSERT_EQ(Load(), 0);
        bus->Reset();
        Use({18});
        stores.StartPorts();
        // FakeBus answers here with base plus address: 1001 for In at address 1, 1004 for Once at
        // 4, and 2001 once base is set to 2000.
        EXPECT_TRUE(WaitFor([&] { return db.GetIntAttr(18, 3) == 1001; }));
        bus->mode = fakebus::kFailReads;
        EXPECT_TRUE(WaitFor([&] { return db.GetBoolAttr(20, 3) == 1; }));
    }
    CPort& Port() { return *com.Ports()[0]; }
    CDeviceRecord& Dev() { return *com.Devices()[0]; }
    bool Logged(const std::string& part) const {
        for (const auto& [t, l] : logged)
            if (nd::ToUtf8(t).find(part) != std::string::npos) return true;
        return false;
    }
    ~Rig() {
        // Resets the driver's state only when Load found it.
        if (bus) bus->Reset();
    }
};

// The information logger's side: the datagrams the ports sent, as the logger reads them.
struct Logger {
    nd::infolog::InfoLogReceiver rx;
    std::vector<nd::infolog::InfoLogRecord> got;
    bool Start() {
        std::string error;
        // Port 0 lets the receiver choose its port; the ports are pointed at rx.Port() afterwards.
        return rx.Start("127.0.0.1", 0, false, error);
    }
    size_t Take() {
        std::vector<nd::infolog::TExtInfoLogPkg> in;
        rx.Swap(in);
        for (const auto& p : in)
            if (auto r = nd::infolog::ReadPkg(p.datagram.data(), p.datagram.size())) got.push_back(*r);
        // Returns how many datagrams arrived, including any ReadPkg could not parse, so Settle
        // counts them as activity.
        return in.size();
    }
    bool Has(const UString& source, int level, const UString& text) const {
        for (const auto& r : got)
            if (r.source == source && r.level == level && r.text == text) return true;
        return false;
    }
    // Until nothing more comes for 100 ms (at most 5 s).
    void Settle() {
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Twenty empty 5 ms polls in a row make the 100 ms of quiet; any datagram resets the
        // count.
        for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(5ms);
            quiet = Take() ? 0 : quiet + 1;
        }
    }
};

TEST(Ports, MessagesAndDriverTracesReachTheLoggerFromTheTraceLevelUp) {
    struct Case {
        int traceLevel;
        bool trace, driverMessage, portMessage;
    } const cases[] = {{0, true, true, true}, {3, false, true, true}, {5, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traceLevel);
        Logger log;
        ASSERT_TRUE(log.Start());
        Rig r;
        r.com.SetTraceLevel(c.traceLevel);
        r.com.SetInfoLogPort(log.rx.Port());
        r.ReadThenFail();
        r.com.CloseAll();  // the thread has sent all it will
        log.Settle();
        EXPECT_EQ(log.Has(u"FakeBus Tx", 0, u"Line: 01 00"), c.trace);  // In's request, address 1
        EXPECT_EQ(log.Has(u"FakeBus Rx", 5, u"Line: Receive timeout."), c.driverMessage);
        EXPECT_EQ(log.Has(u"Nordalune", 4, u"Dev0:read fail,commu error."), c.portMessage);
    }
}

TEST(Ports, CyclicReadsOnlyForUsedVariablesAndSamplingForTheRest) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.Use({18, 19});
    r.stores.StartPorts();
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetIntAttr(18, 3) == 1001; }));
    // Idle has a scan period but no use flag, so it is never read cyclically.
    EXPECT_EQ(r.bus->readsAt[3].load(), 0);  // Idle: no use flag
    r.com.SampleVar(23);                      // Once: scan period 0, sampled
    // Sampling only takes variables with scan 0, so Idle's count is still 0 below.
    r.com.SampleVar(22);                      // Idle has a scan period: left to cyclic reading
    r.com.SampleEnd();
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetIntAttr(23, 3) == 1004; }));
    EXPECT_EQ(r.bus->readsAt[3].load(), 0);
    // A write-only variable with a scan period is written with its value every period.
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->written[2].load() == 7; }));
    r.db.SetIntValue(19, 3, 55, 0);
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->written[2].load() == 55; }));
}

TEST(Ports, FailingDeviceIsMarkedDropsItsWritesAndComesBackOnAProbe) {
    Rig r;
    r.ReadThenFail();
    EXPECT_EQ(r.Dev().failed.load(), 1);
    const int writes = r.bus->writes;
    // A write is dropped and never queued while the device is failed; the probe below brings it
    // back, and Out never receives 99.
    r.db.SetIntValue(19, 3, 99, 0);  // dropped: the device is failed
    EXPECT_EQ(NdQueuedWritesGet(r.com.Desc(r.db.Entry(19).ioDesc)), 0);
    r.bus->base = 2000;
    r.bus->mode = fakebus::kAnswer;
    // Down's attribute 3 goes back to 0 when the device answers again.
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetBoolAttr(20, 3) == 0; }));
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetIntAttr(18, 3) == 2001; }));
    EXPECT_NE(r.bus->written[2].load(), 99u);
    (void)writes;
    // A failed write fails the device too.
    r.bus->mode = fakebus::kFailWrites;
    // With writes failing, this single write to Once is enough to set Down again.
    r.db.SetIntValue(23, 3, 5, 0);
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetBoolAttr(20, 3) == 1; }));
}

TEST(Ports, StatusAndEnableVariablesSteerTheDevice) {
    Rig r("FakeBus", "AutoRetry=\"0\"");
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.stores.StartPorts();
    // The effects are checked at once without waiting: the device is disabled and the driver's
    // enable called once during the set itself.
    r.db.SetDiscreteValue(21, 3, 1, 0);  // enable control: off
    EXPECT_EQ(r.Dev().disabled.load(), 1);
    EXPECT_EQ(r.bus->enableCalls.load(), 1);
    r.db.SetIntValue(23, 3, 5, 0);
    EXPECT_EQ(NdQueuedWritesGet(r.com.Desc(r.db.Entry(23).ioDesc)), 0);  // dropped
    r.db.SetDiscreteValue(21, 3, 0, 0);
    // Writing the status variable marks or clears the failure directly, and a write through the
    // re-enabled device gets through.
    r.db.SetDiscreteValue(20, 3, 1, 0);  // status written: failed
    EXPECT_EQ(r.Dev().failed.load(), 1);
    r.db.SetDiscreteValue(20, 3, 0, 0);
    EXPECT_EQ(r.Dev().failed.load(), 0);
    r.db.SetIntValue(23, 3, 6, 0);
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->written[4].load() == 6; }));
}

TEST(Ports, AWriteThroughAnUnknownTableIsRefused) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.stores.StartPorts();
    // A conversion number with no table behind it makes the write fail before it is queued; the
    // log names the variable Once, and nothing reaches the bus.
    r.db.Int(23).conv = 150;
    r.db.SetIntValue(23, 3, 5, 0);
    EXPECT_EQ(NdQueuedWritesGet(r.com.Desc(r.db.Entry(23).ioDesc)), 0);
    EXPECT_TRUE(r.Logged("Once"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(r.bus->writes.load(), 0);
}

TEST(Ports, PacketsSendEachVariableOnceWithItsLastValueWhenTheOutermostEnds) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.stores.StartPorts();
    // An unmatched end must not open or flush anything.
    r.com.EndPacket();  // without a begin: nothing
    r.com.BeginPacket();
    r.com.BeginPacket();
    r.db.SetIntValue(23, 3, 1, 0);
    r.db.SetIntValue(22, 3, 2, 0);
    r.db.SetIntValue(23, 3, 3, 0);
    // Closes only the inner packet, so the 100 ms wait shows nothing is written yet.
    r.com.EndPacket();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(r.bus->writes.load(), 0);
    r.com.EndPacket();
    // Three sets make two grouped writes: Once goes once with its last value 3 and Idle once with
    // 2.
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->groupedWrites.load() == 2; }));
    EXPECT_EQ(r.bus->written[4].load(), 3u);
    EXPECT_EQ(r.bus->written[3].load(), 2u);
}

// The built-ins that reach the communication manager, run through the runtime's script host.
TEST(Ports, ScriptsReachPacketsSamplingAndShortMessagesThroughTheRuntimeHost) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.stores.StartPorts();
    RuntimeScriptHost host;
    host.com = &r.com;
    SetScriptEnv(&r.db, &host);
    ScriptToken* t = CompileScript(u"BeginPacketWrite(); Once = 3; Idle = 2; EndPacketWrite(); "
                                   u"SampleVar(Once); SampleEnd(); SmsSend(\"Dev0\", \"13800000000\", \"hi\");");
    EXPECT_EQ(RunScript(t, 1), 0);
    FreeScript(t);
    SetScriptEnv(nullptr, nullptr);
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->groupedWrites.load() == 2; }));
    EXPECT_EQ(r.bus->written[4].load(), 3u);
    EXPECT_EQ(r.bus->written[3].load(), 2u);
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->readsAt[4].load() >= 1; }));
    // The port thread appends to sms, so it is read under the driver's own mutex. Each message
    // arrives as device, number and text joined by "|".
    std::lock_guard<std::mutex> g(r.bus->smsMutex);
    EXPECT_EQ(r.bus->sms, (std::vector<std::u16string>{u"Dev0|13800000000|hi"}));
}

TEST(Ports, SampleVarRefusesWithItsMessages) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    r.db.SetDiscreteValue(23, 53, 1, 0);  // Once disabled
    const std::pair<int, const char*> cases[] = {
        {5, "无效的SampleVar调用，$Minute"}, {19, "Out是只写变量"}, {23, "Once已禁用"}};
    for (auto [var, text] : cases) {
        r.logged.clear();
        r.com.SampleVar(var);
        EXPECT_TRUE(r.Logged(text)) << var;
    }
}

TEST(Ports, TheSampleListHoldsAtMost1024) {
    rtp::Project p;
    std::vector<Binding> io;
    // 1025 variables from 18 on, all scan 0, so every one can be sampled.
    for (int i = 0; i < 1025; ++i) {
        p.Int(u"V" + nd::IntToText(i), 0, 0, 10);
        io.push_back({18 + i, 4, uint32_t(i + 1), ND_INT16, 3, 0});
    }
    const std::string dir = p.Write();
    p.Dir().Write("PrjDevice.xml", PrjDevice("FakeBus", 1, ""));
    ASSERT_TRUE(nd::WriteWholeFile(p.Dir().File("VarIO.dat"), VarIO(io)));
    CRealDB db;
    CRealCom com;
    ProcessStores stores(db, com);
    std::vector<UString> log;
    com.SetLog([&](const UString& t, int) { log.push_back(t); });
    com.SetProjectDir(dir);
    com.SetDriversDir(ND_TEST_DIR "/rtprocess/Drivers");
    db.SetProjectDir(dir);
    ASSERT_EQ(stores.LoadDevices(), 0);
    ASSERT_EQ(stores.LoadVarDB(0), 0);
    ASSERT_EQ(stores.LoadVarIO(), 0);
    com.SampleVar(18);
    com.SampleVar(18);  // listed once
    // Variable 18 once plus 19 through 1041 makes exactly 1024 distinct entries with no message;
    // the 1025th logs one refusal.
    for (int i = 1; i < 1024; ++i) com.SampleVar(18 + i);
    EXPECT_TRUE(log.empty());
    com.SampleVar(18 + 1024);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(nd::ToUtf8(log[0]), "无效的SampleVar调用，调用次数超过1024");
    stores.CloseComm();
}

TEST(Ports, AQueuedWriteDiscardsValuesReadBeforeIt) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    CPort& port = r.Port();
    // Load alone creates the port thread object but does not start it, so this test can post to
    // its ring itself.
    ASSERT_TRUE(port.thread);
    NdVarDesc* in = r.com.Desc(r.db.Entry(18).ioDesc);
    NdVarDesc* text = r.com.Desc(r.db.Entry(24).ioDesc);
    // The port thread's side, played here before the thread runs.
    NdItemNode n{};
    n.desc = in;
    n.value.bits = 42;
    port.thread->PostReadValue(n);
    NdItemNode t{};
    t.desc = text;
    t.value.text = NdSysAllocString(u"stale");
    port.thread->PostReadValue(t);
    // Posting keeps its own copy of the string, so the caller frees its copy at once.
    NdSysFreeString(t.value.text);
    // A queued write discards read values of the same variable still waiting in the ring, and the
    // string one is freed rather than leaked.
    r.db.SetIntValue(18, 3, 5, 0);           // queued write: the ring's 42 goes
    r.db.SetStringValue(24, 3, u"new", 0);   // and the ring's copy of "stale" is freed
    port.DrainResults(r.db);
    EXPECT_EQ(r.db.GetIntAttr(18, 3), 5);
    EXPECT_EQ(r.db.GetStringAttr(24, 3), u"new");
    // A value read while the write is still queued is not taken either.
    port.thread->PostReadValue(n);
    port.DrainResults(r.db);
    EXPECT_EQ(r.db.GetIntAttr(18, 3), 5);
}

TEST(Ports, AFullRingCountsAndLogsWhatItDrops) {
    Rig r;
    ASSERT_EQ(r.Load(), 0);
    CPort& port = r.Port();
    port.appLog = [&](const UString& t, int l) { r.logged.emplace_back(t, l); };
    NdItemNode n{};
    n.desc = r.com.Desc(r.db.Entry(18).ioDesc);
    // kSize + 3 posts into a ring that holds kSize: the first kSize are kept and the last three
    // dropped, so the value left after draining is kSize - 1.
    for (uint32_t i = 0; i < ResultRing::kSize + 3; ++i) {
        n.value.bits = i;
        port.thread->PostReadValue(n);
    }
    EXPECT_EQ(port.thread->DroppedValues(), 3u);
    port.DrainResults(r.db);
    EXPECT_TRUE(r.Logged("3 values dropped"));
    EXPECT_EQ(r.db.GetIntAttr(18, 3), int32_t(ResultRing::kSize - 1));
}

TEST(Ports, DriverWithoutOpenPortCountsAsOpen) {
    Rig r("FakeBusNoOpen");
    ASSERT_EQ(r.Load(), 0);
    // A driver that does not export a port-opening function is treated as opened successfully.
    EXPECT_EQ(r.Port().open, 1);
    r.stores.StartPorts();
    r.db.SetIntValue(23, 3, 9, 0);
    EXPECT_TRUE(r.WaitFor([&] { return r.bus->written[4].load() == 9; }));
}

TEST(Ports, PortWhoseOpeningFailedAndWasContinuedHasNoThreadToStart) {
    struct Case {
        const char* what;
        const char* params;
        bool yes;
        int result;
        const char* asked;
    } const cases[] = {
        {"port, continued", "ParamCount=\"1\" Param0=\"OpenPort=0\"", true, 0, "\"Line\"打开端口失败。是否继续？"},
        {"port, stopped", "ParamCount=\"1\" Param0=\"OpenPort=0\"", false, 7, "\"Line\"打开端口失败。是否继续？"},
        {"device, stopped", "ParamCount=\"1\" Param0=\"OpenDevice=0\"", false, 9, "\"Line\"打开设备失败。是否继续？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.p.Dir().Write("PrjDevice.xml", PrjDevice("FakeBus", 1, "", c.params));
        r.asks.answer = c.yes;
        EXPECT_EQ(r.stores.LoadDevices(), c.result);
        ASSERT_EQ(r.asks.asked.size(), 1u);
        EXPECT_EQ(nd::ToUtf8(r.asks.asked[0]), c.asked);
        if (c.result == 0) {
            // A port continued after failing to open has no thread, and StartPorts has to skip it.
            EXPECT_FALSE(r.Port().thread);
            r.stores.StartPorts();  // must not start what is not there
        }
        r.stores.CloseComm();
    }
}

TEST(Ports, ClosingAPortStuckInItsDriverEndsWithinTheLimit) {
    Rig r;
    r.com.SetStopLimit(200);
    ASSERT_EQ(r.Load(), 0);
    r.bus->Reset();
    r.Use({18});
    r.stores.StartPorts();
    EXPECT_TRUE(r.WaitFor([&] { return r.db.GetIntAttr(18, 3) == 1001; }));
    r.bus->mode = fakebus::kStuck;
    // inProcess reaching 1 shows the port thread is inside the driver call that will not return,
    // before the close starts.
    ASSERT_TRUE(r.WaitFor([&] { return r.bus->inProcess.load() == 1; }));
    // Returns within the stop limit of 200 even though the driver call is still running, and logs
    // the port's name.
    r.stores.CloseComm();
    EXPECT_TRUE(r.Logged("Line"));
    fakebus::State* bus = r.bus;
    // Releasing the driver lets the thread left behind finish; the 50 ms sleep gives it time to
    // end before the Rig is destroyed.
    bus->mode = fakebus::kAnswer;  // the left thread comes out and ends
    EXPECT_TRUE(r.WaitFor([&] { return bus->inProcess.load() == 0; }));
    std::this_thread::sleep_for(50ms);
}

TEST(Ports, DeviceIdsOutOfFileOrderAreRefusedNamingTheDevice) {
    Rig r;
    std::string x = PrjDevice("FakeBus", 2, "");
    // The 9 characters of DevID="2" become DevID="5", so the second device's ID no longer follows
    // file order; loading returns 4 and names Dev1.
    x.replace(x.find("DevID=\"2\""), 9, "DevID=\"5\"");
    r.p.Dir().Write("PrjDevice.xml", x);
    EXPECT_EQ(r.stores.LoadDevices(), 4);
    EXPECT_TRUE(r.Logged("Dev1"));
}

TEST(Ports, LongIpAddressIsRefusedNamingThePort) {
    Rig r;
    std::string x = PrjDevice("FakeBus", 1, "");
    x.replace(x.find("127.0.0.1"), 9, "127.000.000.001");
    r.p.Dir().Write("PrjDevice.xml", x);
    EXPECT_EQ(r.stores.LoadDevices(), 0);  // 15 characters fit
    r.stores.CloseComm();
    x.replace(x.find("127.000.000.001"), 15, "127.000.000.0001");
    r.p.Dir().Write("PrjDevice.xml", x);
    EXPECT_EQ(r.stores.LoadDevices(), 3);
    EXPECT_TRUE(r.Logged("Line"));
}

}  // namespace
