// NdSchdEditor's application object: an exception that escapes a handler and reaches the
// message loop is shown in an error box, and the program goes on with the next message.
#pragma once

#include <QApplication>

namespace nd::schdedit {

class TSchdApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace nd::schdedit
