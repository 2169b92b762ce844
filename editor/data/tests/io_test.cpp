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
    // Exactly three table names. "deleted", used by an item below, is not among them.
    std::vector<UString> GetNames() const override { return {u"a", u"b", u"c"}; }
};

// Two ports (RtuBus with devices P1, P2; OPC with device O1), a dictionary, the manager.
struct IOEnv {
    // Two ports are built from the installed RtuBus and OPC descriptions. P1 and P2 go on the
    // first port and O1 on the second. Three dictionary variables are added. The manager is made
    // last, once every context field is set.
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
        // DevIDs 1, 2, 3 follow the order of devs.Devices, which RefreshTree builds. That is why
        // RefreshTree must run first.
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
        // Each device is owned by its port and points back to it, and Add below relies on that
        // pointer.
        p.Devices.push_back(std::make_unique<nd::TDeviceItem>(&p));
        p.Devices.back()->Name = name;
    }
    // An item on a device and area (by ID) at an address.
    DictIOCfg* Add(const char16_t* dev, int area, uint32_t addr, const UString& var = {}) {
        auto i = std::make_unique<DictIOCfg>();
        // The device name must exist, since the result is used without a check. Range is null when
        // the protocol has no area with that ID.
        i->Device = devs.FindDevice(dev);
        i->RType = int16_t(area);
        i->Range = i->Device->Port->Protocol->FindRangeByID(area);
        i->Addr = addr;
        // A word area gets data type 4 and a bit area gets 1. Without a range the data type is 1.
        i->DType = i->Range && !i->Range->BitMode ? 4 : 1;
        i->VarName = var;
        i->GUID = nd::TIOCfgMgr::NewGuid();
        return io->Append(std::move(i));
    }
    std::vector<uint8_t> Compile(const std::string& name = "VarIO.dat") {
        std::vector<uint8_t> b;
        // Empty when WriteCompiled fails. Tests use an empty result to mean the step failed.
        if (io->WriteCompiled(nd::FromUtf8(env.dir.File(name)))) nd::ReadWholeFile(env.dir.File(name), b);
        return b;
    }
    // Members are built in declaration order before the constructor body runs. So env, devs,
    // tables and msgs all exist when ctx is filled.
    fake::DictEnv env;
    nd::TDeviceMgr devs{Installed()};
    Tables tables;
    Msgs msgs;
    nd::IOContext ctx;
    std::unique_ptr<nd::TIOCfgMgr> io;
};

// Compares everything the editor keeps of an item.
void ExpectSame(const DictIOCfg& a, const DictIOCfg& b) {
    // Freq, MinRaw, MaxRaw, DType, VarName and GUID are not compared.
    EXPECT_EQ(a.RType, b.RType);
    EXPECT_EQ(a.RW, b.RW);
    EXPECT_EQ(a.Conv, b.Conv);
    EXPECT_EQ(a.NltName, b.NltName);
    EXPECT_EQ(a.InitDev, b.InitDev);
    EXPECT_EQ(a.Addr, b.Addr);
    EXPECT_EQ(a.RegName, b.RegName);
}

// The expected files are made from the layout alone (tests/golden/make_io_golden.py).
std::vector<uint8_t> Golden(const std::string& name) {
    std::vector<uint8_t> b;
    // A missing file adds a failure and gives an empty vector, so the size check that follows also
    // fails.
    EXPECT_TRUE(nd::ReadWholeFile(std::string(ND_DATA_GOLDEN_DIR "/") + name, b)) << name;
    return b;
}

TEST(VarIODat, EmptyProjectIsHeaderOnly) {
    IOEnv e;
    EXPECT_EQ(e.Compile(), Golden("VarIO_empty.dat"));
}

TEST(VarIODat, RecordsNameBlocksAndItemsUnchanged) {
    IOEnv e;
    // This setup covers four kinds of record. There is an OPC item with a register name of 200
    // characters. There is an RtuBus item with init flags, a conversion, table c, a scan period
    // and a raw range whose minimum is above its maximum. There is a second OPC item that is
    // read-write, with a table name that Tables does not list.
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
    const auto want = Golden("VarIO_mixed.dat");
    // The sizes are checked first, so the byte loop never reads past either vector. The loop
    // reports the first differing offset.
    ASSERT_EQ(f.size(), want.size());
    for (size_t at = 0; at < f.size(); ++at) ASSERT_EQ(f[at], want[at]) << "first difference at byte " << at;
    // Compiling changes no item: the table name stays for when the table comes back.
    ExpectSame(*a, before[0]);
    ExpectSame(*plain, before[1]);
    ExpectSame(*b2, before[2]);
}

TEST(VarIODat, UnknownAreaAndWriteFailureFailTheStep) {
    IOEnv e;
    DictIOCfg* i = e.Add(u"P1", 4, 1, u"v1");
    // The folder does not exist, so nothing is written. The result is empty, with one level-3
    // message.
    EXPECT_FALSE(e.Compile("no/such/folder/VarIO.dat").size());
    ASSERT_EQ(e.msgs.all.size(), 1u);
    EXPECT_EQ(e.msgs.all[0].level, 3);
    // An area ID that the protocol lacks, with no range. Compiling now fails with one level-3
    // message. Column 5 shows the unknown ID, column 6 is empty, and an address edit is refused.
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
    // saved_ is set when the fixture is built, before SetUp changes the default. TearDown then
    // always restores the value from before the test.
    bool saved_ = nd::ObjArDefaultBin;
};

TEST_P(VarIOXmlEncoding, ReadBackAndDevicesOfUnknownDrivers) {
    IOEnv e;
    e.Add(u"P1", 4, 12, u"v1")->InitDev = 5;
    e.Add(u"O1", 1, 0, u"v2")->RegName = u"A.B";
    // Item(1) is the O1 item, so the raw minimum is set on it.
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
    // There are three items. The first is complete, with a GUID. The second is on a device that
    // does not exist and is dropped. The third links a variable that is not in the dictionary. It
    // is kept but unlinked, gets a new GUID, and the load marks the manager modified.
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
    // 0 is accepted, 1 to 50 are refused, 51 to 60000 are accepted, and anything above or below
    // that range is refused.
    const std::pair<int64_t, bool> cases[] = {{0, true}, {1, false}, {50, false}, {51, true}, {60000, true},
                                              {60001, false}, {-1, false}};
    for (auto [ms, ok] : cases) EXPECT_EQ(nd::IsValidScanPeriod(ms), ok) << ms;
    // The dialog turns 20 into 500. It keeps 0 and 50 as they are.
    EXPECT_EQ(nd::DialogScanPeriod(20), 500);
    EXPECT_EQ(nd::DialogScanPeriod(0), 0);
    EXPECT_EQ(nd::DialogScanPeriod(50), 50);

    IOEnv e;
    DictIOCfg* i = e.Add(u"P1", 4, 1, u"v1");
    // Each edit of column 11 with a refused value leaves the previous period. For example, "50"
    // leaves 1000, and "x" leaves the 0 set just before it and reports one error.
    const std::pair<const char16_t*, int> grid[] = {{u"50", 1000}, {u"51", 51}, {u"60000", 60000}, {u"0", 0},
                                                    {u"x", 0}};
    i->Freq = 1000;
    for (auto [text, stored] : grid) {
        // A new capture each time round, so errors are checked for that one edit only.
        ReportLog log;
        e.io->SetCellText(11, text, *i);
        EXPECT_EQ(i->Freq, stored) << nd::ToUtf8(text);
        if (text == UString(u"x")) {
            EXPECT_EQ(log.errors, std::vector<std::string>{"x不是合法整数"});
        }
    }
    i->Freq = 20;
    // A period of 20 is refused at compile time, even though the dialog would have turned it into
    // 500.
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
    // Choosing float32 in column 8 stored data type 128.
    EXPECT_EQ(hr->DType, 128);
    EXPECT_EQ(hr->RW, 1);
    EXPECT_EQ(hr->InitDev, 2) << "bits 1 and 4 are cleared for read-only";
    // Column 0 shows the row number passed in, not a stored value.
    EXPECT_EQ(e.io->GetCellText(*hr, 3, 0), u"3");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 6), u"300");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 9), u"只读");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 13), u"---");
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 16), u"#ERROR");

    // A hexadecimal area shows the prefix and takes it back.
    TAddrRange hex = *hr->Range;
    hex.DefAddrFormat = 16;
    hr->Range = &hex;
    // 300 is shown as 0x012C, with four hex digits. The prefix is optional when typing: "20" is
    // read as hex, which is 32.
    EXPECT_EQ(e.io->GetCellText(*hr, 1, 6), u"0x012C");
    EXPECT_TRUE(e.io->SetCellText(6, u"0x1F", *hr));
    EXPECT_EQ(hr->Addr, 31u);
    EXPECT_TRUE(e.io->SetCellText(6, u"20", *hr));
    EXPECT_EQ(hr->Addr, 32u);
}

TEST(IODuplicate, StepsAndTheAreaEnd) {
    IOEnv e;
    DictIOCfg* word = e.Add(u"P1", 4, 10, u"v1");
    // A 32-bit value in 16-bit registers takes two registers, so the copy of address 10 goes to
    // 12. The copy has no variable and a new GUID.
    word->DType = 8;   // INT32 in 16-bit registers
    DictIOCfg* copy = e.io->DuplicateItem(*word);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Addr, 12u);
    EXPECT_EQ(copy->VarName, u"");
    EXPECT_NE(copy->GUID, word->GUID);
    TAddrRange bits = *word->Range;
    bits.BitMode = true;
    word->Range = &bits;
    // In a bit area each item takes one address, so the copy of 10 goes to 11.
    EXPECT_EQ(e.io->DuplicateItem(*word)->Addr, 11u);
    // Points back to the real range before `bits` goes out of scope.
    word->Range = copy->Range;
    word->Addr = 65535;
    EXPECT_EQ(e.io->DuplicateItem(*word), nullptr) << "past the area's last register";
    TAddrRange wide = *word->Range;
    // A single address span up to 0xFFFFFFFF. Stepping past its last address must fail rather than
    // wrap to 0.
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
    // Each variable can be linked to only one IO item. The second link is refused with a message,
    // and a stays linked.
    EXPECT_FALSE(e.io->LinkVar(*b, u"v1"));
    EXPECT_EQ(log.errors, std::vector<std::string>{"[v1]已经配置为IO变量，不可重复配置"});
    EXPECT_EQ(a->VarName, u"v1");
    // FindByVarName answers the item's Id, while FindByName answers the item itself.
    EXPECT_EQ(e.io->FindByVarName(u"v1"), a->Id);
    // Relinking a to v3 frees v1, so b can take v1 next.
    e.io->LinkDictVar(a->Id, u"v3");
    EXPECT_EQ(e.io->FindByName(u"v3"), a);
    EXPECT_EQ(e.io->FindByVarName(u"v1"), -1);
    EXPECT_TRUE(e.io->LinkVar(*b, u"v1"));
    EXPECT_EQ(e.io->FindByName(u"v1"), b);
    // Deleting item 0 (a) leaves v3 with no IO item.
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
    // The order is device name, then area, then address, then register name. P1's area 4X comes
    // before its area 0, even though address 1 in area 0 is lower than 9.
    e.io->SortItems();
    std::vector<std::string> order;
    for (int i = 0; i < e.io->Count(); ++i) {
        const DictIOCfg& it = *e.io->Item(i);
        order.push_back(nd::ToUtf8(it.Device->Name + u"/" + it.Range->Name + u"/" + nd::IntToText(it.Addr) + it.RegName));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"O1/OPC项/0a", "O1/OPC项/0b", "P1/4X/2", "P1/4X/9", "P1/设备控制/1",
                                               "P2/4X/5"}));
    // x and y are copies of item 2 (P1/4X/2). When only RW differs, the IO address is the same but
    // the register is not. With RW equal again, FindSameRegister finds item 2.
    DictIOCfg x = *e.io->Item(2), y = x;
    y.RW = 1;
    EXPECT_TRUE(nd::IsSameIOAddress(x, y));
    EXPECT_FALSE(nd::IsSameRegister(&x, &y));
    y.RW = x.RW;
    EXPECT_TRUE(nd::IsSameRegister(&x, &y));
    EXPECT_EQ(e.io->FindSameRegister(y), e.io->Item(2));
}

}  // namespace

namespace {

using nd::DictIOCfg;
using nd::UString;

// Records what the manager asks of the grid, the dialog and the pickers.
struct View : nd::IIOView {
    std::vector<std::string> calls;
    // Starts as a text no test expects, so a status line that was never set stays visible.
    UString status = u"(none)";
    int sortColumn = -1;
    bool descending = false;
    // pos is what Position answers. setPos keeps the last place passed to SetPosition.
    nd::IOGridPos pos, setPos;
    int rowCount = 0;
    // EditItem's answer. Set false, the dialog counts as cancelled.
    bool editOk = true;
    DictIOCfg* edited = nullptr;
    nd::TDeviceItem* picked = nullptr;
    nd::TDeviceItem* treeDevice = nullptr;
    void Repaint() override { calls.push_back("repaint"); }
    bool EditItem(DictIOCfg& i) override {
        edited = &i;
        calls.push_back("edit");
        return editOk;
    }
    nd::TDeviceItem* SelectDevice() override {
        calls.push_back("picker");
        return picked;
    }
    nd::TDeviceItem* SelectedTreeDevice() override { return treeDevice; }
    void SetStatusLine(const UString& t) override { status = t; }
    int SortColumn() const override { return sortColumn; }
    bool SortDescending() const override { return descending; }
    void ResetSort() override {
        sortColumn = 0;
        descending = false;
        calls.push_back("reset sort");
    }
    nd::IOGridPos Position() const override { return pos; }
    void SetPosition(const nd::IOGridPos& p) override { setPos = p; }
    void SetRowCount(int n) override { rowCount = n; }
    void SetCheckBox(int row, bool present, bool checked) override {
        // Each box call is logged as the row with "none", "on" or "off".
        calls.push_back("box " + std::to_string(row) + (present ? checked ? " on" : " off" : " none"));
    }
    void SetBatchAction(bool on) override { calls.push_back(on ? "batch action on" : "batch action off"); }
    void ShowPage() override { calls.push_back("page"); }
    void SelectCell(int col, int row) override {
        calls.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    }
};

struct GridEnv : IOEnv {
    GridEnv() {
        ctx.view = &view;
        // Replaces IOEnv's manager with one that has the view. Users makes device changes reach
        // it. Items must be added after this line to land in the new manager.
        io = std::make_unique<nd::TIOCfgMgr>(ctx);
        devs.Users = io.get();
    }
    // One column of every data row, in grid order.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> out;
        // Data rows run from 1 to GridRows().size().
        for (int r = 1; r <= int(io->GridRows().size()); ++r) out.push_back(nd::ToUtf8(io->GetCellText(r, column)));
        return out;
    }
    View view;
};

TEST(IOGrid, FillFilterAndStatusLine) {
    struct Case {
        const char16_t* filter;
        std::vector<std::string> vars;   // column 2 in row order
        const char16_t* status;
    } cases[] = {
        {u"", {"v2", "", "v1", "v3"}, u"共4个IO变量"},
        {u"*", {"v2", "", "v1", "v3"}, u"共4个IO变量"},
        {u"P1", {"", "v1"}, u"共4个IO变量, 当前显示2个, 过滤IO设备(P1)"},
        {u"O1", {"v2"}, u"共4个IO变量, 当前显示1个, 过滤IO设备(O1)"},
    };
    for (const Case& c : cases) {
        GridEnv e;
        e.Add(u"P2", 4, 5, u"v3");
        e.Add(u"P1", 4, 9, u"v1");
        e.Add(u"O1", 1, 0, u"v2");
        e.Add(u"P1", 4, 2);
        // A place past the grid. It must be pulled back to column 15 and the last data row.
        e.view.pos = {20, 9, 20, 9};
        e.io->SetDeviceFilter(c.filter);
        const std::string what = nd::ToUtf8(c.filter);
        // SetDeviceFilter first resets the sort and ends by selecting cell 0,1.
        EXPECT_EQ(e.view.calls.front(), "reset sort") << what;
        EXPECT_EQ(e.view.calls.back(), "select 0,1") << what;
        EXPECT_EQ(e.Column(2), c.vars) << what;
        EXPECT_EQ(e.view.status, c.status) << what;
        // The row count is the data rows plus one.
        EXPECT_EQ(e.view.rowCount, int(c.vars.size()) + 1) << what;
        EXPECT_EQ(e.io->GetCellText(1, 0), u"1") << "rows are numbered at fill time";
        // The remembered place is kept inside the grid.
        EXPECT_EQ(e.view.setPos.col, 15) << what;
        EXPECT_EQ(e.view.setPos.row, int(c.vars.size())) << what;
    }
}

TEST(IOGrid, FilterDeviceWithoutItemsLeavesOneEmptyRow) {
    GridEnv e;
    e.Add(u"P1", 4, 9, u"v1");
    e.io->SetDeviceFilter(u"P2");
    // When the filter matches no item there are no data rows. The grid still has two rows, and row
    // 1 is blank in every column. Row 2 is past the data and answers "#Error!".
    EXPECT_EQ(e.io->GridRows().size(), 0u);
    EXPECT_EQ(e.view.rowCount, 2);
    for (int col = 0; col < nd::kIOGridColumns; ++col) EXPECT_EQ(e.io->GetCellText(1, col), u"") << col;
    EXPECT_EQ(e.io->GetCellText(2, 0), u"#Error!");
    EXPECT_EQ(e.view.status, u"共1个IO变量, 当前显示0个, 过滤IO设备(P2)");
}

// Each sortable column, both ways; ties keep their fill order.
TEST(IOGrid, SortByColumn) {
    struct Case {
        int column;
        bool descending;
        std::vector<std::string> rows;   // fill-time row numbers in grid order
    } cases[] = {
        // Filled as O1/y (v2, write only), O1/z (v3), P1/3 (a), P1/7 (v1), P2/7 (no variable).
        {-1, false, {"1", "2", "3", "4", "5"}},
        {0, true, {"5", "4", "3", "2", "1"}},
        {2, false, {"5", "3", "4", "1", "2"}},    // no variable first, then a, v1, v2, v3
        {2, true, {"2", "1", "4", "3", "5"}},
        {3, false, {"5", "1", "3", "2", "4"}},    // no variable, then the groups "", "", G1, G2
        {4, false, {"1", "2", "3", "4", "5"}},
        {5, false, {"3", "4", "5", "1", "2"}},    // "4X" before "OPC项"
        {6, false, {"1", "2", "3", "4", "5"}},    // OPC items have no address
        {6, true, {"4", "5", "3", "1", "2"}},
        {7, false, {"3", "4", "5", "1", "2"}},    // items without register names first
        {8, false, {"1", "2", "3", "4", "5"}},
        {9, false, {"2", "3", "4", "5", "1"}},
        {12, false, {"1", "2", "3", "4", "5"}},   // not sortable
    };
    for (const Case& c : cases) {
        GridEnv e;
        // Variable groups used by the column 3 sort: G2 for v1 and G1 for v3.
        e.env.dict->FindItem(u"v1")->VarGrpName = u"G2";
        e.env.dict->FindItem(u"v3")->VarGrpName = u"G1";
        e.Add(u"O1", 1, 0, u"v3")->RegName = u"z";
        DictIOCfg* b = e.Add(u"O1", 1, 0, u"v2");
        b->RegName = u"y";
        b->RW = 2;
        e.Add(u"P1", 4, 3);
        e.Add(u"P1", 4, 7, u"v1");
        e.Add(u"P2", 4, 7);
        e.env.Add(u"a", nd::VarKind::Int);
        // Item(2) is the item at P1/3. It is linked to the new variable a, which it lacked.
        e.io->LinkVar(*e.io->Item(2), u"a");
        e.io->FillGrid(u"");
        e.view.sortColumn = c.column;
        e.view.descending = c.descending;
        // SortGrid reads its column and direction from the view, so these are set first.
        e.io->SortGrid();
        EXPECT_EQ(e.Column(0), c.rows) << "column " << c.column << (c.descending ? " descending" : "");
    }
}

TEST(IOGrid, CheckBoxesAndBatchMode) {
    GridEnv e;
    e.Add(u"P1", 4, 9, u"v1");
    e.Add(u"P1", 4, 10, u"v2")->Selected = true;
    e.io->FillGrid(u"");
    e.view.calls.clear();
    // Two cells of one row, but only one box call. A row is set up once, on first use.
    e.io->GetCellText(1, 2);
    e.io->GetCellText(1, 3);
    EXPECT_EQ(e.view.calls, std::vector<std::string>{"box 1 none"}) << "a row is set up once";

    e.io->SetBatchMode(true);
    EXPECT_TRUE(e.io->IsBatchMode());
    // Selected was set on item 1 before the switch. Switching the mode clears it.
    EXPECT_FALSE(e.io->Item(1)->Selected) << "switching the mode clears the check marks";
    e.io->Item(0)->Selected = true;
    e.view.calls.clear();
    e.io->GetCellText(1, 0);
    e.io->GetCellText(2, 0);
    // In batch mode the first use of a row makes two box calls: first "none", then its check
    // state.
    EXPECT_EQ(e.view.calls, (std::vector<std::string>{"box 1 none", "box 1 on", "box 2 none", "box 2 off"}));

    // Sorting sets the rows up anew.
    e.io->SortGrid();
    e.view.calls.clear();
    e.io->GetCellText(1, 0);
    // After sorting, the next use of row 1 makes its two box calls again.
    EXPECT_EQ(e.view.calls.size(), 2u);

    e.io->SetDeviceFilter(u"P1");
    e.view.calls.clear();
    // Clear leaves batch mode first. It then empties the filter and the status line, and leaves
    // one blank row (a row count of 2).
    e.io->Clear();
    EXPECT_EQ(e.view.calls.front(), "batch action off");
    EXPECT_FALSE(e.io->IsBatchMode());
    EXPECT_EQ(e.io->DeviceFilter(), u"");
    EXPECT_EQ(e.view.status, u"");
    EXPECT_EQ(e.view.rowCount, 2);
    EXPECT_EQ(e.io->GetCellText(1, 4), u"");
}

// The grid repaints when an item is deleted, before any refill: no row shows the freed item.
TEST(IOGrid, DeletedItemLeavesNoRow) {
    GridEnv e;
    e.Add(u"P1", 4, 9, u"v1");
    e.Add(u"P1", 4, 10, u"v2");
    e.io->FillGrid(u"");
    // The deleted item's row is gone right away, and row 2 is now past the data.
    e.io->DeleteByGuid(e.io->Item(0)->GUID);
    ASSERT_EQ(e.io->GridRows().size(), 1u);
    EXPECT_EQ(e.io->GetCellText(1, 2), u"v2");
    EXPECT_EQ(e.io->GetCellText(2, 2), u"#Error!");
}

// Who gets the new IO variable, and what it starts with.
TEST(IONewItem, DeviceChoiceAndDefaults) {
    struct Case {
        const char* what;
        // In the cases below, the picker is only opened when there are several devices and neither
        // a filter device nor a tree device is given. A single device is taken even if the filter
        // and tree name another one. A filter device wins over a tree device.
        int devices;                  // keep the first n of P1, P2, O1
        const char16_t* filter;       // the grid's filter device
        const char16_t* tree;         // selected in the project tree
        const char16_t* picked;       // chosen in the picker
        const char16_t* expected;     // none: no item
        bool picker;
    } cases[] = {
        {"no device", 0, nullptr, nullptr, u"P1", nullptr, false},
        {"one device", 1, u"P2", u"P2", nullptr, u"P1", false},
        {"filter device", 3, u"O1", u"P2", nullptr, u"O1", false},
        {"tree device", 3, nullptr, u"P2", nullptr, u"P2", false},
        {"picker", 3, nullptr, nullptr, u"O1", u"O1", true},
        {"picker cancelled", 3, nullptr, nullptr, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        GridEnv e;
        // Devices are removed from the end, O1 first. A port is dropped once it has no devices,
        // and the tree is rebuilt after each step.
        while (e.devs.DeviceCount() > c.devices) {
            e.devs.Ports.back()->Devices.pop_back();
            if (e.devs.Ports.back()->Devices.empty()) e.devs.Ports.pop_back();
            e.devs.RefreshTree();
        }
        auto find = [&](const char16_t* n) { return n ? e.devs.FindDevice(n) : nullptr; };
        e.view.treeDevice = find(c.tree);
        e.view.picked = find(c.picked);
        ReportLog log;
        // Cleared so that the modified flag reflects NewItem alone.
        e.io->SetModified(false);
        DictIOCfg* item = e.io->NewItem(find(c.filter));
        const bool usedPicker =
            std::find(e.view.calls.begin(), e.view.calls.end(), "picker") != e.view.calls.end();
        EXPECT_EQ(usedPicker, c.picker) << c.what;
        if (!c.expected) {
            EXPECT_EQ(item, nullptr) << c.what;
            EXPECT_EQ(e.io->Count(), 0) << c.what;
            // When no device is chosen, nothing is added and the manager is not marked modified.
            EXPECT_FALSE(e.io->IsModified()) << c.what;
            continue;
        }
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(item->Device->Name, c.expected) << c.what;
        EXPECT_EQ(e.view.edited, item) << c.what;
        EXPECT_EQ(e.io->Count(), 1) << c.what;
        EXPECT_TRUE(e.io->IsModified()) << c.what;
        // The first area of the protocol at the low end of its first range.
        const nd::TAddrRange& first = *item->Device->Port->Protocol->Ranges.front();
        EXPECT_EQ(item->Range, &first) << c.what;
        EXPECT_EQ(item->RType, first.ID) << c.what;
        // The address is the low end of the first address span when the area uses register
        // addresses, and 0 otherwise.
        EXPECT_EQ(item->Addr, first.UseRegAddr ? first.AddressList.front().first : 0u) << c.what;
        EXPECT_EQ(item->Freq, 1000) << c.what;
        EXPECT_EQ(item->InitDev, 0) << c.what;
        EXPECT_NE(item->GUID, nd::IOGuid{}) << c.what;
    }
    GridEnv e;
    ReportLog log;
    // Devices exist but the picker returns null. No item is made, and no error is reported.
    e.io->NewItem(nullptr);
    EXPECT_TRUE(log.errors.empty());
    e.devs.Ports.clear();
    e.devs.RefreshTree();
    EXPECT_EQ(e.io->NewItem(nullptr), nullptr);
    // With no ports at all, NewItem reports its own error instead of opening the picker.
    EXPECT_EQ(log.errors, std::vector<std::string>{"无IO设备，不可新建IO变量"});
}

TEST(IONewItem, CreateWithAVariableAndCancel) {
    GridEnv e;
    nd::TDeviceItem* p1 = e.devs.FindDevice(u"P1");
    DictIOCfg* made = e.io->CreateItem(p1, u"v1");
    ASSERT_TRUE(made);
    EXPECT_EQ(e.io->FindByName(u"v1"), made);
    ReportLog log;
    // A second IO item for v1 is refused, with the same message as LinkVar.
    EXPECT_EQ(e.io->CreateItem(p1, u"v1"), nullptr);
    EXPECT_EQ(log.errors, std::vector<std::string>{"[v1]已经配置为IO变量，不可重复配置"});
    e.view.editOk = false;
    // A cancelled dialog adds no item and leaves v2 unlinked.
    EXPECT_EQ(e.io->CreateItem(p1, u"v2"), nullptr);
    EXPECT_EQ(e.io->Count(), 1);
    EXPECT_EQ(e.io->FindByName(u"v2"), nullptr);
}

TEST(IOGotoItem, PageRowAndDialog) {
    GridEnv e;
    e.Add(u"P2", 4, 5, u"v3");
    e.Add(u"P1", 4, 9, u"v1");
    e.io->FillGrid(u"");
    e.view.sortColumn = 0;
    e.view.descending = true;
    e.io->SortGrid();
    e.io->SetModified(false);
    e.view.calls.clear();
    e.io->GotoItem(-1);
    e.io->GotoItem(2);
    // -1 and 2 are outside the two items, so nothing happens.
    EXPECT_TRUE(e.view.calls.empty());
    e.io->GotoItem(0);   // P1's item, shown in row 2 now
    EXPECT_EQ(e.view.calls, (std::vector<std::string>{"page", "select 0,2", "edit", "repaint"}));
    EXPECT_EQ(e.view.edited, e.io->Item(0));
    EXPECT_EQ(e.view.edited->VarName, u"v1");
    // The dialog answered true, so GotoItem marks the manager modified.
    EXPECT_TRUE(e.io->IsModified());

    // From a compile message to the item it is about.
    DictIOCfg* unlinked = e.Add(u"P2", 4, 6);
    EXPECT_FALSE(e.io->CheckCompile());
    ASSERT_EQ(e.msgs.all.size(), 1u);
    e.io->GotoItem(e.msgs.all[0].index);
    EXPECT_EQ(e.view.edited, unlinked);
}

// Deleting the device the grid is filtered on shows all devices again; another device leaves it.
TEST(IOGrid, DeletingTheFilterDeviceClearsTheFilter) {
    // Deleting P2 clears a filter that names P2 and leaves a filter on O1 as it was. The status
    // line counts 0 items, since none were added.
    const std::pair<const char16_t*, const char16_t*> cases[] = {{u"P2", u""}, {u"O1", u"O1"}};
    for (auto [filter, left] : cases) {
        GridEnv e;
        ReportLog log;
        e.io->SetDeviceFilter(filter);
        ASSERT_TRUE(e.devs.DeleteDevice(*e.devs.FindDevice(u"P2")));
        EXPECT_EQ(e.io->DeviceFilter(), left) << nd::ToUtf8(filter);
        EXPECT_EQ(e.view.status, left == UString() ? u"共0个IO变量" : u"共0个IO变量, 当前显示0个, 过滤IO设备(O1)");
    }
}

}  // namespace
