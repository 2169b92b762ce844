// NdSchdEditor's main window: the day, week and month planners and the entry grid over
// the program's one schedule, the calendar, the holiday grid and the commands.
#pragma once

#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SchdEditorCore.h"
#include "nd/ipc/record.h"
#include "nd/schedule/SchdMgr.h"

namespace nd::schdedit {

class TfrmSchdItemEdit;
class TfrmSchdPassword;

// One day of the month view: its number, the holiday star and the day's items.
class TMonthDay : public QListWidget {
public:
    explicit TMonthDay(QWidget* parent);
    TDateTime date = 0;
    QLabel* header;
    QLabel* imgStar;
    std::function<void()> onEmptyDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TfrmSchdMain : public QMainWindow {
public:
    static constexpr int kDayRows = 48;
    static constexpr int kWeekColumns = 14;
    static constexpr int kItemRole = Qt::UserRole;      // the entry a planner item refers to
    static constexpr int kTimeRole = Qt::UserRole + 1;  // the occurrence it shows

    TfrmSchdMain(TNdSchdMgr& mgr, std::vector<UString> args, QWidget* parent = nullptr);
    ~TfrmSchdMain() override;

    // The first activation: path, load, password, reload and the period of now. False
    // when the program is to end (with code 0) without saving.
    bool FirstActivate();
    void HandleRecord(const nd::ipc::Record& r);

    // Commands.
    bool SaveCommand();
    void Compile();
    void ImportHolidays(const QString& path);
    void ExportHolidays(const QString& path);
    void SetPasswordCommand();
    void PrintTo(QPrinter& printer);

    void ShowPeriod(TDateTime x);
    void NewItemAt(TDateTime t);
    bool EditEntry(TSchdItem* e);
    // From a planner item: asks first when the entry runs more than once.
    bool DeleteFromOccurrence(TSchdItem* e);
    void DeleteEntry(TSchdItem* e);
    void Rebuild();
    // Day-planner navigation by its buttons: ±1 day, the top row carried.
    void StepDay(int days);
    void StepWeek(int weeks);
    void StepMonth(int months);

    ViewMode Mode() const { return mode_; }
    bool GridShown() const { return gridShown_; }
    const Period& Shown() const { return period_; }
    bool LoadFailed() const { return loadFailed_; }
    int DayTopRow() const;
    void SetDayTopRow(int row);
    TMonthDay* MonthDayOf(TDateTime date) const;
    // The planner items of the current planner view.
    std::vector<QTableWidgetItem*> PlannerItems(QTableWidget* planner) const;

    TNdSchdMgr& mgr() { return mgr_; }
    TfrmSchdItemEdit* itemEdit() const { return itemEdit_; }
    TfrmSchdPassword* passwordDlg() const { return password_; }
    QTabWidget* pages;
    QTableWidget* day;
    QLabel* dayHeader;
    QTableWidget* week;
    QLabel* weekHeader;
    QWidget* month;
    QLabel* monthHeader;
    QTableWidget* grid;
    QCalendarWidget* calendar;
    QTableWidget* holidays;
    QLabel* status;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildMenus();
    QWidget* BuildDayPage();
    QWidget* BuildWeekPage();
    QWidget* BuildMonthPage();
    void BuildSide(QWidget* side);
    void OnPageChanged(int index);
    void ShowGridPage();
    void FillGrid();
    void FillPlanner();
    void FillHolidays();
    void ReadHolidays();
    void OnHolidayEdited(QTableWidgetItem* it);
    void PlannerMenu(QTableWidget* planner, const QPoint& pos);
    void MonthMenu(TMonthDay* d, const QPoint& pos);
    void GridMenu(const QPoint& pos);
    TDateTime PlannerCellTime(QTableWidget* planner, int row, int column) const;
    TSchdItem* ItemEntry(const QTableWidgetItem* it) const;
    void OnPlannerDoubleClick(QTableWidget* planner, int row, int column);
    bool WriteSchedule(bool explicitSave);
    bool SaveAs();
    void Snapshot();
    bool FileChangedMeanwhile() const;
    void PaintMonth(QPainter& p, const QSize& size) const;
    void OnPrint();
    void OnPrinterSetup();
    void OnImport();
    void OnExport();
    void OnAbout();

    TNdSchdMgr& mgr_;
    std::vector<UString> args_;
    TfrmSchdItemEdit* itemEdit_;
    TfrmSchdPassword* password_;
    std::vector<TMonthDay*> monthDays_;
    std::unique_ptr<QPrinter> printer_;
    ViewMode mode_ = ViewMode::Day;
    bool gridShown_ = false;
    Period period_;
    TDateTime monthDate_ = 0;
    bool activated_ = false;
    int pendingTop_ = -1;  // the day planner's wanted top row, until scrolled on purpose
    bool loadFailed_ = false;
    bool noSave_ = false;
    bool closed_ = false;
    bool filling_ = false;
    bool haveImage_ = false;
    std::vector<uint8_t> image_;  // the file as last loaded or saved
};

}  // namespace nd::schdedit
