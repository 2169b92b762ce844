// The language string editor over a compiled string table: what it lists, sorting and
// write-back by id, undo and redo, range paste, the close question, and export followed
// by import, with the refusals of a file of other columns and of a stale one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTest>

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

// Turns a null-terminated char16_t literal into a QString for comparing expected texts with the
// editor.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// Compiles the given texts under one owner into a string table with two languages, saves it, and
// loads the table into the editor f.
struct LangEditor {
    explicit LangEditor(std::vector<UString> texts = {u"Start", u"stop", u"123", u"-1.5", u"Pump 2", u"alarm"},
                        const UString& owner = u"o") {
        opt.UsedLang = 1;
        mgr.Bind(&opt, nd::shell::MakePrjDir(s.Prj()));
        EXPECT_TRUE(mgr.Init());
        // Two bits set give two language columns, display columns 4 and 5 of seven.
        mgr.SetUsedLang(1 | 2);
        mgr.CompileBegin();
        ids.resize(texts.size());
        // RegisterString fills in each id, in the same order as texts.
        for (size_t i = 0; i < texts.size(); ++i) mgr.RegisterString(ids[i], texts[i], owner);
        EXPECT_TRUE(mgr.CompileEnd(s.Prj()));
        EXPECT_TRUE(mgr.Save());
        f.Load(mgr);
    }
    // Adds the rectangle to the current selection, so callers clear the selection first when they
    // want only it.
    void Select(int top, int left, int bottom, int right) {
        QAbstractItemModel* m = f.sgdisp->model();
        f.sgdisp->selectionModel()->select(QItemSelection(m->index(top, left), m->index(bottom, right)),
                                           QItemSelectionModel::Select);
    }
    // Display row whose source column 1 equals source, or -1. Rows are found by text because
    // sorting moves them.
    int RowOf(const QString& source) const {
        for (int r = 0; r < f.sgdisp->model()->rowCount(); ++r)
            if (f.CellText(r, 1) == source) return r;
        return -1;
    }
    // The string table's translation of a source text into the second language (display column 5).
    UString Stored(const UString& source) const {
        const TStrGrid& t = mgr.Table();
        for (int r = nd::shell::kFirstStringRow; r < t.RowCount(); ++r)
            if (t.Cell(r, nd::shell::lcText) == source) return t.Cell(r, nd::shell::lcFirstLang + 1);
        // "?" is returned only when the source text is missing, which keeps it apart from an empty
        // translation.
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
    // Of the six texts only "A1" and "x.5" are listed. "123", "-1.5", " 42 " with spaces and "1-2"
    // are all left out.
    LangEditor e({u"123", u"-1.5", u" 42 ", u"A1", u"1-2", u"x.5"});
    std::vector<QString> listed;
    for (int r = 0; r < e.f.sgdisp->model()->rowCount(); ++r) listed.push_back(e.f.CellText(r, 1));
    EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("x.5")}));
    // ID, source, no-merge, use count, two languages, information.
    EXPECT_EQ(e.f.sgdisp->model()->columnCount(), 7);
}

TEST(LangEditor, WriteBackGoesByIdAfterSortingAndUndoRedoFollowTheEdits) {
    LangEditor e;
    e.f.SortByColumn(1);          // case-insensitive: alarm, Pump 2, Start, stop
    EXPECT_EQ(e.f.CellText(0, 1), QStringLiteral("alarm"));
    EXPECT_EQ(e.f.CellText(3, 1), QStringLiteral("stop"));
    // The edit goes through RowOf because sorting has moved the rows.
    e.f.SetCell(e.RowOf(QStringLiteral("stop")), 5, QStringLiteral("Halt"));
    e.f.SortByColumn(1);          // a second click restores the order before
    e.f.SetCell(e.RowOf(QStringLiteral("Start")), 5, QStringLiteral("Go"));
    // Undo takes back only the last edit, Go. Redo then restores it.
    e.f.undo->undo();
    EXPECT_EQ(e.f.CellText(e.RowOf(QStringLiteral("Start")), 5), QString());
    e.f.undo->redo();
    EXPECT_TRUE(e.f.Modified());
    // Saving writes each row back by its id, so both sorts leave the stored translations with the
    // right source texts.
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
    e.Select(0, 4, e.f.sgdisp->model()->rowCount() - 1, 5);
    // Over columns 4 and 5 of every row, empty translation cells take the source text while the
    // existing "Halt" is kept.
    e.f.CopyFromSource();
    for (int r = 0; r < e.f.sgdisp->model()->rowCount(); ++r) {
        EXPECT_EQ(e.f.CellText(r, 4), e.f.CellText(r, 1));
        EXPECT_EQ(e.f.CellText(r, 5), r == stop ? QStringLiteral("Halt") : e.f.CellText(r, 1));
    }
    // Three tab-separated values, to be pasted from the selected cell to the right.
    QApplication::clipboard()->setText(QStringLiteral("a\tb\tc"));
    e.f.sgdisp->clearSelection();
    e.Select(start, 1, start, 1);
    e.f.PasteSelection();  // the source column takes nothing
    EXPECT_EQ(e.f.CellText(start, 1), QStringLiteral("Start"));
    // The neighbouring column 2 keeps its "0", so a refused paste spills nowhere.
    EXPECT_EQ(e.f.CellText(start, 2), QStringLiteral("0"));
    e.f.sgdisp->clearSelection();
    e.Select(start, 4, start, 4);
    // From column 4, "a" and "b" fill columns 4 and 5.
    e.f.PasteSelection();
    EXPECT_EQ(e.f.CellText(start, 4), QStringLiteral("a"));
    EXPECT_EQ(e.f.CellText(start, 5), QStringLiteral("b"));
    e.f.undo->undo();  // the paste is one step
    EXPECT_EQ(e.f.CellText(start, 4), QStringLiteral("Start"));
    EXPECT_EQ(e.f.CellText(start, 5), QStringLiteral("Start"));
}

TEST(LangEditor, NoAtCloseLeavesBothFilesAsTheyWere) {
    LangEditor e;
    // Byte snapshots of both table files, to prove that answering No writes neither of them.
    const auto grid = e.Bytes(e.mgr.GridPath()), csv = e.Bytes(e.mgr.CsvPath());
    e.f.SetCell(0, 4, QStringLiteral("changed"));
    e.msgs.answers = {nd::ui::mrNo};
    nd::ui::DialogHook hook;
    hook.Answer([](QDialog& d) { d.close(); });
    EXPECT_EQ(e.f.ShowEditor(e.mgr), QDialog::Rejected);  // refilled: nothing modified, no question
    e.f.SetCell(0, 4, QStringLiteral("changed"));
    // With a change pending, reject asks the queued question once. No closes the editor without
    // saving.
    e.f.reject();
    EXPECT_EQ(e.msgs.shown.size(), 1u);
    EXPECT_EQ(e.Bytes(e.mgr.GridPath()), grid);
    EXPECT_EQ(e.Bytes(e.mgr.CsvPath()), csv);
}

TEST(LangEditor, AnUnchangedExportImportsWithoutChangingTheTable) {
    for (const char* ext : {".csv", ".xls", ".XLS"}) {
        SCOPED_TRACE(ext);
        LangEditor e;
        // A translation with a comma, quotes and a newline tests quoting in both file formats.
        e.f.SetCell(0, 5, QStringLiteral("Übersetzung, \"quoted\"\nzwei Zeilen"));
        e.f.Save();
        const TStrGrid before = e.mgr.Table();
        const QString file = QString::fromStdString(e.s.Prj() + "/out" + ext);
        e.f.ChooseExportFile = [&](const QString& proposed) {
            // Export proposes a fixed default file name, and the chooser's answer decides the real
            // path.
            EXPECT_EQ(proposed, Q(u"多语言导出文件"));
            return file;
        };
        e.f.ChooseImportFile = [&] { return file; };
        e.f.Export();
        e.f.Import();
        // No message for the unchanged file, and the table stays equal to the snapshot.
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
    // Removing column 5 leaves one language column, which import refuses as a wrong format.
    fewer.DeleteCol(5);
    ASSERT_TRUE(WriteGridFile(path, fewer));
    e.f.Import();
    ASSERT_EQ(e.msgs.shown.size(), 1u);
    // The message names the path in brackets.
    EXPECT_EQ(e.msgs.shown[0], u"文件格式错:[" + nd::FromUtf8(path) + u"]");
    // The same ids over other texts: a file from before the last compilation.
    TStrGrid stale = e.mgr.Display();
    // Row 1 keeps its id but gets another source text, as a file written before the table was last
    // compiled would.
    stale.Cell(1, 1) = u"something else";
    stale.Cell(1, 4) = u"wrong";
    ASSERT_TRUE(WriteGridFile(path, stale));
    e.f.Import();
    ASSERT_EQ(e.msgs.shown.size(), 2u);
    // The second message names the id of the mismatched row.
    EXPECT_NE(e.msgs.shown[1].find(stale.Cell(1, 0)), UString::npos);
    // Neither refused import changes the table.
    EXPECT_EQ(e.mgr.Table(), before);
}

// ---- the cell editor, the auto-size limits and the settings command ----

QPlainTextEdit* OpenCellEditor(LangEditor& e, int row, int col) {
    // Makes the cell current, starts editing it, and returns the visible QPlainTextEdit, or null
    // when the cell opens no editor.
    const QModelIndex at = e.f.sgdisp->model()->index(row, col);
    e.f.sgdisp->setCurrentIndex(at);
    e.f.sgdisp->edit(at);
    for (QPlainTextEdit* ed : e.f.sgdisp->findChildren<QPlainTextEdit*>())
        if (ed->isVisible()) return ed;
    return nullptr;
}

TEST(LangEditor, TranslationsAreEditedInAMultiLineBox) {
    enum Finish { ClickElsewhere, Escape, CloseAnsweringYes };
    struct Case {
        const char* what;
        int col;
        Finish finish;
        QString cell;     // what the cell holds afterwards
        UString stored;   // the string table's second-language text afterwards
    };
    const QString lines = QStringLiteral("eins\nzwei");
    const Case cases[] = {
        {"a click on another cell takes the lines", 4, ClickElsewhere, lines, u""},
        {"Escape drops them", 5, Escape, QString(), u""},
        {"closing takes them before the question", 5, CloseAnsweringYes, lines, u"eins\nzwei"},
        {"the second language", 5, ClickElsewhere, lines, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LangEditor e;
        // Yes is queued for the close question of the CloseAnsweringYes case. The other cases
        // requeue No before they close.
        e.msgs.answers = {nd::ui::mrYes};
        QString cell;
        nd::ui::DialogHook hook;
        // Editing runs inside the shown dialog, so the editor gets real key and mouse events.
        hook.Answer([&](QDialog&) {
            const int row = e.RowOf(QStringLiteral("Start"));
            QPlainTextEdit* ed = OpenCellEditor(e, row, c.col);
            ASSERT_NE(ed, nullptr);
            // The cell editor opens at a fixed 240 by 120 pixels.
            EXPECT_EQ(ed->size(), QSize(240, 120));
            QTest::keyClicks(ed, QStringLiteral("eins"));
            QTest::keyClick(ed, Qt::Key_Return);  // a new line, not the end of the edit
            QTest::keyClicks(ed, QStringLiteral("zwei"));
            if (c.finish == CloseAnsweringYes) {
                e.f.reject();
                return;
            }
            if (c.finish == Escape) {
                QTest::keyClick(ed, Qt::Key_Escape);
            } else {
                QTableView* t = e.f.sgdisp;
                // A click on column 1 of another row ends the edit.
                const QModelIndex other = t->model()->index(row == 0 ? 1 : 0, 1);
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(other).center());
            }
            EXPECT_FALSE(ed->isVisible());
            cell = e.f.CellText(row, c.col);
            // Only the click commits the lines and marks the editor modified. Escape drops them.
            EXPECT_EQ(e.f.Modified(), c.finish == ClickElsewhere);
            // Closing with No keeps the string table as compiled, so the stored text stays empty.
            e.msgs.answers = {nd::ui::mrNo};
            e.f.reject();
        });
        // Closing during an edit first commits the lines, then Yes saves them and the editor
        // returns Accepted.
        const int result = e.f.ShowEditor(e.mgr);
        if (c.finish == CloseAnsweringYes) {
            EXPECT_EQ(result, QDialog::Accepted);
            // The lambda returned early in this case, so the cell is read after the dialog closes.
            cell = e.f.CellText(e.RowOf(QStringLiteral("Start")), c.col);
        }
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(e.Stored(u"Start"), c.stored);
    }
}

TEST(LangEditor, OnlyTranslationCellsOpenAnEditor) {
    LangEditor e;
    nd::ui::DialogHook hook;
    hook.Answer([&](QDialog&) {
        const int cols = e.f.sgdisp->model()->columnCount();
        for (int col = 0; col < cols; ++col) {
            // Columns 4 to the second-to-last hold translations. The last column and those before
            // 4 must open no editor.
            const bool translation = col >= 4 && col < cols - 1;
            EXPECT_EQ(OpenCellEditor(e, 0, col) != nullptr, translation) << "column " << col;
            // Each opened editor is closed with Escape, so no edit is left open and nothing ends
            // up modified.
            if (QWidget* ed = QApplication::focusWidget(); translation && ed)
                QTest::keyClick(ed, Qt::Key_Escape);
        }
        e.f.reject();
    });
    e.f.ShowEditor(e.mgr);
    EXPECT_FALSE(e.f.Modified());
}

TEST(LangEditor, AutoSizeFitsColumnsToTheirCellsWithinTheirLimits) {
    enum Bound { Low, Fitted, High };
    struct Case {
        const char* what;
        std::vector<UString> texts;
        UString owner;
        int col;
        QString translation;  // put into the first language of every row before auto-sizing
        Bound bound;
    };
    // 300 wide characters exceed both column limits.
    const UString longText(300, u'W');
    const Case cases[] = {
        {"short sources", {u"ab", u"cd"}, u"o", 1, {}, Low},
        {"a source between the limits", {u"ab", u"a source text of middling width"}, u"o", 1, {}, Fitted},
        {"a long source", {u"ab", longText}, u"o", 1, {}, High},
        {"a long translation", {u"ab"}, u"o", 4, QString(300, QLatin1Char('W')), High},
        {"a translation between", {u"ab"}, u"o", 4, QStringLiteral("eine Übersetzung mittlerer Breite"), Fitted},
        {"a wide line of several", {u"ab"}, u"o", 4, QStringLiteral("x\n") + QString(60, QLatin1Char('W')) + QStringLiteral("\ny"), High},
        {"short information", {u"ab"}, u"o", 6, {}, Low},
        {"long information", {u"ab"}, longText, 6, {}, High},
        {"the id column is not held", {u"ab"}, u"o", 0, {}, Fitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LangEditor e(c.texts, c.owner);
        QTableView* t = e.f.sgdisp;
        QAbstractItemModel* m = t->model();
        if (!c.translation.isNull())
            for (int r = 0; r < m->rowCount(); ++r) e.f.SetCell(r, 4, c.translation);
        e.f.AutoSize();
        // Every cell measured, the widest taken, then held to the column's limits.
        int fit = t->horizontalHeader()->sectionSizeHint(c.col);
        // Each cell's width hint plus one, the widest taken, with the header's own hint as the
        // floor.
        for (int r = 0; r < m->rowCount(); ++r) fit = std::max(fit, t->sizeHintForIndex(m->index(r, c.col)).width() + 1);
        // The last column, information, is held at 300 and the others at 400. Column 0 has no
        // lower limit and the others start at 100.
        const int hi = c.col == m->columnCount() - 1 ? 300 : 400;
        const int lo = c.col == 0 ? 0 : 100;
        EXPECT_EQ(t->columnWidth(c.col), std::clamp(fit, lo, hi));
        // Proves that each case really reaches the bound it is meant to test.
        EXPECT_EQ(fit < lo ? Low : fit > hi ? High : Fitted, c.bound) << "the case does not reach its limit";
    }
}

TEST(LangEditor, AutoSizeGivesRowsTheirLineCount) {
    LangEditor e;
    QTableView* t = e.f.sgdisp;
    const int start = e.RowOf(QStringLiteral("Start")), stop = e.RowOf(QStringLiteral("stop"));
    // The height of a one-line row, taken before any change.
    const int one = t->rowHeight(stop);
    e.f.SetCell(start, 4, QStringLiteral("eins\nzwei\ndrei"));
    e.f.AutoSize();
    EXPECT_GT(t->rowHeight(start), 2 * one);
    // A three-line cell sets the row height to its size hint plus one.
    EXPECT_EQ(t->rowHeight(start), t->sizeHintForIndex(t->model()->index(start, 4)).height() + 1);
    EXPECT_EQ(t->rowHeight(stop), one);
    e.f.SetCell(start, 4, QStringLiteral("eins"));
    e.f.AutoSize();
    EXPECT_EQ(t->rowHeight(start), one) << "a row back to one line shrinks again";
}

TEST(LangEditor, TheSettingsCommandSavesEditsThenRefillsWithTheNewLanguages) {
    LangEditor e;
    e.f.SetCell(e.RowOf(QStringLiteral("Start")), 5, QStringLiteral("Go"));
    UString storedWhenAsked;
    int asked = 0;
    // Records what the table holds when the options are asked for, and adds a third language as
    // the user would.
    e.f.EditLangSettings = [&] {
        ++asked;
        storedWhenAsked = e.Stored(u"Start");
        e.mgr.SetUsedLang(1 | 2 | 4);  // the user adds a language in the options
    };
    // The command saves the pending edits, runs EditLangSettings, then refills the grid.
    e.f.actLangSetting->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(storedWhenAsked, u"Go") << "the edits reach the table before the options open";
    // The third language adds a column: eight instead of seven.
    EXPECT_EQ(e.f.sgdisp->model()->columnCount(), 8) << "refilled with the third language";
    EXPECT_EQ(e.f.CellText(e.RowOf(QStringLiteral("Start")), 5), QStringLiteral("Go"));
    EXPECT_FALSE(e.f.Modified());
    // After the refill the editor is unmodified and the undo stack is empty.
    EXPECT_EQ(e.f.undo->count(), 0);
}

}  // namespace
