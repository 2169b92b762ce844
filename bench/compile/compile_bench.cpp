// The project compiler on a generated project: variables with IO bindings on one port,
// pictures of rectangles with animation links, application scripts of every kind, and
// the longest pause between two keep-alive calls; the output line cost at 10,000 lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CEvtBtn.h"
#include "nd/CNdLink.h"
#include "nd/CNdRndRect.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectManagers.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/script/app_script.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace {

namespace fs = std::filesystem;
using namespace nd;

// Steady clock in microseconds; only differences between two readings are used, and a steady clock
// cannot step back.
int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counts the pauses between keep-alive calls.
class PauseMeter final : public script::CompileOutput {
public:
    // Only the number of lines is kept; the text and the message are ignored.
    void AppendLine(const UString&, const script::TCompileMsg*) override { ++lines; }
    void ShowInfo(const UString&) override {}
    void Clear() override {}
    // The first call after last is reset to 0 only records the time; later calls keep the largest
    // gap, e.g. calls at 100 µs and 350 µs give a pause of 250 µs.
    void KeepAlive() override {
        const int64_t now = NowUs();
        if (last) longest = std::max(longest, now - last);
        last = now;
    }
    // last at 0 means no keep-alive has been seen yet; longest is never reset, so it holds the
    // maximum over every iteration.
    int64_t last = 0, longest = 0;
    int64_t lines = 0;
};

// Each step returns false on failure and leaves the directory as far as it got; OpenProject is
// what makes shell::CurPrj the project the later steps fill.
bool MakeProject(const fs::path& dir, int vars, int pictures, int elements, int scripts) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!shell::CopyPrjTemplates(ND_BIN_DIR, dir.string())) return false;
    if (!shell::OpenProject((dir / shell::kPrjFileName).string())) return false;
    const compile::CompileSources src = compile::SourcesOf(*shell::CurPrj);
    // The project cannot be made unless the loaded protocols include this driver.
    const TProtocol* prot = ProtocolMgr.FindByDrvName(u"VodAVO");
    if (!prot) return false;
    auto port = std::make_unique<TDevicePort>();
    port->SetProtocol(prot);
    port->Name = u"Plc";
    port->Devices.push_back(std::make_unique<TDeviceItem>(port.get()));
    port->Devices.back()->Name = u"Plc1";
    // dev is taken before the port is moved into the list; moving the unique_ptr leaves the port
    // and its devices at the same addresses.
    TDeviceItem* dev = port->Devices.back().get();
    src.devices->Ports.push_back(std::move(port));
    for (int i = 0; i < vars; ++i) {
        auto v = std::make_unique<DictVar>();
        v->Type = VarKind::Int;
        v->Name = u"V" + IntToText(i);
        src.dict->Append(std::move(v));
        auto io = std::make_unique<DictIOCfg>();
        io->Device = dev;
        io->RType = 4;
        io->Range = prot->FindRangeByID(4);
        io->Addr = uint32_t(i + 1);
        io->DType = ND_INT16;
        io->RW = 3;
        io->Freq = 500;
        io->VarName = u"V" + IntToText(i);
        src.io->Append(std::move(io));
    }
    // Every element has a link over a variable: mostly fills, every fifth a shift and
    // every tenth a button whose down script writes back.
    const auto var = [vars](int n) {
        // n % vars wraps indices past the end onto existing names, e.g. with 1000 variables n =
        // 1001 gives V1; vars must not be zero.
        UString name = u"V";
        return name += IntToText(n % vars);
    };
    for (int p = 0; p < pictures; ++p) {
        auto pic = std::make_unique<picedit::TPicUI>(*src.pictures, u"P" + IntToText(p));
        for (int e = 0; e < elements; ++e) {
            // Each element is offset by e along both axes; the rectangle and its link are created
            // with new and not deleted here.
            auto* r = new CNdRndRect(e, e, e + 10, e + 10);
            const int n = p * elements + e;
            CNdLink* link;
            // The test for multiples of ten comes first, so e = 10 is a button and not a shift; of
            // 50 elements, 5 are buttons, 5 shifts and 40 fills.
            if (e % 10 == 0)
                link = new CEvtBtn, link->SetExpression(var(n) + u" = " + var(n + 1) + u" + 1;");
            else if (e % 5 == 0)
                link = new CAniHShift, link->SetExpression(var(n) + u" * 2");
            else
                link = new CAniFill, link->SetExpression(var(n));
            r->SetLink(link);
            pic->GetPicture().AddObject(r);
        }
        src.pictures->Add(std::move(pic));
    }
    // Application scripts in turn timer, data change, event and user scripts.
    const int kinds[] = {script::SCR_TIMER, script::SCR_VARCHANGE, script::SCR_EVENT, script::SCR_USER};
    for (int i = 0; i < scripts; ++i) {
        auto item = std::make_unique<script::CNdAppScrptItem>();
        // i % 4 cycles through the four kinds, so each list gets a quarter of the scripts.
        item->ScrType = kinds[i % 4];
        item->Exp = u"if (" + var(i) + u" > 10) {\r\n  " + var(i + 1) + u" = " + var(i + 2) +
                    u" * 2 + 1;\r\n} else {\r\n  " + var(i + 1) + u" = 0;\r\n}";
        // A data change script watches var(i + 3), an event script gets a condition over it, and
        // user scripts get distinct names S0, S1, and so on.
        switch (item->ScrType) {
        case script::SCR_TIMER: item->PropTime = 1000; break;
        case script::SCR_VARCHANGE: item->PropStr = var(i + 3); break;
        case script::SCR_EVENT: item->PropStr = var(i + 3) + u" > 5", item->PropTime = 1000, item->PropInt = script::strTrue; break;
        default: item->PropStr = u"S" + IntToText(i); break;
        }
        src.scripts->List(item->ScrType)->push_back(std::move(item));
    }
    return true;
}

void BM_CompileProject(benchmark::State& state) {
    shell::SetAppDir(ND_BIN_DIR);
    static bool installed = false;
    // The managers are installed once per process, because the benchmark runs once for each
    // argument set.
    if (!installed) compile::InstallProjectManagers(), installed = true;
    const fs::path dir = fs::temp_directory_path() / "nd_compile_bench";
    if (!MakeProject(dir, int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)))) {
        state.SkipWithError("cannot make the project");
        return;
    }
    compile::CompileContext ctx;
    ctx.src = compile::SourcesOf(*shell::CurPrj);
    // The compile is told that no runtime is running.
    ctx.hooks.runtimeRunning = [] { return false; };
    PauseMeter meter;
    // KeepAlive calls from the compiler reach the meter; the output is taken back before the meter
    // leaves scope.
    shell::CurPrj->Compiler().SetOutput(&meter);
    bool ok = true;
    for (auto _ : state) {
        // Resetting last keeps the time between two runs out of the longest pause.
        meter.last = 0;
        // Compile is on the left of &&, so it still runs after an earlier failure.
        ok = compile::Compile(shell::CurPrj->Compiler(), ctx) && ok;
    }
    state.counters["longest_pause_ms"] = double(meter.longest) / 1000.0;
    if (!ok) state.SkipWithError("the compilation reported errors");
    shell::CurPrj->Compiler().SetOutput(nullptr);
    // Changes are discarded before closing, and CurPrj is deleted and nulled, so the next argument
    // set opens a fresh project.
    shell::CurPrj->DiscardChanges = true;
    shell::CloseProjectNow();
    delete std::exchange(shell::CurPrj, nullptr);
    fs::remove_all(dir);
}
// One iteration each, because every run builds a whole project; the large set has 200 × 500 =
// 100,000 elements.
BENCHMARK(BM_CompileProject)->Args({1000, 20, 50, 50})->Args({10000, 200, 500, 500})->Unit(benchmark::kMillisecond)->Iterations(1);

// Posting and showing compile messages: 10,000 lines.
void BM_OutputLines(benchmark::State& state) {
    PauseMeter out;
    for (auto _ : state) {
        // A new manager each round keeps messages from piling up across iterations.
        script::TCompileMgr mgr;
        mgr.SetOutput(&out);
        for (int i = 0; i < 10000; ++i) {
            script::TCompileMsg m;
            m.Level = script::clError;
            m.Owner = u"P1";
            m.Detail = u"矩形(X=1,Y=2)";
            m.Text = u"语法错误(a+)";
            mgr.AddMsg(m);
        }
        benchmark::DoNotOptimize(mgr.Messages().size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OutputLines)->Unit(benchmark::kMillisecond);

}  // namespace
