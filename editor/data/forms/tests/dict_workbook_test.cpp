// The dictionary workbook: exports read by Debian's xlrd, workbooks written by xlwt
// imported, re-imports keeping IO GUIDs, the row errors, all-or-nothing and the row limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../../tests/dict_fixture.h"
#include "../../tests/proto_fixture.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/files.h"
#include "nd/test/command.h"
#include "nd/numtext.h"
#include "nd/forms/DictWorkbook.h"

namespace {

using nd::UString;
using nd::VarKind;
using nd::xls::Sheet;
namespace forms = nd::forms;

// Fixed interpreter path. The xlrd and xlwt tests run their scripts with it, so both modules must
// be importable by this python3 or the compared output will not match.
const char* const kPython = "/usr/bin/python3";

// Returns whatever the command printed. Callers append "2>&1", so a Python traceback lands in the
// compared string and shows up in the failure message.
std::string Shell(const std::string& cmd) { return nd::test::CommandOutput(cmd); }

// Export options that include the system variables. Only the import half of the system-variable
// test uses them.
forms::ExportOptions SysVarsToo() {
    forms::ExportOptions o;
    o.sysVars = true;
    return o;
}

// Each test starts from the same project: one RTU port with one device, four user variables, one
// IO item and one alarm. `data` hands all of these managers to the workbook calls, which both read
// and change them.
class Workbook : public ::testing::Test {
protected:
    void SetUp() override {
        // The system variables are added first. An export with sysVars lists them ahead of the
        // user variables, so row 1 then holds $Year.
        env.AddSystemVars();
        auto p = std::make_unique<nd::TDevicePort>();
        p->Catalogue = &testxml::Installed();
        p->SetProtocol(testxml::Installed().FindByDrvName(u"RtuBus"));
        p->Devices.push_back(std::make_unique<nd::TDeviceItem>(p.get()));
        p->Devices.back()->Name = u"RTU";
        devices.Ports.push_back(std::move(p));
        devices.RefreshTree();
        nd::IOContext c;
        c.devices = &devices;
        c.dict = env.dict.get();
        io = std::make_unique<nd::TIOCfgMgr>(c);
        env.dict->SetIOLinks(io.get());
        nd::alarms::AlarmContext ac;
        ac.projectFolder = env.dir.Path();
        ac.dict = env.dict.get();
        alarms = std::make_unique<nd::alarms::TAlarmMgr>(ac);
        env.dict->SetAlarms(&alarms->Service());
        // The group must exist, and the tree must be rebuilt, before 液位 can be added to it. The
        // ASSERT stops the fixture rather than continuing without the group.
        ASSERT_TRUE(env.groups->NewGroup(env.groups->Branch(), u"泵站"));
        env.groups->Rebuild();
        auto* level = env.Add(u"液位", VarKind::Real, u"泵站");
        // FMax of 100 is the value an overwriting re-import must bring back after the test lowers
        // it to 5.
        level->FMax = 100, level->FMin = 0, level->Comment = u"一号池";
        env.Add(u"Count", VarKind::Int)->Max = 50;
        env.Add(u"Run", VarKind::Disc);
        env.Add(u"Text", VarKind::Str)->StrValue = u"你好";
        // Count is linked on register area 4X at address 7 as INT16. RType stores the range's ID
        // narrowed to int16, the same value the range was looked up by.
        auto i = std::make_unique<nd::DictIOCfg>();
        i->Device = devices.GetDevice(0);
        i->Range = i->Device->Protocol->FindRangeByID(i->Device->Protocol->GetRangeIDByName(u"4X"));
        i->RType = int16_t(i->Range->ID);
        i->DType = int16_t(nd::DataTypeFromName(u"INT16"));
        i->Addr = 7;
        // A fresh GUID, so the re-import test can check that the item keeps this exact value.
        i->GUID = nd::TIOCfgMgr::NewGuid();
        i->VarName = u"Count";
        io->Append(std::move(i));
        // A real high alarm on 液位: limit 90, message 高, priority 3. This makes the alarm sheet's
        // second row.
        auto a = std::make_unique<nd::alarms::TAlarmItem>();
        a->SetName(u"液位");
        a->Type = nd::alarms::kAlmReal;
        a->Flag = nd::alarms::AF_Hi;
        a->Num.vHi = 90;
        a->sHi = u"高";
        a->Pri = 3;
        alarms->AddItem(std::move(a));
        data = {env.dict.get(), env.groups.get(), io.get(), alarms.get(), nullptr};
    }
    // Every call writes the same out.xls and so replaces the last export. A failure is only an
    // EXPECT, so the path is returned even when nothing was written.
    std::string Export(forms::ExportOptions opt = {}) {
        const std::string path = env.dir.Path() + "/out.xls";
        UString err;
        EXPECT_TRUE(forms::ExportWorkbook(data, opt, path, err)) << nd::ToUtf8(err);
        return path;
    }
    // Reads a file back with the project's own xls reader. The test bodies compare its rows of
    // text cells, indexed by row and then by column.
    std::vector<Sheet> Sheets(const std::string& path) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(nd::ReadWholeFile(path, b));
        std::vector<Sheet> s;
        EXPECT_TRUE(nd::xls::ReadSheets(b, s));
        return s;
    }
    static std::string Log(const forms::ImportResult& r) {
        std::string s;
        for (const auto& l : r.log) s += nd::ToUtf8(l) + "\n";
        return s;
    }
    // Matches a substring, so a case only needs the fixed start of a message, such as one ending
    // in a colon.
    static bool Logged(const forms::ImportResult& r, const UString& part) {
        for (const auto& l : r.log)
            if (l.find(part) != UString::npos) return true;
        return false;
    }
    fake::DictEnv env;
    nd::TDeviceMgr devices;
    std::unique_ptr<nd::TIOCfgMgr> io;
    std::unique_ptr<nd::alarms::TAlarmMgr> alarms;
    forms::WorkbookData data;
};

// The script prints each sheet's name, row count, column count and set of cell types. xlrd uses 0
// for empty and 1 for text, so "[0, 1]" shows that every exported cell is text, numbers included.
TEST_F(Workbook, DebiansReaderSeesFourNamedSheetsOfText) {
    const std::string path = Export(), script = env.dir.Path() + "/read.py";
    std::ofstream(script) << "import sys, xlrd\n"
                             "b = xlrd.open_workbook(sys.argv[1])\n"
                             "for s in b.sheets():\n"
                             "  kinds = set(s.cell(r, c).ctype for r in range(s.nrows) for c in range(s.ncols))\n"
                             "  print(s.name, s.nrows, s.ncols, sorted(kinds))\n"
                             "d = b.sheet_by_name('数据词典')\n"
                             "print(d.cell_value(1, 2), d.cell_value(1, 4), d.cell_value(1, 5))\n";
    // 5 dictionary rows means the header plus the four user variables. The last line reads row 1's
    // name (column 2), description (column 4) and group (column 5).
    EXPECT_EQ(Shell(std::string(kPython) + " " + script + " " + path + " 2>&1"),
              "数据词典 5 11 [0, 1]\nIO变量 2 16 [0, 1]\n变量组 1 1 [1]\n报警配置 2 28 [0, 1]\n液位 一号池 泵站\n");
}

TEST_F(Workbook, SystemVariablesOnlyWhenAskedAndNeverImported) {
    for (bool sys : {false, true}) {
        forms::ExportOptions o;
        o.sysVars = sys;
        const auto s = Sheets(Export(o));
        ASSERT_EQ(s.size(), 4u);
        // 22 rows against 5: the header plus 4 user variables is 5, so 17 rows are system
        // variables.
        EXPECT_EQ(s[0].rows.size(), sys ? 22u : 5u);
        EXPECT_EQ(s[0].rows[1][2], sys ? u"$Year" : u"液位");
    }
    forms::ImportOptions o;
    o.overwrite = true;
    // The export includes the system rows, yet dictCount is 4. Only the user variables are counted
    // as imported.
    const auto r = forms::ImportWorkbook(data, o, Export(SysVarsToo()));
    EXPECT_TRUE(r.ok) << Log(r);
    EXPECT_EQ(r.dictCount, 4);
}

// Re-importing an export: with overwrite every value comes back and the IO variable keeps
// its GUID; as an error every variable row is a duplicate and nothing changes.
TEST_F(Workbook, ReimportOverwritesOrRefusesDuplicates) {
    const std::string path = Export();
    const nd::IOGuid guid = io->Item(0)->GUID;
    // Lowering FMax to 5 makes the outcome visible: a refused import leaves it at 5, and an
    // overwrite restores 100.
    env.dict->FindItem(u"液位")->FMax = 5;
    // Cleared here so that IsModified afterwards reveals whether the refused import wrote
    // anything.
    env.dict->SetModified(false);
    forms::ImportOptions o;
    // Default options do not overwrite, so every exported variable row meets an existing variable
    // of the same name.
    auto r = forms::ImportWorkbook(data, o, path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(Logged(r, u"变量重名")) << Log(r);
    EXPECT_EQ(env.dict->FindItem(u"液位")->FMax, 5);
    EXPECT_FALSE(env.dict->IsModified());
    o.overwrite = true;
    r = forms::ImportWorkbook(data, o, path);
    ASSERT_TRUE(r.ok) << Log(r);
    EXPECT_EQ(env.dict->FindItem(u"液位")->FMax, 100);
    EXPECT_EQ(env.dict->FindItem(u"Text")->StrValue, u"你好");
    EXPECT_TRUE(env.dict->IsModified());
    ASSERT_EQ(io->Count(), 1);
    EXPECT_EQ(io->Item(0)->GUID, guid);
    EXPECT_EQ(io->Item(0)->VarName, u"Count");
    EXPECT_EQ(alarms->Count(), 1);
    EXPECT_EQ(alarms->Find(u"液位")->Num.vHi, 90);
    // The record workbook carries the error column and imports again.
    ASSERT_EQ(r.record.size(), 3u);
    EXPECT_EQ(r.record[0].rows[0].back(), forms::kErrorHead);
    std::vector<uint8_t> bytes;
    // The three record sheets are joined with the export's fourth sheet to make a full workbook.
    // The import has to accept the extra trailing error column on the record sheets.
    ASSERT_TRUE(nd::xls::WriteSheets({r.record[0], r.record[1], r.record[2], Sheets(path)[3]}, bytes));
    EXPECT_TRUE(forms::ImportWorkbookBytes(data, o, bytes).ok);
}

// A workbook made by xlwt, edited as a user would: a new variable, a new IO row on
// another register and a changed alarm.
TEST_F(Workbook, WorkbooksOfDebiansWriterAreImported) {
    const std::string path = env.dir.Path() + "/theirs.xls", script = env.dir.Path() + "/write.py";
    std::ofstream(script)
        << "import sys, xlwt\n"
           "b = xlwt.Workbook(encoding='utf-8')\n"
           "d = b.add_sheet('数据词典')\n"
           "for c, h in enumerate(['ID', '', '名称', '类型', '描述', '变量组', '初始值', '最大值', '最小值', '灵敏度', '变量选项']): d.write(0, c, h)\n"
           "for c, v in enumerate([1, '', '压力', '浮点数', '出口', '新组', 1.5, 10, 0, 0.5, '值;事']): d.write(1, c, v)\n"
           "io = b.add_sheet('IO变量')\n"
           "for c, h in enumerate(['ID', '', '变量名', '变量组', 'IO设备', '寄存器类型', '地址', '寄存器名', 'IO数据类型', '读写属性', 'IO选项', '采集间隔', '变量描述', '数据转换', '最小原始值', '最大原始值']): io.write(0, c, h)\n"
           "for c, v in enumerate([1, '', '压力', '', 'RTU', '4X', 9, '', 'FLOAT32', 'RW', '', 1000, '', '(线性)', 0, 4000]): io.write(1, c, v)\n"
           "g = b.add_sheet('变量组')\n"
           "g.write(0, 0, '泵站'); g.write(1, 1, '新组')\n"
           "a = b.add_sheet('报警配置')\n"
           "heads = ['序号', '', '变量名', '变量类型', '优先级', '报警组', '开关量类型', '开关量信息1', '开关量信息2', '低低门限', '低低信息', '低门限', '低信息', '高门限', '高信息', '高高门限', '高高信息', '死区', '低偏差', '低偏差信息', '高偏差', '高偏差信息', '偏差目标值', '偏差死区', '延时', '变化率', '变化率单位', '变化率信息']\n"
           "for c, h in enumerate(heads): a.write(0, c, h)\n"
           "for c, v in [(0, 1), (2, '压力'), (3, '浮点数'), (4, 2), (11, 1), (12, '低了'), (24, 5)]: a.write(1, c, v)\n"
           "b.save(sys.argv[1])\n";
    // The script prints nothing when it succeeds. Anything printed, such as a missing-module
    // traceback, fails here and is shown.
    ASSERT_EQ(Shell(std::string(kPython) + " " + script + " " + path + " 2>&1"), "");
    forms::ImportOptions o;
    const auto r = forms::ImportWorkbook(data, o, path);
    ASSERT_TRUE(r.ok) << Log(r);
    const nd::DictVar* v = env.dict->FindItem(u"压力");
    ASSERT_NE(v, nullptr);
    // From the script's row: initial value 1.5 and sensitivity 0.5. The options cell '值;事' becomes
    // VP_SaveValue | VP_LogEvents.
    EXPECT_EQ(v->FValue, 1.5);
    EXPECT_EQ(v->FSensi, 0.5);
    EXPECT_EQ(v->SaveVP, nd::VP_SaveValue | nd::VP_LogEvents);
    EXPECT_EQ(v->VarGrpName, u"新组");
    // The new group lies below the existing one it follows in the sheet.
    nd::GroupNode* g = env.groups->FindNode(u"新组");
    ASSERT_NE(g, nullptr);
    // In the group sheet a name's column is its depth. 新组 sits in column 1 of row 1, so it goes
    // under 泵站, which is in column 0 of the row above.
    EXPECT_EQ(g->parent->text, u"泵站");
    ASSERT_EQ(io->Count(), 2);
    const nd::DictIOCfg* item = io->FindByName(u"压力");
    ASSERT_NE(item, nullptr);
    // Address 9 as written. The conversion text '(线性)' gives Conv 1, with the raw range 0 to 4000
    // taken from the last two columns.
    EXPECT_EQ(item->Addr, 9u);
    EXPECT_EQ(item->Conv, 1);
    EXPECT_EQ(item->MaxRaw, 4000);
    const auto* a = alarms->Find(u"压力");
    ASSERT_NE(a, nullptr);
    // The row sets only priority (column 4) = 2, low limit (column 11) = 1, low message (column
    // 12) and delay (column 24) = 5. That yields AF_Lo | AF_Delay, with no high flag.
    EXPECT_EQ(a->Flag, nd::alarms::AF_Lo | nd::alarms::AF_Delay);
    EXPECT_EQ(a->sLo, u"低了");
    EXPECT_EQ(a->Pri, 2);
}

// A workbook LibreOffice Calc saved: its own string table and number records, kept in the
// repository (see the fixture folder for how it was made).
TEST_F(Workbook, AWorkbookSavedByLibreOfficeIsImported) {
    // The path is built from a macro giving the fixture folder. Default options are used: no
    // overwrite, nothing else set.
    const auto r = forms::ImportWorkbook(data, {}, ND_WORKBOOK_FIXTURE_DIR "/dict_by_libreoffice.xls");
    ASSERT_TRUE(r.ok) << Log(r);
    const nd::DictVar* flow = env.dict->FindItem(u"流量");
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->Type, VarKind::Real);
    EXPECT_EQ(flow->Comment, u"进水口");
    EXPECT_EQ(flow->FValue, 2.25);
    EXPECT_EQ(flow->FMax, 500);
    EXPECT_EQ(flow->FMin, -10);
    EXPECT_EQ(flow->FSensi, 0.5);
    EXPECT_EQ(flow->SaveVP, nd::VP_SaveValue);
    ASSERT_NE(env.groups->FindNode(u"新组"), nullptr);
    EXPECT_EQ(env.groups->FindNode(u"新组")->parent->text, u"泵站");
    const nd::DictVar* run = env.dict->FindItem(u"启停");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Value, 1);
    EXPECT_EQ(run->SaveVP, nd::VP_SaveProps | nd::VP_SaveValue | nd::VP_LogEvents);
    const nd::DictVar* count = env.dict->FindItem(u"计数");
    ASSERT_NE(count, nullptr);
    // 70000 and 100000 do not fit in 16 bits. These values only come through if the number records
    // are read at full width.
    EXPECT_EQ(count->Value, 70000);
    EXPECT_EQ(count->Max, 100000);
    ASSERT_NE(env.dict->FindItem(u"备注"), nullptr);
    // The comma and the double quotes are kept in the cell text exactly as saved.
    EXPECT_EQ(env.dict->FindItem(u"备注")->StrValue, u"你好, \"世界\"");
    const nd::DictIOCfg* io1 = io->FindByName(u"流量");
    ASSERT_NE(io1, nullptr);
    EXPECT_EQ(io1->Addr, 12u);
    EXPECT_EQ(io1->Freq, 1000);
    EXPECT_EQ(io1->Conv, 1);
    EXPECT_EQ(io1->MaxRaw, 4000);
    EXPECT_EQ(io1->InitDev, nd::IO_InitDev);
    const nd::DictIOCfg* io2 = io->FindByName(u"启停");
    ASSERT_NE(io2, nullptr);
    EXPECT_EQ(io2->Range->Name, u"0X");
    EXPECT_EQ(io2->Addr, 3u);
    const auto* a = alarms->Find(u"流量");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Pri, 4);
    EXPECT_EQ(a->Flag, nd::alarms::AF_Hi);
    EXPECT_EQ(a->Num.vHi, 450);
    EXPECT_EQ(a->sHi, u"流量高");
}

// One bad row per case, in a workbook otherwise exported as it stands: its message, and
// (stopping at the first error) nothing applied anywhere.
TEST_F(Workbook, RowErrorsAreLoggedAndNothingIsApplied) {
    // sheet is 0 for the dictionary, 1 for IO, 2 for alarms. cells are (column, text) pairs
    // written over the chosen row.
    struct Case {
        int sheet;
        std::vector<std::pair<size_t, UString>> cells;
        const char16_t* message;
        const char16_t* var = nullptr;   // the row of this variable instead of the new one
    };
    // Dictionary columns are 2 name, 3 type, 5 group, 6 initial value, 7 max, 8 min, 9
    // sensitivity. Max 5 with min 10 is a range error, and so is a sensitivity of -20 against
    // 10..0. An integer of 1.5 or a discrete of 2 is a value error. IO columns are 2 name, 4
    // device, 5 area, 6 address, 8 data type (the lower-case "int16" is refused), 9 access, 10
    // options, 11 interval. Alarm columns are 2 name, 3 type, 4 priority, 5 group; 20 is a high
    // deviation given no target.
    const Case cases[] = {
        {0, {{2, u"1abc"}}, u"变量名称非法"},
        {0, {{3, u"整型"}}, u"数据类型错误"},
        {0, {{5, u"不存在"}}, u"变量组错误"},
        {0, {{3, u"整数"}, {7, u"5"}, {8, u"10"}}, u"变量范围错误"},
        {0, {{3, u"整数"}, {7, u"10"}, {8, u"0"}, {9, u"-20"}}, u"变量范围错误"},
        {0, {{3, u"整数"}, {6, u"1.5"}}, u"变量值错误"},
        {0, {{3, u"开关量"}, {6, u"2"}}, u"变量值错误"},
        // A kind change would leave the alarm or the IO variable of the old kind behind.
        {0, {{3, u"整数"}}, u"变量已有报警或IO连接", u"液位"},
        {0, {{3, u"浮点数"}}, u"变量已有报警或IO连接", u"Count"},
        {1, {{4, u"没有"}}, u"找不到IO设备:"},
        {1, {{2, u"无此变量"}}, u"IO设备变量名错误:"},
        {1, {{5, u"9X"}}, u"找不到IO设备寄存器类型:"},
        {1, {{6, u"0x1G"}}, u"IO设备地址错误:"},
        {1, {{8, u"int16"}}, u"IO设备数据类型错误:"},
        {1, {{11, u"20"}}, u"IO设备采样频率错误:"},
        {1, {{11, u"abc"}}, u"IO设备采样频率错误:"},
        // The area takes only its kinds: no string in 4X, no real in a bit area.
        {1, {{2, u"Text"}}, u"IO设备寄存器类型不接受该变量类型:"},
        {1, {{2, u"液位"}, {5, u"0X"}}, u"IO设备寄存器类型不接受该变量类型:"},
        // A read-only item cannot write its initial value or force writes.
        {1, {{9, u"只读"}, {10, u"初"}}, u"IO选项不适用于只读变量:"},
        {1, {{5, u"3X"}, {9, u"只读"}, {10, u"写"}}, u"IO选项不适用于只读变量:"},
        {2, {{2, u"Nope"}}, u"报警变量名错误:"},
        {2, {{3, u"整数"}}, u"报警变量类型错误:"},
        {2, {{4, u"x"}}, u"报警优先级错误:"},
        {2, {{5, u"无组"}}, u"报警组错误:"},
        {2, {{20, u"5"}}, u"偏差报警必须有目标值:"},
    };
    // The export is read once. Each case works on its own copy, so every edit starts from the
    // unchanged workbook.
    const auto base = Sheets(Export());
    // A new variable row, so a refusal anywhere shows whether the dictionary was applied.
    for (const Case& c : cases) {
        auto s = base;
        // The row has 11 cells, one per dictionary column. It is a valid new variable, so its
        // absence afterwards proves the dictionary part was not applied either.
        s[0].rows.push_back({u"9", u"", u"新变量", u"浮点数", u"", u"", u"", u"", u"", u"", u""});
        // Case sheet 2 maps to workbook sheet 3, because sheet 2 is the group sheet.
        const size_t sheet = c.sheet == 0 ? 0 : c.sheet == 1 ? 1 : 3;
        auto& rows = s[sheet].rows;
        // Dictionary cases edit the appended last row. IO and alarm cases edit row 1, the only
        // exported item.
        size_t at = c.sheet == 0 ? rows.size() - 1 : 1;
        // Moves the edit to the row whose name column matches. For example, it retypes 液位, which
        // has an alarm, rather than the new variable.
        if (c.var)
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].size() > 2 && rows[i][2] == c.var) at = i;
        for (const auto& [col, text] : c.cells) rows[at][col] = text;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(nd::xls::WriteSheets(s, bytes));
        forms::ImportOptions o;
        // Overwrite keeps the unchanged exported rows from failing as duplicates, so the planted
        // cell is the only error.
        o.overwrite = true;
        const auto r = forms::ImportWorkbookBytes(data, o, bytes);
        SCOPED_TRACE(nd::ToUtf8(c.message));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(Logged(r, c.message)) << Log(r);
        EXPECT_EQ(env.dict->FindItem(u"新变量"), nullptr);
        EXPECT_FALSE(env.dict->IsModified());
        EXPECT_EQ(io->Count(), 1);
        EXPECT_FALSE(io->IsModified());
        if (c.sheet != 2) {
            // The failing row is marked "**" in the last, error column of the record. Alarm cases
            // are not checked here.
            EXPECT_EQ(r.record[c.sheet].rows[at].back(), u"**");
        }
    }
}

// IO cells the import takes: a conversion is 0, 1 (linear, with a raw range) or the name
// of a table; any other text, a number too, is none. Write flags a read-only item cannot
// use are dropped when asked to correct.
TEST_F(Workbook, ConversionAndFlagCellsOfAnIORow) {
    // Two conversion table names, one of them all digits. data.nlt makes them visible to the
    // import.
    struct Tables : nd::INltNames {
        std::vector<UString> GetNames() const override { return {u"表A", u"2"}; }
    } tables;
    data.nlt = &tables;
    struct Case {
        std::vector<std::pair<size_t, UString>> cells;
        int16_t conv;
        const char16_t* table;
        double minRaw, maxRaw;
        int32_t flags;
        const char16_t* var = u"Count";   // another register needs a variable without one
    };
    // Column 13 is the conversion, 14 and 15 the raw minimum and maximum, 9 the access, 10 the
    // options. The text "2" gives Conv 2 only because a table is named "2", while "7" or "102"
    // give 0. In the last case 液位 becomes read-only, so 初 and 写 are dropped and only IO_Disable is
    // kept.
    const Case cases[] = {
        {{{13, u"0"}}, 0, u"", 0, 0, 0},
        {{{13, u"1"}, {14, u"0"}, {15, u"100"}}, 1, u"", 0, 100, 0},
        {{{13, u"(线性)"}, {14, u"4"}, {15, u"20"}}, 1, u"", 4, 20, 0},
        {{{13, u"1"}, {14, u"0"}, {15, u"0"}}, 0, u"", 0, 0, 0},   // no raw range: nothing to convert
        {{{13, u"表A"}}, 2, u"表A", 0, 0, 0},
        {{{13, u"2"}}, 2, u"2", 0, 0, 0},                          // a table may be named with digits
        {{{13, u"102"}}, 0, u"", 0, 0, 0},                         // not the second table
        {{{13, u"7"}}, 0, u"", 0, 0, 0},
        {{{13, u"没有的表"}}, 0, u"", 0, 0, 0},
        {{{10, u"初;写"}}, 0, u"", 0, 0, nd::IO_InitDev | nd::IO_ForceWrite},
        {{{2, u"液位"}, {9, u"只读"}, {10, u"初;写;禁"}}, 0, u"", 0, 0, nd::IO_Disable, u"液位"},
    };
    const auto base = Sheets(Export());
    for (const Case& c : cases) {
        // Traces each case by the text of its last cell.
        SCOPED_TRACE(nd::ToUtf8(c.cells.back().second));
        auto s = base;
        // Row 1 of the IO sheet is the exported Count item. The last case renames it to 液位.
        for (const auto& [col, text] : c.cells) s[1].rows[1][col] = text;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(nd::xls::WriteSheets(s, bytes));
        forms::ImportOptions o;
        // autoFix is what lets the read-only case through. The row-error test, which does not set
        // it, refuses 只读 with 初.
        o.overwrite = true, o.autoFix = true;
        const auto r = forms::ImportWorkbookBytes(data, o, bytes);
        ASSERT_TRUE(r.ok) << Log(r);
        const nd::DictIOCfg* item = io->FindByName(c.var);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Conv, c.conv);
        EXPECT_EQ(item->NltName, c.table);
        // Raw limits only mean something for a linear conversion, so only then are they compared.
        if (c.conv == 1) {
            EXPECT_EQ(item->MinRaw, c.minRaw);
            EXPECT_EQ(item->MaxRaw, c.maxRaw);
        }
        EXPECT_EQ(item->InitDev, c.flags);
    }
}

TEST_F(Workbook, ContinuingSkipsBadRowsAndAutoFixCorrects) {
    auto s = Sheets(Export());
    // No limits are given for this integer. It comes back with ±999999.
    s[0].rows.push_back({u"9", u"", u"好", u"整数", u"", u"", u"", u"", u"", u"", u""});
    // The initial value "x" is bad for an integer. With stopOnError off only this row is skipped,
    // and r.ok stays true.
    s[0].rows.push_back({u"10", u"", u"坏", u"整数", u"", u"", u"x", u"", u"", u"", u""});
    // 7 is not a valid discrete value and is corrected to 0. The group 孤组 is not in the group
    // sheet, yet it ends up in the group tree.
    s[0].rows.push_back({u"11", u"", u"开关", u"开关量", u"", u"孤组", u"7", u"", u"", u"", u""});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteSheets(s, bytes));
    forms::ImportOptions o;
    o.overwrite = true, o.stopOnError = false, o.autoFix = true;
    const auto r = forms::ImportWorkbookBytes(data, o, bytes);
    ASSERT_TRUE(r.ok) << Log(r);
    const nd::DictVar* good = env.dict->FindItem(u"好");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->Max, 999999);
    EXPECT_EQ(good->Min, -999999);
    EXPECT_EQ(env.dict->FindItem(u"坏"), nullptr);
    ASSERT_NE(env.dict->FindItem(u"开关"), nullptr);
    EXPECT_EQ(env.dict->FindItem(u"开关")->Value, 0);
    EXPECT_GT(env.groups->IndexOf(u"孤组"), 0);
}

TEST_F(Workbook, BrokenOrForeignWorkbooksImportNothing) {
    std::vector<uint8_t> good;
    auto s = Sheets(Export());
    ASSERT_TRUE(nd::xls::WriteSheets(s, good));
    // Renaming a required sheet makes the workbook fail at the opening stage, as empty or
    // truncated bytes do.
    auto renamed = s;
    renamed[3].name = u"报警";
    auto heads = s;
    // Changing one IO header instead reports the format error.
    heads[1].rows[0][5] = u"寄存器";
    std::vector<uint8_t> b1, b2;
    ASSERT_TRUE(nd::xls::WriteSheets(renamed, b1));
    ASSERT_TRUE(nd::xls::WriteSheets(heads, b2));
    const struct {
        std::vector<uint8_t> bytes;
        const char16_t* message;
    } cases[] = {
        {{}, u"数据词典文件打开错误"},
        {std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), u"数据词典文件打开错误"},
        {b1, u"数据词典文件打开错误"},
        {b2, u"数据词典文件格式错误"},
    };
    for (const auto& c : cases) {
        const auto r = forms::ImportWorkbookBytes(data, {}, c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(Logged(r, c.message)) << Log(r);
    }
    // None of the four cases touched the dictionary.
    EXPECT_FALSE(env.dict->IsModified());
}

// A sheet over the format's 65,536 rows is refused with a message and no file is written.
TEST_F(Workbook, ExportOverTheRowLimitWritesNothing) {
    // 65,536 variables plus the header row is 65,537 rows, one over the limit.
    for (int i = 0; i < 65536; ++i) env.dict->Append(fake::MakeVar(u"v" + nd::IntToText(i), VarKind::Int));
    const std::string path = env.dir.Path() + "/big.xls";
    UString err;
    EXPECT_FALSE(forms::ExportWorkbook(data, {}, path, err));
    // The message names the limit itself.
    EXPECT_NE(err.find(u"65536"), UString::npos) << nd::ToUtf8(err);
    EXPECT_FALSE(nd::FileExists(path));
}

}  // namespace
