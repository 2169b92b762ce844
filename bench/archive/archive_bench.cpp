// Reading and writing archives of about 10 MB, shaped like a large dictionary:
// one node per variable with integers, reals and texts. Reads are also measured from
// 10k to 320k nodes, side by side with what bounds them: a plain read() of the binary
// file, and a pugixml parse of the XML file with a walk of every value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <pugixml.hpp>
#include <unistd.h>
#include <vector>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

using namespace nd;

namespace {

constexpr int kVars = 40000;

void WriteDictionary(CNdObjAr& a, int vars = kVars) {
    a.EnterNode(u"Vars");
    for (int i = 0; i < vars; ++i) {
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

UString VarName(int i) { return u"Var" + IntToText(i); }

// nodeName(i) gives the name of the i-th variable's node, as the caller builds it.
template <class NodeName = decltype(&VarName)>
double ReadDictionary(CNdObjAr& a, int vars = kVars, NodeName nodeName = &VarName) {
    double sum = 0;
    a.EnterNode(u"Vars");
    for (int i = 0; i < vars; ++i) {
        a.EnterNode(nodeName(i));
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


// The scaled runs: one file per node count, written once and kept for every benchmark
// of that count, so that each pair compares the same bytes.
template <class Archive>
const std::string& ScaledFile(int vars, const char* name) {
    // Freed blocks stay with the process: on virtual machines that hand freed pages back to
    // the host, touching fresh memory costs more than reading the file, for every program
    // alike, and would hide how reading scales.
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, -1);
        return true;
    }();
    (void)kept;
    static std::vector<std::pair<int, std::string>> made;
    for (const auto& [n, path] : made)
        if (n == vars) return path;
    const std::string path = TempPath((std::string(name) + std::to_string(vars) + "_").c_str());
    Archive a;
    a.Open(FromUtf8(path), true);
    WriteDictionary(a, vars);
    a.Close();
    made.emplace_back(vars, path);
    std::atexit([] {
        for (const auto& [n, p] : made) std::filesystem::remove(p);
    });
    return made.back().second;
}

void PerNode(benchmark::State& state, int vars, const std::string& path) {
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["nodes"] = vars;
    state.counters["per_node"] = benchmark::Counter(double(vars) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Archive>
void ReadScaled(benchmark::State& state, const char* name) {
    const int vars = int(state.range(0));
    const std::string& path = ScaledFile<Archive>(vars, name);
    for (auto _ : state) {
        Archive a;
        a.Open(FromUtf8(path), false);
        benchmark::DoNotOptimize(ReadDictionary(a, vars));
        a.Close();
    }
    PerNode(state, vars, path);
}

// The part of the binary read that is the file's load and check, before any value is read.
void BM_BinaryOpenOnly(benchmark::State& state) {
    const int vars = int(state.range(0));
    const std::string& path = ScaledFile<CNdObjArBin>(vars, "nd_bench_bin_s");
    for (auto _ : state) {
        CNdObjArBin a;
        benchmark::DoNotOptimize(a.Open(FromUtf8(path), false));
        a.Close();
    }
    PerNode(state, vars, path);
}

void BM_BinaryReadNodes(benchmark::State& state) { ReadScaled<CNdObjArBin>(state, "nd_bench_bin_s"); }
void BM_XmlReadNodes(benchmark::State& state) { ReadScaled<CNdObjArXML>(state, "nd_bench_xml_s"); }

// The floor for the binary read: the same file into memory with open() and read().
void BM_PlainReadOfBinaryFile(benchmark::State& state) {
    const int vars = int(state.range(0));
    const std::string& path = ScaledFile<CNdObjArBin>(vars, "nd_bench_bin_s");
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<uint8_t> buf(std::filesystem::file_size(path));
        size_t got = 0;
        while (got < buf.size()) {
            const ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
            if (r <= 0) break;
            got += size_t(r);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.data());
    }
    PerNode(state, vars, path);
}

// The reference for the XML read: pugixml parses the same file and every node's
// values are visited once (their lengths summed so that none is skipped).
void BM_PugixmlParseAndWalk(benchmark::State& state) {
    const int vars = int(state.range(0));
    const std::string& path = ScaledFile<CNdObjArXML>(vars, "nd_bench_xml_s");
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str())) state.SkipWithError("pugixml cannot parse the file");
        size_t sum = 0;
        for (auto var : doc.document_element().child("Vars").children())
            for (auto at : var.attributes()) sum += std::strlen(at.value());
        benchmark::DoNotOptimize(sum);
    }
    PerNode(state, vars, path);
}

// What the reading code above costs with no file at all: an archive whose every node
// exists and whose texts are those of the dictionary, so only the calls, the node names
// built by the caller and the texts handed back remain. No archive reads below it.
class TextsOnlyArchive : public CNdObjAr {
public:
    bool Open(const UString&, bool) override { return true; }
    bool Close() override { return true; }
    bool IsStoring() override { return false; }
    bool EnterNode(UStringView name) override { return !name.empty(); }
    bool LeaveNode() override { return true; }
    int ReadInt(UStringView key, int def) override { return int(key.size()) + def; }
    double ReadFloat(UStringView key, double def) override { return double(key.size()) + def; }
    UString ReadString(UStringView key, UStringView) override {
        switch (key[0]) {
        case u'N': return name_;
        case u'C': return comment_;
        default: return unit_;
        }
    }
    void WriteString(UStringView, UStringView) override {}

private:
    UString name_ = u"Boiler_Temperature_12345";
    UString comment_ = u"锅炉温度测点 12345";
    UString unit_ = u"°C";
};

// The same with texts short enough to stay inside the string and one node name that needs
// no building: the calls alone, what an interface without allocations would still cost.
class ShortTextsArchive : public TextsOnlyArchive {
public:
    UString ReadString(UStringView, UStringView) override { return u"°C"; }
};

template <class Archive, class... NodeName>
void CallsOnly(benchmark::State& state, NodeName... nodeName) {
    const int vars = int(state.range(0));
    for (auto _ : state) {
        Archive a;
        benchmark::DoNotOptimize(ReadDictionary(a, vars, nodeName...));
    }
    state.counters["nodes"] = vars;
    state.counters["per_node"] = benchmark::Counter(double(vars) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CallsAndTextsOnly(benchmark::State& state) { CallsOnly<TextsOnlyArchive>(state); }
void BM_CallsWithoutAllocations(benchmark::State& state) {
    CallsOnly<ShortTextsArchive>(state, [](int) { return UStringView(u"Var1234"); });
}

}  // namespace

BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

// 10k, 20k, ... 320k nodes.
void NodeCounts(benchmark::internal::Benchmark* b) {
    for (int n = 10000; n <= 320000; n *= 2) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CallsAndTextsOnly)->Apply(NodeCounts);
BENCHMARK(BM_CallsWithoutAllocations)->Apply(NodeCounts);
BENCHMARK(BM_PlainReadOfBinaryFile)->Apply(NodeCounts);
BENCHMARK(BM_BinaryOpenOnly)->Apply(NodeCounts);
BENCHMARK(BM_BinaryReadNodes)->Apply(NodeCounts);
BENCHMARK(BM_PugixmlParseAndWalk)->Apply(NodeCounts);
BENCHMARK(BM_XmlReadNodes)->Apply(NodeCounts);
