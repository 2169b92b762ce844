// TfrmUserMgr: the one dialog of a user or a security group.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include "nd/alarms/UserGrpMgr.h"
#include "nd/ui/dlgbase.h"

namespace nd::alarms::forms {

// One dialog serves both users and groups; the two widget pages are `tabUser` and `tabGroup`
// inside `pg1`.
class TfrmUserMgr : public ui::TfrmCommonDlgBase, public IUserDialogs {
public:
    explicit TfrmUserMgr(TUserGrpUIMgr& mgr, QWidget* parent = nullptr);

    // Both Execute calls come from `IUserDialogs`, so the manager drives this dialog through that
    // interface.
    TNdUser* ExecuteUser(TNdUser* user) override;
    TNdGroup* ExecuteGroup(TNdGroup* group) override;

    QStackedWidget* pg1;
    QWidget *tabUser, *tabGroup;
    QLineEdit *edtUName, *edtUPass, *edtUTime, *edtGName;
    QPushButton* btnShowPass;
    QListWidget *chkGroup, *chkUser;

protected:
    void btnDlgOkClick() override;

private:
    // Switches the password field to plain text; only this line changes its echo mode.
    void btnShowPassClick() { edtUPass->setEchoMode(QLineEdit::Normal); }
    // This is a reference, so the manager must outlive the dialog.
    TUserGrpUIMgr& mgr_;
    TNdUser* user_ = nullptr;
    TNdGroup* group_ = nullptr;
    bool new_ = false;
    bool passTyped_ = false;
};

}  // namespace nd::alarms::forms
