// The numeric checks on an edit box: the key filter for its key-press handling and the
// exit check for when it loses the focus.
#pragma once

#include <QLineEdit>
#include <QObject>

#include "nd/ui/numcheck.h"

namespace nd::ui {

bool CheckNumKey(int kind, const QLineEdit* edit, char16_t& key);
// Corrects the box's text; on a correction writes it back and gives the focus back.
bool CheckNumEdit(int kind, QLineEdit* edit, double def, double min, double max, int decimals);

// Wires both checks to an edit box (an event filter owned by the box). Valid() is the
// result of the last exit check, which an OK button consults.
class NumEditFilter : public QObject {
 public:
    NumEditFilter(QLineEdit* edit, int kind, double def, double min, double max, int decimals);
    bool Valid() const { return valid_; }

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    QLineEdit* edit_;
    int kind_;
    double def_, min_, max_;
    int decimals_;
    bool valid_ = true;
};

}  // namespace nd::ui
