/*
 * Builds the shared frame of the OK/Cancel dialogs: a fixed-size window with two icon buttons, OK
 * being the default. OK's click calls the virtual btnDlgOkClick, which does nothing here, so the
 * base dialog itself never closes on OK. Cancel and reject() (Esc and the title bar) end with
 * mrCancel. PlaceButtons stores each button's offset from the bottom-right corner, and resizeEvent
 * applies it again.
 */
#include "nd/ui/dlgbase.h"

#include <QApplication>
#include <QResizeEvent>
#include <QStyle>

#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

namespace nd::ui {

QIcon DialogImage(int index) {
    return QApplication::style()->standardIcon(index == 1 ? QStyle::SP_DialogOkButton
                                                          : QStyle::SP_DialogCancelButton);
}

TfrmCommonDlgBase::TfrmCommonDlgBase(QWidget* parent)
    : QDialog(parent), btnDlgOk(new QPushButton(this)), btnDlgCancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("TfrmCommonDlgBase"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f(ToQ(Sc(ScId::Str_DefFont)));
    f.setPixelSize(15);
    setFont(f);
    setFixedSize(408, 212);

    btnDlgOk->setObjectName(QStringLiteral("btnDlgOk"));
    btnDlgOk->setText(ToQ(Sc(ScId::OK)));
    btnDlgOk->setIcon(DialogImage(1));
    btnDlgOk->setDefault(true);
    btnDlgCancel->setObjectName(QStringLiteral("btnDlgCancel"));
    btnDlgCancel->setText(ToQ(Sc(ScId::CANCEL)));
    btnDlgCancel->setIcon(DialogImage(0));
    // Cancel is not auto-default, so Enter keeps going to OK.
    btnDlgCancel->setAutoDefault(false);
    // At 408x212 the stored offsets are OK (168, 36) and Cancel (84, 36) from the corner.
    PlaceButtons(QPoint(240, 176), QPoint(324, 176));

    // The virtual is called when the click happens, not during construction, so a derived dialog's
    // override runs.
    connect(btnDlgOk, &QPushButton::clicked, this, [this] { btnDlgOkClick(); });
    connect(btnDlgCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

int TfrmCommonDlgBase::ShowModal() { return ExecModal(*this); }

void TfrmCommonDlgBase::PlaceButtons(QPoint ok, QPoint cancel) {
    btnDlgOk->setGeometry(ok.x(), ok.y(), 75, 25);
    btnDlgCancel->setGeometry(cancel.x(), cancel.y(), 75, 25);
    const QPoint corner(width(), height());
    okFromCorner_ = corner - ok;
    cancelFromCorner_ = corner - cancel;
}

void TfrmCommonDlgBase::reject() { done(mrCancel); }

void TfrmCommonDlgBase::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const QPoint corner(width(), height());
    btnDlgOk->move(corner - okFromCorner_);
    btnDlgCancel->move(corner - cancelFromCorner_);
}

}  // namespace nd::ui
