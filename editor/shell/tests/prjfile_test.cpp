// Project.ndeprj: both encodings, the fixed section order, the version and type checks,
// the defaults of missing keys, and the keys the runtime reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "nd/ObjArFactory.h"
#include "nd/codepage.h"
#include "nd/numtext.h"
#include "project_fixture.h"

namespace {

using namespace nd::shell;
using nd::UString;
using prjtest::Messages;
using prjtest::Scratch;

// Sets a non-default value in every section so a field lost on a round trip shows up in Values;
// FindItem needs the flag catalogue that ProjectIn loads beforehand.
void FillSample(TNdPrjClass& p) {
    p.BasicOpt.PrjName = u"泵站";
    p.BasicOpt.PrjComment = u"a, \"quoted\" comment";
    p.BasicOpt.ScrWidth = 800;
    p.BasicOpt.ScrHeight = 600;
    p.RuntimeOpt.DeviceType = 3;
    p.RuntimeOpt.TimeBase = 250;
    p.RuntimeOpt.Title = u"主画面";
    p.RuntimeOpt.FindItem(u"UseInfoLog")->Value = true;
    // Store is reset to its value-initialised state before single fields are set.
    p.AlarmOpt.Store = {};
    p.AlarmOpt.Store.Interval = 5;
    p.AlarmOpt.Store.Type = 3;
    p.AlarmOpt.Store.SubDir = u"alm";
    p.AlarmOpt.SaveToFile = true;
    p.AlarmOpt.RTBufCount = 200;
    p.AlarmOpt.Pri = 2;
    p.AlarmOpt.KeepTime = 30;
    p.AlarmOpt.AlmGroupName = u"锅炉";
    p.VarLogOpt.SaveToFile = true;
    p.VarLogOpt.KeepTime = 7;
    p.VarLogOpt.Store.Interval = 10;
    p.EventOpt.LogOnOff = true;
    p.EventOpt.LogSysStartStop = true;
    p.EventOpt.KeepTime = 9;
    p.EventOpt.Store.SubDir = u"evt";
    p.MultiLangOpt.UsedLang = 5;
    p.MultiLangOpt.DevDefLang = 2;
    p.MultiLangOpt.RunDefLang = 2;
    p.LangDateFmt.Items[2].LongDate = u"dddd, MMMM d, yyyy";
    // Entries 2 and 29 are the ones the xmllint test reads back by name.
    p.LangDateFmt.Items[29].ShortTime = u"h:mm tt";
}

// What a reader sees of a project: every stored value.
std::vector<UString> Values(TNdPrjClass& p) {
    // Flattens every stored field to text in one fixed order, with booleans going through the int
    // lambda as 0 or 1, so two projects compare as two vectors.
    std::vector<UString> v;
    auto i = [&](int32_t x) { v.push_back(nd::IntToText(x)); };
    auto s = [&](const UString& x) { v.push_back(x); };
    s(p.BasicOpt.PrjName), s(p.BasicOpt.PrjComment), i(p.BasicOpt.ScrWidth), i(p.BasicOpt.ScrHeight);
    i(p.BasicOpt.AppType), i(p.BasicOpt.AppVer);
    i(p.RuntimeOpt.isEmbed), i(p.RuntimeOpt.DeviceType), i(p.RuntimeOpt.TimeBase), s(p.RuntimeOpt.Title);
    for (auto& it : p.RuntimeOpt.Items) i(it.Value);
    for (auto* st : {&p.AlarmOpt.Store, &p.VarLogOpt.Store, &p.EventOpt.Store}) i(st->Interval), i(st->Type), s(st->SubDir);
    i(p.AlarmOpt.SaveToFile), i(p.AlarmOpt.RTBufCount), i(p.AlarmOpt.Pri), i(p.AlarmOpt.KeepTime), s(p.AlarmOpt.AlmGroupName);
    i(p.VarLogOpt.SaveToFile), i(p.VarLogOpt.KeepTime);
    i(p.EventOpt.LogOnOff), i(p.EventOpt.LogVarOp), i(p.EventOpt.LogSysStartStop), i(p.EventOpt.KeepTime);
    i(p.MultiLangOpt.UsedLang), i(p.MultiLangOpt.DevDefLang), i(p.MultiLangOpt.RunDefLang);
    for (auto& d : p.LangDateFmt.Items) s(d.LongDate), s(d.ShortDate), s(d.LongTime), s(d.ShortTime);
    return v;
}

// Points a fresh project at the scratch project folder and loads the runtime flag catalogue from
// the scratch application folder, which RuntimeOpt.Items and FindItem rely on.
std::unique_ptr<TNdPrjClass> ProjectIn(const Scratch& s) {
    auto p = std::make_unique<TNdPrjClass>();
    p->PrjDir = MakePrjDir(s.Prj());
    EXPECT_TRUE(p->RuntimeOpt.LoadFlagItems(s.App()));
    return p;
}

// The names of the root's children, in file order.
std::vector<UString> Sections(const std::string& path) {
    auto ar = nd::OpenObjArForRead(nd::FromUtf8(path), nd::ObjArByContent);
    std::vector<UString> out;
    std::vector<uint8_t> b;
    nd::ReadWholeFile(path, b);
    const UString text = nd::DecodeText(b);
    // Each root child is written on its own line with a two-space indent, so "\n  <" (four
    // characters) marks one. Closing tags are skipped, and the name ends at the first space, slash
    // or '>', e.g. "\n  <PicMgr PicCount=..." gives PicMgr.
    for (size_t at = text.find(u"\n  <"); at != UString::npos; at = text.find(u"\n  <", at + 1)) {
        const size_t start = at + 4;
        if (text[start] == u'/') continue;
        out.push_back(text.substr(start, text.find_first_of(u" />", start) - start));
    }
    return out;
}

// The section order SavePrjFile must write, checked after each save.
const std::vector<UString> kSectionOrder = {u"PrjOpt",   u"PicMgr",   u"RunTimeOpt",   u"VarLogOpt",
                                            u"AlarmOpt", u"EventOpt", u"MultiLangOpt", u"LangDateFmt"};

// Each pass writes the sample through LoadStorePrjFile in one encoding, reads it with LoadPrjFile,
// saves it again while the editor default is binary, and reads that back. The text scan in
// Sections only finds sections in XML, so a binary save would fail the order check.
TEST(ProjectFile, RoundTripsInBothEncodingsAndIsAlwaysWrittenAsXmlInTheFixedOrder) {
    Messages m;
    for (int mode : {nd::ObjArXml, nd::ObjArBin}) {
        SCOPED_TRACE(mode);
        Scratch s;
        auto a = ProjectIn(s);
        FillSample(*a);
        {
            auto ar = nd::CreateObjArForWrite(nd::FromUtf8(s.PrjFile()), mode);
            // With an archive opened for writing, LoadStorePrjFile stores the project into it.
            a->LoadStorePrjFile(*ar);
            // Closed inside the scope so the file is complete before LoadPrjFile opens it.
            ASSERT_TRUE(ar->Close());
        }
        auto b = ProjectIn(s);
        ASSERT_TRUE(b->LoadPrjFile());
        EXPECT_EQ(Values(*b), Values(*a));
        const bool oldDefault = nd::ObjArDefaultBin;
        nd::ObjArDefaultBin = true;  // the editor's default does not decide this file's encoding
        ASSERT_TRUE(b->SavePrjFile());
        nd::ObjArDefaultBin = oldDefault;
        EXPECT_EQ(Sections(s.PrjFile()), kSectionOrder);
        auto c = ProjectIn(s);
        ASSERT_TRUE(c->LoadPrjFile());
        EXPECT_EQ(Values(*c), Values(*a));
    }
    // Messages collects every dialog text; none may appear on this path.
    EXPECT_TRUE(m.shown.empty());
}

// A project file written by hand (UTF-8 XML) with one tweak applied.
struct EdgeCase {
    const char* name;
    // Edits the kBase text before it is written to the project file.
    std::function<std::string(std::string)> tweak;
    // Dialog answers, queued and used in order.
    std::vector<int> answers;
    bool loads;
    // The expected result of LoadPrjFile and the dialog texts it shows, in order.
    std::vector<UString> messages;
    // Extra checks, run only when the project loads.
    std::function<void(TNdPrjClass&)> check;
};

// Replaces the first occurrence only. Text that is not found fails the test and leaves the input
// unchanged, so a typo in a case cannot pass silently.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// A minimal project. AppVer 3500 and ReadableVer 3000 feed the version checks, and VarLogOpt,
// AlarmOpt and LangDateFmt are absent, so they keep their built values.
const char* kBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_OBJ_STORE>
<PrjOpt PrjName="P" PrjComment="" ScrWidth="640" ScrHeight="480" AppType="2" AppVer="3500" ReadableVer="3000"/>
<PicMgr PicCount="0"/>
<RunTimeOpt isEmbed="1" DeviceType="0" TimeBase="300" Title="T" UseSound="0" UseIntKeyBoard="1" UseInfoLog="0" ForbidExitRuntime="0" ForbidTaskSwitch="0"/>
<EventOpt LogOnOff="1" LogVarOp="1" LogSysStartStop="1" KeepTime="4"><Store Interval="3" Type="2" SubDir="x"/></EventOpt>
<MultiLangOpt UsedLang="1" DevDefLang="0" RunDefLang="0"/>
</XML_OBJ_STORE>
)";

constexpr const char16_t* kAsk233 =
    u"该工程是用高版本NordaluneMaker生成的, 如果在本程序中打开可能丢失某些不被支持的高级特性, 是否要打开?";
constexpr const char16_t* kRefuse234 = u"该工程是用高版本NordaluneMaker生成的, 无法被本程序加载";

// Each case writes its own flag catalogue and tweaked kBase into a new scratch folder, loads it,
// and compares the dialogs shown. Projects that load are then saved and reloaded, so the values
// the reader adjusted are shown to survive a save.
TEST(ProjectFile, EdgeCasesOfReading) {
    const EdgeCase cases[] = {
        {"no AppType is type 2", [](std::string s) { return Replace(s, " AppType=\"2\"", ""); }, {}, true, {},
         [](TNdPrjClass& p) { EXPECT_EQ(p.BasicOpt.AppType, 2); }},
        {"AppType 1 is refused", [](std::string s) { return Replace(s, "AppType=\"2\"", "AppType=\"1\""); }, {}, false,
         {u"工程类型错误！"}, nullptr},
        {"newer but readable, Yes", [](std::string s) { return Replace(s, "AppVer=\"3500\"", "AppVer=\"3600\""); },
         {nd::ui::mrYes}, true, {kAsk233}, [](TNdPrjClass& p) { EXPECT_EQ(p.BasicOpt.AppVer, 3500); }},
        {"newer but readable, No", [](std::string s) { return Replace(s, "AppVer=\"3500\"", "AppVer=\"3600\""); },
         {nd::ui::mrNo}, false, {kAsk233}, nullptr},
        {"newer and unreadable",
         [](std::string s) {
             // Raising ReadableVer to 3600 as well turns the Yes/No question into the refusal,
             // with no answer needed.
             return Replace(Replace(s, "AppVer=\"3500\"", "AppVer=\"3600\""), "ReadableVer=\"3000\"", "ReadableVer=\"3600\"");
         },
         {}, false, {kRefuse234}, nullptr},
        {"no EventOpt keeps the built values",
         [](std::string s) { return Replace(s, s.substr(s.find("<EventOpt"), s.find("</EventOpt>") + 11 - s.find("<EventOpt")), ""); },
         {}, true, {},
         [](TNdPrjClass& p) {
             // With the section removed, each EventOpt field keeps the value it was built with:
             // zero, empty or false.
             EXPECT_EQ(p.EventOpt.Store.Type, 0);
             EXPECT_EQ(p.EventOpt.Store.Interval, 0);
             EXPECT_EQ(p.EventOpt.Store.SubDir, u"");
             EXPECT_FALSE(p.EventOpt.LogOnOff || p.EventOpt.LogVarOp || p.EventOpt.LogSysStartStop);
             EXPECT_EQ(p.EventOpt.KeepTime, 0);
         }},
        {"a missing flag takes its Def", [](std::string s) { return Replace(s, " UseIntKeyBoard=\"1\"", ""); }, {}, true,
         {}, [](TNdPrjClass& p) { EXPECT_TRUE(p.RuntimeOpt.FindItem(u"UseIntKeyBoard")->Value); }},
        {"isEmbed 0 reads as 1", [](std::string s) { return Replace(s, "isEmbed=\"1\"", "isEmbed=\"0\""); }, {}, true, {},
         [](TNdPrjClass& p) { EXPECT_TRUE(p.RuntimeOpt.isEmbed); }},
        {"no TimeBase is 500", [](std::string s) { return Replace(s, " TimeBase=\"300\"", ""); }, {}, true, {},
         [](TNdPrjClass& p) { EXPECT_EQ(p.RuntimeOpt.TimeBase, 500); }},
        {"TimeBase 0 is 500", [](std::string s) { return Replace(s, "TimeBase=\"300\"", "TimeBase=\"0\""); }, {}, true,
         {}, [](TNdPrjClass& p) { EXPECT_EQ(p.RuntimeOpt.TimeBase, 500); }},
        {"TimeBase above 5000 is 500", [](std::string s) { return Replace(s, "TimeBase=\"300\"", "TimeBase=\"5001\""); },
         {}, true, {}, [](TNdPrjClass& p) { EXPECT_EQ(p.RuntimeOpt.TimeBase, 500); }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        // The catalogue of this installation gives UseIntKeyBoard the default on.
        {
            // Written fresh into each case's scratch application folder before ProjectIn loads it.
            auto ar = nd::CreateObjArForWrite(nd::FromUtf8(s.App() + "/IDATA/RTOPT.INIT"), nd::ObjArXml);
            ar->EnterNode(u"RuntimeOpt");
            ar->WriteInt(u"Count", 2);
            const char16_t* names[] = {u"UseSound", u"UseIntKeyBoard"};
            for (int i = 0; i < 2; ++i) {
                ar->EnterNode(nd::FromUtf8("Item" + std::to_string(i)));
                ar->WriteString(u"Name", names[i]);
                // Def is the loop index: 0 for UseSound, 1 for UseIntKeyBoard.
                ar->WriteInt(u"Def", i);
                ar->LeaveNode();
            }
            ar->LeaveNode();
            ASSERT_TRUE(ar->Close());
        }
        const std::string text = c.tweak(kBase);
        ASSERT_TRUE(nd::WriteWholeFile(s.PrjFile(), text.data(), text.size()));
        Messages m;
        // Answers are queued before the load because the version question is asked inside
        // LoadPrjFile.
        m.answers.assign(c.answers.begin(), c.answers.end());
        auto p = ProjectIn(s);
        EXPECT_EQ(p->LoadPrjFile(), c.loads);
        EXPECT_EQ(m.shown, c.messages);
        EXPECT_TRUE(m.exits.empty()) << "a refused project must not end the editor";
        if (c.loads && c.check) c.check(*p);
        // Saving and reloading shows that adjusted values, such as TimeBase 500 or isEmbed 1, are
        // what gets written and read back.
        if (c.loads) {
            ASSERT_TRUE(p->SavePrjFile());
            auto q = ProjectIn(s);
            ASSERT_TRUE(q->LoadPrjFile());
            EXPECT_EQ(Values(*q), Values(*p));
        }
    }
}

// FillDefaults fills each empty pattern and keeps one already set, as the H:mm long time of entry
// 4 shows.
TEST(ProjectFile, DefaultDateFormatsFillOnlyEmptyPatterns) {
    TLangDateFmt f;
    f.Items[4].LongTime = u"H:mm";
    f.FillDefaults();
    for (size_t i = 0; i < f.Items.size(); ++i) {
        const TDateFmtItem& e = f.Items[i];
        EXPECT_EQ(e.LongDate, u"yyyy-MM-dd");
        EXPECT_EQ(e.ShortDate, u"yyyy-MM-dd");
        EXPECT_EQ(e.LongTime, i == 4 ? u"H:mm" : u"HH:mm:ss");
        EXPECT_EQ(e.ShortTime, u"HH:mm");
    }
}

TEST(ProjectFile, SaveFailureIsReportedWithTheFileName) {
    Messages m;
    Scratch s;
    TNdPrjClass p;
    // The project folder points at a path that does not exist, so the save fails and exactly one
    // dialog must name the file.
    p.PrjDir = MakePrjDir(s.Prj() + "/missing/folder");
    EXPECT_FALSE(p.SavePrjFile());
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_NE(m.shown[0].find(nd::FromUtf8(p.PrjFilePath())), UString::npos);
}

std::string XPath(const std::string& file, const std::string& expr) {
    // Wrapping the expression in string() makes xmllint print a text value. Stderr is dropped, so
    // a missing tool or a failing query yields an empty string and fails the compare.
    const std::string cmd = "xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        ::pclose(f);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Paths run from the root of the saved XML, so this shows the attributes sit where the runtime
// looks for them; *[1] takes the first section whatever its name.
TEST(ProjectFile, XmllintFindsEveryKeyTheRuntimeReads) {
    Messages m;
    Scratch s;
    auto p = ProjectIn(s);
    FillSample(*p);
    // Filling the date defaults before saving puts a pattern into every entry, which is why
    // Lang2's ShortDate and Lang29's LongTime read as defaults.
    p->LangDateFmt.FillDefaults();
    ASSERT_TRUE(p->SavePrjFile());
    const std::string f = s.PrjFile();
    const std::pair<const char*, const char*> keys[] = {
        {"/XML_OBJ_STORE/*[1]/@ScrWidth", "800"},
        {"/XML_OBJ_STORE/*[1]/@ScrHeight", "600"},
        {"/XML_OBJ_STORE/*[1]/@AppType", "2"},
        {"/XML_OBJ_STORE/*[1]/@AppVer", "3500"},
        {"/XML_OBJ_STORE/PicMgr/@PicCount", "0"},
        {"/XML_OBJ_STORE/RunTimeOpt/@isEmbed", "1"},
        {"/XML_OBJ_STORE/RunTimeOpt/@DeviceType", "3"},
        {"/XML_OBJ_STORE/RunTimeOpt/@TimeBase", "250"},
        {"/XML_OBJ_STORE/RunTimeOpt/@Title", "主画面"},
        {"/XML_OBJ_STORE/RunTimeOpt/@UseSound", "0"},
        {"/XML_OBJ_STORE/RunTimeOpt/@UseIntKeyBoard", "0"},
        {"/XML_OBJ_STORE/RunTimeOpt/@UseInfoLog", "1"},
        {"/XML_OBJ_STORE/RunTimeOpt/@ForbidExitRuntime", "0"},
        {"/XML_OBJ_STORE/RunTimeOpt/@ForbidTaskSwitch", "0"},
        {"/XML_OBJ_STORE/MultiLangOpt/@RunDefLang", "2"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang2/@Name", "EN"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang2/@LongDate", "dddd, MMMM d, yyyy"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang2/@ShortDate", "yyyy-MM-dd"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang29/@Name", "U7"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang29/@LongTime", "HH:mm:ss"},
        {"/XML_OBJ_STORE/LangDateFmt/Lang29/@ShortTime", "h:mm tt"},
        {"/XML_OBJ_STORE/AlarmOpt/@SaveToFile", "1"},
        {"/XML_OBJ_STORE/AlarmOpt/@RTBufCount", "200"},
        {"/XML_OBJ_STORE/AlarmOpt/@Pri", "2"},
        {"/XML_OBJ_STORE/AlarmOpt/@KeepTime", "30"},
        {"/XML_OBJ_STORE/AlarmOpt/@AlmGroupName", "锅炉"},
        {"/XML_OBJ_STORE/AlarmOpt/Store/@Interval", "5"},
        {"/XML_OBJ_STORE/VarLogOpt/@SaveToFile", "1"},
        {"/XML_OBJ_STORE/VarLogOpt/@KeepTime", "7"},
        {"/XML_OBJ_STORE/VarLogOpt/Store/@Interval", "10"},
        {"count(/XML_OBJ_STORE/LangDateFmt/*)", "30"},
    };
    for (const auto& [expr, want] : keys) EXPECT_EQ(XPath(f, expr), want) << expr;
}

}  // namespace
