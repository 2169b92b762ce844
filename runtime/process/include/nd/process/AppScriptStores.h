// The system scripts in the frame's load sequence and tick, the database's change and
// switch notifications routed to them, and the script host the runtime gives scripts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nd/process/AppSchedule.h"
#include "nd/process/AppScript.h"
#include "nd/process/ProcessStores.h"
#include "nd/process/Recipe.h"

namespace nd::rt {

// Passes the database's change and switch notifications to the script; while `script` is null both
// calls do nothing.
class ScriptHooks : public FrameHooks {
public:
    CScript* script = nullptr;
    // Hands the variable number and attribute code to CScript::OnVarChanged, which runs the
    // data-change scripts bound to that variable.
    void OnVarChanged(int n, int code) override {
        if (script) script->OnVarChanged(n, code);
    }
    // Stores the switch as the script's enabled flag (1 or 0), which Enabled() then reports.
    void SetHotKeys(bool on) override {  // system variable 13
        if (script) script->SetEnabled(on);
    }
};

// Maps the frame's load, tick and exit steps onto one CScript and an optional schedule; the
// project folder is kept only for loading the scripts.
class ScriptStores : public ProcessStores {
public:
    ScriptStores(CRealDB& db, CRealCom& com, CScript& script, std::string projectDir)
        : ProcessStores(db, com), script_(script), dir_(std::move(projectDir)) {}
    // Returns CScript::Load's code unchanged: 0 on success or when AppScript.dat is missing, 1
    // when it could not be read.
    int LoadScripts() override { return script_.Load(dir_); }
    void RunStartScript() override { script_.RunStartScript(); }
    void RunTimerScripts() override { script_.OnTimer(); }
    void RunExitScript() override { script_.RunExitScript(); }
    // The schedule is not owned and must outlive this object; until one is set, LoadSchedule and
    // RunDueSchedule do nothing.
    void SetSchedule(CAppSchedule* s) { schedule_ = s; }
    void LoadSchedule() override {
        if (schedule_) schedule_->Load();
    }
    // `now` goes straight to RunDueItems, which runs the items due by then.
    void RunDueSchedule(double now) override {
        if (schedule_) schedule_->RunDueItems(now);
    }

private:
    CScript& script_;
    CAppSchedule* schedule_ = nullptr;
    std::string dir_;
};

// What the runtime's scripts reach: the log, message boxes, named scripts, exit, the
// desktop's opener and the clock. The frame fills in the functions it serves.
class RuntimeScriptHost : public IScriptHost {
public:
    // None of these pointers is owned, and each may stay null: a call whose pointer or function is
    // empty does nothing, and the recipe calls then answer 0.
    CScript* script = nullptr;
    CRecipe* recipes = nullptr;
    CAlarmEngine* alarms = nullptr;
    CRealCom* com = nullptr;
    IHistorySteps* histories = nullptr;
    std::function<void(const UString&, int)> log;
    std::function<void(const UString&)> message;
    std::function<void(int)> exit;
    // ShowPicture, HidePicture and ClosePicture: 0 show, 1 hide, 2 close, and the name.
    std::function<void(int, const UString&)> picture;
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
    void Forward(int row, const std::vector<UString>& texts, const std::vector<double>& numbers) override;
    void AckVarAlarms(int var) override {
        if (alarms) alarms->AckVarAlarms(var);
    }
    void AckGroupAlarms(const UString& group) override {
        if (alarms) alarms->AckGroupAlarms(group);
    }
    void SampleVar(int var) override {
        if (com) com->SampleVar(var);
    }
    void SampleEnd() override {
        if (com) com->SampleEnd();
    }
    void BeginPacket() override {
        if (com) com->BeginPacket();
    }
    void EndPacket() override {
        if (com) com->EndPacket();
    }
    void SmsSend(const UString& device, const UString& target, const UString& text) override {
        if (com) com->SmsSend(device, target, text);
    }
    // Without a recipe store every recipe call returns 0 and leaves its output name `n` as the
    // caller passed it.
    int RecipeLoad(const UString& f, const UString& i) override { return recipes ? recipes->LoadItem(f, i) : 0; }
    int RecipeSave(const UString& f, const UString& i) override { return recipes ? recipes->SaveItem(f, i) : 0; }
    int RecipeNext(const UString& f, UString& n) override { return recipes ? recipes->NextItemName(f, n) : 0; }
    int RecipePrev(const UString& f, UString& n) override { return recipes ? recipes->PrevItemName(f, n) : 0; }
    int RecipeSelect(const UString& f, UString& n, const UString& c) override {
        return recipes ? recipes->SelectItemName(f, n, c) : 0;
    }
    int RecipeInsert(const UString& f, const UString& i, const UString& b) override {
        return recipes ? recipes->InsertItem(f, i, b) : 0;
    }
    int RecipeDelete(const UString& f, const UString& i) override { return recipes ? recipes->DeleteItem(f, i) : 0; }
    int SetLocalTime(int y, int mo, int d, int h, int mi, int s) override;
    bool StartApp(const UString& file) override;
};

}  // namespace nd::rt
