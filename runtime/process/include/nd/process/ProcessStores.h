// The frame's load steps of the dictionary, the IO bindings and the communication, and
// the tick's drain of the ports, over one database and one communication manager.
#pragma once

#include <functional>

#include "nd/process/HistorySteps.h"
#include "nd/process/AlarmEngine.h"
#include "nd/process/RealCom.h"
#include "nd/process/RealDB.h"
#include "nd/runtime/RtInterfaces.h"

namespace nd::rt {

class ProcessStores : public IRuntimeStores {
public:
    ProcessStores(CRealDB& db, CRealCom& com) : db_(db), com_(com) {
        db_.SetCom(&com_);
        com_.SetRealDB(&db_);
    }
    // 0, a load result of the devices (1 to 11), or -1 for a port without a kind.
    int LoadDevices() override {
        if (com_.LoadDevices()) return 0;
        return com_.LoadResult() ? com_.LoadResult() : -1;
    }
    void CloseComm() override { com_.UnloadAll(); }
    int LoadVarDB(int language) override { return db_.LoadVarDB(language); }
    int LoadVarIO() override { return db_.LoadVarIO(); }
    void StartPorts() override { com_.StartAll(); }
    void WriteStartValues() override { db_.WriteStartValues(); }
    void DrainPorts(int) override { com_.OnTimer(); }
    void RefreshLanguageTexts() override { db_.RefreshLanguageTexts(); }
    void SaveOnExit() override { db_.SaveOnExit(); }
    void FreeAll() override {
        if (hist_) hist_->FreeGroups();
        db_.FreeAll();
    }

    // The history stores and data logging groups; none: the frame runs without them.
    void SetHistories(IHistorySteps* h) { hist_ = h; }
    bool OpenAlarmDB() override { return !hist_ || hist_->OpenAlarmDB(); }
    bool LoadVarLogs() override { return !hist_ || hist_->LoadVarLogs(); }
    bool OpenDataRecDB() override { return !hist_ || hist_->OpenDataRecDB(); }
    bool OpenEventDB() override { return !hist_ || hist_->OpenEventDB(); }
    void AddEvent(int type, int user, double t) override {
        if (hist_) hist_->AddEvent(type, user, t);
    }
    void PurgeExpired() override {
        if (hist_) hist_->PurgeExpired();
    }
    void RecordDataGroups(int) override {
        if (hist_) hist_->RecordDataGroups();
    }
    void CommitStores() override {
        if (hist_) hist_->CommitStores();
    }
    void CloseDataRecDB() override {
        if (hist_) hist_->CloseDataRecDB();
    }
    void CloseAlarmDB() override {
        if (hist_) hist_->CloseAlarmDB();
    }
    void CloseEventDB() override {
        if (hist_) hist_->CloseEventDB();
    }
    // The alarm checks, their groups and their sending rules.
    void SetAlarms(CAlarmEngine* a) { alarms_ = a; }
    int LoadAlarmGroups() override { return alarms_ ? alarms_->Groups().Load() : 0; }
    int LoadAlarms() override { return alarms_ ? alarms_->LoadAlarms() : 0; }
    int LoadAlarmSend() override { return alarms_ ? alarms_->LoadAlarmSend() : 0; }
    void ProcessAlarmDelays() override {
        if (alarms_) alarms_->ProcessAlarmDelays();
    }
    bool AlarmDelayTimerRunning() override { return alarms_ && alarms_->DelayTimerRunning(); }

private:
    CRealDB& db_;
    CRealCom& com_;
    IHistorySteps* hist_ = nullptr;
    CAlarmEngine* alarms_ = nullptr;
};

// The database's follow-up hooks as far as the frame serves them: the read-only message,
// the language switch of variable 10, the information log and the alarm checks.
class FrameHooks : public IRealDBHooks {
public:
    std::function<void(const UString&)> message;
    std::function<void(UStringView)> language;
    std::function<void(const UString&, int)> log;
    IHistorySteps* histories = nullptr;
    void LogValueChange(int n, double now, double old, int code) override {
        if (histories) histories->LogValueChange(n, now, old, code);
    }
    void RecordOnChange(uint32_t link, double value) override {
        if (histories) histories->RecordOnChange(link, value);
    }
    void SetDataRecording(bool on) override {
        if (histories) histories->SetDataRecording(on);
    }
    void SetAlarmRecording(bool on) override {
        if (histories) histories->SetAlarmRecording(on);
    }
    CAlarmEngine* alarms = nullptr;
    void RecheckIntAlarms(int n, IntAlarmBlock& b, int32_t old) override {
        if (alarms) alarms->RecheckIntAlarms(n, b, old);
    }
    void RecheckRealAlarms(int n, RealAlarmBlock& b, double old) override {
        if (alarms) alarms->RecheckRealAlarms(n, b, old);
    }
    void CheckDiscreteAlarm(int n, DiscAlarmBlock& b, int value) override {
        if (alarms) alarms->CheckDiscreteAlarm(n, b, value);
    }
    UString AlarmGroupName(uint16_t group) override { return alarms ? alarms->AlarmGroupName(group) : UString(); }
    void ShowMessage(const UString& t) override {
        if (message) message(t);
    }
    void SetLanguage(UStringView code) override {
        if (language) language(code);
    }
    void Log(const UString& t, int level) override {
        if (log) log(t, level);
    }
};

}  // namespace nd::rt
