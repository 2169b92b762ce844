/*
 * Holds the one process-wide project compiler pointer, with a setter that returns the previous
 * one, and formats elapsed milliseconds as a clock string.
 */
#include "nd/dialogs/ProjectCompiler.h"

#include <cstdio>

namespace nd::dialogs {

namespace {
IProjectCompiler* gCompiler = nullptr;
}

IProjectCompiler* ProjectCompiler() { return gCompiler; }
IProjectCompiler* SetProjectCompiler(IProjectCompiler* c) {
    IProjectCompiler* old = gCompiler;
    gCompiler = c;
    return old;
}

// Negative input counts as zero and minutes wrap at 60, so 3725000 ms gives 3725 s and "02:05".
UString FormatElapsed(int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t s = ms / 1000;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(s / 60 % 60), int(s % 60));
    return UString(buf, buf + 5);
}

}  // namespace nd::dialogs
