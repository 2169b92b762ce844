// The alarm list on the main window's alarm tab: status line, grid and the buttons and
// context menu of the project window's alarm commands.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>

#include <functional>

#include "nd/alarms/AlarmMgr.h"

namespace nd::alarms {

class TfraAlmTable : public QWidget {
public:
    explicit TfraAlmTable(QWidget* parent = nullptr);
    void ShowList(const AlarmListModel& list);
    // The name in column 1 of the selected row, "" when there is none.
    UString SelectedName() const;
    // Runs a project window command by its action name ("actAlmNew", …).
    std::function<void(const char*)> RunCommand;
    std::function<void()> EditSelected;

    QLabel* lbAlmHint;
    QTableWidget* sgAlm;
    QMenu* popAlm;
};

}  // namespace nd::alarms
