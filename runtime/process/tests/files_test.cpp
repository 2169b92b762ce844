// vardb.dat and VarIO.dat as the editor writes them, damaged copies of them, and the
// retained values written back into vardb.dat across a restart.
#include <gtest/gtest.h>

#include <cstring>

#include "db_fixture.h"
#include "nd/process/RealCom.h"
#include "nd/bytes.h"
#include "nd/files.h"

namespace {

using namespace nd::rt;
using rtp::LoadedDb;
using rtp::Project;
using nd::UString;

// A failed read marks the test failed but lets it go on with whatever b holds.
std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(nd::ReadWholeFile(path, b));
    return b;
}
// ASSERT_TRUE in a void helper returns only from the helper, so the caller keeps running after a
// failed write.
void Write(const std::string& path, const std::vector<uint8_t>& b) { ASSERT_TRUE(nd::WriteWholeFile(path, b)); }
// Overwrites the four bytes at offset at with v as it lies in memory; -1 writes all ones.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(VarDbFile, GoldenDictionaryLoadsEveryKindAndKeptTexts) {
    nd::test::TempDir dir("vardb");
    // Copied into a fresh folder, since the database writes retained values back into the file it
    // loaded.
    Write(dir.File("VarDB.dat"), Read(ND_DATA_GOLDEN_DIR "/vardb_variety.dat"));
    LoadedDb l(dir.Path() + "/");
    ASSERT_EQ(l.Load(), 0);
    CRealDB& db = l.db;
    EXPECT_EQ(db.Count(), 26);
    EXPECT_EQ(db.TableSize(kStr), 8u);
    EXPECT_EQ(db.FindVarByName(u"炉温"), 18);
    EXPECT_DOUBLE_EQ(db.GetRealAttr(18, 3), 20.5);
    EXPECT_DOUBLE_EQ(db.GetRealAttr(18, 5), 150.0);
    EXPECT_EQ(db.GetIntAttr(19, 3), -7);
    EXPECT_EQ(db.GetIntAttr(19, 4), -100);
    EXPECT_EQ(db.GetBoolAttr(20, 3), 1);
    // Attribute 3 is the current value, as the Retained tests set and read it; a string with the
    // keep flag takes its text from its kept block, here 127 characters long.
    EXPECT_EQ(db.GetStringAttr(22, 3), UString(127, u'k'));  // kept block 0
    EXPECT_EQ(db.GetStringAttr(23, 3), UString(126, u'a'));  // kept block 1
    EXPECT_EQ(db.GetStringAttr(24, 3), u"");  // keep flag 1 but no block: its text id
    // A 31-character name is still found whole.
    EXPECT_EQ(db.FindVarByName(u"abcdefghijklmnopqrstuvwxyz01234"), 25);
    EXPECT_EQ(db.GetIntAttr(1, 3) > 2000, true);  // the year, from the clock
    EXPECT_EQ(db.GetStringAttr(10, 3), u"CHS");
}

TEST(VarDbFile, DictionaryWithOnlySystemVariablesHasNoStringsOfItsOwn) {
    nd::test::TempDir dir("vardb");
    Write(dir.File("vardb.dat"), Read(ND_DATA_GOLDEN_DIR "/vardb_sysonly.dat"));
    LoadedDb l(dir.Path() + "/");
    ASSERT_EQ(l.Load(), 0);
    // Seventeen system variables with $Tick the last of them, so user variables start at 18.
    EXPECT_EQ(l.db.Count(), 17);
    EXPECT_EQ(l.db.FindVarByName(u"$Tick"), 17);
}

// Every damage is refused with 13 and leaves the database empty.
TEST(VarDbFile, DamagedDictionariesAreRefused) {
    Project p;
    p.Str(u"Kept", u"abc", 0x02);
    p.Int(u"Count", 1, 0, 10);
    const std::string dir = p.Write();
    const std::vector<uint8_t> good = Read(dir + "VarDB.dat");
    // The header's count at offset 4 is the highest index: 17 system variables plus Kept at 18 and
    // Count at 19. Each variable's record lies at 128 times its index, with its kind at byte 2 and
    // its kept-block number at offset 80, as the cases below use.
    ASSERT_EQ(nd::LoadU32(good.data() + 4), 19u);
    // A count of -1 reads as far past the file, and 16 leaves out a system variable. Block 5 is
    // beyond the one kept string, cutting 100 bytes cuts into the kept block, and 60 bytes is less
    // than one 128-byte record.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } const cases[] = {
        {"count beyond the file", [](auto& b) { Put32(b, 4, 1000); }},
        {"count far beyond", [](auto& b) { Put32(b, 4, -1); }},
        {"fewer than the system variables", [](auto& b) { Put32(b, 4, 16); }},
        {"a system variable of another kind", [](auto& b) { b[128 * 7 + 2] = 2; }},
        {"an unknown kind", [](auto& b) { b[128 * 19 + 2] = 9; }},
        {"kept block beyond the count", [](auto& b) { Put32(b, 128 * 18 + 80, 5); }},
        {"kept block cut off", [](auto& b) { b.resize(b.size() - 100); }},
        {"header only", [](auto& b) { b.resize(60); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        Write(dir + "VarDB.dat", bad);
        LoadedDb l(dir);
        // Each damage gets a new database on the same folder, and a refused load must leave it
        // with no variables at all.
        EXPECT_EQ(l.Load(), 13);
        EXPECT_EQ(l.db.Count(), 0);
    }
    // A folder without the file is told apart from a damaged one: 11, not 13.
    LoadedDb missing("/nonexistent/");
    EXPECT_EQ(missing.Load(), 11);
}

// VarIO.dat from the editor: kinds, an unlinked binding, start writes, device controls.
struct VarIo : ::testing::Test {
    Project p;
    std::string dir;
    void SetUp() override {
        p.Int(u"Speed", 0, 0, 1000);
        p.Real(u"Level", 0, 0, 100);
        p.Disc(u"Run", 1);
        p.Str(u"Label", u"x");
        p.Disc(u"Off", 0);
        p.Int(u"State", 0, 0, 1);
        p.PlcPort(1210, 2);
        using rtp::Io;
        auto speed = Io(u"Speed", 7);
        // IO_InitDev puts Speed in the start list, and IO_ForceWrite becomes kForceWrite in its IO
        // bits.
        speed.initDev = nd::IO_InitDev | nd::IO_ForceWrite;
        // A raw maximum of 4000.9 on an integer variable loads as 4000.
        speed.conv = 1, speed.minRaw = 0, speed.maxRaw = 4000.9;
        p.Bind(speed);
        auto level = Io(u"Level", 20);
        level.type = ND_FLOAT32, level.rw = 1, level.conv = 1, level.minRaw = -5.5, level.maxRaw = 99.5;
        p.Bind(level);
        auto run = Io(u"Run", 30);
        // Device 1 here reaches the manager as device number 2; IO_Disable becomes kIODisable.
        run.device = 1, run.initDev = nd::IO_Disable | nd::IO_InitDev;
        p.Bind(run);
        // Still counts among the file's six records, but no descriptor is made for it.
        p.Bind(Io(u"", 40));  // linked to no variable
        auto off = Io(u"Off", 1);
        // Range 0 gives a descriptor of area 0, which the test below counts as a device control;
        // Off and State are the two.
        off.range = 0, off.type = ND_BIT, off.freq = 0;
        p.Bind(off);
        auto state = Io(u"State", 2);
        state.range = 0, state.type = ND_BIT, state.freq = 0;
        p.Bind(state);
        dir = p.Write();
    }
};

TEST_F(VarIo, BindingsReachTheDatabaseAndTheManager) {
    LoadedDb l(dir);
    ASSERT_EQ(l.Load(), 0);
    ASSERT_EQ(l.db.LoadVarIO(), 0);
    CRealDB& db = l.db;
    // The capacity is the record count with the unlinked binding included, while descs holds only
    // the five descriptors made.
    EXPECT_EQ(l.com.capacity, 6);
    ASSERT_EQ(l.com.descs.size(), 5u);  // the unlinked one skipped
    const int speed = db.FindVarByName(u"Speed"), level = db.FindVarByName(u"Level"), run = db.FindVarByName(u"Run");
    EXPECT_EQ(db.Entry(speed).useFlags, kUseIO);
    EXPECT_GE(db.Entry(speed).ioDesc, 0);
    EXPECT_EQ(db.Int(speed).maxRaw, 4000);  // truncated
    EXPECT_EQ(db.Int(speed).conv, 1);
    EXPECT_EQ(db.Int(speed).ioBits, kForceWrite);
    EXPECT_DOUBLE_EQ(db.Real(level).minRaw, -5.5);
    EXPECT_EQ(db.Disc(run).ioBits, kIODisable);
    // Only bindings with IO_InitDev enter the start list, in binding order.
    EXPECT_EQ(db.StartList(), (std::vector<int>{speed, run}));
    int controls = 0;
    for (const auto& d : l.com.descs) {
        // No binding has a name block, so AddVarDesc gets a null text.
        EXPECT_EQ(d.name, u"<none>");
        if (d.area == 0) ++controls;
        if (d.number == run) {
            EXPECT_EQ(d.devNo, 2);
        }
    }
    EXPECT_EQ(controls, 2);
    // Writing the start values sends each listed variable to WriteVar in list order and empties
    // the list.
    db.WriteStartValues();
    EXPECT_EQ(l.com.writes, (std::vector<int>{speed, run}));
    EXPECT_TRUE(db.StartList().empty());
}

TEST_F(VarIo, DamagedBindingsAreRefusedWith13) {
    const std::vector<uint8_t> good = Read(dir + "VarIO.dat");
    // The bindings file has a 64-byte header with the record count at offset 4. The first record
    // starts at 64, with its device number at +0, its variable index at +4 and its name-block
    // offset at +24.
    const int32_t m = int32_t(nd::LoadU32(good.data() + 4));
    ASSERT_EQ(m, 6);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Sets how many devices FakeCom accepts; 0 makes every AddVarDesc return -1. Index -1
        // marks an unlinked binding, so only -2 and below are refused. Index 3 is a system
        // variable, and a name offset of 64 points into the first record.
        int devices = 8;
    } const cases[] = {
        {"count beyond the file", [](auto& b) { Put32(b, 4, 7); }},
        {"negative count", [](auto& b) { Put32(b, 4, -3); }},
        {"index beyond the dictionary", [](auto& b) { Put32(b, 64 + 4, 500); }},
        {"index below -1", [](auto& b) { Put32(b, 64 + 4, -2); }},
        {"a system variable bound", [](auto& b) { Put32(b, 64 + 4, 3); }},
        {"name block beyond the file", [](auto& b) { Put32(b, 64 + 24, int32_t(b.size()) - 10); }},
        {"name block inside the records", [](auto& b) { Put32(b, 64 + 24, 64); }},
        {"device that does not exist", [](auto& b) { Put32(b, 64, 99); }},
        {"no devices at all", [](auto&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        Write(dir + "VarIO.dat", bad);
        LoadedDb l(dir);
        l.com.devices = c.devices;
        // The dictionary itself is undamaged and must load; only the bindings file is refused.
        ASSERT_EQ(l.Load(), 0);
        EXPECT_EQ(l.db.LoadVarIO(), 13);
    }
}

TEST_F(VarIo, RegisterNameBlocksOf256BytesAreHandedOn) {
    std::vector<uint8_t> b = Read(dir + "VarIO.dat");
    // A 256-byte zero-filled block is appended, the name is copied to its start as UTF-16, and the
    // first record is pointed at it. The manager gets the text up to the first zero char, which is
    // the name alone.
    const size_t at = b.size();
    b.resize(at + 256, 0);
    const UString name = u"DB1.DBW4";
    std::memcpy(b.data() + at, name.data(), name.size() * 2);
    Put32(b, 64 + 24, int32_t(at));
    Write(dir + "VarIO.dat", b);
    LoadedDb l(dir);
    ASSERT_EQ(l.Load(), 0);
    ASSERT_EQ(l.db.LoadVarIO(), 0);
    EXPECT_EQ(l.com.descs[0].name, name);
}

// Retained values: written into vardb.dat at each change, read back at the next start.
TEST(Retained, ValuesSurviveARestart) {
    Project p;
    // 0x02 is the keep flag; Plain has none and is not written back.
    p.Int(u"Count", 5, 0, 100, 0, 0x02);
    p.Real(u"Temp", 10, 0, 100, 2, 0x02);
    p.Str(u"Note", u"start", 0x02);
    p.Disc(u"Flag", 0, 0x02);
    p.Int(u"Plain", 5, 0, 100);
    const std::string dir = p.Write();
    // 127 characters, the same length as the golden file's kept block 0.
    const UString long127(127, u'z');
    {
        // This database goes out of scope before the second one loads, so the restart sees only
        // what the file holds.
        LoadedDb l(dir);
        ASSERT_EQ(l.Load(), 0);
        CRealDB& db = l.db;
        EXPECT_EQ(db.GetStringAttr(db.FindVarByName(u"Note"), 3), u"start");
        db.SetIntValue(db.FindVarByName(u"Count"), 3, 9, 0);
        db.SetRealValue(db.FindVarByName(u"Temp"), 3, 11, 0);  // inside the dead band: no change
        db.SetStringValue(db.FindVarByName(u"Note"), 3, long127.c_str(), 0);
        db.SetDiscreteValue(db.FindVarByName(u"Flag"), 3, 1, 0);
        db.SetIntValue(db.FindVarByName(u"Plain"), 3, 7, 0);
        // Count, Note and Flag are written; Temp did not change and Plain is not kept.
        EXPECT_EQ(db.RetainedWrites(), 3);
    }
    LoadedDb l(dir);
    ASSERT_EQ(l.Load(), 0);
    CRealDB& db = l.db;
    EXPECT_EQ(db.GetIntAttr(db.FindVarByName(u"Count"), 3), 9);
    // Temp reloads with its start value, since the change within the dead band was never written.
    EXPECT_DOUBLE_EQ(db.GetRealAttr(db.FindVarByName(u"Temp"), 3), 10);
    EXPECT_EQ(db.GetStringAttr(db.FindVarByName(u"Note"), 3), long127);
    EXPECT_EQ(db.GetBoolAttr(db.FindVarByName(u"Flag"), 3), 1);
    EXPECT_EQ(db.GetIntAttr(db.FindVarByName(u"Plain"), 3), 5);
}

TEST(Retained, StringWithoutAKeptBlockWritesNothing) {
    Project p;
    p.Str(u"Note", u"a", 0x02);
    p.Str(u"Other", u"b", 0x02);
    const std::string dir = p.Write();
    std::vector<uint8_t> b = Read(dir + "VarDB.dat");
    // Note is variable 18, the first after the system variables; -1 in its kept-block field leaves
    // the keep flag with nowhere to write.
    Put32(b, 128 * 18 + 80, -1);  // Note: kept flag but no block
    Write(dir + "VarDB.dat", b);
    LoadedDb l(dir);
    ASSERT_EQ(l.Load(), 0);
    l.db.SetStringValue(18, 3, u"changed", 0);
    EXPECT_EQ(l.db.RetainedWrites(), 0);
    // The file is byte for byte what was written before the change.
    EXPECT_EQ(Read(dir + "VarDB.dat"), b);
}

}  // namespace

namespace {

// PrjDevice.xml as the runtime reads it, every port kind.
TEST(DeviceFile, PortKindsAndTheirParameters) {
    const std::string xml =
        "<?xml version=\"1.0\"?><XML_OBJ_STORE><DeviceMgr PortCount=\"5\">"
        "<Port0 PortKind=\"com\" Name=\"Serial\" DriverFile=\"RtuBus\" ComNumber=\"3\" BaudRate=\"19200x\" DataBits=\"7\""
        " StopBits=\"1.5\" Parity=\"5\" ComKind=\"rs485\" TimeOut=\"250\" FailTimes=\"2\" ComDelay=\"9\" AutoRetry=\"1\""
        " RetryInterval=\"2\" MaxRetryTime=\"3\" ParamCount=\"2\" Param0=\"a\" Param1=\"b\" DeviceCount=\"1\">"
        "<Device0 Name=\"D1\" DevID=\"1\" ParamCount=\"1\" Param0=\"7\"/></Port0>"
        "<Port1 PortKind=\"SIM\" Name=\"Skipped\" DeviceCount=\"1\"><Device0 Name=\"X\" DevID=\"2\"/></Port1>"
        "<Port2 PortKind=\"NET\" Name=\"abcdefghijklmnopqrstuvwxyz0123456789\" DriverFile=\"TcpBus\" IpAddr=\"10.0.0.1\""
        " HostPort=\"1210\" DeviceCount=\"1\"><Device0 Name=\"D2\" DevID=\"2\"/></Port2>"
        "<Port3 PortKind=\"OPC\" Name=\"Opc\" DriverFile=\"Missing\" ServerProgID=\"VuDAV\" HostAddr=\"host\" DeviceCount=\"0\"/>"
        "<Port4 PortKind=\"COM\" Name=\"Plain\" DriverFile=\"RtuBus\" StopBits=\"2\" Parity=\"2\" ComKind=\"RS422\" DeviceCount=\"0\"/>"
        "</DeviceMgr></XML_OBJ_STORE>";
    CRealCom com;
    ASSERT_TRUE(com.ParseDeviceFile(xml.data(), xml.size()));
    // Port1's kind SIM is skipped, leaving four ports.
    ASSERT_EQ(com.Ports().size(), 4u);
    const auto& s = static_cast<const CSerialPort&>(*com.Ports()[0]);
    const NdSerialPortParams& sp = s.portParams;
    // PortKind is matched without regard to case: "com" and "COM" both give serial ports.
    EXPECT_EQ(s.kindCode, 1);
    EXPECT_EQ(sp.comNumber, 3);
    EXPECT_EQ(sp.baudRate, 19200u);  // leading digits count
    EXPECT_EQ(sp.dataBits, 7);
    // Stop bits of 1.5 read as 1; ComKind rs485 gives 1 and RS422 gives 2, again without regard to
    // case.
    EXPECT_EQ(sp.stopBits, 1);
    EXPECT_EQ(sp.parity, 0);  // no such parity
    EXPECT_EQ(sp.comKind, 1);
    EXPECT_EQ(sp.timeOut, 250u);
    EXPECT_EQ(sp.failTimes, 2);
    EXPECT_EQ(sp.comDelay, 9u);
    // Each port hands itself to its driver as the callback context.
    EXPECT_EQ(sp.hostContext, &s);
    EXPECT_TRUE(s.autoRetry);
    // RetryInterval counts in minutes, so 2 gives 120,000 ms; MaxRetryTime 3 gives 3 × 360,000 =
    // 1,080,000 ms.
    EXPECT_EQ(s.retryIntervalMs, 120000);
    EXPECT_EQ(s.retryWindowMs, 1080000);  // 360,000 ms a unit
    EXPECT_EQ(s.params, (std::vector<UString>{u"a", u"b"}));
    // The driver file name gets ".dll" appended.
    EXPECT_EQ(s.driverFile, u"RtuBus.dll");
    EXPECT_EQ(com.Devices()[0]->params, std::vector<UString>{u"7"});
    // The skipped kind keeps the indices of the ports after it.
    const auto& n = static_cast<const CNetPort&>(*com.Ports()[1]);
    EXPECT_EQ(n.index, 2);
    EXPECT_EQ(n.kindCode, 7);
    // The 36-character port name is cut to 31 characters.
    EXPECT_EQ(n.name.size(), 31u);
    EXPECT_EQ(UString(n.portParams.ipAddr), u"10.0.0.1");
    EXPECT_EQ(n.portParams.hostPort, 1210);
    EXPECT_EQ(com.Devices()[1]->devId, 2);
    // A port whose driver file cannot be found is still listed after parsing.
    const auto& o = static_cast<const COpcPort&>(*com.Ports()[2]);
    EXPECT_EQ(o.kindCode, 8);
    EXPECT_EQ(UString(o.portParams.serverProgId), u"VuDAV");
    EXPECT_EQ(UString(o.portParams.hostAddr), u"host");
    const auto& c = static_cast<const CSerialPort&>(*com.Ports()[3]);
    EXPECT_EQ(c.portParams.stopBits, 2);
    EXPECT_EQ(c.portParams.parity, 2);
    EXPECT_EQ(c.portParams.comKind, 2);
}

TEST(DeviceFile, APortWithoutAKindEndsLoadingAndAMissingFileMeansNoPorts) {
    // PortCount promises two ports but only Port0 is there; the missing second port ends parsing
    // with false, and LoadResult still reports 0.
    const std::string xml = "<?xml version=\"1.0\"?><X><DeviceMgr PortCount=\"2\"><Port0 PortKind=\"NET\"/></DeviceMgr></X>";
    CRealCom com;
    EXPECT_FALSE(com.ParseDeviceFile(xml.data(), xml.size()));
    EXPECT_EQ(com.LoadResult(), 0);
    CRealCom none;
    none.SetProjectDir("/nonexistent/");
    // No PrjDevice.xml at all counts as a successful load with no ports.
    EXPECT_TRUE(none.LoadDevices());
    EXPECT_TRUE(none.Ports().empty());
}

}  // namespace
