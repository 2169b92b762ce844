// What the dictionary and the IO grid frames share: named actions, the bottom panel with
// its batch row, the pop-up menu, the check-list editor, the row fitting and the editor
// geometry.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <initializer_list>
#include <vector>

#include "nd/ustring.h"

namespace nd::grids {

QAction* MakeGridAction(QWidget* owner, const char* name, const char16_t* caption, std::function<void()> run);

// The bottom panel: the first row's buttons and the batch check box (tied to the check
// action both ways), the second row's buttons shown only in batch mode.
struct BatchPanel {
    QWidget* panel = nullptr;
    QCheckBox* check = nullptr;
    QPushButton* first = nullptr;   // the first button of the top row
    std::vector<QAction*> batchActions;
    std::vector<QWidget*> batchButtons;
    // Panel height 62 while on, 32 while off; the batch commands enabled only while on.
    void Show(bool on);
    // The check box and the action without their signals.
    void SetChecked(QAction* mode, bool on);
};
BatchPanel BuildBatchPanel(QWidget* panel, std::initializer_list<QAction*> top, QAction* mode,
                           std::initializer_list<QAction*> batch);

// The pop-up: the commands, a separator, the batch mode, a separator, the batch commands
// and the entry "批量编辑属性", which has no command.
QMenu* BuildGridMenu(QTableView* grid, std::initializer_list<QAction*> commands, QAction* mode,
                     std::initializer_list<QAction*> batch);

// A check list of texts in bit order; reading answers the checked bits.
QListWidget* MakeCheckList(QWidget* parent, const char* name, const std::vector<UString>& texts);
void SetCheckListBits(QListWidget* list, uint32_t bits);
uint32_t CheckListBits(const QListWidget* list);
// The editor's rectangle: a check list drops below its cell.
void PlaceCellEditor(QWidget* editor, QRect cell);

// When the grid shows fewer rows than fit, scrolls so that the last rows fill the window.
void FitGridRows(QTableView* grid, int rowCount);

}  // namespace nd::grids
