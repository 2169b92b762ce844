// Ports and devices: names, port texts, DevIDs, PrjDevice.xml as written and read back, and
// the ports of drivers this installation does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nd/DeviceMgr.h"
#include "nd/files.h"
#include "proto_fixture.h"

namespace {

using nd::TDeviceItem;
using nd::TDeviceMgr;
using nd::TDevicePort;
using nd::UString;

using testxml::Installed;
using testxml::Msgs;

// Appends a port bound to the installed protocol with that driver name. The reference stays valid
// after later additions because each port is held by its own unique_ptr.
TDevicePort& AddPort(TDeviceMgr& mgr, const char16_t* drv) {
    auto p = std::make_unique<TDevicePort>();
    p->SetProtocol(Installed().FindByDrvName(drv));
    mgr.Ports.push_back(std::move(p));
    return *mgr.Ports.back();
}

// The device is given its port at construction; only Name is set here.
TDeviceItem& AddDevice(TDevicePort& port, const UString& name) {
    port.Devices.push_back(std::make_unique<TDeviceItem>(&port));
    port.Devices.back()->Name = name;
    return *port.Devices.back();
}

// Expects a UTF-16LE byte order mark and returns the rest as UTF-8, so a failure message is
// readable. A file without the mark comes back raw after a marker text, so the mismatch still
// shows.
std::string Utf8File(const std::string& path) {
    std::vector<uint8_t> b;
    nd::ReadWholeFile(path, b);
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xFE) return "not UTF-16LE: " + std::string(b.begin(), b.end());
    std::u16string u((b.size() - 2) / 2, u'\0');
    std::memcpy(u.data(), b.data() + 2, u.size() * 2);
    return nd::ToUtf8(u);
}

// Runs xmllint through the shell and returns its output without the final newline. stderr is
// discarded, so a query that matches nothing, or a missing tool, yields an empty string. Both
// arguments sit inside single quotes and must not contain one.
std::string XPath(const std::string& file, const std::string& expr) {
    std::string cmd = "xmllint --xpath '" + expr + "' '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Port names follow position: the letters A to Z, and the 27th port repeats Z. Removing the first
// port renames the rest on the next RefreshTree.
TEST(Devices, NamesFollowPositions) {
    TDeviceMgr mgr(Installed());
    for (int i = 0; i < 27; ++i) AddPort(mgr, u"RtuBus");
    mgr.RefreshTree();
    EXPECT_EQ(mgr.GetPort(0)->Name, u"端口A");
    EXPECT_EQ(mgr.GetPort(2)->Name, u"端口C");
    EXPECT_EQ(mgr.GetPort(25)->Name, u"端口Z");
    EXPECT_EQ(mgr.GetPort(26)->Name, u"端口Z");
    mgr.Ports.erase(mgr.Ports.begin());
    mgr.RefreshTree();
    EXPECT_EQ(mgr.GetPort(0)->Name, u"端口A");
    EXPECT_EQ(mgr.GetPort(1)->Name, u"端口B");
}

struct TextCase {
    const char16_t* drv;
    std::vector<std::pair<const char16_t*, const char16_t*>> values;
    const char16_t* text;
};

// The port text depends on the driver. VodAVO shows just its driver name, a COM port shows its
// port number, OPC shows the ProgID, and NET joins three values with colons.
TEST(Devices, PortTexts) {
    const TextCase cases[] = {
        {u"VodAVO", {}, u"VodAVO"},
        {u"RtuBus", {{u"ComNumber", u"3"}}, u"COM3"},
        {u"OPC", {{u"ServerProgID", u"Vu.Sim"}}, u"OPC:Vu.Sim"},
        {u"TcpBus", {{u"ProtocolType", u"0"}, {u"IpAddr", u"10.0.0.5"}, {u"HostPort", u"5020"}}, u"0:10.0.0.5:5020"},
    };
    for (const TextCase& c : cases) {
        TDeviceMgr mgr(Installed());
        TDevicePort& p = AddPort(mgr, c.drv);
        for (auto [k, v] : c.values) nd::SetNamedValue(p.PortValues, k, v);
        EXPECT_EQ(p.GetPortText(), c.text) << nd::ToUtf8(c.drv);
    }
}

// DevIDs count from 1 by port order, then by position within the port, not by the order devices
// were added: A2 was added after B1 and still gets 2. Compile writes PrjDevice.xml and posts one
// completion message.
TEST(Devices, CompileNumbersChecksAndWrites) {
    nd::test::TempDir dir("dev");
    ReportLog log;
    TDeviceMgr mgr(Installed());
    TDevicePort& a = AddPort(mgr, u"RtuBus");
    TDevicePort& b = AddPort(mgr, u"TcpBus");
    AddDevice(a, u"A1");
    AddDevice(b, u"B1");
    AddDevice(a, u"A2");
    Msgs msgs;
    EXPECT_TRUE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), &msgs));
    EXPECT_EQ(a.Devices[0]->DevID, 1);
    EXPECT_EQ(a.Devices[1]->DevID, 2);
    EXPECT_EQ(b.Devices[0]->DevID, 3);
    ASSERT_EQ(msgs.all.size(), 1u);
    EXPECT_EQ(msgs.all[0].text, u"设备管理器编译完成");
    const std::string file = dir.File("PrjDevice.xml");
    EXPECT_EQ(XPath(file, "string(/XML_OBJ_STORE/DeviceMgr/@PortCount)"), "2");
    EXPECT_EQ(XPath(file, "string(/XML_OBJ_STORE/DeviceMgr/Port1/Device0/@DevID)"), "3");
    EXPECT_EQ(XPath(file, "string(/XML_OBJ_STORE/DeviceMgr/Port0/@Parity)"), "0");
    EXPECT_EQ(XPath(file, "string(/XML_OBJ_STORE/DeviceMgr/Port1/@ParamCount)"), "4");
}

struct BadCase {
    const char* what;
    const char16_t* drv;
    UString device;
    const char16_t* message;
};

// Each case must fail with exactly one message counted by Count(3), in category 1. A 32-character
// device name fails while 31 passes, which sets the longest accepted name.
TEST(Devices, CompileRefusesWhatTheRuntimeCannotUse) {
    const BadCase cases[] = {
        {"OPC port without server", u"OPC", u"OPC1", u"OPC服务器名称不可为空"},
        {"empty device name", u"RtuBus", u"", u"设备名称不可为空"},
        {"device name of 32", u"RtuBus", UString(32, u'D'), nullptr},
    };
    for (const BadCase& c : cases) {
        nd::test::TempDir dir("dev");
        TDeviceMgr mgr(Installed());
        AddDevice(AddPort(mgr, c.drv), c.device);
        Msgs msgs;
        EXPECT_FALSE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), &msgs)) << c.what;
        ASSERT_EQ(msgs.Count(3), 1) << c.what;
        if (c.message) {
            EXPECT_EQ(msgs.all[0].text, c.message) << c.what;
        }
        EXPECT_EQ(msgs.all[0].category, 1) << c.what;
    }
    nd::test::TempDir dir("dev");
    TDeviceMgr mgr(Installed());
    AddDevice(AddPort(mgr, u"RtuBus"), UString(31, u'D'));
    EXPECT_TRUE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), nullptr)) << "31 characters are kept by the runtime";
}

// A folder that does not exist makes the write fail: Compile returns false, posts one message and
// reports the save error.
TEST(Devices, CompileReportsAFailedWrite) {
    ReportLog log;
    TDeviceMgr mgr(Installed());
    AddDevice(AddPort(mgr, u"RtuBus"), u"D");
    Msgs msgs;
    EXPECT_FALSE(mgr.Compile(u"/nonexistent-folder/", &msgs));
    EXPECT_EQ(msgs.Count(3), 1);
    EXPECT_EQ(log.errors, std::vector<std::string>{"保存设备配置文件错误！"});
}

// A description without DrvFile, outside any parameter catalogue.
const nd::TProtocol* BareProtocol() {
    // Built once, on the first call, and shared by every later call. It comes from a file holding
    // only a Protocol node, so the lists come only from that node.
    static const std::unique_ptr<nd::TProtocol> p = [] {
        nd::test::TempDir dir("prot");
        auto prot = std::make_unique<nd::TProtocol>();
        const std::string file = dir.Write("Drv.xml", testxml::Archive(
            R"(<Protocol DrvName="Drv" PortKind="COM" DeviceParamCount="1">)"
            R"(<DeviceParam0 PType="I" Name="站号" Def="1" Min="1" Max="247"/></Protocol>)"));
        EXPECT_TRUE(prot->LoadFromFile(nd::FromUtf8(file)));
        return prot;
    }();
    return p.get();
}

// What the compile step writes, byte for byte against files made from the layout alone
// (tests/golden/make_io_golden.py).
struct LayoutCase {
    const char* golden;
    void (*build)(TDeviceMgr&);
};

// Each case builds a manager, compiles it and compares PrjDevice.xml byte for byte with its golden
// file. On a mismatch the written file is printed as UTF-8.
TEST(Devices, CompiledFileLayouts) {
    const LayoutCase cases[] = {
        {"PrjDevice_one.xml",
         [](TDeviceMgr& mgr) {
             TDevicePort& p = AddPort(mgr, u"PpiBus");
             nd::SetNamedValue(p.PortValues, u"Parity", u"偶校验");
             AddDevice(p, u"S7").Comment = u"line";
         }},
        {"PrjDevice_ports.xml",
         [](TDeviceMgr& mgr) {
             TDevicePort& rtu = AddPort(mgr, u"RtuBus");
             nd::SetNamedValue(rtu.PortValues, u"ComNumber", u"3");
             nd::SetNamedValue(rtu.PortValues, u"BaudRate", u"19200");
             nd::SetNamedValue(rtu.PortValues, u"Parity", u"奇校验");
             nd::SetNamedValue(rtu.PortValues, u"ComKind", u"RS485");
             AddDevice(rtu, u"泵站").Comment = u"一号\n二号";
             rtu.Devices[0]->ParamValues[0] = u"17";
             TDevicePort& opc = AddPort(mgr, u"OPC");
             nd::SetNamedValue(opc.PortValues, u"ServerProgID", u"Vu.Sim");
             AddDevice(opc, u"O1");
             AddDevice(AddPort(mgr, u"VodAVO"), u"Sim");
             AddDevice(rtu, u"Second");   // numbered before the later ports' devices
         }},
        {"PrjDevice_nofile.xml",
         [](TDeviceMgr& mgr) {
             auto p = std::make_unique<TDevicePort>();
             p->SetProtocol(BareProtocol());
             mgr.Ports.push_back(std::move(p));
             AddDevice(*mgr.Ports.back(), u"D");
         }},
    };
    for (const LayoutCase& c : cases) {
        nd::test::TempDir dir("dev");
        TDeviceMgr mgr(Installed());
        c.build(mgr);
        ASSERT_TRUE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), nullptr)) << c.golden;
        std::vector<uint8_t> got, want;
        ASSERT_TRUE(nd::ReadWholeFile(dir.File("PrjDevice.xml"), got));
        ASSERT_TRUE(nd::ReadWholeFile(std::string(ND_DATA_GOLDEN_DIR "/") + c.golden, want)) << c.golden;
        EXPECT_EQ(got, want) << c.golden << " differs; written:\n" << Utf8File(dir.File("PrjDevice.xml"));
    }
}

// Saving and loading must keep port values, protocol values and device parameters. The Parity text
// is stored as its number, here 1.
TEST(Devices, WrittenAndReadBack) {
    nd::test::TempDir dir("dev");
    TDeviceMgr mgr(Installed());
    TDevicePort& p = AddPort(mgr, u"RtuBus");
    nd::SetNamedValue(p.PortValues, u"Parity", u"奇校验");
    nd::SetNamedValue(p.PortValues, u"ComNumber", u"4");
    p.ProtocolValues[3] = u"1234";
    AddDevice(p, u"泵站").ParamValues[0] = u"17";
    AddDevice(AddPort(mgr, u"VodAVO"), u"Sim");
    mgr.RefreshTree();
    const UString path = nd::FromUtf8(dir.File("PrjDevice.xml"));
    ASSERT_TRUE(mgr.SaveToFile(path));
    EXPECT_EQ(XPath(dir.File("PrjDevice.xml"), "string(//Port0/@Parity)"), "1");

    // A fresh manager on the same installation reads the saved file back.
    TDeviceMgr back(Installed());
    ASSERT_TRUE(back.LoadFromFile(path));
    back.RefreshTree();
    ASSERT_EQ(back.Ports.size(), 2u);
    EXPECT_EQ(back.GetPort(0)->PortValues, p.PortValues);
    EXPECT_EQ(back.GetPort(0)->ProtocolValues, p.ProtocolValues);
    EXPECT_EQ(back.GetPort(0)->Devices[0]->ParamValues, (std::vector<UString>{u"17"}));
    EXPECT_EQ(back.GetPort(1)->GetPortText(), u"VodAVO");
    EXPECT_EQ(back.FindDevice(u"Sim"), back.GetDevice(1));
}

// Ports of a driver this installation lacks, or of a kind it does not know, stay as read.
TEST(Devices, UnknownDriverKeptAndRefusedAtCompile) {
    // Port0's driver is missing and Port1's kind is unknown. Both load as unusable and keep their
    // attributes, including TimeOut, for saving. Compile then refuses each unusable port, and it
    // also fails writing to a folder that does not exist.
    nd::test::TempDir dir("dev");
    const std::string src = testxml::Archive(R"(<DeviceMgr PortCount="3">
      <Port0 PortKind="COM" Name="端口A" DriverName="Gone" DriverFile="GoneBus" DeviceCount="1" ComNumber="2" Odd="x" ParamCount="1" Param0="7">
        <Device0 Name="Old" DevID="1" Comment="" ParamCount="2" Param0="5" Param1="k"/></Port0>
      <Port1 PortKind="USB" Name="端口B" DriverName="RtuBus" DriverFile="RtuBus" DeviceCount="0" TimeOut="9"/>
      <Port2 PortKind="NET" Name="端口C" DriverName="TcpBus" DriverFile="TcpBus" DeviceCount="1" IpAddr="10.1.1.1">
        <Device0 Name="Ok" DevID="2" ParamCount="1" Param0="3"/></Port2></DeviceMgr>)");
    testxml::Put(dir, "prj/PrjDevice.xml", src);
    ReportLog log;
    TDeviceMgr mgr(Installed());
    EXPECT_TRUE(mgr.Load(nd::FromUtf8(dir.File("prj/"))));
    EXPECT_EQ(log.errors, (std::vector<std::string>{"PortKind非法!", "找不到驱动程序 [Gone]"}));
    ASSERT_EQ(mgr.Ports.size(), 3u);
    EXPECT_FALSE(mgr.GetPort(0)->Usable());
    EXPECT_FALSE(mgr.GetPort(1)->Usable());
    EXPECT_TRUE(mgr.GetPort(2)->Usable());
    ASSERT_TRUE(mgr.FindDevice(u"Old"));
    EXPECT_EQ(mgr.FindDevice(u"Old")->ParamValues, (std::vector<UString>{u"5", u"k"}));

    ASSERT_TRUE(mgr.Save());
    const std::string saved = dir.File("prj/PrjDevice.xml");
    EXPECT_EQ(XPath(saved, "string(//Port0/@DriverName)"), "Gone");
    EXPECT_EQ(XPath(saved, "string(//Port0/@DriverFile)"), "GoneBus");
    EXPECT_EQ(XPath(saved, "string(//Port0/@ComNumber)"), "2");
    EXPECT_EQ(XPath(saved, "string(//Port0/@Param0)"), "7");
    EXPECT_EQ(XPath(saved, "string(//Port0/Device0/@Param1)"), "k");
    EXPECT_EQ(XPath(saved, "string(//Port1/@PortKind)"), "USB");
    EXPECT_EQ(XPath(saved, "string(//Port1/@TimeOut)"), "9");
    EXPECT_EQ(XPath(saved, "string(//Port2/@IpAddr)"), "10.1.1.1");

    Msgs msgs;
    EXPECT_FALSE(mgr.Compile(nd::FromUtf8(dir.File("out/")), &msgs));
    EXPECT_EQ(msgs.Count(3), 2 + 1) << "two unusable ports, and the missing output folder";
}

// The port tool's sample file: readable, and everything it holds survives a save.
TEST(Devices, PortToolSample) {
    nd::test::TempDir dir("dev");
    std::vector<uint8_t> b;
    ASSERT_TRUE(nd::ReadWholeFile(ND_PRJCFG_SAMPLE, b));
    testxml::Put(dir, "PrjDevice.xml", std::string(b.begin(), b.end()));
    ReportLog log;
    TDeviceMgr mgr(Installed());
    ASSERT_TRUE(mgr.LoadFromFile(nd::FromUtf8(dir.File("PrjDevice.xml"))));
    ASSERT_EQ(mgr.Ports.size(), 4u);
    ASSERT_TRUE(mgr.SaveToFile(nd::FromUtf8(dir.File("again.xml"))));
    const std::string f = dir.File("again.xml");
    EXPECT_EQ(XPath(f, "string(//Port0/@ComKind)"), "RS485");
    EXPECT_EQ(XPath(f, "string(//Port0/@DriverFile)"), "RtuBus");
    EXPECT_EQ(XPath(f, "string(//Port0/Device0/@Param1)"), "kept");
    EXPECT_EQ(XPath(f, "string(//Port2/@HostPort)"), "502");
    EXPECT_EQ(XPath(f, "string(//Port3/@ServerProgID)"), "VuDAV");
}

}  // namespace

namespace {

// A stored enumeration number outside its definition fails the file; earlier ports stay.
TEST(Devices, EnumerationOutOfRangeFailsTheFile) {
    // Parity 3 on Port1 lies outside the RtuBus definition, so loading fails with the parameter's
    // message followed by the file error. Port0, read before it, stays loaded.
    nd::test::TempDir dir("dev");
    const std::string file = testxml::Put(dir, "PrjDevice.xml", testxml::Archive(R"(<DeviceMgr PortCount="2">
      <Port0 PortKind="NET" DriverName="TcpBus" DeviceCount="0"/>
      <Port1 PortKind="COM" DriverName="RtuBus" DeviceCount="0" Parity="3"/></DeviceMgr>)"));
    ReportLog log;
    TDeviceMgr mgr(Installed());
    EXPECT_FALSE(mgr.LoadFromFile(nd::FromUtf8(file)));
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Def参数无效:3", "文件错误:[" + file + "]"}));
    EXPECT_EQ(mgr.Ports.size(), 1u);
}

}  // namespace

namespace {

// Reports one chosen device as still holding items, which blocks deleting that device or its port.
struct Users : nd::IDeviceUsers {
    const TDeviceItem* used = nullptr;
    bool DeviceHasItems(const TDeviceItem* d) const override { return d == used; }
};
// Records the port passed to EditPort and answers every dialog with ok, so a test can cancel an
// addition or check which port was opened.
struct Dialog : nd::IDeviceDialog {
    bool ok = true;
    TDevicePort* port = nullptr;
    bool EditDevice(TDevicePort&, TDeviceItem&) override { return ok; }
    bool EditPort(TDevicePort& p) override {
        port = &p;
        return ok;
    }
};

// A single-device driver refuses a second device. The new default name follows the four existing
// devices of both ports, giving NewDevice5. A cancelled dialog adds nothing. A device in use
// blocks deleting both itself and its port, each with the same error. Deleting the port renames
// the remaining one, and the loaded folder's file is rewritten so that Port0 now holds B1.
TEST(Devices, AddAndDeleteCommands) {
    nd::test::TempDir dir("dev");
    ReportLog log;
    TDeviceMgr mgr(Installed());
    Users users;
    Dialog dialog;
    mgr.Users = &users;
    mgr.Dialog = &dialog;
    ASSERT_TRUE(mgr.Load(nd::FromUtf8(dir.Path() + "/")));
    TDevicePort& a = AddPort(mgr, u"RtuBus");
    TDevicePort& b = AddPort(mgr, u"VodAVO");
    for (auto n : {u"A1", u"A2", u"A3"}) AddDevice(a, n);
    AddDevice(b, u"B1");
    mgr.RefreshTree();
    TDeviceItem* added = mgr.AddDevice(b);
    EXPECT_EQ(added, nullptr) << "VodAVO holds one device";
    EXPECT_EQ(log.others, std::vector<std::string>{"该协议只能有一个设备，不可添加设备"});
    added = mgr.AddDevice(a);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Name, u"NewDevice5");
    dialog.ok = false;
    EXPECT_EQ(mgr.AddDevice(a), nullptr);
    EXPECT_EQ(a.Devices.size(), 4u);

    users.used = a.Devices[1].get();
    EXPECT_FALSE(mgr.DeletePort(a));
    EXPECT_FALSE(mgr.DeleteDevice(*a.Devices[1]));
    EXPECT_EQ(log.errors, (std::vector<std::string>{"IO设备[A2]无法删除，请首先删除该设备上的IO变量",
                                                    "IO设备[A2]无法删除，请首先删除该设备上的IO变量"}));
    EXPECT_TRUE(mgr.DeleteDevice(*a.Devices[0]));
    // Four devices remain: A2, A3, the added one and B1.
    EXPECT_EQ(mgr.DeviceCount(), 4);
    users.used = nullptr;
    EXPECT_TRUE(mgr.DeletePort(a));
    EXPECT_EQ(mgr.GetPort(0)->Name, u"端口A");
    EXPECT_EQ(XPath(dir.File("PrjDevice.xml"), "string(//Port0/Device0/@Name)"), "B1");
}

}  // namespace

namespace {

// A port's compile message names the port, and jumping from it opens that port's dialog.
TEST(Devices, CompileMessageJumpsToThePort) {
    // Only the OPC port fails, since it has no server, so its message carries object kind 1 and
    // port index 1. GotoCompileMsg opens the port dialog only for kind 1 with the index of an
    // existing port.
    nd::test::TempDir dir("dev");
    ReportLog log;
    TDeviceMgr mgr(Installed());
    Dialog dialog;
    mgr.Dialog = &dialog;
    AddDevice(AddPort(mgr, u"RtuBus"), u"D1");
    AddDevice(AddPort(mgr, u"OPC"), u"O1");
    Msgs msgs;
    EXPECT_FALSE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), &msgs));
    ASSERT_EQ(msgs.Count(3), 1);
    EXPECT_EQ(msgs.all[0].objKind, 1);
    EXPECT_EQ(msgs.all[0].index, 1);
    const struct {
        int kind, index;
        TDevicePort* opened;
    } cases[] = {{1, 1, mgr.GetPort(1)}, {1, 0, mgr.GetPort(0)}, {0, 1, nullptr}, {1, 2, nullptr},
                 {1, -1, nullptr}};
    for (const auto& c : cases) {
        dialog.port = nullptr;
        mgr.GotoCompileMsg(c.kind, c.index);
        EXPECT_EQ(dialog.port, c.opened) << c.kind << "," << c.index;
    }
}

}  // namespace
