// NdInfoLog's one window: the log view, its menus and bars, the 500 ms take-over from
// the listener, save, copy, clear and print.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "InfoLogReceiver.h"
#include "LogLine.h"
#include "LogView.h"
#include "nd/netsettings.h"

class QPrinter;

namespace nd::infolog {

inline constexpr char16_t kInfoLogCaption[] = u"Nordalune信息记录器";
inline constexpr char kInfoLogWindowClass[] = "TfrmInfoLog";
inline constexpr char kInfoLogMutex[] = "NordaluneInfoLogApp";

struct InfoLogOptions {
    bool debugFilters = false;          // "-D" or "/D"
    std::string bindAddress = "127.0.0.1";
    uint16_t port = kDefaultInfoLogPort;
    bool activateOnShow = true;          // tests start the listener themselves
};

class TfrmInfoLog : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 100000;
    static constexpr int kCutLines = 20000;

    explicit TfrmInfoLog(InfoLogOptions options, QWidget* parent = nullptr);
    ~TfrmInfoLog() override;

    LogView* View() const { return ed_; }
    QAction* Action(const char* objectName) const;
    InfoLogReceiver& Receiver() { return receiver_; }
    const TLogFilter& Filter() const { return filter_; }

    // Starts or stops reception as 激活 does; a refused port shows in the view and the
    // status line and leaves 激活 unchecked.
    bool SetActive(bool on);
    // One take-over of the receive queue, as the timer does.
    void TakeOver();
    // Formats and adds records, as the take-over does with the swapped queue.
    void AddRecords(std::vector<TExtInfoLogPkg>& records);

    // The whole view as plain text or as HTML (escaped, coloured by level).
    QString LogText() const;
    QString LogHtml() const;
    bool SaveLog(const QString& path, bool html, QString* error = nullptr);
    void PrintTo(QPrinter& printer);
    QString StatusText() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildActions();
    void BuildMenusAndBars();
    void AppendShown(std::vector<UString>& lines);
    void ChooseFilter(int level);
    void ChooseTrace(int before, int after);
    void OnSaveLog();
    void OnPrint();
    void OnAbout();
    void OnCopyAll();
    void ShowProblem(const QString& text);

    InfoLogOptions options_;
    LogView* ed_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer timer1_;
    InfoLogReceiver receiver_;
    TLogFilter filter_;
    std::vector<TExtInfoLogPkg> display_;
    bool firstShow_ = true;

    QActionGroup* filterGroup_ = nullptr;
    QActionGroup* traceGroup_ = nullptr;
};

}  // namespace nd::infolog
