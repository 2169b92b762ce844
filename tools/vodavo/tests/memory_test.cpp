// Register memory, signal generators, counters, enable switch and panel groups.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "nd/vodavo/RefreshQueue.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

namespace {

// Exercises the register memory with no network: a TNdVodAVO with a fixed clock is ticked to
// chosen points, and its input registers are compared with expected signal values, date words and
// random numbers. The enable switch is shown to freeze signals while the tick count keeps running,
// and concurrent counter increments are checked for lost updates. BoundPlc attaches headless panel
// arrays through BuildBindGroups, so later tests can check group layout, how RefreshRange caps
// analogue holding registers and keeps digital words, and how StorePanels and StorePanel write
// panel values back. RefreshQueue is fed from several threads and drained on the test thread.
std::unique_ptr<TNdVodAVO> MakePlc() {
    auto plc = std::make_unique<TNdVodAVO>();
    // A fixed clock makes the date words deterministic; the date test expects these six values, in
    // this order, in input registers 1 to 6.
    plc->SetClock([] { return LocalTime{59, 30, 23, 31, 12, 2026}; });
    return plc;
}

// Only moves forward: if the counter has already reached n, nothing happens. Callers must
// therefore visit ticks in ascending order, which is why one memory can walk the sorted kSignals
// table.
void TickTo(TNdVodAVO& plc, uint32_t n) {
    while (plc.TickCounter() < n) plc.Tick();
}

// One sample point: after ticking to tick, input register reg must read value; negative signal
// values appear as their 16-bit two's-complement pattern, so -10000 is 0xD8F0.
struct SignalCase {
    uint32_t tick;
    int reg;
    uint16_t value;
};

// Sorted by tick: one memory is ticked through them all.
const SignalCase kSignals[] = {
    {1, TNdVodAVO::kSin20, 3090},
    {1, TNdVodAVO::kOnOff1, 1},
    {3, TNdVodAVO::kSin20, 8090},
    {5, TNdVodAVO::kSin20, 10000},
    {7, TNdVodAVO::kSin200, 2181},
    {9, TNdVodAVO::kOnOff10, 0},
    {10, TNdVodAVO::kTri20, 10},
    {10, TNdVodAVO::kOnOff10, 1},
    {10, TNdVodAVO::kSin20, 0},
    {11, TNdVodAVO::kTri20, 9},
    {15, TNdVodAVO::kTri20, 5},
    {15, TNdVodAVO::kOnOff1, 1},
    {15, TNdVodAVO::kSin20, 0xD8F0},  // -10000
    {16, TNdVodAVO::kOnOff1, 0},
    {20, TNdVodAVO::kTri20, 0},
    {100, TNdVodAVO::kTri200, 100},
    {100, TNdVodAVO::kOnOff100, 1},
    {123, TNdVodAVO::kSin2000, 3768},
    {150, TNdVodAVO::kSin200, 0xD8F0},
    {199, TNdVodAVO::kTri200, 1},
    {599, TNdVodAVO::kOnOff600, 0},
    {600, TNdVodAVO::kOnOff600, 1},
    {1000, TNdVodAVO::kTri2000, 1000},
    {1500, TNdVodAVO::kSin2000, 0xD8F0},
    {1999, TNdVodAVO::kTri2000, 1},
    {4321, TNdVodAVO::kSin20000, 9773},
    {10000, TNdVodAVO::kTri20000, 10000},
    {10001, TNdVodAVO::kTri20000, 9999},
    {15000, TNdVodAVO::kSin20000, 0xD8F0},
    {20000, TNdVodAVO::kTri20000, 0},
    {65535, TNdVodAVO::kTickLow, 65535},
    {65535, TNdVodAVO::kTickHigh, 0},
    {65536, TNdVodAVO::kTickLow, 0},
    {65536, TNdVodAVO::kTickHigh, 1},
    {65536 + 15, TNdVodAVO::kSin20, 0xF3EE},  // 65551 mod 20 = 11: -3090
};

// The whole table runs on a single memory, so each TickTo continues from the previous case's tick.
// Ticks 65535 and 65536 show the tick count split across kTickLow and kTickHigh: the low word
// wraps from 65535 to 0 as the high word becomes 1.
TEST(SignalGenerator, ValuesAtSamplePoints) {
    auto plc = MakePlc();
    for (const SignalCase& c : kSignals) {
        TickTo(*plc, c.tick);
        EXPECT_EQ(plc->InputRegister(c.reg), c.value) << "tick " << c.tick << " register " << c.reg;
    }
}

// After one tick the six date words hold the clock's values. Register 0 and unused addresses up to
// 65535 read zero.
TEST(SignalGenerator, DateRegistersFollowTheClockAndOtherWordsStayZero) {
    auto plc = MakePlc();
    plc->Tick();
    const uint16_t date[] = {59, 30, 23, 31, 12, 2026};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(plc->InputRegister(r), date[r - 1]) << r;
    for (int r : {0, 10, 15, 20, 25, 30, 35, 100, 65535}) EXPECT_EQ(plc->InputRegister(r), 0) << r;
}

// With seed 1, kRand takes a new value on every tick. The expected words are tied to the runtime's
// generator with that seed.
TEST(SignalGenerator, RandomFollowsTheRuntimeGenerator) {
    auto plc = MakePlc();
    plc->SeedRandom(1);
    for (uint16_t expected : {346, 130, 10982, 1090, 11656}) {
        plc->Tick();
        EXPECT_EQ(plc->InputRegister(TNdVodAVO::kRand), expected);
    }
}

// Snapshots input registers 1 to 34 at tick 7, then ticks 13 times while disabled. Every signal
// word stays the same, yet TickCounter reaches 7 + 13 = 20, and one tick after re-enabling
// kTickLow reads 21.
TEST(SignalGenerator, DisabledFreezesSignalsButTheTickCounterRuns) {
    auto plc = MakePlc();
    TickTo(*plc, 7);
    // Index 0 stays unused so that before[r] lines up with register r.
    std::array<uint16_t, 35> before{};
    for (int r = 1; r <= 34; ++r) before[r] = plc->InputRegister(r);
    plc->SetEnabled(false);
    for (int i = 0; i < 13; ++i) plc->Tick();
    for (int r = 1; r <= 34; ++r) EXPECT_EQ(plc->InputRegister(r), before[r]) << r;
    EXPECT_EQ(plc->TickCounter(), 20u);
    plc->SetEnabled(true);
    plc->Tick();
    EXPECT_EQ(plc->InputRegister(TNdVodAVO::kTickLow), 21);
}

// Eight threads each make 20000 read increments and 10000 write increments (odd i only). Totals of
// 160000 and 80000 show that no increment is lost under contention, and a reset clears both
// counters.
TEST(Counters, ConcurrentIncrementsAreAllCountedAndResetClearsBoth) {
    auto plc = MakePlc();
    constexpr int kThreads = 8, kEach = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                plc->IncReadCount();
                if (i % 2) plc->IncWriteCount();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(plc->ReadCount(), kThreads * kEach);
    EXPECT_EQ(plc->WriteCount(), kThreads * kEach / 2);
    plc->ResetCounters();
    EXPECT_EQ(plc->ReadCount(), 0);
    EXPECT_EQ(plc->WriteCount(), 0);
}

// The headless panels, bound the way the window binds its own.
struct BoundPlc {
    // The panel counts 4, 8 and 8 produce the group starts checked below: 1, then 1 + 4 = 5, then
    // 5 + 8 = 13.
    std::unique_ptr<TNdVodAVO> plc = MakePlc();
    std::array<TfraWordItem, 4> dio;
    std::array<TfraLimitedItem, 8> aio;
    std::array<TfraLimitedItem, 8> aout;
    BoundPlc() {
        // Turns an array of concrete panels into the TfraAddrItem* list that BuildBindGroups
        // takes, keeping the array order, which sets the panel order within each group.
        auto ptrs = [](auto& a) {
            std::vector<TfraAddrItem*> v;
            for (auto& i : a) v.push_back(&i);
            return v;
        };
        plc->BuildBindGroups(ptrs(dio), ptrs(aio), ptrs(aout));
    }
};

// Groups appear in creation order (DIO, AIO, AOut), with panel names numbered from 0, and each
// panel points back to its owning group.
TEST(BindGroups, NamesStartsAndCountsInCreationOrder) {
    BoundPlc b;
    const auto& g = b.plc->Groups();
    ASSERT_EQ(g.size(), 3u);
    struct Want {
        const char* name;
        int start, count;
        const char* firstPanel;
        const char* lastPanel;
    } want[] = {{"DIO_Group", 1, 4, "DIO_0", "DIO_3"}, {"AIO_Group", 5, 8, "AIO_0", "AIO_7"}, {"AOut_Group", 13, 8, "AOut_0", "AOut_7"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g[i]->Name(), want[i].name);
        EXPECT_EQ(g[i]->Start(), want[i].start);
        EXPECT_EQ(g[i]->Count(), want[i].count);
        EXPECT_EQ(g[i]->Panels().front()->Name(), want[i].firstPanel);
        EXPECT_EQ(g[i]->Panels().back()->Name(), want[i].lastPanel);
        EXPECT_EQ(g[i]->Panels().front()->Group(), g[i].get());
    }
}

// Holding registers 1 to 20 are bound. Analogue registers 5 to 20 are capped at 10000, so 65535,
// 10001 and 0x8000 all become 10000 while 9999 stays. Digital words 1 to 4 keep all sixteen bits,
// and register 21, outside every group, keeps 65535. After the refresh, each panel's value follows
// its register.
TEST(BindGroups, RefreshLimitsAnalogueRegistersAndKeepsDigitalWords) {
    struct Case {
        int reg;
        uint16_t written;
        uint16_t after;
    } cases[] = {
        {1, 0xFFFF, 0xFFFF}, {4, 0x8001, 0x8001},  // digital: all sixteen bits
        {5, 65535, 10000},   {12, 10001, 10000}, {13, 9999, 9999}, {20, 0x8000, 10000},
        {21, 65535, 65535},  // not bound
    };
    BoundPlc b;
    for (const Case& c : cases) b.plc->SetHoldingRegister(c.reg, c.written);
    // The end is exclusive, as the next test shows with 6..8 touching only 6 and 7, so 1..22
    // covers registers 1 to 21.
    b.plc->RefreshRange(1, 22);
    for (const Case& c : cases) EXPECT_EQ(b.plc->HoldingRegister(c.reg), c.after) << c.reg;
    EXPECT_EQ(b.aio[0].GetValue(), 10000);
    EXPECT_EQ(b.dio[0].GetValue(), 0xFFFF);
}

// AIO starts at register 5, so AIO_1 is register 6 and AIO_2 is register 7; registers 5 and 8,
// just outside the range, keep their over-limit 60000.
TEST(BindGroups, RefreshTouchesOnlyTheRangeAndNothingWhileDisabled) {
    BoundPlc b;
    for (int r = 1; r <= 20; ++r) b.plc->SetHoldingRegister(r, 60000);
    b.plc->RefreshRange(6, 8);  // AIO_1 and AIO_2 only
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(b.plc->HoldingRegister(r), (r == 6 || r == 7) ? 10000 : 60000) << r;

    // Disabling the memory also disables every panel of the group, and a later refresh over all
    // bound registers changes nothing: register 5 still reads 60000.
    b.plc->SetEnabled(false);
    for (const auto* p : b.plc->Groups()[1]->Panels()) EXPECT_FALSE(p->IsEnabled());
    b.plc->RefreshRange(1, 21);
    EXPECT_EQ(b.plc->HoldingRegister(5), 60000);
}

// AOut starts at 13, so aout[2] is register 15 and aout[7] is register 20. A value of 20000 is
// stored as the 10000 cap and -5 is stored as 0, while register 13 reads 0.
TEST(BindGroups, StorePanelsWritesEveryPanelOfTheGroup) {
    BoundPlc b;
    b.aout[2].SetValue(20000);
    b.aout[7].SetValue(-5);
    b.plc->Groups()[2]->StorePanels();
    EXPECT_EQ(b.plc->HoldingRegister(15), 10000);
    EXPECT_EQ(b.plc->HoldingRegister(20), 0);
    EXPECT_EQ(b.plc->HoldingRegister(13), 0);
}

// A user's change on one panel leaves the group's other registers as clients wrote them.
TEST(BindGroups, StorePanelWritesOnlyThatPanelsRegister) {
    // Registers 13 to 20 are preset to 4444 so that any extra write would show; only register 15
    // (aout[2]) changes, to the capped 10000.
    BoundPlc b;
    for (int r = 13; r <= 20; ++r) b.plc->SetHoldingRegister(r, 4444);
    b.aout[2].SetValue(20000);
    b.plc->Groups()[2]->StorePanel(b.aout[2]);
    for (int r = 13; r <= 20; ++r) EXPECT_EQ(b.plc->HoldingRegister(r), r == 15 ? 10000 : 4444) << r;
}

// Four threads each post kMaxPending one-register ranges, four times the bound in total. One Drain
// on the test thread reports at most kMaxPending, yet all sixteen registers 5 to 20 are refreshed
// from 50000 to 10000. A second Drain finds the queue empty.
TEST(RefreshQueue, RangesFromManyThreadsAllReachTheMainThreadWithinItsBound) {
    BoundPlc b;
    RefreshQueue q;
    constexpr int kThreads = 4;
    constexpr int kEach = static_cast<int>(RefreshQueue::kMaxPending);  // together past the bound
    for (int r = 5; r <= 20; ++r) b.plc->SetHoldingRegister(r, 50000);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // (t * 4 + i) % 16 spreads each thread's starts over 5..20; for example, thread 1
                // at i = 0 posts 9..10.
                const int32_t first = 5 + (t * 4 + i) % 16;
                q.Post(first, first + 1);
            }
        });
    for (auto& t : threads) t.join();
    const size_t drained = q.Drain(*b.plc);
    EXPECT_LE(drained, RefreshQueue::kMaxPending);
    EXPECT_GT(drained, 0u);
    for (int r = 5; r <= 20; ++r) EXPECT_EQ(b.plc->HoldingRegister(r), 10000) << r;
    EXPECT_EQ(q.Drain(*b.plc), 0u);
}

}  // namespace
