// Kept apart from the database's header: its alarm kind names and the alarm record's
// type codes share one namespace.
#include "nd/process/HistoryStores.h"

#include "nd/datetime.h"

namespace nd::rt {

namespace {

// Variable numbers at or below this are never logged as value changes.
constexpr int kLastSystemVar = 17;
constexpr int kButtonScript = 0x08;
// A value change is logged only when the current action code has one of these bits.
constexpr int kLoggedActions = 0x01 | 0x02 | kButtonScript | 0x20;

}  // namespace

std::unique_ptr<IHistorySteps> MakeHistoryStores(CRealDB& db, std::function<int()> alarmCount, const HistoryEnv& env) {
    return std::make_unique<CHistoryStores>(db, std::move(alarmCount), env);
}

// The clock is dereferenced here, so env.clock must be set, although CHistoryStore itself works
// without one.
CHistoryStores::CHistoryStores(CRealDB& db, std::function<int()> alarmCount, const HistoryEnv& env)
    : alarms(env, std::move(alarmCount)),
      events(env),
      dataRecs(env, [this] { return groups.GetDataGroupCount(); }),
      groups(db, *env.clock),
      clock_(*env.clock),
      projectDir_(env.projectDir) {}

void CHistoryStores::AddEvent(int type, int user, double oleTime) {
    EventRecord r;
    r.eventType = uint16_t(type);
    r.op = uint16_t(user);
    r.recTime = oleTime;
    events.AddEvent(r);
}

void CHistoryStores::PurgeExpired() {
    alarms.PurgeExpired();
    events.PurgeExpired();
    dataRecs.PurgeExpired();
}

// Store codes are 0 for alarms, 1 for data records and 2 for events; any other code does nothing.
void CHistoryStores::ClearRecords(int store, int days) {
    if (store == 0) alarms.DeleteOlderThan(days);
    else if (store == 1) dataRecs.DeleteOlderThan(days);
    else if (store == 2) events.DeleteOlderThan(days);
}

void CHistoryStores::CommitStores() {
    alarms.OnTimer();
    events.OnTimer();
    dataRecs.OnTimer();
}

// Returns 1 when a change event is queued and 0 when it is skipped. A change is skipped when a
// user command is active and the action has the button-script bit, for system variables, and for
// actions outside kLoggedActions. op_ must be set before this is called.
int CHistoryStores::LogValueChange(int n, double now, double old, int code) {
    const int action = op_->ActionCode();
    if (op_->UserCommandActive() && (action & kButtonScript)) return 0;
    if (n <= kLastSystemVar || !(action & kLoggedActions)) return 0;
    EventRecord r;
    r.eventType = kEvValueChange;
    r.var = uint16_t(n);
    r.op = uint16_t(op_->CurrentUser());
    r.fieldType = uint16_t(code);
    r.recTime = SystemTimeToDateTime(clock_.LocalTime()).value_or(0);
    r.value = now;
    r.oldValue = old;
    events.AddEvent(r);
    return 1;
}

}  // namespace nd::rt
