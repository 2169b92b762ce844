// A compiled folder with alarm definitions written by the editor's alarm compiler, its
// database loaded, the alarm checks attached and every emitted record collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nd/alarms/AlarmMgr.h"
#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/process/AlarmEngine.h"
#include "nd/process/ProcessStores.h"
#include "project_fixture.h"

namespace almrt {

using nd::UString;
using nd::rt::AlarmRecord;

// A clock held at one local time until AdvanceSeconds moves it; UnixSeconds and TickMs stay 0.
struct FakeClock final : nd::rt::IClock {
    nd::SYSTEMTIME now{2026, 5, 0, 15, 8, 0, 0, 0};
    nd::SYSTEMTIME LocalTime() const override { return now; }
    int64_t UnixSeconds() const override { return 0; }
    uint64_t TickMs() const override { return 0; }
    // The local time as OLE days, the unit that record times use.
    double Ole() const { return *nd::SystemTimeToDateTime(now); }
    // Adds s / 86400 days plus 1e-9 of a day, about 86 µs, so converting back does not land just
    // below a whole second.
    void AdvanceSeconds(int s) { now = *nd::DateTimeToSystemTime(Ole() + s / 86400.0 + 1e-9); }
};

// Priority 1 and no limits; callers fill in the limit fields.
inline nd::alarms::TAlarmItem Numeric(const UString& var, uint16_t type, uint16_t flags) {
    nd::alarms::TAlarmItem a;
    a.SetName(var);
    a.Type = type, a.Flag = flags, a.Pri = 1;
    return a;
}

inline nd::alarms::TAlarmItem Discrete(const UString& var, uint16_t flag) {
    nd::alarms::TAlarmItem a;
    a.SetName(var);
    a.Type = nd::alarms::kAlmDisc, a.Flag = flag, a.Pri = 1;
    return a;
}

// The alarm store as the checks see it: raises stay current until acknowledged.
struct FakeStore {
    std::vector<AlarmRecord> added, current;
    // Every record goes to added, and a raise also joins current. An ack replaces the current
    // raise with the same variable, type and alarm time, so acknowledged alarms stay current,
    // carrying the ack's contents.
    void Add(const AlarmRecord& r) {
        added.push_back(r);
        if (r.eventType == nd::rt::kAlarmRaise) current.push_back(r);
        if (r.eventType != nd::rt::kAlarmAck) return;
        for (AlarmRecord& c : current)
            if (c.eventType == nd::rt::kAlarmRaise && c.var == r.var && c.alarmType == r.alarmType &&
                c.alarmTime == r.alarmTime)
                c = r;
    }
};

class AlarmRig {
public:
    rtp::Project prj;
    nd::alarms::TAlarmMgr writer;
    FakeClock clock;
    nd::rt::CRealDB db;
    nd::rt::FrameHooks hooks;
    nd::rt::CAlarmGroupTree groups;
    // Declared after db and groups, which it is built from, so both exist first.
    nd::rt::CAlarmEngine engine{db, groups};
    FakeStore store;
    std::vector<AlarmRecord> dispatched;
    std::vector<std::string> logged;
    std::string dir;

    void Define(const nd::alarms::TAlarmItem& a) {
        ASSERT_TRUE(writer.AddItem(std::make_unique<nd::alarms::TAlarmItem>(a)));
    }
    // Writes the folder (Alarm.Dat as the editor compiles it unless bytes are given), loads
    // the database and the alarms and turns the master switch on. The load result.
    int Load(const std::vector<uint8_t>* alarmBytes = nullptr) {
        dir = prj.Write();
        const std::string path = dir + "Alarm.Dat";
        if (alarmBytes) nd::WriteWholeFile(path, *alarmBytes);
        else EXPECT_TRUE(writer.WriteCompiled(path));
        db.SetClock(&clock);
        db.SetHooks(&hooks);
        db.SetProjectDir(dir);
        EXPECT_EQ(db.LoadVarDB(0), 0);
        hooks.alarms = &engine;
        engine.SetClock(&clock);
        engine.SetProjectDir(dir);
        nd::rt::AlarmSinks& s = engine.Sinks();
        s.addAlarm = [this](const AlarmRecord& r) { store.Add(r); };
        s.dispatch = [this](const AlarmRecord& r) { dispatched.push_back(r); };
        s.currentAlarms = [this] { return store.current; };
        s.log = [this](const UString& t, int) { logged.push_back(nd::ToUtf8(t)); };
        const int r = engine.LoadAlarms();
        db.SetDiscreteValue(14, 3, 1, 1);
        return r;
    }
    int N(const UString& name) const { return db.FindVarByName(name); }
    // Values are truncated to int32 for discrete and integer variables.
    void Set(const UString& name, double v) {
        const int n = N(name);
        switch (db.Kind(n)) {
            case nd::rt::kDisc: db.SetDiscreteValue(n, 3, int32_t(v), 1); break;
            case nd::rt::kInt: db.SetIntValue(n, 3, int32_t(v), 1); break;
            default: db.SetRealValue(n, 3, v, 1); break;
        }
    }
    // "raise:16,recover:16": the records added since the last call, in order.
    std::string Take() {
        std::string s;
        for (size_t i = taken_; i < store.added.size(); ++i) {
            const AlarmRecord& r = store.added[i];
            if (!s.empty()) s += ",";
            // Event type 1 is a raise, 2 a recovery, and anything else an acknowledgement.
            s += (r.eventType == 1 ? "raise:" : r.eventType == 2 ? "recover:" : "ack:") + std::to_string(r.alarmType);
        }
        taken_ = store.added.size();
        return s;
    }

private:
    // Index of the first record in store.added that Take has not yet returned.
    size_t taken_ = 0;
};

}  // namespace almrt
