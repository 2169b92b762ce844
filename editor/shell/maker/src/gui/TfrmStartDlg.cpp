/*
 * Runs the frameless start window. Its first showing loads the catalogues, reports readiness,
 * restores the main window, reveals the buttons and the recent-project grid, and may fade the
 * window in. Every showing rebuilds the grid and clears the previous answer. Each choice (new, a
 * chosen file, a recent row, the command-line project or exit) is written into NewChosen,
 * ExitChosen or ChosenPrjFile and ends the modal loop through Finish, which always accepts. Esc,
 * the close button and reject are refused, so a choice is the only way out. Rebuilding the grid
 * also prunes the recent-project lists.
 */
#include "TfrmStartDlg.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "TfrmMain.h"
#include "nd/files.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/routines.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

namespace nd::maker {

using ui::ToQ;

// A function-local static, so one string is shared by the whole program and created on first use.
// OpenStartupProject empties it after using it once.
std::string& StartupPrjFile() {
    static std::string f;
    return f;
}

namespace {
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

TfrmStartDlg::TfrmStartDlg(TfrmMain* main) : QDialog(main), main_(main) {
    setObjectName(QStringLiteral("TfrmStartDlg"));
    setWindowTitle(Q(u"开始画面"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setFixedSize(607, 390);
    QFont f(Q(u"宋体"));
    f.setPixelSize(19);
    setFont(f);
    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setGeometry(12, 335, 450, 46);
    lbEmbed = new QLabel(QStringLiteral("Embed"), this);
    lbEmbed->setGeometry(523, 56, 65, 24);
    chkRecent = new QCheckBox(Q(u"最近打开工程"), this);
    chkRecent->setGeometry(306, 336, 144, 46);
    // Hidden until FirstActivation, like the three buttons below, so nothing can be chosen before
    // the catalogues are loaded.
    chkRecent->hide();
    sgRecentPrj = new QTableWidget(this);
    sgRecentPrj->setObjectName(QStringLiteral("sgRecentPrj"));
    sgRecentPrj->setGeometry(8, 88, 590, 241);
    sgRecentPrj->setColumnCount(3);
    sgRecentPrj->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRecentPrj->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRecentPrj->horizontalHeader()->hide();
    sgRecentPrj->verticalHeader()->hide();
    sgRecentPrj->hide();
    btnNew = new QPushButton(Q(u"新建工程"), this);
    btnNew->setGeometry(9, 335, 130, 47);
    btnOpen = new QPushButton(Q(u"打开工程"), this);
    btnOpen->setGeometry(155, 335, 130, 47);
    btnExit = new QPushButton(Q(u"退出程序"), this);
    btnExit->setGeometry(468, 335, 130, 46);
    for (QPushButton* b : {btnNew, btnOpen, btnExit}) {
        b->setAutoDefault(false);
        b->hide();
    }
    // Unticking hides the grid and clears any message. Ticking shows the grid.
    connect(chkRecent, &QCheckBox::toggled, this, [this](bool on) {
        ShowStartMsg(QString());
        sgRecentPrj->setVisible(on);
    });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        NewChosen = true;
        Finish();
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        ShowStartMsg(QString());
        // An empty path means the file chooser was cancelled, and the dialog stays up without a
        // choice.
        const std::string file = main_->ChooseProjectFile();
        if (file.empty()) return;
        ChosenPrjFile = file;
        Finish();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] { ChooseExit(); });
    connect(sgRecentPrj, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { RowActivated(row); });
}

int TfrmStartDlg::ShowModal() { return ui::ExecModal(*this); }

void TfrmStartDlg::ShowStartMsg(const QString& text) {
    lbMsg->setText(text);
    // repaint paints at once rather than waiting for the event loop, so the text appears even
    // while the caller is still busy.
    lbMsg->repaint();
}

void TfrmStartDlg::ChooseExit() {
    ExitChosen = true;
    Finish();
}

void TfrmStartDlg::Finish() {
    // A choice made while the window still fades leaves it opaque for the next showing.
    if (effect_) effect_->stop();
    setWindowOpacity(1.0);
    // closeEvent lets a close through only while finishing_ is set, and that holds just for this
    // done() call.
    finishing_ = true;
    done(QDialog::Accepted);
    finishing_ = false;
}

void TfrmStartDlg::RefreshRecentGrid() {
    // Grid layout: row 0 is the header, rows 1 to n show the entries with a non-empty path
    // numbered from 1, and one blank row ends the grid, so two entries give four rows. Only
    // positions present in both lists are read.
    const auto& files = RecentPrjFiles();
    const auto& names = RecentPrjNames();
    sgRecentPrj->setUpdatesEnabled(false);
    sgRecentPrj->clearContents();
    int shown = 0;
    std::vector<std::pair<UString, UString>> rows;
    for (size_t i = 0; i < files.size() && i < names.size(); ++i)
        if (!files[i].empty()) rows.emplace_back(names[i], files[i]);
    // The +2 covers the header row and the trailing blank row.
    sgRecentPrj->setRowCount(int(rows.size()) + 2);
    sgRecentPrj->setItem(0, 1, new QTableWidgetItem(Q(u"工程名称")));
    sgRecentPrj->setItem(0, 2, new QTableWidgetItem(ToQ(ui::Sc(ui::ScId::ts_106))));
    for (const auto& [name, path] : rows) {
        ++shown;
        sgRecentPrj->setItem(shown, 0, new QTableWidgetItem(QString::number(shown)));
        sgRecentPrj->setItem(shown, 1, new QTableWidgetItem(ToQ(name)));
        sgRecentPrj->setItem(shown, 2, new QTableWidgetItem(ToQ(path)));
    }
    sgRecentPrj->resizeColumnsToContents();
    // These are minimum widths per column, applied after fitting to the contents.
    const int mins[] = {36, 150, 250};
    for (int c = 0; c < 3; ++c)
        if (sgRecentPrj->columnWidth(c) < mins[c]) sgRecentPrj->setColumnWidth(c, mins[c]);
    sgRecentPrj->setUpdatesEnabled(true);
    // Entries with an empty path are gone from the lists as well.
    auto& f = RecentPrjFiles();
    auto& n = RecentPrjNames();
    // The loop walks backwards so dropping index i does not shift the indices still to visit.
    for (size_t i = f.size(); i-- > 0;)
        if (f[i].empty()) DropRecentProject(int(i));
    (void)n;
    // RecentPRJNum becomes the number of listed entries, and RowActivated uses it as the last
    // valid row.
    EnvOption().RecentPRJNum = shown;
}

void TfrmStartDlg::RowActivated(int row) {
    // Rows are ignored while a project is open, and also for the header (0) and for anything past
    // the entries, such as the trailing blank row.
    if (shell::CurPrj || row <= 0 || row > EnvOption().RecentPRJNum) return;
    const QTableWidgetItem* cell = sgRecentPrj->item(row, 2);
    // A row without a cell item gives an empty path.
    const std::string path = cell ? cell->text().toStdString() : std::string();
    if (FileExists(path)) {
        ChosenPrjFile = path;
        RefreshRecentGrid();
        Finish();
        return;
    }
    // A project that is gone leaves the list without a word.
    DropRecentProject(row - 1);
    RefreshRecentGrid();
}

void TfrmStartDlg::OpenStartupProject() {
    // FirstActivation calls this through a queued invocation, so it runs from the event loop after
    // the showing has finished.
    NewChosen = false;
    ExitChosen = false;
    ChosenPrjFile = StartupPrjFile();
    // Once: later showings do not reopen it.
    StartupPrjFile().clear();
    Finish();
}

void TfrmStartDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    RefreshRecentGrid();
    NewChosen = false;
    ExitChosen = false;
    ChosenPrjFile.clear();
    // Clearing the flag also makes Loaded() true from now on.
    if (firstActivation_) {
        firstActivation_ = false;
        // The start window fades in; its buttons work meanwhile.
        if (EnvOption().isStartEffect) {
            // The dialog owns the animation. effect_ is a QPointer, so it reads null if the
            // animation is destroyed. StartEffect keeps returning this same object at later
            // showings.
            effect_ = new QPropertyAnimation(this, "windowOpacity", this);
            effect_->setStartValue(0.0);
            effect_->setEndValue(1.0);
            effect_->setDuration(kStartEffectMs);
            effect_->start();
        }
        FirstActivation();
    }
}

void TfrmStartDlg::FirstActivation() {
    shell::LoadCatalogues();
    ShowStartMsg(Q(u"系统初始化完成！"));
    main_->RestoreMainWindow();
    for (QWidget* w : std::initializer_list<QWidget*>{btnNew, btnOpen, btnExit, chkRecent}) w->show();
    chkRecent->setChecked(true);
    sgRecentPrj->show();
    if (!StartupPrjFile().empty())
        QMetaObject::invokeMethod(this, [this] { OpenStartupProject(); }, Qt::QueuedConnection);
}

void TfrmStartDlg::closeEvent(QCloseEvent* e) {
    // The close is ignored unless Finish is running, so the title-bar close cannot dismiss the
    // window without a choice.
    if (!finishing_) e->ignore();
}

void TfrmStartDlg::keyPressEvent(QKeyEvent* e) {
    // Esc is swallowed before QDialog sees it; reject is overridden to do nothing as well.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

}  // namespace nd::maker
