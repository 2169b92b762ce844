// The project options dialog over an opened template project: the number checks on
// leaving a box, the language question, the locked default languages, the storage
// frame, Apply and Cancel, and OK that stores nothing while any page holds a bad text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>

#include "../../tests/project_fixture.h"
#include "TfrmPrjOpt.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;
using nd::ui::DialogHook;

namespace {

struct OpenProject {
    // Each test builds its own template project in a scratch folder and opens it; the global
    // current-project pointer is copied into prj so the test can set options before the dialog
    // runs and read them back after.
    OpenProject() {
        s.MakeTemplateProject();
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        prj = nd::shell::CurPrj;
    }
    ~OpenProject() {
        // The project is flagged, closed, deleted and the global pointer cleared, in that order,
        // so the next fixture's open call starts with no current project.
        if (nd::shell::CurPrj) {
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
    }
    // Runs the dialog with one action; answers whether it closed with OK.
    bool Run(int page, std::function<void(TfrmPrjOpt&)> act) {
        // The hook lives for the whole call so its answer callback can reach the dialog that
        // ShowPrjOptions opens; the cast assumes that dialog is the TfrmPrjOpt, and act must close
        // it with OK or Cancel.
        DialogHook hook;
        hook.Answer([act](QDialog& d) { act(static_cast<TfrmPrjOpt&>(d)); });
        return dlg.ShowPrjOptions(*prj, page);
    }
    // The raw project file bytes let a test check that a refused OK or a Cancel left the file on
    // disk exactly as it was.
    std::vector<uint8_t> PrjFileBytes() const {
        std::vector<uint8_t> b;
        nd::ReadWholeFile(s.PrjFile(), b);
        return b;
    }
    // Members are built in this order and destroyed in reverse, so the dialog goes first, then the
    // scratch folder, then the message capture.
    prjtest::Messages msgs;
    prjtest::Scratch s;
    nd::shell::TNdPrjClass* prj = nullptr;
    TfrmPrjOpt dlg;
};

template <class T>
T* Find(TfrmPrjOpt& d, int page, const char* name) {
    // The lookup is scoped to one page because the same object name, such as rdStoreType or
    // edtInterval, appears on several pages; a miss is reported with the widget's name and yields
    // null.
    T* w = d.Page(page)->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Leave(QLineEdit* e, const QString& text) {
    // setText does not emit editingFinished, so the signal is raised by hand to run the check the
    // dialog makes when a box is left.
    e->setText(text);
    Q_EMIT e->editingFinished();
}

TEST(PrjOptions, AnOutOfRangeWidthIsCorrectedAndRefusesOKOnce) {
    OpenProject p;
    int oks = 0;
    QString shown;
    const bool ok = p.Run(ppBasic, [&](TfrmPrjOpt& d) {
        // 5000 is out of range; the leave check writes 2000 back into the box, as the next line
        // reads.
        Leave(Find<QLineEdit>(d, ppBasic, "edtWidth"), QStringLiteral("5000"));
        shown = Find<QLineEdit>(d, ppBasic, "edtWidth")->text();
        d.btnOK->click();
        // After a correction the first OK is held back and the dialog stays visible, so oks
        // becomes 1; the second OK then closes it and Run returns true.
        oks += d.isVisible();
        d.btnOK->click();
    });
    EXPECT_EQ(shown, QStringLiteral("2000"));
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.prj->BasicOpt.ScrWidth, 2000);
}

TEST(PrjOptions, AClearedTimeBaseTakesItsDefault) {
    OpenProject p;
    // A value other than the default, so the 500 seen afterwards can only come from clearing the
    // box.
    p.prj->RuntimeOpt.TimeBase = 100;
    EXPECT_TRUE(p.Run(ppRuntime, [](TfrmPrjOpt& d) {
        Leave(Find<QLineEdit>(d, ppRuntime, "edtTimeBase"), QString());
        d.btnOK->click();
        // OK is clicked again only if the first click was held back, so the test passes either
        // way.
        if (d.isVisible()) d.btnOK->click();
    }));
    EXPECT_EQ(p.prj->RuntimeOpt.TimeBase, 500);
}

TEST(PrjOptions, ABadTextOnALaterPageStoresNothingAndKeepsTheDialogOpen) {
    OpenProject p;
    const UString oldName = p.prj->BasicOpt.PrjName;
    const auto before = p.PrjFileBytes();
    bool open = false;
    QObject* pageShown = nullptr;
    const bool ok = p.Run(ppBasic, [&](TfrmPrjOpt& d) {
        Find<QLineEdit>(d, ppBasic, "edtName")->setText(QStringLiteral("Renamed"));
        // The bad text is on ppEvent while the rename is on ppBasic; OK has to check every page
        // before it stores anything, so the rename must not reach the project either.
        Find<QLineEdit>(d, ppEvent, "edtInterval")->clear();
        d.btnOK->click();
        open = d.isVisible();
        // On a refused OK the dialog switches to the page holding the bad text, which is compared
        // with ppEvent below.
        pageShown = d.CurrentPage();
        d.btnCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(open);
    EXPECT_EQ(pageShown, p.dlg.Page(ppEvent));
    EXPECT_EQ(p.prj->BasicOpt.PrjName, oldName);
    EXPECT_EQ(p.PrjFileBytes(), before);
    ASSERT_EQ(p.msgs.shown.size(), 1u);
    EXPECT_NE(nd::ToUtf8(p.msgs.shown[0]).find("不是合法整数"), std::string::npos);
}

TEST(PrjOptions, TheLanguageQuestionKeepsOrUndoesTheChange) {
    // Each answer to the language question gets a fresh project, so the two runs cannot affect
    // each other.
    for (int answer : {int(nd::ui::mrYes), int(nd::ui::mrNo)}) {
        SCOPED_TRACE(answer == nd::ui::mrYes ? "Yes" : "No");
        OpenProject p;
        // UsedLang is a bit set: 1 means only item 0, and checking item 2 adds the value 4 that
        // the last check tests.
        p.prj->MultiLangOpt.UsedLang = 1;
        p.msgs.answers = {answer};
        bool checkedAfter = false;
        p.Run(ppMultiLang, [&](TfrmPrjOpt& d) {
            QListWidget* l = Find<QListWidget>(d, ppMultiLang, "chkLang");
            l->item(2)->setCheckState(Qt::Checked);
            // Leaving the page is what raises the question; the queued answer decides whether item
            // 2 stays checked.
            d.ShowPage(d.Page(ppBasic));
            checkedAfter = l->item(2)->checkState() == Qt::Checked;
            d.btnOK->click();
        });
        ASSERT_EQ(p.msgs.shown.size(), 1u);
        EXPECT_EQ(p.msgs.shown[0], nd::ui::Sc(nd::ui::ScId::ts_188));
        EXPECT_EQ(checkedAfter, answer == nd::ui::mrYes);
        EXPECT_EQ(p.prj->Languages().GetUsedLang() & 4, answer == nd::ui::mrYes ? 4 : 0);
    }
}

TEST(PrjOptions, TheDefaultLanguagesCannotBeUnchecked) {
    OpenProject p;
    // Both default languages point at item 0, so that item starts locked.
    p.prj->MultiLangOpt.UsedLang = 1;
    p.prj->MultiLangOpt.DevDefLang = 0;
    p.prj->MultiLangOpt.RunDefLang = 0;
    bool lockedFirst = false, freedOld = false, lockedNew = false;
    p.Run(ppMultiLang, [&](TfrmPrjOpt& d) {
        QListWidget* l = Find<QListWidget>(d, ppMultiLang, "chkLang");
        lockedFirst = !(l->item(0)->flags() & Qt::ItemIsEnabled);
        // Moving both defaults to item 4 has to unlock item 0 and lock item 4 in the checked
        // state.
        Find<QComboBox>(d, ppMultiLang, "cbDevLang")->setCurrentIndex(4);
        Find<QComboBox>(d, ppMultiLang, "cbRunLang")->setCurrentIndex(4);
        freedOld = l->item(0)->flags() & Qt::ItemIsEnabled;
        lockedNew = !(l->item(4)->flags() & Qt::ItemIsEnabled) && l->item(4)->checkState() == Qt::Checked;
        d.btnCancel->click();
    });
    EXPECT_TRUE(lockedFirst);
    EXPECT_TRUE(freedOld);
    EXPECT_TRUE(lockedNew);
}

TEST(PrjOptions, AnUnknownStorageTypeShowsTheFirstEntry) {
    OpenProject p;
    // 7 is not a known storage type while 3 is, so the alarm page falls back to index 0 and the
    // VarLog page keeps 3.
    p.prj->AlarmOpt.Store.Type = 7;
    p.prj->VarLogOpt.Store.Type = 3;
    int alarm = -1, varlog = -1;
    p.Run(ppAlarm, [&](TfrmPrjOpt& d) {
        alarm = Find<QComboBox>(d, ppAlarm, "rdStoreType")->currentIndex();
        varlog = Find<QComboBox>(d, ppVarLog, "rdStoreType")->currentIndex();
        d.btnCancel->click();
    });
    EXPECT_EQ(alarm, 0);
    EXPECT_EQ(varlog, 3);
}

TEST(PrjOptions, CancelAfterApplyKeepsTheValuesButNotTheFile) {
    OpenProject p;
    const auto before = p.PrjFileBytes();
    QObject* first = nullptr;
    const bool ok = p.Run(ppVarLog, [&](TfrmPrjOpt& d) {
        first = d.CurrentPage();
        Find<QCheckBox>(d, ppVarLog, "chkSaveToFile")->setChecked(true);
        Find<QLineEdit>(d, ppVarLog, "edtInterval")->setText(QStringLiteral("15"));
        // Apply copies the values into the project object without writing the file, and the later
        // Cancel does not take them back.
        d.btnApply->click();
        d.btnCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(first, p.dlg.Page(ppVarLog));
    EXPECT_TRUE(p.prj->VarLogOpt.SaveToFile);
    EXPECT_EQ(p.prj->VarLogOpt.Store.Interval, 15);
    EXPECT_EQ(p.PrjFileBytes(), before);
    // The next plain opening shows the page shown last.
    QObject* again = nullptr;
    // -1 asks for no particular page, so the dialog reopens on the page it showed last.
    p.Run(-1, [&](TfrmPrjOpt& d) {
        again = d.CurrentPage();
        d.btnCancel->click();
    });
    EXPECT_EQ(again, p.dlg.Page(ppVarLog));
}

TEST(PrjOptions, EmptyDatePatternsAreShownAndStoredAsTheDefaults) {
    OpenProject p;
    // Clearing the whole first item leaves every one of its patterns empty.
    p.prj->LangDateFmt.Items[0] = {};
    QString preview;
    EXPECT_TRUE(p.Run(ppDateFmt, [&](TfrmPrjOpt& d) {
        // The preview in row 0 is built from the default short date pattern that replaces the
        // empty one.
        preview = Find<QTableWidget>(d, ppDateFmt, "sg1")->item(0, 2)->text();
        d.btnOK->click();
    }));
    EXPECT_EQ(preview, QStringLiteral("2011-02-01"));
    EXPECT_EQ(p.prj->LangDateFmt.Items[0].ShortDate, u"yyyy-MM-dd");
    EXPECT_EQ(p.prj->LangDateFmt.Items[0].LongTime, u"HH:mm:ss");
}

}  // namespace
