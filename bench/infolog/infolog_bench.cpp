/*
 * Measures how fast the info-log window takes in log records. It times a 10,000-record batch added
 * to a new view and to a view that already holds ten earlier batches, and it times record
 * formatting on its own. A live run has two threads send UDP datagrams to the window's receiver
 * while the benchmark thread takes them over every 500 ms. Every window benchmark first calls
 * App(), which creates one offscreen QApplication the first time it runs. Windows are built from
 * Options(), and records come from BuildTextPkg with a fixed text, a source, a level, a sequence
 * number and a time.
 */
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <time.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "TfrmInfoLog.h"

using namespace nd::infolog;

namespace {

QApplication& App() {
    // The lambda runs once, on the first call, and the function-local static makes that
    // initialisation happen only once even across threads. The overwrite flag of 0 keeps any
    // platform already set in the environment.
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // argc and argv are static because QApplication keeps referring to them for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "infolog_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Port 0 is asked for here, so the live run reads the real port back from the receiver instead of
// assuming one.
InfoLogOptions Options() {
    InfoLogOptions o;
    o.port = 0;
    o.activateOnShow = false;
    return o;
}

double ThreadCpuSeconds() {
    // Only the calling thread's CPU time is counted, so the sender threads' work is left out of
    // ui_cpu_share.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void BM_Add10000Lines(benchmark::State& state) {
    App();
    // The records are built before timing starts. i % 3 gives levels 3, 4 and 5 in turn, and the
    // sequence numbers run from 0 to 9999.
    std::vector<TExtInfoLogPkg> recs;
    for (int i = 0; i < 10000; ++i)
        recs.push_back({"127.0.0.1", 5000,
                        BuildTextPkg(u"COM1:read fail,commu error. device 12 register 40001", u"COM1", 3 + i % 3,
                                     uint16_t(i), nd::FileTimeFromUnix(1797382923, 0))});
    for (auto _ : state) {
        // Building the window and copying the records are kept out of the timing. The copy gives
        // each pass the same 10,000 untouched records, whatever AddRecords does with its argument.
        state.PauseTiming();
        TfrmInfoLog w(Options());
        std::vector<TExtInfoLogPkg> batch = recs;
        state.ResumeTiming();
        w.AddRecords(batch);
        // Reading LineCount through DoNotOptimize keeps the added lines observed.
        benchmark::DoNotOptimize(w.View()->LineCount());
    }
}
BENCHMARK(BM_Add10000Lines)->Unit(benchmark::kMillisecond);

// Two senders, each at `rate` datagrams per second, for `seconds`; the window takes the
// queue over every 500 ms as its timer does.
void BM_TwoSenders(benchmark::State& state) {
    App();
    // With Args({10000, 10}), each sender sends 100,000 datagrams, 200,000 in all.
    const int rate = int(state.range(0));
    const int seconds = int(state.range(1));
    for (auto _ : state) {
        TfrmInfoLog w(Options());
        if (!w.SetActive(true)) {
            state.SkipWithError("no port");
            return;
        }
        const uint16_t port = w.Receiver().Port();
        std::atomic<bool> done{false};
        auto send = [&](const char16_t* source) {
            nd::UdpSocket s;
            int err = 0;
            s.Open(err);
            sockaddr_in to{};
            nd::UdpSocket::Resolve("127.0.0.1", port, to);
            const auto start = std::chrono::steady_clock::now();
            const int total = rate * seconds;
            for (int i = 0; i < total; ++i) {
                // Paced in steps of a millisecond, as a busy runtime sends.
                const auto due = start + std::chrono::microseconds(int64_t(i) * 1000000 / rate);
                std::this_thread::sleep_until(due);
                const auto b = BuildTextPkg(u"tick value 12345 ok", source, 3, uint16_t(i + 1),
                                            nd::FileTimeFromUnix(1797382923, 0));
                s.SendTo(to, b.data(), b.size(), err);
            }
            // Either sender setting the flag ends the polling loop. The joins below then wait for
            // the slower sender.
            done = true;
        };
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::thread a(send, u"A"), b(send, u"B");
        // The window's take-over, with every datagram counted by its sender and sequence.
        std::vector<TExtInfoLogPkg> batch;
        int64_t received[2] = {0, 0};
        auto takeOver = [&] {
            w.Receiver().Swap(batch);
            // A datagram whose byte at offset 20 is 'A' is counted for sender A, and any other is
            // counted for B.
            for (const auto& p : batch) ++received[p.datagram[20] == 'A' ? 0 : 1];
            w.AddRecords(batch);
        };
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            takeOver();
        }
        a.join();
        b.join();
        // The pause lets datagrams still in flight arrive before the last take-over.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        takeOver();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = ThreadCpuSeconds() - cpu0;
        const int64_t shown = received[0] + received[1];
        state.counters["sent"] = double(2 * rate * seconds);
        // For example, with 199,400 datagrams counted out of 200,000 sent, lost is 600.
        state.counters["lost"] = double(2 * rate * seconds - shown);
        // This is the benchmark thread's CPU seconds over wall seconds. For example, 2 s of CPU
        // over 10.5 s of wall time gives 0.19.
        state.counters["ui_cpu_share"] = cpu / wall;
        w.SetActive(false);
    }
}
BENCHMARK(BM_TwoSenders)->Args({10000, 10})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

namespace {
void BM_Format10000(benchmark::State& state) {
    std::vector<TExtInfoLogPkg> recs;
    for (int i = 0; i < 10000; ++i)
        recs.push_back({"127.0.0.1", 5000,
                        BuildTextPkg(u"COM1:read fail,commu error. device 12 register 40001", u"COM1", 3 + i % 3,
                                     uint16_t(i), nd::FileTimeFromUnix(1797382923, 0))});
    for (auto _ : state)
        for (const auto& r : recs) benchmark::DoNotOptimize(FormatRecord(r, false));
}
BENCHMARK(BM_Format10000)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// A take-over of 10,000 lines into a view that is already near its cap, as in a long run.
void BM_Add10000LinesToAFullView(benchmark::State& state) {
    App();
    std::vector<TExtInfoLogPkg> recs;
    for (int i = 0; i < 10000; ++i)
        recs.push_back({"127.0.0.1", 5000,
                        BuildTextPkg(u"COM1:read fail,commu error. device 12 register 40001", u"COM1", 3 + i % 3,
                                     uint16_t(i), nd::FileTimeFromUnix(1797382923, 0))});
    // The window is built once and given ten batches, 100,000 records, before timing. Each timed
    // pass then adds 10,000 more, and the copy of recs falls inside the timing.
    TfrmInfoLog w(Options());
    for (int k = 0; k < 10; ++k) {
        std::vector<TExtInfoLogPkg> batch = recs;
        w.AddRecords(batch);
    }
    for (auto _ : state) {
        std::vector<TExtInfoLogPkg> batch = recs;
        w.AddRecords(batch);
    }
}
BENCHMARK(BM_Add10000LinesToAFullView)->Unit(benchmark::kMillisecond);
}  // namespace
