/*
 * Simulates a PLC as two arrays of 16-bit atomic registers, input and holding. Tick always
 * advances a counter; while enabled it also fills input registers with that counter, a
 * pseudo-random word, the local time, and triangle, square and sine waves of four periods. Bind
 * groups tie runs of UI panels (TfraAddrItem) to consecutive holding registers and copy values
 * between panels and registers. The enabled flag gates Tick's outputs and RefreshRange, and
 * SetEnabled passes it on to every panel.
 */
#include "nd/vodavo/VodAVO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace nd::vodavo {

LocalTime CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts months from 0 and years from 1900, so tm_mon 10 and tm_year 126 become month 11
    // and year 2026.
    return LocalTime{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

uint32_t MillisecondsSinceBoot() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The result is cut to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Clips the half-open range [first, last) to the group's registers: with start_ 5 and 8 panels,
// (0, 7) touches registers 5 and 6. Each panel takes its register's value, and the panel's value,
// masked to 16 bits, is then written back, so whatever the panel keeps replaces the register.
void TNdAddrBindGroup::LoadPanels(int32_t first, int32_t last) {
    const int32_t from = std::max(start_, first);
    const int32_t to = std::min(start_ + Count(), last);
    for (int32_t r = from; r < to; ++r) {
        TfraAddrItem* panel = panels_[static_cast<size_t>(r - start_)];
        panel->SetValue(owner_.HoldingRegister(static_cast<uint32_t>(r)));
        owner_.SetHoldingRegister(static_cast<uint32_t>(r), static_cast<uint16_t>(panel->GetValue() & 0xFFFF));
    }
}

void TNdAddrBindGroup::StorePanels() {
    for (size_t i = 0; i < panels_.size(); ++i)
        owner_.SetHoldingRegister(static_cast<uint32_t>(start_) + static_cast<uint32_t>(i),
                                  static_cast<uint16_t>(panels_[i]->GetValue() & 0xFFFF));
}

// Finds the panel by address; a panel that is not in this group changes nothing.
void TNdAddrBindGroup::StorePanel(const TfraAddrItem& panel) {
    for (size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i] == &panel)
            owner_.SetHoldingRegister(static_cast<uint32_t>(start_) + static_cast<uint32_t>(i),
                                      static_cast<uint16_t>(panel.GetValue() & 0xFFFF));
}

TNdVodAVO::TNdVodAVO()
    : inputStore_(std::make_unique<std::array<std::atomic<uint16_t>, kRegisterCount>>()),
      holdingStore_(std::make_unique<std::array<std::atomic<uint16_t>, kRegisterCount>>()),
      input_(inputStore_->data()),
      holding_(holdingStore_->data()),
      clock_(&CurrentLocalTime) {
    // Before C++20 a default-constructed std::atomic holds no defined value, so every register is
    // zeroed here.
    for (int i = 0; i < kRegisterCount; ++i) {
        input_[i].store(0, std::memory_order_relaxed);
        holding_[i].store(0, std::memory_order_relaxed);
    }
}

uint16_t TNdVodAVO::NextRandom() {
    seed_ = seed_ * 22695477u + 1u;
    // Keeps bits 16 to 30 of the new seed, so results lie between 0 and 32767.
    return static_cast<uint16_t>((seed_ >> 16) & 0x7FFF);
}

uint16_t TNdVodAVO::Triangle(uint32_t n, uint32_t period) {
    const uint32_t r = n % period;
    // Rises from 0 to period/2 and falls back: with period 20, n 5 gives 5 and n 13 gives 7.
    return static_cast<uint16_t>(r <= period / 2 ? r : period - r);
}

// Alternates between 0 and 1 every halfPeriod ticks: with a half period of 10, ticks 0 to 9 give 0
// and ticks 10 to 19 give 1.
uint16_t TNdVodAVO::Square(uint32_t n, uint32_t halfPeriod) { return static_cast<uint16_t>((n / halfPeriod) & 1u); }

uint16_t TNdVodAVO::Sine(uint32_t n, uint32_t period) {
    // The phase is formed in extended precision, as the generator always did, and only then
    // rounded to double: that keeps the extremes at exactly +-10000.
    const long double f = 1.0L / static_cast<long double>(period);
    const long double phase = static_cast<long double>(n % period) * f * 2.0L * 3.141592653589793L;
    const double s = std::sin(static_cast<double>(phase)) * 10000.0;
    // Truncates toward zero and stores negative values in two's complement, so -10000 becomes
    // 55536; with period 20, n 5 gives 10000.
    return static_cast<uint16_t>(static_cast<int16_t>(std::trunc(s)));
}

void TNdVodAVO::Tick() {
    // The counter advances even while disabled, and the first tick reads 1; disabled ticks leave
    // the input registers at their last values.
    const uint32_t n = tick_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!GetEnabled()) return;

    SetInput(kRand, NextRandom());
    // The 32-bit count is split into two words: 70000 gives a low word of 4464 and a high word of
    // 1.
    SetInput(kTickLow, static_cast<uint16_t>(n & 0xFFFF));
    SetInput(kTickHigh, static_cast<uint16_t>(n >> 16));

    const LocalTime t = clock_ ? clock_() : LocalTime{};
    SetInput(kSecond, static_cast<uint16_t>(t.second));
    SetInput(kMin, static_cast<uint16_t>(t.minute));
    SetInput(kHour, static_cast<uint16_t>(t.hour));
    SetInput(kDay, static_cast<uint16_t>(t.day));
    SetInput(kMonth, static_cast<uint16_t>(t.month));
    SetInput(kYear, static_cast<uint16_t>(t.year));

    // Index i pairs the triangle and sine period kPeriods[i] with the square wave's half period
    // kHalfPeriods[i].
    static constexpr uint32_t kPeriods[] = {20, 200, 2000, 20000};
    static constexpr uint32_t kHalfPeriods[] = {1, 10, 100, 600};
    for (int i = 0; i < 4; ++i) {
        SetInput(kTri20 + i, Triangle(n, kPeriods[i]));
        SetInput(kOnOff1 + i, Square(n, kHalfPeriods[i]));
        SetInput(kSin20 + i, Sine(n, kPeriods[i]));
    }
}

// The flag is also passed to every panel of every group.
void TNdVodAVO::SetEnabled(bool value) {
    enabled_.store(value, std::memory_order_relaxed);
    for (const auto& g : groups_)
        for (TfraAddrItem* p : g->Panels()) p->SetEnabled(value);
}

void TNdVodAVO::BuildBindGroups(const std::vector<TfraAddrItem*>& dio, const std::vector<TfraAddrItem*>& aio,
                                const std::vector<TfraAddrItem*>& aout) {
    struct Spec {
        const char* name;
        const char* prefix;
        int32_t start;
        const std::vector<TfraAddrItem*>& panels;
    };
    // Groups start at registers 1, 5 and 13. Panels are named by prefix plus an index from 0, as
    // in DIO_0 or AIO_3. They are added in vector order, so panel i maps to register start + i.
    const Spec specs[] = {{"DIO_Group", "DIO_", 1, dio}, {"AIO_Group", "AIO_", 5, aio}, {"AOut_Group", "AOut_", 13, aout}};
    for (const Spec& s : specs) {
        auto group = std::make_unique<TNdAddrBindGroup>(s.name, s.start, *this);
        int index = 0;
        for (TfraAddrItem* p : s.panels) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%i", s.prefix, index++);
            p->SetName(name);
            p->SetGroup(group.get());
            p->Load();
            group->AddPanel(p);
        }
        groups_.push_back(std::move(group));
    }
}

void TNdVodAVO::RefreshRange(int32_t first, int32_t last) {
    if (!GetEnabled()) return;
    for (const auto& g : groups_) {
        // Each group takes only the part of the range it covers; a group outside it gets an empty
        // range and LoadPanels does nothing.
        const int32_t c = std::max(first, g->Start());
        const int32_t d = std::min(last, g->Start() + g->Count());
        if (d >= c) g->LoadPanels(c, d);
    }
}

}  // namespace nd::vodavo
