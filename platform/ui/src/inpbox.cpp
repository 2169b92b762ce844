/*
 * Implements the one-line input box and the two functions callers use to ask for text. Execute
 * fills the captions, text and prompt, centres the box on the primary screen, focuses the edit and
 * shows it through ShowModal, so tests can answer it. OK closes with mrOk through the override and
 * Cancel with mrCancel. Both functions use the kit's shared box, or a temporary one when the kit
 * has not started, and copy the text out before a temporary box goes away.
 */
#include "nd/ui/inpbox.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "nd/ui/kit.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

namespace nd::ui {

TfrmInpBox::TfrmInpBox(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmInpBox"));
    setFixedSize(307, 116);
    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    lbPrompt->setGeometry(8, 8, 291, 21);
    lbPrompt->setWordWrap(true);
    lbPrompt->setTextFormat(Qt::PlainText);
    edtVal = new QLineEdit(this);
    edtVal->setObjectName(QStringLiteral("edtVal"));
    edtVal->setGeometry(5, 40, 291, 23);
    // Called after setFixedSize, so the offsets come from the new corner: OK is at (307 - 122, 116
    // - 82) = (185, 34).
    PlaceButtons(QPoint(122, 82), QPoint(219, 82));
}

int TfrmInpBox::Execute(const UString& prompt, const UString& value) {
    // Captions and title are set on every call because the kit reuses a single box.
    btnDlgOk->setText(ToQ(Sc(ScId::OK)));
    btnDlgCancel->setText(ToQ(Sc(ScId::CANCEL)));
    edtVal->setText(ToQ(value));
    lbPrompt->setText(ToQ(prompt));
    setWindowTitle(ToQ(Sc(ScId::APP_Name)));
    // Without a primary screen the box keeps its previous position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    edtVal->setFocus();
    return ShowModal();
}

UString TfrmInpBox::Value() const { return FromQ(edtVal->text()); }

namespace {

// The kit's form, or one made for this call when the kit is not started yet.
template <typename F>
int WithInpBox(F&& f) {
    if (TfrmInpBox* form = InpBoxForm()) return f(*form);
    TfrmInpBox temporary;
    return f(temporary);
}

}  // namespace

bool InputText(const UString& prompt, UString& value) {
    UString entered;
    const int r = WithInpBox([&](TfrmInpBox& box) {
        const int res = box.Execute(prompt, value);
        // Value is read inside the lambda because a temporary box is destroyed when WithInpBox
        // returns.
        entered = box.Value();
        return res;
    });
    // On Cancel, or on any result other than mrOk, value keeps what the caller passed.
    if (r != mrOk) return false;
    value = entered;
    return true;
}

bool InputNewText(const UString& prompt, const UString& initial, UString& result) {
    UString entered;
    const int r = WithInpBox([&](TfrmInpBox& box) {
        const int res = box.Execute(prompt, initial);
        entered = box.Value();
        return res;
    });
    // The comparison is exact: initial "a" and entered "a " count as different, since nothing is
    // trimmed.
    if (r != mrOk || entered == initial) return false;
    result = entered;
    return true;
}

}  // namespace nd::ui
