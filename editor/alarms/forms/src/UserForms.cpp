/*
 * One dialog edits either a user or a security group, each on its own page of a stacked widget.
 * ExecuteUser and ExecuteGroup fill their page from the object, run the dialog modally, and return
 * the object on OK or null on cancel. A newly made object is freed on cancel and otherwise handed
 * to the caller. The check lists store each group's or user's address, and btnDlgOkClick reads the
 * ticked ones back into the object only after the input passes its checks.
 */
#include "UserForms.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

#include "nd/shell/convert.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::alarms::forms {

namespace {

// The pointer is stored as a quintptr under Qt::UserRole for Checked to cast back.
QListWidgetItem* CheckItem(QListWidget* list, const UString& text, bool checked, const void* data) {
    auto* it = new QListWidgetItem(ui::ToQ(text), list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    it->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    return it;
}

// Returns the ticked items' pointers in list order.
template <class T>
std::vector<T*> Checked(QListWidget* list) {
    std::vector<T*> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out.push_back(reinterpret_cast<T*>(list->item(i)->data(Qt::UserRole).value<quintptr>()));
    return out;
}

}  // namespace

TfrmUserMgr::TfrmUserMgr(TUserGrpUIMgr& mgr, QWidget* parent) : TfrmCommonDlgBase(parent), mgr_(mgr) {
    setObjectName("TfrmUserMgr");
    resize(399, 412);
    pg1 = new QStackedWidget(this);
    pg1->setGeometry(0, 0, 399, 360);
    tabUser = new QWidget;
    auto* ul = new QGridLayout(tabUser);
    edtUName = new QLineEdit;
    edtUName->setMaxLength(16);
    edtUPass = new QLineEdit;
    edtUPass->setMaxLength(16);
    edtUPass->setEchoMode(QLineEdit::Password);
    btnShowPass = new QPushButton(QStringLiteral("显示密码"));
    edtUTime = new QLineEdit;
    edtUTime->setMaxLength(4);
    // The timeout takes 0 to 9999, four digits at most, matching the validator.
    edtUTime->setValidator(new QIntValidator(0, 9999, edtUTime));
    chkGroup = new QListWidget;
    ul->addWidget(new QLabel(QStringLiteral("用户名：")), 0, 0);
    ul->addWidget(edtUName, 0, 1);
    ul->addWidget(new QLabel(QStringLiteral("密码：")), 1, 0);
    ul->addWidget(edtUPass, 1, 1);
    ul->addWidget(btnShowPass, 1, 2);
    ul->addWidget(new QLabel(QStringLiteral("登录超时(单位分钟,0为无限)")), 2, 0);
    ul->addWidget(edtUTime, 2, 1);
    ul->addWidget(new QLabel(QStringLiteral("该用户属于如下安全组（可以有多个）：")), 3, 0, 1, 3);
    ul->addWidget(chkGroup, 4, 0, 1, 3);
    tabGroup = new QWidget;
    auto* gl = new QVBoxLayout(tabGroup);
    edtGName = new QLineEdit;
    chkUser = new QListWidget;
    gl->addWidget(new QLabel(QStringLiteral("安全组名：")));
    gl->addWidget(edtGName);
    gl->addWidget(new QLabel(QStringLiteral("请选择属于该组的用户：")));
    gl->addWidget(chkUser);
    pg1->addWidget(tabUser);
    pg1->addWidget(tabGroup);
    PlaceButtons({220, 370}, {310, 370});
    connect(btnShowPass, &QPushButton::clicked, this, [this] { btnShowPassClick(); });
    // Only what is typed here is shown; an untouched box keeps the stored hash.
    connect(edtUPass, &QLineEdit::textEdited, this, [this] { passTyped_ = true; });
    connect(btnDlgOk, &QPushButton::clicked, this, [this] { btnDlgOkClick(); });
}

// A new user lives in a unique_ptr that is released only on OK, so a cancel frees it and a caller
// gets ownership of an accepted one. The password box starts empty, with a placeholder shown only
// when a password is stored.
TNdUser* TfrmUserMgr::ExecuteUser(TNdUser* user) {
    std::unique_ptr<TNdUser> made;
    new_ = !user;
    if (new_) {
        made = std::make_unique<TNdUser>();
        made->Id = 0xFFFF;
        user = made.get();
    }
    user_ = user;
    group_ = nullptr;
    setWindowTitle(new_ ? QStringLiteral("新建用户") : QStringLiteral("编辑用户属性"));
    pg1->setCurrentWidget(tabUser);
    chkGroup->clear();
    for (const auto& g : mgr_.Groups())
        CheckItem(chkGroup, g->Name, std::find(user->Groups.begin(), user->Groups.end(), g.get()) != user->Groups.end(),
                  g.get());
    edtUName->setText(ui::ToQ(user->Name));
    edtUPass->setEchoMode(QLineEdit::Password);
    edtUPass->clear();
    edtUPass->setPlaceholderText(user->Password.empty() ? QString() : QStringLiteral("********"));
    passTyped_ = false;
    edtUTime->setText(QString::number(uint32_t(user->TimeOut)));
    // user_ tells btnDlgOkClick which page to commit and is cleared again once the dialog ends.
    const bool ok = ShowModal() == QDialog::Accepted;
    user_ = nullptr;
    if (!ok) return nullptr;
    made.release();
    return user;
}

// The super group's name box is disabled when it is edited, so only its members can change.
TNdGroup* TfrmUserMgr::ExecuteGroup(TNdGroup* group) {
    std::unique_ptr<TNdGroup> made;
    new_ = !group;
    if (new_) made = std::make_unique<TNdGroup>(), group = made.get();
    group_ = group;
    user_ = nullptr;
    setWindowTitle(new_ ? QStringLiteral("新建安全组") : QStringLiteral("编辑安全组属性"));
    pg1->setCurrentWidget(tabGroup);
    edtGName->setEnabled(new_ || group->Id != kSuperGroupId);
    chkUser->clear();
    for (const auto& u : mgr_.Users())
        CheckItem(chkUser, u->Name, std::find(group->Members.begin(), group->Members.end(), u.get()) != group->Members.end(),
                  u.get());
    edtGName->setText(ui::ToQ(group->Name));
    const bool ok = ShowModal() == QDialog::Accepted;
    group_ = nullptr;
    if (!ok) return nullptr;
    made.release();
    return group;
}

// Returning without SetModalResult keeps the dialog open for correction.
void TfrmUserMgr::btnDlgOkClick() {
    if (user_) {
        // Everything is checked before anything is stored, so Cancel after a refusal
        // leaves the user as it was.
        const UString name = ui::FromQ(edtUName->text());
        int32_t timeOut;
        try {
            timeOut = shell::StrToIntChecked(ui::FromQ(edtUTime->text()));
        } catch (const shell::ConvertError& e) {
            ui::ShowError(e.Message());
            return;
        }
        // The project name check runs only for a new user or a changed name, so saving an
        // unchanged name does not collide with itself.
        if ((new_ || name != user_->Name) && shell::CheckPrjName(name) != 0) return;
        user_->Name = name;
        // An untouched password box keeps the stored password.
        if (passTyped_) user_->SetPassword(ui::FromQ(edtUPass->text()));
        user_->TimeOut = timeOut;
        // Memberships are replaced wholesale by the ticked groups.
        user_->Groups = Checked<TNdGroup>(chkGroup);
    } else if (group_) {
        const UString name = ui::FromQ(edtGName->text());
        if ((new_ || name != group_->Name) && shell::CheckPrjName(name) != 0) return;
        group_->Name = name;
        // Members are replaced wholesale by the ticked users.
        group_->Members = Checked<TNdUser>(chkUser);
    }
    SetModalResult(QDialog::Accepted);
}

}  // namespace nd::alarms::forms
