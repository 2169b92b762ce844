// The alarm checks of the real-time database: the definitions of Alarm.Dat attached as
// alarm blocks, the limit, deviation, rate and discrete checks, delayed transitions on
// the frame's timer 100, acknowledgements and the texts of a record's columns. Every
// raise, recovery and acknowledgement goes, in this order, to the alarm store, the
// frame's alarm windows and alarm sending. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nd/process/AlarmRecord.h"
#include "nd/process/AlarmSend.h"
#include "nd/process/AlmGroup.h"
#include "nd/process/RealDB.h"

namespace nd::rt {

// Where the records go and what the checks ask of the frame; every entry is optional.
struct AlarmSinks {
    std::function<void(const AlarmRecord&)> addAlarm;         // the alarm store
    std::function<void(const AlarmRecord&)> dispatch;         // the open pictures' alarm windows
    std::function<std::vector<AlarmRecord>()> currentAlarms;  // the store's list of current alarms
    std::function<void(UStringView device, UStringView target, UStringView text)> smsSend;
    std::function<int()> currentUser;                         // 0: nobody logged on
    std::function<UString(int)> userName;
    std::function<UString(int)> resText;                      // NdRes's texts
    std::function<UString(uint32_t)> langText;                // the multilingual table
    std::function<void(const UString&, int)> log;
};

// A delayed transition (new level 0: a recovery). The counter counts 100 ms ticks.
struct PendingAlarm {
    int var = 0;
    uint16_t priority = 0;
    double oldValue = 0;
    double value = 0;
    double limit = 0;
    double devTarget = 0;
    uint16_t newLevel = 0;
    uint16_t oldLevel = 0;
    uint32_t delay = 0;    // seconds
    uint32_t counter = 0;  // wide enough for any AlarmDelay
    double alarmTime = 0;
    double recTime = 0;
    uint16_t group = 0;
};

class CAlarmEngine {
public:
    CAlarmEngine(CRealDB& db, CAlarmGroupTree& groups);

    void SetProjectDir(std::string dir);
    void SetClock(const IClock* c) { clock_ = c; }
    AlarmSinks& Sinks() { return sinks_; }
    CAlarmGroupTree& Groups() { return groups_; }
    CAlarmSend& Sending() { return send_; }

    // 0 (also without Alarm.Dat), 12 cannot be opened, 13 reading failed.
    int LoadAlarms();
    int LoadFromBytes(const std::vector<uint8_t>& bytes);
    bool DelayTimerRunning() const { return delaysInUse_; }

    void RecheckIntAlarms(int n, IntAlarmBlock& b, int32_t old);
    void RecheckRealAlarms(int n, RealAlarmBlock& b, double old);
    void CheckDiscreteAlarm(int n, DiscAlarmBlock& b, int value);
    void ProcessAlarmDelays();

    int AckVarAlarms(int n);
    int AckGroupAlarms(UStringView group);
    UString FormatAlarmField(const AlarmRecord& r, int column) const;
    UString AlarmGroupName(uint16_t group) const { return groups_.Name(group); }

    int LoadAlarmSend() { return send_.LoadAlarmSend(); }
    void SendAlarmSms(const AlarmRecord& r) const { send_.SendAlarmSms(r); }

    const std::vector<PendingAlarm>& PendingLimits() const { return pendLimit_; }
    const std::vector<PendingAlarm>& PendingDeviations() const { return pendDev_; }

private:
    template <class T> void Check(int n, NumAlarmBlock<T>& b, double old);
    template <class T> void CheckLimits(int n, NumAlarmBlock<T>& b, double v, double old, double now);
    template <class T> void CheckDeviation(int n, NumAlarmBlock<T>& b, double v, double old, double now);
    // The limit levels or the deviation levels of a block, as a transition works on them.
    template <class T>
    struct Band {
        std::vector<PendingAlarm>& pending;
        const uint16_t* bits;  // per level
        int16_t& level;
        double& start;
        T& valRaise;
        double target;
        bool recoveryMovesStart;
        double limits[5];  // per level
    };
    template <class T>
    void Act(int n, NumAlarmBlock<T>& b, Band<T>& band, int nl, bool recovery, double v, double old, double now);
    template <class T> void CheckRate(int n, NumAlarmBlock<T>& b, double v, double old, double now);
    template <class T> void ApplyPending(const PendingAlarm& p, NumAlarmBlock<T>& b, bool deviation);
    void Delay(std::vector<PendingAlarm>& list, const PendingAlarm& p, bool recovery);
    void Drop(std::vector<PendingAlarm>& list, int n);
    void ProcessList(std::vector<PendingAlarm>& list, bool deviation);
    void Emit(AlarmRecord r);
    void UpdateIsAlarm(int n, const AlarmBlockHead& b);
    void RaiseSummary();
    bool Enabled(uint8_t enable) const { return enable && db_.AlarmSwitch(); }
    double Now() const;
    void Log(const UString& text) const;
    double RangeOf(int n) const;

    CRealDB& db_;
    CAlarmGroupTree& groups_;
    CAlarmSend send_;
    AlarmSinks sinks_;
    const IClock* clock_ = nullptr;
    SystemClock systemClock_;
    std::string dir_;
    bool delaysInUse_ = false;
    std::vector<int> realVars_, intVars_, discVars_;  // in block order
    std::vector<PendingAlarm> pendLimit_, pendDev_;
};

}  // namespace nd::rt
