// The message box form: one for the whole program, reused by every call.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "nd/ustring.h"

namespace nd::ui {

class TfrmMsgBox : public QDialog {
 public:
    explicit TfrmMsgBox(QWidget* parent = nullptr);

    // Prepares the box for a kind and a text, shows it modally and returns the answer
    // (1 OK, 2 Cancel, 6 Yes, 7 No).
    int Execute(int kind, const UString& text);

    // The window the box is centred on (none: the screen).
    void SetCentreOn(QWidget* w) { centreOn_ = w; }

    QLabel* Label1;
    QLabel* ImgN;
    QLabel* ImgW;
    QLabel* ImgE;
    QLabel* ImgQ;
    QPushButton* btn21;  // left
    QPushButton* btn11;  // middle
    QPushButton* btn22;  // right

 protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void reject() override;

 private:
    void Prepare();
    int Answer(QPushButton* b) const;

    int kind_ = 0;
    UString text_;
    QLabel* shownImg_ = nullptr;
    QWidget* centreOn_ = nullptr;
};

}  // namespace nd::ui
