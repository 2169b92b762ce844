// AlarmSend.xml as the rule manager reads it: any bytes load fully, partly or not at
// all; what loads is written and read back to the same rules, and the layout panel's
// rows and the rule check take every rule.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "nd/alarms/AlmSMS.h"
#include "nd/files.h"
#include "nd/report.h"

namespace {

bool Same(const nd::alarms::TAlmSMSItem& a, const nd::alarms::TAlmSMSItem& b) {
    return a.Device == b.Device && a.Target == b.Target && a.Group == b.Group && a.Call == b.Call &&
           a.AlarmType == b.AlarmType && a.EventType == b.EventType && a.Priority == b.Priority && a.prompts == b.prompts;
}

}  // namespace

extern "C" int nd_fuzz_alarmsend_xml(const uint8_t* data, size_t size) {
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            char tmpl[] = "/tmp/nd_fuzz_sms_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    const std::string in = scratch.path + "/in.xml", out = scratch.path + "/out.xml";
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    nd::alarms::TAlmSMSMgr m;
    m.LoadFromFile(in);
    for (const auto& r : m.Items()) {
        const nd::alarms::MsgFmtRows rows = nd::alarms::LayoutRows(*r);
        for (const auto& row : rows)
            if (row.code < nd::alarms::kMsgFieldFirst || row.code > nd::alarms::kMsgFieldLast) __builtin_trap();
    }
    nd::alarms::CheckSmsRules(m.Items(), {}, nullptr);
    if (!m.SaveToFile(out)) __builtin_trap();
    nd::alarms::TAlmSMSMgr again;
    if (!again.LoadFromFile(out) || again.Count() != m.Count()) __builtin_trap();
    for (int i = 0; i < m.Count(); ++i)
        if (!Same(*m.Item(i), *again.Item(i))) __builtin_trap();
    return 0;
}
