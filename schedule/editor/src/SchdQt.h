// Message boxes with the editor's own captions (shown through the dialog hook), and day
// counts as Qt dates.
#pragma once

#include <QDate>
#include <QMessageBox>

#include <cmath>

namespace nd::schdedit {

inline QDate ToQDate(double t) { return QDate(1899, 12, 30).addDays(qint64(std::floor(t))); }
inline double FromQDate(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

inline const QString kAppCaption = QStringLiteral("Nordalune排程管理器");

int Box(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
inline void ErrorBox(QWidget* parent, const QString& caption, const QString& text) {
    Box(parent, QMessageBox::Critical, caption, text);
}
inline bool AskYes(QWidget* parent, const QString& text) {
    return Box(parent, QMessageBox::Question, kAppCaption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace nd::schdedit
