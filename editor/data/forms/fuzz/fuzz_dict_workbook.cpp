// The dictionary workbook import: any bytes are refused or imported; what imports leaves
// the dictionary with one variable per name and every imported name in it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <unordered_set>

#include "nd/DictMgr.h"
#include "nd/forms/DictWorkbook.h"
#include "nd/report.h"

extern "C" int nd_fuzz_dict_workbook(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        return true;
    }();
    (void)quiet;
    nd::TDictMgr dict(nd::DictContext{});
    nd::forms::WorkbookData wb;
    wb.dict = &dict;
    nd::forms::ImportOptions o;
    o.overwrite = true, o.autoFix = true, o.stopOnError = false, o.mergeGroups = false;
    const auto r = nd::forms::ImportWorkbookBytes(wb, o, std::span(data, size));
    if (!r.ok) return 0;
    if (dict.GetCount() != r.dictCount) std::abort();
    std::unordered_set<nd::UString> names;
    for (int i = 0; i < dict.GetCount(); ++i)
        if (!names.insert(dict.GetItem(i)->Name).second || dict.GetItem(i)->Name.size() > nd::kMaxVarName) std::abort();
    return 0;
}
