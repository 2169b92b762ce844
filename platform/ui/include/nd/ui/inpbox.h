// The input box: one line of text, OK or Cancel. The text is taken as it stands (no
// trimming, no test for empty); callers check names themselves.
#pragma once

#include <QLabel>
#include <QLineEdit>

#include "nd/ui/dlgbase.h"
#include "nd/ustring.h"

namespace nd::ui {

class TfrmInpBox : public TfrmCommonDlgBase {
 public:
    explicit TfrmInpBox(QWidget* parent = nullptr);

    // Shows the box with a prompt and a text; the modal result (1 on OK).
    int Execute(const UString& prompt, const UString& value);
    UString Value() const;

    QLabel* lbPrompt;
    QLineEdit* edtVal;

 protected:
    void btnDlgOkClick() override { SetModalResult(1); }
};

// True on OK, with `value` replaced by the entered text; otherwise `value` is untouched.
bool InputText(const UString& prompt, UString& value);
// True only on OK with a text that differs from `initial` (exact comparison); then
// `result` receives it, otherwise `result` is untouched.
bool InputNewText(const UString& prompt, const UString& initial, UString& result);

}  // namespace nd::ui
