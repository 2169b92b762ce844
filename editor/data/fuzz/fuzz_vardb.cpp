// VarDB.xml as the dictionary reads it, in either encoding: any bytes either load or
// are refused, and what loads is written and read back to the same count.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "nd/DictMgr.h"
#include "nd/files.h"
#include "nd/report.h"

extern "C" int nd_fuzz_vardb(const uint8_t* data, size_t size) {
    // One scratch folder per process, removed at exit.
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            nd::TDictMgr::MaxVarsInFile = 10'000;   // keeps each input small
            char tmpl[] = "/tmp/nd_fuzz_vardb_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    const std::string& dir = scratch.path;
    const std::string in = dir + "/in.xml", out = dir + "/out.xml";
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    nd::TDictMgr d(nd::DictContext{});
    if (!d.LoadFromFile(in)) return 0;
    if (!d.SaveToFile(out)) __builtin_trap();
    nd::TDictMgr again(nd::DictContext{});
    if (!again.LoadFromFile(out) || again.GetCount() != d.GetCount()) __builtin_trap();
    return 0;
}
