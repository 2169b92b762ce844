// A TcpBus port driven as a port thread drives it, for the tests against test servers.
#pragma once

#include <chrono>
#include <thread>

#include "nd/drv/tcpbus.h"
#include "nodes.h"

namespace nd::drv::testing {

namespace tcp = nd::drv::tcp;

// One TcpBus port on a server of 127.0.0.1 with one device (unit 1).
struct Rig {
    NdPortHandle port = nullptr;
    NdDeviceHandle dev = nullptr;
    int32_t opened = 0;
    Rig(uint16_t serverPort, int16_t failTimes, uint32_t timeOut) {
        const char16_t* pp[] = {u"1", u"5", u"32", u"1234", nullptr};
        port = tcp::AddPort(u"NET1", pp);
        const char16_t* dp[] = {u"1", nullptr};
        dev = tcp::AddDevice(port, u"PLC", dp);
        NdNetPortParams p{nullptr, 0, u"127.0.0.1", serverPort, failTimes, timeOut, 0};
        opened = tcp::OpenPort(port, &p);
    }
    ~Rig() {
        tcp::ClosePort(port);
        tcp::DeleteDevice(dev);
        tcp::DeletePort(port);
    }
    // NdProcess as a port thread calls it, until every node of both lists is final or the
    // bound passes (a fault of the driver, not a wait for the server).
    // spin: call again at once instead of pausing 1 ms (for long runs of requests).
    int32_t Run(NodeList* reads, NodeList* writes = nullptr, bool spin = false, int boundMs = 20000) {
        auto final = [](NodeList* l) {
            if (l)
                for (size_t i = 0; i < l->size(); ++i)
                    if ((*l)[i].status == 0 || (*l)[i].status == ND_INPROCESS) return false;
            return true;
        };
        int32_t all = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!(final(reads) && final(writes)) && std::chrono::steady_clock::now() < end) {
            int32_t r = tcp::Process(port, reads ? reads->head() : nullptr, writes ? writes->head() : nullptr);
            if (r == 0 || r == ND_INPROCESS) {
                if (spin)
                    std::this_thread::yield();
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else
                all |= r;
        }
        return all;
    }
};

}  // namespace nd::drv::testing
