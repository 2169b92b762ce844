// From a compiled project to the simulated PLC: the editor compiles a VodAVO port with IO
// variables, the runtime's reading of PrjDevice.xml and VarIO.dat builds the descriptors,
// and the real TcpBus plug-in writes and reads the PLC on a free loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "dict_fixture.h"
#include "nd/IOCfgMgr.h"
#include "nd/dynlib.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"
#include "proto_fixture.h"
#include "runtime_io_reader.h"

namespace {

using nd::UString;

// Holds the TcpBus plug-in's entry points. Open fails unless the library loads and all seven
// symbols resolve.
struct Driver {
    nd::DynLib lib;
    NdAddPortFn addPort = nullptr;
    NdAddDeviceFn addDevice = nullptr;
    NdOpenPortFn openPort = nullptr;
    NdClosePortFn closePort = nullptr;
    NdProcessFn process = nullptr;
    NdDeletePortFn deletePort = nullptr;
    NdDeleteDeviceFn deleteDevice = nullptr;
    bool Open(const UString& file, std::string& err) {
        if (!lib.OpenDriver(ND_DRIVERS_DIR, file, err)) return false;
        addPort = reinterpret_cast<NdAddPortFn>(lib.Symbol("NdAddPort"));
        addDevice = reinterpret_cast<NdAddDeviceFn>(lib.Symbol("NdAddDevice"));
        openPort = reinterpret_cast<NdOpenPortFn>(lib.Symbol("NdOpenPort"));
        closePort = reinterpret_cast<NdClosePortFn>(lib.Symbol("NdClosePort"));
        process = reinterpret_cast<NdProcessFn>(lib.Symbol("NdProcess"));
        deletePort = reinterpret_cast<NdDeletePortFn>(lib.Symbol("NdDeletePort"));
        deleteDevice = reinterpret_cast<NdDeleteDeviceFn>(lib.Symbol("NdDeleteDevice"));
        return addPort && addDevice && openPort && closePort && process && deletePort && deleteDevice;
    }
};

// Builds a null-terminated array of pointers into texts. It stays valid only while texts lives
// unchanged.
std::vector<const char16_t*> Pointers(const std::vector<UString>& texts) {
    std::vector<const char16_t*> p;
    for (const auto& t : texts) p.push_back(t.c_str());
    p.push_back(nullptr);
    return p;
}

// Links the nodes into a list and calls NdProcess until every node is final.
uint32_t RunNodes(Driver& drv, NdPortHandle port, std::vector<NdItemNode>& nodes, bool write) {
    // Relinks the nodes as a doubly linked list and resets each status to 0, so done() waits until
    // every node reaches a final status.
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].prev = i ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        nodes[i].status = 0;
    }
    // The 20-second deadline makes an unreachable server fail the test instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t all = 0;
    auto done = [&] {
        return std::all_of(nodes.begin(), nodes.end(),
                           [](const NdItemNode& n) { return n.status != 0 && n.status != ND_INPROCESS; });
    };
    while (!done() && std::chrono::steady_clock::now() < end) {
        // Writes pass the list as the second argument, reads as the first.
        const int32_t r = drv.process(port, write ? nullptr : nodes.data(), write ? nodes.data() : nullptr);
        // 0 or ND_INPROCESS means poll again after 1 ms. Every other result is ORed in, so the
        // caller's equality check fails if any code other than the expected one appeared.
        if (r == 0 || r == ND_INPROCESS) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else all |= uint32_t(r);
    }
    return all;
}

TEST(VodAVOEndToEnd, CompiledProjectReachesThePlcThroughTcpBus) {
    nd::vodavo::TNdVodAVO plc;
    nd::vodavo::ModbusTcpServer server(plc);
    nd::vodavo::ServerOptions o;
    o.bindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port; server.Port() reports it afterwards.
    o.port = 0;
    std::string err;
    ASSERT_TRUE(server.Start(o, &err)) << err;

    // The editor's side: a VodAVO port at the server's port, IO variables on holding registers.
    fake::DictEnv env;
    env.Add(u"Speed", nd::VarKind::Int);
    env.Add(u"Level", nd::VarKind::Real);
    nd::TDeviceMgr devs(testxml::Installed());
    auto port = std::make_unique<nd::TDevicePort>();
    port->SetProtocol(testxml::Installed().FindByDrvName(u"VodAVO"));
    // The port is stored as text among the port's named values.
    nd::SetNamedValue(port->PortValues, u"HostPort", nd::IntToText(server.Port()));
    port->Devices.push_back(std::make_unique<nd::TDeviceItem>(port.get()));
    port->Devices.back()->Name = u"Sim";
    devs.Ports.push_back(std::move(port));
    nd::IOContext ctx;
    ctx.devices = &devs;
    ctx.dict = env.dict.get();
    nd::TIOCfgMgr io(ctx);
    const nd::TProtocol& prot = *devs.Ports[0]->Protocol;
    auto add = [&](const UString& var, uint32_t addr, int16_t type) {
        auto i = std::make_unique<nd::DictIOCfg>();
        i->Device = devs.Ports[0]->Devices[0].get();
        // Area 4 and its range, the holding registers the PLC checks read back.
        i->RType = 4;
        i->Range = prot.FindRangeByID(4);
        i->Addr = addr;
        i->DType = type;
        i->VarName = var;
        io.Append(std::move(i));
    };
    add(u"Speed", 7, ND_INT16);
    add(u"Level", 20, ND_FLOAT32);
    nd::test::TempDir out("e2e");
    const UString outDir = nd::FromUtf8(out.Path() + "/");
    testxml::Msgs msgs;
    // Order matters: Compile writes PrjDevice.xml, and the IO items are sorted and checked before
    // VarIO.dat is written.
    ASSERT_TRUE(devs.Compile(outDir, &msgs));
    io.SortItems();
    ASSERT_TRUE(io.CheckCompile());
    ASSERT_TRUE(io.WriteCompiled(outDir + u"VarIO.dat"));

    // The runtime's side.
    std::vector<rt::Port> ports;
    ASSERT_TRUE(rt::LoadPrjDevice(out.File("PrjDevice.xml"), ports));
    ASSERT_EQ(ports.size(), 1u);
    const rt::Port& rp = ports[0];
    ASSERT_EQ(rp.kindCode, 7);
    EXPECT_EQ(rp.driverFile, u"TcpBus.dll");
    EXPECT_EQ(rp.net.hostPort, server.Port());
    EXPECT_EQ(UString(rp.net.ipAddr), u"127.0.0.1");
    std::vector<uint8_t> dat;
    ASSERT_TRUE(nd::ReadWholeFile(out.File("VarIO.dat"), dat));
    std::vector<rt::IORecord> recs;
    ASSERT_EQ(rt::LoadVarIO(dat, recs), 0);
    ASSERT_EQ(recs.size(), 2u);

    Driver drv;
    ASSERT_TRUE(drv.Open(rp.driverFile, err)) << err;
    // The temporary pointer arrays live until the end of the full expression, which covers the
    // call.
    NdPortHandle ph = drv.addPort(rp.name.c_str(), Pointers(rp.params).data());
    ASSERT_TRUE(ph) << "NdAddPort refused the compiled port";
    ASSERT_EQ(rp.devices.size(), 1u);
    NdDeviceHandle dh = drv.addDevice(ph, rp.devices[0].name.c_str(), Pointers(rp.devices[0].params).data());
    ASSERT_TRUE(dh);
    NdNetPortParams params = rp.net;
    ASSERT_EQ(drv.openPort(ph, &params), 1);

    std::vector<NdVarDesc> descs(recs.size());
    for (size_t k = 0; k < recs.size(); ++k) {
        NdVarDesc& d = descs[k];
        d = NdVarDesc{};
        ASSERT_EQ(recs[k].devNo, rp.devices[0].devId);
        // Descriptor variable numbers are the record's zero-based index plus one.
        d.varNumber = uint16_t(recs[k].varIndex + 1);
        d.devId = uint16_t(recs[k].devNo);
        d.area = uint16_t(recs[k].area);
        d.address = recs[k].address;
        d.dataType = uint16_t(recs[k].dataType);
        // Only the low byte of the record's flags is the access.
        d.access = uint8_t(recs[k].flags & 0xFF);
        d.device = dh;
        d.enabled = 1;
    }
    float level = 12.5f;
    uint32_t levelBits;
    // Copies the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&levelBits, &level, 4);
    std::vector<NdItemNode> nodes(2);
    for (size_t k = 0; k < 2; ++k) nodes[k].desc = &descs[k];
    // Sorted by address: Speed at 7, Level at 20.
    nodes[0].value.bits = 1234;
    nodes[1].value.bits = levelBits;
    EXPECT_EQ(RunNodes(drv, ph, nodes, true), uint32_t(ND_WRITEOK));
    EXPECT_EQ(plc.HoldingRegister(7), 1234);
    // TcpBus's default byte order 3412 puts the low word first.
    EXPECT_EQ(plc.HoldingRegister(20), levelBits & 0xFFFF);
    EXPECT_EQ(plc.HoldingRegister(21), levelBits >> 16);

    // Changed between write and read, so the read must fetch from the PLC rather than echo what
    // was written.
    plc.SetHoldingRegister(7, 4321);
    // Cleared so that any value seen after the read came from the PLC.
    for (auto& n : nodes) n.value.bits = 0;
    EXPECT_EQ(RunNodes(drv, ph, nodes, false), uint32_t(ND_READOK));
    // Speed is ND_INT16, so only the low 16 bits are compared.
    EXPECT_EQ(nodes[0].value.bits & 0xFFFF, 4321u);
    EXPECT_EQ(uint32_t(nodes[1].value.bits), levelBits);

    // Teardown runs in reverse of setup: close the port, delete device and port, then stop the
    // server.
    drv.closePort(ph);
    drv.deleteDevice(dh);
    drv.deletePort(ph);
    server.Stop();
}

}  // namespace
