// IO variables polled from the simulated PLC (NdVodAVOd) through TcpBus over NET ports, the
// UI thread draining the ports' rings every TimeBase of 500 ms, as the runtime's main timer
// does. Each iteration is one tick.
//
// Sized to 64,000 variables rather than 100,000: variable numbers travel as 16 bits
// (descriptors, VarIO.dat's indices), so a dictionary holds at most 65,535 variables, the 17
// system variables among them, and the loader refuses a larger one.
// Ports: a port's value ring holds 2,048 values between two drains, so a port polling every
// TimeBase carries at most 2,048 variables; 32 ports of 2,000 each.
//
// Run it pinned to two cores (taskset -c a,b); the PLC is moved to the other cores, so the
// process CPU shown is the runtime's own.
// Counters: ui_cpu_pct, the UI thread's CPU time over the wall time (goal < 20 % of a
// core); fresh, the values reaching the database per variable and tick over the whole run
// (1 = every value fresh each scan) and fresh_min, the same for the worst port; drops,
// values lost to full rings; process_cpu_pct, all threads' CPU in percent of one core.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_dictionary.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/process/ProcessStores.h"
#include "nd/test/child.h"

namespace {

using namespace nd::rt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeBase = 500ms;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The PLC on the cores this process may not use, when there are any.
void KeepOffOurCores(pid_t child) {
    cpu_set_t ours, others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof ours, &ours) != 0) return;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < online && c < CPU_SETSIZE; ++c)
        if (!CPU_ISSET(c, &ours)) CPU_SET(c, &others);
    if (CPU_COUNT(&others) > 0) sched_setaffinity(child, sizeof others, &others);
}

// A runtime folder: `ports` NET ports on the PLC, one device each, every device with
// `perPort` integers on consecutive holding registers, read every TimeBase.
void WriteProject(const std::string& dir, int ports, int perPort, uint16_t plcPort) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><DeviceMgr PortCount=\"" +
                    std::to_string(ports) + "\">";
    for (int p = 0; p < ports; ++p) {
        const std::string n = std::to_string(p);
        x += "<Port" + n + " PortKind=\"NET\" Name=\"Plc" + n +
             "\" DriverFile=\"TcpBus\" DeviceCount=\"1\" ProtocolType=\"0\" IpAddr=\"127.0.0.1\" HostPort=\"" +
             std::to_string(plcPort) +
             "\" TimeOut=\"1000\" FailTimes=\"3\" ComDelay=\"0\" AutoRetry=\"0\" ParamCount=\"0\">"
             "<Device0 Name=\"Dev" + n + "\" DevID=\"" + std::to_string(p + 1) +
             "\" ParamCount=\"1\" Param0=\"1\"/></Port" + n + ">";
    }
    x += "</DeviceMgr></XML_OBJ_STORE>";
    nd::WriteWholeFile(dir + "PrjDevice.xml", x.data(), x.size());
    nd::ByteWriter w;
    w.I32(3000);
    w.I32(ports * perPort);
    w.Zeros(56);
    for (int i = 0; i < ports * perPort; ++i) {
        w.I32(i / perPort + 1);  // DevID
        w.I32(17 + i);           // dictionary index
        w.U16(4);                // holding registers
        w.U16(ND_UINT16);
        w.U16(1);  // read
        w.U16(0);
        w.I32(int32_t(kTimeBase.count()));
        w.U32(uint32_t(i + 1));
        w.I32(0);
        w.F64(0);
        w.F64(0);
        w.Zeros(20);
    }
    nd::WriteWholeFile(dir + "VarIO.dat", w.take());
}

void BM_PollNetPorts(benchmark::State& state) {
    const int ports = int(state.range(0)), perPort = int(state.range(1)), vars = ports * perPort;
    const bench::Dictionary dict(vars, 0);
    nd::test::TempDir run("pollbench");
    nd::test::ChildOptions co;
    co.argv = {std::string(ND_BENCH_BIN_DIR) + "/NdVodAVOd", "--port", "0", "--settings", run.File("none.ini")};
    co.env = {"XDG_RUNTIME_DIR=" + run.Path()};
    nd::test::Child plc;
    if (!plc.Start(co)) return state.SkipWithError("NdVodAVOd did not start");
    const auto line = plc.ReadLine(30s);
    const size_t colon = line ? line->rfind(':') : std::string::npos;
    if (colon == std::string::npos) return state.SkipWithError("NdVodAVOd did not serve");
    KeepOffOurCores(plc.Pid());
    WriteProject(dict.Path(), ports, perPort, uint16_t(std::stoi(line->substr(colon + 1))));

    CRealDB db;
    CRealCom com;
    ProcessStores stores(db, com);
    com.SetProjectDir(dict.Path());
    com.SetDriversDir(ND_BENCH_DRIVERS_DIR);
    db.SetProjectDir(dict.Path());
    if (stores.LoadDevices() != 0 || stores.LoadVarDB(0) != 0 || stores.LoadVarIO() != 0)
        return state.SkipWithError("the project did not load");
    for (int n = 18; n < 18 + vars; ++n) db.SetUseFlag(n, kUsePicture);
    stores.StartPorts();

    auto taken = [&com](size_t p) { return com.Ports()[p]->thread->ValuesTaken(); };
    auto drops = [&com] {
        uint64_t d = 0;
        for (const auto& p : com.Ports()) d += p->thread->DroppedValues();
        return d;
    };
    // Until every port has brought one whole scan.
    Clock::time_point tick = Clock::now();
    for (const auto end = tick + 30s; tick < end;) {
        std::this_thread::sleep_until(tick += kTimeBase);
        stores.DrainPorts(0);
        bool all = true;
        for (size_t p = 0; p < size_t(ports); ++p) all = all && taken(p) >= uint64_t(perPort);
        if (all) break;
    }
    std::vector<uint64_t> before(static_cast<size_t>(ports));
    for (size_t p = 0; p < before.size(); ++p) before[p] = taken(p);
    const uint64_t dropsBefore = drops();
    const double cpu0 = ProcessCpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    double uiCpu = 0, worstTick = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        std::this_thread::sleep_until(tick += kTimeBase);
        const double c = ThreadCpuSeconds();
        stores.DrainPorts(0);
        const double spent = ThreadCpuSeconds() - c;
        uiCpu += spent;
        worstTick = std::max(worstTick, spent);
        ++ticks;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    uint64_t all = 0;
    double worstPort = 1e9;
    for (size_t p = 0; p < before.size(); ++p) {
        const uint64_t got = taken(p) - before[p];
        all += got;
        worstPort = std::min(worstPort, double(got) / (double(perPort) * double(ticks)));
    }
    int failed = 0;
    for (const auto& d : com.Devices()) failed += d->failed.load() != 0;
    stores.CloseComm();
    plc.Stop();

    state.counters["vars"] = vars;
    state.counters["ports"] = ports;
    state.counters["ui_cpu_pct"] = 100 * uiCpu / wall;
    state.counters["ui_worst_tick_ms"] = 1000 * worstTick;
    state.counters["fresh"] = double(all) / (double(vars) * double(ticks));
    state.counters["fresh_min"] = worstPort;
    state.counters["drops"] = double(drops() - dropsBefore);
    state.counters["failed_devices"] = failed;
    state.counters["process_cpu_pct"] = 100 * cpu / wall;
}
BENCHMARK(BM_PollNetPorts)
    ->Args({32, 2000})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
