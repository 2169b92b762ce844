/*
 * A Qt main window for the runtime, fixed to the project's screen size, that passes user and
 * window-system events on to core_. Key releases are translated to Windows virtual key codes for
 * the hotKey_ callback. Numbered single-shot timers re-arm themselves in legs of at most one day
 * and deliver each tick to core_->OnTimer. Closing, moving, minimizing, maximizing and restoring
 * are put to core_ through Ask; a refused move or state change is undone on the next event-loop
 * turn. SIGHUP is turned into a Qt callback through a self-pipe.
 */
#include "MainFrame.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QWindowStateChangeEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>

#include "ViewPicWnd.h"
#include "nd/ui/qtext.h"

namespace nd::rt {

namespace {

// The self-pipe for SIGHUP: the read end is at [0], the write end at [1]. Both stay -1 until
// WatchHangUp creates them.
int g_hupPipe[2] = {-1, -1};

// The handler only writes one byte. The pipe is non-blocking, so a full pipe never stalls the
// handler, and the result is ignored.
void OnHangUp(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_hupPipe[1], &c, 1);
}

}  // namespace

// Letters and digits keep their Qt values, which equal their virtual key codes. F1 to F24 map from
// 0x70 onward, so F3 gives 0x72. The table covers a fixed set of named keys, and any other key
// gives 0.
uint16_t WindowsKeyCode(int k) {
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return uint16_t(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(0x70 + (k - Qt::Key_F1));
    static const std::pair<int, uint16_t> kNamed[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09}, {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
        {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23}, {Qt::Key_Home, 0x24}, {Qt::Key_Left, 0x25}, {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27}, {Qt::Key_Down, 0x28}, {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    };
    for (auto [q, vk] : kNamed)
        if (q == k) return vk;
    return 0;
}

void MainFrame::keyReleaseEvent(QKeyEvent* e) {
    const uint16_t vk = WindowsKeyCode(e->key());
    // Fires only for a key that has a code and only when a callback is set. Auto-repeats are
    // skipped, so a held key reports once on release.
    if (vk && hotKey_ && !e->isAutoRepeat()) {
        const auto m = e->modifiers();
        hotKey_(vk, m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
    }
    QWidget::keyReleaseEvent(e);
}

// Only Shift and Control are passed on; Alt does not reach this value.
uint16_t ModifierKeys(Qt::KeyboardModifiers m) {
    return rt::ModifierKeys(m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier));
}

// Reads the keyboard's state at the moment of the call, not the state carried by an event.
uint16_t CurrentModifierKeys() { return ModifierKeys(QGuiApplication::queryKeyboardModifiers()); }

MainFrame::MainFrame(const RtOptions& o) : beep_([] { QApplication::beep(); }) {
    setWindowTitle(ui::ToQ(o.Title));
    // The client area is the project's screen; the frame around it is the desktop's.
    setFixedSize(o.ScrWidth, o.ScrHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

MainFrame::~MainFrame() = default;

// Each id gets its QTimer on first use, and later calls reuse it. The period is at least 1 ms, so
// 0 or a negative period ticks every millisecond. Restarting replaces both the period and the time
// left.
void MainFrame::StartTimer(int id, int64_t periodMs) {
    Timer& t = timers_[id];
    if (!t.timer) {
        t.timer = new QTimer(this);
        t.timer->setSingleShot(true);
        t.timer->setTimerType(Qt::PreciseTimer);
        connect(t.timer, &QTimer::timeout, this, [this, id] { Elapsed(id); });
    }
    t.period = std::max<int64_t>(periodMs, 1);
    t.left = t.period;
    Arm(t);
}

// QTimer counts in int milliseconds and misreports long ones: periods past a day run in legs.
void MainFrame::Arm(Timer& t) {
    // A period of three days, 259200000 ms, arms 86400000 and leaves 172800000. Elapsed then
    // re-arms two more legs before the tick is delivered.
    const int64_t leg = std::min<int64_t>(t.left, 86400000);
    t.left -= leg;
    t.timer->start(int(leg));
}

void MainFrame::Elapsed(int id) {
    Timer& t = timers_[id];
    // Legs remain, so the timer is re-armed without a tick.
    if (t.left > 0) {
        Arm(t);
        return;
    }
    // The next period is armed before core_ runs, so a StopTimer called from inside OnTimer still
    // stops it.
    t.left = t.period;
    Arm(t);
    // Without a core the timer keeps running and its ticks are dropped.
    if (!core_) return;
    if (id == kTimerRepeat) {
        // A repeat tick is a pointer message of its own: a modal step inside it ends the
        // press at the cursor's position.
        InputMessage m;
        m.kind = InputMessage::Repeat;
        m.cursor = QCursor::pos();
        const InputMessageScope scope(m);
        core_->OnTimer(id);
        return;
    }
    core_->OnTimer(id);
}

void MainFrame::StopTimer(int id) {
    if (auto it = timers_.find(id); it != timers_.end() && it->second.timer) it->second.timer->stop();
}

bool MainFrame::TimerRunning(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second.timer && it->second.timer->isActive();
}

// Gives the milliseconds left in the legs still to come plus the current leg's remaining time, or
// -1 when the timer is not running.
int64_t MainFrame::TimerDue(int id) const {
    const auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.timer || !it->second.timer->isActive()) return -1;
    return it->second.left + it->second.timer->remainingTime();
}

// The box has this window as parent only while the window is visible; otherwise it opens on its
// own.
void MainFrame::Message(const UString& caption, const UString& text, BoxIcon icon) {
    QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, ui::ToQ(caption), ui::ToQ(text),
                    QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

bool MainFrame::AskYesNo(const UString& caption, const UString& text) {
    QMessageBox box(QMessageBox::Question, ui::ToQ(caption), ui::ToQ(text), QMessageBox::Yes | QMessageBox::No,
                    isVisible() ? this : nullptr);
    return box.exec() == QMessageBox::Yes;
}

SysCommandAnswer MainFrame::Ask(SysCommand c) {
    if (!core_) return {};
    // Tells core_ whether the window offers a maximize button, and beeps when the answer asks for
    // it.
    const SysCommandAnswer a = core_->OnSysCommand(c, windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    if (a.beep && beep_) beep_();
    return a;
}

void MainFrame::closeEvent(QCloseEvent* e) {
    // The caption's close box beeps when refused; a stop request or the Exit built-in
    // asks quietly.
    if (core_ && !core_->Closed()) {
        // Only a close that comes from the window system is put to core_. A close started by code
        // is allowed, though core_->Close can still refuse it.
        const bool allowed = e->spontaneous() ? Ask(SysCommand::Close).handle : true;
        if (!allowed || !core_->Close()) {
            e->ignore();
            return;
        }
    }
    e->accept();
    QApplication::quit();
}

void MainFrame::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    // The position at the first paint becomes the pinned one, so moves made while the window is
    // first placed are never asked about.
    if (!placed_) {
        placed_ = true;
        pinned_ = pos();
    }
}

void MainFrame::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // A move back to the pinned spot, including the revert below, is not asked about again.
    if (!placed_ || pos() == pinned_) return;
    if (Ask(SysCommand::Move).handle) {
        pinned_ = pos();
        return;
    }
    // The window manager has moved it already: put it back where it was.
    QTimer::singleShot(0, this, [this] {
        if (pos() != pinned_) move(pinned_);
    });
}

void MainFrame::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates was = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    const Qt::WindowStates now = windowState();
    SysCommand c;
    // Only entering minimized, entering maximized, or leaving both counts; any other state change
    // is ignored.
    if ((now & Qt::WindowMinimized) && !(was & Qt::WindowMinimized)) c = SysCommand::Minimize;
    else if ((now & Qt::WindowMaximized) && !(was & Qt::WindowMaximized)) c = SysCommand::Maximize;
    else if ((was & (Qt::WindowMinimized | Qt::WindowMaximized)) && !(now & (Qt::WindowMinimized | Qt::WindowMaximized)))
        c = SysCommand::Restore;
    else return;
    // A refused change is undone on the next event-loop turn, after the window system has finished
    // applying it.
    if (!Ask(c).handle) QTimer::singleShot(0, this, [this, was] { setWindowState(was); });
}

void MainFrame::SessionEnding() {
    // The application quits whatever Close returns.
    if (core_) core_->Close(true);
    QApplication::quit();
}

void MainFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (core_) core_->RebuildRegistrations({0, 0, width(), height()});
}

void WatchHangUp(QObject* owner, std::function<void()> onHangUp) {
    if (g_hupPipe[0] < 0) {
        // The pipe and handler are set up once for the whole process; if pipe2 fails, nothing is
        // watched. Each call adds its own notifier owned by owner. SA_RESTART lets system calls
        // interrupted by the signal resume.
        if (::pipe2(g_hupPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction sa {};
        sa.sa_handler = OnHangUp;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGHUP, &sa, nullptr);
    }
    auto* n = new QSocketNotifier(g_hupPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(n, &QSocketNotifier::activated, owner, [onHangUp = std::move(onHangUp)] {
        char buf[16];
        // Draining every byte makes several signals give one callback and keeps the notifier from
        // firing again on stale bytes. The non-blocking read ends the loop once the pipe is empty.
        while (::read(g_hupPipe[0], buf, sizeof buf) > 0) {
        }
        onHangUp();
    });
}

}  // namespace nd::rt
