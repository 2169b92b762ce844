// TfrmVarLogEdit: the dialog of one data record. It edits a copy and gives the record
// its values only on OK.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <functional>

#include "nd/alarms/VarLogMgr.h"
#include "nd/ui/dlgbase.h"

namespace nd::alarms::forms {

class TfrmVarLogEdit : public ui::TfrmCommonDlgBase, public IVarLogDialog {
public:
    using Picker = std::function<UString(int filter, bool props)>;
    TfrmVarLogEdit(Picker pick, QWidget* parent = nullptr);

    CNdLogVar* Execute(CNdLogVar* record) override;
    int TypeIndex() const { return rdType1->isChecked() ? 1 : 0; }

    QLineEdit *edtName, *edtComment, *edtCtrlExp, *edtInterval;
    QPushButton *btnSelCtrlVar, *btnAddVar, *btnDelVar;
    QRadioButton *rdType0, *rdType1;
    QComboBox* cbIntvFreq;
    QTableWidget* sgVar;

    void btnAddVarClick();
    void btnDelVarClick();
    void btnSelCtrlVarClick();
    void rdTypeClick();

protected:
    void btnDlgOkClick() override;

private:
    void FillGrid();
    // False after showing the cell that is not a number.
    bool ReadGrid();
    Picker pick_;
    CNdLogVar work_;
    CNdLogVar* record_ = nullptr;
    bool new_ = false;
    bool loading_ = false;
};

}  // namespace nd::alarms::forms
