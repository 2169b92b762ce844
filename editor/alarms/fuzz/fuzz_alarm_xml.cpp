// Alarm.xml as the alarm manager reads it, in either encoding: any bytes either load or
// are refused, and what loads is written and read back to the same definitions.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "nd/alarms/AlarmMgr.h"
#include "nd/files.h"
#include "nd/report.h"

extern "C" int nd_fuzz_alarm_xml(const uint8_t* data, size_t size) {
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            char tmpl[] = "/tmp/nd_fuzz_alarm_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    const std::string in = scratch.path + "/in.xml", out = scratch.path + "/out.xml";
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    nd::alarms::TAlarmMgr m;
    if (!m.LoadFromFile(in)) return 0;
    if (!m.SaveToFile(out)) __builtin_trap();
    nd::alarms::TAlarmMgr again;
    if (!again.LoadFromFile(out) || again.Count() != m.Count()) __builtin_trap();
    m.ForEach([&](const nd::alarms::TAlarmItem& a) {
        const nd::alarms::TAlarmItem* b = again.Find(a.NameText());
        if (!b || b->Type != a.Type || b->Flag != a.Flag || b->GroupName != a.GroupName) __builtin_trap();
    });
    (void)m.CompiledBytes();
    return 0;
}
