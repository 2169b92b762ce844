// The simulated PLC's main window: the four category panels, the enable switch, the read
// and write counters, the 100 ms tick and the tray icon it hides in.
#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "nd/vodavo/RefreshQueue.h"

namespace nd::ipc {
class Receiver;
}

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;

namespace nd::vodavo {

class TNdVodAVO;
class TfraAIBar;
class TfraAQBar;
class TfraDI16;

// The window's private messages, as other programs post them on its channel.
inline constexpr uint32_t WM_VODAVO_SHOW = 0x400 + 1;
inline constexpr uint32_t WM_VODAVO_REFRESH = 0x400 + 2;

struct VodAVOWindowOptions {
    bool startHidden = false;
    // Whether the desktop has a notification area; empty asks the platform.
    std::function<bool()> trayAvailable;
};

class TfrmVodAVOMain : public QWidget {
    Q_OBJECT
public:
    // Binds the panels to plc's registers and routes its refreshes through this window's
    // queue; plc must outlive the window, and its server must stop before the window goes.
    TfrmVodAVOMain(TNdVodAVO& plc, VodAVOWindowOptions options, QWidget* parent = nullptr);
    ~TfrmVodAVOMain() override;

    // Takes WM_VODAVO_SHOW from the channel: posted as a record, or as the raise request a
    // second start sends. The receiver must outlive the window.
    void WatchShowRequests(nd::ipc::Receiver& channel);

    // WM_VODAVO_SHOW: a shown window comes to the front; one living in the tray only shows
    // the balloon again.
    void WMVodAVOShow();
    // WM_VODAVO_REFRESH: registers first..last-1 into the panels.
    void WMVodAVORefresh(int32_t first, int32_t last);
    // The 100 ms tick.
    void tmBaseTimer();

    bool TrayAvailable() const;
    bool InTray() const { return inTray_; }
    int BalloonsShown() const { return balloons_; }
    bool StartHiddenPending() const { return startHidden_; }

    const std::vector<TfraAQBar*>& AOut() const { return aout_; }
    const std::vector<TfraAIBar*>& AIO() const { return aio_; }
    const std::vector<TfraDI16*>& DIO() const { return dio_; }
    RefreshQueue& Refresh() { return refresh_; }

    QGroupBox* PnlAO;
    QGroupBox* PnlAIO;
    QGroupBox* PnlSimIO;
    QGroupBox* PnlSys;
    QCheckBox* chkEnable;
    QLabel* lbrCnt;
    QLabel* lbwCnt;
    QPushButton* btnClr;
    QSystemTrayIcon* TrayIcon1;
    QTimer* tmBase;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCounters();
    void RefreshReady();
    void ToTray();
    void ShowBalloon();
    void Restore();

    TNdVodAVO& plc_;
    VodAVOWindowOptions options_;
    RefreshQueue refresh_;
    QSocketNotifier* refreshNotifier_ = nullptr;
    static constexpr std::chrono::milliseconds kRefreshPacing{50};
    std::chrono::steady_clock::time_point lastDrain_{};
    std::vector<TfraAQBar*> aout_;
    std::vector<TfraAIBar*> aio_;
    std::vector<TfraDI16*> dio_;
    bool startHidden_ = false;
    bool inTray_ = false;
    bool sizeFixed_ = false;
    int balloons_ = 0;
};

}  // namespace nd::vodavo
