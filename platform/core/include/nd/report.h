// Where non-interactive code sends the errors it must show the user. The editor's
// message-box layer installs its own sink; until then errors go to standard error.
#pragma once

#include <functional>

#include "nd/ustring.h"

namespace nd {

enum class ReportKind { Info, Warning, Error };

using ReportSink = std::function<void(ReportKind, const UString&)>;

// Installs a sink and returns the previous one (tests restore it).
ReportSink SetReportSink(ReportSink sink);
void Report(ReportKind kind, const UString& text);
inline void ReportError(const UString& text) { Report(ReportKind::Error, text); }
inline void ReportWarning(const UString& text) { Report(ReportKind::Warning, text); }

}  // namespace nd
