/*
 * Builds the simulated PLC's window: eight output bars, eight input bars and four sixteen-bit
 * panels, each kind in a grid flow, plus a system row with the enable switch and counters. The
 * constructor binds the panels to the PLC in the order digital, analogue in/out, analogue out. It
 * routes the PLC's refresh ranges into refresh_, whose descriptor a socket notifier watches, so
 * panel updates run on the UI thread. A 100 ms timer ticks the PLC and redraws the counters, and
 * also carries out a pending start into the tray. Minimising goes to the tray where one exists,
 * and closing quits the application.
 */
#include "TfrmVodAVOMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "Panels.h"
#include "nd/ipc/qtchannel.h"
#include "nd/vodavo/VodAVO.h"

namespace nd::vodavo {
namespace {

const QString kTrayTitle = QStringLiteral("Nordalune Sim PLC");
const QString kBalloonText = QStringLiteral("Nordalune Sim PLC已最小化\n双击系统栏图标可以重新显示本程序");

// Draws the icon at run time, a 32x32 body with four indicator squares and a label; the window and
// the tray icon both use it.
QIcon PlcIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2e, 0x6d, 0xb4));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 4, 30, 24, 4, 4);
    p.setBrush(QColor(0x7f, 0xdc, 0x7f));
    for (int i = 0; i < 4; ++i) p.drawRect(5 + i * 6, 20, 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(1, 5, 30, 14), Qt::AlignCenter, QStringLiteral("PLC"));
    return QIcon(pm);
}

// Panels of one kind in a flow of `columns`; their order is the flow's child order.
template <class Panel>
std::vector<Panel*> MakeFlow(QGroupBox* box, const char* flowName, int count, int columns) {
    auto* flow = new QWidget(box);
    flow->setObjectName(flowName);
    auto* grid = new QGridLayout(flow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    std::vector<Panel*> panels;
    for (int i = 0; i < count; ++i) {
        auto* p = new Panel(flow);
        // Panel i goes to row i/columns, column i%columns: with 2 columns, panel 5 sits at row 2,
        // column 1. The vector keeps index order, which is the binding order.
        grid->addWidget(p, i / columns, i % columns);
        panels.push_back(p);
    }
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(4, 2, 4, 2);
    l->addWidget(flow);
    return panels;
}

// Widens the panel pointers to TfraAddrItem* for BuildBindGroups.
template <class Panel>
std::vector<TfraAddrItem*> Items(const std::vector<Panel*>& panels) {
    return std::vector<TfraAddrItem*>(panels.begin(), panels.end());
}

}  // namespace

TfrmVodAVOMain::TfrmVodAVOMain(TNdVodAVO& plc, VodAVOWindowOptions options, QWidget* parent)
    : QWidget(parent), plc_(plc), options_(std::move(options)) {
    setObjectName("TfrmVodAVOMain");
    setWindowTitle(QStringLiteral("Nordalune 仿真 PLC"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setWindowIcon(PlcIcon());

    PnlAO = new QGroupBox(QStringLiteral("模拟量输出(8通道*16位)"), this);
    PnlAO->setObjectName("PnlAO");
    PnlAIO = new QGroupBox(QStringLiteral("模拟量输入/输出(8通道*16位)"), this);
    PnlAIO->setObjectName("PnlAIO");
    PnlSimIO = new QGroupBox(QStringLiteral("开关量输入/输出(4*16点)"), this);
    PnlSimIO->setObjectName("PnlSimIO");
    PnlSys = new QGroupBox(QStringLiteral("PLC仿真器-系统控制"), this);
    PnlSys->setObjectName("PnlSys");
    aout_ = MakeFlow<TfraAQBar>(PnlAO, "fpSimAO", 8, 2);
    aio_ = MakeFlow<TfraAIBar>(PnlAIO, "fpSimAIO", 8, 2);
    dio_ = MakeFlow<TfraDI16>(PnlSimIO, "fpSimIO", 4, 1);

    auto* label1 = new QLabel(QStringLiteral("Nordalune PLC Simulator V3.1"), PnlSys);
    label1->setObjectName("Label1");
    chkEnable = new QCheckBox(QStringLiteral("激活"), PnlSys);
    chkEnable->setObjectName("chkEnable");
    // Checked before the toggled connection exists, so this does not call plc_.SetEnabled.
    chkEnable->setChecked(true);
    auto* counters = new QGroupBox(QStringLiteral("读写计数器"), PnlSys);
    lbrCnt = new QLabel(counters);
    lbrCnt->setObjectName("lbrCnt");
    lbwCnt = new QLabel(counters);
    lbwCnt->setObjectName("lbwCnt");
    for (QLabel* l : {lbrCnt, lbwCnt}) l->setMinimumWidth(110);
    btnClr = new QPushButton(QStringLiteral("清零"), counters);
    btnClr->setObjectName("btnClr");
    auto* cl = new QHBoxLayout(counters);
    cl->addWidget(lbrCnt);
    cl->addWidget(lbwCnt);
    cl->addWidget(btnClr);
    auto* sys = new QHBoxLayout(PnlSys);
    sys->addWidget(label1);
    sys->addWidget(chkEnable);
    sys->addStretch(1);
    sys->addWidget(counters);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);
    for (QGroupBox* b : {PnlAO, PnlAIO, PnlSimIO, PnlSys}) top->addWidget(b);

    // Called only once all panels exist, with the same group order the headless program uses.
    plc_.BuildBindGroups(Items(dio_), Items(aio_), Items(aout_));
    plc_.SeedRandom(MillisecondsSinceBoot());
    // Captures the queue rather than the window; the destructor clears this poster so nothing is
    // posted into refresh_ after it is gone.
    plc_.SetRefreshPoster([q = &refresh_](int32_t first, int32_t last) { q->Post(first, last); });
    refreshNotifier_ = new QSocketNotifier(refresh_.Fd(), QSocketNotifier::Read, this);
    connect(refreshNotifier_, &QSocketNotifier::activated, this, [this] { RefreshReady(); });

    connect(chkEnable, &QCheckBox::toggled, this, [this](bool on) { plc_.SetEnabled(on); });
    connect(btnClr, &QPushButton::clicked, this, [this] { plc_.ResetCounters(); });

    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setToolTip(kTrayTitle);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) Restore();
    });
    // Without a notification area the icon stays hidden, and the window lives on the task bar.
    if (TrayAvailable()) TrayIcon1->show();

    // Acted on in the first tick rather than here, 100 ms after start.
    startHidden_ = options_.startHidden;
    tmBase = new QTimer(this);
    tmBase->setInterval(100);
    connect(tmBase, &QTimer::timeout, this, [this] { tmBaseTimer(); });
    tmBase->start();
    // Fills the counter labels before the first tick.
    ShowCounters();
}

TfrmVodAVOMain::~TfrmVodAVOMain() { plc_.SetRefreshPoster({}); }

bool TfrmVodAVOMain::TrayAvailable() const {
    // The options hook, when set, overrides the platform's answer.
    return options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmVodAVOMain::tmBaseTimer() {
    if (startHidden_) {
        // Cleared first, so the start-hidden step runs only once.
        startHidden_ = false;
        // Without a notification area nobody could reach a hidden window: it starts
        // minimised instead, and a second start restores it.
        if (TrayAvailable())
            ToTray();
        else
            showMinimized();
    }
    plc_.Tick();
    ShowCounters();
}

void TfrmVodAVOMain::ShowCounters() {
    lbrCnt->setText(QStringLiteral("读：%1").arg(plc_.ReadCount()));
    lbwCnt->setText(QStringLiteral("写：%1").arg(plc_.WriteCount()));
    // Repaints at once rather than waiting for a queued update.
    lbrCnt->repaint();
    lbwCnt->repaint();
}

void TfrmVodAVOMain::WMVodAVOShow() {
    // Three cases: a visible window is raised; a hidden one with a tray only shows the balloon
    // again; a hidden one without a tray is restored.
    if (isVisible()) {
        nd::ipc::RaiseWindow(this);
    } else if (TrayAvailable()) {
        TrayIcon1->show();
        ShowBalloon();
    } else {
        // Not shown yet and no tray to live in: the user asked for the window.
        startHidden_ = false;
        Restore();
    }
}

void TfrmVodAVOMain::WatchShowRequests(nd::ipc::Receiver& channel) {
    // The record form and the raise request both end in WMVodAVOShow; other record messages are
    // ignored.
    nd::ipc::WatchChannel(
        channel, this,
        [this](const nd::ipc::Record& r) {
            if (r.message == WM_VODAVO_SHOW) WMVodAVOShow();
        },
        [this] { WMVodAVOShow(); });
}

void TfrmVodAVOMain::RefreshReady() {
    // At most one drain per pacing interval: under a flood of client writes the panels
    // would otherwise be set and repainted for every write, and the UI thread would do
    // little else. A write still shows well within a fifth of a second.
    const auto now = std::chrono::steady_clock::now();
    // lastDrain_ starts at the clock's epoch, so the first event drains at once. With a drain at
    // t=0 and an event at t=20 ms, due is 50 ms and a single shot fires 30 ms later.
    const auto due = lastDrain_ + kRefreshPacing;
    if (now >= due) {
        lastDrain_ = now;
        refresh_.Drain(plc_);
        return;
    }
    // The descriptor stays readable until drained, so the notifier is paused to keep it from
    // firing again and again during the wait.
    refreshNotifier_->setEnabled(false);
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(due - now), this, [this] {
        lastDrain_ = std::chrono::steady_clock::now();
        refresh_.Drain(plc_);
        refreshNotifier_->setEnabled(true);
    });
}

void TfrmVodAVOMain::WMVodAVORefresh(int32_t first, int32_t last) { plc_.RefreshRange(first, last); }

void TfrmVodAVOMain::ToTray() {
    hide();
    // inTray_ is set only here and cleared in Restore.
    inTray_ = true;
    TrayIcon1->show();
    ShowBalloon();
}

void TfrmVodAVOMain::ShowBalloon() {
    // Counts every balloon shown, for BalloonsShown.
    ++balloons_;
    TrayIcon1->showMessage(kTrayTitle, kBalloonText, QSystemTrayIcon::Information);
}

void TfrmVodAVOMain::Restore() {
    inTray_ = false;
    showNormal();
    nd::ipc::RaiseWindow(this);
}

void TfrmVodAVOMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimised into the tray where there is one; else it stays on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() && TrayAvailable())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) ToTray();
        });
}

void TfrmVodAVOMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show fixes the size, to the layout's own size hint; later shows keep it.
    if (!sizeFixed_) {
        sizeFixed_ = true;
        adjustSize();
        setFixedSize(size());
    }
}

void TfrmVodAVOMain::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing quits the whole application rather than hiding to the tray; the tray icon is removed
    // first.
    TrayIcon1->hide();
    QCoreApplication::quit();
}

}  // namespace nd::vodavo
