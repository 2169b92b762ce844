// FxBus, HostBus and PpiBus: the planner at the head of 10,000 queued nodes, 1,000 contiguous
// words against the fewest requests their block allows, and whole transactions over a pty
// against the simulated PLCs, called as a port thread calls NdProcess (again at once after a
// result, else after what is left of 5 ms). A pty has no bit time: what a transaction costs
// there is the driver's own time and its waits.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "nd/drv/ppi.h"
#include "nd/drv/textlink.h"
#include "nd/plcsim.h"
#include "nodes.h"

namespace {

using namespace nd::drv;
using Clock = std::chrono::steady_clock;

const SerialProtocol& Proto(int64_t host) { return host ? textlink::HostProtocol() : textlink::FxProtocol(); }
uint16_t WordArea(int64_t host) { return host ? 10 : 7; }

void BM_TextPlanTenThousandNodes(benchmark::State& state) {
    testing::NodeList list;
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> addr(0, 7999);
    for (int i = 0; i < 10000; ++i) list.Add({1, WordArea(state.range(0)), addr(rng), ND_INT16}, testing::FakeDevice(1));
    const SerialProtocol& proto = Proto(state.range(0));
    const PlanRules rules = proto.rules(MakeSettings(true, 5, 32));
    Batch b;
    for (auto _ : state) {
        Plan(FirstWaiting(list.head()), false, rules, proto.plan, b);
        benchmark::DoNotOptimize(b.count);
        for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = 0;
    }
    state.counters["batch"] = double(b.count);
}
BENCHMARK(BM_TextPlanTenThousandNodes)->ArgNames({"host"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 1,000 contiguous INT16 words of D (FX) or DM (Host Link): requests against ceil(1000 / limit),
// the limit being the block (Host Link: at most the 30 words of one answer frame).
void BM_TextContiguousWords(benchmark::State& state) {
    const int64_t host = state.range(0);
    const int block = int(state.range(1));
    const SerialProtocol& proto = Proto(host);
    const PlanRules rules = proto.rules(MakeSettings(false, 0, block));
    int requests = 0;
    for (auto _ : state) {
        testing::NodeList list;
        for (uint32_t a = 0; a < 1000; ++a) list.Add({1, WordArea(host), a, ND_INT16}, testing::FakeDevice(1));
        requests = 0;
        Batch b;
        for (NdItemNode* head; (head = FirstWaiting(list.head()));) {
            Plan(head, false, rules, proto.plan, b);
            for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = ND_READOK;
            ++requests;
        }
    }
    const int limit = host ? std::min(block, textlink::kHostMaxReadWords) : block;
    state.counters["requests"] = requests;
    state.counters["ratio"] = double(requests) / double((1000 + limit - 1) / limit);
}
BENCHMARK(BM_TextContiguousWords)
    ->ArgsProduct({{0, 1}, {28, 32, 64}})
    ->ArgNames({"host", "block"})
    ->Unit(benchmark::kMillisecond);

// NdProcess until the node is done, as the port thread calls it.
template <class F>
int32_t AsPortThread(F&& process) {
    for (;;) {
        const auto t0 = Clock::now();
        const int32_t r = process();
        if (r & ~ND_INPROCESS) return r;
        const auto left = std::chrono::milliseconds(5) - (Clock::now() - t0);
        if (left > left.zero()) std::this_thread::sleep_for(left);
    }
}

struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty(int com) {
        char n[128];
        if (openpty(&master, &slave, n, nullptr, nullptr) == 0) name = n;
        setenv(("ND_COM" + std::to_string(com)).c_str(), name.c_str(), 1);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
};

// A read of 10 words: the time per transaction is all above the bytes on the wire here (at
// most one 5 ms step is the goal).
void BM_TextTransaction(benchmark::State& state) {
    const int64_t host = state.range(0);
    Pty pty(41);
    std::unique_ptr<nd::sim::Simulator> sim;
    if (host) {
        auto h = std::make_unique<nd::sim::HostSim>(std::vector<uint8_t>{1});
        h->SetMode(1, 3);
        sim = std::move(h);
    } else {
        sim = std::make_unique<nd::sim::FxSim>(std::vector<uint8_t>{1});
    }
    nd::sim::PtyDevice device(pty.master, *sim);
    const char16_t* pp[] = {u"1", u"5", u"32", nullptr};
    NdPortHandle port = AddPort(Proto(host), u"COM41", pp);
    const char16_t* dp[] = {u"1", nullptr};
    NdDeviceHandle dev = AddDevice(port, u"PLC", dp);
    NdSerialPortParams p{nullptr, 41, 0, 9600, 7, 0, 2, 1, 1000, 0};
    if (OpenPort(port, &p) != 1) {
        state.SkipWithError("open");
        return;
    }
    testing::NodeList list;
    for (uint32_t a = 0; a < 10; ++a) list.Add({1, WordArea(host), a, ND_INT16}, dev);
    int failed = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i) list[i].status = 0;
        if ((AsPortThread([&] { return Process(port, list.head(), nullptr); }) & ~ND_INPROCESS) != ND_READOK) ++failed;
    }
    state.counters["failed"] = failed;
    ClosePort(port);
    DeleteDevice(dev);
    DeletePort(port);
}
BENCHMARK(BM_TextTransaction)->ArgNames({"host"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A five-item PPI read cycle: request, acknowledge, poll, data. Its fixed waits are 1.3 ms per
// byte sent (the request and the poll); "overMs" is what the cycle costs above them (at
// most one 5 ms step is the goal), "calls" the NdProcess calls it took.
void BM_PpiReadCycle(benchmark::State& state) {
    Pty pty(42);
    nd::sim::PpiSim sim({2});
    nd::sim::PtyDevice device(pty.master, sim);
    NdPortHandle port = ppi::AddPort(u"COM42", nullptr);
    const char16_t* dp[] = {u"2", nullptr};
    NdDeviceHandle dev = ppi::AddDevice(port, u"PLC", dp);
    NdSerialPortParams p{nullptr, 42, 1, 19200, 8, 0, 2, 3, 1000, 0};
    if (ppi::OpenPort(port, &p) != 1) {
        state.SkipWithError("open");
        return;
    }
    testing::NodeList list;
    for (uint32_t k = 0; k < 5; ++k) list.Add({1, 1, 100 * k, ND_INT16}, dev);
    const double fixedMs = 1.3 * ((19 + 12 * 5 + 2) + 6);
    int failed = 0;
    double totalMs = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i) list[i].status = 0;
        const auto t0 = Clock::now();
        const auto process = [&] {
            ++calls;
            return ppi::Process(port, list.head(), nullptr);
        };
        if ((AsPortThread(process) & ~ND_INPROCESS) != ND_READOK) ++failed;
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    state.counters["failed"] = failed;
    state.counters["fixedMs"] = fixedMs;
    state.counters["overMs"] = totalMs / double(state.iterations()) - fixedMs;
    state.counters["calls"] = double(calls) / double(state.iterations());  // NdProcess calls per cycle
    ppi::ClosePort(port);
    ppi::DeleteDevice(dev);
    ppi::DeletePort(port);
}
BENCHMARK(BM_PpiReadCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
