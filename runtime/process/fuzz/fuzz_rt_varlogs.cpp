// The data logging groups of VarLogs.dat (the container's content) as the runtime reads
// them: a stream read whole gives every group its members, dead bands for the on-change
// ones and an interval within range; one refused leaves no group.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/process/LogGroup.h"
#include "nd/process/RealDB.h"
#include "nd/process/Script.h"

namespace {

struct StillClock final : nd::rt::IClock {
    nd::SYSTEMTIME LocalTime() const override { return {2026, 5, 0, 15, 8, 0, 0, 0}; }
    int64_t UnixSeconds() const override { return 0; }
    uint64_t TickMs() const override { return 1000; }
};

}  // namespace

extern "C" int nd_fuzz_rt_varlogs(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        nd::rt::SetScriptEnv(nullptr, nullptr);
        nd::rt::SetScriptLimits({20000, 200});
        return true;
    }();
    (void)ready;
    nd::rt::CRealDB db;
    const StillClock clock;
    nd::rt::CLogGroups groups(db, clock);
    const bool ok = groups.Read(std::span<const uint8_t>(data, size));
    if (!ok && groups.GetDataGroupCount() != 0) std::abort();
    for (const nd::rt::CNdLogVar& g : groups.Groups()) {
        if (g.count < 0 || g.vars.size() != size_t(g.count) || g.last.size() != g.vars.size()) std::abort();
        if (g.changeMode != 0 && g.deadBands.size() != g.vars.size()) std::abort();
        if (g.intervalMs < 0) std::abort();
    }
    return 0;
}
