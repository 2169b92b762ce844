// The simulated PLC with its window open: 50 clients writing the panel registers while
// the UI thread shows them (how stale a shown write is, whether any is lost, the UI
// thread's share of a core), and the read rate with the window open beside NdVodAVOd's.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Panels.h"
#include "RawClient.h"
#include "TfrmVodAVOMain.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;
using Clock = std::chrono::steady_clock;

namespace {

QApplication& App() {
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "vodavo_window_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Runs the UI loop until `done` holds (checked every 10 ms).
void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(10);
    loop.exec();
}

// The simulated PLC with its window shown and its server on a free port.
struct WindowedPlc {
    WindowedPlc() { w.show(); }
    bool Start(std::string* error) {
        ServerOptions o;
        o.port = 0;
        return server.Start(o, error);
    }
    TNdVodAVO plc;
    TfrmVodAVOMain w{plc, {}};
    ModbusTcpServer server{plc};  // stops before the window goes
};

// Writes one holding register (function 6) and waits for its echo.
class Writer {
public:
    explicit Writer(uint16_t port) : socket_(port) {}
    bool Ok() const { return socket_.Connected(); }
    bool Write(uint16_t reg, uint16_t value) {
        ++tid_;
        const uint16_t a = static_cast<uint16_t>(reg - 1);
        const uint8_t req[12] = {uint8_t(tid_ >> 8), uint8_t(tid_), 0, 0, 0, 6, 1, 6,
                                 uint8_t(a >> 8), uint8_t(a), uint8_t(value >> 8), uint8_t(value)};
        if (::send(socket_.Fd(), req, sizeof req, MSG_NOSIGNAL) != sizeof req) return false;
        uint8_t ans[12];
        size_t have = 0;
        while (have < sizeof ans) {
            const ssize_t n = ::recv(socket_.Fd(), ans + have, sizeof ans - have, 0);
            if (n <= 0) return false;
            have += static_cast<size_t>(n);
        }
        return ans[0] == uint8_t(tid_ >> 8) && ans[1] == uint8_t(tid_) && ans[7] == 6;
    }

private:
    nd::vodavo::test::RawClient socket_;
    uint16_t tid_ = 0;
};

// 50 clients, each `rate` writes per second for `seconds`, round the registers 1..20.
// An analogue write carries the time it was sent (ms since the start, below 10000), so
// the panel that shows it tells how old it is.
void BM_WindowFiftyWriters(benchmark::State& state) {
    App();
    constexpr int kClients = 50;
    const int rate = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    for (auto _ : state) {
        WindowedPlc p;
        std::string error;
        if (!p.Start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        TNdVodAVO& plc = p.plc;
        TfrmVodAVOMain& w = p.w;
        ModbusTcpServer& server = p.server;
        const auto t0 = Clock::now();
        auto nowMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
        double worstMs = 0;
        int64_t shown = 0;
        auto watch = [&](auto* bar) {
            QObject::connect(bar, &std::remove_pointer_t<decltype(bar)>::valueChanged, &w, [&](int v) {
                worstMs = std::max(worstMs, nowMs() - v);
                ++shown;
            });
        };
        for (TfraAIBar* p : w.AIO()) watch(p->bar1);
        for (TfraAQBar* p : w.AOut()) watch(p->bar1);

        std::array<std::atomic<uint16_t>, 21> last{};  // the last value acknowledged per register
        std::atomic<int64_t> writes{0}, failures{0}, late{0};
        std::atomic<int> running{kClients};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                Writer client(server.Port());
                const int total = rate * seconds;
                if (!client.Ok()) {
                    failures += total;
                    --running;
                    return;
                }
                const auto start = Clock::now();
                for (int i = 0; i < total; ++i) {
                    const auto due = start + std::chrono::nanoseconds(1'000'000'000LL * i / rate);
                    const auto now = Clock::now();
                    if (now > due + std::chrono::milliseconds(5)) ++late;
                    if (due > now + std::chrono::milliseconds(1)) std::this_thread::sleep_until(due);
                    const uint16_t reg = static_cast<uint16_t>(1 + (c + i) % 20);
                    const uint16_t value = static_cast<uint16_t>(nowMs());
                    if (client.Write(reg, value)) {
                        ++writes;
                        last[reg].store(value, std::memory_order_relaxed);
                    } else {
                        ++failures;
                    }
                }
                --running;
            });
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = Clock::now();
        RunUntil([&] { return running.load() == 0; });
        for (auto& t : clients) t.join();
        const auto settled = Clock::now() + std::chrono::milliseconds(300);
        RunUntil([&] { return Clock::now() >= settled; });
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        const double cpu = ThreadCpuSeconds() - cpu0;
        server.Stop();

        // Lost: a panel that does not show what its register was last given. Writes race
        // each other, so the register holds one of the last few; compare with it.
        int64_t lost = 0;
        for (const auto& g : plc.Groups())
            for (size_t i = 0; i < g->Panels().size(); ++i) {
                const uint32_t reg = static_cast<uint32_t>(g->Start()) + static_cast<uint32_t>(i);
                if (g->Panels()[i]->GetValue() != plc.HoldingRegister(reg)) ++lost;
            }
        state.counters["writes"] = static_cast<double>(writes.load());
        state.counters["failures"] = static_cast<double>(failures.load());
        state.counters["late_sends"] = static_cast<double>(late.load());
        state.counters["panel_changes"] = static_cast<double>(shown);
        state.counters["worst_shown_age_ms"] = worstMs;
        state.counters["panels_behind"] = static_cast<double>(lost);
        state.counters["ui_cpu_share"] = cpu / wall;
    }
}
BENCHMARK(BM_WindowFiftyWriters)->Args({1000, 5})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Requests per second of one libmodbus client reading 10 holding registers for `seconds`.
double ReadRate(uint16_t port, double seconds, int64_t& failures) {
    modbus_t* m = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(m, 1);
    if (modbus_connect(m) != 0) {
        modbus_free(m);
        failures = -1;
        return 0;
    }
    uint16_t regs[10];
    int64_t n = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (modbus_read_registers(m, 0, 10, regs) == 10)
            ++n;
        else
            ++failures;
    }
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    modbus_close(m);
    modbus_free(m);
    return n / secs;
}

// Reads with the window open (its UI loop running, the panels shown, the tick going)
// against NdVodAVOd started beside it, in turns, in the same run.
void BM_ReadsWindowVsHeadless(benchmark::State& state) {
    App();
    constexpr double kSeconds = 2;
    for (auto _ : state) {
        nd::test::TempDir runDir;
        nd::test::ChildOptions co;
        co.argv = {std::string(ND_BENCH_BIN_DIR) + "/NdVodAVOd", "--port", "0", "--settings",
                   runDir.Path() + "/none.ini"};
        co.env = {"XDG_RUNTIME_DIR=" + runDir.Path()};
        nd::test::Child headless;
        if (!headless.Start(co)) {
            state.SkipWithError("NdVodAVOd did not start");
            return;
        }
        const auto line = headless.ReadLine(std::chrono::seconds(30));
        const size_t colon = line ? line->rfind(':') : std::string::npos;
        if (colon == std::string::npos) {
            state.SkipWithError("NdVodAVOd does not serve");
            return;
        }
        const auto headlessPort = static_cast<uint16_t>(std::atoi(line->c_str() + colon + 1));

        WindowedPlc p;
        std::string error;
        if (!p.Start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ModbusTcpServer& server = p.server;

        int64_t failures = 0;
        double windowRate = 0, headlessRate = 0;
        for (int round = 0; round < 2; ++round) {
            std::atomic<bool> done{false};
            double r = 0;
            std::thread reader([&] {
                r = ReadRate(server.Port(), kSeconds, failures);
                done = true;
            });
            RunUntil([&] { return done.load(); });
            reader.join();
            windowRate += r / 2;
            headlessRate += ReadRate(headlessPort, kSeconds, failures) / 2;
        }
        server.Stop();
        headless.Stop();
        state.counters["window_req_per_s"] = windowRate;
        state.counters["headless_req_per_s"] = headlessRate;
        state.counters["ratio"] = headlessRate > 0 ? windowRate / headlessRate : 0;
        state.counters["failures"] = static_cast<double>(failures);
    }
}
BENCHMARK(BM_ReadsWindowVsHeadless)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
