// Each installed description against its driver plug-in: the areas the driver serves, the
// data types it knows, and default parameters that its NdAddPort and NdAddDevice accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nd/Protocol.h"
#include "nd/dynlib.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "proto_fixture.h"

namespace {

using nd::UString;

// One row per driver plug-in. The name is used four ways: to find the installed description, as
// the expected DriverFile, to build the plug-in path "<name>.so" under ND_DRIVERS_DIR, and as the
// test instance name. stationMin and stationMax are the bounds expected on the one device
// parameter, and both are also passed to NdAddDevice as station texts.
struct DriverCase {
    const char16_t* drv;
    int lastArea;              // areas 1..lastArea are served; 0 is the device control
    size_t portParams;         // NdAddPort's parameter count
    double stationMin, stationMax;
};

// TcpBus is the only row expected to have a network port; every other row expects a COM port.
// PpiBus expects no port parameters, so its NdAddPort call gets a list holding only the closing
// null.
const DriverCase kDrivers[] = {
    {u"RtuBus", 6, 4, 1, 247},  {u"AsciiBus", 6, 4, 1, 247}, {u"TcpBus", 6, 4, 0, 255},
    {u"FxBus", 10, 3, 0, 15},   {u"HostBus", 10, 3, 0, 31},  {u"PpiBus", 9, 0, 1, 126},
};

// The texts a port stores for a list of definitions: E as its number.
std::vector<UString> Stored(const std::vector<std::unique_ptr<nd::TCustomParam>>& defs) {
    // Enum parameters are stored as their number, not their text. The optional from EnumNumber is
    // dereferenced, so each enum default must be one of that enum's own entries.
    std::vector<UString> out;
    for (const auto& d : defs) out.push_back(d->PType == u'E' ? nd::IntToText(*d->EnumNumber(d->Def)) : d->Def);
    return out;
}

// Builds a null-terminated array of pointers into texts. The pointers stay valid only while texts
// is alive and unchanged. For that reason the vector that owns the texts is kept in a named
// variable for the whole call that uses them.
std::vector<const char16_t*> Pointers(const std::vector<UString>& texts) {
    std::vector<const char16_t*> p;
    for (const auto& t : texts) p.push_back(t.c_str());
    p.push_back(nullptr);
    return p;
}

class DriverAgreement : public testing::TestWithParam<DriverCase> {};

TEST_P(DriverAgreement, DescriptionFitsThePlugIn) {
    const DriverCase& c = GetParam();
    const nd::TProtocol* p = testxml::Installed().FindByDrvName(c.drv);
    ASSERT_TRUE(p) << "no description for " << nd::ToUtf8(c.drv);
    EXPECT_EQ(p->DriverFile(), c.drv);
    // The whole rule is that TcpBus is the only network port and every other driver uses a COM
    // port.
    EXPECT_EQ(p->PortKind, c.drv == UString(u"TcpBus") ? nd::PK_NET : nd::PK_COM);
    for (const auto& r : p->Ranges) {
        // ID 0 is the device control area, so each range ID must fall in 0..lastArea. For example,
        // FxBus accepts 0 to 10.
        EXPECT_TRUE(r->DriverID >= 0 && r->DriverID <= c.lastArea) << nd::ToUtf8(r->Name);
        // Walks the type table up to the entry whose Flag is -1. Each flag set in a range's
        // DataType mask must be a type the driver reports a register count for, since
        // NdDataTypeRegisters answers -1 for a type it does not know.
        for (const nd::DataTypeInfo* t = nd::DataTypeTable; t->Flag != -1; ++t)
            if (r->DataType & t->Flag) {
                EXPECT_NE(NdDataTypeRegisters(uint16_t(t->Flag)), -1) << nd::ToUtf8(t->Name);
            }
    }
    // These are ASSERTs, so the DeviceParams[0] reads below run only when exactly one device
    // parameter exists.
    ASSERT_EQ(p->ProtocolParams.size(), c.portParams);
    ASSERT_EQ(p->DeviceParams.size(), 1u);
    EXPECT_EQ(p->DeviceParams[0]->Min, c.stationMin);
    EXPECT_EQ(p->DeviceParams[0]->Max, c.stationMax);

    const std::string file = std::string(ND_DRIVERS_DIR) + "/" + nd::ToUtf8(c.drv) + ".so";
    // Checked before OpenDriver so that a plug-in that was never built gets its own message,
    // separate from a load failure.
    ASSERT_TRUE(std::filesystem::exists(file)) << nd::ToUtf8(c.drv) << " is not built: " << file;
    nd::DynLib lib;
    std::string err;
    ASSERT_TRUE(lib.OpenDriver(ND_DRIVERS_DIR, c.drv, err)) << err;
    auto addPort = reinterpret_cast<NdAddPortFn>(lib.Symbol("NdAddPort"));
    auto addDevice = reinterpret_cast<NdAddDeviceFn>(lib.Symbol("NdAddDevice"));
    auto delPort = reinterpret_cast<NdDeletePortFn>(lib.Symbol("NdDeletePort"));
    auto delDevice = reinterpret_cast<NdDeleteDeviceFn>(lib.Symbol("NdDeleteDevice"));
    // All four entry points are needed. Without the delete functions, the handles made below could
    // not be released.
    ASSERT_TRUE(addPort && addDevice && delPort && delDevice);
    const std::vector<UString> portTexts = Stored(p->ProtocolParams);
    // The Pointers(...) temporary lives until the end of this statement, and portTexts lives for
    // the whole test. That is enough for the call, as long as the driver reads the texts during
    // NdAddPort.
    NdPortHandle port = addPort(u"端口A", Pointers(portTexts).data());
    ASSERT_TRUE(port) << "NdAddPort refuses the default parameters";
    // The default station and both ends of its range.
    const std::vector<UString> stations{p->DeviceParams[0]->Def, nd::IntToText(int64_t(c.stationMin)),
                                        nd::IntToText(int64_t(c.stationMax))};
    // Each station gets its own device, which is deleted at once, so every NdAddDevice call sees
    // the port with no other device on it.
    for (const UString& station : stations) {
        const std::vector<UString> dev{station};
        NdDeviceHandle d = addDevice(port, u"PLC", Pointers(dev).data());
        EXPECT_TRUE(d) << "NdAddDevice refuses station " << nd::ToUtf8(station);
        if (d) delDevice(d);
    }
    // The port is removed only after every device made on it has been deleted.
    delPort(port);
}

// The driver name becomes the instance name, so each drv must be a valid test name (letters,
// digits, underscores).
INSTANTIATE_TEST_SUITE_P(Installed, DriverAgreement, testing::ValuesIn(kDrivers),
                         [](const testing::TestParamInfo<DriverCase>& i) { return nd::ToUtf8(i.param.drv); });

}  // namespace
