// The one place where the system's UTF-16 text meets QString (both are UTF-16).
#pragma once

#include <QString>

#include "nd/ustring.h"

namespace nd::ui {

inline QString ToQ(UStringView s) { return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size())); }
inline UString FromQ(const QString& s) { return UString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

}  // namespace nd::ui
