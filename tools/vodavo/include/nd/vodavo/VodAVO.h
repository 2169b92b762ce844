// The simulated PLC's register memory: system signals in the input registers, the
// client-writable holding registers, the read and write counters, the enable switch and
// the groups that tie runs of holding registers to panels.
//
// Threads: the main thread ticks, drives the panels and the enable switch; the Modbus
// connection threads read both arrays and write holding registers. Every register is a
// word of its own (relaxed atomics), so a reader sees the old or the new word and a block
// read may mix two ticks. Panels are touched only on the main thread: connection threads
// hand ranges over through PostRefresh.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/vodavo/AddrItem.h"

namespace nd::vodavo {

class TNdVodAVO;

class TNdAddrBindGroup {
public:
    TNdAddrBindGroup(std::string name, int32_t start, TNdVodAVO& owner) : name_(std::move(name)), start_(start), owner_(owner) {}

    const std::string& Name() const { return name_; }
    int32_t Start() const { return start_; }
    int32_t Count() const { return static_cast<int32_t>(panels_.size()); }
    const std::vector<TfraAddrItem*>& Panels() const { return panels_; }
    void AddPanel(TfraAddrItem* p) { panels_.push_back(p); }

    // Registers max(start, first) <= r < min(start + count, last): show the register on its
    // panel, then store what the panel kept back into the register.
    void LoadPanels(int32_t first, int32_t last);
    // Every panel's value into its register.
    void StorePanels();
    // One panel's value into its own register, after the user changed that panel. The
    // other registers of the group are left alone: a client may have written one of them
    // and its refresh may not have reached the panel yet.
    void StorePanel(const TfraAddrItem& panel);

private:
    std::string name_;
    int32_t start_;
    std::vector<TfraAddrItem*> panels_;  // owned by the window (or the headless program)
    TNdVodAVO& owner_;
};

struct LocalTime {
    int second = 0, minute = 0, hour = 0, day = 1, month = 1, year = 1970;
};

class TNdVodAVO {
public:
    static constexpr int kRegisterCount = 65536;

    // Input register numbers of the system signals.
    enum Signal : int {
        kSecond = 1, kMin = 2, kHour = 3, kDay = 4, kMonth = 5, kYear = 6, kRand = 7, kTickLow = 8, kTickHigh = 9,
        kTri20 = 11, kTri200 = 12, kTri2000 = 13, kTri20000 = 14,
        kOnOff1 = 21, kOnOff10 = 22, kOnOff100 = 23, kOnOff600 = 24,
        kSin20 = 31, kSin200 = 32, kSin2000 = 33, kSin20000 = 34,
    };

    using ClockFn = std::function<LocalTime()>;
    using RefreshPoster = std::function<void(int32_t first, int32_t last)>;

    TNdVodAVO();
    TNdVodAVO(const TNdVodAVO&) = delete;
    TNdVodAVO& operator=(const TNdVodAVO&) = delete;

    // Register access for the Modbus and OPC handlers; numbers wrap to 0..65535.
    uint16_t InputRegister(uint32_t n) const { return input_[n & 0xFFFF].load(std::memory_order_relaxed); }
    uint16_t HoldingRegister(uint32_t n) const { return holding_[n & 0xFFFF].load(std::memory_order_relaxed); }
    void SetHoldingRegister(uint32_t n, uint16_t v) { holding_[n & 0xFFFF].store(v, std::memory_order_relaxed); }

    // One step of the signal generator (every 100 ms).
    void Tick();
    uint32_t TickCounter() const { return tick_.load(std::memory_order_relaxed); }

    void SetEnabled(bool value);
    bool GetEnabled() const { return enabled_.load(std::memory_order_relaxed); }

    void IncReadCount() { reads_.fetch_add(1, std::memory_order_relaxed); }
    void IncWriteCount() { writes_.fetch_add(1, std::memory_order_relaxed); }
    void ResetCounters() {
        reads_.exchange(0);
        writes_.exchange(0);
    }
    int32_t ReadCount() const { return reads_.load(std::memory_order_relaxed); }
    int32_t WriteCount() const { return writes_.load(std::memory_order_relaxed); }

    // The C run-time generator, seeded once at start.
    void SeedRandom(uint32_t seed) { seed_ = seed; }
    // Where the date and time registers come from (the local clock by default).
    void SetClock(ClockFn clock) { clock_ = std::move(clock); }

    // Builds "DIO_Group" (1, 4 panels), "AIO_Group" (5, 8) and "AOut_Group" (13, 8) in that
    // order, names and loads each panel. Call once, on the main thread, before serving.
    void BuildBindGroups(const std::vector<TfraAddrItem*>& dio, const std::vector<TfraAddrItem*>& aio,
                         const std::vector<TfraAddrItem*>& aout);
    const std::vector<std::unique_ptr<TNdAddrBindGroup>>& Groups() const { return groups_; }

    // Main thread: holding registers first..last-1 into the bound panels.
    void RefreshRange(int32_t first, int32_t last);
    // Any thread: hand a refresh of first..last-1 to the main thread. Set the poster before
    // the server starts; without one the request is dropped.
    void SetRefreshPoster(RefreshPoster poster) { poster_ = std::move(poster); }
    void PostRefresh(int32_t first, int32_t last) const {
        if (poster_) poster_(first, last);
    }

    // The signal values as functions of the tick count, for the generator and its tests.
    static uint16_t Triangle(uint32_t n, uint32_t period);
    static uint16_t Square(uint32_t n, uint32_t halfPeriod);
    static uint16_t Sine(uint32_t n, uint32_t period);

private:
    void SetInput(int n, uint16_t v) { input_[n].store(v, std::memory_order_relaxed); }
    uint16_t NextRandom();

    std::unique_ptr<std::array<std::atomic<uint16_t>, kRegisterCount>> inputStore_;
    std::unique_ptr<std::array<std::atomic<uint16_t>, kRegisterCount>> holdingStore_;
    std::atomic<uint16_t>* input_;
    std::atomic<uint16_t>* holding_;
    std::atomic<uint32_t> tick_{0};
    std::atomic<int32_t> reads_{0};
    std::atomic<int32_t> writes_{0};
    std::atomic<bool> enabled_{true};
    uint32_t seed_ = 1;  // main thread only
    ClockFn clock_;
    RefreshPoster poster_;
    std::vector<std::unique_ptr<TNdAddrBindGroup>> groups_;
};

// The local clock.
LocalTime CurrentLocalTime();

// The system tick count, the random generator's seed.
uint32_t MillisecondsSinceBoot();

}  // namespace nd::vodavo
