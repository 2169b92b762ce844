/*
 * Main window of the schedule editor. It shows the manager's entries four ways: day, week and
 * month planner pages, plus a grid tab listing every entry; a side panel holds a calendar and the
 * editable holiday table. FirstActivate must run before anything is saved: it picks and loads the
 * file, checks the password, and may reload the script list. Each rebuild asks EnumItem for the
 * occurrences in period_, and every shown cell keeps its entry's address in kItemRole and the
 * occurrence time in kTimeRole, which the edit, delete and new handlers read back. Writes go
 * through WriteSchedule, which compares the file on disk with a snapshot taken at load or save
 * time.
 */
#include "TfrmSchdMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "SchdQt.h"
#include "TfrmSchdItemEdit.h"
#include "TfrmSchdPassword.h"
#include "nd/codepage.h"
#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/ipc/channel.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::schdedit {

using nd::ui::FromQ;
using nd::ui::ToQ;

namespace {

// Caption of the error boxes that ImportHolidays shows for an unreadable or malformed file.
const QString kFileCaption = QStringLiteral("文件格式错误!");

// Rejoins whatever SplitLines yields with single '\n', so a script becomes one multi-line cell
// text; the month view and printing later swap the '\n' for spaces.
QString Lines(const UString& script) {
    QStringList l;
    for (const UString& s : SplitLines(script)) l << ToQ(s);
    return l.join(QLatin1Char('\n'));
}

// The calendar draws each day's number 4 pixels from the cell's left edge.
class TPlannerCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    // Only the selection fill and the day number are drawn; days of the neighbouring months get
    // the disabled text colour. save/restore keeps this cell's pen from carrying over to the next
    // one.
    void paintCell(QPainter* p, const QRect& rect, QDate date) const override {
        p->save();
        if (date == selectedDate()) p->fillRect(rect, palette().highlight());
        if (date.month() != monthShown()) p->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p->drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(date.day()));
        p->restore();
    }
};

// The holiday grid's editors: a date picker, whole days, a name of at most 255 characters.
class THolidayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Column 0 gets a calendar-popup date picker. Column 1 accepts zero to six digits, matching
    // the six characters ReadHolidays passes to stoi. Any other column takes up to 255 characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (i.column() == 0) {
            auto* d = new QDateEdit(parent);
            d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
            d->setCalendarPopup(true);
            return d;
        }
        auto* e = new QLineEdit(parent);
        if (i.column() == 1)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), e));
        else
            e->setMaxLength(255);
        (void)o;
        return e;
    }
    // The cell text is parsed with ReadGridDate; a result of 0.0 is taken as no date, and the
    // picker starts at today.
    void setEditorData(QWidget* editor, const QModelIndex& i) const override {
        if (auto* d = qobject_cast<QDateEdit*>(editor)) {
            const TDateTime t = ReadGridDate(FromQ(i.data().toString()));
            d->setDate(t == 0.0 ? QDate::currentDate() : ToQDate(t));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, i);
    }
    // The date goes back as yyyy-MM-dd text. This fires itemChanged, so OnHolidayEdited checks and
    // stores it like a typed value.
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* d = qobject_cast<QDateEdit*>(editor)) {
            m->setData(i, d->date().toString(QStringLiteral("yyyy-MM-dd")));
            return;
        }
        QStyledItemDelegate::setModelData(editor, m, i);
    }
};

// Per-item scrolling makes the vertical scroll bar value a row index, which DayTopRow,
// SetDayTopRow and StepDay depend on. Editing is off: double-clicks open the entry editor instead.
QTableWidget* Planner(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setWordWrap(true);
    return t;
}

QPushButton* NavButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A planner's header: previous, the shown period, next.
QHBoxLayout* NavRow(QWidget* page, const char* name, QLabel** header, QPushButton** prev, QPushButton** next) {
    // The header label gets stretch factor 1, so the two buttons stay at the row's edges. Object
    // names are the given name plus "Prev", "Next" and "Header".
    auto* h = new QHBoxLayout;
    *prev = NavButton(page, (std::string(name) + "Prev").c_str(), QStringLiteral("<"));
    *next = NavButton(page, (std::string(name) + "Next").c_str(), QStringLiteral(">"));
    *header = new QLabel(page);
    (*header)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Header"));
    (*header)->setAlignment(Qt::AlignCenter);
    h->addWidget(*prev);
    h->addWidget(*header, 1);
    h->addWidget(*next);
    return h;
}

// The file dialogs: the platform's own would not go through the dialog hook.
QString AskFile(QWidget* parent, const char* name, const QString& title, const QString& filter, const QString& suffix,
                bool save, const QString& file = QString()) {
    // Returns an empty string when the dialog is cancelled or nothing is selected; every caller
    // treats empty as "do nothing".
    QFileDialog dlg(parent, title);
    dlg.setObjectName(QString::fromLatin1(name));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Its own overwrite question would not go through the hook; the callers decide.
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    dlg.setNameFilter(filter);
    // QFileDialog appends the default suffix when the typed name has none.
    dlg.setDefaultSuffix(suffix);
    if (!file.isEmpty()) dlg.selectFile(file);
    if (nd::ui::ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

const QString kSchdFilter = QStringLiteral("排程文件(AppSchedule.schd) (*.schd)");

}  // namespace

// The day-number header and the star are parented to the surrounding cell, not to the list, so
// BuildMonthPage can lay them out above the list. The star stays hidden until FillPlanner finds
// the date is a holiday.
TMonthDay::TMonthDay(QWidget* parent) : QListWidget(parent) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header = new QLabel(parent);
    imgStar = new QLabel(QStringLiteral("★"), parent);
    imgStar->setObjectName(QStringLiteral("ImgStar"));
    imgStar->hide();
}

// A double-click on empty space runs onEmptyDoubleClick, which BuildMonthPage sets to create an
// entry on that day. A double-click on an item falls through to the default handling, so
// itemDoubleClicked fires.
void TMonthDay::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!itemAt(e->position().toPoint()) && onEmptyDoubleClick) {
        onEmptyDoubleClick();
        return;
    }
    QListWidget::mouseDoubleClickEvent(e);
}

// The tab order fixes the meaning of the tab indices. Tabs 0 to 2 become ViewMode values in
// OnPageChanged, and tab 3 is the grid that ShowGridPage and OnPageChanged test for. The item
// editor and password dialogs are created once here and reused.
TfrmSchdMain::TfrmSchdMain(TNdSchdMgr& mgr, std::vector<UString> args, QWidget* parent)
    : QMainWindow(parent), mgr_(mgr), args_(std::move(args)) {
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(kAppCaption);
    setMinimumSize(600, 400);
    resize(900, 600);
    // Centres the window in the primary screen's available area, if there is one.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

    auto* central = new QSplitter(this);
    pages = new QTabWidget(central);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(BuildDayPage(), QStringLiteral("按日显示"));
    pages->addTab(BuildWeekPage(), QStringLiteral("按周显示"));
    pages->addTab(BuildMonthPage(), QStringLiteral("按月显示"));
    grid = new QTableWidget(0, 6, pages);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("起始日期"), QStringLiteral("重复类型"),
                                     QStringLiteral("假期"), QStringLiteral("延迟"), QStringLiteral("脚本")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    pages->addTab(grid, QStringLiteral("显示排程项"));
    pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* side = new QWidget(central);
    BuildSide(side);
    central->addWidget(pages);
    central->addWidget(side);
    central->setStretchFactor(0, 1);
    setCentralWidget(central);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(status, 1);
    BuildMenus();

    itemEdit_ = new TfrmSchdItemEdit(mgr_, this);
    password_ = new TfrmSchdPassword(this);

    connect(pages, &QTabWidget::currentChanged, this, [this](int i) { OnPageChanged(i); });
    connect(pages->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu m;
        QAction* n = m.addAction(QStringLiteral("新建"));
        // The tab bar's only menu action creates an entry at the current time passed through
        // SlotOf.
        if (m.exec(pages->tabBar()->mapToGlobal(pos)) == n) NewItemAt(SlotOf(NowDateTime()));
    });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // Grid row i stands for mgr_.Items[i], because FillGrid writes the rows in Items order;
        // the bound check covers rows that no longer match.
        if (row >= 0 && size_t(row) < mgr_.Items.size()) EditEntry(mgr_.Items[size_t(row)].get());
    });
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { GridMenu(pos); });

    pages->setCurrentIndex(0);
    // Row 16 is 08:00, since each day row is 30 minutes. period_ is only computed here; the views
    // are first filled by ShowPeriod in FirstActivate.
    SetDayTopRow(16);
    calendar->setSelectedDate(QDate::currentDate());
    period_ = PeriodOf(mode_, DateOf(NowDateTime()));
}

TfrmSchdMain::~TfrmSchdMain() = default;

QWidget* TfrmSchdMain::BuildDayPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QPushButton *prev, *next;
    v->addLayout(NavRow(page, "day", &dayHeader, &prev, &next));
    day = Planner(page, "day");
    day->setRowCount(kDayRows);
    day->setColumnCount(1);
    QStringList rows;
    // Row i is labelled i/2 hours and (i%2)*30 minutes, e.g. row 17 is "08:30".
    for (int i = 0; i < kDayRows; ++i) rows << QString::asprintf("%02d:%02d", i / 2, (i % 2) * 30);
    day->setVerticalHeaderLabels(rows);
    // While the window is laid out the visible rows change and a too small range clamps the
    // wanted top row away; it is put back until the rows are scrolled on purpose.
    connect(day->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (pendingTop_ >= 0 && max >= pendingTop_) day->verticalScrollBar()->setValue(pendingTop_);
    });
    connect(day->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Only a move away from pendingTop_, while the range can already hold it, counts as the
        // user's own scroll. A value clamped during layout (maximum below pendingTop_) keeps the
        // row pending. -1 means nothing is pending.
        if (pendingTop_ >= 0 && v != pendingTop_ && day->verticalScrollBar()->maximum() >= pendingTop_) pendingTop_ = -1;
    });
    day->horizontalHeader()->hide();
    day->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The filter gives the planner the Delete key handling in eventFilter.
    day->installEventFilter(this);
    v->addWidget(day);
    connect(prev, &QPushButton::clicked, this, [this] { StepDay(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepDay(1); });
    connect(day, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { OnPlannerDoubleClick(day, r, c); });
    connect(day, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PlannerMenu(day, p); });
    return page;
}

QWidget* TfrmSchdMain::BuildWeekPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QPushButton *prev, *next;
    v->addLayout(NavRow(page, "week", &weekHeader, &prev, &next));
    week = Planner(page, "week");
    week->setColumnCount(kWeekColumns);
    week->setRowCount(1);
    week->verticalHeader()->hide();
    week->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    week->installEventFilter(this);
    v->addWidget(week);
    connect(prev, &QPushButton::clicked, this, [this] { StepWeek(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepWeek(1); });
    connect(week, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { OnPlannerDoubleClick(week, r, c); });
    connect(week, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PlannerMenu(week, p); });
    return page;
}

QWidget* TfrmSchdMain::BuildMonthPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* h = new QHBoxLayout;
    // "<<" and ">>" step twelve months, "<" and ">" step one, all through StepMonth.
    auto* prevY = NavButton(page, "btnYearPrev", QStringLiteral("<<"));
    auto* prev = NavButton(page, "btnMonthPrev", QStringLiteral("<"));
    auto* next = NavButton(page, "btnMonthNext", QStringLiteral(">"));
    auto* nextY = NavButton(page, "btnYearNext", QStringLiteral(">>"));
    monthHeader = new QLabel(page);
    monthHeader->setObjectName(QStringLiteral("monthHeader"));
    monthHeader->setAlignment(Qt::AlignCenter);
    h->addWidget(prevY);
    h->addWidget(prev);
    h->addWidget(monthHeader, 1);
    h->addWidget(next);
    h->addWidget(nextY);
    v->addLayout(h);
    month = new QWidget(page);
    month->setObjectName(QStringLiteral("month"));
    month->setAutoFillBackground(true);
    auto* g = new QGridLayout(month);
    g->setSpacing(1);
    const char16_t* names[7] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    for (int c = 0; c < 7; ++c) {
        auto* l = new QLabel(ToQ(names[c]), month);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, c);
    }
    // 42 cells make six weeks of seven days. Grid row 0 holds the weekday names, so cell i sits at
    // row 1+i/7, column i%7. monthDays_ keeps this order, which FillPlanner and PaintMonth index
    // by i.
    for (int i = 0; i < 42; ++i) {
        auto* cell = new QWidget(month);
        auto* cv = new QVBoxLayout(cell);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(0);
        auto* d = new TMonthDay(cell);
        auto* hh = new QHBoxLayout;
        hh->addWidget(d->header);
        hh->addStretch();
        hh->addWidget(d->imgStar);
        cv->addLayout(hh);
        cv->addWidget(d);
        g->addWidget(cell, 1 + i / 7, i % 7);
        monthDays_.push_back(d);
        // A new entry from an empty day starts at noon (+0.5 day) of that cell's date.
        d->onEmptyDoubleClick = [this, d] { NewItemAt(d->date + 0.5); };
        // The address was stored as an integer in kItemRole by FillPlanner; an item without it
        // reads as 0, which EditEntry ignores.
        connect(d, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
            EditEntry(reinterpret_cast<TSchdItem*>(it->data(kItemRole).toULongLong()));
        });
        connect(d, &QWidget::customContextMenuRequested, this, [this, d](const QPoint& p) { MonthMenu(d, p); });
        d->installEventFilter(this);
    }
    v->addWidget(month, 1);
    connect(prevY, &QPushButton::clicked, this, [this] { StepMonth(-12); });
    connect(prev, &QPushButton::clicked, this, [this] { StepMonth(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepMonth(1); });
    connect(nextY, &QPushButton::clicked, this, [this] { StepMonth(12); });
    return page;
}

void TfrmSchdMain::BuildSide(QWidget* side) {
    auto* v = new QVBoxLayout(side);
    calendar = new TPlannerCalendar(side);
    calendar->setObjectName(QStringLiteral("calendar"));
    v->addWidget(calendar);
    holidays = new QTableWidget(0, 3, side);
    holidays->setObjectName(QStringLiteral("holidays"));
    holidays->setHorizontalHeaderLabels({QStringLiteral("起始日期"), QStringLiteral("天数"), QStringLiteral("名称")});
    holidays->setItemDelegate(new THolidayDelegate(holidays));
    holidays->setSelectionBehavior(QAbstractItemView::SelectRows);
    holidays->setSelectionMode(QAbstractItemView::SingleSelection);
    holidays->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(holidays, 1);
    auto* h = new QHBoxLayout;
    auto* add = NavButton(side, "btnHolidayAdd", QStringLiteral("添加"));
    auto* del = NavButton(side, "btnHolidayDel", QStringLiteral("删除"));
    h->addWidget(add);
    h->addWidget(del);
    v->addLayout(h);
    // Only activated (a double-click or Enter on a date) moves the views. A plain change of
    // selection does not, and ShowPeriod sets the selection with signals blocked.
    connect(calendar, &QCalendarWidget::activated, this, [this](QDate d) { ShowPeriod(FromQDate(d)); });
    connect(holidays, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) { OnHolidayEdited(it); });
    // The table is read first, so edits not yet stored survive. Then a one-day holiday starting
    // today is appended, and the table and views are refilled.
    connect(add, &QPushButton::clicked, this, [this] {
        THolidayItem h;
        h.tmStart = DateOf(NowDateTime());
        h.tmLen = 1;
        ReadHolidays();
        mgr_.Holidays.push_back(h);
        FillHolidays();
        Rebuild();
    });
    // The table is treated as the source: the row is removed there and mgr_.Holidays is rebuilt
    // from what is left.
    connect(del, &QPushButton::clicked, this, [this] {
        const int r = holidays->currentRow();
        if (r < 0 || r >= holidays->rowCount()) return;
        holidays->removeRow(r);
        ReadHolidays();
        Rebuild();
    });
}

void TfrmSchdMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    // Adds an action to the File menu, giving it a shortcut only when the key sequence is not
    // empty.
    auto act = [this, file](const QString& text, QKeySequence key, auto fn) {
        QAction* a = file->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    act(QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCommand(); });
    QAction* compile = act(QStringLiteral("编译排程"), QKeySequence(), [this] { Compile(); });
    compile->setVisible(false);
    // A hidden menu entry takes no key, so the key has its own shortcut.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9), this);
    connect(key, &QShortcut::activated, this, [this] { Compile(); });
    file->addSeparator();
    act(QStringLiteral("导入假期定义"), QKeySequence(), [this] { OnImport(); });
    act(QStringLiteral("导出假期定义"), QKeySequence(), [this] { OnExport(); });
    act(QStringLiteral("设置密码..."), QKeySequence(), [this] { SetPasswordCommand(); });
    file->addSeparator();
    act(QStringLiteral("设置打印机"), QKeySequence(), [this] { OnPrinterSetup(); });
    act(QStringLiteral("打印"), QKeySequence(), [this] { OnPrint(); });
    file->addSeparator();
    // Goes through close(), so closeEvent does the final write.
    act(QStringLiteral("退出系统"), QKeySequence(Qt::ALT | Qt::Key_F4), [this] { close(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    connect(help->addAction(QStringLiteral("关于(&A)")), &QAction::triggered, this, [this] { OnAbout(); });
}

// --- start and the file ---------------------------------------------------------------

bool TfrmSchdMain::FirstActivate() {
    // Runs its work once; later calls return true at once. It returns false when no file is chosen
    // or the password fails three times, and sets noSave_ so closing writes nothing.
    if (activated_) return true;
    activated_ = true;
    const CommandLine cl = ParseCommandLine(args_);
    UString path = cl.path;
    if (!path.empty()) {
        // With the reload flag, a path that does not exist yet is created by saving the current
        // state there. If it still does not exist, the path is dropped and the open dialog is
        // shown.
        if (!FileExists(PathFromU(path)) && cl.reload) {
            mgr_.FileName = path;
            mgr_.Save();
        }
        if (!FileExists(PathFromU(path))) path.clear();
    }
    if (path.empty()) {
        path = FromQ(AskFile(this, "dlgOpen", QStringLiteral("打开Nordalune排程文件"), kSchdFilter, QStringLiteral("schd"),
                             false, QStringLiteral("AppSchedule.schd")));
        if (path.empty()) {
            noSave_ = true;
            return false;
        }
    }
    mgr_.FileName = path;
    if (!mgr_.Load()) {
        // Whatever the file holds stays there: nothing is written to it from now on.
        loadFailed_ = true;
        ErrorBox(this, kAppCaption,
                 QStringLiteral("排程文件[%1]无法读取。该文件将保持不变，修改只能用“保存”另存为其他文件。").arg(ToQ(path)));
    } else {
        // The snapshot of the file's bytes is what FileChangedMeanwhile later compares against.
        Snapshot();
    }
    if (mgr_.HasPassword()) {
        bool ok = false;
        // Up to three tries, each failure followed by an error box.
        for (int i = 0; i < 3 && !ok; ++i) {
            ok = mgr_.CheckPassword(FromQ(password_->AskPassword()));
            if (!ok) ErrorBox(this, QStringLiteral("密码错误"), QStringLiteral("系统登录密码错误，请重新输入！"));
        }
        if (!ok) {
            noSave_ = true;
            return false;
        }
    }
    if (cl.reload) {
        mgr_.LoadScriptList();
        // explicitSave is false, so a file that failed to load is neither written nor offered for
        // Save As here.
        if (!loadFailed_) WriteSchedule(false);
    }
    FillHolidays();
    calendar->setSelectedDate(QDate::currentDate());
    ShowPeriod(NowDateTime());
    return true;
}

// haveImage_ becomes false when the file cannot be read, which turns the change check off.
void TfrmSchdMain::Snapshot() { haveImage_ = ReadWholeFile(PathFromU(mgr_.FileName), image_); }

// Without a snapshot, nothing counts as changed. If the file can no longer be read, it counts as
// changed only while it still exists, so a deleted file is simply written again. Otherwise the
// bytes are compared in full.
bool TfrmSchdMain::FileChangedMeanwhile() const {
    if (!haveImage_) return false;
    std::vector<uint8_t> now;
    if (!ReadWholeFile(PathFromU(mgr_.FileName), now)) return FileExists(PathFromU(mgr_.FileName));
    return now != image_;
}

bool TfrmSchdMain::WriteSchedule(bool explicitSave) {
    // After a failed load, only an explicit Save does anything, and then only through SaveAs.
    // Automatic writes from close or a reload request return false.
    if (loadFailed_) return explicitSave && SaveAs();
    if (FileChangedMeanwhile() &&
        !AskYes(this, QStringLiteral("排程文件[%1]在打开后已被修改（如编译或密码修改）。是否用当前内容覆盖它？")
                          .arg(ToQ(mgr_.FileName))))
        return false;
    if (!mgr_.Save()) return false;
    // A new snapshot after each write means later outside changes are measured from this write.
    Snapshot();
    return true;
}

// The chosen file may not be the one that failed to load, whether it is named the same way or,
// when both exist, resolves to the same file through ResolveExisting. If Save fails, FileName goes
// back to the old path. On success loadFailed_ is cleared, so later ordinary writes go to the new
// file.
bool TfrmSchdMain::SaveAs() {
    const UString path = FromQ(AskFile(this, "dlgSaveAs", QStringLiteral("另存为"), kSchdFilter, QStringLiteral("schd"), true));
    if (path.empty()) return false;
    const auto a = ResolveExisting(PathFromU(path));
    const auto b = ResolveExisting(PathFromU(mgr_.FileName));
    if (path == mgr_.FileName || (a && b && *a == *b)) {
        ErrorBox(this, kAppCaption, QStringLiteral("无法读取的排程文件不会被覆盖，请选择其他文件名。"));
        return false;
    }
    const UString old = mgr_.FileName;
    mgr_.FileName = path;
    if (!mgr_.Save()) {
        mgr_.FileName = old;
        return false;
    }
    loadFailed_ = false;
    Snapshot();
    return true;
}

bool TfrmSchdMain::SaveCommand() { return WriteSchedule(true); }

// A script-reload request rereads the script list and writes the file as an automatic save; a
// compile request runs the same check as Ctrl+F9.
void TfrmSchdMain::HandleRecord(const nd::ipc::Record& r) {
    if (r.message == WM_SCHD_RELOAD_SCRIPTS) {
        mgr_.LoadScriptList();
        WriteSchedule(false);
    } else if (r.message == WM_SCHD_COMPILE) {
        Compile();
    }
}

void TfrmSchdMain::closeEvent(QCloseEvent* e) {
    // closed_ makes sure the notice to the main frame and the final write happen once even if
    // close is requested again. The post waits at most 500 ms.
    if (!closed_) {
        closed_ = true;
        nd::ipc::PostRecord(kMainFrameClass, {WM_SCHD_EDITOR_CLOSED, 0, 0}, std::chrono::milliseconds(500));
        // Writes only after FirstActivate has run and did not give up. The close is accepted even
        // if that write is declined or fails.
        if (activated_ && !noSave_) WriteSchedule(false);
    }
    e->accept();
}

// --- the views ------------------------------------------------------------------------

void TfrmSchdMain::ShowPeriod(TDateTime x) {
    // The month case also keeps monthDate_, which StepMonth steps from and PrintTo uses as the
    // document name.
    period_ = PeriodOf(mode_, x);
    switch (mode_) {
    case ViewMode::Day:
        dayHeader->setText(ToQ(FormatDate(x)));
        status->setText(QStringLiteral("按日显示： ") + dayHeader->text());
        break;
    case ViewMode::Week:
        weekHeader->setText(ToQ(WeekHeader(period_)));
        status->setText(QStringLiteral("按周显示： ") + weekHeader->text());
        break;
    case ViewMode::Month:
        monthDate_ = x;
        monthHeader->setText(QStringLiteral("%1年%2月").arg(ToQDate(x).year()).arg(ToQDate(x).month()));
        status->setText(ToQ(MonthStatus(x)));
        break;
    }
    // The calendar follows the shown date with its signals blocked, and the earlier blocking state
    // is put back afterwards.
    const bool was = calendar->blockSignals(true);
    calendar->setSelectedDate(ToQDate(x));
    calendar->blockSignals(was);
    Rebuild();
}

void TfrmSchdMain::OnPageChanged(int index) {
    // Tab 3 is the grid; any other index becomes a ViewMode directly, so the tab order in the
    // constructor and the enum must agree.
    if (index == 3) {
        gridShown_ = true;
        Rebuild();
        return;
    }
    gridShown_ = false;
    mode_ = ViewMode(index);
    ShowPeriod(FromQDate(calendar->selectedDate()));
}

void TfrmSchdMain::ShowGridPage() {
    // setCurrentIndex emits currentChanged only when the tab actually changes, so gridShown_ is
    // also set here for the case where the grid tab is already shown.
    pages->setCurrentIndex(3);
    gridShown_ = true;
    status->setText(QStringLiteral("显示排程项"));
}

void TfrmSchdMain::Rebuild() {
    if (gridShown_)
        FillGrid();
    else
        FillPlanner();
}

// The row count follows Items, and existing cells are reused; new QTableWidgetItems are made only
// where a cell is still empty.
void TfrmSchdMain::FillGrid() {
    grid->setRowCount(int(mgr_.Items.size()));
    for (size_t i = 0; i < mgr_.Items.size(); ++i) {
        const TSchdItem& e = *mgr_.Items[i];
        const QStringList cells = {QString::number(i + 1), ToQ(FormatDate(e.tmStart) + u" " + FormatTime(e.tmStart)),
                                   ToQ(TNdSchdMgr::RecurrenceText(e)),
                                   e.UseHoliday ? QStringLiteral("是") : QStringLiteral("否"),
                                   e.DelayExec ? QStringLiteral("是") : QStringLiteral("否"), Lines(e.ScriptText())};
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* it = grid->item(int(i), c);
            if (!it) grid->setItem(int(i), c, it = new QTableWidgetItem);
            it->setText(cells[c]);
        }
    }
}

// Each occurrence EnumItem reports in period_ is kept with two times: SlotOf of the occurrence,
// which picks its cell, and the exact time, which goes on the item.
void TfrmSchdMain::FillPlanner() {
    struct Occ {
        TDateTime slot;
        TDateTime time;
        TSchdItem* entry;
    };
    std::vector<Occ> occ;
    mgr_.EnumItem(period_.start, period_.end, [&occ](int32_t, TDateTime t, const char16_t*, TSchdItem* e) {
        occ.push_back({SlotOf(t), t, e});
    });
    auto makeItem = [](const Occ& o) {
        auto* it = new QTableWidgetItem(Lines(o.entry->ScriptText()));
        // The entry address and occurrence time ride on the item; ItemEntry, the menus and
        // eventFilter read them back.
        it->setData(kItemRole, qulonglong(reinterpret_cast<uintptr_t>(o.entry)));
        it->setData(kTimeRole, o.time);
        it->setToolTip(ToQ(FormatDate(o.time) + u" " + FormatTime(o.time)));
        return it;
    };
    if (mode_ == ViewMode::Day || mode_ == ViewMode::Week) {
        QTableWidget* p = mode_ == ViewMode::Day ? day : week;
        const int cells = mode_ == ViewMode::Day ? kDayRows : kWeekColumns;
        // A day cell is 1/48 day (30 minutes); a week cell is half a day.
        const double per = mode_ == ViewMode::Day ? 1.0 / 48 : 0.5;
        std::vector<std::vector<const Occ*>> at(static_cast<size_t>(cells));
        for (const Occ& o : occ) {
            // k = floor((slot - start)/per + 1e-9). The epsilon keeps a slot that lies exactly on
            // a boundary from falling one cell short through rounding. Example: a day-view slot at
            // 08:30 gives 0.354167*48 = 17.0, so row 17. A week slot 2 days 14 hours after the
            // start gives 2.583/0.5 = 5.17, so column 5. Occurrences outside 0..cells-1 are
            // dropped.
            const int k = int(std::floor((o.slot - period_.start) / per + 1e-9));
            if (k >= 0 && k < cells) at[size_t(k)].push_back(&o);
        }
        // depth is the largest number of occurrences in one cell, at least 1. The day view widens
        // to that many columns and the week view deepens to that many rows, so occurrences sharing
        // a cell sit side by side.
        size_t depth = 1;
        for (const auto& a : at) depth = std::max(depth, a.size());
        // The top row is read before the contents and column count change, and restored through
        // SetDayTopRow afterwards, so a rebuild does not scroll the day view.
        const int top = DayTopRow();
        p->setUpdatesEnabled(false);
        p->clearContents();
        if (mode_ == ViewMode::Day) {
            p->setColumnCount(int(depth));
        } else {
            p->setRowCount(int(depth));
            QStringList hdr;
            // Column c shows the date start + c/2 (integer division); odd columns are afternoon,
            // even ones morning. For example, c=3 is day 1's afternoon.
            for (int c = 0; c < kWeekColumns; ++c)
                hdr << ToQ(FormatDate(period_.start + c / 2)) + (c % 2 ? QStringLiteral(" 下午") : QStringLiteral(" 上午"));
            p->setHorizontalHeaderLabels(hdr);
        }
        for (int k = 0; k < cells; ++k)
            for (size_t j = 0; j < at[size_t(k)].size(); ++j) {
                if (mode_ == ViewMode::Day)
                    p->setItem(k, int(j), makeItem(*at[size_t(k)][j]));
                else
                    p->setItem(int(j), k, makeItem(*at[size_t(k)][j]));
            }
        p->setUpdatesEnabled(true);
        if (mode_ == ViewMode::Day) SetDayTopRow(top);
        return;
    }
    // Month: six weeks from the Sunday on or before the first.
    const TDateTime first = period_.start - DayOfWeek(period_.start);
    // Occurrences are grouped by the whole day number of their slot, which is matched against
    // long(d->date) for each cell.
    std::map<long, std::vector<const Occ*>> byDay;
    for (const Occ& o : occ) byDay[long(std::floor(o.slot))].push_back(&o);
    for (size_t i = 0; i < monthDays_.size(); ++i) {
        TMonthDay* d = monthDays_[i];
        d->setUpdatesEnabled(false);
        d->clear();
        d->date = first + double(i);
        // Days outside the shown month keep their number, but with a disabled header.
        const bool inMonth = d->date >= period_.start && d->date < period_.end;
        d->header->setText(QString::number(ToQDate(d->date).day()));
        d->header->setEnabled(inMonth);
        d->imgStar->setVisible(mgr_.IsHoliday(d->date));
        auto f = byDay.find(long(d->date));
        if (f != byDay.end())
            for (const Occ* o : f->second) {
                // One line per occurrence: the slot's time, then the script with its line breaks
                // turned into spaces.
                auto* it = new QListWidgetItem(ToQ(FormatTime(o->slot)) + QLatin1Char(' ') +
                                               Lines(o->entry->ScriptText()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                it->setData(kItemRole, qulonglong(reinterpret_cast<uintptr_t>(o->entry)));
                it->setData(kTimeRole, o->time);
                d->addItem(it);
            }
        d->setUpdatesEnabled(true);
    }
}

// Because the planner scrolls per item, this value is the index of the top row.
int TfrmSchdMain::DayTopRow() const { return day->verticalScrollBar()->value(); }

void TfrmSchdMain::SetDayTopRow(int row) {
    // Before the window is laid out the scroll range is empty; scrollToItem-like placement
    // needs a real range, so the range is set from the rows.
    pendingTop_ = row;
    if (day->verticalScrollBar()->maximum() < row) day->verticalScrollBar()->setRange(0, kDayRows - 1);
    day->verticalScrollBar()->setValue(row);
}

// Linear search over the 42 cells; nullptr when the date is not among the six weeks shown.
TMonthDay* TfrmSchdMain::MonthDayOf(TDateTime date) const {
    for (TMonthDay* d : monthDays_)
        if (d->date == DateOf(date)) return d;
    return nullptr;
}

// Collects, row by row, the items that carry an entry; empty cells and cells without an entry are
// skipped.
std::vector<QTableWidgetItem*> TfrmSchdMain::PlannerItems(QTableWidget* planner) const {
    std::vector<QTableWidgetItem*> out;
    for (int r = 0; r < planner->rowCount(); ++r)
        for (int c = 0; c < planner->columnCount(); ++c)
            if (QTableWidgetItem* it = planner->item(r, c); it && ItemEntry(it)) out.push_back(it);
    return out;
}

// The top row's time of day is added to the new date; top row 16 adds 16/48 day, i.e. 8 hours.
void TfrmSchdMain::StepDay(int days) { ShowPeriod(period_.start + days + DayTopRow() / 48.0); }
void TfrmSchdMain::StepWeek(int weeks) { ShowPeriod(period_.start + 7.0 * weeks); }
// monthDate_ of 0 means no month has been shown yet, so the step starts from period_.start. ±12
// moves a year.
void TfrmSchdMain::StepMonth(int months) { ShowPeriod(IncMonth(monthDate_ == 0 ? period_.start : monthDate_, months)); }

TSchdItem* TfrmSchdMain::ItemEntry(const QTableWidgetItem* it) const {
    // Missing kItemRole data converts to 0, so a cell without an entry gives nullptr here.
    if (!it) return nullptr;
    return reinterpret_cast<TSchdItem*>(it->data(kItemRole).toULongLong());
}

TDateTime TfrmSchdMain::PlannerCellTime(QTableWidget* planner, int row, int column) const {
    // Day rows are 30 minutes and week columns 12 hours from period_.start; week column 5 is start
    // + 2.5 days.
    return planner == day ? period_.start + row / 48.0 : period_.start + column * 0.5;
}

// An occupied cell opens its entry; an empty one creates an entry at the cell's time.
void TfrmSchdMain::OnPlannerDoubleClick(QTableWidget* planner, int row, int column) {
    if (TSchdItem* e = ItemEntry(planner->item(row, column)))
        EditEntry(e);
    else
        NewItemAt(PlannerCellTime(planner, row, column));
}

// Delete in the day, week or month lists removes the current entry (asking first if it recurs) and
// consumes the key. Other keys and objects go to the default filter.
bool TfrmSchdMain::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        TSchdItem* entry = nullptr;
        if (o == day || o == week) {
            entry = ItemEntry(static_cast<QTableWidget*>(o)->currentItem());
        } else if (auto* d = dynamic_cast<TMonthDay*>(o); d && d->currentItem()) {
            entry = reinterpret_cast<TSchdItem*>(d->currentItem()->data(kItemRole).toULongLong());
        }
        if (entry) {
            DeleteFromOccurrence(entry);
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// --- entries --------------------------------------------------------------------------

void TfrmSchdMain::NewItemAt(TDateTime t) {
    // A new entry starts with Type 0, all three params 1, no end (tmEnd 0), no holiday use, no
    // delay, a fresh GUID, an empty script and no exceptions. It joins Items only if the editor is
    // confirmed, but the views are rebuilt either way.
    TSchdItem e;
    e.Type = 0;
    e.ParamX = e.ParamY = e.ParamW = 1;
    e.tmEnd = 0;
    e.tmStart = t;
    e.UseHoliday = 0;
    e.DelayExec = 0;
    e.GUID = NewGuid();
    e.SetScript(u"");
    e.Except.clear();
    if (itemEdit_->EditItem(e)) mgr_.Items.push_back(std::make_unique<TSchdItem>(e));
    Rebuild();
}

bool TfrmSchdMain::EditEntry(TSchdItem* e) {
    if (!e) return false;
    // The editor writes into the entry itself only when confirmed, so the rebuild is needed only
    // then.
    const bool ok = itemEdit_->EditItem(*e);
    if (ok) Rebuild();
    return ok;
}

bool TfrmSchdMain::DeleteFromOccurrence(TSchdItem* e) {
    if (!e) return false;
    // The question is asked only for entries with more than one occurrence. Either way the whole
    // entry is removed, not just the one occurrence.
    if (HasSeveralOccurrences(mgr_, *e) &&
        !AskYes(this, QStringLiteral("该排程项会多次执行，删除将去掉它的全部执行时间。确定删除？")))
        return false;
    DeleteEntry(e);
    return true;
}

void TfrmSchdMain::DeleteEntry(TSchdItem* e) {
    // The views refer to the entry: they go before it does.
    day->clearContents();
    week->clearContents();
    for (TMonthDay* d : monthDays_) d->clear();
    mgr_.DeleteItem(e);
    Rebuild();
}

void TfrmSchdMain::PlannerMenu(QTableWidget* planner, const QPoint& pos) {
    // Edit and Delete are offered only over a cell with an entry. New over an entry uses that
    // occurrence's date with the entry's start time, e.g. an occurrence on day D for an entry
    // starting 09:15 gives D + 09:15. Over an empty cell New uses the cell's time; outside any
    // cell it does nothing.
    const QModelIndex idx = planner->indexAt(pos);
    QTableWidgetItem* it = planner->itemAt(pos);
    TSchdItem* e = ItemEntry(it);
    QMenu m;
    QAction* edit = e ? m.addAction(QStringLiteral("编辑")) : nullptr;
    QAction* del = e ? m.addAction(QStringLiteral("删除")) : nullptr;
    QAction* add = m.addAction(QStringLiteral("新建"));
    QAction* a = m.exec(planner->viewport()->mapToGlobal(pos));
    if (!a) return;
    if (a == edit) {
        EditEntry(e);
    } else if (a == del) {
        DeleteFromOccurrence(e);
    } else if (a == add) {
        if (e)
            NewItemAt(DateOf(it->data(kTimeRole).toDouble()) + TimeOf(e->tmStart));
        else if (idx.isValid())
            NewItemAt(PlannerCellTime(planner, idx.row(), idx.column()));
    }
}

void TfrmSchdMain::MonthMenu(TMonthDay* d, const QPoint& pos) {
    QListWidgetItem* it = d->itemAt(pos);
    TSchdItem* e = it ? reinterpret_cast<TSchdItem*>(it->data(kItemRole).toULongLong()) : nullptr;
    QMenu m;
    QAction* edit = e ? m.addAction(QStringLiteral("编辑")) : nullptr;
    QAction* del = e ? m.addAction(QStringLiteral("删除")) : nullptr;
    QAction* add = m.addAction(QStringLiteral("新建"));
    QAction* a = m.exec(d->viewport()->mapToGlobal(pos));
    if (!a) return;
    // New works as in the planners, except that an empty spot in the day uses noon of that day.
    if (a == edit)
        EditEntry(e);
    else if (a == del)
        DeleteFromOccurrence(e);
    else if (a == add)
        NewItemAt(e ? DateOf(it->data(kTimeRole).toDouble()) + TimeOf(e->tmStart) : d->date + 0.5);
}

void TfrmSchdMain::GridMenu(const QPoint& pos) {
    // Right-click first selects the row under the pointer. A row is valid only while it is within
    // Items, since row i maps to Items[i].
    const int row = grid->rowAt(pos.y());
    const bool onRow = row >= 0 && size_t(row) < mgr_.Items.size();
    if (onRow) grid->selectRow(row);
    QMenu m;
    QAction* add = m.addAction(QStringLiteral("新建"));
    QAction* edit = onRow ? m.addAction(QStringLiteral("编辑")) : nullptr;
    QAction* del = onRow ? m.addAction(QStringLiteral("删除")) : nullptr;
    QAction* a = m.exec(grid->viewport()->mapToGlobal(pos));
    if (!a) return;
    // New uses the current time through SlotOf. Delete here goes straight to DeleteEntry, without
    // the several-occurrences question that DeleteFromOccurrence asks.
    if (a == add)
        NewItemAt(SlotOf(NowDateTime()));
    else if (a == edit)
        EditEntry(mgr_.Items[size_t(row)].get());
    else if (a == del)
        DeleteEntry(mgr_.Items[size_t(row)].get());
}

void TfrmSchdMain::Compile() {
    // The grid is shown and rebuilt first, so grid row i is Items[i] and the failing entry's row
    // can be selected.
    ShowGridPage();
    Rebuild();
    // Scripts are checked in Items order, stopping at the first non-empty message. Only when every
    // check passes is the entry count reported.
    for (size_t i = 0; i < mgr_.Items.size(); ++i) {
        const UString msg = mgr_.CheckItemScript(int(i));
        if (!msg.empty()) {
            grid->selectRow(int(i));
            ErrorBox(this, QStringLiteral("编译错误"), ToQ(msg));
            return;
        }
    }
    Box(this, QMessageBox::Information, kAppCaption, QStringLiteral("编译成功,排程数目:%1").arg(mgr_.Items.size()));
}

// --- holidays -------------------------------------------------------------------------

void TfrmSchdMain::FillHolidays() {
    // filling_ keeps the itemChanged signals raised during the refill from reaching
    // OnHolidayEdited.
    filling_ = true;
    const std::vector<CsvRow> rows = HolidayRows(mgr_.Holidays);
    holidays->setRowCount(int(rows.size()) - 1);
    // The first row from HolidayRows is skipped and the table gets size()-1 rows, so that first
    // row is not shown as a holiday.
    for (size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) holidays->setItem(int(r) - 1, c, new QTableWidgetItem(ToQ(rows[r][size_t(c)])));
    filling_ = false;
}

// mgr_.Holidays is rebuilt in full from the table, and missing cells read as empty.
void TfrmSchdMain::ReadHolidays() {
    std::vector<THolidayItem> hs;
    for (int r = 0; r < holidays->rowCount(); ++r) {
        auto text = [&](int c) { return holidays->item(r, c) ? FromQ(holidays->item(r, c)->text()) : UString(); };
        THolidayItem h;
        h.Name = text(2);
        h.tmStart = ReadGridDate(text(0));
        // The "0" prefix turns an empty day count into 0, and only the first six characters are
        // used; "12" is read as stoi("012") = 12.
        h.tmLen = std::stoi("0" + ToUtf8(text(1)).substr(0, 6));
        hs.push_back(std::move(h));
    }
    mgr_.Holidays = std::move(hs);
}

void TfrmSchdMain::OnHolidayEdited(QTableWidgetItem* it) {
    if (filling_) return;
    // CheckHolidayCell gives the text to keep, or nothing. When the kept text differs from what
    // was typed, it is written back with filling_ set, so the change does not trigger this handler
    // again.
    const auto ok = CheckHolidayCell(it->column(), FromQ(it->text()));
    if (!ok) {
        FillHolidays();  // the refused text goes, the holiday's own comes back
        return;
    }
    if (ToQ(*ok) != it->text()) {
        filling_ = true;
        it->setText(ToQ(*ok));
        filling_ = false;
    }
    ReadHolidays();
    Rebuild();
}

// The file is read whole, parsed as CSV and turned into holidays. With a readable header, a bad
// row shows its row number, date and day count; otherwise only the path is shown. mgr_.Holidays is
// replaced only on success.
void TfrmSchdMain::ImportHolidays(const QString& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(PathFromU(FromQ(path)), bytes)) {
        ErrorBox(this, kFileCaption, path);
        return;
    }
    const HolidayImport r = ReadHolidayRows(ParseCsv(bytes));
    if (!r.ok) {
        if (r.headerOk)
            ErrorBox(this, kFileCaption,
                     QStringLiteral("第[%1]行, 日期[%2], 假期天数[%3]").arg(r.badRow).arg(ToQ(r.badDate), ToQ(r.badDays)));
        else
            ErrorBox(this, kFileCaption, path);
        return;
    }
    mgr_.Holidays = r.holidays;
    FillHolidays();
    Rebuild();
}

void TfrmSchdMain::ExportHolidays(const QString& path) {
    // The table is read first, so cell edits not yet stored are exported too.
    ReadHolidays();
    const std::string out = WriteCsv(HolidayRows(mgr_.Holidays));
    std::string err;
    if (!WriteWholeFile(PathFromU(FromQ(path)), out.data(), out.size(), &err))
        ErrorBox(this, kAppCaption, path + QStringLiteral(": ") + QString::fromStdString(err));
}

void TfrmSchdMain::OnImport() {
    const QString path = AskFile(this, "dlgImport", QStringLiteral("导入假期定义"), QStringLiteral("*.csv"),
                                 QStringLiteral("csv"), false, QStringLiteral("假期定义"));
    if (!path.isEmpty()) ImportHolidays(path);
}

void TfrmSchdMain::OnExport() {
    const QString path =
        AskFile(this, "dlgExport", QStringLiteral("导出假期定义"), QStringLiteral("*.csv"), QStringLiteral("csv"), true);
    if (!path.isEmpty()) ExportHolidays(path);
}

// --- password, printing, about --------------------------------------------------------

void TfrmSchdMain::SetPasswordCommand() {
    // An existing password must be entered first. Cancelling either question stops here. A new
    // password is written at once through the same path as an explicit Save.
    if (mgr_.HasPassword() && !mgr_.CheckPassword(FromQ(password_->AskPassword()))) return;
    const auto p = password_->AskNewPassword();
    if (!p) return;
    mgr_.SetPassword(FromQ(*p));
    SaveCommand();
}

namespace {

// A table as lines of text, page after page.
void PrintTable(QPainter& p, QPrinter& printer, const QTableWidget* t, const QString& title) {
    // Text lines are 1.3 font heights apart, and a new page starts when the next line would pass
    // the bottom. Headers print only when visible. A row with all cells empty is skipped unless
    // the vertical header is visible, so the day view prints all its time rows while the week view
    // drops empty rows.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QFontMetricsF fm = QFontMetricsF(p.fontMetrics());
    const double lh = fm.height() * 1.3;
    double y = 0;
    auto line = [&](const QString& s) {
        if (y + lh > page.height()) {
            printer.newPage();
            y = 0;
        }
        p.drawText(QPointF(0, y + fm.ascent()), s);
        y += lh;
    };
    line(title);
    QStringList hdr;
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)) hdr << t->horizontalHeaderItem(c)->text();
    if (!hdr.isEmpty() && t->horizontalHeader()->isVisible()) line(hdr.join(QStringLiteral("  |  ")));
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        if (t->verticalHeaderItem(r) && t->verticalHeader()->isVisible()) cells << t->verticalHeaderItem(r)->text();
        bool any = false;
        for (int c = 0; c < t->columnCount(); ++c) {
            const QTableWidgetItem* it = t->item(r, c);
            const QString s = it ? it->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
            any = any || !s.isEmpty();
            cells << s;
        }
        if (any || t->verticalHeader()->isVisible()) line(cells.join(QStringLiteral("  |  ")));
    }
}

}  // namespace

void TfrmSchdMain::PrintTo(QPrinter& printer) {
    // Only the month view sets a document name: its shown month date.
    if (!gridShown_ && mode_ == ViewMode::Month) printer.setDocName(ToQ(FormatDate(monthDate_)));
    QPainter p;
    if (!p.begin(&printer)) return;
    if (gridShown_) {
        PrintTable(p, printer, grid, QStringLiteral("显示排程项"));
    } else if (mode_ == ViewMode::Day) {
        PrintTable(p, printer, day, dayHeader->text());
    } else if (mode_ == ViewMode::Week) {
        PrintTable(p, printer, week, weekHeader->text());
    } else {
        // One page: the month view's picture scaled by the smaller ratio.
        const QSize view = month->parentWidget()->size().width() >= 200 ? month->parentWidget()->size() : QSize(900, 600);
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        const double s = std::min(area.width() / view.width(), area.height() / view.height());
        // Drawn straight at the scaled size, so the text keeps the printer's own font size.
        PaintMonth(p, QSize(int(view.width() * s), int(view.height() * s)));
    }
    p.end();
}

// The month view as a picture: its header, the weekday names and six weeks of days with
// their stars and items, drawn with text so the printed page stays text.
void TfrmSchdMain::PaintMonth(QPainter& p, const QSize& size) const {
    // The month title and the weekday names each take one line height (lh), and the six week rows
    // share the rest: ch = (height - 2*lh)/6. An item is drawn only while (k+2)*lh fits in the
    // cell, counting the day-number line. With an inner height of 100 and lh of 20, k runs 0 to 3,
    // i.e. 4 items.
    const QFontMetrics fm = p.fontMetrics();
    const int lh = fm.height() + 2;
    p.drawText(QRect(0, 0, size.width(), lh), Qt::AlignCenter, monthHeader->text());
    const double cw = size.width() / 7.0;
    const double ch = (size.height() - 2.0 * lh) / 6.0;
    const char16_t* names[7] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    for (int c = 0; c < 7; ++c) p.drawText(QRectF(c * cw, lh, cw, lh), Qt::AlignCenter, ToQ(names[c]));
    for (size_t i = 0; i < monthDays_.size(); ++i) {
        const TMonthDay* d = monthDays_[i];
        const QRectF cell((i % 7) * cw, 2 * lh + double(i / 7) * ch, cw, ch);
        p.drawRect(cell);
        const QRectF inner = cell.adjusted(3, 1, -3, -1);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, d->header->text());
        if (!d->imgStar->isHidden()) p.drawText(inner, Qt::AlignRight | Qt::AlignTop, d->imgStar->text());
        for (int k = 0; k < d->count() && (k + 2) * lh <= inner.height(); ++k)
            p.drawText(QRectF(inner.left(), inner.top() + (k + 1) * lh, inner.width(), lh), Qt::AlignLeft, d->item(k)->text());
    }
}

void TfrmSchdMain::OnPrinterSetup() {
    // The printer is created on first use and kept, so page settings chosen here carry over to
    // OnPrint.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dlg(printer_.get(), this);
    nd::ui::ExecModal(dlg);
}

void TfrmSchdMain::OnPrint() {
    // Prints only when the print dialog is accepted, and prints whichever page is shown at that
    // moment.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dlg(printer_.get(), this);
    if (nd::ui::ExecModal(dlg) != QDialog::Accepted) return;
    PrintTo(*printer_);
}

void TfrmSchdMain::OnAbout() {
    Box(this, QMessageBox::Information, QStringLiteral("关于Nordalune排程管理器"), QStringLiteral("Nordalune排程管理器"));
}

}  // namespace nd::schdedit
