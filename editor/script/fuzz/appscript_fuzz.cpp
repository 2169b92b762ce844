// The AppScript.xml reader over arbitrary bytes: it must end and never crash; what it
// keeps has every item of the kind of its list, compiles to AppScript.dat and keeps its
// counts after a save.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nd/files.h"
#include "nd/report.h"
#include "nd/script/app_script.h"
#include "nd/ui/msgbox.h"

using namespace nd::script;

namespace {

std::string Scratch(const char* name) { return "/tmp/nd_fuzz_appscript_" + std::to_string(getpid()) + "_" + name; }

}  // namespace

extern "C" int nd_fuzz_appscript(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        nd::ui::SetMsgBoxHandler([](int kind, const nd::UString&) { return nd::ui::UnaskedAnswer(kind); });
        return true;
    }();
    (void)quiet;
    const std::string in = Scratch("in.xml"), out = Scratch("out.xml");
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    TAppScriptMgr mgr;
    if (mgr.LoadXml(nd::FromUtf8(in))) {
        for (int32_t kind = SCR_TIMER; kind <= SCR_USER; ++kind)
            for (const auto& i : *mgr.List(kind))
                if (i->ScrType != kind) std::abort();
        const auto bytes = mgr.CompiledBytes();
        if (bytes.size() < 36) std::abort();
        if (!mgr.SaveXml(nd::FromUtf8(out))) std::abort();
        // Texts may come back with other line ends; the counts and kinds stay.
        TAppScriptMgr again;
        if (!again.LoadXml(nd::FromUtf8(out))) std::abort();
        const auto back = again.CompiledBytes();
        if (back.size() < 20 || !std::equal(bytes.begin(), bytes.begin() + 20, back.begin())) std::abort();
    }
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    return 0;
}
