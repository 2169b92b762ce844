// The system scripts in the frame's load sequence and tick, the database's change and
// switch notifications routed to them, and the script host the runtime gives scripts.
#pragma once

#include <functional>
#include <string>

#include "nd/process/AppScript.h"
#include "nd/process/ProcessStores.h"

namespace nd::rt {

class ScriptHooks : public FrameHooks {
public:
    CScript* script = nullptr;
    void OnVarChanged(int n, int code) override {
        if (script) script->OnVarChanged(n, code);
    }
    void SetHotKeys(bool on) override {  // system variable 13
        if (script) script->SetEnabled(on);
    }
};

class ScriptStores : public ProcessStores {
public:
    ScriptStores(CRealDB& db, CRealCom& com, CScript& script, std::string projectDir)
        : ProcessStores(db, com), script_(script), dir_(std::move(projectDir)) {}
    int LoadScripts() override { return script_.Load(dir_); }
    void RunStartScript() override { script_.RunStartScript(); }
    void RunTimerScripts() override { script_.OnTimer(); }
    void RunExitScript() override { script_.RunExitScript(); }

private:
    CScript& script_;
    std::string dir_;
};

// What the runtime's scripts reach: the log, message boxes, named scripts, exit, the
// desktop's opener and the clock. The frame fills in the functions it serves.
class RuntimeScriptHost : public IScriptHost {
public:
    CScript* script = nullptr;
    std::function<void(const UString&, int)> log;
    std::function<void(const UString&)> message;
    std::function<void(int)> exit;
    void Log(const UString& t, int level) override {
        if (log) log(t, level);
    }
    void ShowMessage(const UString& t) override {
        if (message) message(t);
    }
    void RunNamedScript(const UString& name) override {
        if (script) script->RunNamedScript(name);
    }
    void Exit(int mode) override {
        if (exit) exit(mode);
    }
    int SetLocalTime(int y, int mo, int d, int h, int mi, int s) override;
    bool StartApp(const UString& file) override;
};

}  // namespace nd::rt
