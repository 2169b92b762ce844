// NLTable.XML as the table manager reads it: any bytes either load or are refused; what
// loads is written and read back to the same tables, and its LinearTable.dat has the
// size its tables give.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "nd/alarms/NltMgr.h"
#include "nd/files.h"
#include "nd/report.h"

extern "C" int nd_fuzz_nlt_xml(const uint8_t* data, size_t size) {
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            char tmpl[] = "/tmp/nd_fuzz_nlt_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    const std::string in = scratch.path + "/in.xml", out = scratch.path + "/out.xml";
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    nd::alarms::TNltMgr m;
    if (!m.LoadFromFile(in)) return 0;
    if (!m.SaveToFile(out)) __builtin_trap();
    nd::alarms::TNltMgr again;
    if (!again.LoadFromFile(out) || again.GetNames() != m.GetNames()) __builtin_trap();
    size_t expect = 4;
    for (int i = 0; i < m.Count(); ++i) {
        if (again.GetTable(i)->Points != m.GetTable(i)->Points) __builtin_trap();
        expect += 12 + 16 * m.GetTable(i)->Points.size();
    }
    if (m.CompiledBytes().size() != expect) __builtin_trap();
    return 0;
}
