// The alarm dialogs and the table editor offscreen, answered through the dialog hook,
// and the alarm and table commands in the editor's main window over an open project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "../../shell/tests/project_fixture.h"
#include "AlarmEditForms.h"
#include "AlarmEditorInstall.h"
#include "AlarmTableFrame.h"
#include "EditorDialogs.h"
#include "NltEditForm.h"
#include "TfrmGetVarName.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "TfrmPrjPrint.h"
#include "dict_fixture.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/dialogs/GridFile.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace {

using nd::UString;
using namespace nd::alarms;
using nd::ui::DialogHook;
using nd::ui::ToQ;

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// A dictionary the dialogs find as the open project's.
struct DialogEnv {
    // The global dictionary pointer is set for this object's lifetime and cleared on destruction,
    // so a later test never sees a freed dictionary.
    DialogEnv() { nd::shell::DictMgr = env.dict.get(); }
    ~DialogEnv() { nd::shell::DictMgr = nullptr; }
    prjtest::Messages msgs;
    fake::DictEnv env;
};

// Sends a focus-out event straight to the edit, so its leave handling runs without a real focus
// change in the offscreen run.
void Leave(QLineEdit* e) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(e, &out);
}

// Runs the dialog on the item: `fill` sets the controls, then OK; when OK is refused
// the dialog is cancelled. True when it closed with OK.
template <class D>
bool RunDialog(D& dlg, TAlarmItem& item, const std::function<void(D&)>& fill) {
    DialogHook hook;
    // The first answer serves the first showing; the second serves a second showing, if there is
    // one.
    hook.Answer([&](QDialog&) {
        fill(dlg);
        dlg.btnDlgOk->click();
    });
    hook.Answer([&](QDialog&) { dlg.btnDlgCancel->click(); });
    return dlg.Execute(item);
}

// Clicks only an unchecked box, since a click toggles and would switch off an already checked
// frame.
void SetLevel(TfraAlmLevel* f, double v) {
    if (!f->chk->isChecked()) f->chk->click();
    f->edtVal->setText(ToQ(nd::FloatToText(v)));
}
void SetPercent(TfraAlmPercent* f, const QString& v) {
    if (!f->chk->isChecked()) f->chk->click();
    f->edtVal->setText(v);
}

struct AnalogCase {
    const char* what;
    nd::VarKind kind;
    double min, max;
    std::function<void(TfrmAlarmAnalogEdit&)> fill;
    const char16_t* message;   // none: OK passes
};

TEST(AlarmAnalogDialog, TheChecksOfOk) {
    using D = TfrmAlarmAnalogEdit;
    // Worked cases: low 20 with high 20 is refused for order; 150 on 0..100 is out of range, but
    // with min and max both 0 there is no range and 150 passes; a low deviation of 5 against a
    // dead band of 5 is refused while 6 passes; 2.5 as an integer dead band is refused.
    const AnalogCase cases[] = {
        {"limits 10 20 40 50", nd::VarKind::Real, 0, 100,
         [](D& d) { SetLevel(d.fraLL, 10), SetLevel(d.fraL, 20), SetLevel(d.fraH, 40), SetLevel(d.fraHH, 50); }, nullptr},
        {"high 20 with low 20", nd::VarKind::Real, 0, 100, [](D& d) { SetLevel(d.fraL, 20), SetLevel(d.fraH, 20); },
         kMsgLimitOrder},
        {"high-high 150 on 0..100", nd::VarKind::Real, 0, 100, [](D& d) { SetLevel(d.fraHH, 150); }, kMsgOutOfRange},
        {"no range, no range check", nd::VarKind::Real, 0, 0, [](D& d) { SetLevel(d.fraHH, 150); }, nullptr},
        {"deviation with target 0", nd::VarKind::Real, 0, 0,
         [](D& d) {
             SetPercent(d.fraDevH, QStringLiteral("5"));
             d.edtDevTargetVal->setText(QStringLiteral("0"));
         },
         kMsgTargetZero},
        {"low deviation 5 with dead band 5", nd::VarKind::Real, 0, 0,
         [](D& d) { SetPercent(d.fraDevL, QStringLiteral("5")), SetPercent(d.fraDevDead, QStringLiteral("5")); }, kMsgDevDead},
        {"low deviation 6 with dead band 5", nd::VarKind::Real, 0, 0,
         [](D& d) { SetPercent(d.fraDevL, QStringLiteral("6")), SetPercent(d.fraDevDead, QStringLiteral("5")); }, nullptr},
        {"a percentage of 0 enables nothing", nd::VarKind::Real, 0, 0,
         [](D& d) { SetPercent(d.fraROC, QStringLiteral("0")); }, u"至少必须选择一种报警"},
        {"dead band 5 on 100..200", nd::VarKind::Int, 100, 200,
         [](D& d) { SetLevel(d.fraH, 150), SetPercent(d.fraDead, QStringLiteral("5")); }, nullptr},
        {"dead band 5 on -50..-10", nd::VarKind::Int, -50, -10,
         [](D& d) { SetLevel(d.fraH, -20), SetPercent(d.fraDead, QStringLiteral("5")); }, nullptr},
        {"integer dead band with decimals", nd::VarKind::Int, 0, 100,
         [](D& d) { SetLevel(d.fraH, 50), SetPercent(d.fraDead, QStringLiteral("2.5")); }, kMsgIntDeadBand},
        {"rate of change without a range", nd::VarKind::Int, 0, 0,
         [](D& d) { SetPercent(d.fraROC, QStringLiteral("10")); }, kMsgRocNoRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh environment per case keeps dictionary entries and shown messages from leaking
        // between cases.
        DialogEnv e;
        nd::DictVar* v = e.env.Add(u"V", c.kind);
        v->Min = int32_t(c.min), v->Max = int32_t(c.max), v->FMin = c.min, v->FMax = c.max;
        TAlarmItem item;
        item.SetName(u"V");
        // The item's type is the numeric value of the variable's kind.
        item.Type = uint16_t(c.kind);
        item.Pri = 3;
        // A copy taken before the dialog, to compare the fixed record after a refused OK and the
        // cancel.
        const TAlarmItem before = item;
        TfrmAlarmAnalogEdit dlg;
        const bool ok = RunDialog<D>(dlg, item, c.fill);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            ASSERT_FALSE(e.msgs.shown.empty());
            EXPECT_EQ(e.msgs.shown.back(), c.message);
            // Compares kAlarmRecordSize raw bytes of the fixed record.
            EXPECT_EQ(0, std::memcmp(&item.Fixed(), &before.Fixed(), kAlarmRecordSize)) << "cancel restores";
        }
    }
}

// The deviation target takes the same keys as the limits: by the variable's kind.
TEST(AlarmAnalogDialog, TargetAndLimitsFilterKeysByKind) {
    const struct {
        nd::VarKind kind;
        const char* want;
    } cases[] = {{nd::VarKind::Real, "-1.53"}, {nd::VarKind::Int, "-153"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        DialogEnv e;
        e.env.Add(u"V", c.kind);
        TAlarmItem item;
        item.SetName(u"V");
        item.Type = uint16_t(c.kind);
        TfrmAlarmAnalogEdit dlg;
        QString target, limit;
        RunDialog<TfrmAlarmAnalogEdit>(dlg, item, [&](TfrmAlarmAnalogEdit& d) {
            SetPercent(d.fraDevH, QStringLiteral("5"));
            for (QLineEdit* box : {d.edtDevTargetVal, d.fraH->edtVal}) {
                // The high frame is checked before its value box is typed into.
                if (box == d.fraH->edtVal && !d.fraH->chk->isChecked()) d.fraH->chk->click();
                // Cleared first, so the text read back is only what the key filter kept.
                box->clear();
                QTest::keyClicks(box, QStringLiteral("-1.5e3x"));
            }
            target = d.edtDevTargetVal->text();
            limit = d.fraH->edtVal->text();
        });
        EXPECT_EQ(target.toStdString(), c.want);
        EXPECT_EQ(limit.toStdString(), c.want);
    }
}

TEST(AlarmAnalogDialog, RulesOfTheFramesAndTheTimeUnit) {
    DialogEnv e;
    nd::DictVar* v = e.env.Add(u"V", nd::VarKind::Real);
    v->FMin = 0, v->FMax = 1000;
    TfrmAlarmAnalogEdit dlg;
    TAlarmItem item;
    item.SetName(u"V");
    item.Type = kAlmReal;
    // Read at the start of the fill, before any limit is checked.
    bool delayDisabled = false;
    QString target, delayText;
    ASSERT_TRUE(RunDialog<TfrmAlarmAnalogEdit>(dlg, item, [&](TfrmAlarmAnalogEdit& d) {
        delayDisabled = !d.fraDelay->chk->isEnabled();
        // With the target emptied, checking the high deviation puts "100" in it, as checked below.
        d.edtDevTargetVal->clear();
        SetPercent(d.fraDevH, QStringLiteral("5"));
        target = d.edtDevTargetVal->text();
        SetLevel(d.fraH, 40);
        // 4000 is typed, then the focus-out turns it into 3600, which is also the delay stored on
        // OK.
        SetPercent(d.fraDelay, QStringLiteral("4000"));
        Leave(d.fraDelay->edtVal);
        delayText = d.fraDelay->edtVal->text();
        SetPercent(d.fraROC, QStringLiteral("12"));
        // Index 1 of the unit combo is stored as ROCUnit 1.
        d.cbROCTimeUnit->setCurrentIndex(1);
    }));
    EXPECT_TRUE(delayDisabled) << "no limit checked";
    EXPECT_EQ(target, QStringLiteral("100"));
    EXPECT_EQ(delayText, QStringLiteral("3600"));
    EXPECT_EQ(item.Num.Delay, 3600);
    EXPECT_EQ(item.Num.ROCUnit, 1);
    EXPECT_EQ(item.sDevHi, u"高偏差%") << "a checked frame takes its caption as message";
    // Opened again, the unit shows as chosen.
    int shown = -1;
    // The same dialog and item are opened again; this fill only reads the combo before the OK.
    RunDialog<TfrmAlarmAnalogEdit>(dlg, item, [&](TfrmAlarmAnalogEdit& d) { shown = d.cbROCTimeUnit->currentIndex(); });
    EXPECT_EQ(shown, 1);
}

struct DiscCase {
    const char* what;
    std::function<void(TfrmAlarmDiscEdit&)> fill;
    const char16_t* message;
    uint16_t flag;
};

TEST(AlarmDiscDialog, ChoicesAndMessages) {
    using D = TfrmAlarmDiscEdit;
    // Cases: nothing chosen is refused; change with one message emptied still passes with
    // AF_Change; change with both emptied is refused; on alone passes with AF_Open.
    const DiscCase cases[] = {
        {"nothing chosen", [](D&) {}, u"至少必须选择一种报警", 0},
        {"change with only the on-to-off message",
         [](D& d) {
             d.chkChange->click();
             d.edtCloseOpen->clear();
         },
         nullptr, AF_Change},
        {"change with both messages emptied",
         [](D& d) {
             d.chkChange->click();
             d.edtOpenClose->clear(), d.edtCloseOpen->clear();
         },
         u"报警内容不可为空", 0},
        {"on takes its default message", [](D& d) { d.chkOpen->click(); }, nullptr, AF_Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogEnv e;
        e.env.Add(u"D", nd::VarKind::Disc);
        TAlarmItem item;
        item.SetName(u"D");
        item.Type = kAlmDisc;
        // A message set before the dialog, to tell a refusal, which keeps it, from an accepted
        // run, which clears it.
        item.sClose = u"kept from before";
        TfrmAlarmDiscEdit dlg;
        const bool ok = RunDialog<D>(dlg, item, c.fill);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            ASSERT_FALSE(e.msgs.shown.empty());
            EXPECT_EQ(e.msgs.shown.back(), c.message);
            EXPECT_EQ(item.sClose, u"kept from before");
        } else {
            EXPECT_EQ(item.Flag, c.flag);
            EXPECT_EQ(item.sClose, u"") << "an option not chosen keeps no message";
        }
    }
}

// ---- the table editor

using Pts = std::vector<TNonLinerTable::Point>;

void SetPoints(TfrmNltEdit& d, const std::vector<std::pair<const char*, const char*>>& rows) {
    // Works on a copy of the grid: row 0 is the header and point i sits in row i+1, raw value in
    // column 1, engineering value in column 2; the copy is written back at the end.
    nd::shell::TStrGrid g = d.Grid();
    nd::alarms::NltSetPointCount(g, int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        g.Cell(int(i) + 1, 1) = nd::FromUtf8(rows[i].first);
        g.Cell(int(i) + 1, 2) = nd::FromUtf8(rows[i].second);
    }
    d.SetGrid(g);
}

struct NltCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> rows;
    bool twoWay;
    const char16_t* message;
    Pts stored;
};

TEST(NltDialog, TheChecksOfOk) {
    // Worked cases: rows 50, 0, 100 are stored sorted by raw value; 0→0, 50→10, 100→5 turns, so it
    // is refused two-way but kept one-way; two rows with raw 20 are refused; with three filled
    // rows, empty rows 4 and 5 are dropped, but one empty row out of two is refused.
    const NltCase cases[] = {
        {"stored sorted", {{"50", "5"}, {"0", "0"}, {"100", "10"}}, true, nullptr, {{0, 0}, {50, 5}, {100, 10}}},
        {"falling two-way", {{"0", "10"}, {"50", "5"}, {"100", "0"}}, true, nullptr, {{0, 10}, {50, 5}, {100, 0}}},
        {"turning trend as two-way", {{"0", "0"}, {"50", "10"}, {"100", "5"}}, true, kMsgNltTrend, {}},
        {"turning trend as one-way", {{"0", "0"}, {"50", "10"}, {"100", "5"}}, false, nullptr,
         {{0, 0}, {50, 10}, {100, 5}}},
        {"equal raw values", {{"20", "1"}, {"20", "2"}}, false, kMsgNltRawRepeat, {}},
        {"rows 4 and 5 empty", {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"", ""}, {"", ""}}, false, nullptr,
         {{0, 0}, {1, 1}, {2, 2}}},
        {"second of two rows empty", {{"0", "0"}, {"", ""}}, false, kMsgNltEmptyCell, {}},
        {"a row with one cell", {{"0", "0"}, {"1", ""}, {"2", "2"}}, false, kMsgNltEmptyCell, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prjtest::Messages msgs;
        TNonLinerTable t;
        t.Name = u"T";
        // Starting points differ from every case's result, so an unchanged table shows the cancel
        // kept it.
        t.Points = {{1, 1}, {2, 2}};
        TfrmNltEdit dlg;
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            SetPoints(dlg, c.rows);
            (c.twoWay ? dlg.rdTwoWay : dlg.rdOneWay)->setChecked(true);
            dlg.btnDlgOk->click();
        });
        hook.Answer([&](QDialog&) { dlg.btnDlgCancel->click(); });
        // Execute returns a non-null table pointer on OK and null on cancel.
        const bool ok = dlg.Execute(&t) != nullptr;
        EXPECT_EQ(ok, c.message == nullptr);
        if (ok) {
            EXPECT_EQ(t.Points, c.stored);
        } else {
            ASSERT_FALSE(msgs.shown.empty());
            EXPECT_EQ(msgs.shown.back(), c.message);
            EXPECT_EQ(t.Points, (Pts{{1, 1}, {2, 2}})) << "cancel leaves the table";
        }
    }
}

TEST(NltDialog, NewTableRowCountAndRowCommands) {
    prjtest::Messages msgs;
    TfrmNltEdit dlg;
    DialogHook hook;
    QString name;
    int rows20000 = 0, rows1 = 0, afterDelete = 0;
    hook.Answer([&](QDialog&) {
        name = dlg.edtName->text();
        // Asking for 20000 rows yields 10000, asking for 1 yields 2, as checked below.
        dlg.edtLines->setValue(20000);
        rows20000 = dlg.sg1->rowCount();
        dlg.edtLines->setValue(1);
        rows1 = dlg.sg1->rowCount();
        // Selects row 0 before DeleteRow, which leaves the two rows in place.
        dlg.sg1->setCurrentCell(0, 1);
        dlg.DeleteRow();
        afterDelete = dlg.sg1->rowCount();
        dlg.btnDlgCancel->click();
    });
    // Execute(nullptr) starts a new table with a proposed name; the cancel returns null.
    EXPECT_EQ(dlg.Execute(nullptr), nullptr);
    EXPECT_EQ(name, Q(u"非线性表1"));
    EXPECT_EQ(rows20000, 10000);
    EXPECT_EQ(rows1, 2);
    EXPECT_EQ(afterDelete, 2) << "two points stay";

    // The same dialog run again, confirmed as it opens; the caller owns the returned table, held
    // here in a unique_ptr.
    hook.Answer([&](QDialog&) { dlg.btnDlgOk->click(); });
    std::unique_ptr<TNonLinerTable> t(dlg.Execute(nullptr));
    ASSERT_NE(t, nullptr) << "the proposed name passes without a name check";
    EXPECT_TRUE(t->isBidir);
    EXPECT_EQ(t->Points, (Pts{{0, 0}, {100, 100}}));
}

TEST(NltDialog, ExportThenImportThroughTheGridFileService) {
    prjtest::Messages msgs;
    nd::test::TempDir dir;
    TfrmNltEdit dlg;
    SetPoints(dlg, {{"0", "1.5"}, {"10", "2"}, {"20", "-3"}});
    // Each extension is written, read back and imported into a fresh dialog, whose points must
    // equal the source's.
    for (const char* ext : {"t.csv", "t.xls"}) {
        ASSERT_TRUE(nd::dialogs::WriteGridFile(dir.File(ext), dlg.Grid())) << ext;
        nd::shell::TStrGrid back;
        ASSERT_TRUE(nd::dialogs::ReadGridFile(dir.File(ext), back)) << ext;
        TfrmNltEdit other;
        ASSERT_TRUE(other.ImportGrid(back, QString::fromUtf8(ext))) << ext;
        EXPECT_EQ(NltGridPoints(other.Grid()), (Pts{{0, 1.5}, {10, 2}, {20, -3}})) << ext;
    }
    // Refusals leave the grid as it was.
    nd::shell::TStrGrid badHead = dlg.Grid();
    // Only the header text changes, so the refusal comes from the header alone.
    badHead.Cell(0, 1) = u"raw";
    nd::shell::TStrGrid badRow = dlg.Grid();
    // Row 3, column 2 is the third point's engineering value; the row message names that row.
    badRow.Cell(3, 2) = u"abc";
    nd::shell::TStrGrid twoCols = dlg.Grid();
    twoCols.DeleteCol(2);
    nd::shell::TStrGrid tooMany;
    // 10002 rows are the header plus 10001 points, one more than 10000; each raw value is its row
    // number, so rows differ only in count, and the header carries the accepted titles.
    tooMany.SetSize(10002, 3);
    for (int r = 1; r < 10002; ++r) tooMany.Cell(r, 1) = nd::IntToText(r), tooMany.Cell(r, 2) = u"0";
    tooMany.Cell(0, 1) = u"原始值", tooMany.Cell(0, 2) = u"工程值";
    const struct { const char* what; nd::shell::TStrGrid g; std::vector<UString> shown; } cases[] = {
        {"header", badHead, {u"文件格式错:[f.csv]"}},
        {"row 3 not a number", badRow, {u"第3行格式错误，必须是数字！", u"文件格式错:[f.csv]"}},
        {"two columns", twoCols, {u"文件格式错:[f.csv]"}},
        {"above 10000 points", tooMany, {u"文件格式错:[f.csv]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so only this import's messages are compared; a bad row shows its own
        // message before the file-format one.
        msgs.shown.clear();
        EXPECT_FALSE(dlg.ImportGrid(c.g, QStringLiteral("f.csv")));
        EXPECT_EQ(msgs.shown, c.shown);
        // Every refused import leaves the dialog's own three points unchanged.
        EXPECT_EQ(NltGridPoints(dlg.Grid()), (Pts{{0, 1.5}, {10, 2}, {20, -3}}));
    }
}

// ---- in the editor

struct EditorWithAlarms {
    EditorWithAlarms() {
        // Options are reset to defaults, and the start dialog is turned off so no dialog opens
        // when the window shows.
        nd::maker::EnvOption() = nd::maker::TEnvOption{};
        w = std::make_unique<nd::maker::TfrmMain>();
        w->StartDialogOnShow = false;
        dialogs = nd::dialogs::InstallEditorDialogs(*w);
        // Dialogs and the alarm editor are installed before the project opens.
        alarms = InstallAlarmEditor(*w);
        s.MakeTemplateProject();
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        // Lets queued events settle once the project has opened.
        QApplication::processEvents();
    }
    ~EditorWithAlarms() {
        if (nd::shell::CurPrj) {
            // Discards changes before closing, then deletes the project and clears the global, so
            // the next test starts without a project.
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
        // Torn down in reverse order of installation, the window last.
        alarms.reset();
        dialogs.reset();
        w.reset();
    }
    // A reference dynamic_cast throws std::bad_cast when the alarm slot is not a TAlarmMgr.
    TAlarmMgr& Alarms() { return dynamic_cast<TAlarmMgr&>(nd::shell::CurPrj->Slot(nd::shell::psAlarms)); }
    // Looks up the alarm list frame by object name under the main window.
    TfraAlmTable* List() { return w->findChild<TfraAlmTable*>(QStringLiteral("TfraAlmTable")); }
    prjtest::Messages msgs;
    prjtest::Scratch s;
    std::unique_ptr<nd::maker::TfrmMain> w;
    nd::dialogs::EditorDialogsPtr dialogs;
    AlarmEditorPtr alarms;
};

TEST(AlarmsInTheEditor, NewEditDeleteFromTheTreeAndTheAlarmTab) {
    EditorWithAlarms e;
    ASSERT_NE(nd::shell::DictMgr, nullptr);
    nd::DictVar* v = nd::shell::DictMgr->FindItem(u"$NewAlarm");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Type, nd::VarKind::Disc);
    EXPECT_EQ(e.Alarms().Context().dict, nd::shell::DictMgr);
    ASSERT_NE(e.List(), nullptr);
    // The list starts empty, so the counts below hold only the row that the new command adds.
    e.List()->sgAlm->clear();

    DialogHook hook;
    // The picker answers with a discrete system variable, the dialog chooses "on".
    hook.Answer([&](QDialog& d) {
        // First answer: the variable picker, set to all groups; it confirms the row holding
        // $NewAlarm, or returns without clicking when that row is absent.
        auto& p = static_cast<nd::dialogs::TfrmGetVarName&>(d);
        p.cbGroup->setCurrentIndex(0);  // all groups
        for (size_t r = 0; r < p.fraDict->Rows().size(); ++r)
            if (p.fraDict->Rows()[r].Var->Name == u"$NewAlarm") {
                p.SelectRow(int(r));
                p.btnDlgOk->click();
                return;
            }
    });
    // Second answer: the discrete dialog; any other dialog is reported with its name field and
    // closed with done(2).
    hook.Answer([&](QDialog& d) {
        auto* on = d.findChild<QRadioButton*>(QStringLiteral("chkOpen"));
        if (!on) {
            auto* n = d.findChild<QLineEdit*>(QStringLiteral("edtName"));
            ADD_FAILURE() << "unexpected " << d.objectName().toStdString() << " " << (n ? n->text().toStdString() : "");
            d.done(2);
            return;
        }
        on->click();
        static_cast<nd::ui::TfrmCommonDlgBase&>(d).btnDlgOk->click();
    });
    ASSERT_TRUE(nd::dialogs::frmPrjMgr->Execute("actAlmNew"));
    // On failure, names the first dialog that was shown.
    ASSERT_NE(e.Alarms().Find(u"$NewAlarm"), nullptr) << (hook.Shown().empty() ? "" : nd::ToUtf8(hook.Shown()[0].name));
    EXPECT_EQ(e.List()->sgAlm->rowCount(), 1);
    EXPECT_EQ(e.List()->lbAlmHint->text(), Q(u"共1个报警"));
    // The project print takes the list as shown, under its title.
    nd::dialogs::IPrintSources& print = nd::dialogs::ProjectPrintSources();
    EXPECT_EQ(print.TableTitle(nd::dialogs::ptAlarms), u"报警列表");
    const auto printed = print.Table(nd::dialogs::ptAlarms);
    // One header row plus one alarm row, with the alarm's name in column 1.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].size(), size_t(e.List()->sgAlm->columnCount()));
    EXPECT_EQ(printed[1][1], u"$NewAlarm");

    // The new table from the tree, then deleted.
    hook.Answer([&](QDialog& d) { static_cast<nd::ui::TfrmCommonDlgBase&>(d).btnDlgOk->click(); });
    ASSERT_TRUE(nd::dialogs::frmPrjMgr->Execute("actNltNew"));
    QTreeWidgetItem* b = nd::dialogs::frmPrjMgr->FindPrjTreeNode(nd::dialogs::pbNlt);
    ASSERT_EQ(b->childCount(), 1);
    EXPECT_EQ(b->child(0)->text(0), Q(u"非线性表1"));

    e.List()->sgAlm->setCurrentCell(0, 1);
    // Row 0 is selected and the delete confirmation is answered with OK ahead of time.
    e.msgs.answers.push_back(nd::ui::mrOk);
    ASSERT_TRUE(nd::dialogs::frmPrjMgr->Execute("actAlmDel"));
    EXPECT_EQ(e.Alarms().Find(u"$NewAlarm"), nullptr);
    EXPECT_EQ(e.List()->sgAlm->rowCount(), 0);
}

}  // namespace
