/*
 * One dialog serves two questions: the log-on password and a new password typed twice. Run
 * switches the repeat field, its label and the Cancel button on or off, empties both fields and
 * shows the dialog modally. The OK button goes through OnConfirm, which closes the dialog only
 * when the repeat field is hidden or matches. AskPassword turns a rejection into the empty text,
 * and AskNewPassword turns it into no value.
 */
#include "TfrmSchdPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "SchdQt.h"
#include "nd/ui/dialoghook.h"

namespace nd::schdedit {

TfrmSchdPassword::TfrmSchdPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmSchdPassword"));
    auto* g = new QGridLayout(this);
    edPass = new QLineEdit(this);
    edRepeat = new QLineEdit(this);
    for (QLineEdit* e : {edPass, edRepeat}) {
        e->setEchoMode(QLineEdit::Password);
        // Both fields take at most 16 characters, so a new password and its repeat are cut to the
        // same limit.
        e->setMaxLength(kMaxLength);
    }
    edPass->setObjectName(QStringLiteral("edPass"));
    edRepeat->setObjectName(QStringLiteral("edRepeat"));
    lblRepeat_ = new QLabel(QStringLiteral("重复密码"), this);
    g->addWidget(new QLabel(QStringLiteral("密码"), this), 0, 0);
    g->addWidget(edPass, 0, 1);
    g->addWidget(lblRepeat_, 1, 0);
    g->addWidget(edRepeat, 1, 1);
    auto* buttons = new QHBoxLayout;
    btnOk_ = new QPushButton(QStringLiteral("确认"), this);
    btnCancel_ = new QPushButton(QStringLiteral("取消"), this);
    btnOk_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    g->addLayout(buttons, 2, 0, 1, 2);
    connect(btnOk_, &QPushButton::clicked, this, [this] { OnConfirm(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// In log-on mode Cancel is hidden, so the dialog ends only by OK or by closing the window. The
// fields are cleared on each call, so text from an earlier question never carries over.
int TfrmSchdPassword::Run(bool repeat) {
    setWindowTitle(repeat ? QStringLiteral("Nordalune排程管理器 -- 请输入新的密码")
                          : QStringLiteral("Nordalune排程管理器 -- 请输入系统登录密码"));
    lblRepeat_->setVisible(repeat);
    edRepeat->setVisible(repeat);
    btnCancel_->setVisible(repeat);
    edPass->clear();
    edRepeat->clear();
    edPass->setFocus();
    return nd::ui::ExecModal(*this);
}

QString TfrmSchdPassword::AskPassword() { return Run(false) == QDialog::Accepted ? edPass->text() : QString(); }

std::optional<QString> TfrmSchdPassword::AskNewPassword() {
    if (Run(true) != QDialog::Accepted) return std::nullopt;
    return edPass->text();
}

void TfrmSchdPassword::OnConfirm() {
    // In log-on mode the repeat field is hidden, so any text, even empty, is accepted. On a
    // mismatch the dialog stays open with both fields emptied and focus back on the first field.
    if (edRepeat->isVisible() && edPass->text() != edRepeat->text()) {
        ErrorBox(this, QStringLiteral("密码错误"), QStringLiteral("两次输入密码不同，请重新输入！"));
        edPass->clear();
        edRepeat->clear();
        edPass->setFocus();
        return;
    }
    accept();
}

}  // namespace nd::schdedit
