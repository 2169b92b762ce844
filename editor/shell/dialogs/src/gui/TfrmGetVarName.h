// The variable picker: a dictionary grid with its group selector, a property list, the
// caller's type filter and option bits; it remembers the group and row between calls.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QWidget>

#include "nd/dialogs/VarPickRules.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/ui/dlgbase.h"

namespace nd {
class TDictMgr;
class TVarGroupMgr;
}

namespace nd::dialogs {

// Grid column of the dictionary frame that holds the name.
inline constexpr int kPickNameCol = grids::dcName;

class TfrmGetVarName : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmGetVarName(QWidget* parent = nullptr);

    // Shows the picker over the dictionary and its groups (none: only "*" to choose);
    // the chosen name, empty on cancel.
    UString Execute(TDictMgr& dict, const UString& start, int filter, uint16_t flags,
                    TVarGroupMgr* groups = nullptr);

    // The column state text of the grid and applying one (false: the text does not fit).
    UString GridState() const;
    bool ApplyGridState(const UString& text);
    // Rows of the grid are variables; row 0 holds the first shown variable (-1: none).
    int CurrentRow() const;
    void SelectRow(int row);
    void CheckProp(int index);

    grids::TfraDictSimple* fraDict;
    QComboBox* cbGroup;   // the frame's group selector
    QTableView* grid;     // the frame's grid
    QWidget* plProps;
    QListWidget* lstProps;
    QLabel* lbPropInfo;
    UString Answer;

protected:
    void btnDlgOkClick() override;
    void done(int r) override;

private:
    void RowChanged();
    TDictMgr* dict_ = nullptr;
    int filter_ = 0;
    uint16_t flags_ = 0;
    QString lastGroup_;
    int lastRow_ = -1;
    bool checking_ = false;
};

// The one picker of the editor over the open project's dictionary (an empty answer
// while no project is open).
UString SelectVarName(int filter, uint16_t flags);
UString SelectVarNameFrom(const UString& start, int filter, uint16_t flags);
TfrmGetVarName& VarPicker();

}  // namespace nd::dialogs
