// The editor's writers against the runtime's readers: MultiLang.Dat from the string
// table's compile step, project.ndeprj from the project object.
#include <gtest/gtest.h>

#include "nd/files.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/runtime/Startup.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/test/tempdir.h"

namespace {

using nd::UString;
using namespace nd::shell;

TEST(EditorWriters, MultiLangDatReadsBackPerLanguage) {
    // Languages 0, 2 and 4 used; the rows' translations in those columns, in order.
    const int32_t mask = 0b10101;
    TStrGrid g;
    const std::vector<std::vector<UString>> rows = {{u"启动", u"Start", u"Démarrer"},
                                                     {u"停止", u"", u"Arrêt"},
                                                     {u"泵", u"Pump", u"Pompe"}};
    // One grid row per string from kFirstStringRow on, with columns up to lcFirstLang + 2 for the
    // three languages.
    g.SetSize(kFirstStringRow + int(rows.size()), lcFirstLang + 3);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = kFirstStringRow + int(r);
        // IDs start at 1, which is why the checks below ask for GetText(i + 1) and expect ID 4 to
        // be absent.
        g.Cell(row, lcID) = nd::FromUtf8(std::to_string(r + 1));
        g.Cell(row, lcText) = rows[r][0];
        for (int k = 0; k < 3; ++k) g.Cell(row, lcFirstLang + k) = rows[r][size_t(k)];
    }
    // The compile step's output is written unchanged as the runtime's language file, so the
    // runtime reader is tested against the editor's writer.
    const auto bytes = CompiledTableBytes(g, mask);
    ASSERT_FALSE(bytes.empty());
    nd::test::TempDir dir("rtwriters");
    dir.Write("MultiLang.dat", std::string(bytes.begin(), bytes.end()));
    nd::rt::CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    struct Case {
        int lang;
        std::vector<UString> texts;  // 1, 2, 3
    };
    const Case cases[] = {{4, {u"Démarrer", u"Arrêt", u"Pompe"}},
                          {0, {u"启动", u"停止", u"泵"}},
                          {2, {u"Start", u"停止", u"Pump"}}};  // an empty cell falls back to the text
    for (const Case& c : cases) {
        // SelectLanguage returns 0 on success, and each language is selected in turn on the same
        // manager.
        ASSERT_EQ(mgr.SelectLanguage(c.lang), 0);
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(mgr.GetText(uint32_t(i + 1)), c.texts[i]) << c.lang;
        // An ID that was never compiled reads back as an empty string in every language.
        EXPECT_EQ(mgr.GetText(4), u"");
    }
}

TEST(EditorWriters, ProjectOptionsAsTheProjectSavesThem) {
    nd::test::TempDir dir("rtwriters");
    TNdPrjClass p;
    p.PrjDir = MakePrjDir(dir.Path());
    // The flag items must be loaded before FindItem, whose result is dereferenced without a null
    // check.
    ASSERT_TRUE(p.RuntimeOpt.LoadFlagItems(std::string(ND_SOURCE_DIR) + "/installdata"));
    p.BasicOpt.ScrWidth = 800;
    p.BasicOpt.ScrHeight = 600;
    p.RuntimeOpt.TimeBase = 250;
    p.RuntimeOpt.Title = u"主画面";
    p.RuntimeOpt.FindItem(u"UseInfoLog")->Value = true;
    p.RuntimeOpt.FindItem(u"ForbidExitRuntime")->Value = true;
    p.MultiLangOpt.RunDefLang = 2;
    p.LangDateFmt.Items[2].LongDate = u"dddd, MMMM d, yyyy";
    p.LangDateFmt.Items[2].LongTime = u"HH:mm:ss";
    // Only the options set above differ from the loaded defaults, so the runtime reader's other
    // fields show the default values.
    ASSERT_TRUE(p.SavePrjFile());

    nd::rt::RtOptions o;
    ASSERT_TRUE(nd::rt::ReadRtOptions(dir.Path() + "/project.ndeprj", o));
    EXPECT_EQ(o.ScrWidth, 800);
    EXPECT_EQ(o.ScrHeight, 600);
    EXPECT_EQ(o.TimeBase, 250);
    EXPECT_EQ(o.Title, u"主画面");
    EXPECT_TRUE(o.UseInfoLog);
    EXPECT_TRUE(o.ForbidExitRuntime);
    // This flag was never set, so it shows that saving does not turn on flags that were left
    // alone.
    EXPECT_FALSE(o.ForbidTaskSwitch);
    EXPECT_EQ(o.RunDefLang, 2);

    nd::rt::CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    // The date formats are loaded before the language is selected, so language 2's long date and
    // time formats are the ones returned.
    mgr.LoadDateFormats();
    ASSERT_EQ(mgr.SelectLanguage(2), 0);
    EXPECT_EQ(mgr.GetDateTimeFormat(nd::rt::fmtLongDate), u"dddd, MMMM d, yyyy");
    EXPECT_EQ(mgr.GetDateTimeFormat(nd::rt::fmtLongTime), u"HH:mm:ss");
}

}  // namespace
