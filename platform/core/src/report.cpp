/*
 * Sends each report to the sink installed by SetReportSink, if one is set, and otherwise prints it
 * to stderr behind a tag for its kind; the mutex guards only the sink variable.
 */
#include "nd/report.h"

#include <cstdio>
#include <mutex>

namespace nd {

namespace {
std::mutex g_mutex;
ReportSink g_sink;
}  // namespace

ReportSink SetReportSink(ReportSink sink) {
    std::lock_guard lock(g_mutex);
    std::swap(g_sink, sink);
    return sink;
}

void Report(ReportKind kind, const UString& text) {
    ReportSink sink;
    {
        std::lock_guard lock(g_mutex);
        // The sink is copied under the lock and called after the lock is released, so a sink that
        // calls Report or SetReportSink does not block on the non-recursive mutex.
        sink = g_sink;
    }
    if (sink) {
        sink(kind, text);
        return;
    }
    static const char* const kTags[] = {"[I]", "[W]", "[E]"};
    std::fprintf(stderr, "%s %s\n", kTags[int(kind)], ToUtf8(text).c_str());
}

}  // namespace nd
