// The schedule's log-on and new-password question; one dialog for the program's run.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace nd::schdedit {

class TfrmSchdPassword : public QDialog {
public:
    static constexpr int kMaxLength = 16;
    explicit TfrmSchdPassword(QWidget* parent = nullptr);
    // The text entered, or the empty text when the dialog was closed otherwise.
    QString AskPassword();
    // The new password when confirmed.
    std::optional<QString> AskNewPassword();

    QLineEdit* edPass;
    QLineEdit* edRepeat;

private:
    void OnConfirm();
    int Run(bool repeat);

    QLabel* lblRepeat_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

}  // namespace nd::schdedit
