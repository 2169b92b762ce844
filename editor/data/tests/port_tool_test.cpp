// The compiled PrjDevice.xml as the port tool reads and edits it, and what the runtime and
// the editor make of the tool's edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrjCfgModel.h"
#include "nd/DeviceMgr.h"
#include "nd/numtext.h"
#include "proto_fixture.h"
#include "runtime_io_reader.h"

namespace {

using nd::TDeviceMgr;
using nd::TDevicePort;
using nd::UString;

using testxml::Installed;

// Looks up the driver by name in the installed catalogue, writes each key/value pair into the
// port's values and hands the port to the manager. The returned reference points into a unique_ptr
// the manager now owns, so it stays valid when later AddPort calls grow mgr.Ports.
TDevicePort& AddPort(TDeviceMgr& mgr, const char16_t* drv, std::vector<std::pair<const char16_t*, const char16_t*>> values) {
    auto p = std::make_unique<TDevicePort>();
    p->SetProtocol(Installed().FindByDrvName(drv));
    for (auto [k, v] : values) nd::SetNamedValue(p->PortValues, k, v);
    mgr.Ports.push_back(std::move(p));
    return *mgr.Ports.back();
}

// The device is built with a pointer back to its port. The address goes into the first device
// parameter only when one is given. For Second, which gets none, the expected table shows 1 in the
// compiled file.
void AddDevice(TDevicePort& port, const UString& name, const UString& address = {}) {
    port.Devices.push_back(std::make_unique<nd::TDeviceItem>(&port));
    port.Devices.back()->Name = name;
    if (!address.empty()) port.Devices.back()->ParamValues[0] = address;
}

// A serial, an OPC, a simulated and a network port, compiled into the folder.
std::string CompileProject(const nd::test::TempDir& dir) {
    // The manager shares the catalogue that AddPort uses for its lookups. The order of the AddPort
    // calls fixes the port indices 0 to 3 that both tests index by.
    TDeviceMgr mgr(Installed());
    TDevicePort& rtu = AddPort(mgr, u"RtuBus", {{u"ComNumber", u"3"}, {u"BaudRate", u"19200"}, {u"Parity", u"奇校验"}});
    AddDevice(rtu, u"泵站", u"17");
    AddDevice(rtu, u"Second");
    AddDevice(AddPort(mgr, u"OPC", {{u"ServerProgID", u"Vu.Sim"}}), u"O1");
    AddDevice(AddPort(mgr, u"VodAVO", {}), u"Sim");
    AddDevice(AddPort(mgr, u"TcpBus", {{u"IpAddr", u"10.0.0.5"}, {u"HostPort", u"5020"}}), u"T", u"4");
    // EXPECT rather than ASSERT, because the helper must still return a path. A failed compile
    // then also shows up as a failed load in the caller. The folder is passed with a trailing
    // separator.
    EXPECT_TRUE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), nullptr));
    return dir.File("PrjDevice.xml");
}

// One row per compiled port, as both readers are expected to report it. Zero numbers and an empty
// ip are what a port of another kind reports for fields it lacks.
struct ExpectedPort {
    bool serial;
    const char16_t* name;
    int32_t comNumber, baudRate;
    const char16_t* ip;
    int32_t hostPort;
    std::vector<std::pair<UString, UString>> devices;   // name, address
};

// Two readers of the tool's fields: the one written from the tool's side here, and the
// tool's own model; both must see what the editor meant.
TEST(PortTool, ReadsTheCompiledFile) {
    nd::test::TempDir dir("tool");
    const std::string file = CompileProject(dir);
    const ExpectedPort want[] = {
        {true, u"端口A", 3, 19200, u"", 0, {{u"泵站", u"17"}, {u"Second", u"1"}}},
        {false, u"端口B", 0, 0, u"", 0, {{u"O1", u"1000"}}},
        {false, u"端口C", 0, 0, u"127.0.0.1", 1210, {{u"Sim", u"1"}}},
        {false, u"端口D", 0, 0, u"10.0.0.5", 5020, {{u"T", u"4"}}},
    };
    std::vector<rt::ToolPort> ports;
    std::string error;
    ASSERT_TRUE(rt::LoadPortTool(file, ports, error)) << error;
    nd::prjcfg::PrjDeviceFile tool;
    ASSERT_TRUE(tool.Load(file, error)) << error;
    // Sizes are asserted before the loop so that indexing both readers' results by i cannot run
    // past either one.
    ASSERT_EQ(ports.size(), std::size(want));
    ASSERT_EQ(tool.Ports().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const ExpectedPort& w = want[i];
        const rt::ToolPort& p = ports[i];
        const nd::prjcfg::PortItem& t = tool.Ports()[i];
        // Labels every failure below with the port's name.
        SCOPED_TRACE(nd::ToUtf8(w.name));
        EXPECT_EQ(p.serial, w.serial);
        EXPECT_EQ(t.kind == nd::prjcfg::PortKind::Com, w.serial);
        EXPECT_EQ(p.name, w.name);
        EXPECT_EQ(t.name, w.name);
        EXPECT_EQ(p.comNumber, w.comNumber);
        EXPECT_EQ(t.comNumber, w.comNumber);
        EXPECT_EQ(p.baudRate, w.baudRate);
        // The tool model holds the baud rate as text. Only the serial row gives a real rate to
        // compare, for example IntToText(19200) gives u"19200".
        if (w.serial) {
            EXPECT_EQ(t.baud, nd::IntToText(w.baudRate));
        }
        EXPECT_EQ(p.ip, w.ip);
        EXPECT_EQ(t.ip, w.ip);
        EXPECT_EQ(p.hostPort, w.hostPort);
        EXPECT_EQ(t.hostPort, w.hostPort);
        // Asserted so the inner loop cannot index past either device list.
        ASSERT_EQ(p.devices.size(), w.devices.size());
        ASSERT_EQ(t.devices.size(), w.devices.size());
        for (size_t j = 0; j < w.devices.size(); ++j) {
            EXPECT_EQ(p.devices[j].name, w.devices[j].first);
            EXPECT_EQ(t.devices[j].name, w.devices[j].first);
            // Each device in this project carries exactly one parameter, its address.
            EXPECT_EQ(p.devices[j].paramCount, 1);
            EXPECT_EQ(p.devices[j].address, w.devices[j].second);
            EXPECT_EQ(t.devices[j].address, w.devices[j].second);
        }
    }
}

// The tool's edit in place: the runtime reads the new values, and the editor, reading the
// file back, keeps every other value of the ports.
TEST(PortTool, EditReachesTheRuntimeAndTheEditor) {
    nd::test::TempDir dir("tool");
    const std::string file = CompileProject(dir);
    nd::prjcfg::PrjDeviceFile tool;
    std::string error;
    ASSERT_TRUE(tool.Load(file, error)) << error;
    // Edits the tool's own port object in place. Each changed port or device is then passed to
    // Store before Save writes the file it was loaded from.
    auto& com = tool.Ports()[0];
    com.comNumber = 5;
    com.baud = u"38400";
    tool.Store(com);
    // The device edit is stored on its own, after the port's Store.
    com.devices[0].address = u"9";
    tool.Store(com.devices[0]);
    auto& net = tool.Ports()[3];
    net.ip = u"10.0.0.6";
    net.hostPort = 5021;
    tool.Store(net);
    ASSERT_TRUE(tool.Save(error)) << error;

    std::vector<rt::Port> run;
    ASSERT_TRUE(rt::LoadPrjDevice(file, run));
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[0].com.comNumber, 5);
    EXPECT_EQ(run[0].com.baudRate, 38400u);
    // Parity and data bits were not touched by the tool. The parity text set in CompileProject
    // reaches the runtime as 1, so the edit kept the port's other values.
    EXPECT_EQ(run[0].com.parity, 1);
    EXPECT_EQ(run[0].com.dataBits, 8);
    EXPECT_EQ(run[0].devices[0].params, (std::vector<UString>{u"9"}));
    EXPECT_EQ(UString(run[3].net.ipAddr), u"10.0.0.6");
    EXPECT_EQ(run[3].net.hostPort, 5021);
    // The runtime derives the driver file for port 3 from its TcpBus driver.
    EXPECT_EQ(run[3].driverFile, u"TcpBus.dll");

    // Must exist before LoadFromFile so the load's errors are captured. It restores the previous
    // sink when the test ends.
    ReportLog log;
    TDeviceMgr back(Installed());
    ASSERT_TRUE(back.LoadFromFile(nd::FromUtf8(file)));
    EXPECT_TRUE(log.errors.empty()) << log.Joined();
    back.RefreshTree();
    ASSERT_EQ(back.Ports.size(), 4u);
    EXPECT_EQ(back.GetPort(0)->Value(u"ComNumber"), u"5");
    EXPECT_EQ(back.GetPort(0)->Value(u"BaudRate"), u"38400");
    EXPECT_EQ(back.GetPort(0)->Value(u"Parity"), u"奇校验");
    EXPECT_EQ(back.FindDevice(u"泵站")->ParamValues, (std::vector<UString>{u"9"}));
    // A network port's text puts the edited ip and port after a leading 0.
    EXPECT_EQ(back.GetPort(3)->GetPortText(), u"0:10.0.0.6:5021");
    // The OPC port, which the tool never stored, keeps its server value.
    EXPECT_EQ(back.GetPort(1)->Value(u"ServerProgID"), u"Vu.Sim");
}

// What the tool cannot show: the reader that checks the editor's files refuses it.
TEST(PortTool, DamagedFilesAreRefused) {
    // Each case pairs an archive body with the exact error text LoadPortTool must give. The
    // readers trust the counts: PortCount 2 with only Port0 fails on Port1, and absent HostPort or
    // ParamCount count as no integer.
    const struct {
        const char* nodes;
        const char* reason;
    } cases[] = {
        {"<Other PortCount=\"0\"/>", "no DeviceMgr"},
        {"<DeviceMgr PortCount=\"2\"><Port0 PortKind=\"NET\" IpAddr=\"1.2.3.4\" HostPort=\"1\" DeviceCount=\"0\"/>"
         "</DeviceMgr>",
         "Port1 missing"},
        {"<DeviceMgr PortCount=\"1\"><Port0 PortKind=\"NET\" IpAddr=\"1.2.3.4\" DeviceCount=\"0\"/></DeviceMgr>",
         "Port0: HostPort is no integer"},
        {"<DeviceMgr PortCount=\"1\"><Port0 PortKind=\"COM\" ComNumber=\"1\" BaudRate=\"fast\" DeviceCount=\"0\"/>"
         "</DeviceMgr>",
         "Port0: BaudRate is no integer"},
        {"<DeviceMgr PortCount=\"1\"><Port0 PortKind=\"OPC\" DeviceCount=\"1\"><Device0 Name=\"D\"/></Port0>"
         "</DeviceMgr>",
         "Port0/Device0: ParamCount is no integer"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case, so no file from an earlier case is read.
        nd::test::TempDir dir("tool");
        const std::string file = testxml::Put(dir, "PrjDevice.xml", testxml::Archive(c.nodes));
        std::vector<rt::ToolPort> ports;
        std::string error;
        EXPECT_FALSE(rt::LoadPortTool(file, ports, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
