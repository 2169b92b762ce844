// The compiler as the compile dialog drives it (the compiler fills it), and the clock
// text the dialog shows.
#pragma once

#include <cstdint>
#include <string>

#include "nd/ustring.h"

namespace nd::script {
class CompileOutput;
}

namespace nd::dialogs {

class IProjectCompiler {
public:
    virtual ~IProjectCompiler() = default;
    // False after its own message when the runtime still runs.
    virtual bool CheckRuntimeClosed() { return true; }
    // Both write their lines and the current message into `out`; they may throw.
    virtual void Compile(script::CompileOutput& out) = 0;
    virtual void CompileAndRun(script::CompileOutput& out) = 0;
};

// The compiler in use; none until it is installed (the commands stay disabled).
IProjectCompiler* ProjectCompiler();
IProjectCompiler* SetProjectCompiler(IProjectCompiler* c);

// Elapsed time as "nn:ss": minutes and seconds of the hour, the hours not shown.
UString FormatElapsed(int64_t ms);

// The installation setting with the maker's web address (section "About", key "Url").
inline constexpr const char16_t* kAboutSection = u"About";
inline constexpr const char16_t* kAboutUrlKey = u"Url";

}  // namespace nd::dialogs
