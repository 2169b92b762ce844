// TcpBus against the libmodbus client, side by side in one run: both read the same block of
// 125 holding registers from one libmodbus server on 127.0.0.1. Client and server share one
// CPU (the process is pinned to it before the server thread starts), so a client that spins
// instead of waiting takes the time the server needs to answer. TcpBus is called as a port
// thread calls it: again at once after a result, else after what is left of 5 ms.
// Counters: requests per second, CPU time per request of the client thread and of the
// whole process (client and server), and NdProcess calls per request.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "nd/drv/tcpbus.h"
#include "nodes.h"

namespace {

// Pins the calling thread, and every thread it starts from now on, to the first CPU it may
// run on.
bool PinToOneCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            return sched_setaffinity(0, sizeof set, &set) == 0;
        }
    return false;
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A libmodbus server for one client; it ends when the client goes away.
class Server {
public:
    Server() {
        ctx_ = modbus_new_tcp("127.0.0.1", 0);
        map_ = modbus_mapping_new(0, 0, 200, 0);
        for (int i = 0; i < 200; ++i) map_->tab_registers[i] = uint16_t(i * 3);
        listener_ = modbus_tcp_listen(ctx_, 1);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (listener_ >= 0 && getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int s = listener_;
            if (modbus_tcp_accept(ctx_, &s) < 0) return;
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                int rc = modbus_receive(ctx_, query);
                if (rc < 0) break;
                if (rc > 0) modbus_reply(ctx_, query, rc, map_);
            }
        });
    }
    ~Server() {
        thread_.join();
        modbus_close(ctx_);
        if (listener_ >= 0) close(listener_);
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    uint16_t port() const { return port_; }

private:
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The counters both sides report, from the CPU times at the start of the timed loop.
struct CpuMeter {
    double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    void Report(benchmark::State& state, int failures) const {
        const double n = double(state.iterations());
        state.counters["req/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
        state.counters["client_cpu_us/req"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) * 1e6 / n;
        state.counters["process_cpu_us/req"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * 1e6 / n;
        state.counters["failures"] = failures;
    }
};

void BM_Read125_Libmodbus(benchmark::State& state) {
    if (!PinToOneCpu()) {
        state.SkipWithError("pin");
        return;
    }
    Server server;
    modbus_t* c = modbus_new_tcp("127.0.0.1", server.port());
    if (!c || modbus_connect(c) != 0) {
        state.SkipWithError("connect");
        return;
    }
    uint16_t regs[125];
    int failures = 0;
    CpuMeter meter;
    for (auto _ : state) {
        if (modbus_read_registers(c, 0, 125, regs) != 125) ++failures;
        benchmark::DoNotOptimize(regs[124]);
    }
    meter.Report(state, failures);
    modbus_close(c);
    modbus_free(c);
}
BENCHMARK(BM_Read125_Libmodbus)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Read125_TcpBus(benchmark::State& state) {
    namespace tcp = nd::drv::tcp;
    if (!PinToOneCpu()) {
        state.SkipWithError("pin");
        return;
    }
    Server server;
    const char16_t* pp[] = {u"1", u"5", u"125", u"1234", nullptr};
    NdPortHandle port = tcp::AddPort(u"NET1", pp);
    const char16_t* dp[] = {u"1", nullptr};
    NdDeviceHandle dev = tcp::AddDevice(port, u"PLC", dp);
    NdNetPortParams p{nullptr, 0, u"127.0.0.1", server.port(), 1, 1000, 0};
    if (!tcp::OpenPort(port, &p)) {
        state.SkipWithError("connect");
        return;
    }
    nd::drv::testing::NodeList list;
    for (uint32_t a = 1; a <= 125; ++a) list.Add({1, 4, a, ND_INT16}, dev);
    int failures = 0;
    int64_t calls = 0;
    CpuMeter meter;
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i) list[i].status = 0;
        int32_t r;
        for (;;) {
            const auto called = std::chrono::steady_clock::now();
            r = tcp::Process(port, list.head(), nullptr);
            ++calls;
            if (r != 0 && r != ND_INPROCESS) break;
            const auto left = std::chrono::milliseconds(5) - (std::chrono::steady_clock::now() - called);
            if (left > std::chrono::steady_clock::duration::zero()) std::this_thread::sleep_for(left);
        }
        if (r != ND_READOK) ++failures;
        benchmark::DoNotOptimize(list[124].value.bits);
    }
    meter.Report(state, failures);
    state.counters["calls/req"] = double(calls) / double(state.iterations());
    tcp::ClosePort(port);
    tcp::DeleteDevice(dev);
    tcp::DeletePort(port);
}
BENCHMARK(BM_Read125_TcpBus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
