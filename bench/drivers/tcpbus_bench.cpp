// TcpBus against the libmodbus client, side by side in one run: both read the same block of
// 125 holding registers from one libmodbus server on 127.0.0.1, one server thread each.
// TcpBus is called again at once while it answers busy, so its time is the driver's own.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "nd/drv/tcpbus.h"
#include "nodes.h"

namespace {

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

void BM_Read125_Libmodbus(benchmark::State& state) {
    Server server;
    modbus_t* c = modbus_new_tcp("127.0.0.1", server.port());
    if (!c || modbus_connect(c) != 0) {
        state.SkipWithError("connect");
        return;
    }
    uint16_t regs[125];
    int failures = 0;
    for (auto _ : state) {
        if (modbus_read_registers(c, 0, 125, regs) != 125) ++failures;
        benchmark::DoNotOptimize(regs[124]);
    }
    state.counters["failures"] = failures;
    modbus_close(c);
    modbus_free(c);
}
BENCHMARK(BM_Read125_Libmodbus)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Read125_TcpBus(benchmark::State& state) {
    namespace tcp = nd::drv::tcp;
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
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i) list[i].status = 0;
        int32_t r;
        while ((r = tcp::Process(port, list.head(), nullptr)) == ND_INPROCESS || r == 0) {
        }
        if (r != ND_READOK) ++failures;
        benchmark::DoNotOptimize(list[124].value.bits);
    }
    state.counters["failures"] = failures;
    tcp::ClosePort(port);
    tcp::DeleteDevice(dev);
    tcp::DeletePort(port);
}
BENCHMARK(BM_Read125_TcpBus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
