// The non-linear table editor: name, description, kind and the point grid with its
// row commands, sorting, import and export.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "nd/alarms/NltGrid.h"
#include "nd/ui/dlgbase.h"

namespace nd::alarms {

class TfrmNltEdit : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmNltEdit(QWidget* parent = nullptr);
    // The table on OK (a new one, when none was given, owned by the caller); none on
    // cancel, with a given table unchanged.
    TNonLinerTable* Execute(TNonLinerTable* table);
    void SetPointCount(int n);
    int Renumber();
    void SortRows();
    void InsertRow();
    void DeleteRow();
    void Import();
    // The grid read from a file: checked, then taken and sorted; the grid is unchanged
    // after the warnings when the file is refused.
    bool ImportGrid(const TStrGrid& work, const QString& file);
    void Export();

    // The grid as text cells and back.
    TStrGrid Grid() const;
    void SetGrid(const TStrGrid& g);

    QTableWidget* sg1;
    QLineEdit* edtName;
    QPlainTextEdit* memComment;
    QSpinBox* edtLines;
    QRadioButton *rdOneWay, *rdTwoWay;
    QPushButton *btnInsert, *btnDelete, *btnExport, *btnImport, *btnSort;

protected:
    void btnDlgOkClick() override;

private:
    TNonLinerTable* table_ = nullptr;
    bool loading_ = false;
};

// Edits the table (a new one when none) in the editor's one table dialog.
TNonLinerTable* EditNltTable(TNonLinerTable* table);
TfrmNltEdit& NltDialog();
void DestroyNltDialog();

}  // namespace nd::alarms
