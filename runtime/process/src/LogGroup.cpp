/*
 * Loads data-logging groups from the project's VarLogs.dat and records their variables into a
 * CDataRecDB. A group with change mode 0 samples all its members each interval through
 * RecordDataGroups. Any other mode records a member when CRealDB reports a change through the link
 * that Read stored on the variable, filtered by that member's dead band. A group's optional
 * condition script gates both paths. Read resolves variable names and sets use flags, so it must
 * run after the variable database is loaded.
 */
#include "nd/process/LogGroup.h"

#include <algorithm>
#include <cmath>

#include "nd/ScrambledDataFile.h"
#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/mfc_archive.h"
#include "nd/process/DataRecDB.h"
#include "nd/process/RealDB.h"
#include "nd/process/Script.h"

namespace nd::rt {

namespace {

// Each group reads at least its name, link, count, mode and interval.
constexpr uint64_t kMinGroupBytes = 4 + 4 + 4 + 4 + 4 + 4;

// Text variables read as 0; the recording paths skip them.
double ValueOf(const CRealDB& db, int n) {
    switch (db.Kind(n)) {
        case kDisc: return db.Disc(n).value ? 1.0 : 0.0;
        case kInt: return double(db.Int(n).value);
        case kReal: return db.Real(n).value;
        default: return 0;
    }
}

}  // namespace

// Returns 0 when groups loaded or when no file exists, which leaves no groups. Returns 3 when the
// file's load state is not Ok or its contents fail to parse.
int CLogGroups::LoadVarLogs(const std::string& projectDir) {
    groups_.clear();
    const auto path = ResolveExisting(projectDir + "VarLogs.dat");
    if (!path) return 0;
    EncFileLoad file(FromUtf8(*path));
    if (file.GetState() != EncFileLoad::Ok) return 3;
    return Read(file.Payload()) ? 0 : 3;
}

bool CLogGroups::Read(std::span<const uint8_t> payload) {
    groups_.clear();
    std::vector<UString> conditions;
    try {
        CArchive ar(payload);
        int32_t count = 0;
        ar >> count;
        if (count < 0) return false;
        // This checks that count groups of at least kMinGroupBytes can still follow before the
        // vectors are sized from count, so a corrupt count cannot force a huge allocation.
        ar.RequireRemaining(uint64_t(count), kMinGroupBytes);
        groups_.resize(size_t(count));
        conditions.resize(size_t(count));
        const uint64_t now = clock_.TickMs();
        for (size_t i = 0; i < groups_.size(); ++i) {
            CNdLogVar& g = groups_[i];
            g.name = ar.ReadCString();
            conditions[i] = ReadLinkText(ar);
            ar >> g.count >> g.changeMode;
            int32_t seconds = 0;
            ar >> seconds;
            // A negative member count empties the groups and fails; other read errors throw and
            // are caught below.
            if (g.count < 0) return groups_.clear(), false;
            ar.RequireRemaining(uint64_t(g.count), 1);
            // Seconds become milliseconds clamped to 0..INT32_MAX. A negative value gives 0, so
            // the group is due on every call, and 3000000 s gives 2147483647.
            g.intervalMs = int32_t(std::clamp<int64_t>(int64_t(seconds) * 1000, 0, INT32_MAX));
            g.nextDue = now + uint64_t(g.intervalMs);
            g.vars.resize(size_t(g.count));
            for (uint16_t& v : g.vars) {
                const int n = db_.FindVarByName(ar.ReadCString());
                // Unknown names, and numbers above 0xFFFF, become 0, which the Valid checks later
                // skip.
                v = n > 0 && n <= 0xFFFF ? uint16_t(n) : 0;
            }
            // Dead bands appear in the file only for change-mode groups.
            if (g.changeMode != 0) {
                ar.RequireRemaining(uint64_t(g.count), 8);
                g.deadBands.resize(size_t(g.count));
                for (double& d : g.deadBands) ar >> d;
            }
            g.last.assign(size_t(g.count), 0.0);
        }
    } catch (const CArchiveException&) {
        groups_.clear();
        return false;
    }
    // The second pass runs only after a full parse, so a failed load sets no use flags and
    // compiles no conditions.
    for (size_t i = 0; i < groups_.size(); ++i) {
        CNdLogVar& g = groups_[i];
        if (!conditions[i].empty()) {
            g.condition.Reset(CompileScript(conditions[i].c_str(), g.name));
            std::vector<uint16_t> read;
            CollectScriptVars(g.condition.Tokens(), read);
            for (uint16_t n : read)
                if (db_.Valid(n)) db_.SetUseFlags(n, uint16_t(db_.Entry(n).useFlags | kUseDataRec));
        }
        for (size_t j = 0; j < g.vars.size(); ++j) {
            const int n = g.vars[j];
            if (!db_.Valid(n)) continue;
            db_.SetUseFlags(n, uint16_t(db_.Entry(n).useFlags | kUseDataRec));
            const uint16_t kind = db_.Kind(n);
            if (g.changeMode == 0 || kind == kStr) continue;
            // The link packs the group index into the high part and the member index plus 1 into
            // the low part: group 2, member 5 gives 131078. 0 means no link. A variable in several
            // change-mode groups keeps only the last link.
            const uint32_t link = uint32_t(i) * 65536u + uint32_t(j) + 1u;
            if (kind == kDisc) db_.Disc(n).dataRecLink = link;
            else if (kind == kInt) db_.Int(n).dataRecLink = link;
            else db_.Real(n).dataRecLink = link;
            // Seeding last with the current value makes the first change compare against the value
            // at load time.
            g.last[j] = ValueOf(db_, n);
        }
    }
    return true;
}

bool CLogGroups::ConditionHolds(const CNdLogVar& g) const {
    const ScriptToken* t = g.condition.Tokens();
    // A group without tokens, or whose first token has kind 1, always passes.
    if (!t || t->kind == 1) return true;
    ScriptValue* v = EvalExpr(t);
    // A string result counts as true whatever its text.
    const bool holds = v->type == svString || v->Number() != 0;
    FreeScriptValue(v);
    return holds;
}

double CLogGroups::NowOle() const { return SystemTimeToDateTime(clock_.LocalTime()).value_or(0); }

void CLogGroups::RecordDataGroups(CDataRecDB& store) {
    if (!store.IsRecording()) return;
    const uint64_t now = clock_.TickMs();
    for (CNdLogVar& g : groups_) {
        // The next time is taken from now rather than from the old due time, so a late call never
        // triggers a run of catch-up samples.
        if (g.changeMode != 0 || now < g.nextDue) continue;
        // The schedule advances before the condition is checked, so a false condition waits a full
        // interval.
        g.nextDue = now + uint64_t(g.intervalMs);
        if (!ConditionHolds(g)) continue;
        // Every member of one sample shares one timestamp.
        const double time = NowOle();
        for (uint16_t n : g.vars) {
            if (!db_.Valid(n) || db_.Kind(n) == kStr) continue;
            store.AddRecord(n, time, ValueOf(db_, n));
        }
    }
}

void CLogGroups::RecordOnChange(uint32_t link, double value, CDataRecDB& store) {
    if (!store.IsRecording() || link == 0) return;
    const size_t gi = (link - 1) / 65536, mi = (link - 1) % 65536;
    if (gi >= groups_.size()) return;
    CNdLogVar& g = groups_[gi];
    if (mi >= g.vars.size() || mi >= g.deadBands.size()) return;
    // With dead band 0.5 and last 10, a value of 10.4 is ignored and 10.5 is taken. The baseline
    // moves even when the condition then blocks the record.
    if (std::abs(value - g.last[mi]) < g.deadBands[mi]) return;
    g.last[mi] = value;
    if (!ConditionHolds(g)) return;
    store.AddRecord(g.vars[mi], NowOle(), value);
}

}  // namespace nd::rt
