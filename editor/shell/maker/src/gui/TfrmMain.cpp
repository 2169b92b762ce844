/*
 * Builds the editor's main window and dispatches its commands. The constructor creates pages,
 * docks and bar widgets, then the actions, menus and toolbars from the command tables, then the
 * element palette, whose state lives in palette_ and is mirrored into the widgets by SyncPalette.
 * Every action triggers RunCommand: table commands without cfShell go to the global command
 * provider, the rest are handled here. Most picture work goes to the provider's active picture
 * editor, and RefreshCommandStates and UpdateEditBars re-enable commands and bars as it comes and
 * goes. The window starts frameless at 1 by 1 and shows the start dialog on its first show;
 * settings are written once, on close or destruction.
 */
#include "TfrmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTextStream>
#include <QVariant>

#include <cstring>

#include "ColorBox.h"
#include "EditCommand.h"
#include "TfrmEnvOption.h"
#include "TfrmNewPrjWiz.h"
#include "TfrmStartDlg.h"
#include "nd/files.h"
#include "nd/maker/EnvOption.h"
#include "nd/maker/MainCommands.h"
#include "nd/maker/MruColors.h"
#include "nd/maker/Programs.h"
#include "nd/maker/Services.h"
#include "nd/maker/Startup.h"
#include "nd/script/log_highlighter.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/routines.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::maker {

using ui::FromQ;
using ui::ToQ;

// Set by the constructor and cleared by the destructor; the recent-projects listener reaches the
// window only through it.
TfrmMain* frmMain = nullptr;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

TColorBox* ColorBox(QWidget* parent, const char* name, const QString& hint) {
    auto* cb = new TColorBox(parent);
    cb->setObjectName(QString::fromLatin1(name));
    cb->setToolTip(hint);
    return cb;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    SimulatorDir.clear();
    // BuildLayout comes first: it makes the compile output, the reference tree, the palette box
    // and the bar widgets that BuildCommands and BuildPalette attach to.
    BuildLayout();
    BuildCommands();
    BuildPalette();
    shell::SetPrjHost(this);
    // The listener checks frmMain, so a call after the window is gone does nothing; the destructor
    // also removes it.
    SetRecentListener([] {
        if (!frmMain) return;
        frmMain->RebuildRecentMenu();
        if (frmMain->StartDlg()) frmMain->StartDlg()->RefreshRecentGrid();
    });

    logSyn_ = new script::TSynMyLogSyn(lstCplOut->document());
    // The loaded options reach the grid, align and keep-ratio commands and the style bar when
    // TfrmEnvOption's constructor below writes its form back.
    EnvOption().Load();
    const IniFile& ini = shell::EditorIni();
    const StartupSettings s = ReadStartupSettings(ini);
    if (s.ShowAsIcon != 0) {
        muCtrlAsIcon_->setChecked(true);
        SetPaletteIconView(true);
    }
    shell::SetCurSkinName(s.SkinName);
    shell::ApplySkin();
    SimulatorDir = ToQ(s.SimulatorDir);
    LoadMRUColors(ini, u"MRUColor");
    // The colour boxes are refilled so the recent colours just read are listed before any box is
    // opened.
    for (QComboBox* cb : {cbFillColor, cbPenColor, cbGrdColor}) static_cast<TColorBox*>(cb)->Refill();
    SysVarCount() = s.MaxSysVar;
    // The bar layout lives in the settings file.
    const UString bars = ini.ReadString(u"Bar", u"MainBar", u"");
    // The bar and dock layout is kept as the hex text of saveState; restoreState matches bars and
    // docks by object name, so it runs after all of them exist.
    if (!bars.empty()) restoreState(QByteArray::fromHex(ToQ(bars).toLatin1()));

    startDlg_ = new TfrmStartDlg(this);
    wizard_ = new TfrmNewPrjWiz(this);
    // The options dialog reads and sets this window's commands and style bar while it is built, so
    // it comes after BuildCommands.
    envForm_ = new TfrmEnvOption(this);
    // BuildHelpMenu fills the help menu that BuildCommands created.
    BuildHelpMenu();
    RebuildRecentMenu();
    RefreshCommandStates();
    // The application-wide filter lets eventFilter see navigation keys meant for the picture
    // editor.
    qApp->installEventFilter(this);
    // Nothing of the window shows while the start dialog is up.
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(1, 1);
}

TfrmMain::~TfrmMain() {
    // WriteSettings runs only once, so after a close that already wrote the settings this does
    // nothing.
    WriteSettings();
    SetRecentListener(nullptr);
    shell::SetPrjHost(nullptr);
    // Another window may have taken frmMain over; only this window's own entry is cleared.
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::BuildLayout() {
    setWindowTitle(Q(kEditorTitle));
    Stb = new QStatusBar(this);
    Stb->setObjectName(QStringLiteral("Stb"));
    // Two status panels, 300 and 200 pixels wide; SetStatusText addresses them as panels 0 and 1.
    for (int w : {300, 200}) {
        auto* l = new QLabel(Stb);
        l->setMinimumWidth(w);
        Stb->addWidget(l);
    }
    setStatusBar(Stb);

    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setTabsClosable(true);
    // The fixed pages sit at indices 0, 1 and 2, which the page caption setters and PageChanged
    // rely on.
    for (auto [name, caption] : {std::pair{"shtDict", u"数据词典"}, {"shtIOVar", u"IO变量"}, {"shtAlarm", u"报警管理"}}) {
        auto* page = new QWidget(pgMain);
        page->setObjectName(QString::fromLatin1(name));
        const int i = pgMain->addTab(page, Q(caption));
        // Only picture pages close.
        pgMain->tabBar()->setTabButton(i, QTabBar::RightSide, nullptr);
        pgMain->tabBar()->setTabButton(i, QTabBar::LeftSide, nullptr);
    }
    // The template of the picture pages: there, but never shown or chosen.
    auto* tmpl = new QWidget(pgMain);
    tmpl->setObjectName(QStringLiteral("shtPicPage"));
    const int ti = pgMain->addTab(tmpl, Q(u"画面X"));
    pgMain->tabBar()->setTabButton(ti, QTabBar::RightSide, nullptr);
    pgMain->tabBar()->setTabButton(ti, QTabBar::LeftSide, nullptr);
    pgMain->setTabEnabled(ti, false);
    pgMain->setTabVisible(ti, false);
    // The picture closes its editor (asking to save); the tab control removes nothing.
    connect(pgMain, &QTabWidget::tabCloseRequested, this, [this](int i) {
        if (!IsPicturePage(i)) return;
        // The page is made current before its editor is asked to close.
        pgMain->setCurrentIndex(i);
        if (ICommandProvider* p = CommandProvider())
            if (IActivePicEd* ed = p->ActivePicEd()) ed->CloseEditor();
    });
    connect(pgMain, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });
    // Presses on the tab bar go to TabBarEvent through eventFilter.
    pgMain->tabBar()->installEventFilter(this);
    popPage_ = new QMenu(this);
    popPage_->setObjectName(QStringLiteral("popPage"));
    connect(popPage_->addAction(Q(u"关闭")), &QAction::triggered, this, [] {
        if (ICommandProvider* p = CommandProvider())
            if (IActivePicEd* ed = p->ActivePicEd()) ed->CloseEditor();
    });
    connect(popPage_->addAction(Q(u"保存画面")), &QAction::triggered, this, [] {
        if (ICommandProvider* p = CommandProvider())
            if (IActivePicEd* ed = p->ActivePicEd()) ed->SaveIfModified();
    });
    setCentralWidget(pgMain);

    // Each dock gets an object name so saveState and restoreState can find it.
    auto dock = [this](const char* name, const char16_t* caption, Qt::DockWidgetArea area, QWidget* content) {
        auto* d = new QDockWidget(Q(caption), this);
        d->setObjectName(QString::fromLatin1(name));
        d->setWidget(content);
        addDockWidget(area, d);
        return d;
    };
    lstCplOut = new QPlainTextEdit(this);
    lstCplOut->setObjectName(QStringLiteral("lstCplOut"));
    lstCplOut->setReadOnly(true);
    plCompileOut = dock("plCompileOut", u"编译器输出", Qt::BottomDockWidgetArea, lstCplOut);
    auto* prjHolder = new QWidget(this);
    prjHolder->setObjectName(QStringLiteral("PrjMgrHolder"));
    plProjectMgr = dock("plProjectMgr", u"工程管理器", Qt::LeftDockWidgetArea, prjHolder);
    VarInfo = new QTreeView(this);
    VarInfo->setObjectName(QStringLiteral("VarInfo"));
    VarInfo->setHeaderHidden(true);
    VarInfo->viewport()->installEventFilter(this);
    plVarInfo = dock("plVarInfo", u"变量引用", Qt::LeftDockWidgetArea, VarInfo);
    // The project manager and the reference tree share one dock area as tabs, with the project
    // manager in front.
    tabifyDockWidget(plProjectMgr, plVarInfo);
    plProjectMgr->raise();
    NavBar1 = new QToolBox(this);
    NavBar1->setObjectName(QStringLiteral("NavBar1"));
    plControls = dock("plControls", u"元件", Qt::RightDockWidgetArea, NavBar1);

    tmDelayExec = new QTimer(this);
    // Calls added within 10 ms of one another run together: AddDelayedCall restarts the timer and
    // RunDelayed stops it on its first tick.
    tmDelayExec->setInterval(10);
    connect(tmDelayExec, &QTimer::timeout, this, [this] { RunDelayed(); });
    tmHandDraw = new QTimer(this);
    tmHandDraw->setInterval(kHandDrawIntervalMs);
    connect(tmHandDraw, &QTimer::timeout, this, [this] {
        ICommandProvider* p = CommandProvider();
        // The tick learns whether a project is open; SyncPalette then stops the timer if the tick
        // cleared TimerRunning.
        palette_.HandDrawTick(shell::CurPrj != nullptr, p ? p->ActivePicEd() : nullptr);
        SyncPalette();
    });

    cbFontName = new QComboBox(this);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setToolTip(Q(u"字体"));
    cbFontName->setEditable(true);
    cbFontName->addItem(Q(u"宋体"));
    cbFontName->setFixedWidth(120);
    cbFontSize = new QComboBox(this);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setToolTip(Q(u"字号"));
    cbFontSize->setEditable(true);
    for (int v : {12, 14, 16, 18, 20, 24, 28, 36, 48, 72, 100}) cbFontSize->addItem(QString::number(v));
    cbFontSize->setCurrentText(QStringLiteral("16"));
    // The size box holds at most three characters, so 100 is the largest size that can be typed.
    cbFontSize->lineEdit()->setMaxLength(3);
    cbFontSize->setFixedWidth(48);
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setToolTip(Q(u"文字内容"));
    cbFillColor = ColorBox(this, "cbFillColor", Q(u"填充色"));
    cbGrdColor = ColorBox(this, "cbGrdColor", Q(u"渐进色"));
    cbPenColor = ColorBox(this, "cbPenColor", Q(u"线条色"));
    cbGrdStyle = new QComboBox(this);
    cbGrdStyle->setObjectName(QStringLiteral("cbGrdStyle"));
    cbGrdStyle->setToolTip(Q(u"样式"));
    for (const char16_t* s : {u"(无)", u"水平边缘", u"水平中心", u"垂直边缘", u"垂直中心"}) cbGrdStyle->addItem(Q(s));
    cbPenStyle = new QComboBox(this);
    cbPenStyle->setObjectName(QStringLiteral("cbPenStyle"));
    cbPenStyle->setToolTip(Q(u"线型"));
    for (int i = 0; i <= 10; ++i) cbPenStyle->addItem(QString::number(i), i);
    auto* lbContent = new QLabel(Q(u"内容"), this);
    lbContent->setObjectName(QStringLiteral("lbContent"));
    // barWidgets_ is keyed by object name; a bar item "#cbFontName" in FillItems places that
    // widget.
    for (QWidget* w : std::initializer_list<QWidget*>{cbFontName, cbFontSize, edtText, cbFillColor, cbGrdColor,
                                                       cbPenColor, cbGrdStyle, cbPenStyle, lbContent})
        barWidgets_.insert(w->objectName().toLatin1(), w);
    // Colour changes are applied after the box has closed its list.
    static_cast<TColorBox*>(cbFillColor)->OnChosen = [this](int) { PostMessage(WM_APPLY_BAR_STYLE, 100); };
    // ApplyBarStyle reads 100, 101 and 102 as the fill, gradient and pen colour.
    static_cast<TColorBox*>(cbGrdColor)->OnChosen = [this](int) { PostMessage(WM_APPLY_BAR_STYLE, 101); };
    static_cast<TColorBox*>(cbPenColor)->OnChosen = [this](int) { PostMessage(WM_APPLY_BAR_STYLE, 102); };
    // Pen style is applied as 3 and gradient style as 7; ApplyBarStyle treats every value it does
    // not list as the gradient style.
    connect(cbPenStyle, &QComboBox::activated, this, [this] { ApplyBarStyle(3); });
    connect(cbGrdStyle, &QComboBox::activated, this, [this] { ApplyBarStyle(7); });
    // The text bar's font, size and text go to the picture editor as they are confirmed.
    auto textBar = [this](const char* what) {
        // Nothing is sent unless a picture editor is active.
        if (ICommandProvider* p = CommandProvider(); p && p->HasActivePicEditor()) p->Execute(what, false);
    };
    connect(cbFontName, &QComboBox::activated, this, [textBar] { textBar("ApplyFontName"); });
    connect(cbFontSize, &QComboBox::activated, this, [textBar] { textBar("ApplyFontSize"); });
    // A typed size applies when editing finishes, a listed one when it is picked.
    connect(cbFontSize->lineEdit(), &QLineEdit::editingFinished, this, [textBar] { textBar("ApplyFontSize"); });
    connect(edtText, &QLineEdit::editingFinished, this, [textBar] { textBar("ApplyText"); });
}

void TfrmMain::BuildPalette() {
    struct Item {
        const char16_t* caption;
        int tag;
        bool hidden;
    };
    // Every group begins with the select entry, tag 0; entries marked hidden stay in their list
    // but are never shown.
    const std::vector<std::pair<const char16_t*, std::vector<Item>>> groups = {
        {u"基本元件",
         {{u"选择状态", 0, false}, {u"直线", 1, false}, {u"椭圆", 2, false}, {u"弧形", 3, false},
          {u"扇形", 4, false}, {u"矩形", 5, false}, {u"折线", 6, false}, {u"多边形", 7, false},
          {u"曲线", 16, false}, {u"闭合曲线", 17, false}, {u"文本", 8, false}, {u"按钮", 9, false},
          {u"图片", 10, false}, {u"管道", 18, true}}},
        {u"高级元件",
         {{u"选择状态", 0, false}, {u"历史报警窗口", 11, false}, {u"实时报警窗口", 12, false},
          {u"事件记录窗口", 13, false}, {u"实时曲线图", 14, false}, {u"历史曲线图", 15, false},
          {u"实时数据表", 19, true}, {u"历史数据表", 20, true}}},
        {u"扩展元件", {{u"选择状态", 0, false}}},
    };
    paletteMenu_ = new QMenu(this);
    paletteMenu_->setObjectName(QStringLiteral("popControls"));
    QAction* asList = paletteMenu_->addAction(Q(u"显示为列表"));
    muCtrlAsIcon_ = paletteMenu_->addAction(Q(u"显示为图标"));
    muCtrlAsIcon_->setObjectName(QStringLiteral("muCtrlAsIcon"));
    muCtrlAsIcon_->setCheckable(true);
    // Choosing the list view unchecks the icon entry, keeping the two entries consistent.
    connect(asList, &QAction::triggered, this, [this] {
        muCtrlAsIcon_->setChecked(false);
        SetPaletteIconView(false);
    });
    connect(muCtrlAsIcon_, &QAction::triggered, this, [this] { SetPaletteIconView(muCtrlAsIcon_->isChecked()); });
    for (const auto& [title, items] : groups) {
        auto* list = new QListWidget(NavBar1);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // All groups share one pop-up for switching between list and icon view.
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& p) { paletteMenu_->popup(list->mapToGlobal(p)); });
        for (const Item& it : items) {
            auto* li = new QListWidgetItem(Q(it.caption), list);
            // The tool tag rides on the item as Qt::UserRole data, which the click handler and
            // SyncPalette read back.
            li->setData(Qt::UserRole, it.tag);
            li->setHidden(it.hidden);
        }
        // No selection at first; SyncPalette allows one while AllowSelect is set.
        list->setSelectionMode(QAbstractItemView::NoSelection);
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* li) {
            ICommandProvider* p = CommandProvider();
            // Without an active picture editor LinkClick gets null and leaves the palette
            // unchanged.
            palette_.LinkClick(li->data(Qt::UserRole).toInt(), p ? p->ActivePicEd() : nullptr);
            SyncPalette();
        });
        NavBar1->addItem(list, Q(title));
    }
}

void TfrmMain::SetPaletteIconView(bool icon) {
    for (int i = 0; i < NavBar1->count(); ++i)
        if (auto* l = qobject_cast<QListWidget*>(NavBar1->widget(i)))
            l->setViewMode(icon ? QListView::IconMode : QListView::ListMode);
}

void TfrmMain::SelectNavLink(int tag) {
    palette_.SelectNavLink(tag);
    SyncPalette();
    // For a tag above 0, the group whose list holds a selected entry is brought up; 0 and -1 leave
    // the open group as it is.
    for (int i = 0; i < NavBar1->count(); ++i)
        if (auto* l = qobject_cast<QListWidget*>(NavBar1->widget(i)); l && tag > 0 && !l->selectedItems().isEmpty())
            NavBar1->setCurrentIndex(i);
}

// The palette's lists, "手绘模式" and the free-hand timer follow the palette's state.
void TfrmMain::SyncPalette() {
    const ToolPalette& t = palette_;
    for (int i = 0; i < NavBar1->count(); ++i) {
        auto* l = qobject_cast<QListWidget*>(NavBar1->widget(i));
        if (!l) continue;
        l->setSelectionMode(t.AllowSelect ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
        // Selections are cleared and rebuilt from SelectedTag; a SelectedTag of 0 or less leaves
        // every list unselected, so the select entries are never highlighted.
        l->clearSelection();
        if (t.SelectedTag <= 0) continue;
        for (int r = 0; r < l->count(); ++r)
            if (l->item(r)->data(Qt::UserRole).toInt() == t.SelectedTag) l->item(r)->setSelected(true);
    }
    QAction* hand = Action("actPEdHandDraw");
    const QSignalBlocker block(hand);
    ICommandProvider* p = CommandProvider();
    // "手绘模式" is enabled only for a free-hand tool while a picture editor is active.
    hand->setEnabled(t.HandDrawEnabled && p && p->HasActivePicEditor());
    hand->setChecked(t.HandDrawChecked);
    // The timer is started or stopped only on a change, since starting a running QTimer would
    // restart its interval.
    if (t.TimerRunning && !tmHandDraw->isActive()) tmHandDraw->start();
    else if (!t.TimerRunning && tmHandDraw->isActive()) tmHandDraw->stop();
}

void TfrmMain::ShowPicturePage(QAction* entry) {
    // The entry's caption is passed as the picture's name.
    if (ICommandProvider* p = CommandProvider(); p && entry) p->ShowPicturePage(FromQ(entry->text()));
}

bool TfrmMain::PageRulesActive() const {
    const ICommandProvider* p = CommandProvider();
    // False with no project, while the project opens or closes, or while the provider reports a
    // bulk change of its picture list.
    return shell::CurPrj && !shell::CurPrj->Opening && !shell::CurPrj->Closing && !(p && p->PicListBulk());
}

// Qt tells of a page change only once it is made, so the rules of before and after run
// together; the IO-variable grid is refilled once.
void TfrmMain::PageChanged(int index) {
    if (!PageRulesActive()) return;
    UpdateEditBars();
    ICommandProvider* p = CommandProvider();
    // With an active editor, its window object is deactivated, the palette cleared, any drawing
    // cancelled and its node selected in the tree.
    if (IActivePicEd* ed = p && p->HasActivePicEditor() ? p->ActivePicEd() : nullptr) {
        ed->DeactivateWinObject();
        SelectNavLink(-1);
        ed->Cancel();
        ed->SelectTreeNode();
    }
    // Page 1 refills the IO variable grid and page 2 the alarm grid, each only when the provider
    // offers that command.
    const char* refill = index == 1 ? "RefillIOVarGrid" : index == 2 ? "RefillAlarmGrid" : nullptr;
    if (refill && p && p->Provides(refill)) p->Execute(refill, false);
}

bool TfrmMain::TabBarEvent(QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease) return false;
    const auto* m = static_cast<QMouseEvent*>(e);
    QTabBar* bar = pgMain->tabBar();
    // tabAt gives -1 off every tab.
    const int i = bar->tabAt(m->position().toPoint());
    ICommandProvider* p = CommandProvider();
    if (m->button() == Qt::LeftButton && e->type() == QEvent::MouseButtonRelease) {
        // After the click has made the page active.
        if (IsPicturePage(i) && i == pgMain->currentIndex() && p)
            if (IActivePicEd* ed = p->ActivePicEd()) ed->Activate();
        return false;
    }
    // Only a right press on a tab goes on; everything else reaches the tab bar unchanged.
    if (m->button() != Qt::RightButton || e->type() != QEvent::MouseButtonPress || i < 0) return false;
    // A right press makes its tab current, which a tab bar does not do by itself.
    pgMain->setCurrentIndex(i);
    if (IsPicturePage(i)) {
        QApplication::processEvents();
        popPage_->popup(m->globalPosition().toPoint());
    }
    // The right press is consumed for every tab, but only picture pages get the pop-up.
    return true;
}

// A press beside a node's text (the indentation, right of the text) still picks the
// node of that row: the row is probed every 16 pixels from x = 8.
bool TfrmMain::VarInfoPress(QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress) return false;
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    auto nodeAt = [this](QPoint pt) -> QModelIndex {
        const QModelIndex i = VarInfo->indexAt(pt);
        // indexAt can name a row even when the point lies outside the item's rectangle, so only a
        // point inside visualRect counts.
        return i.isValid() && VarInfo->visualRect(i).contains(pt) ? i : QModelIndex();
    };
    QModelIndex hit = nodeAt(at);
    // E.g. a press at x = 300 beyond the text probes x = 8, 24, 40 and so on along that row until
    // one lands inside a node.
    for (int x = 8; !hit.isValid() && x < VarInfo->viewport()->width(); x += 16) hit = nodeAt(QPoint(x, at.y()));
    if (hit.isValid()) VarInfo->setCurrentIndex(hit);
    // The press is never consumed, so the view still handles it as usual.
    return false;
}

void TfrmMain::BuildCommands() {
    std::map<std::string, QActionGroup*> groups;
    for (const CmdDef& c : MainCommands()) {
        auto* a = new QAction(Q(c.Caption), this);
        a->setObjectName(QString::fromLatin1(c.Name));
        a->setToolTip(Q(c.Caption));
        a->setStatusTip(Q(c.Caption));
        // An empty Shortcut string means no key; a key works while any window of the application
        // is active.
        if (*c.Shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(c.Shortcut)));
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        a->setCheckable(c.Flags & cfToggle);
        // The tag is kept as the action's data; RunCommand uses it as the edit command code for
        // the actGEdt commands.
        a->setData(c.Tag);
        if (*c.Group) {
            QActionGroup*& g = groups[c.Group];
            // A group is made when its name is first seen and shared by every later command naming
            // it.
            if (!g) g = new QActionGroup(this);
            // The alignment groups may also have none checked.
            g->setExclusionPolicy(std::string(c.Group) == "skin" ? QActionGroup::ExclusionPolicy::Exclusive
                                                                 : QActionGroup::ExclusionPolicy::ExclusiveOptional);
            // The skin group stays exclusive: once a skin is checked, one skin stays checked.
            g->addAction(a);
        }
        const char* name = c.Name;
        // RunCommand gets the table's own name and the check state.
        connect(a, &QAction::triggered, this, [this, name](bool checked) { RunCommand(name, checked); });
        addAction(a);  // shortcuts work with every menu closed
        // actions_ maps each command name to its action for Action().
        actions_.insert(QByteArray(c.Name), a);
    }
    // These checks reflect EnvOption as it is when the commands are built.
    Action("actEdtShowGrid")->setChecked(EnvOption().isShowGrid);
    Action("actEdtAlignGrid")->setChecked(EnvOption().isAlignGrid);
    Action("actPEdKeepRatio")->setChecked(EnvOption().isKeepRatio);

    for (const MenuDef& m : MainMenus()) {
        QMenu* menu = BuildMenu(m.Name, m.Title, m.Items);
        menuBar()->addMenu(menu);
        // The help menu is kept for BuildHelpMenu, and aboutSep_ is its first entry from the
        // table.
        if (std::string(m.Name) == "muHelp") {
            helpMenu_ = menu;
            aboutSep_ = menu->actions().value(0);
        }
    }
    for (const MenuDef& b : ToolBars()) {
        auto* bar = new QToolBar(Q(b.Title), this);
        bar->setObjectName(QString::fromLatin1(b.Name));
        FillItems(bar, b.Items);
        // Two rows: the main and element bars, then the text and style bars.
        if (std::string(b.Name) == "barText") addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
        // bars_ lets UpdateEditBars reach every bar.
        bars_.push_back(bar);
    }
    // The picture editor's pop-ups are built here and kept by name.
    for (const MenuDef& p : PicPopups()) popups_.insert(QByteArray(p.Name), BuildMenu(p.Name, p.Title, p.Items));
    // The compile output's and the reference tree's own pop-ups.
    auto* popCpl = BuildMenu("popCplOut", u"", {"actCplJumpByMsg", "actCplSaveMsg", "actCplClearMsg"});
    popups_.insert("popCplOut", popCpl);
    lstCplOut->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstCplOut, &QWidget::customContextMenuRequested, this,
            [this, popCpl](const QPoint& p) { popCpl->popup(lstCplOut->mapToGlobal(p)); });
    auto* popVar = BuildMenu("popVarInfo", u"", {"actCplJumpByVar", "actCplClearVar", "actVarInfoExport"});
    popups_.insert("popVarInfo", popVar);
    VarInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VarInfo, &QWidget::customContextMenuRequested, this,
            [this, popVar](const QPoint& p) { popVar->popup(VarInfo->mapToGlobal(p)); });
}

QMenu* TfrmMain::BuildMenu(const char* name, const char16_t* title, const std::vector<const char*>& items) {
    auto* menu = new QMenu(Q(title), this);
    menu->setObjectName(QString::fromLatin1(name));
    FillItems(menu, items);
    return menu;
}

void TfrmMain::FillItems(QWidget* into, const std::vector<const char*>& items) {
    auto* menu = qobject_cast<QMenu*>(into);
    auto* bar = qobject_cast<QToolBar*>(into);
    // An item is "-" for a separator, ">name" for a submenu from SubMenus, "#name" for a bar
    // widget, "=action|caption" for a proxy entry, "!action" for a hidden entry, or else the name
    // of an action; a name with no action is skipped.
    for (const char* item : items) {
        const std::string s(item);
        if (s == "-") {
            if (menu) menu->addSeparator();
            else bar->addSeparator();
        } else if (s[0] == '>') {
            for (const MenuDef& sub : SubMenus())
                if (s.substr(1) == sub.Name) {
                    QMenu* m = BuildMenu(sub.Name, sub.Title, sub.Items);
                    menu->addMenu(m);
                    if (s == ">muRecentPrj") recentMenu_ = m;
                }
        } else if (s[0] == '#') {
            if (QWidget* w = barWidgets_.value(QByteArray(item + 1))) bar->addWidget(w);
        } else if (s[0] == '=') {
            // Shows a key beside the entry; the key itself belongs to the picture editor.
            const size_t bar_ = s.find('|');
            // The text between "=" and "|" names the real action; the text after "|" is the
            // proxy's caption.
            QAction* real = Action(s.substr(1, bar_ - 1).c_str());
            auto* proxy = new QAction(QString::fromUtf8(s.substr(bar_ + 1)), menu);
            proxy->setObjectName(real->objectName());
            auto sync = [proxy, real] {
                proxy->setEnabled(real->isEnabled());
                proxy->setCheckable(real->isCheckable());
                proxy->setChecked(real->isChecked());
                proxy->setVisible(real->isVisible());
            };
            sync();
            // Every change of the real action is copied to the proxy, and triggering the proxy
            // triggers the real action.
            connect(real, &QAction::changed, proxy, sync);
            connect(proxy, &QAction::triggered, real, [real] { real->trigger(); });
            menu->addAction(proxy);
        } else {
            const bool hidden = s[0] == '!';
            QAction* a = Action(hidden ? item + 1 : item);
            if (!a) continue;
            if (hidden) {
                // The entry stays out of sight; the action (and its shortcut) keeps working.
                auto* entry = new QAction(a->text(), into);
                entry->setObjectName(a->objectName());
                entry->setVisible(false);
                connect(entry, &QAction::triggered, a, &QAction::trigger);
                into->addAction(entry);
            } else {
                into->addAction(a);
            }
        }
    }
}

void TfrmMain::BuildHelpMenu() {
    // The help documents come from the list in the application folder.
    const HelpList list = ReadHelpList(shell::AppDir());
    // Said once, after start-up: the editor starts without help documents.
    if (!list.Found)
        QMetaObject::invokeMethod(this, [] {
            ui::ShowWarning(u"帮助列表文件不存在: " + FromUtf8(JoinPath(shell::AppDir(), "IDATA/HelpList.INIT")));
        }, Qt::QueuedConnection);
    int pos = 0;
    // Entries go to the top in list order: pos counts those inserted, so entry k goes before the
    // k-th of the table's own entries; past the end value() gives null and insertAction appends.
    for (const HelpEntry& e : list.Entries) {
        auto* a = new QAction(ToQ(e.Name), helpMenu_);
        a->setToolTip(QString::fromStdString(e.File));
        a->setStatusTip(QString::fromStdString(e.File));
        const std::string file = e.File;
        connect(a, &QAction::triggered, this, [file] {
            if (!shell::CurPrj) return;
            StartHelperProgram({"xdg-open", JoinPath(JoinPath(shell::AppDir(), "Help"), file)});
        });
        helpMenu_->insertAction(helpMenu_->actions().value(pos), a);
        ++pos;
    }
}

void TfrmMain::RebuildRecentMenu() {
    if (!recentMenu_) return;
    recentMenu_->clear();
    const auto& files = RecentPrjFiles();
    const auto& names = RecentPrjNames();
    // Files and names pair up by index, stopping at the shorter list; an empty file entry is
    // skipped.
    for (size_t i = 0; i < files.size() && i < names.size(); ++i) {
        if (files[i].empty()) continue;
        QAction* a = recentMenu_->addAction(ToQ(names[i]));
        const QString path = ToQ(files[i]);
        a->setToolTip(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
}

void TfrmMain::RefreshCommandStates() {
    ICommandProvider* p = CommandProvider();
    for (const CmdDef& c : MainCommands()) {
        QAction* a = Action(c.Name);
        // A command is enabled when it is a shell command or the provider offers it.
        a->setEnabled((c.Flags & cfShell) || (p && p->Provides(c.Name)));
    }
    Action("actPEdAutosizeText")->setEnabled(p && p->HasActivePicEditor());
    UpdateEditBars();
}

void TfrmMain::UpdateEditBars() {
    ICommandProvider* p = CommandProvider();
    const bool on = p && p->HasActivePicEditor();
    // Every bar except barMain follows whether a picture editor is active, and so does the
    // palette.
    for (QToolBar* b : bars_)
        if (b->objectName() != QLatin1String("barMain")) EnableBarItems(b, on);
    NavBar1->setEnabled(on);
    // With an editor active, the provider's UpdateSelectionUI command runs.
    if (on) p->Execute("UpdateSelectionUI", false);
}

void TfrmMain::EnableBarItems(QToolBar* bar, bool on) {
    ICommandProvider* p = CommandProvider();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        const CmdDef* c = FindCommand(a->objectName().toLatin1().constData());
        // A command without its subsystem stays disabled whatever the bar's state.
        const bool provided = c && ((c->Flags & cfShell) || (p && p->Provides(c->Name)));
        // "手绘模式" waits for a free-hand tool as well.
        const bool ready = !c || std::strcmp(c->Name, "actPEdHandDraw") != 0 || palette_.HandDrawEnabled;
        // Actions not in the command table keep their state.
        if (c) a->setEnabled(on && provided && ready);
    }
    for (QWidget* w : barWidgets_)
        if (w->parentWidget() == bar || bar->isAncestorOf(w)) w->setEnabled(on);
}

void TfrmMain::PostMessage(int msg, int lparam) {
    // Queued: the message is handled after the current event finishes, where SendMessage handles
    // it at once.
    QMetaObject::invokeMethod(this, [this, msg, lparam] { HandleMessage(msg, lparam); }, Qt::QueuedConnection);
}

void TfrmMain::SendMessage(int msg, int lparam) { HandleMessage(msg, lparam); }

void TfrmMain::HandleMessage(int msg, int lparam) {
    switch (msg) {
        case WM_CLOSE_PROJECT: CloseProjectMsg(lparam); break;
        case WM_EXIT_EDITOR: shell::ExitEditor(); break;
        case WM_SHOW_START_DIALOG: StartDialogCycle(); break;
        case WM_APPLY_BAR_STYLE: ApplyBarStyle(lparam); break;
        default: break;
    }
}

void TfrmMain::AddDelayedCall(DelayedFun fun, int32_t value) {
    delayed_.Add(fun, value);
    // Each call restarts the 10 ms interval, so calls added close together run as one batch.
    tmDelayExec->start();
}

void TfrmMain::RunDelayed() {
    tmDelayExec->stop();
    // The timer stops before the run, so calls added during it start a new batch.
    delayed_.Run(shell::CurPrj != nullptr);
}

void TfrmMain::ApplyBarStyle(int lparam) {
    ICommandProvider* p = CommandProvider();
    if (!p || !p->HasActivePicEditor()) return;
    // lparam 1 only focuses the editor.
    if (lparam == 1) {
        p->Execute("FocusPicEditor", false);
        return;
    }
    // 100, 101 and 102 apply the fill, gradient and pen colour, 3 the pen style, and any other
    // value, such as 7, the gradient style.
    p->Execute(lparam == 100 ? "ApplyFillColor" : lparam == 101 ? "ApplyGrdColor" : lparam == 102 ? "ApplyPenColor"
               : lparam == 3 ? "ApplyPenStyle" : "ApplyGrdStyle",
               false);
}

void TfrmMain::StartDialogCycle() {
    // The main window stays hidden while the start dialog is up.
    hide();
    startDlg_->ShowModal();
    if (startDlg_->ExitChosen) {
        shell::ExitEditor();
        return;
    }
    show();
    if (startDlg_->NewChosen) {
        // A new project goes through the command, so it runs as the menu's new project does.
        Action("actPrjNew")->trigger();
        return;
    }
    const std::string file = startDlg_->ChosenPrjFile;
    // No file or a failed open calls ShowStartDialogLater.
    if (file.empty() || !shell::OpenProject(file)) ShowStartDialogLater();
    RefreshCommandStates();
}

bool TfrmMain::ConfirmCloseCurrent() {
    if (!shell::CurPrj) return true;
    if (!ui::AskYesNo(u"本操作将关闭当前工程，确认吗?")) return false;
    // The result is true only when no project remains after the close.
    SendMessage(WM_CLOSE_PROJECT, 0);
    return !shell::CurPrj;
}

void TfrmMain::CloseProjectMsg(int lparam) {
    if (!shell::CurPrj) return;
    // lparam 0: the caller confirmed closing already (two answers); 1: may be cancelled.
    shell::AskAndCloseProject(lparam != 0);
    // The window's cursor and one level of override cursor are reset after the close.
    unsetCursor();
    QGuiApplication::restoreOverrideCursor();
    RefreshCommandStates();
}

void TfrmMain::CmdNewProject() {
    if (!ConfirmCloseCurrent()) return;
    // When no new project results, ShowStartDialogLater is called.
    if (!shell::NewProject()) ShowStartDialogLater();
    RefreshCommandStates();
}

void TfrmMain::CmdOpenProject() {
    if (!ConfirmCloseCurrent()) return;
    const std::string file = ChooseProjectFile();
    if (file.empty() || !shell::OpenProject(file)) ShowStartDialogLater();
    RefreshCommandStates();
}

void TfrmMain::OpenRecent(const QString& path) {
    const std::string file = FromQ(path).empty() ? std::string() : path.toStdString();
    // A missing file is reported before anything is closed, so the current project stays open.
    if (!FileExists(file)) {
        ui::ShowError(u"文件不存在: " + FromQ(path));
        return;
    }
    if (!ConfirmCloseCurrent()) return;
    if (!shell::OpenProject(file)) ShowStartDialogLater();
    RefreshCommandStates();
}

void TfrmMain::CmdCloseProject() {
    // lparam 1 lets the user cancel; ShowStartDialogLater is called only if the project did close.
    SendMessage(WM_CLOSE_PROJECT, 1);
    if (!shell::CurPrj) ShowStartDialogLater();
}

std::string TfrmMain::ChooseProjectFile() {
    // When set, chooser_ replaces the file dialog.
    const QString chosen = chooser_ ? chooser_()
                                    : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                   Q(u"Nordalune嵌入版工程文件(Project.ndeprj) (Project.ndeprj)"));
    if (chosen.isEmpty()) return {};
    const std::string path = chosen.toStdString();
    if (!FileExists(path)) return {};
    // Only a file named Project.ndeprj, in any letter case, is accepted: ".../project.NDEPRJ"
    // passes, ".../other.ndeprj" gets an error.
    if (!EqualsNoCase(FromUtf8(ExtractFileName(path)), u"Project.ndeprj")) {
        ui::ShowError(FromQ(chosen) + u":文件错误\n工程文件必须是 " + u"Project.ndeprj");
        return {};
    }
    return path;
}

void TfrmMain::RunCommand(const char* name, bool checked) {
    const std::string n(name);
    const CmdDef* c = FindCommand(name);
    // A table command without cfShell belongs to the provider alone and does nothing when the
    // provider lacks it.
    if (c && !(c->Flags & cfShell)) {
        if (ICommandProvider* p = CommandProvider(); p && p->Provides(name)) p->Execute(name, checked);
        return;
    }
    if (n == "actPrjNew") CmdNewProject();
    else if (n == "actPrjOpen") CmdOpenProject();
    else if (n == "actPrjClose") CmdCloseProject();
    else if (n == "actPrjExit") PostMessage(WM_EXIT_EDITOR);
    else if (c && c->Tag >= 1 && c->Tag <= 6 && n.rfind("actGEdt", 0) == 0) EditCommand(c->Tag, QApplication::focusWidget());
    else if (n == "actEdtShowGrid") EnvOption().isShowGrid = checked;
    else if (n == "actEdtAlignGrid") EnvOption().isAlignGrid = checked;
    else if (n == "actPEdKeepRatio") EnvOption().isKeepRatio = checked;
    else if (n == "actPEdHandDraw") palette_.SetHandDraw(checked), SyncPalette();
    else if (n == "muPicX") ShowPicturePage(Action("muPicX"));
    else if (n == "actEdtEnvOption") envForm_->ShowEnvOptions();
    else if (n == "actToolCloseRuntime") KillRuntimeAsking();
    else if (n == "dxBarButton32") StartVodAVO(shell::AppDir(), true);
    else if (n == "dxBarButton134") StartInfoLog(shell::AppDir());
    else if (n == "actWdPrjMgr") plProjectMgr->show(), plProjectMgr->raise();
    else if (n == "actWdControls") plControls->show(), plControls->raise();
    else if (n == "actWdCplOut") plCompileOut->show(), plCompileOut->raise();
    else if (n == "actWdVarInfo") plVarInfo->show(), plVarInfo->raise();
    else if (n == "actCplClearMsg") lstCplOut->clear(), CplOutMsgs.clear();
    else if (n == "actCplClearVar") {
        if (QAbstractItemModel* m = VarInfo->model()) m->removeRows(0, m->rowCount());
    }
    else if (n == "actCplSaveMsg" || n == "actVarInfoExport") {
        const bool out = n == "actCplSaveMsg";
        const QString file = QFileDialog::getSaveFileName(this, QString(), out ? Q(u"编译器输出.txt") : QString(),
                                                          QStringLiteral("*.txt (*.txt)"));
        if (file.isEmpty()) return;
        QString text;
        if (out) {
            text = lstCplOut->toPlainText();
        } else {
            const QAbstractItemModel* m = VarInfo->model();
            // Each node is written on its own line with two spaces per level, first column only: a
            // root "A" with child "B" gives "A\n  B\n".
            std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
                for (int i = 0; m && i < m->rowCount(parent); ++i) {
                    const QModelIndex it = m->index(i, 0, parent);
                    text += QString(depth * 2, QLatin1Char(' ')) + it.data().toString() + QLatin1Char('\n');
                    walk(it, depth + 1);
                }
            };
            walk(QModelIndex(), 0);
        }
        // Written as UTF-8; a failed write shows the file name.
        const QByteArray bytes = text.toUtf8();
        if (!WriteWholeFile(file.toStdString(), bytes.constData(), size_t(bytes.size())))
            ui::ShowError(u"操作失败: " + FromQ(file));
    } else if (c && std::string(c->Group) == "skin") {
        static const std::map<std::string, UString> skins = {
            {"skinDefault", u"Office2007Blue"}, {"skinLilian", u"Lilian"}, {"skinSummer", u"Summer2008"}, {"skinNone", u""}};
        // Each skin action names its skin; skinNone maps to the empty name, which ApplySkin turns
        // into no style sheet.
        shell::SetCurSkinName(skins.at(n));
        shell::ApplySkin();
    }
}

void TfrmMain::ClearCompileOutput() {
    lstCplOut->clear();
    CplOutMsgs.clear();
    if (QAbstractItemModel* m = VarInfo->model()) m->removeRows(0, m->rowCount());
    // Both outputs are emptied and the compile output dock hidden.
    plCompileOut->hide();
}

void TfrmMain::RestoreMainWindow() {
    // Undoes the frameless 1 by 1 start-up window: hidden while its flags change, then 1024 by
    // 700, centred on the primary screen's free area.
    hide();
    setWindowFlag(Qt::FramelessWindowHint, false);
    resize(1024, 700);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void TfrmMain::SetStatusText(int panel, const QString& text) {
    const auto labels = Stb->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // A panel number outside the labels present is ignored.
    if (panel >= 0 && panel < labels.size()) labels[panel]->setText(text);
}

DrawStyle TfrmMain::GetDrawStyle() const {
    DrawStyle d;
    d.PenColor = BoxColor(cbPenColor);
    d.FillColor = BoxColor(cbFillColor);
    d.PenStyle = cbPenStyle->currentIndex();
    d.GrdColor = BoxColor(cbGrdColor);
    const int style = cbGrdStyle->currentIndex();
    // Gradient style from the box index: 0 gives 0, index s gives 2s - 1, plus 1 when btnGrdRev is
    // checked, so index 2 reversed gives 4.
    d.GrdStyle = style <= 0 ? 0 : style * 2 - 1 + (Action("btnGrdRev")->isChecked() ? 1 : 0);
    return d;
}

QCursor ScreenCursor(int id) {
    static const std::map<int, std::pair<const char*, QPoint>> kCursors = {
        {32, {":/cursors/crPen.xpm", {0, 0}}}, {33, {":/cursors/crPencil.xpm", {0, 0}}},
        {34, {":/cursors/crPaste.xpm", {0, 0}}}};
    const auto it = kCursors.find(id);
    // Unknown ids and resources that do not load give the arrow; ids 32 to 34 use their pixmaps
    // with the hot spot at 0, 0.
    if (it == kCursors.end()) return QCursor(Qt::ArrowCursor);
    const QPixmap pm(QString::fromLatin1(it->second.first));
    return pm.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pm, it->second.second.x(), it->second.second.y());
}

void TrimGradientStyles(QComboBox* box) {
    while (box->count() > 5) box->removeItem(box->count() - 1);
}

void TfrmMain::SetDictPageCaption(const QString& text) { pgMain->setTabText(0, text); }
void TfrmMain::SetIOVarPageCaption(const QString& text) { pgMain->setTabText(1, text); }
void TfrmMain::ShowIOVarPage() { pgMain->setCurrentIndex(1); }

void TfrmMain::SetCaption(const UString& text) { setWindowTitle(ToQ(text)); }
void TfrmMain::SetWaitCursor(bool on) {
    if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
}
void TfrmMain::MaximizeMain() {
    show();
    showMaximized();
}
void TfrmMain::AddRecentProject(const std::string& path, const UString& name) {
    maker::AddRecentProject(FromUtf8(path), name);
}
std::optional<shell::TNewPrjInfo> TfrmMain::RunNewPrjWizard(shell::TNdPrjClass& prj) { return wizard_->Run(prj); }
void TfrmMain::SetNewPicTag(int tag) {
    newPicTag_ = tag;
    // The tag also rides on actPicNew's data.
    Action("actPicNew")->setData(tag);
}

bool TfrmMain::ApplySkin(const UString& name) {
    if (name.empty()) {
        qApp->setStyleSheet(QString());
    } else {
        QFile f(QString::fromStdString(JoinPath(shell::AppDir(), "IDATA/Skins/" + ToUtf8(name) + ".qss")));
        // If the file cannot be opened, the current style sheet and skin checks stay as they are
        // and false is returned.
        if (!f.open(QIODevice::ReadOnly)) return false;
        qApp->setStyleSheet(QString::fromUtf8(f.readAll()));
    }
    static const std::map<UString, const char*> entries = {
        {u"Office2007Blue", "skinDefault"}, {u"Lilian", "skinLilian"}, {u"Summer2008", "skinSummer"}, {u"", "skinNone"}};
    // The matching skin entry is checked; a name outside the four gives no check.
    if (auto it = entries.find(name); it != entries.end())
        if (QAction* a = Action(it->second)) a->setChecked(true);
    return true;
}

void TfrmMain::SyncEnvOptionsForm() {
    if (envForm_) envForm_->SyncEnvOptionsForm();
}

bool TfrmMain::SaveEnvOptions() {
    std::string why;
    if (EnvOption().Save(&why)) return true;
    ui::ShowError(u"无法保存开发环境选项和最近使用的工程: " + FromUtf8(shell::IniFileName()) + u"\n" + FromUtf8(why));
    return false;
}

bool TfrmMain::WriteSettings() {
    // Only the first call writes; later calls return true at once.
    if (settingsWritten_) return true;
    settingsWritten_ = true;
    IniFile& ini = shell::EditorIni();
    bool ok = ini.WriteInteger(u"ControlsPanelOpt", u"ShowAsIcon", muCtrlAsIcon_->isChecked() ? 1 : 0);
    // "X && ok" evaluates the write first, so each write is tried even after an earlier one
    // failed, and ok ends false if any failed.
    ok = ini.WriteString(u"Skin", u"SkinName", shell::CurSkinName()) && ok;
    ok = SaveMRUColors(ini, u"MRUColor") && ok;
    ok = ini.WriteString(u"Bar", u"MainBar", FromQ(QString::fromLatin1(saveState().toHex()))) && ok;
    if (!ok)
        ui::ShowError(u"无法写入设置文件: " + FromUtf8(shell::IniFileName()) + u"\n" + FromUtf8(ini.LastError()));
    return ok;
}

void TfrmMain::CloseMainWindow(int exitCode) {
    exitCode_ = exitCode;
    // allowClose_ lets closeEvent accept the close, and exitCode_ goes to Quit.
    allowClose_ = true;
    close();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pgMain->tabBar()) return TabBarEvent(e);
    if (watched == VarInfo->viewport()) return VarInfoPress(e);
    // Only key presses meant for widgets reach the key rules.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
        // Tab, Backtab and the arrows are the only keys taken over.
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
            break;
        default: return false;
    }
    ICommandProvider* p = CommandProvider();
    if (!p || !p->HasActivePicEditor() || KindOfFocus(QApplication::focusWidget()) != FocusKind::PicEditor) return false;
    // The filter sees the event at each widget it is delivered to, including parents it propagates
    // to; acting only at the focus widget sends each key to the editor once.
    if (watched != QApplication::focusWidget()) return false;
    p->PicEditorKey(k->key(), int(k->modifiers()));
    // Consuming the key keeps Qt's own focus change and arrow handling from acting on it.
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // A close is refused while the start dialog is showing.
    if (startDlg_ && startDlg_->isVisible()) {
        e->ignore();
        return;
    }
    tmDelayExec->stop();
    tmHandDraw->stop();
    palette_.TimerRunning = false;
    // Only CloseMainWindow allows the close; any other close request is refused and posted as
    // WM_EXIT_EDITOR instead.
    if (allowClose_) {
        WriteSettings();
        e->accept();
        if (Quit) Quit(exitCode_);
        return;
    }
    e->ignore();
    PostMessage(WM_EXIT_EDITOR);
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The start dialog is posted on the first show only, and only when StartDialogOnShow is set;
    // posting lets the show finish first.
    if (activated_ || !StartDialogOnShow) return;
    activated_ = true;
    PostMessage(WM_SHOW_START_DIALOG);
}

}  // namespace nd::maker
