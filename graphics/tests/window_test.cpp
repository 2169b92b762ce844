// Alarm and event windows without a live window: formats, storage, compiled columns,
// geometry rules; and the compile checks of windows and trends.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "chart_fakes.h"
#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdTrend.h"

namespace {

using ndtest::Enc;

// Stores obj under the key "O" in an archive of the given encoding, reopens those bytes and loads
// the object back as a CNdControl kind. It returns null only when the written archive cannot be
// reopened, and the caller owns what comes back.
std::unique_ptr<CNdLoadStoreAble> RoundTrip(Enc enc, CNdLoadStoreAble& obj) {
    const std::string bytes = ndtest::WriteArchive(enc, [&](nd::CNdObjAr& a) { a.StoreObject(u"O", &obj); });
    auto r = ndtest::OpenArchive(enc, bytes);
    if (!r) return nullptr;
    return std::unique_ptr<CNdLoadStoreAble>(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
}

// Removes every NUL byte from the dump, so two dumps compare only by their remaining text.
std::string Utf8Dump(CNdLoadStoreAble& obj) {
    std::string s = ndtest::Dump(obj);
    std::erase(s, '\0');
    return s;
}

// An alarm window starts with 14 columns and an event window with 9. The alarm window's type id
// follows WinType: 1 gives the history kind and 2 the real-time kind.
TEST(WindowDefaults, NewWindows) {
    CNdAlarmWin a;
    CNdEventWin e;
    EXPECT_EQ(a.Format.Prop, 127);
    EXPECT_EQ(a.Format.ColCount, 14);
    EXPECT_EQ(a.Format.TimeFmt, 18);
    EXPECT_EQ(a.Format.Ord[13], 13);
    EXPECT_EQ(a.Format.W[5], 80);
    EXPECT_EQ(a.Format.AckFont.Color, 0xFF0000);
    EXPECT_EQ(e.Format.Prop, 63);
    EXPECT_EQ(e.Format.ColCount, 9);
    EXPECT_EQ(e.Format.TimeFmt, 34);
    EXPECT_EQ(e.Format.LogonFont.Color, 0x0000FF);
    EXPECT_EQ(e.GetTypeInfo().TypeId, OT_EventWin);
    a.Format.WinType = 1;
    EXPECT_EQ(a.GetTypeInfo().TypeId, OT_HisAlarmWin);
    a.Format.WinType = 2;
    EXPECT_EQ(a.GetTypeInfo().TypeId, OT_RealAlarmWin);
}

// Rotating and mirroring must leave an alarm window's rectangle as it was. Scaling an event window
// raises each side to at least 30.
TEST(WindowGeometry, NoTurnsAndAMinimum) {
    RegisterGraphicClasses();
    CNdAlarmWin a(10, 20, 110, 80);
    a.RotateLeftAbout(0, 0);
    a.RotateRightAbout(50, 50);
    a.MirrorX(0);
    a.MirrorY(0);
    // All four edges are compared as one vector, so a failure prints the whole rectangle.
    EXPECT_EQ(std::vector<double>({a.Left, a.Top, a.Right, a.Bottom}), std::vector<double>({10, 20, 110, 80}));
    // Each case scales a 100 by 100 window into the target and gives the width and height
    // expected. For example, 200 by 5 keeps the width of 200 and raises the height to 30, and 12
    // by 90 becomes 30 by 90.
    struct Case {
        NdDRect to;
        double w, h;
    } cases[] = {{{0, 0, 10, 10}, 30, 30}, {{0, 0, 200, 5}, 200, 30}, {{0, 0, 12, 90}, 30, 90}};
    for (const Case& c : cases) {
        CNdEventWin e(0, 0, 100, 100);
        e.ScaleRect({0, 0, 100, 100}, c.to);
        EXPECT_DOUBLE_EQ(e.Right - e.Left, c.w);
        EXPECT_DOUBLE_EQ(e.Bottom - e.Top, c.h);
    }
}

TEST(WindowStorage, BothEncodingsAndTheTimeFormatTwin) {
    RegisterGraphicClasses();
    CNdAlarmWin a(0, 0, 300, 200);
    a.Format.WinType = 1;
    a.Format.GroupName = u"锅炉";
    a.Format.ColCount = 3;
    a.Format.Ord[0] = 13;
    a.Format.W[2] = 55;
    a.Format.TimeFmt = 17;
    a.WinID = 4;
    CNdEventWin e(0, 0, 300, 200);
    e.Format.EventType = 0x1F;
    e.Format.Ord[8] = 2;
    // Both windows go through one loop as CNdControl, and each is written in both encodings. The
    // reloaded dump must equal the original's dump.
    for (CNdControl* w : {static_cast<CNdControl*>(&a), static_cast<CNdControl*>(&e)})
        for (Enc enc : {Enc::Bin, Enc::Xml}) {
            auto back = RoundTrip(enc, *w);
            ASSERT_NE(back, nullptr);
            // The encoding name tells which of the two encodings failed.
            EXPECT_EQ(Utf8Dump(*back), Utf8Dump(*w)) << ndtest::EncName(enc);
        }
    // "TimeFmt" is both a key of the format and an empty node inside it.
    const std::string file =
        ::testing::TempDir() + "window_timefmt_" + std::to_string(::getpid()) + ".xml";
    {
        // The file name carries the process id, so concurrent runs do not share a file. Binary
        // mode writes the dump bytes unchanged.
        std::ofstream out(file, std::ios::binary);
        out << ndtest::Dump(a);
    }
    // Runs xmllint on the temporary file and returns what it prints, with errors merged in through
    // 2>&1. A missing tool or a bad expression therefore shows up as a failed comparison, not as a
    // crash.
    auto xpath = [&](const std::string& expr) {
        std::string out;
        // The expression is wrapped in single quotes on the shell line, so the expressions used
        // here contain none.
        if (FILE* p = popen(("xmllint --noout --xpath '" + expr + "' " + file + " 2>&1").c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        // xmllint ends its output with a newline, which would otherwise spoil every comparison.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    // The value 17 lives as an attribute of Format, and a separate child element named TimeFmt
    // also appears exactly once, with no attributes.
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/O/Format/@TimeFmt)"), "17");
    EXPECT_EQ(xpath("count(/XML_OBJ_STORE/O/Format/TimeFmt)"), "1");
    EXPECT_EQ(xpath("count(/XML_OBJ_STORE/O/Format/TimeFmt/@*)"), "0");
    // Column widths and orders are stored as numbered attributes of a Columns node, such as W2 and
    // Ord0.
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/O/Format/Columns/@W2)"), "55");
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/O/Format/Columns/@Ord0)"), "13");
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/O/Format/@GroupName)"), "锅炉");
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/O/@WinID)"), "4");
    std::remove(file.c_str());
}

// Keys a file leaves out: the time format is the one a new window gets, the rest the table's.
TEST(WindowStorage, MissingKeys) {
    // Writes a Format node that holds only WinType, so every other key is missing on load.
    const std::string xml = ndtest::WriteArchive(Enc::Xml, [&](nd::CNdObjAr& a) {
        a.EnterNode(u"O");
        a.EnterNode(u"Format");
        a.WriteInt(u"WinType", 2);
        a.LeaveNode();
        a.LeaveNode();
    });
    auto r = ndtest::OpenArchive(Enc::Xml, xml);
    ASSERT_NE(r, nullptr);
    // The reader must enter the same two nodes before the format loads itself from them.
    r->EnterNode(u"O");
    r->EnterNode(u"Format");
    AlarmWinFormat f;
    f.LoadStore(*r);
    EXPECT_EQ(f.WinType, 2);
    // 18 is the time format of a new alarm window, as checked in the defaults test. Prop and
    // ColCount, by contrast, come back as 0, not as a new window's 127 and 14.
    EXPECT_EQ(f.TimeFmt, 18);
    EXPECT_EQ(f.Prop, 0);
    EXPECT_EQ(f.ColCount, 0);
    EXPECT_EQ(f.Ord[13], 13) << "no Columns node leaves the columns";
}

struct ColumnsCase {
    const char* name;
    int count;
    std::vector<int16_t> ord;  // leading orders; the rest stay 0, 1, ...
    // The 14 orders expected in the stored record. For example, the order list {40, 2, 2, -7} with
    // count 4 keeps only the first 2: 40 is outside the table, the second 2 repeats and -7 is
    // negative, and -1 marks the end.
    std::vector<int16_t> compiled;
};

// The runtime stops at the first order -1, so a window set to fewer columns shows only them.
const ColumnsCase kCompiledColumns[] = {
    {"three columns", 3, {13, 1, 3}, {13, 1, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {"all fourteen", 14, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"none", 0, {}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {"past the table", 99, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"bad and repeated ids skipped", 4, {40, 2, 2, -7}, {2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

class CompiledColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(CompiledColumns, OrdersEndWithMinusOne) {
    const ColumnsCase& c = GetParam();
    AlarmWinFormat f;
    f.ColCount = int16_t(c.count);
    for (size_t i = 0; i < c.ord.size(); ++i) f.Ord[i] = c.ord[i];
    // Serializes the format alone through a CArchive into bytes.
    const std::vector<uint8_t> b = ndtest::Stored([&](CArchive& ar) { f.Serialize(ar); });
    // The order table is the last 28 bytes of the record: 14 values of two bytes each.
    const size_t ordAt = b.size() - 28;
    std::vector<int16_t> got;
    // Low byte first. For example, the bytes FF FF give 0xFFFF, which the int16 cast turns into
    // -1.
    for (size_t i = 0; i < 14; ++i) got.push_back(int16_t(b[ordAt + 2 * i] | b[ordAt + 2 * i + 1] << 8));
    EXPECT_EQ(got, c.compiled) << c.name;
    // Bytes 14 and 15 hold the count as set, even when it is 99, while the stored table is capped
    // at 14 entries.
    EXPECT_EQ(int16_t(b[14] | b[15] << 8), int16_t(c.count)) << "the count stays in its field";
    // The element keeps its own table.
    for (size_t i = 0; i < c.ord.size(); ++i) EXPECT_EQ(f.Ord[i], c.ord[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompiledColumns, ::testing::ValuesIn(kCompiledColumns));

// ---- compile checks ----

struct CompileCase {
    const char* name;
    // Builds a fresh element for each run of the case.
    std::function<std::unique_ptr<CNdControl>()> make;
    // May be null. When present, it fills the fake project and compile state before the element is
    // built.
    std::function<void(ndtest::ChartServicesScope&)> setup;
    bool passes;
    // Expected messages in the order they were reported.
    std::vector<std::pair<int, std::u16string>> msgs;  // level, text
    // The expressions the compile is expected to record as used.
    std::vector<std::u16string> usage;
};

// Every element gets the same rectangle, so messages report X=10,Y=10. A null name leaves the
// element unnamed.
template <class T>
std::unique_ptr<T> Named(const char16_t* name) {
    auto t = std::make_unique<T>();
    t->SetRect(10, 10, 210, 110);
    if (name) t->SetName(nd::UString(name));
    return t;
}

// A real-time or history trend with one curve per expression, in order, and the given security
// group.
std::unique_ptr<CNdControl> TrendWith(bool real, std::vector<const char16_t*> exps, const char16_t* name = u"t1",
                                      int16_t group = 0) {
    std::unique_ptr<CNdTrend> t;
    if (real) t = Named<CNdRealTrend>(name);
    else t = Named<CNdHisTrend>(name);
    for (const char16_t* e : exps) t->Curves.emplace_back().Var.SetExpression(e);
    t->UserGroup = group;
    return t;
}

// The expected text: the option name in double quotes, followed by its "off" text.
const std::u16string kDataLogOff = std::u16string(u"\"") + nd::Str_DataLogOption + u"\"" + nd::Str_DataLogOff;
const std::u16string kAlarmLogOff = std::u16string(u"\"") + nd::Str_AlarmLogOption + u"\"" + nd::Str_AlarmLogOff;

// Turns on the data-log option and knows a and b, but only a is logged, so b is known yet not
// logged.
auto WithLog = [](ndtest::ChartServicesScope& s) {
    s.project.options.insert(nd::Str_DataLogOption);
    s.compile.dictionary = {u"a", u"b"};
    s.project.logged = {u"a"};
};

const CompileCase kCompile[] = {
    {"real trend: curves checked and counted", [] { return TrendWith(true, {u"a+1", u"b"}); }, nullptr, true, {},
     {u"a+1", u"b"}},
    {"real trend: a bad expression", [] { return TrendWith(true, {u"a!", u"b"}); }, nullptr, false,
     {{3, u"(a!)表达式非法"}}, {u"b"}},
    {"real trend: no curves", [] { return TrendWith(true, {}); }, nullptr, false, {{3, u"不可以无变量"}}, {}},
    {"real trend: no name", [] { return TrendWith(true, {u"a"}, nullptr); }, nullptr, false,
     {{3, u"曲线图名称不可为空"}}, {}},
    {"real trend: a deleted security group stays and fails", [] { return TrendWith(true, {u"a"}, u"t", 9); },
     nullptr, false, {{3, u"找不到安全组(9),元件:实时曲线图_t(X=10,Y=10)"}}, {u"a"}},
    {"history trend: logged variable", [] { return TrendWith(false, {u"a"}); }, WithLog, true, {}, {u"a"}},
    {"history trend: option off goes on checking", [] { return TrendWith(false, {u"a"}); },
     [](ndtest::ChartServicesScope& s) {
         s.compile.dictionary = {u"a"};
         s.project.logged = {u"a"};
     },
     false, {{3, kDataLogOff}}, {u"a"}},
    {"history trend: unknown and unlogged variables", [] { return TrendWith(false, {u"zz", u"b", u"a"}); }, WithLog,
     false, {{3, u"(zz)变量非法"}, {3, u"(b)变量没有定义数据记录"}}, {u"a"}},
    {"alarm window: no name", [] {
         auto a = Named<CNdAlarmWin>(nullptr);
         a->Format.WinType = 2;
         return std::unique_ptr<CNdControl>(std::move(a));
     },
     nullptr, false, {{3, u"报警窗口名称不可为空"}}, {}},
    {"alarm window: history option off, unknown group repaired", [] {
         auto a = Named<CNdAlarmWin>(u"w");
         a->Format.WinType = 1;
         a->Format.GroupName = u"gone";
         return std::unique_ptr<CNdControl>(std::move(a));
     },
     nullptr, true, {{2, kAlarmLogOff}, {2, u"找不到报警组,自动设为无报警组"}}, {}},
    {"alarm window: known group", [] {
         auto a = Named<CNdAlarmWin>(u"w");
         a->Format.WinType = 2;
         a->Format.GroupName = u"g2";
         return std::unique_ptr<CNdControl>(std::move(a));
     },
     [](ndtest::ChartServicesScope& s) { s.project.alarmGroups = {u"g1", u"g2"}; }, true, {}, {}},
    {"event window: like any element", [] {
         auto e = Named<CNdEventWin>(nullptr);
         // The link is handed to Links, which takes ownership of it.
         auto* link = new CNdLink;
         link->SetExpression(u"x!");
         e->Links[LS_Fill].reset(link);
         return std::unique_ptr<CNdControl>(std::move(e));
     },
     nullptr, false, {{3, u"语法错误(x!)"}}, {}},
    {"event window: a deleted security group", [] {
         auto e = Named<CNdEventWin>(nullptr);
         e->Format.UserGroup = 3;
         return std::unique_ptr<CNdControl>(std::move(e));
     },
     nullptr, false, {{3, u"找不到安全组(3),元件:事件显示窗口(X=10,Y=10)"}}, {}},
};

class ChartCompile : public ::testing::TestWithParam<CompileCase> {
protected:
    // Registers the graphic classes once, before any case runs.
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(ChartCompile, Messages) {
    const CompileCase& c = GetParam();
    ndtest::ChartServicesScope s;
    // Only security group 1 exists, so groups 9 and 3 are missing, while an element left at group
    // 0 does not fail on this.
    s.compile.groups = {1};
    if (c.setup) c.setup(s);
    auto e = c.make();
    nd::CompileMessage msg;
    EXPECT_EQ(e->Compile(msg), c.passes) << c.name;
    // Each case, whether it passes or fails, must leave the element with id 1.
    EXPECT_EQ(e->CID, 1) << c.name << ": every element gets an id";
    std::vector<std::pair<int, std::u16string>> got;
    for (const auto& m : s.compile.msgs) got.push_back({m.Level, m.Text});
    EXPECT_EQ(got, c.msgs) << c.name;
    EXPECT_EQ(s.compile.usage, c.usage) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartCompile, ::testing::ValuesIn(kCompile));

// GroupID is the 1-based position of the group name among the project's alarm groups, so g2 gives
// 2. An unknown name clears the name and sets GroupID to 0.
TEST(ChartCompile, AlarmGroupIndexRefreshed) {
    ndtest::ChartServicesScope s;
    s.project.alarmGroups = {u"g1", u"g2"};
    CNdAlarmWin a(0, 0, 100, 100);
    a.SetName(nd::UString(u"w"));
    a.Format.WinType = 2;
    a.Format.GroupName = u"g2";
    nd::CompileMessage msg;
    a.Compile(msg);
    EXPECT_EQ(a.Format.GroupID, 2);
    a.Format.GroupName = u"gone";
    a.Compile(msg);
    EXPECT_EQ(a.Format.GroupID, 0);
    EXPECT_TRUE(a.Format.GroupName.empty());
}

}  // namespace
