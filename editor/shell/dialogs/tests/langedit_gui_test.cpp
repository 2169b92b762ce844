// The language string editor over a compiled string table: what it lists, sorting and
// write-back by id, undo and redo, range paste, the close question, and export followed
// by import, with the refusals of a file of other columns and of a stale one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <filesystem>

#include "../../tests/project_fixture.h"
#include "TfrmLangStrMgr.h"
#include "nd/dialogs/GridFile.h"
#include "nd/files.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;
using nd::shell::TStrGrid;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

struct LangEditor {
    explicit LangEditor(std::vector<UString> texts = {u"Start", u"stop", u"123", u"-1.5", u"Pump 2", u"alarm"}) {
        opt.UsedLang = 1;
        mgr.Bind(&opt, nd::shell::MakePrjDir(s.Prj()));
        EXPECT_TRUE(mgr.Init());
        mgr.SetUsedLang(1 | 2);
        mgr.CompileBegin();
        ids.resize(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) mgr.RegisterString(ids[i], texts[i], u"o");
        EXPECT_TRUE(mgr.CompileEnd(s.Prj()));
        EXPECT_TRUE(mgr.Save());
        f.Load(mgr);
    }
    int RowOf(const QString& source) const {
        for (int r = 0; r < f.sgdisp->rowCount(); ++r)
            if (f.CellText(r, 1) == source) return r;
        return -1;
    }
    // The translation of the first language column in the string table for a source text.
    UString Stored(const UString& source) const {
        const TStrGrid& t = mgr.Table();
        for (int r = nd::shell::kFirstStringRow; r < t.RowCount(); ++r)
            if (t.Cell(r, nd::shell::lcText) == source) return t.Cell(r, nd::shell::lcFirstLang + 1);
        return u"?";
    }
    std::vector<uint8_t> Bytes(const std::string& p) const {
        std::vector<uint8_t> b;
        nd::ReadWholeFile(p, b);
        return b;
    }
    prjtest::Scratch s;
    prjtest::Messages msgs;
    nd::shell::TMultiLangOpt opt;
    nd::shell::TLanguageMgr mgr;
    std::vector<int32_t> ids;
    TfrmLangStrMgr f;
};

TEST(LangEditor, NumericTextsAreNeverListed) {
    LangEditor e({u"123", u"-1.5", u" 42 ", u"A1", u"1-2", u"x.5"});
    std::vector<QString> listed;
    for (int r = 0; r < e.f.sgdisp->rowCount(); ++r) listed.push_back(e.f.CellText(r, 1));
    EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("x.5")}));
    // ID, source, no-merge, use count, two languages, information.
    EXPECT_EQ(e.f.sgdisp->columnCount(), 7);
}

TEST(LangEditor, WriteBackGoesByIdAfterSortingAndUndoRedoFollowTheEdits) {
    LangEditor e;
    e.f.SortByColumn(1);          // case-insensitive: alarm, Pump 2, Start, stop
    EXPECT_EQ(e.f.CellText(0, 1), QStringLiteral("alarm"));
    EXPECT_EQ(e.f.CellText(3, 1), QStringLiteral("stop"));
    e.f.SetCell(e.RowOf(QStringLiteral("stop")), 5, QStringLiteral("Halt"));
    e.f.SortByColumn(1);          // a second click restores the order before
    e.f.SetCell(e.RowOf(QStringLiteral("Start")), 5, QStringLiteral("Go"));
    e.f.undo->undo();
    EXPECT_EQ(e.f.CellText(e.RowOf(QStringLiteral("Start")), 5), QString());
    e.f.undo->redo();
    EXPECT_TRUE(e.f.Modified());
    e.f.Save();
    EXPECT_EQ(e.Stored(u"stop"), u"Halt");
    EXPECT_EQ(e.Stored(u"Start"), u"Go");
    EXPECT_EQ(e.Stored(u"alarm"), u"");
}

TEST(LangEditor, PasteAndCopyFromSourceFillOnlyTranslationCells) {
    LangEditor e;
    const int start = e.RowOf(QStringLiteral("Start")), stop = e.RowOf(QStringLiteral("stop"));
    e.f.SetCell(stop, 5, QStringLiteral("Halt"));
    e.f.sgdisp->clearSelection();
    e.f.sgdisp->setRangeSelected(QTableWidgetSelectionRange(0, 4, e.f.sgdisp->rowCount() - 1, 5), true);
    e.f.CopyFromSource();
    for (int r = 0; r < e.f.sgdisp->rowCount(); ++r) {
        EXPECT_EQ(e.f.CellText(r, 4), e.f.CellText(r, 1));
        EXPECT_EQ(e.f.CellText(r, 5), r == stop ? QStringLiteral("Halt") : e.f.CellText(r, 1));
    }
    QApplication::clipboard()->setText(QStringLiteral("a\tb\tc"));
    e.f.sgdisp->clearSelection();
    e.f.sgdisp->setRangeSelected(QTableWidgetSelectionRange(start, 1, start, 1), true);
    e.f.PasteSelection();  // the source column takes nothing
    EXPECT_EQ(e.f.CellText(start, 1), QStringLiteral("Start"));
    EXPECT_EQ(e.f.CellText(start, 2), QStringLiteral("0"));
    e.f.sgdisp->clearSelection();
    e.f.sgdisp->setRangeSelected(QTableWidgetSelectionRange(start, 4, start, 4), true);
    e.f.PasteSelection();
    EXPECT_EQ(e.f.CellText(start, 4), QStringLiteral("a"));
    EXPECT_EQ(e.f.CellText(start, 5), QStringLiteral("b"));
    e.f.undo->undo();  // the paste is one step
    EXPECT_EQ(e.f.CellText(start, 4), QStringLiteral("Start"));
    EXPECT_EQ(e.f.CellText(start, 5), QStringLiteral("Start"));
}

TEST(LangEditor, NoAtCloseLeavesBothFilesAsTheyWere) {
    LangEditor e;
    const auto grid = e.Bytes(e.mgr.GridPath()), csv = e.Bytes(e.mgr.CsvPath());
    e.f.SetCell(0, 4, QStringLiteral("changed"));
    e.msgs.answers = {nd::ui::mrNo};
    nd::ui::DialogHook hook;
    hook.Answer([](QDialog& d) { d.close(); });
    EXPECT_EQ(e.f.ShowEditor(e.mgr), QDialog::Rejected);  // refilled: nothing modified, no question
    e.f.SetCell(0, 4, QStringLiteral("changed"));
    e.f.reject();
    EXPECT_EQ(e.msgs.shown.size(), 1u);
    EXPECT_EQ(e.Bytes(e.mgr.GridPath()), grid);
    EXPECT_EQ(e.Bytes(e.mgr.CsvPath()), csv);
}

TEST(LangEditor, AnUnchangedExportImportsWithoutChangingTheTable) {
    for (const char* ext : {".csv", ".xls", ".XLS"}) {
        SCOPED_TRACE(ext);
        LangEditor e;
        e.f.SetCell(0, 5, QStringLiteral("Übersetzung, \"quoted\"\nzwei Zeilen"));
        e.f.Save();
        const TStrGrid before = e.mgr.Table();
        const QString file = QString::fromStdString(e.s.Prj() + "/out" + ext);
        e.f.ChooseExportFile = [&](const QString& proposed) {
            EXPECT_EQ(proposed, Q(u"多语言导出文件"));
            return file;
        };
        e.f.ChooseImportFile = [&] { return file; };
        e.f.Export();
        e.f.Import();
        EXPECT_TRUE(e.msgs.shown.empty());
        EXPECT_EQ(e.mgr.Table(), before);
    }
}

TEST(LangEditor, AFileOfOtherColumnsOrAStaleOneIsRefused) {
    LangEditor e;
    const std::string path = e.s.Prj() + "/in.csv";
    e.f.ChooseImportFile = [&] { return QString::fromStdString(path); };
    const TStrGrid before = e.mgr.Table();
    // One language column fewer.
    TStrGrid fewer = e.mgr.Display();
    fewer.DeleteCol(5);
    ASSERT_TRUE(WriteGridFile(path, fewer));
    e.f.Import();
    ASSERT_EQ(e.msgs.shown.size(), 1u);
    EXPECT_EQ(e.msgs.shown[0], u"文件格式错:[" + nd::FromUtf8(path) + u"]");
    // The same ids over other texts: a file from before the last compilation.
    TStrGrid stale = e.mgr.Display();
    stale.Cell(1, 1) = u"something else";
    stale.Cell(1, 4) = u"wrong";
    ASSERT_TRUE(WriteGridFile(path, stale));
    e.f.Import();
    ASSERT_EQ(e.msgs.shown.size(), 2u);
    EXPECT_NE(e.msgs.shown[1].find(stale.Cell(1, 0)), UString::npos);
    EXPECT_EQ(e.mgr.Table(), before);
}

}  // namespace
