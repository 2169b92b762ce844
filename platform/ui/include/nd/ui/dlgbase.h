// The OK/Cancel base of the editor's modal dialogs. OK has no result of its own: a
// derived dialog closes with OK only when its btnDlgOkClick has checked and stored the
// input and set the result. Cancel, Esc and the title bar close with 2.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QPushButton>

namespace nd::ui {

class TfrmCommonDlgBase : public QDialog {
 public:
    explicit TfrmCommonDlgBase(QWidget* parent = nullptr);

    // Shows the dialog modally (through the test hook) and returns the modal result.
    int ShowModal();
    void SetModalResult(int result) { done(result); }

    // Places the two buttons; they keep their distance to the bottom right corner
    // when the dialog's size changes afterwards.
    void PlaceButtons(QPoint ok, QPoint cancel);

    QPushButton* btnDlgOk;
    QPushButton* btnDlgCancel;

 protected:
    virtual void btnDlgOkClick() {}
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;

 private:
    QPoint okFromCorner_;
    QPoint cancelFromCorner_;
};

// The dialogs' two button images (0 cancel, 1 OK).
QIcon DialogImage(int index);

}  // namespace nd::ui
