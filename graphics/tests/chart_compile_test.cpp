// Trends, alarm windows and event windows compiled on a picture through the editor's compile
// services: the real expression checker, the compile manager's messages and usage records
// and the dictionary. The project's options, alarm groups and logged variables come from
// subsystems of their own and stay behind the lookup interface (a fake here).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "chart_fakes.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdPicture.h"
#include "nd/CNdTrend.h"
#include "nd/GraphicClasses.h"
#include "nd/script/graphic_compile.h"
#include "test_dict.h"

namespace {

using nd::script::TCompileMgr;

// One parameter case. The expected messages are compared in order and include only levels 2 and
// above. The expected usage names repeat a variable once for each curve that uses it.
struct Case {
    const char* name;
    std::function<CNdControl*()> make;
    bool passes;
    std::vector<std::pair<int, std::u16string>> msgs;  // level, text
    std::vector<std::u16string> used;                  // variables given a usage record
};
// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Places every element at (10,10)-(210,110), which is the X=10,Y=10 that the expected messages
// quote. A null name leaves the element unnamed.
template <class T>
T* Named(const char16_t* name) {
    auto* t = new T;
    t->SetRect(10, 10, 210, 110);
    if (name) t->SetName(nd::UString(name));
    return t;
}

// Adds one curve per expression. A non-zero group refers to a security group that the compile step
// checks against the fixture's list.
CNdControl* Real(std::vector<const char16_t*> exps, int16_t group = 0) {
    auto* t = Named<CNdRealTrend>(u"t1");
    for (const char16_t* e : exps) t->Curves.emplace_back().Var.SetExpression(e);
    t->UserGroup = group;
    return t;
}

CNdControl* History(std::vector<const char16_t*> vars) {
    auto* t = Named<CNdHisTrend>(u"h1");
    for (const char16_t* v : vars) t->Curves.emplace_back().Var.SetExpression(v);
    return t;
}

CNdControl* Alarm(const char16_t* group, int16_t userGroup = 0) {
    auto* a = Named<CNdAlarmWin>(u"w");
    a->Format.WinType = 2;
    a->Format.GroupName = group;
    a->Format.UserGroup = userGroup;
    return a;
}

// The event window takes the link through reset into its fill slot.
CNdControl* EventWithLink(const char16_t* exp) {
    auto* e = Named<CNdEventWin>(nullptr);
    auto* link = new CNdLink;
    link->SetExpression(exp);
    e->Links[LS_Fill].reset(link);
    return e;
}

// Case by case, a curve that fails the check adds no usage record, as with "n+" in the second
// case. A trend rejected only for its security group still records its variable n.
const Case kCases[] = {
    {"real trend: numeric expressions of known variables", [] { return Real({u"n+r*2", u"Abs(r-a)"}); }, true, {},
     {u"n", u"r", u"r", u"a"}},  // one record per variable of each curve
    {"real trend: a syntax error", [] { return Real({u"n+", u"r"}); }, false, {{3, u"(n+)表达式非法"}}, {u"r"}},
    {"real trend: an unknown variable", [] { return Real({u"zz*2"}); }, false, {{3, u"(zz*2)表达式非法"}}, {}},
    {"real trend: a string is no curve", [] { return Real({u"s"}); }, false, {{3, u"(s)表达式非法"}}, {}},
    {"real trend: a deleted security group", [] { return Real({u"n"}, 9); }, false,
     {{3, u"找不到安全组(9),元件:实时曲线图_t1(X=10,Y=10)"}}, {u"n"}},
    {"history trend: a logged variable", [] { return History({u"n"}); }, true, {}, {u"n"}},
    {"history trend: an expression is no variable", [] { return History({u"n+1", u"zz", u"r"}); }, false,
     {{3, u"(n+1)变量非法"}, {3, u"(zz)变量非法"}, {3, u"(r)变量没有定义数据记录"}}, {}},
    {"alarm window: a known group", [] { return Alarm(u"g2"); }, true, {}, {}},
    {"alarm window: a deleted security group", [] { return Alarm(u"", 5); }, false,
     {{3, u"找不到安全组(5),元件:实时报警窗口_w(X=10,Y=10)"}}, {}},
    {"event window: a checked link", [] { return EventWithLink(u"b&&n>1"); }, true, {}, {u"b", u"n"}},
    {"event window: a link that fails", [] { return EventWithLink(u"n>"); }, false, {{3, u"语法错误(n>)"}}, {}},
};

// Members are built in declaration order, so dict_, funcs_ and chk_ already exist when services_
// is built from mgr_, chk_ and the dictionary. installed_ comes after services_, which it is
// given.
class ChartCompileServices : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    void SetUp() override {
        mgr_.SetDictionary(&dict_);
        // Only groups 0 and 1 exist, so the groups 9 and 5 used in the cases are reported as
        // missing.
        services_.securityGroupExists = [](int32_t id) { return id == 0 || id == 1; };
        nd::Services().project = &project_;
        // Data logging is on, but only n and zz are logged. In the history case r is in the
        // dictionary yet fails for having no data record, while zz fails like the expression n+1.
        project_.options.insert(nd::Str_DataLogOption);
        project_.logged = {u"n", u"zz"};
        // g2 is listed, so the alarm window that names it compiles.
        project_.alarmGroups = {u"g1", u"g2"};
    }

    nd::script::testing::TestDict dict_;
    nd::script::TRuntimeFuncMgr funcs_ = nd::script::testing::TestCatalogue();
    nd::script::TExpChk chk_{&dict_, &funcs_};
    TCompileMgr mgr_;
    nd::script::GraphicCompileServices services_{mgr_, chk_, &dict_};
    nd::script::ScopedGraphicServices installed_{services_};
    ndtest::FakeProject project_;
};

TEST_P(ChartCompileServices, OnAPicture) {
    const Case& c = GetParam();
    CNdPicture pic;
    pic.AppendObject(c.make());
    nd::CompileMessage m;
    m.Owner = u"P1";
    // Compile returns the overall result; a single failing element is enough to make it false.
    EXPECT_EQ(pic.Compile(m), c.passes) << c.name;
    // Compiling gives the only object on the picture the id 1.
    EXPECT_EQ(pic.GetObject(0)->CID, 1) << c.name;
    std::vector<std::pair<int, std::u16string>> got;
    for (const nd::script::TCompileMsg& msg : mgr_.Messages()) {
        if (msg.Level < 2) continue;  // the picture's own progress lines
        got.push_back({msg.Level, msg.Text});
        // Every kept message must be filed under pictures and carry the owner given to Compile.
        EXPECT_EQ(msg.Category, nd::script::ccPictures) << c.name;
        EXPECT_EQ(msg.Owner, u"P1") << c.name;
    }
    EXPECT_EQ(got, c.msgs) << c.name;
    // One usage record per variable, an element link's, counted in the dictionary.
    std::vector<std::u16string> used;
    for (const nd::script::TVarUsageMsg& u : mgr_.Usages()) {
        EXPECT_EQ(u.Kind, nd::script::vukElementLink) << c.name;
        EXPECT_EQ(u.Owner, u"P1") << c.name;
        // A negative index means no dictionary entry; it is kept as an empty name, which matches
        // no expected name and so fails the comparison.
        used.push_back(u.Var < 0 ? u"" : dict_.NameAt(u.Var));
    }
    EXPECT_EQ(used, c.used) << c.name;
    // The dictionary's reference count for each name must equal its count in the expected list; in
    // the first case r must be counted twice.
    for (const std::u16string& v : c.used)
        EXPECT_EQ(dict_.RefCount(dict_.IndexOfName(v)), std::count(c.used.begin(), c.used.end(), v)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartCompileServices, ::testing::ValuesIn(kCases));

}  // namespace
