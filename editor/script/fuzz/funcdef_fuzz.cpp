// The function catalogue reader over arbitrary FUNCDEF.xml bytes: it must end and never
// crash, every entry it keeps must have a name and at most six parameters, and the
// checker must check a call of each kept function against it without fault.
#include <cstdint>
#include <cstdlib>

#include "nd/CNdObjArXML.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/script/expchk.h"
#include "nd/script/func_catalogue.h"

using namespace nd::script;

extern "C" int nd_fuzz_funcdef(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});  // clamping warnings
        return true;
    }();
    (void)quiet;
    nd::CNdObjArXML ar;
    if (!ar.OpenBuffer(data, size)) return 0;
    TRuntimeFuncMgr funcs;
    funcs.LoadFromArchive(ar);
    TExpChk chk(nullptr, &funcs);
    for (int i = 0; i < funcs.Count() && i < 32; ++i) {
        const TFunPropItem& f = funcs.Item(i);
        if (f.Name.empty() || f.Name[0] == u'!' || f.ParamCount < 0 || f.ParamCount > kMaxFuncParams) std::abort();
        if (funcs.IndexOf(f.Name) < 0) std::abort();
        nd::UString call = f.Name + u"(";
        for (int p = 0; p < f.ParamCount + 1; ++p) call += (p ? u", " : u"") + nd::IntToText(p);
        call += u");";
        int32_t start = -1, end = -1;
        const int code = chk.Check(call, start, end);
        if (code != 0 && (code < 201 || code > 241 || start < 0 || start > end || size_t(end) > call.size())) std::abort();
    }
    return 0;
}
