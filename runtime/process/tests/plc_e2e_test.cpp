// The runtime's communication against the simulated PLC program: a compiled project with a
// port on NdVodAVOd, polled through the TcpBus plug-in; the PLC is killed and started again
// on the same port. Every wait is bounded.
#include <gtest/gtest.h>
#include <modbus.h>
#include <signal.h>

#include <chrono>
#include <cstring>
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

TEST(PlcEndToEnd, ValuesFlowBothWaysAndAKilledPlcComesBack) {
    nd::test::TempDir run("plcrun");
    const uint16_t port = nd::test::FreePort();
    ASSERT_GT(port, 0);
    Plc plc(run);
    ASSERT_TRUE(plc.Start(port));

    rtp::Project p;
    p.Int(u"Speed", 0, -32768, 32767);
    p.Real(u"Level", 0, -1e6, 1e6);
    p.Int(u"Out", 0, 0, 65535);
    p.Disc(u"Down", 0);
    p.PlcPort(port, 1, {{u"RetryInterval", u"0"}, {u"MaxRetryTime", u"10"}, {u"TimeOut", u"300"}, {u"FailTimes", u"0"}});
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

    CRealDB db;
    CRealCom com;
    ProcessStores stores(db, com);
    com.SetProjectDir(dir);
    com.SetDriversDir(ND_DRIVERS_DIR);
    db.SetProjectDir(dir);
    ASSERT_EQ(stores.LoadDevices(), 0);
    ASSERT_EQ(stores.LoadVarDB(0), 0);
    ASSERT_EQ(stores.LoadVarIO(), 0);
    const int nSpeed = db.FindVarByName(u"Speed"), nLevel = db.FindVarByName(u"Level");
    const int nOut = db.FindVarByName(u"Out"), nDown = db.FindVarByName(u"Down");
    db.SetUseFlag(nSpeed, kUsePicture);
    db.SetUseFlag(nLevel, kUsePicture);
    stores.StartPorts();
    auto waitFor = [&](auto cond) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end) {
            stores.DrainPorts(0);
            if (cond()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };

    Client mb{port};
    float f = 12.25f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Registers counted from 1 in the project, from 0 on the wire; low word first (3412).
    ASSERT_TRUE(mb.Write(100, {1234}));
    ASSERT_TRUE(mb.Write(109, {uint16_t(bits & 0xFFFF), uint16_t(bits >> 16)}));
    EXPECT_TRUE(waitFor([&] { return db.GetIntAttr(nSpeed, 3) == 1234; }));
    EXPECT_TRUE(waitFor([&] { return db.GetRealAttr(nLevel, 3) == 12.25; }));
    EXPECT_EQ(db.GetBoolAttr(nSpeed, 29), 1);

    db.SetIntValue(nOut, 3, 43210, 0);
    EXPECT_TRUE(waitFor([&] { return mb.Read(119) == 43210; }));
    EXPECT_TRUE(waitFor([&] { return db.GetBoolAttr(nOut, 30) == 1; }));

    plc.Kill();
    EXPECT_TRUE(waitFor([&] { return db.GetBoolAttr(nDown, 3) == 1; }));
    CDeviceRecord& dev = *com.Devices()[0];
    EXPECT_EQ(dev.failed.load(), 1);
    db.SetIntValue(nOut, 3, 5, 0);  // dropped while the device is failed
    EXPECT_EQ(NdQueuedWritesGet(com.Desc(db.Entry(nOut).ioDesc)), 0);

    ASSERT_TRUE(plc.Start(port));
    EXPECT_TRUE(waitFor([&] { return db.GetBoolAttr(nDown, 3) == 0; }));
    EXPECT_EQ(dev.failed.load(), 0);
    ASSERT_TRUE(mb.Write(100, {4321}));
    EXPECT_TRUE(waitFor([&] { return db.GetIntAttr(nSpeed, 3) == 4321; }));
    EXPECT_EQ(mb.Read(119), 0);  // the restarted PLC never saw the dropped write
    stores.CloseComm();
    plc.Kill();
}

}  // namespace
