// Requests per second of the simulated PLC's Modbus TCP server, beside a libmodbus server
// answering the same client, and the server under 50 concurrent paced clients.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

namespace {

// A libmodbus server on a free loopback port, serving one client at a time.
class LibmodbusServer {
public:
    LibmodbusServer() {
        // Port 0 lets the system choose a free port; getsockname below reads back which one it
        // chose.
        ctx_ = modbus_new_tcp("127.0.0.1", 0);
        // Allocates no coil or discrete-input maps and 65,536 holding and 65,536 input registers,
        // so every register address a 16-bit field can name is served.
        map_ = modbus_mapping_new(0, 0, 65536, 65536);
        listen_ = modbus_tcp_listen(ctx_, 1);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Accepts exactly one client, then replies to each query. A zero return is skipped without
        // a reply; a negative one, such as the client closing, ends the thread.
        thread_ = std::thread([this] {
            int s = listen_;
            if (modbus_tcp_accept(ctx_, &s) < 0) return;
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                const int rc = modbus_receive(ctx_, query);
                if (rc > 0)
                    modbus_reply(ctx_, query, rc, map_);
                else if (rc < 0)
                    break;
            }
        });
    }
    ~LibmodbusServer() {
        // The join returns only after the single client disconnects, so ReadLoop has to close its
        // client before this server goes out of scope.
        thread_.join();
        ::close(listen_);
        modbus_close(ctx_);
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    uint16_t Port() const { return port_; }

private:
    modbus_t* ctx_;
    modbus_mapping_t* map_;
    int listen_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Returns nullptr when connecting fails, after freeing the context, so callers only free what they
// got back.
modbus_t* Client(uint16_t port) {
    modbus_t* m = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(m, 1);
    if (modbus_connect(m) != 0) {
        modbus_free(m);
        return nullptr;
    }
    return m;
}

// Each iteration reads 10 holding registers from address 0. A short or failed read is counted in
// "failures" but still counts as an item processed.
void ReadLoop(benchmark::State& state, uint16_t port) {
    modbus_t* m = Client(port);
    if (!m) {
        state.SkipWithError("connect failed");
        return;
    }
    uint16_t regs[10];
    int64_t failures = 0;
    for (auto _ : state)
        if (modbus_read_registers(m, 0, 10, regs) != 10) ++failures;
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = static_cast<double>(failures);
    // Closing here lets the libmodbus server thread see a negative receive and end, which its
    // destructor's join waits for.
    modbus_close(m);
    modbus_free(m);
}

void BM_Server_Ours(benchmark::State& state) {
    TNdVodAVO plc;
    ModbusTcpServer server(plc);
    ServerOptions o;
    o.port = 0;
    server.Start(o, nullptr);
    ReadLoop(state, server.Port());
}
// Real time is reported because the work happens in the server's threads, not in the thread the
// benchmark times.
BENCHMARK(BM_Server_Ours)->Name("BM_Server/ours")->UseRealTime();

void BM_Server_Libmodbus(benchmark::State& state) {
    LibmodbusServer server;
    ReadLoop(state, server.Port());
}
BENCHMARK(BM_Server_Libmodbus)->Name("BM_Server/libmodbus")->UseRealTime();

// A lean blocking client, so that 50 of them leave the machine to the server: one send
// and one or two recv per request.
class LeanClient {
public:
    // fd_ is read from socket_ in the initializer list, which works only because socket_ is
    // declared before fd_.
    explicit LeanClient(uint16_t port) : socket_(port), fd_(socket_.Fd()) {}
    bool Ok() const { return socket_.Connected(); }
    // Reads 10 holding registers; true when the whole answer with the same id came back.
    bool Read10() {
        // tid_ is 16 bits and wraps from 65535 to 0; the answer check compares both of its bytes.
        ++tid_;
        const uint8_t req[12] = {uint8_t(tid_ >> 8), uint8_t(tid_), 0, 0, 0, 6, 1, 3, 0, 0, 0, 10};
        if (::send(fd_, req, sizeof req, MSG_NOSIGNAL) != sizeof req) return false;
        // 29 bytes is the 7-byte Modbus TCP header, a function byte, a byte count and 10 registers
        // of 2 bytes each.
        uint8_t ans[29];
        size_t have = 0;
        // TCP may deliver the answer in pieces, so recv repeats until all 29 bytes are in; zero
        // (peer closed) or an error fails the read.
        while (have < sizeof ans) {
            const ssize_t n = ::recv(fd_, ans + have, sizeof ans - have, 0);
            if (n <= 0) return false;
            have += static_cast<size_t>(n);
        }
        return ans[0] == uint8_t(tid_ >> 8) && ans[1] == uint8_t(tid_) && ans[7] == 3;
    }

private:
    nd::vodavo::test::RawClient socket_;
    int fd_;
    uint16_t tid_ = 0;
};

// 50 connections; each sends `perClient` reads, paced at `rate` per second when rate > 0.
void FiftyClients(benchmark::State& state, int rate, int perClient) {
    constexpr int kClients = 50;
    TNdVodAVO plc;
    ModbusTcpServer server(plc);
    ServerOptions o;
    o.port = 0;
    server.Start(o, nullptr);
    // These hold the figures of the last iteration only; both callers fix the count at one
    // iteration.
    double slowest = 0, total = 0, late = 0, failures = 0;
    for (auto _ : state) {
        std::vector<double> rates(kClients);
        std::atomic<int64_t> lateCount{0}, failCount{0};
        std::vector<std::thread> threads;
        const auto t0 = std::chrono::steady_clock::now();
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&, c] {
                LeanClient client(server.Port());
                // A client that cannot connect counts all its requests as failures and leaves its
                // rate at 0, which then becomes the slowest rate.
                if (!client.Ok()) {
                    failCount += perClient;
                    return;
                }
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < perClient; ++i) {
                    if (rate > 0) {
                        // Request i is due at i/rate seconds after start; for example, rate 5000
                        // and i = 10 give 2 ms. The 64-bit product stays small: 1e9 × 10,000 =
                        // 1e13.
                        const auto due = start + std::chrono::nanoseconds(1'000'000'000LL * i / rate);
                        // Sleep only when more than 1 ms ahead: a timer wake-up per request
                        // would cost more than the request itself.
                        const auto now = std::chrono::steady_clock::now();
                        // A request more than 1 ms behind schedule is counted late but still sent
                        // at once; the schedule is not shifted to catch up.
                        if (now > due + std::chrono::milliseconds(1)) ++lateCount;
                        if (due > now + std::chrono::milliseconds(1)) std::this_thread::sleep_until(due);
                    }
                    if (!client.Read10()) ++failCount;
                }
                const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                rates[c] = perClient / secs;
            });
        for (auto& t : threads) t.join();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        slowest = *std::min_element(rates.begin(), rates.end());
        // Total throughput uses wall time that includes starting threads and connecting. With 50
        // clients × 10,000 requests paced at 5,000/s, each client needs at least about 2 s, which
        // caps the total near 250,000 per second.
        total = kClients * perClient / secs;
        late = static_cast<double>(lateCount.load());
        failures = static_cast<double>(failCount.load());
    }
    state.counters["slowest_conn_req_per_s"] = slowest;
    state.counters["total_req_per_s"] = total;
    state.counters["late_requests"] = late;
    state.counters["failures"] = failures;
}

void BM_FiftyClientsPaced(benchmark::State& state) { FiftyClients(state, 5000, 10000); }
BENCHMARK(BM_FiftyClientsPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A rate of 0 skips pacing, so every client sends as fast as its answers come back.
void BM_FiftyClientsFlat(benchmark::State& state) { FiftyClients(state, 0, 10000); }
BENCHMARK(BM_FiftyClientsFlat)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
