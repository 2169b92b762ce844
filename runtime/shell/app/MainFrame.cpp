#include "MainFrame.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>

#include "nd/ui/qtext.h"

namespace nd::rt {

namespace {

int g_hupPipe[2] = {-1, -1};

void OnHangUp(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_hupPipe[1], &c, 1);
}

}  // namespace

MainFrame::MainFrame(const RtOptions& o) {
    setWindowTitle(ui::ToQ(o.Title));
    // The client area is the project's screen; the frame around it is the desktop's.
    setFixedSize(o.ScrWidth, o.ScrHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

MainFrame::~MainFrame() = default;

void MainFrame::StartTimer(int id, int64_t periodMs) {
    QTimer*& t = timers_[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] {
            if (core_) core_->OnTimer(id);
        });
    }
    // QTimer takes an int of milliseconds: longer periods run at the longest it keeps.
    t->start(int(std::clamp<int64_t>(periodMs, 1, INT32_MAX)));
}

void MainFrame::StopTimer(int id) {
    if (auto it = timers_.find(id); it != timers_.end()) it->second->stop();
}

bool MainFrame::TimerRunning(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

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

void MainFrame::closeEvent(QCloseEvent* e) {
    if (core_ && !core_->Closed() && !core_->Close()) {
        QApplication::beep();
        e->ignore();
        return;
    }
    e->accept();
    QApplication::quit();
}

void MainFrame::SessionEnding() {
    if (core_) core_->Close(true);
    QApplication::quit();
}

void MainFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (core_) core_->RebuildRegistrations({0, 0, width(), height()});
}

void WatchHangUp(QObject* owner, std::function<void()> onHangUp) {
    if (g_hupPipe[0] < 0) {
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
        while (::read(g_hupPipe[0], buf, sizeof buf) > 0) {
        }
        onHangUp();
    });
}

}  // namespace nd::rt
