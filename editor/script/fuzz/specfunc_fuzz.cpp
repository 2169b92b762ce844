// The SpecFunc.xml reader over arbitrary bytes: it must end and never crash; every kept
// function has its three texts, every parameter a main type the reader knows and a
// sub type of its range, and a default call expands without fault.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "nd/files.h"
#include "nd/report.h"
#include "nd/script/spec_func.h"
#include "nd/ui/msgbox.h"

using namespace nd::script;

extern "C" int nd_fuzz_specfunc(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        nd::ui::SetMsgBoxHandler([](int kind, const nd::UString&) { return nd::ui::UnaskedAnswer(kind); });
        return true;
    }();
    (void)quiet;
    const std::string path = "/tmp/nd_fuzz_specfunc_" + std::to_string(getpid()) + ".xml";
    if (!nd::WriteWholeFile(path, data, size)) return 0;
    TSpecFunMgr mgr;
    mgr.LoadFromPath(path);
    ::unlink(path.c_str());
    for (const auto& f : mgr.Functions()) {
        if (f->IntName.empty() || f->DispName.empty() || f->Code.empty()) std::abort();
        for (const auto& p : f->Params) {
            if (nd::UString(u"EFILQSTVX").find(p->MainType) == nd::UString::npos) std::abort();
            const bool names = p->MainType == u'Q' || p->MainType == u'T';
            const bool vars = p->MainType == u'V' || p->MainType == u'X';
            if (names && (p->SubType < 1 || p->SubType > 9)) std::abort();
            if (vars && (p->SubType < 11 || p->SubType > 15)) std::abort();
            if (p->MainType == u'L' && (!p->DispList || p->DispList->size() != p->InternalList->size())) std::abort();
        }
        if (f->Code.size() < 4096 && f->Params.size() < 64) TSpecFunMgr::DefaultCall(*f);
    }
    return 0;
}
