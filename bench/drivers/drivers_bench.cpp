/*
 * Times three things in the Modbus RTU driver's request planner and transport. It times one Plan
 * call over a long queue, and it counts the requests needed to read a block of contiguous
 * registers against the fewest possible. It also times a whole Process call over a pty, with a
 * thread standing in for the device. In the planner benchmarks, the loop sets the status of
 * planned nodes itself, doing what a port would do to move the queue on.
 */
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "nd/drv/modbus_serial.h"
#include "nodes.h"

namespace {

using namespace nd::drv;

// One planner call at the head of 10,000 queued reads spread over the register space, so
// that the walk visits every node.
void BM_PlanTenThousandNodes(benchmark::State& state) {
    testing::NodeList list;
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> addr(1, 65000);
    // Addresses are random in 1 to 65000 with seed 7, so some may repeat.
    for (int i = 0; i < 10000; ++i) list.Add({1, 4, addr(rng), ND_INT16}, testing::FakeDevice(1));
    const SerialProtocol& proto = modbus::RtuProtocol();
    const PlanRules rules = proto.rules(MakeSettings(true, 5, 32));
    Batch b;
    for (auto _ : state) {
        Plan(FirstWaiting(list.head()), false, rules, proto.plan, b);
        benchmark::DoNotOptimize(b.count);
        // Puts the planned nodes back to status 0, so every iteration plans the same batch again.
        for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = 0;
    }
    // The size of the batch from the last iteration.
    state.counters["batch"] = double(b.count);
}
BENCHMARK(BM_PlanTenThousandNodes)->Unit(benchmark::kMicrosecond);

// 1,000 contiguous INT16 registers, queued in address order (second argument 0) or shuffled
// (1): the requests the planner makes, against ceil(1000 / limit).
void BM_ContiguousRegisters(benchmark::State& state) {
    const int block = int(state.range(0));
    const SerialProtocol& proto = modbus::RtuProtocol();
    const PlanRules rules = proto.rules(MakeSettings(false, 0, block));
    std::vector<uint32_t> order;
    for (uint32_t a = 1; a <= 1000; ++a) order.push_back(a);
    // Seed 3 gives the same shuffled order on every run.
    if (state.range(1)) std::shuffle(order.begin(), order.end(), std::mt19937(3));
    int requests = 0;
    for (auto _ : state) {
        testing::NodeList list;
        for (uint32_t a : order) list.Add({1, 4, a, ND_INT16}, testing::FakeDevice(1));
        requests = 0;
        Batch b;
        // Each pass plans one request. Marking its nodes ND_READOK takes them out of
        // FirstWaiting's reach, so the loop ends once every node has been planned.
        for (NdItemNode* head; (head = FirstWaiting(list.head()));) {
            Plan(head, false, rules, proto.plan, b);
            for (size_t i = 0; i < b.count; ++i) b.nodes[i]->status = ND_READOK;
            ++requests;
        }
    }
    // 125 caps the limit. For example, a block of 32 gives a minimum of ceil(1000 / 32) = 32
    // requests, and a block of 100 gives 10. A ratio of 1 means no extra requests.
    const int limit = std::min(block, 125);
    const int minimum = (1000 + limit - 1) / limit;
    state.counters["requests"] = requests;
    state.counters["ratio"] = double(requests) / minimum;
}
BENCHMARK(BM_ContiguousRegisters)
    ->ArgsProduct({{32, 100, 125}, {0, 1}})
    ->ArgNames({"block", "shuffled"})
    ->Unit(benchmark::kMillisecond);

// NdProcess for a read of 10 holding registers over a pty whose device answers at once: a
// pty has no bit time, so the time per call is the driver's own overhead plus the device's.
void BM_RtuTransaction(benchmark::State& state) {
    int master, slave;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("openpty");
        return;
    }
    // Maps the port name COM30 to the pty's slave device.
    setenv("ND_COM30", name, 1);
    const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
    NdPortHandle port = AddPort(modbus::RtuProtocol(), u"COM30", pp);
    const char16_t* dp[] = {u"1", nullptr};
    NdDeviceHandle dev = AddDevice(port, u"PLC", dp);
    NdSerialPortParams p{nullptr, 30, 0, 115200, 8, 0, 0, 0, 1000, 0};
    if (!OpenPort(port, &p)) {
        state.SkipWithError("open");
        return;
    }
    // The reply is address 1, function 3 and a byte count of 20 (10 registers × 2), then the data
    // bytes 0 to 19, then the CRC, low byte first.
    std::vector<uint8_t> answer = {0x01, 0x03, 20};
    for (int i = 0; i < 20; ++i) answer.push_back(uint8_t(i));
    uint16_t crc = modbus::Crc16(answer.data(), answer.size());
    answer.push_back(uint8_t(crc));
    answer.push_back(uint8_t(crc >> 8));
    std::atomic<bool> stop{false};
    std::thread device([&] {
        uint8_t buf[64];
        size_t have = 0;
        while (!stop) {
            pollfd pf{master, POLLIN, 0};
            if (poll(&pf, 1, 10) <= 0) continue;
            ssize_t n = read(master, buf + have, sizeof buf - have);
            if (n <= 0) continue;
            have += size_t(n);
            // The device does not parse the request; it replies once 8 bytes have arrived, the
            // length of an RTU read request, and then starts counting again.
            if (have >= 8) {
                if (write(master, answer.data(), answer.size()) < 0) break;
                have = 0;
            }
        }
    });
    testing::NodeList list;
    for (uint32_t a = 1; a <= 10; ++a) list.Add({1, 4, a, ND_INT16}, dev);
    int failures = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i) list[i].status = 0;
        // Each iteration expects a single Process call to finish with ND_READOK; any other result
        // is counted.
        if (Process(port, list.head(), nullptr) != ND_READOK) ++failures;
    }
    // The device thread sees stop within one 10 ms poll timeout, so join returns.
    stop = true;
    device.join();
    state.counters["failures"] = failures;
    DeleteDevice(dev);
    DeletePort(port);
    close(master);
    close(slave);
}
// Real time is used because most of each transaction is spent waiting on the device thread, not
// running on the benchmark thread.
BENCHMARK(BM_RtuTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
