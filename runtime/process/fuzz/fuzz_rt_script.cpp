// Any text compiled and run as a script and evaluated as an expression, the loop
// watchdog on: the run ends, and nothing is read or freed twice.
#include <cstdint>
#include <cstring>
#include <string>

#include "nd/process/Script.h"

extern "C" int nd_fuzz_rt_script(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        nd::rt::SetScriptEnv(nullptr, nullptr);
        nd::rt::SetScriptLimits({20000, 200});
        return true;
    }();
    (void)ready;
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    nd::rt::ScriptToken* t = nd::rt::CompileScript(text.c_str());
    nd::rt::RunScript(t, 1);
    nd::rt::FreeScriptValue(nd::rt::EvalExpr(t));
    nd::rt::FreeScript(t);
    return 0;
}
