// The planners, the entry editor and the holiday grid, driven as a user does.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QScrollBar>

#include "TfrmSchdItemEdit.h"
#include "editor_test_util.h"
#include "nd/process.h"
#include "nd/ui/qtext.h"

namespace nd::schdedit::test {
namespace {

using nd::ui::ToQ;

// A plain struct, so a non-fixture test can build a fresh editor for each case; Views mixes it
// with testing::Test for TEST_F.
struct ViewsBase {
    Editor ed;
    DialogHook hook;
    void StartWith(const std::vector<TSchdItem>& items) {
        ed.WriteSchedule(items);
        ASSERT_TRUE(ed.Start());
    }
    // Page 0 is the day view, 1 the week view and 2 the month view.
    void ShowPage(int page, TDateTime x) {
        ed.w->pages->setCurrentIndex(page);
        ed.w->ShowPeriod(x);
    }
    // Day rows are half-hour slots from midnight: row 16 is 08:00, 17 is 08:30 and 20 is 10:00.
    // Returns nullptr when that slot shows nothing.
    QTableWidgetItem* DayItemAt(int row) {
        for (QTableWidgetItem* it : ed.w->PlannerItems(ed.w->day))
            if (it->row() == row) return it;
        return nullptr;
    }
    // Sums what the day and week planners show and what the month's cell for x holds, switching to
    // each page in turn; the month page is left current.
    size_t ItemsShownEverywhere(TDateTime x) {
        size_t n = 0;
        ShowPage(0, x);
        n += ed.w->PlannerItems(ed.w->day).size();
        ShowPage(1, x);
        n += ed.w->PlannerItems(ed.w->week).size();
        ShowPage(2, x);
        n += size_t(ed.w->MonthDayOf(x)->count());
        return n;
    }
};
struct Views : ::testing::Test, ViewsBase {};

// A user's double click as the window system delivers it to the view's viewport: press,
// release, double click, release. A double click alone is taken as a press by an item view.
void DoubleClickAt(QAbstractItemView* view, QPoint at) {
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
}
// Scrolling first puts the cell inside the viewport, so visualRect gives a point the click can
// reach.
void DoubleClickCell(QTableWidget* planner, int row, int column) {
    const QModelIndex cell = planner->model()->index(row, column);
    planner->scrollTo(cell);
    DoubleClickAt(planner, planner->visualRect(cell).center());
}

// 08:44:40 lands in row 17 and 08:59:30 in row 18. In the week, each day takes two columns,
// morning then afternoon, so Monday morning is column 2 after Sunday's 0 and 1.
TEST_F(Views, OccurrencesLandInTheirSlots) {
    StartWith({Entry(0, D(2026, 3, 2, 8, 44, 40), u"A\r\n"), Entry(0, D(2026, 3, 2, 8, 59, 30), u"B\r\nC\r\n")});
    ShowPage(0, D(2026, 3, 2));
    ASSERT_NE(DayItemAt(17), nullptr);  // 08:30
    EXPECT_EQ(DayItemAt(17)->text(), QStringLiteral("A"));
    ASSERT_NE(DayItemAt(18), nullptr);  // 09:00
    EXPECT_EQ(DayItemAt(18)->text(), QStringLiteral("B\nC"));  // one line per script
    ShowPage(1, D(2026, 3, 2));
    const auto week = ed.w->PlannerItems(ed.w->week);
    ASSERT_EQ(week.size(), 2u);
    for (QTableWidgetItem* it : week) EXPECT_EQ(it->column(), 2);  // Monday morning
}

// Each view creates a one-off entry with no end at the clicked time: day row 20 is 10:00, week
// column 3 is Monday afternoon at 12:00, and a month cell gives noon of its day.
TEST_F(Views, DoubleClicksCreateEntriesAtTheirTimes) {
    StartWith({});
    const TDateTime x = D(2026, 3, 4);  // a Wednesday; its week starts on 2026-03-01
    struct {
        int page;
        std::function<void(TfrmSchdMain&)> click;
        TDateTime expected;
    } const cases[] = {
        {0, [](TfrmSchdMain& w) { DoubleClickCell(w.day, 20, 0); }, D(2026, 3, 4, 10, 0)},
        {1, [](TfrmSchdMain& w) { DoubleClickCell(w.week, 0, 3); }, D(2026, 3, 2, 12, 0)},  // Monday afternoon
        {2,
         [x](TfrmSchdMain& w) {
             TMonthDay* d = w.MonthDayOf(x);
             DoubleClickAt(d, d->viewport()->rect().center());
         },
         D(2026, 3, 4, 12, 0)},
    };
    for (const auto& c : cases) {
        ShowPage(c.page, x);
        const size_t before = ed.mgr.Items.size();
        // Clicking the entry editor's confirm button accepts the new entry as it was filled in.
        hook.Answer(DialogHook::Click(u"确认"));
        c.click(*ed.w);
        EXPECT_EQ(hook.Pending(), 0u) << c.page;
        ASSERT_EQ(ed.mgr.Items.size(), before + 1) << c.page;
        const TSchdItem& e = *ed.mgr.Items.back();
        EXPECT_NEAR(e.tmStart, c.expected, 1e-6) << c.page;
        EXPECT_EQ(e.Type, 0);
        EXPECT_EQ(e.tmEnd, 0);
    }
    // A cancelled editor adds nothing.
    ShowPage(0, x);
    hook.Answer(DialogHook::Click(u"取消"));
    // x + 0.25 is 06:00 on the Wednesday, a quarter day past midnight; cancelling keeps the count
    // at the three entries created above.
    ed.w->NewItemAt(x + 0.25);
    EXPECT_EQ(ed.mgr.Items.size(), 3u);
}

// The daily entry starting Wednesday 08:00 shows once in the day view, on Wednesday to Saturday in
// the week and once in the month cell, which makes 6. The Stop entry adds 3, giving 9; two
// one-offs give 6.
TEST(SchdEditorViews, ADeleteInOneViewIsGoneFromEveryView) {
    struct {
        int type;
        std::optional<int> answer;  // to the question, when one comes
        bool gone;
    } const cases[] = {
        {1, QMessageBox::No, false},
        {1, QMessageBox::Yes, true},
        {0, std::nullopt, true},  // runs once: no question
    };
    for (const auto& c : cases) {
        ViewsBase v;
        v.StartWith({Entry(c.type, D(2026, 3, 4, 8, 0)), Entry(0, D(2026, 3, 4, 15, 0), u"Stop\r\n")});
        const TDateTime x = D(2026, 3, 4);
        const size_t before = v.ItemsShownEverywhere(x);
        EXPECT_EQ(before, c.type == 1 ? 9u : 6u);  // the daily one runs on four days of the week
        v.ShowPage(0, x);
        QTableWidgetItem* it = v.DayItemAt(16);
        ASSERT_NE(it, nullptr);
        v.ed.w->day->setCurrentItem(it);
        // Deleting a repeating entry asks Yes/No first, while a one-off is deleted without asking.
        if (c.answer) v.hook.Answer(Answer(*c.answer));
        QTest::keyClick(v.ed.w->day, Qt::Key_Delete);
        EXPECT_EQ(v.hook.Pending(), 0u);
        EXPECT_EQ(v.hook.Shown().size(), c.answer ? 1u : 0u);
        EXPECT_EQ(v.ed.mgr.Items.size(), c.gone ? 1u : 2u) << c.type;
        EXPECT_EQ(v.ItemsShownEverywhere(x), c.gone ? 3u : before) << c.type;
        if (c.type == 1) {  // the other days of the daily entry as well
            // x + 5 is the following Monday, where only the daily entry could appear.
            EXPECT_EQ(v.ItemsShownEverywhere(x + 5) == 0, c.gone);
        }
    }
}

// A first layout that shows every row clamps the scroll bar to 0; the day must still open
// at 08:00, and a row the user scrolled to must stay.
TEST_F(Views, TheDayPlannerOpensAtEightWhateverItsFirstLayout) {
    // Row 16 is 08:00. The 2400-pixel height is the layout that shows every row, and the last
    // resize checks that the user's row 10 survives.
    StartWith({});
    ed.w->pages->setCurrentIndex(0);
    EXPECT_EQ(ed.w->DayTopRow(), 16);
    ed.w->resize(ed.w->width(), 2400);
    // processEvents lets the resize and its layout run before the row is read.
    QApplication::processEvents();
    ed.w->resize(ed.w->width(), 600);
    QApplication::processEvents();
    EXPECT_EQ(ed.w->DayTopRow(), 16);
    ed.w->day->verticalScrollBar()->setValue(10);
    ed.w->resize(ed.w->width(), 610);
    QApplication::processEvents();
    EXPECT_EQ(ed.w->DayTopRow(), 10);
}

// Next and previous move the day view one day and keep its top row, the week view seven days, and
// the month view one calendar month: from 31 January the next month is February, not an overflow
// into March.
TEST_F(Views, NavigationMovesByItsViewAndCarriesTheScrolledTime) {
    StartWith({});
    ShowPage(0, D(2026, 3, 4));
    ed.w->SetDayTopRow(20);
    QTest::mouseClick(ed.w->findChild<QPushButton*>(QStringLiteral("dayNext")), Qt::LeftButton);
    EXPECT_EQ(ed.w->Shown().start, D(2026, 3, 5));
    EXPECT_EQ(ed.w->DayTopRow(), 20);
    EXPECT_EQ(ed.w->dayHeader->text(), QStringLiteral("2026-03-05"));
    EXPECT_EQ(ed.w->calendar->selectedDate(), QDate(2026, 3, 5));
    QTest::mouseClick(ed.w->findChild<QPushButton*>(QStringLiteral("dayPrev")), Qt::LeftButton);
    QTest::mouseClick(ed.w->findChild<QPushButton*>(QStringLiteral("dayPrev")), Qt::LeftButton);
    EXPECT_EQ(ed.w->Shown().start, D(2026, 3, 3));
    EXPECT_EQ(ed.w->DayTopRow(), 20);

    ShowPage(1, D(2026, 3, 4));
    EXPECT_EQ(ed.w->weekHeader->text(), QStringLiteral("2026-03-01 至 2026-03-07"));
    QTest::mouseClick(ed.w->findChild<QPushButton*>(QStringLiteral("weekNext")), Qt::LeftButton);
    EXPECT_EQ(ed.w->Shown().start, D(2026, 3, 8));
    EXPECT_EQ(ed.w->Shown().end, D(2026, 3, 15));
    // The status names the last shown day, 2026-03-14, one before the exclusive end 2026-03-15.
    EXPECT_EQ(ed.w->status->text(), QStringLiteral("按周显示： 2026-03-08 至 2026-03-14"));

    ShowPage(2, D(2026, 1, 31));
    QTest::mouseClick(ed.w->findChild<QPushButton*>(QStringLiteral("btnMonthNext")), Qt::LeftButton);
    EXPECT_EQ(ed.w->Shown().start, D(2026, 2, 1));
    EXPECT_EQ(ed.w->Shown().end, D(2026, 3, 1));
    EXPECT_EQ(ed.w->status->text(), QStringLiteral("按月显示： 2026年2月"));
}

// --- the entry editor ---

struct ItemEdit : ::testing::Test {
    // The dialog edits entries against this manager, whose two script names fill the script
    // choices.
    TNdSchdMgr mgr;
    TfrmSchdItemEdit dlg{mgr};
    DialogHook hook;
    ItemEdit() { mgr.Scripts = {u"Start", u"Stop"}; }
    // Dialogs reach the hook as QDialog; Of casts back to the entry editor to reach its fields.
    static TfrmSchdItemEdit& Of(QDialog& d) { return static_cast<TfrmSchdItemEdit&>(d); }
};

// Types 0 to 6 open on pages 0, 1, 2, 3, 3, 4, 4. The end panel is hidden only for the one-off,
// and "no end" is ticked when tmEnd is 0.
TEST_F(ItemEdit, EachPageShowsItsRuleAndReadsItBack) {
    auto with = [](TSchdItem e, int x, int y, int w) {
        e.ParamX = x;
        e.ParamY = y;
        e.ParamW = w;
        return e;
    };
    struct {
        TSchdItem e;
        int page;
    } const cases[] = {
        {Entry(0, D(2026, 3, 2, 8, 30)), 0},
        {with(Entry(1, D(2026, 3, 2, 8, 30), u"Start\r\n", D(2026, 6, 1, 17, 0)), 3, 1, 1), 1},
        {with(Entry(2, D(2026, 3, 2, 8, 30)), 2, 0x2A, 1), 2},
        {with(Entry(3, D(2026, 3, 15, 8, 30)), 2, 15, 1), 3},
        {with(Entry(4, D(2026, 3, 1, 8, 30)), 3, 4, 7), 3},
        {with(Entry(5, D(2026, 3, 15, 8, 30)), 3, 15, 1), 4},
        {with(Entry(6, D(2026, 11, 1, 8, 30), u"Start\r\nStop\r\n"), 11, 2, 8), 4},
    };
    for (const auto& c : cases) {
        TSchdItem e = c.e;
        hook.Answer([&c](QDialog& d) {
            EXPECT_EQ(Of(d).pages->currentIndex(), c.page) << c.e.Type;
            EXPECT_EQ(Of(d).pnlEnd->isVisible(), c.e.Type != 0);
            EXPECT_EQ(Of(d).chkNoEnd->isChecked(), c.e.tmEnd == 0);
            Of(d).btnOk->click();
        });
        ASSERT_TRUE(dlg.EditItem(e)) << c.e.Type;
        EXPECT_EQ(e.Type, c.e.Type);
        // After OK, parameters the page does not use are zeroed: all three for type 0, ParamY for
        // types below 2, and ParamW except for types 4 and 6.
        EXPECT_EQ(e.ParamX, c.e.Type == 0 ? 0 : c.e.ParamX) << c.e.Type;
        EXPECT_EQ(e.ParamY, c.e.Type < 2 ? 0 : c.e.ParamY) << c.e.Type;
        EXPECT_EQ(e.ParamW, c.e.Type == 4 || c.e.Type == 6 ? c.e.ParamW : 0) << c.e.Type;
        EXPECT_NEAR(e.tmStart, c.e.tmStart, 1e-6) << c.e.Type;
        EXPECT_NEAR(e.tmEnd, c.e.tmEnd, 1e-6) << c.e.Type;
        EXPECT_EQ(ToUtf8(e.ScriptText()), ToUtf8(c.e.ScriptText()));
    }
}

// Switching the month rule keeps the interval 4 but resets the weekday choice to the first Monday,
// which makes the working type 4; cancelling leaves the entry as it was.
TEST_F(ItemEdit, AChangedPageShowsTheResetRule) {
    TSchdItem monthly = Entry(3, D(2026, 3, 15, 8, 0));
    monthly.ParamX = 4;
    monthly.ParamY = 15;
    hook.Answer([](QDialog& d) {
        Of(d).rbMonth2->click();
        EXPECT_EQ(Of(d).spMonths2->value(), 4);  // the interval stays
        EXPECT_EQ(Of(d).cbMonthWhich->currentText(), QStringLiteral("第一个"));
        EXPECT_EQ(Of(d).cbMonthKind->currentText(), QStringLiteral("星期一"));
        EXPECT_EQ(Of(d).Working().Type, 4);
        d.reject();
    });
    EXPECT_FALSE(dlg.EditItem(monthly));
    EXPECT_EQ(monthly.Type, 3);  // a cancelled edit changes nothing

    TSchdItem daily = Entry(1, D(2026, 3, 15, 8, 0));
    daily.ParamX = 9;
    // Moving a daily entry to the yearly page 4 starts at month 1, day 1 with the first yearly
    // rule; the end panel shows there and hides on the one-off page 0.
    hook.Answer([](QDialog& d) {
        Of(d).pages->setCurrentIndex(4);
        EXPECT_TRUE(Of(d).rbYear1->isChecked());
        EXPECT_EQ(Of(d).spYearMonth1->value(), 1);
        EXPECT_EQ(Of(d).spYearDay->value(), 1);
        EXPECT_TRUE(Of(d).pnlEnd->isVisible());
        Of(d).pages->setCurrentIndex(0);
        EXPECT_FALSE(Of(d).pnlEnd->isVisible());
        d.reject();
    });
    EXPECT_FALSE(dlg.EditItem(daily));
    EXPECT_EQ(daily.ParamX, 9);
}

// Setting row 0 to index 0 empties it, so that row is dropped from the script, and a new row
// defaults to the first name, Start, giving "Stop\r\nStart\r\n".
TEST_F(ItemEdit, ScriptRows) {
    TSchdItem e = Entry(0, D(2026, 3, 2, 8, 0), u"Start\r\nStop\r\n");
    hook.Answer([](QDialog& d) {
        ASSERT_EQ(Of(d).grdScripts->rowCount(), 2);
        Of(d).ScriptCell(0)->setCurrentIndex(0);  // "(无)"
        Of(d).AddScriptRow();
        EXPECT_EQ(Of(d).ScriptCell(2)->currentText(), QStringLiteral("Start"));
        Of(d).btnOk->click();
    });
    ASSERT_TRUE(dlg.EditItem(e));
    EXPECT_EQ(ToUtf8(e.ScriptText()), "Stop\r\nStart\r\n");

    mgr.Scripts.clear();  // no names: a new row stays empty and is an empty line
    TSchdItem n = Entry(0, D(2026, 3, 2, 8, 0), u"");
    hook.Answer([](QDialog& d) {
        EXPECT_EQ(Of(d).grdScripts->rowCount(), 1);
        Of(d).btnOk->click();
    });
    ASSERT_TRUE(dlg.EditItem(n));
    // An entry with no script still opens with one row, and that empty row is saved as a single
    // CRLF.
    EXPECT_EQ(ToUtf8(n.ScriptText()), "\r\n");
}

// A failed OK shows a box and keeps the editor open; the test then rejects it, and the entry must
// keep every checked field. The end must be strictly later than the start, so 08:00 to 08:00 fails
// too.
TEST_F(ItemEdit, AConfirmationThatFailsKeepsTheDialogAndTheEntry) {
    struct {
        const char* what;
        TSchdItem e;
        std::function<void(TfrmSchdItemEdit&)> change;
        const char* message;  // nullptr: accepted
    } const cases[] = {
        {"end before start", Entry(1, D(2026, 3, 2, 8, 0), u"Start\r\n", D(2026, 4, 1, 8, 0)),
         [](TfrmSchdItemEdit& d) {
             d.dtEnd->setDate(QDate(2026, 3, 2));
             d.cbEndTime->setEditText(QStringLiteral("07:00"));
         },
         "任务结束时间必须晚于任务开始时间"},
        {"end at start", Entry(1, D(2026, 3, 2, 8, 0), u"Start\r\n", D(2026, 4, 1, 8, 0)),
         [](TfrmSchdItemEdit& d) {
             d.dtEnd->setDate(QDate(2026, 3, 2));
             d.cbEndTime->setEditText(QStringLiteral("08:00"));
         },
         "任务结束时间必须晚于任务开始时间"},
        {"no time", Entry(0, D(2026, 3, 2, 8, 0)), [](TfrmSchdItemEdit& d) { d.cbStartTime->setEditText(QStringLiteral("8:7x")); },
         "is not a valid time"},
        {"no such day", Entry(5, D(2026, 3, 15, 8, 0)),
         [](TfrmSchdItemEdit& d) {
             // February 30 does not exist, so the yearly date cannot be encoded.
             d.spYearMonth1->setValue(2);
             d.spYearDay->setValue(30);
         },
         "Invalid argument to date encode"},
        {"30 March from February", Entry(1, D(2026, 2, 10, 8, 0)),
         [](TfrmSchdItemEdit& d) {
             // From 10 February, choosing yearly on 30 March moves the start to 2026-03-30 and
             // keeps its time of 08:00.
             d.pages->setCurrentIndex(4);
             d.spYearMonth1->setValue(3);
             d.spYearDay->setValue(30);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        TSchdItem e = c.e;
        const TSchdItem before = e;
        // c is captured by reference; the lambda only runs inside EditItem during this iteration.
        hook.Answer([&c](QDialog& d) {
            c.change(Of(d));
            Of(d).btnOk->click();
        });
        if (c.message) {
            // Queued after the editor: an Accept for the message box, then a check that the editor
            // is still visible before rejecting it.
            hook.Answer(Accept());
            hook.Answer([](QDialog& d) {
                EXPECT_TRUE(d.isVisible());  // still open after the message
                d.reject();
            });
        }
        const size_t shown = hook.Shown().size();
        EXPECT_EQ(dlg.EditItem(e), c.message == nullptr) << c.what;
        if (c.message) {
            ASSERT_GT(hook.Shown().size(), shown + 1) << c.what;
            // Shown[shown] is the editor itself, so the message box is the entry after it.
            EXPECT_NE(ToUtf8(hook.Shown()[shown + 1].text).find(c.message), std::string::npos) << c.what;
            EXPECT_EQ(e.tmStart, before.tmStart) << c.what;
            EXPECT_EQ(e.tmEnd, before.tmEnd) << c.what;
            EXPECT_EQ(e.Type, before.Type) << c.what;
            EXPECT_EQ(e.ParamX, before.ParamX) << c.what;
        } else {
            EXPECT_EQ(e.Type, 5);
            EXPECT_EQ(e.tmStart, D(2026, 3, 30, 8, 0)) << c.what;
        }
    }
}

// --- holidays ---

TEST_F(Views, HolidayCellsAreChecked) {
    // The add button appends one holiday. A refused date restores the holiday's stored date in its
    // full form, and an empty or 0 count shows and stores 1.
    StartWith({});
    ed.w->findChild<QPushButton*>(QStringLiteral("btnHolidayAdd"))->click();
    ASSERT_EQ(ed.mgr.Holidays.size(), 1u);
    struct {
        int column;
        const char* typed;
        const char* shown;
        TDateTime start;
        double len;
    } const cases[] = {
        {0, "11-6-1", "11-6-1", D(2011, 6, 1), 1},
        {0, "2011/6/2", "2011-06-01", D(2011, 6, 1), 1},  // refused: the holiday's own date comes back
        {0, "1999-1-1", "2011-06-01", D(2011, 6, 1), 1},
        {1, "5", "5", D(2011, 6, 1), 5},
        {1, "0", "1", D(2011, 6, 1), 1},
        {1, "", "1", D(2011, 6, 1), 1},
    };
    for (const auto& c : cases) {
        // Setting the text goes through the grid's cell check, so the cell and the stored holiday
        // are compared right after.
        ed.w->holidays->item(0, c.column)->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(ed.w->holidays->item(0, c.column)->text(), QString::fromUtf8(c.shown)) << c.typed;
        ASSERT_EQ(ed.mgr.Holidays.size(), 1u);
        EXPECT_EQ(ed.mgr.Holidays[0].tmStart, c.start) << c.typed;
        EXPECT_EQ(ed.mgr.Holidays[0].tmLen, c.len) << c.typed;
    }
    ShowPage(2, D(2011, 6, 1));
    // With one day, the star marks only 2011-06-01; isVisibleTo checks against the month widget
    // rather than the window's own visibility.
    EXPECT_TRUE(ed.w->MonthDayOf(D(2011, 6, 1))->imgStar->isVisibleTo(ed.w->month));
    EXPECT_FALSE(ed.w->MonthDayOf(D(2011, 6, 2))->imgStar->isVisibleTo(ed.w->month));
}

// A quoted name with a comma and doubled quotes is unquoted, a 0 count becomes 1, and the grid
// shows 11-6-1 as 2011-06-01.
TEST_F(Views, HolidayImportAndExport) {
    StartWith({});
    const std::string good = ed.dir.Write("good.csv", "起始日期,天数,名称\r\n2026-10-01,7,\"国庆, \"\"黄金\"\"周\"\r\n11-6-1,0,x\r\n");
    ed.w->ImportHolidays(QString::fromStdString(good));
    ASSERT_EQ(ed.mgr.Holidays.size(), 2u);
    EXPECT_EQ(ToUtf8(ed.mgr.Holidays[0].Name), "国庆, \"黄金\"周");
    EXPECT_EQ(ed.w->holidays->item(1, 0)->text(), QStringLiteral("2011-06-01"));

    const std::string bad = ed.dir.Write("bad.csv", "起始日期,天数,名称\r\n2026-10-01,7,a\r\n2026/02/01,1,b\r\n");
    const std::string header = ed.dir.Write("header.csv", "名称,天数\r\n");
    // A bad row's message names its row, date and count, and a bad header's message shows the
    // file's text; neither import changes the two holidays.
    hook.Answer(Accept());
    ed.w->ImportHolidays(QString::fromStdString(bad));
    hook.Answer(Accept());
    ed.w->ImportHolidays(QString::fromStdString(header));
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(ToUtf8(hook.Shown()[0].text), "第[2]行, 日期[2026/02/01], 假期天数[1]");
    EXPECT_EQ(ToUtf8(hook.Shown()[0].caption), "文件格式错误!");
    EXPECT_EQ(ToUtf8(hook.Shown()[1].text), header);
    EXPECT_EQ(ed.mgr.Holidays.size(), 2u);  // unchanged

    const std::string out = ed.dir.File("out.csv");
    ed.w->ExportHolidays(QString::fromStdString(out));
    // Python's csv module reads the export with utf-8-sig, which drops the byte-order mark, and
    // with newline='' so quoted line breaks stay intact; exit 0 means the rows match.
    const std::string check =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
        "want=[['起始日期','天数','名称'],['2026-10-01','7','国庆, \"黄金\"周'],['2011-06-01','1','x']]\n"
        "sys.exit(0 if rows==want else 1)\n";
    const std::string script = ed.dir.Write("check.py", check);
    EXPECT_EQ(RunProgram({"python3", script, out}, std::chrono::seconds(30)), 0);
    ed.mgr.Holidays.clear();
    // Importing the exported file after clearing gives back both holidays.
    ed.w->ImportHolidays(QString::fromStdString(out));
    EXPECT_EQ(ed.mgr.Holidays.size(), 2u);
}

}  // namespace
}  // namespace nd::schdedit::test
