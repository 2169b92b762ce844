// The variable picker: a dictionary grid with its group selector, a property list, the
// caller's type filter and option bits; it remembers the group and row between calls.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QWidget>

#include <array>

#include "nd/dialogs/VarPickRules.h"
#include "nd/ui/dlgbase.h"

namespace nd {
class TDictMgr;
}

namespace nd::dialogs {

// Grid columns of the dictionary frame; the name is column 2.
inline constexpr int kPickNameCol = 2;
inline constexpr int kPickCols = 12;

class TfrmGetVarName : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmGetVarName(QWidget* parent = nullptr);

    // Shows the picker over the dictionary; the chosen name, empty on cancel.
    UString Execute(TDictMgr& dict, const UString& start, int filter, uint16_t flags);

    // The column state text of the grid and applying one (false: the text does not fit).
    UString GridState() const;
    bool ApplyGridState(const UString& text);
    // Rows of the grid are variables; row 0 holds the first shown variable.
    void FillGrid();
    void SelectRow(int row);
    void CheckProp(int index);

    QComboBox* cbGroup;
    QTableWidget* grid;
    QWidget* plProps;
    QListWidget* lstProps;
    QLabel* lbPropInfo;
    UString Answer;

protected:
    void btnDlgOkClick() override;
    void done(int r) override;

private:
    void RowChanged();
    std::array<int, kPickCols> widths_{};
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
