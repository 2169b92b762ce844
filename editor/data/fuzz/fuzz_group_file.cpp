// Group files as the editor reads them: any bytes must load without a fault, and the
// tree written back must read again to the same display list.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nd/GroupMgr.h"
#include "nd/codepage.h"
#include "nd/report.h"

namespace {
class Items : public nd::IAlarmService {};
}  // namespace

extern "C" int nd_fuzz_group_file(const uint8_t* data, size_t size) {
    static bool quiet = (nd::SetReportSink([](nd::ReportKind, const nd::UString&) {}), true);
    (void)quiet;
    Items items;
    nd::TAlmGroupMgr a("/nonexistent", nullptr, &items);
    a.BeginLoad();
    a.LoadFromText(nd::DecodeText(std::span<const uint8_t>(data, size)), u"fuzz");
    a.Rebuild();
    const std::vector<uint8_t> bytes = a.FileBytes();
    nd::TAlmGroupMgr b("/nonexistent", nullptr, &items);
    b.BeginLoad();
    if (!b.LoadFromText(nd::DecodeText(bytes), u"again")) __builtin_trap();
    b.Rebuild();
    if (b.DisplayList() != a.DisplayList()) __builtin_trap();
    return 0;
}
