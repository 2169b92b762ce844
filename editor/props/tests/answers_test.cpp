// The open project's answers to trends and window elements: the development language's
// formats in the time labels, the two record options and the alarm group of a window.
#include <gtest/gtest.h>

#include "nd/CNdAlarmWin.h"
#include "nd/ChartServices.h"
#include "nd/GraphicClasses.h"
#include "nd/GraphicServices.h"
#include "nd/GroupMgr.h"
#include "nd/props/ProjectAnswers.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/test/tempdir.h"

namespace {

using nd::shell::TDateFmtItem;

// The whole services object is saved and put back in TearDown, so installing the project answers
// does not reach other tests.
class Answers : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = nd::Services();
        nd::props::InstallProjectAnswers();
    }
    void TearDown() override { nd::Services() = old_; }

private:
    nd::GraphicServices old_;
};

// The cases show the style byte's high nibble choosing the date form and the low nibble the time
// form, 2 long and 1 short: 0x12 gives the short date with the long time, 0x21 the long date with
// the short time.
TEST_F(Answers, TimeLabelsUseTheDevelopmentLanguagesFormats) {
    // Without a project the built-in formats.
    EXPECT_EQ(nd::BuildDateTimeFormatText(0x22), u"yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(nd::BuildDateTimeFormatText(0x11), u"yy-M-d H:mm");

    // The expectations below change with this local project, so the test relies on it becoming the
    // project the answers read while it lives.
    nd::shell::TNdPrjClass prj;
    prj.LangDateFmt.Items[0] = TDateFmtItem{u"d/M/yyyy", u"d/M", u"h:mm:ss tt", u"h:mm"};
    prj.LangDateFmt.Items[2] = TDateFmtItem{u"dddd, MMMM d, yyyy", u"yy.M.d", u"HH.mm.ss", u"HH.mm"};
    prj.LangDateFmt.Items[3] = TDateFmtItem{};  // empty patterns: the built-in ones
    // The run language stays 0 while the development language varies: only the development
    // language picks the formats.
    prj.MultiLangOpt.RunDefLang = 0;
    const struct {
        int devLang;
        uint8_t style;
        const char16_t* text;
    } cases[] = {
        {2, 0x22, u"dddd, MMMM d, yyyy HH.mm.ss"},
        {2, 0x11, u"yy.M.d HH.mm"},
        {0, 0x12, u"d/M h:mm:ss tt"},
        {3, 0x22, u"yyyy-MM-dd HH:mm:ss"},
        {-1, 0x11, u"yy-M-d H:mm"},  // a language number the table does not have
        {nd::shell::kDateFmtCount, 0x21, u"yyyy-MM-dd H:mm"},
    };
    for (const auto& c : cases) {
        prj.MultiLangOpt.DevDefLang = c.devLang;
        EXPECT_EQ(nd::BuildDateTimeFormatText(c.style), c.text) << c.devLang << " " << int(c.style);
    }
}

TEST_F(Answers, RecordOptionsAreTheProjectsFlags) {
    nd::ProjectLookups& answers = *nd::Services().project;
    EXPECT_FALSE(answers.ProjectOption(nd::Str_AlarmLogOption));  // no project
    nd::shell::TNdPrjClass prj;
    for (const bool alarms : {false, true})
        for (const bool data : {false, true}) {
            prj.AlarmOpt.SaveToFile = alarms;
            prj.VarLogOpt.SaveToFile = data;
            EXPECT_EQ(answers.ProjectOption(nd::Str_AlarmLogOption), alarms);
            EXPECT_EQ(answers.ProjectOption(nd::Str_DataLogOption), data);
            // Any path other than the two record options answers false.
            EXPECT_FALSE(answers.ProjectOption(u"工程选项\\其他"));
        }
    // The data-record groups are not held by the editor yet.
    EXPECT_FALSE(answers.IsVarLogged(u"n"));
}

TEST_F(Answers, AnAlarmWindowKeepsAGroupTheProjectHas) {
    RegisterGraphicClasses();
    nd::test::TempDir dir("answers");
    // A group manager over a temporary folder with two groups, put in the global slot so
    // FindAlmGroupIndex asks it instead of the fallback.
    nd::TAlmGroupMgr groups(dir.Path(), nullptr, nullptr);
    groups.BeginLoad();
    groups.Rebuild();
    ASSERT_TRUE(groups.NewGroup(nullptr, u"Boiler"));
    ASSERT_TRUE(groups.NewGroup(nullptr, u"Burner"));
    nd::TAlmGroupMgr* const old = nd::shell::AlmGroupMgr;
    nd::shell::AlmGroupMgr = &groups;
    // A name the manager knows keeps its text and gets its index; an unknown or empty name is
    // cleared with id 0.
    const struct {
        const char16_t* name;
        const char16_t* kept;
        int16_t id;
    } cases[] = {
        {u"Burner", u"Burner", int16_t(groups.IndexOf(u"Burner"))},
        {u"Gone", u"", 0},
        {u"", u"", 0},
    };
    for (const auto& c : cases) {
        CNdAlarmWin w(0, 0, 100, 100);
        w.SetName(nd::UString(u"w"));
        w.Format.GroupName = c.name;
        nd::CompileMessage msg;
        w.Compile(msg);
        EXPECT_EQ(w.Format.GroupName, c.kept) << nd::ToUtf8(c.name);
        EXPECT_EQ(w.Format.GroupID, c.id) << nd::ToUtf8(c.name);
    }
    // Compiling the windows leaves the group in the manager with an index above 0.
    EXPECT_GT(groups.IndexOf(u"Burner"), 0);
    nd::shell::AlmGroupMgr = old;
}

}  // namespace
