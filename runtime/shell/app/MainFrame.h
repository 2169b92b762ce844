// The runtime's only top-level window: a client area of the project's size, the frame's
// timers and message boxes, and the close request.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "nd/runtime/RuntimeCore.h"

class QTimer;

namespace nd::rt {

class MainFrame : public QWidget, public ITimerHost, public IRtMessages {
public:
    explicit MainFrame(const RtOptions& options);
    ~MainFrame() override;

    void SetCore(RuntimeCore* core) { core_ = core; }

    void StartTimer(int id, int64_t periodMs) override;
    void StopTimer(int id) override;
    bool TimerRunning(int id) const override;
    // Milliseconds until the timer next fires (-1 when stopped); for tests.
    int64_t TimerDue(int id) const;

    void Message(const UString& caption, const UString& text, BoxIcon icon) override;
    bool AskYesNo(const UString& caption, const UString& text) override;

    // The desktop session ends: the whole close sequence runs, then the program ends.
    void SessionEnding();

    // Released keys as the hot-key scripts take them: the Windows key code and the modifiers.
    void SetHotKeyHandler(std::function<void(uint16_t, bool, bool, bool)> h) { hotKey_ = std::move(h); }

    // The system's simple beep; tests count them instead.
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    struct Timer {
        QTimer* timer = nullptr;
        int64_t period = 0;
        int64_t left = 0;  // of the period, after the leg that runs
    };
    void Arm(Timer& t);
    void Elapsed(int id);

    SysCommandAnswer Ask(SysCommand c);

    RuntimeCore* core_ = nullptr;
    std::map<int, Timer> timers_;
    std::function<void()> beep_;
    std::function<void(uint16_t, bool, bool, bool)> hotKey_;
    bool placed_ = false;  // shown where the desktop put it; later moves are the operator's
    QPoint pinned_;
};

// The key input's modifier bits (Shift 0x2000, Control 0x4000) of Qt's modifiers, and of
// the keyboard as it is now.
uint16_t ModifierKeys(Qt::KeyboardModifiers m);
uint16_t CurrentModifierKeys();
// The Windows key code of a Qt key (letters, digits, function keys and the common named
// keys), 0 for others.
uint16_t WindowsKeyCode(int qtKey);

// SIGHUP (the desktop log-out) delivered to `onHangUp` on the UI thread.
void WatchHangUp(QObject* owner, std::function<void()> onHangUp);

}  // namespace nd::rt
