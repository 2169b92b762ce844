// Reading and writing archives of about 10 MB, shaped like a large dictionary:
// one node per variable with integers, reals and texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

using namespace nd;

namespace {

constexpr int kVars = 40000;

void WriteDictionary(CNdObjAr& a) {
    a.EnterNode(u"Vars");
    for (int i = 0; i < kVars; ++i) {
        a.EnterNode(u"Var" + IntToText(i));
        a.WriteInt(u"ID", i);
        a.WriteString(u"Name", u"Boiler_Temperature_" + IntToText(i));
        a.WriteString(u"Comment", u"锅炉温度测点 " + IntToText(i));
        a.WriteInt(u"Kind", 3);
        a.WriteFloat(u"Min", -100.5);
        a.WriteFloat(u"Max", 1000.25 + i);
        a.WriteInt(u"Group", i % 17);
        a.WriteString(u"Unit", u"°C");
        a.LeaveNode();
    }
    a.LeaveNode();
}

double ReadDictionary(CNdObjAr& a) {
    double sum = 0;
    a.EnterNode(u"Vars");
    for (int i = 0; i < kVars; ++i) {
        a.EnterNode(u"Var" + IntToText(i));
        sum += a.ReadInt(u"ID", 0);
        sum += double(a.ReadString(u"Name", u"").size());
        sum += double(a.ReadString(u"Comment", u"").size());
        sum += a.ReadInt(u"Kind", 0);
        sum += a.ReadFloat(u"Min", 0);
        sum += a.ReadFloat(u"Max", 0);
        sum += a.ReadInt(u"Group", 0);
        sum += double(a.ReadString(u"Unit", u"").size());
        a.LeaveNode();
    }
    a.LeaveNode();
    return sum;
}

std::string TempPath(const char* name) {
    static const nd::test::TempDir dir("nd_archive_bench");
    return dir.File(name);
}

template <class Archive>
void Write(benchmark::State& state, const char* name) {
    const std::string path = TempPath(name);
    size_t bytes = 0;
    for (auto _ : state) {
        Archive a;
        a.Open(FromUtf8(path), true);
        WriteDictionary(a);
        a.Close();
        bytes = std::filesystem::file_size(path);
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
    std::filesystem::remove(path);
}

template <class Archive>
void Read(benchmark::State& state, const char* name) {
    const std::string path = TempPath(name);
    {
        Archive a;
        a.Open(FromUtf8(path), true);
        WriteDictionary(a);
        a.Close();
    }
    const size_t bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        Archive a;
        a.Open(FromUtf8(path), false);
        benchmark::DoNotOptimize(ReadDictionary(a));
        a.Close();
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
    std::filesystem::remove(path);
}

void BM_BinaryWrite(benchmark::State& state) { Write<CNdObjArBin>(state, "nd_bench_bin"); }
void BM_BinaryRead(benchmark::State& state) { Read<CNdObjArBin>(state, "nd_bench_bin_r"); }
void BM_XmlWrite(benchmark::State& state) { Write<CNdObjArXML>(state, "nd_bench_xml"); }
void BM_XmlRead(benchmark::State& state) { Read<CNdObjArXML>(state, "nd_bench_xml_r"); }

}  // namespace

BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);
