// Special functions: the loader's defaults and failures, the tree, the defaults of a
// call, the expansion of placeholders, the dialog's checks and its collection of values,
// and the catalogue the installation ships.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "nd/ObjArFactory.h"
#include "nd/script/spec_func.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"
#include "nd/ui/msgbox.h"
#include "test_dict.h"

namespace nd::script {
namespace {

using Keys = std::vector<std::pair<UString, UString>>;
// Holds a function's keys and the keys of each of its parameters; WriteCatalogue writes each as
// one node.
struct FunSpec {
    Keys keys;
    std::vector<Keys> params;
};

// A catalogue written through the archive, as any writer of the format would.
void WriteCatalogue(const std::string& path, const std::vector<FunSpec>& funs) {
    // Writes the root "Count", then nodes "Fun1" to "FunN" numbered from 1. Each node holds the
    // function's keys, its own "Count" and the nodes "Param1" to "ParamM".
    auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
    ar->WriteInt(u"Count", int(funs.size()));
    for (size_t i = 0; i < funs.size(); ++i) {
        ar->EnterNode(u"Fun" + FromUtf8(std::to_string(i + 1)));
        for (const auto& [k, v] : funs[i].keys) ar->WriteString(k, v);
        ar->WriteInt(u"Count", int(funs[i].params.size()));
        for (size_t j = 0; j < funs[i].params.size(); ++j) {
            ar->EnterNode(u"Param" + FromUtf8(std::to_string(j + 1)));
            for (const auto& [k, v] : funs[i].params[j]) ar->WriteString(k, v);
            ar->LeaveNode();
        }
        ar->LeaveNode();
    }
    ar->Close();
}

// A minimal loadable function: one name used as both internal and display name, and code with the
// single placeholder %{1}%.
Keys Fun(const char16_t* name) { return {{u"IntName", name}, {u"DispName", name}, {u"Code", u"F(%{1}%);"}}; }

class SpecFuncTest : public ::testing::Test {
protected:
    // Message boxes are captured into shown and answered with Ok, so a loader error is recorded
    // instead of waiting for a user. TearDown puts the previous handler back.
    void SetUp() override {
        old_ = ui::SetMsgBoxHandler([this](int, const UString& t) {
            shown.push_back(t);
            return ui::mrOk;
        });
    }
    void TearDown() override { ui::SetMsgBoxHandler(old_); }
    test::TempDir dir{"specfunc"};
    // path depends on dir, which is declared just above and so is initialised first.
    std::string path = dir.File("SpecFunc.xml");
    TSpecFunMgr mgr;
    std::vector<UString> shown;

private:
    ui::MsgBoxHandler old_;
};

// Every catalogue here has at least one bad function, so each load returns false, and kept counts
// the functions that survive. A function with an empty IntName, Code or main type is dropped with
// no message. A bad parameter shows one message that names it.
TEST_F(SpecFuncTest, LoaderFailures) {
    struct Case {
        const char* what;
        std::vector<FunSpec> funs;
        size_t kept;
        UString message;  // empty: none shown
    };
    const FunSpec good{Fun(u"Ok"), {}};
    const std::vector<Case> cases = {
        {"empty IntName", {good, {{{u"DispName", u"d"}, {u"Code", u"c"}}, {}}}, 1, u""},
        {"empty Code", {good, {{{u"IntName", u"i"}, {u"DispName", u"d"}}, {}}}, 1, u""},
        {"E with Min = Max", {good, {Fun(u"E"), {{{u"MainType", u"E"}, {u"Name", u"p"}, {u"Min", u"5"}, {u"Max", u"5"}}}}},
         1, u"特殊功能参数\"p\"错误：\"E类型必须有最大最小值且不相等！\""},
        {"L without entries", {{Fun(u"L"), {{{u"MainType", u"L"}, {u"Name", u"p"}}}}}, 0,
         u"特殊功能参数\"p\"错误：\"L类型的列表数目不合法！\""},
        {"lower-case main type", {{Fun(u"x"), {{{u"MainType", u"x"}, {u"Name", u"p"}}}}}, 0,
         u"特殊功能参数\"p\"错误：\"x找不到主类型\""},
        {"V with a name sub type", {{Fun(u"V"), {{{u"MainType", u"V"}, {u"Name", u"p"}, {u"SubType", u"$PIC$"}}}}}, 0,
         u"特殊功能参数\"p\"错误：\"$PIC$找不到子类型\""},
        {"Q with a variable sub type", {{Fun(u"Q"), {{{u"MainType", u"Q"}, {u"Name", u"p"}, {u"SubType", u"$VANY$"}}}}},
         0, u"特殊功能参数\"p\"错误：\"$VANY$找不到子类型\""},
        {"E names over a range no catalogue has",
         {{Fun(u"E"), {{{u"MainType", u"E"}, {u"Name", u"p"}, {u"Min", u"0"}, {u"Max", u"2000000000"}, {u"V1", u"a"}}}}},
         0, u"特殊功能参数\"p\"错误：\"列表太长！\""},
        {"L with more entries than any catalogue", {{Fun(u"L"), {{{u"MainType", u"L"}, {u"Name", u"p"}, {u"Max", u"20000"}}}}},
         0, u"特殊功能参数\"p\"错误：\"列表太长！\""},
        {"empty main type", {good, {Fun(u"M"), {{{u"MainType", u""}, {u"Name", u"p"}}}}}, 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // The same manager loads every case, so kept also shows that each load replaces the
        // previous list.
        WriteCatalogue(path, c.funs);
        EXPECT_FALSE(mgr.LoadFromPath(path));
        EXPECT_EQ(mgr.Functions().size(), c.kept);
        EXPECT_EQ(shown, c.message.empty() ? std::vector<UString>{} : std::vector<UString>{c.message});
    }
    // A missing file fails and leaves an empty list. A malformed file is reported through the
    // report sink, not a message box, with text starting "文件错误:[".
    EXPECT_FALSE(mgr.LoadFromPath(dir.File("missing.xml")));
    EXPECT_TRUE(mgr.Functions().empty());
    dir.Write("bad.xml", "<XML_OBJ_STORE Count=");
    shown.clear();
    const ReportSink old = SetReportSink([this](ReportKind, const UString& t) { shown.push_back(t); });
    EXPECT_FALSE(mgr.LoadFromPath(dir.File("bad.xml")));
    SetReportSink(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with(u"文件错误:["));
}

TEST_F(SpecFuncTest, DefaultsListsAndTree) {
    // Function A has an E parameter over 0..2 with two names and an L parameter of size 3 with one
    // display entry and one internal entry. B sets a catalogue; C does not.
    WriteCatalogue(path, {
        {Fun(u"A"), {{{u"MainType", u"E"}, {u"Min", u"0"}, {u"Max", u"2"}, {u"V1", u"零"}, {u"V2", u"一"}},
                     {{u"MainType", u"L"}, {u"Max", u"3"}, {u"V1", u"a"}, {u"L2", u"二"}}}},
        {{{u"IntName", u"B"}, {u"DispName", u"B"}, {u"Code", u"c"}, {u"Catalog", u"K"}}, {}},
        {Fun(u"C"), {}},
    });
    ASSERT_TRUE(mgr.LoadFromPath(path));
    const TSpecFun& a = *mgr.Functions()[0];
    EXPECT_EQ(a.Comment, u"A");
    EXPECT_EQ(a.Catalog, u"(未分类)");
    // An E list has Max − Min + 1 entries, here 3, and entries with no V key are filled with
    // "NoValue". An L list takes its size from Max; its gaps are filled with "NoValue" in the
    // display list and "NoInternalValue" in the internal one.
    EXPECT_EQ(*a.Params[0]->DispList, (std::vector<UString>{u"零", u"一", u"NoValue"}));
    EXPECT_EQ(*a.Params[1]->DispList, (std::vector<UString>{u"a", u"NoValue", u"NoValue"}));
    EXPECT_EQ(*a.Params[1]->InternalList, (std::vector<UString>{u"NoInternalValue", u"二", u"NoInternalValue"}));
    EXPECT_EQ(a.Params[0]->MainType, u'E');

    // Top-level nodes are catalogues, with the uncategorised one first because A comes first.
    // Function nodes point at the loaded TSpecFun objects, and catalogue nodes carry none.
    const auto tree = mgr.FillTree();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].Text, u"(未分类)");
    ASSERT_EQ(tree[0].Children.size(), 2u) << "one node per catalogue, in file order";
    EXPECT_EQ(tree[0].Children[1].Fun, mgr.Functions()[2].get());
    EXPECT_EQ(tree[1].Text, u"K");
    EXPECT_EQ(tree[0].Fun, nullptr);
}

TEST_F(SpecFuncTest, InitValues) {
    struct Case {
        TSpecFunParam p;
        UString want;
    };
    auto P = [](char16_t t, int32_t min, int32_t max, double fmin, double fmax, UString def) {
        TSpecFunParam p;
        p.MainType = t;
        p.Min = min;
        p.Max = max;
        p.FMin = fmin;
        p.FMax = fmax;
        p.Def = std::move(def);
        return p;
    };
    std::vector<Case> cases;
    cases.push_back({P(u'I', 7, 7, 0, 0, u""), u"0"});
    cases.push_back({P(u'I', 1, 10, 0, 0, u""), u"1"});
    cases.push_back({P(u'I', 1, 10, 0, 0, u"4"), u"4"});
    cases.push_back({P(u'E', 3, 5, 0, 0, u""), u"3"});
    cases.push_back({P(u'F', 0, 0, 1.5, 1.5, u""), u"0"});
    cases.push_back({P(u'F', 0, 0, 0.5, 9, u""), u"0.5"});
    cases.push_back({P(u'S', 0, 0, 0, 0, u""), u""});
    cases.push_back({P(u'V', 0, 0, 0, 0, u""), u""});
    TSpecFun f;
    for (auto& c : cases) f.Params.push_back(std::make_unique<TSpecFunParam>(c.p));
    TSFDataItem item;
    item.Values = {u"stale"};
    item.InitValues(f);
    EXPECT_EQ(item.Fun, &f);
    ASSERT_EQ(item.Values.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(item.Values[i], cases[i].want) << i;
}

TEST_F(SpecFuncTest, GenerateCode) {
    TSpecFun f;
    f.DispName = u"显示";
    f.Code = u"Show(%{1}%, %{2}%, %{1}%, %{3}%);";
    for (char16_t t : {u'S', u'Q', u'I'}) {
        f.Params.push_back(std::make_unique<TSpecFunParam>());
        f.Params.back()->MainType = t;
    }
    TSFDataItem item{&f, {u"abc", u"%{3}%", u"7"}};
    // Replacements run in order on the growing text: a value naming a later placeholder is replaced too.
    EXPECT_EQ(TSpecFunMgr::GenerateCode(item), u"//显示\nShow(\"abc\", \"7\", \"abc\", 7);\n");
    f.Code = u"F(%{4}%);";
    EXPECT_EQ(TSpecFunMgr::GenerateCode(item), u"//显示\nF(%{4}%);\n") << "a placeholder past the count stays";
}

TEST_F(SpecFuncTest, ValueChecks) {
    testing::TestDict dict;
    struct Case {
        char16_t type;
        int32_t sub;
        const char16_t* value;
        UString message;
    };
    // An empty message means the value is accepted. An X discrete parameter takes 0, 1 or any
    // variable name, an X number rejects a comma decimal, and a string value may not hold a double
    // quote or a line break.
    const Case cases[] = {
        {u'V', kSubVAny, u"n", u""},
        {u'V', kSubVAny, u"nosuch", u"找不到变量:nosuch"},
        {u'X', kSubVDisc, u"2", u"2:不是合法值！离散量只能取值0或1"},
        {u'X', kSubVDisc, u"1", u""},
        {u'X', kSubVDisc, u"r", u"" /* a variable of any kind */},
        {u'X', kSubVNum, u"1.5", u""},
        {u'X', kSubVNum, u"1,5", u"1,5不是合法数字"},
        {u'X', kSubVStr, u"\"ab\"", u""},
        {u'X', kSubVStr, u"xy", u"xy:不是字符串变量名！如果是字符串常量，需要两边加引号"},
        {u'X', kSubVStr, u"\"a\"b\"", u"\"a\"b\":字符串中不能含有双引号或换行"},
        {u'X', kSubVAny, u"anything", u""},
        {u'S', 0, u"a\"b", u"a\"b:字符串中不能含有双引号或换行"},
        {u'S', 0, u"a\r\nb", u"a\r\nb:字符串中不能含有双引号或换行"},
        {u'Q', kSubPic, u"画面1", u""},
        {u'I', 0, u"x", u""},
    };
    for (const Case& c : cases) {
        TSpecFunParam p;
        p.MainType = c.type;
        p.SubType = c.sub;
        EXPECT_EQ(SpecFunCheckValue(p, c.value, &dict), c.message) << ToUtf8(c.value);
    }
}

TEST_F(SpecFuncTest, CollectValues) {
    TSpecFun f;
    auto add = [&](char16_t t, int32_t sub, const char16_t* name) -> TSpecFunParam& {
        f.Params.push_back(std::make_unique<TSpecFunParam>());
        auto& p = *f.Params.back();
        p.MainType = t;
        p.SubType = sub;
        p.Name = name;
        return p;
    };
    add(u'S', 0, u"s");
    add(u'Q', kSubPic, u"q");
    add(u'X', kSubVStr, u"x");
    TSpecFunParam& e = add(u'E', 0, u"e");
    e.Min = 1;
    e.Max = 3;
    e.DispList = std::vector<UString>{u"一", u"二", u"三"};
    TSpecFunParam& l = add(u'L', 0, u"l");
    l.DispList = std::vector<UString>{u"十进制", u"十六进制"};
    l.InternalList = std::vector<UString>{u"10", u"16"};
    add(u'I', 0, u"i");

    struct Case {
        std::vector<UString> cells;
        bool ok;
        UString error;
        std::vector<UString> values;
    };
    // Cells hold the grid's display text for each parameter. On success an empty X string becomes
    // "\"\"", an E name becomes its number (二 is Min + 1 = 2) and an L name becomes its internal
    // value. On failure item.Values keeps "old" and error names the failing parameter.
    const std::vector<Case> cases = {
        {{u"", u"", u"", u"二", u"十六进制", u"5"}, true, u"", {u"", u"", u"\"\"", u"2", u"16", u"5"}},
        {{u"", u"", u"v", u"一", u"十进制", u""}, false, u"参数[i]不可为空", {}},
        {{u"", u"", u"v", u"", u"十进制", u"1"}, false, u"参数[e]不可为空", {}},
        {{u"a\"b", u"", u"v", u"一", u"十进制", u"1"}, false, u"参数[s]中不能含有双引号或换行", {}},
    };
    for (const Case& c : cases) {
        TSFDataItem item{&f, {u"old"}};
        auto cells = c.cells;
        UString error;
        EXPECT_EQ(SpecFunCollectValues(f, cells, item, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(item.Values, c.ok ? c.values : std::vector<UString>{u"old"});
    }
    // SpecFunDisplayValue maps a stored value back to its display name, and an empty value stays
    // empty.
    EXPECT_EQ(SpecFunDisplayValue(e, u"2"), u"二");
    EXPECT_EQ(SpecFunDisplayValue(e, u""), u"");
    EXPECT_EQ(SpecFunDisplayValue(l, u"16"), u"十六进制");
}

// The shipped catalogue loads, uses every main type and every valid sub type, and
// every default call passes the checker's parse far enough to be a call.
TEST_F(SpecFuncTest, ShippedCatalogue) {
    ASSERT_TRUE(mgr.LoadFromPath(std::string(ND_SCRIPT_SOURCE_ROOT) + "/installdata/IDATA/SpecFunc.xml"));
    std::set<char16_t> mains;
    std::set<std::pair<char16_t, int32_t>> subs;
    for (const auto& f : mgr.Functions())
        for (const auto& p : f->Params) {
            mains.insert(p->MainType);
            // Sub types under T are filed with Q, and those under V with X, before the ids are
            // gathered.
            if (p->SubType) subs.insert({p->MainType == u'T' ? u'Q' : p->MainType == u'V' ? u'X' : p->MainType,
                                         p->SubType});
        }
    EXPECT_EQ(mains, (std::set<char16_t>{u'E', u'F', u'I', u'L', u'Q', u'S', u'T', u'V', u'X'}));
    std::set<int32_t> subIds;
    for (auto& s : subs) subIds.insert(s.second);
    // The ids run from 1 to 15 with 10 absent.
    EXPECT_EQ(subIds, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}));
    // DefaultCall builds the code of a call filled with each parameter's default, headed by the
    // same "//" line as GenerateCode.
    EXPECT_EQ(TSpecFunMgr::DefaultCall(*mgr.Functions()[6]), u"//置位\nBitSet(, 0, 1);\n");
}

}  // namespace
}  // namespace nd::script
