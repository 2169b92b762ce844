// The test driver's state, shared by the plug-in and the tests that load it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fakebus {

enum Mode : int { kAnswer = 0, kFailReads = 1, kFailWrites = 2, kStuck = 3 };

struct State {
    std::atomic<int> mode{kAnswer};
    std::atomic<uint32_t> base{1000};  // a read of address a answers base + a
    std::atomic<int> reads{0}, writes{0}, groupedWrites{0};
    std::atomic<int> inProcess{0};
    std::atomic<int> enableCalls{0};
    std::atomic<uint64_t> written[64];  // last value written per address
    std::atomic<int> readsAt[64];       // reads per address
    std::mutex smsMutex;
    std::vector<std::u16string> sms;  // "device|target|text" per short message, in order
    void Reset() {
        mode = kAnswer, base = 1000, reads = 0, writes = 0, groupedWrites = 0;
        enableCalls = 0;
        for (auto& w : written) w = 0;
        for (auto& r : readsAt) r = 0;
        std::lock_guard<std::mutex> g(smsMutex);
        sms.clear();
    }
};

using StateFn = State* (*)();

}  // namespace fakebus
