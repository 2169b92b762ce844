// The runtime's communication against the simulated PLC program: a compiled project with a
// port on NdVodAVOd, polled through the TcpBus plug-in; the PLC is killed and started again
// on the same port; the setters' writes are read back with libmodbus and with mbpoll. Every
// wait is bounded.
#include <gtest/gtest.h>
#include <modbus.h>
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "db_fixture.h"
#include "nd/process/ProcessStores.h"
#include "nd/test/child.h"
#include "nd/test/ports.h"

namespace {

using namespace nd::rt;
using namespace std::chrono_literals;

class Plc {
public:
    explicit Plc(const nd::test::TempDir& run) : run_(run) {}
    bool Start(uint16_t port) {
        child_ = std::make_unique<nd::test::Child>();
        nd::test::ChildOptions o;
        o.argv = {std::string(ND_BIN_DIR) + "/NdVodAVOd", "--settings", run_.File("none.ini"), "--port",
                  std::to_string(port)};
        o.env = {"XDG_RUNTIME_DIR=" + run_.Path()};
        if (!child_->Start(o)) return false;
        const auto line = child_->ReadLine(20s);
        return line && line->find("serving Modbus TCP") != std::string::npos;
    }
    void Kill() {
        if (!child_) return;
        child_->Signal(SIGKILL);
        child_->Finish(nullptr, nullptr, 10s);
    }

private:
    const nd::test::TempDir& run_;
    std::unique_ptr<nd::test::Child> child_;
};

// A Modbus client of the test's own, connected afresh for every call.
struct Client {
    uint16_t port;
    bool Write(int reg, const std::vector<uint16_t>& words) {
        modbus_t* m = modbus_new_tcp("127.0.0.1", port);
        const bool ok = m && modbus_connect(m) == 0 &&
                        modbus_write_registers(m, reg, int(words.size()), words.data()) == int(words.size());
        if (m) modbus_close(m), modbus_free(m);
        return ok;
    }
    std::optional<uint16_t> Read(int reg) {
        modbus_t* m = modbus_new_tcp("127.0.0.1", port);
        uint16_t v = 0;
        const bool ok = m && modbus_connect(m) == 0 && modbus_read_registers(m, reg, 1, &v) == 1;
        if (m) modbus_close(m), modbus_free(m);
        return ok ? std::optional<uint16_t>(v) : std::nullopt;
    }
};

// The PLC on a free port and a project polling it: Speed and Level read every 100 ms once
// used, Out written only, Down the device's status.
class PlcEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        port = nd::test::FreePort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(plc.Start(port));
        p.Int(u"Speed", 0, -32768, 32767);
        p.Real(u"Level", 0, -1e6, 1e6);
        p.Int(u"Out", 0, 0, 65535);
        p.Disc(u"Down", 0);
        p.PlcPort(port, 1,
                  {{u"RetryInterval", u"0"}, {u"MaxRetryTime", u"10"}, {u"TimeOut", u"300"}, {u"FailTimes", u"0"}});
        auto speed = rtp::Io(u"Speed", 101);
        speed.freq = 100;
        p.Bind(speed);
        auto level = rtp::Io(u"Level", 110);
        level.type = ND_FLOAT32, level.freq = 100;
        p.Bind(level);
        auto out = rtp::Io(u"Out", 120);
        out.type = ND_UINT16, out.rw = 2, out.freq = 0;
        p.Bind(out);
        auto down = rtp::Io(u"Down", 2);
        down.range = 0, down.type = ND_BIT, down.freq = 0;
        p.Bind(down);
        const std::string dir = p.Write();
        com.SetProjectDir(dir);
        com.SetDriversDir(ND_DRIVERS_DIR);
        db.SetProjectDir(dir);
        ASSERT_EQ(stores.LoadDevices(), 0);
        ASSERT_EQ(stores.LoadVarDB(0), 0);
        ASSERT_EQ(stores.LoadVarIO(), 0);
        nSpeed = db.FindVarByName(u"Speed"), nLevel = db.FindVarByName(u"Level");
        nOut = db.FindVarByName(u"Out"), nDown = db.FindVarByName(u"Down");
    }
    void TearDown() override {
        stores.CloseComm();
        plc.Kill();
    }
    bool WaitFor(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end) {
            stores.DrainPorts(0);
            if (cond()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    nd::test::TempDir run{"plcrun"};
    uint16_t port = 0;
    Plc plc{run};
    rtp::Project p;
    CRealDB db;
    CRealCom com;
    ProcessStores stores{db, com};
    int nSpeed = 0, nLevel = 0, nOut = 0, nDown = 0;
};

TEST_F(PlcEndToEnd, ValuesFlowBothWaysAndAKilledPlcComesBack) {
    db.SetUseFlag(nSpeed, kUsePicture);
    db.SetUseFlag(nLevel, kUsePicture);
    stores.StartPorts();
    Client mb{port};
    float f = 12.25f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Registers counted from 1 in the project, from 0 on the wire; low word first (3412).
    ASSERT_TRUE(mb.Write(100, {1234}));
    ASSERT_TRUE(mb.Write(109, {uint16_t(bits & 0xFFFF), uint16_t(bits >> 16)}));
    EXPECT_TRUE(WaitFor([&] { return db.GetIntAttr(nSpeed, 3) == 1234; }));
    EXPECT_TRUE(WaitFor([&] { return db.GetRealAttr(nLevel, 3) == 12.25; }));
    EXPECT_EQ(db.GetBoolAttr(nSpeed, 29), 1);

    db.SetIntValue(nOut, 3, 43210, 0);
    EXPECT_TRUE(WaitFor([&] { return mb.Read(119) == 43210; }));
    EXPECT_TRUE(WaitFor([&] { return db.GetBoolAttr(nOut, 30) == 1; }));

    plc.Kill();
    EXPECT_TRUE(WaitFor([&] { return db.GetBoolAttr(nDown, 3) == 1; }));
    CDeviceRecord& dev = *com.Devices()[0];
    EXPECT_EQ(dev.failed.load(), 1);
    db.SetIntValue(nOut, 3, 5, 0);  // dropped while the device is failed
    EXPECT_EQ(NdQueuedWritesGet(com.Desc(db.Entry(nOut).ioDesc)), 0);

    ASSERT_TRUE(plc.Start(port));
    EXPECT_TRUE(WaitFor([&] { return db.GetBoolAttr(nDown, 3) == 0; }));
    EXPECT_EQ(dev.failed.load(), 0);
    ASSERT_TRUE(mb.Write(100, {4321}));
    EXPECT_TRUE(WaitFor([&] { return db.GetIntAttr(nSpeed, 3) == 4321; }));
    EXPECT_EQ(mb.Read(119), 0);  // the restarted PLC never saw the dropped write
}

// The first mbpoll on the search path, or nothing.
std::string FindMbpoll() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string file = dirs.substr(at, end - at) + "/mbpoll";
        if (end > at && access(file.c_str(), X_OK) == 0) return file;
        at = end + 1;
    }
    return {};
}

// A setter's writes read back by another Modbus client, mbpoll: a 16-bit register and a
// float over two registers, low word first.
TEST_F(PlcEndToEnd, SetterWritesReadBackWithMbpoll) {
    const std::string mbpoll = FindMbpoll();
    if (mbpoll.empty()) GTEST_SKIP() << "mbpoll is not installed";
    stores.StartPorts();
    auto read = [&](const char* reference, const char* type) {
        const auto r = nd::test::RunChild({mbpoll, "-m", "tcp", "-p", std::to_string(port), "-a", "1", "-r", reference,
                                           "-t", type, "-1", "-q", "127.0.0.1"},
                                          {}, 10s);
        const size_t at = r.out.find("]:");
        return r.status == 0 && at != std::string::npos ? r.out.substr(at + 2) : std::string();
    };
    struct Case {
        const char* reference;  // counted from 1, as the project counts
        const char* type;
        std::function<void()> write;
        const char* shown;
    } const cases[] = {
        {"120", "4:hex", [&] { db.SetIntValue(nOut, 3, 43210, 0); }, "0xA8CA"},
        {"110", "4:float", [&] { db.SetRealValue(nLevel, 3, -7.5, 0); }, "-7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        c.write();
        std::string got;
        EXPECT_TRUE(WaitFor([&] { return (got = read(c.reference, c.type)).find(c.shown) != std::string::npos; }))
            << got;
    }
}

}  // namespace
