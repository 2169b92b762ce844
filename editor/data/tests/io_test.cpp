// IO variables: VarIO.dat as the runtime reads it, VarIO.xml, and the rules of the grid,
// the dialog and the compile step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "nd/IOCfgMgr.h"
#include "nd/bytes.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "proto_fixture.h"

namespace {

using nd::DictIOCfg;
using nd::TAddrRange;
using nd::UString;

using testxml::Installed;
using testxml::Msgs;

struct Tables : nd::INltNames {
    std::vector<UString> GetNames() const override { return {u"a", u"b", u"c"}; }
};

// Two ports (RtuBus with devices P1, P2; OPC with device O1), a dictionary, the manager.
struct IOEnv {
    IOEnv() {
        for (const char16_t* drv : {u"RtuBus", u"OPC"}) {
            auto p = std::make_unique<nd::TDevicePort>();
            p->SetProtocol(Installed().FindByDrvName(drv));
            devs.Ports.push_back(std::move(p));
        }
        Dev(0, u"P1");
        Dev(0, u"P2");
        Dev(1, u"O1");
        devs.RefreshTree();
        for (size_t i = 0; i < devs.Devices.size(); ++i) devs.Devices[i]->DevID = int32_t(i + 1);
        env.Add(u"v1", nd::VarKind::Int);
        env.Add(u"v2", nd::VarKind::Real);
        env.Add(u"v3", nd::VarKind::Int);
        ctx.devices = &devs;
        ctx.dict = env.dict.get();
        ctx.nlt = &tables;
        ctx.msgs = &msgs;
        io = std::make_unique<nd::TIOCfgMgr>(ctx);
    }
    void Dev(size_t port, const UString& name) {
        auto& p = *devs.Ports[port];
        p.Devices.push_back(std::make_unique<nd::TDeviceItem>(&p));
        p.Devices.back()->Name = name;
    }
    // An item on a device and area (by ID) at an address.
    DictIOCfg* Add(const char16_t* dev, int area, uint32_t addr, const UString& var = {}) {
        auto i = std::make_unique<DictIOCfg>();
        i->Device = devs.FindDevice(dev);
        i->RType = int16_t(area);
        i->Range = i->Device->Port->Protocol->FindRangeByID(area);
        i->Addr = addr;
        i->DType = i->Range && !i->Range->BitMode ? 4 : 1;
        i->VarName = var;
        i->GUID = nd::TIOCfgMgr::NewGuid();
        return io->Append(std::move(i));
    }
    std::vector<uint8_t> Compile(const std::string& name = "VarIO.dat") {
        std::vector<uint8_t> b;
        if (io->WriteCompiled(nd::FromUtf8(env.dir.File(name)))) nd::ReadWholeFile(env.dir.File(name), b);
        return b;
    }
    fake::DictEnv env;
    nd::TDeviceMgr devs{Installed()};
    Tables tables;
    Msgs msgs;
    nd::IOContext ctx;
    std::unique_ptr<nd::TIOCfgMgr> io;
};

int32_t I32(const std::vector<uint8_t>& b, size_t at) { return int32_t(nd::LoadU32(b.data() + at)); }
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return nd::LoadU16(b.data() + at); }

// Compares everything the editor keeps of an item.
void ExpectSame(const DictIOCfg& a, const DictIOCfg& b) {
    EXPECT_EQ(a.RType, b.RType);
    EXPECT_EQ(a.RW, b.RW);
    EXPECT_EQ(a.Conv, b.Conv);
    EXPECT_EQ(a.NltName, b.NltName);
    EXPECT_EQ(a.InitDev, b.InitDev);
    EXPECT_EQ(a.Addr, b.Addr);
    EXPECT_EQ(a.RegName, b.RegName);
}

TEST(VarIODat, EmptyProjectIsHeaderOnly) {
    IOEnv e;
    const auto b = e.Compile();
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(I32(b, 0), 3000);
    EXPECT_EQ(I32(b, 4), 0);
    EXPECT_EQ(I32(b, 8), 0);
    EXPECT_TRUE(std::all_of(b.begin() + 12, b.end(), [](uint8_t c) { return c == 0; }));
}

TEST(VarIODat, RecordsNameBlocksAndItemsUnchanged) {
    IOEnv e;
    DictIOCfg* a = e.Add(u"O1", 1, 0, u"v2");
    a->RegName = UString(200, u'R');
    DictIOCfg* plain = e.Add(u"P2", 4, 40, u"v1");
    plain->InitDev = 7;
    plain->Conv = 2;
    plain->NltName = u"c";
    plain->Freq = 250;
    plain->MinRaw = 1.5;
    plain->MaxRaw = -2;
    DictIOCfg* b2 = e.Add(u"O1", 1, 0, u"v3");
    b2->RegName = u"Tag.2";
    b2->Conv = 2;
    b2->NltName = u"deleted";
    b2->RW = 1;
    const std::vector<DictIOCfg> before{*a, *plain, *b2};

    const auto f = e.Compile();
    ASSERT_EQ(f.size(), 64u + 3 * 64 + 2 * 256);
    EXPECT_EQ(I32(f, 4), 3);
    EXPECT_EQ(I32(f, 8), 2);
    const size_t r0 = 64, r1 = 128, r2 = 192;
    EXPECT_EQ(I32(f, r0 + 0), 3);          // O1 is the third device
    EXPECT_EQ(I32(f, r0 + 4), e.env.dict->IndexOfName(u"v2"));
    EXPECT_EQ(I32(f, r0 + 24), 256);
    EXPECT_EQ(I32(f, r1 + 0), 2);
    EXPECT_EQ(U16(f, r1 + 8), 4);          // DriverID of 4X
    EXPECT_EQ(U16(f, r1 + 12), 0xE000);
    EXPECT_EQ(U16(f, r1 + 14), 102);
    EXPECT_EQ(I32(f, r1 + 16), 250);
    EXPECT_EQ(I32(f, r1 + 20), 40);
    EXPECT_EQ(I32(f, r1 + 24), 0);
    double mn, mx;
    std::memcpy(&mn, f.data() + r1 + 28, 8);
    std::memcpy(&mx, f.data() + r1 + 36, 8);
    EXPECT_EQ(mn, 1.5);
    EXPECT_EQ(mx, -2);
    EXPECT_EQ(I32(f, r2 + 24), 512);
    EXPECT_EQ(U16(f, r2 + 12), 1);
    EXPECT_EQ(U16(f, r2 + 14), 0) << "a table that no longer exists drops the conversion";
    // 200 characters keep 127 and a terminator.
    EXPECT_EQ(U16(f, 256 + 126 * 2), u'R');
    EXPECT_EQ(U16(f, 256 + 127 * 2), 0);
    EXPECT_EQ(U16(f, 512), u'T');
    // Compiling changes no item: the table name stays for when the table comes back.
    ExpectSame(*a, before[0]);
    ExpectSame(*plain, before[1]);
    ExpectSame(*b2, before[2]);
}

TEST(VarIODat, UnknownAreaAndWriteFailureFailTheStep) {
    IOEnv e;
    DictIOCfg* i = e.Add(u"P1", 4, 1, u"v1");
    EXPECT_FALSE(e.Compile("no/such/folder/VarIO.dat").size());
    ASSERT_EQ(e.msgs.all.size(), 1u);
    EXPECT_EQ(e.msgs.all[0].level, 3);
    i->RType = 77;
    i->Range = nullptr;
    e.msgs.all.clear();
    EXPECT_TRUE(e.Compile().empty());
    ASSERT_EQ(e.msgs.all.size(), 1u);
    EXPECT_EQ(e.msgs.all[0].level, 3);
    EXPECT_EQ(e.io->GetCellText(*i, 1, 5), u"<未知:77>");
    EXPECT_EQ(e.io->GetCellText(*i, 1, 6), u"");
    EXPECT_FALSE(e.io->SetCellText(6, u"5", *i));
}

// Both encodings of VarIO.xml; the default one is restored whatever happens.
class VarIOXmlEncoding : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { nd::ObjArDefaultBin = GetParam(); }
    void TearDown() override { nd::ObjArDefaultBin = saved_; }
    bool saved_ = nd::ObjArDefaultBin;
};

TEST_P(VarIOXmlEncoding, ReadBackAndDevicesOfUnknownDrivers) {
    IOEnv e;
    e.Add(u"P1", 4, 12, u"v1")->InitDev = 5;
    e.Add(u"O1", 1, 0, u"v2")->RegName = u"A.B";
    e.io->Item(1)->MinRaw = 0.25;
    const UString path = nd::FromUtf8(e.env.dir.File("VarIO.xml"));
    ASSERT_TRUE(e.io->SaveToFile(path));
    // P1's port loses its driver: its devices and IO variables are kept.
    e.devs.Ports[0]->Protocol = nullptr;
    nd::TIOCfgMgr back(e.ctx);
    ASSERT_TRUE(back.LoadFromFile(path));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Item(0)->Addr, 12u);
    EXPECT_EQ(back.Item(0)->InitDev, 5);
    EXPECT_EQ(back.Item(0)->Range, nullptr);
    EXPECT_EQ(back.Item(0)->GUID, e.io->Item(0)->GUID);
    EXPECT_EQ(back.Item(1)->RegName, u"A.B");
    EXPECT_EQ(back.Item(1)->MinRaw, 0.25);
    EXPECT_EQ(back.FindByName(u"v2"), back.Item(1));
    EXPECT_FALSE(back.CheckCompile());
}

INSTANTIATE_TEST_SUITE_P(Encodings, VarIOXmlEncoding, testing::Values(false, true));

TEST(VarIOXml, ItemsOfMissingDevicesAndVariables) {
    IOEnv e;
    const std::string f = testxml::Put(e.env.dir, "VarIO.xml", testxml::Archive(R"(<VarIO Count="3">
      <Item0 DevName="P1" VarName="v1" Addr="3" RType="4" GUID="{00112233-4455-6677-8899-AABBCCDDEEFF}"/>
      <Item1 DevName="Nobody" VarName="v2" RType="4"/>
      <Item2 DevName="P2" VarName="gone" RType="4" Addr="9"/></VarIO>)"));
    ASSERT_TRUE(e.io->LoadFromFile(nd::FromUtf8(f)));
    ASSERT_EQ(e.io->Count(), 2);
    EXPECT_EQ(nd::GuidToText(e.io->Item(0)->GUID), u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(e.io->Item(1)->VarName, u"") << "a variable no longer in the dictionary is unlinked";
    EXPECT_NE(e.io->Item(1)->GUID, nd::IOGuid{});
    EXPECT_TRUE(e.io->IsModified());
}

TEST(IOFlags, TextsBothWays) {
    const std::pair<const char16_t*, int> toFlags[] = {
        {u"初;禁", 3}, {u"I;W", 5}, {u"初;初", 2}, {u"i", 0}, {u"D 写", 6}, {u"", 0}, {u"初;;写", 5}};
    for (auto [text, flags] : toFlags) EXPECT_EQ(nd::TextToFlags(text), flags) << nd::ToUtf8(text);
    EXPECT_EQ(nd::FlagsToText(0), u"");
    EXPECT_EQ(nd::FlagsToText(7), u"初;禁;写");
    EXPECT_EQ(nd::FlagsToText(4), u"写");
}

TEST(IOScanPeriod, OneRuleForAllPaths) {
    const std::pair<int64_t, bool> cases[] = {{0, true}, {1, false}, {50, false}, {51, true}, {60000, true},
                                              {60001, false}, {-1, false}};
    for (auto [ms, ok] : cases) EXPECT_EQ(nd::IsValidScanPeriod(ms), ok) << ms;
    EXPECT_EQ(nd::DialogScanPeriod(20), 500);
    EXPECT_EQ(nd::DialogScanPeriod(0), 0);
    EXPECT_EQ(nd::DialogScanPeriod(50), 50);

    IOEnv e;
    DictIOCfg* i = e.Add(u"P1", 4, 1, u"v1");
    const std::pair<const char16_t*, int> grid[] = {{u"50", 1000}, {u"51", 51}, {u"60000", 60000}, {u"0", 0},
                                                    {u"x", 0}};
    i->Freq = 1000;
    for (auto [text, stored] : grid) {
        ReportLog log;
        e.io->SetCellText(11, text, *i);
        EXPECT_EQ(i->Freq, stored) << nd::ToUtf8(text);
        if (text == UString(u"x")) {
            EXPECT_EQ(log.errors, std::vector<std::string>{"x不是合法整数"});
        }
    }
    i->Freq = 20;
    EXPECT_FALSE(e.io->CheckCompile());
}

TEST(IOCells, EditsAndTexts) {
    IOEnv e;
    DictIOCfg* hr = e.Add(u"P1", 4, 255, u"v1");
    struct Edit {
        int column;
        const char16_t* text;
        bool ok;
    } edits[] = {{6, u"300", true}, {6, u"65537", false}, {6, u"0", false}, {6, u"-1", false},
                 {8, u"float32", true}, {10, u"初;写", true}, {9, u"只读", true}, {10, u"初;禁;写", true},
                 {12, u"x", false}};
    for (const Edit& ed : edits) EXPECT_EQ(e.io->SetCellText(ed.column, ed.text, *hr), ed.ok) << nd::ToUtf8(ed.text);
    EXPECT_EQ(hr->Addr, 300u);
    EXPECT_EQ(hr->DType, 128);
    EXPECT_EQ(hr->RW, 1);
    EXPECT_EQ(hr->InitDev, 2) << "bits 1 and 4 are cleared for read-only";
    EXPECT_EQ(e.io->GetCellText(*hr, 3, 0), u"3");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 6), u"300");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 9), u"只读");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 13), u"---");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 16), u"#ERROR");

    // A hexadecimal area shows the prefix and takes it back.
    TAddrRange hex = *hr->Range;
    hex.DefAddrFormat = 16;
    hr->Range = &hex;
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 6), u"0x012C");
    EXPECT_TRUE(e.io->SetCellText(6, u"0x1F", *hr));
    EXPECT_EQ(hr->Addr, 31u);
    EXPECT_TRUE(e.io->SetCellText(6, u"20", *hr));
    EXPECT_EQ(hr->Addr, 32u);
}

TEST(IODuplicate, StepsAndTheAreaEnd) {
    IOEnv e;
    DictIOCfg* word = e.Add(u"P1", 4, 10, u"v1");
    word->DType = 8;   // INT32 in 16-bit registers
    DictIOCfg* copy = e.io->DuplicateItem(*word);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Addr, 12u);
    EXPECT_EQ(copy->VarName, u"");
    EXPECT_NE(copy->GUID, word->GUID);
    TAddrRange bits = *word->Range;
    bits.BitMode = true;
    word->Range = &bits;
    EXPECT_EQ(e.io->DuplicateItem(*word)->Addr, 11u);
    word->Range = copy->Range;
    word->Addr = 65535;
    EXPECT_EQ(e.io->DuplicateItem(*word), nullptr) << "past the area's last register";
    TAddrRange wide = *word->Range;
    wide.AddressList = {{0, 0xFFFFFFFFu}};
    word->Range = &wide;
    word->Addr = 0xFFFFFFFFu;
    EXPECT_EQ(e.io->DuplicateItem(*word), nullptr) << "no wrap to 0";
}

TEST(IOLinks, OneIOVariablePerVariable) {
    IOEnv e;
    DictIOCfg* a = e.Add(u"P1", 4, 1, u"v1");
    DictIOCfg* b = e.Add(u"P1", 4, 2);
    ReportLog log;
    EXPECT_FALSE(e.io->LinkVar(*b, u"v1"));
    EXPECT_EQ(log.errors, std::vector<std::string>{"[v1]已经配置为IO变量，不可重复配置"});
    EXPECT_EQ(a->VarName, u"v1");
    EXPECT_EQ(e.io->FindByVarName(u"v1"), a->Id);
    e.io->LinkDictVar(a->Id, u"v3");
    EXPECT_EQ(e.io->FindByName(u"v3"), a);
    EXPECT_EQ(e.io->FindByVarName(u"v1"), -1);
    EXPECT_TRUE(e.io->LinkVar(*b, u"v1"));
    EXPECT_EQ(e.io->FindByName(u"v1"), b);
    e.io->DeleteAt(0);
    EXPECT_EQ(e.io->FindByName(u"v3"), nullptr);
}

TEST(IOOrder, SortAndNeighbourChecks) {
    IOEnv e;
    e.Add(u"P2", 4, 5, u"v1");
    e.Add(u"P1", 4, 9, u"v2");
    e.Add(u"P1", 4, 2);
    e.Add(u"P1", 0, 1);
    e.Add(u"O1", 1, 0)->RegName = u"b";
    e.Add(u"O1", 1, 0)->RegName = u"a";
    e.io->SortItems();
    std::vector<std::string> order;
    for (int i = 0; i < e.io->Count(); ++i) {
        const DictIOCfg& it = *e.io->Item(i);
        order.push_back(nd::ToUtf8(it.Device->Name + u"/" + it.Range->Name + u"/" + nd::IntToText(it.Addr) + it.RegName));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"O1/OPC项/0a", "O1/OPC项/0b", "P1/4X/2", "P1/4X/9", "P1/设备控制/1",
                                               "P2/4X/5"}));
    DictIOCfg x = *e.io->Item(2), y = x;
    y.RW = 1;
    EXPECT_TRUE(nd::IsSameIOAddress(x, y));
    EXPECT_FALSE(nd::IsSameRegister(&x, &y));
    y.RW = x.RW;
    EXPECT_TRUE(nd::IsSameRegister(&x, &y));
    EXPECT_EQ(e.io->FindSameRegister(y), e.io->Item(2));
}

}  // namespace
