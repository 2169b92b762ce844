// The new-project wizard: parent folder, name, comment and screen size; on OK the
// project folder holds a copy of every template.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

#include "nd/shell/PrjServices.h"
#include "nd/ui/dlgbase.h"

namespace nd::maker {

// The default parent folder: NdProj in the user's home.
QString DefaultPrjParent();

class TfrmNewPrjWiz : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmNewPrjWiz(QWidget* parent = nullptr);

    // Shows the wizard for the project object; the fields after OK, none when cancelled.
    std::optional<shell::TNewPrjInfo> Run(shell::TNdPrjClass& prj);

    QLineEdit* edtDir;
    QPushButton* btnDir;
    QLineEdit* edtName;
    QPlainTextEdit* memComment;
    QLineEdit* edtWidth;
    QLineEdit* edtHeight;

protected:
    void btnDlgOkClick() override;
    void showEvent(QShowEvent* e) override;

private:
    shell::TNdPrjClass* prj_ = nullptr;
};

}  // namespace nd::maker
