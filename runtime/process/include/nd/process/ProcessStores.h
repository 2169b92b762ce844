// The frame's load steps of the dictionary, the IO bindings and the communication, and
// the tick's drain of the ports, over one database and one communication manager.
#pragma once

#include <functional>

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
    void FreeAll() override { db_.FreeAll(); }

private:
    CRealDB& db_;
    CRealCom& com_;
};

// The database's follow-up hooks as far as the frame serves them: the read-only message,
// the language switch of variable 10 and the information log.
class FrameHooks : public IRealDBHooks {
public:
    std::function<void(const UString&)> message;
    std::function<void(UStringView)> language;
    std::function<void(const UString&, int)> log;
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
