// Goal: an INI file of 10,000 sections loaded and every value read in under 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/ini.h"
#include "nd/numtext.h"

namespace {

std::string MakeIni(int sections) {
    nd::UString text;
    for (int i = 0; i < sections; ++i) {
        const nd::UString n = nd::IntToText(i);
        text += u"[Station" + n + u"]\r\nAddress=" + n + u"\r\nName=Pump " + n + u"\r\nEnabled=1\r\n\r\n";
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("nd_sys_bench_" + std::to_string(::getpid()) + ".ini")).string();
    const std::string bytes = nd::EncodeUtf16LeBom(text);
    nd::WriteWholeFile(path, bytes.data(), bytes.size());
    return path;
}

// Load, then read every section the way a program reads its settings: by name.
void BM_IniLoadAndReadSections(benchmark::State& state) {
    const int sections = int(state.range(0));
    const std::string path = MakeIni(sections);
    for (auto _ : state) {
        nd::IniFile ini(path);
        int64_t sum = 0;
        for (const nd::UString& s : ini.ReadSections()) {
            sum += ini.ReadInteger(s, u"Address", 0) + ini.ReadBool(s, u"Enabled", false);
            sum += int64_t(ini.ReadString(s, u"Name", u"").size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * sections);
    std::filesystem::remove(path);
}
BENCHMARK(BM_IniLoadAndReadSections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
