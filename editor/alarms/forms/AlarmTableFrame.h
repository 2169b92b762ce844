// The alarm list on the main window's alarm tab: status line, grid and the buttons and
// context menu of the project window's alarm commands.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <vector>

#include "nd/alarms/AlarmMgr.h"

namespace nd::alarms {

inline constexpr const char16_t* kAlmListPrintTitle = u"报警列表";

class TfraAlmTable : public QWidget {
public:
    explicit TfraAlmTable(QWidget* parent = nullptr);
    void ShowList(const AlarmListModel& list);
    // The name in column 1 of the selected row, "" when there is none.
    UString SelectedName() const;
    // The list as printed: its header, then the rows in the order shown.
    std::vector<std::vector<UString>> PrintRows() const;
    // Runs a project window command by its action name ("actAlmNew", …).
    std::function<void(const char*)> RunCommand;
    std::function<void()> EditSelected;

    QLabel* lbAlmHint;
    QTableWidget* sgAlm;
    QMenu* popAlm;
};

}  // namespace nd::alarms
