// Driver descriptions and the catalogue: each rule's message, the load order, and the
// address texts of register areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nd/DictVar.h"
#include "nd/Protocol.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"
#include "proto_fixture.h"

namespace {

using nd::TAddrRange;
using nd::TProtocol;
using nd::UString;

// ---- descriptions --------------------------------------------------------------------

struct DescCase {
    const char* what;
    std::string protocolAttrs;   // attributes of the Protocol element beyond the defaults
    std::string children;        // child elements
    bool ok;
    const char* message;         // the rule's message (before the file error), or "" for none
};

// A minimal valid COM description that each case changes.
const std::string kStation = R"(<DeviceParam0 PType="I" Name="站号" Def="1" Min="1" Max="247"/>)";
const std::string kArea = R"(<Range0 Name="HR" ID="4" AddrUnit="16" AddressList="1:100" DataType="INT16"/>)";

// Adds PortKind="COM" only when the case's own attributes do not mention PortKind. For example,
// "minimal" yields <Protocol DrvName="Drv" PortKind="COM" DeviceParamCount="1" > followed by the
// station parameter.
std::string Desc(const DescCase& c) {
    const std::string kind = c.protocolAttrs.find("PortKind") == std::string::npos ? R"(PortKind="COM" )" : "";
    return R"(<Protocol DrvName="Drv" )" + kind + c.protocolAttrs + ">" + c.children + "</Protocol>";
}

class DescriptionRules : public testing::TestWithParam<DescCase> {};

// On failure, the last error must be the file error naming Drv.xml. When the case gives a message,
// it must be the first of exactly two errors. A load that succeeds must report nothing.
TEST_P(DescriptionRules, MessageAndResult) {
    const DescCase& c = GetParam();
    nd::test::TempDir dir("prot");
    // Created before the load so every message it reports is captured.
    ReportLog log;
    TProtocol p;
    const bool ok = p.LoadFromFile(nd::FromUtf8(dir.Write("Drv.xml", testxml::Archive(Desc(c)))));
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok) {
        ASSERT_FALSE(log.errors.empty()) << c.what;
        // An empty message, as in "not XML", checks only the final file error, not the count.
        if (*c.message) {
            EXPECT_EQ(log.errors.size(), 2u) << c.what << ": " << log.Joined();
            EXPECT_EQ(log.errors[0], c.message) << c.what;
        }
        EXPECT_EQ(log.errors.back(), "[" + dir.File("Drv.xml") + "] 协议文件错误") << c.what;
    } else {
        EXPECT_TRUE(log.errors.empty()) << c.what << ": " << log.Joined();
    }
}

// The counts tell the loader how many DeviceParamN and RangeN nodes to read. A count above the
// nodes present fails, as in "fewer parameter nodes than counted".
const std::string kDev = R"(DeviceParamCount="1" )";
const std::string kDevRange = R"(DeviceParamCount="1" RangeCount="1" )";

INSTANTIATE_TEST_SUITE_P(Rules, DescriptionRules, testing::Values(
    DescCase{"minimal", kDev, kStation, true, ""},
    DescCase{"kind any case", R"(DeviceParamCount="1" PortKind="net")", kStation, true, ""},
    DescCase{"bad kind", R"(DeviceParamCount="1" PortKind="USB")", kStation, false, "PortKind非法!"},
    DescCase{"multi 0 without device parameters", "", "", false,
             "MultiDeviceCheck=0时，设备至少需要有1个地址参数，不可以无参数"},
    DescCase{"multi 1 without device parameters", R"(MultiDeviceCheck="1")", "", true, ""},
    DescCase{"PType lower case", kDev, R"(<DeviceParam0 PType="s" Name="a" Def="x"/>)", true, ""},
    DescCase{"PType X", kDev, R"(<DeviceParam0 PType="X" Name="a"/>)", false,
             "Type参数项错误，只能是I，F，S，L其中的一个"},
    DescCase{"PType Str", kDev, R"(<DeviceParam0 PType="Str" Name="a"/>)", false,
             "Type参数项错误，只能是I，F，S，L其中的一个"},
    DescCase{"no name", kDev, R"(<DeviceParam0 PType="S"/>)", false, "Name参数项必须存在"},
    DescCase{"I without limits, default 0", kDev, R"(<DeviceParam0 PType="I" Name="a" Def="0"/>)", true, ""},
    DescCase{"I without limits, default 5", kDev, R"(<DeviceParam0 PType="I" Name="a" Def="5"/>)", false,
             "Max和Min参数项必须存在，并且Max>=Def>=Min"},
    DescCase{"I default not a number", kDev, R"(<DeviceParam0 PType="I" Name="a" Def="x" Max="3"/>)", false,
             "Def参数必须存在"},
    DescCase{"I 1..100 default 1", kDev, R"(<DeviceParam0 PType="I" Name="a" Def="1" Min="1" Max="100"/>)", true, ""},
    DescCase{"E default not a value", kDev,
             R"(<DeviceParam0 PType="E" Name="a" Def="Mark" Min="0" Max="2" V1="None" V2="Odd" V3="Even"/>)", false,
             "Def参数无效:Mark"},
    DescCase{"L max 51", kDev, R"(<DeviceParam0 PType="L" Name="a" Def="1" Min="1" Max="51"/>)", false,
             "L类型的Max值不可超过50"},
    DescCase{"L default not a value", kDev, R"(<DeviceParam0 PType="L" Name="a" Def="4" Min="1" Max="3"/>)", false,
             "L类型的Def值必须和V0－VN之间的某个相同"},
    DescCase{"L from a huge negative Min", kDev,
             R"(<DeviceParam0 PType="L" Name="a" Def="1" Min="-100000000" Max="1"/>)", false,
             "L类型的Max值不可超过50"},
    DescCase{"fewer parameter nodes than counted", R"(DeviceParamCount="2")", kStation, false,
             "DeviceParam1 不存在"},
    DescCase{"range without name", kDevRange, kStation + R"(<Range0 ID="1" UseRegAddr="0"/>)", false,
             "地址范围Name非法"},
    DescCase{"range without ID", kDevRange, kStation + R"(<Range0 Name="a" UseRegAddr="0"/>)", false,
             "地址范围ID非法"},
    DescCase{"UseRegAddr 0 needs nothing", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" UseRegAddr="0" UseRegName="1" DataType="BIT,INT16"/>)", true, ""},
    DescCase{"bad address format", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" DefAddrFormat="2" AddrUnit="16" AddressList="0:1"/>)", false,
             "DefAddrFmt非法! 只能取10、8、16且不可为空"},
    DescCase{"bad address unit", kDevRange, kStation + R"(<Range0 Name="a" ID="1" AddrUnit="4" AddressList="0:1"/>)",
             false, "AddrUnit非法,只能取1、8、16且不可为空"},
    DescCase{"empty address list", kDevRange, kStation + R"(<Range0 Name="a" ID="1" AddrUnit="16"/>)", false,
             "AddressList非法"},
    DescCase{"negative address bound", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" AddrUnit="16" AddressList="-1:5" DataType="INT16"/>)", false,
             "AddressList非法"},
    DescCase{"address bound past 32 bits", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" AddrUnit="16" AddressList="0:0x100000000" DataType="INT16"/>)",
             false, "AddressList非法"},
    DescCase{"unit 1 with INT16", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" AddrUnit="1" AddressList="0:1" DataType="BIT,INT16"/>)", false,
             "BIT,STR和其他类型不兼容！"},
    DescCase{"STR with INT16", kDevRange,
             kStation + R"(<Range0 Name="a" ID="1" AddrUnit="16" AddressList="0:1" DataType="STR,INT16"/>)", false,
             "BIT,STR和其他类型不兼容！"},
    DescCase{"driver file with a folder", R"(DeviceParamCount="1" DrvFile="../evil")", kStation, false, "DrvFile非法"},
    DescCase{"driver file with a separator", R"(DeviceParamCount="1" DrvFile="lib/x")", kStation, false,
             "DrvFile非法"},
    DescCase{"not XML", "", "<", false, ""}));

// ---- values of list parameters, redefinitions and ranges ---------------------------------

TEST(Description, EnumListsAndRedefinitions) {
    nd::test::TempDir dir("prot");
    ReportLog log;
    nd::TProtocolMgr cat;
    // The catalogue must be in IDATA/PROT.INIT under the folder before Load reads the Drivers
    // folder.
    ASSERT_TRUE(testxml::InstallCatalogue(dir, testxml::kSmallCatalogue));
    testxml::Put(dir, "Drivers/N.xml", testxml::Archive(R"(<Protocol PortKind="NET" DrvName="N" DeviceParamCount="3">
      <DeviceParam0 PType="E" Name="e" Def="None" Min="0" Max="2" V1="None" V2="Odd" V3="Even"/>
      <DeviceParam1 PType="E" Name="e5" Def="Odd" Min="5" Max="7" V1="None" V2="Odd" V3="Even"/>
      <DeviceParam2 PType="L" Name="l" Def="2" Min="1" Max="3"/>
      <ReDefSysComParam><ComNumber PType="I" Name="x" Def="9" Min="9" Max="9"/></ReDefSysComParam>
      <ReDefSysNetParam><HostPort PType="I" Name="端口" IntName="HostPort" Def="1210" Min="1" Max="65535"/></ReDefSysNetParam>
      <ReDefSysPubParam><TimeOut PType="I" Name="t" IntName="TimeOut" Def="50" Min="10" Max="100"/></ReDefSysPubParam>
    </Protocol>)"));
    EXPECT_TRUE(cat.Load(nd::FromUtf8(dir.Path())));
    ASSERT_EQ(cat.Protocols.size(), 1u) << log.Joined();
    const TProtocol& p = *cat.Protocols[0];
    // E values come from V1 onward in order. EnumNumber adds the index to Min: Even is index 2, so
    // 0+2=2 here and 5+2=7 for the second parameter. EnumText(6) is Odd, and 8 lies past Max 7.
    EXPECT_EQ(p.DeviceParams[0]->Values, (std::vector<UString>{u"None", u"Odd", u"Even"}));
    EXPECT_EQ(p.DeviceParams[0]->EnumNumber(u"Even"), 2);
    EXPECT_EQ(p.DeviceParams[1]->EnumNumber(u"None"), 5);
    EXPECT_EQ(p.DeviceParams[1]->EnumNumber(u"Even"), 7);
    EXPECT_EQ(p.DeviceParams[1]->EnumText(6), u"Odd");
    EXPECT_FALSE(p.DeviceParams[1]->EnumText(8).has_value());
    // An L parameter lists every integer from Min 1 to Max 3 as text.
    EXPECT_EQ(p.DeviceParams[2]->Values, (std::vector<UString>{u"1", u"2", u"3"}));
    // NET: the network block applies, the serial one does not exist for it.
    ASSERT_EQ(p.PortParams.size(), 2u);
    // The redefinition of HostPort replaces the catalogue default 502 with 1210. The TimeOut
    // redefinition likewise gives 50 instead of 1000. The ComNumber redefinition leaves no trace
    // on this NET driver.
    EXPECT_EQ(p.PortParams[1]->Def, u"1210");
    EXPECT_EQ(p.PubParams[0]->Def, u"50");
    // Redefinitions change only the protocol's own parameters.
    EXPECT_EQ(cat.NetParams[1]->Def, u"502") << "the catalogue itself is not changed";
}

TEST(Catalogue, FileOrderNamesAndEmptyFiles) {
    nd::test::TempDir dir("prot");
    ReportLog log;
    ASSERT_TRUE(testxml::InstallCatalogue(dir, testxml::kSmallCatalogue));
    const std::string body = R"(" MultiDeviceCheck="1"/>)";
    // b.xml is written before A.xml, yet DrvNames lists A first. The empty file and the .txt file
    // produce no message.
    testxml::Put(dir, "Drivers/b.xml", testxml::Archive(R"(<Protocol PortKind="COM" DrvName="b)" + body));
    testxml::Put(dir, "Drivers/A.xml", testxml::Archive(R"(<Protocol PortKind="COM" DrvName="A)" + body));
    testxml::Put(dir, "Drivers/Modbus.xml", testxml::Archive(R"(<Protocol PortKind="COM" DrvName="modbus)" + body));
    testxml::Put(dir, "Drivers/Empty.xml", "");
    testxml::Put(dir, "Drivers/notes.txt", "x");
    nd::TProtocolMgr cat;
    EXPECT_TRUE(cat.Load(nd::FromUtf8(dir.Path())));
    EXPECT_EQ(cat.DrvNames, (std::vector<UString>{u"A", u"b"}));
    // Modbus.xml is the one file whose DrvName differs from its file name, here only in case, and
    // it is the one refused.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"协议文件错误：Modbus.xml"}));
    // Lookup by driver name ignores case, and Protocols is in the same order as DrvNames. A
    // refused driver cannot be found.
    EXPECT_EQ(cat.FindByDrvName(u"B"), cat.Protocols[1].get());
    EXPECT_EQ(cat.FindByDrvName(u"modbus"), nullptr);
}

TEST(Catalogue, BrokenCatalogueIsReportedAndDriversStillLoad) {
    nd::test::TempDir dir("prot");
    ReportLog log;
    testxml::Put(dir, "IDATA/PROT.INIT", testxml::Archive(R"(<PubParams Count="1"><Item0 PType="Q" Name="x"/></PubParams>)"));
    testxml::Put(dir, "Drivers/A.xml", testxml::Archive(R"(<Protocol PortKind="SIM" DrvName="A" MultiDeviceCheck="1"/>)"));
    nd::TProtocolMgr cat;
    // A bad catalogue item makes Load return false. It reports the item's message, then the
    // catalogue file error, and still loads the driver.
    EXPECT_FALSE(cat.Load(nd::FromUtf8(dir.Path())));
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Type参数项错误，只能是I，F，S，L其中的一个",
                                                    "\\IDATA\\PROT.INIT文件错误！"}));
    EXPECT_EQ(cat.DrvNames.size(), 1u);
}

// The installation's own catalogue and descriptions load without a message.
TEST(Catalogue, InstalledDescriptions) {
    ReportLog log;
    nd::TProtocolMgr cat;
    EXPECT_TRUE(cat.Load(nd::FromUtf8(ND_INSTALLDATA_DIR)));
    EXPECT_EQ(log.errors, std::vector<std::string>());
    EXPECT_EQ(cat.DrvNames, (std::vector<UString>{u"AsciiBus", u"FxBus", u"HostBus", u"OPC", u"PpiBus", u"RtuBus",
                                                  u"TcpBus", u"VodAVO"}));
    const TProtocol* opc = cat.FindByDrvName(u"OPC");
    ASSERT_TRUE(opc);
    ASSERT_GE(opc->PortParams.size(), 2u);
    EXPECT_EQ(opc->PortParams[0]->PType, u'P');
    EXPECT_EQ(opc->PortParams[0]->Name, u"OPC服务器名称");
    EXPECT_EQ(opc->PortParams[1]->IntName, u"HostAddr");
    const TProtocol* ppi = cat.FindByDrvName(u"PpiBus");
    ASSERT_TRUE(ppi);
    for (const auto& p : ppi->PortParams)
        if (p->IntName == u"BaudRate") {
            EXPECT_EQ(p->Values, (std::vector<UString>{u"9600", u"19200"}));
        }
    const TProtocol* vod = cat.FindByDrvName(u"VodAVO");
    ASSERT_TRUE(vod);
    EXPECT_EQ(vod->DriverFile(), u"TcpBus");
    for (const auto& p : cat.Protocols) {
        // Every driver shows its devices' state through the control area.
        const TAddrRange* control = p->DrvName == u"OPC" ? nullptr : p->FindRangeByID(0);
        if (p->DrvName != u"OPC") {
            ASSERT_TRUE(control) << nd::ToUtf8(p->DrvName);
            EXPECT_EQ(control->DriverID, 0);
            EXPECT_TRUE(control->InAddressList(1) && control->InAddressList(2) && !control->InAddressList(3));
        }
    }
    const TAddrRange* x = cat.FindByDrvName(u"FxBus")->FindRangeByID(1);
    ASSERT_TRUE(x);
    // 255 is 3*64+7*8+7, so range 1 of FxBus writes it as 377.
    EXPECT_EQ(x->FormatAddr(255), u"377");
}

TEST(DataTypes, NamesFlagsAndAccess) {
    // Data type names match regardless of case, and an unknown name gives 0.
    EXPECT_EQ(nd::DataTypeFromName(u"float32"), 128);
    EXPECT_EQ(nd::DataTypeFromName(u"REAL"), 0);
    EXPECT_EQ(nd::DataTypeToName(2048), u"STR");
    EXPECT_EQ(nd::DataTypeToName(3), u"");
    // Unrecognised access names such as "Read" give 0, the same as "rw". The single letter R gives
    // 1, as Range1 in AddressArea shows.
    EXPECT_EQ(nd::RWTypeFromName(u"rw"), 0);
    EXPECT_EQ(nd::RWTypeFromName(u"只读"), 1);
    EXPECT_EQ(nd::RWTypeFromName(u"w"), 2);
    EXPECT_EQ(nd::RWTypeFromName(u"Read"), 0);
    EXPECT_EQ(nd::RWTypeToName(0x8001), u"只读");
    EXPECT_EQ(nd::RWTypeToName(7), u"读写");
}

// ---- addresses ---------------------------------------------------------------------------

TAddrRange Area(int unit, int radix, bool bit) {
    // A bare range with only unit, radix and bit mode set. Unit 1 always turns bit mode on.
    TAddrRange r;
    r.AddrUnit = unit;
    r.DefAddrFormat = radix;
    r.BitMode = bit || unit == 1;
    return r;
}

struct FormatCase {
    int unit, radix;
    bool bit;
    uint32_t address;
    const char16_t* text;
};

class AddressFormat : public testing::TestWithParam<FormatCase> {};

// back starts at 0xDEAD so a parse that does not write the result fails the comparison.
TEST_P(AddressFormat, TextAndBack) {
    const FormatCase& c = GetParam();
    const TAddrRange r = Area(c.unit, c.radix, c.bit);
    EXPECT_EQ(r.FormatAddr(c.address), c.text);
    uint32_t back = 0xDEAD;
    EXPECT_TRUE(r.ParseAddr(c.text, back));
    EXPECT_EQ(back, c.address);
}

// Hex words are padded to an even digit count: 256 gives 0100 and 65536 gives 010000. In bit mode
// the last digit is the bit: 0x123 gives 12.3 with unit 16. With unit 8 and radix 10, 83 = 10*8+3
// gives 10.3.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressFormat, testing::Values(
    FormatCase{16, 16, false, 0, u"00"}, FormatCase{16, 16, false, 255, u"FF"},
    FormatCase{16, 16, false, 256, u"0100"}, FormatCase{16, 16, false, 65536, u"010000"},
    FormatCase{16, 16, false, 16777216, u"01000000"}, FormatCase{16, 16, true, 0x123, u"12.3"},
    FormatCase{8, 10, true, 83, u"10.3"}, FormatCase{1, 8, false, 255, u"377"},
    FormatCase{16, 10, false, 4294967295u, u"4294967295"}, FormatCase{16, 16, true, 0xFFFFFFFFu, u"0FFFFFFF.F"}));

struct ParseCase {
    const char* what;
    int unit, radix;
    bool bit;
    const char16_t* text;
    bool ok;
    uint32_t address;
    bool prefixed = false;   // through ParseAddrPrefixed
};

class AddressParse : public testing::TestWithParam<ParseCase> {};

// The address is compared only when the parse is expected to succeed.
TEST_P(AddressParse, Result) {
    const ParseCase& c = GetParam();
    const TAddrRange r = Area(c.unit, c.radix, c.bit);
    uint32_t a = 0xDEAD;
    const bool ok = c.prefixed ? r.ParseAddrPrefixed(c.text, a) : r.ParseAddr(c.text, a);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (c.ok) {
        EXPECT_EQ(a, c.address) << c.what;
    }
}

// The bit must be below the unit, so 10 hex fails with unit 16 and 8 fails with unit 8.
// word*unit+bit must fit 32 bits: 0x10000000*16 does not. No sign is accepted. ParseAddrPrefixed
// reads unprefixed text as decimal, even in a hex range, and lets 0x or 0q choose the radix.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressParse, testing::Values(
    ParseCase{"word.bit", 16, 16, true, u"12.3", true, 0x123},
    ParseCase{"no dot", 16, 16, true, u"12", false, 0},
    ParseCase{"dot last", 16, 16, true, u"12.", false, 0},
    ParseCase{"bit 16 with unit 16", 16, 16, true, u"12.10", false, 0},
    ParseCase{"bit 8 with unit 8", 8, 10, true, u"10.8", false, 0},
    ParseCase{"negative bit", 16, 10, true, u"12.-1", false, 0},
    ParseCase{"negative word", 16, 10, false, u"-1", false, 0},
    ParseCase{"plus sign", 16, 10, false, u"+1", false, 0},
    ParseCase{"past 32 bits", 16, 10, false, u"4294967296", false, 0},
    ParseCase{"hex past 32 bits", 16, 16, false, u"100000000", false, 0},
    ParseCase{"word × 16 past 32 bits", 16, 16, true, u"10000000.0", false, 0},
    ParseCase{"octal digit 8", 1, 8, false, u"18", false, 0},
    ParseCase{"empty", 16, 10, false, u"", false, 0},
    ParseCase{"grid hex prefix", 16, 16, false, u"0x1F", true, 31},
    ParseCase{"grid octal prefix", 1, 8, false, u"0q17", true, 15},
    ParseCase{"prefixed hex", 16, 10, false, u"0x1F", true, 31, true},
    ParseCase{"prefixed octal", 16, 10, false, u"0q17", true, 15, true},
    ParseCase{"0x alone is decimal", 16, 10, false, u"0x", false, 0, true},
    ParseCase{"prefixed decimal", 16, 16, false, u"99", true, 99, true}));

TEST(AddressArea, ListPrefixAndKinds) {
    nd::test::TempDir dir("prot");
    ReportLog log;
    TProtocol p;
    ASSERT_TRUE(p.LoadFromFile(nd::FromUtf8(dir.Write("Drv.xml", testxml::Archive(
        R"(<Protocol PortKind="COM" DrvName="Drv" MultiDeviceCheck="1" RangeCount="3">
        <Range0 Name="HR" ID="4" AddrUnit="16" DefAddrFormat="16" AddressList=" 1:0x10 , 300:300" DataType="int16,Bogus"/>
        <Range1 Name="M" ID="5" DriverID="9" AddrUnit="1" DefAddrFormat="8" AddressList="0:7" DataType="BIT" RWType="R"/>
        <Range2 Name="T" ID="6" UseRegAddr="0" UseRegName="1" DataType="ANY"/></Protocol>)")))))
        << log.Joined();
    const TAddrRange& hr = *p.Ranges[0];
    // The list is trimmed and rewritten in even-padded hex with a trailing comma. 0x10 is 16 and
    // 300 is 0x12C, so 16 and 300 are inside the list and 17 is not.
    EXPECT_EQ(hr.AddressText, u"01-10,012C-012C,");
    EXPECT_EQ(hr.DataType, 4);
    EXPECT_EQ(hr.Comment, u"HR");
    // Without a DriverID attribute, DriverID takes the ID, 4. Range1's DriverID 9 overrides its ID
    // 5.
    EXPECT_EQ(hr.DriverID, 4);
    EXPECT_TRUE(hr.InAddressList(16));
    EXPECT_FALSE(hr.InAddressList(17));
    EXPECT_TRUE(hr.InAddressList(300));
    // The prefix follows the radix: 16 gives 0x and 8 gives 0q.
    EXPECT_EQ(hr.AddrPrefix(), u"0x");
    EXPECT_EQ(p.Ranges[1]->AddrPrefix(), u"0q");
    EXPECT_EQ(p.Ranges[1]->RWType, 1);
    EXPECT_EQ(p.Ranges[1]->DriverID, 9);
    EXPECT_EQ(p.GetRangeIDByName(u"M"), 5);
    // Range names match case-sensitively, and an unknown name gives -1. An unknown ID gives an
    // empty name.
    EXPECT_EQ(p.GetRangeIDByName(u"m"), -1);
    EXPECT_EQ(p.GetRangeName(7), u"");
    nd::DictVar disc, real, text;
    disc.Type = nd::VarKind::Disc;
    real.Type = nd::VarKind::Real;
    text.Type = nd::VarKind::Str;
    // The word range accepts Real but not Disc, the bit range the reverse, and the ANY range
    // accepts Str.
    EXPECT_FALSE(hr.AcceptsVarKind(disc));
    EXPECT_TRUE(hr.AcceptsVarKind(real));
    EXPECT_TRUE(p.Ranges[1]->AcceptsVarKind(disc));
    EXPECT_FALSE(p.Ranges[1]->AcceptsVarKind(real));
    EXPECT_TRUE(p.Ranges[2]->AcceptsVarKind(text));
}

}  // namespace
