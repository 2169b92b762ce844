/*
 * Supplies the project's managers without windows. InstallProjectManagers registers a hook that,
 * for each new project object, first runs the hook installed before it. It then replaces the
 * device, IO, alarm, table, script, user, data log and recipe slots with versions that load from
 * the project folder. SourcesOf gathers the slots into CompileSources by casting, leaving a
 * pointer null when a slot is not of the expected type. CompileOpenProject compiles the current
 * project with these sources and a schedule hook that goes through the schedule library bridge.
 */
#include "nd/compile/ProjectManagers.h"

#include <memory>

#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/NltMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/app_script.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace nd::compile {

namespace {

// The devices and the IO variables in one slot pair: the IO variables need the devices.
class DevicesSlot final : public shell::IPrjManager, public IIODataSlot {
public:
    explicit DevicesSlot(shell::TNdPrjClass& prj) : prj_(prj) {}
    bool Load() override {
        // Protocols are loaded from the application folder only while none are loaded yet, and
        // before the devices, which come after them.
        if (ProtocolMgr.Protocols.empty()) ProtocolMgr.Load(FromUtf8(shell::AppDir()) + u"/");
        return mgr_.Load(FromUtf8(prj_.PrjDir));
    }
    bool Save() override { return mgr_.Save(); }
    void Clear() override { mgr_.Clear(); }
    TDeviceMgr* DeviceManager() override { return &mgr_; }
    // This slot has no IO manager; the IO slot owns it.
    TIOCfgMgr* IOManager() override { return nullptr; }

private:
    shell::TNdPrjClass& prj_;
    TDeviceMgr mgr_;
};

class IOVarsSlot final : public shell::IPrjManager, public IIODataSlot {
public:
    IOVarsSlot(shell::TNdPrjClass& prj, DevicesSlot& devices) : prj_(prj), devices_(devices) {}
    // Clearing on destruction stops the device manager and the dictionary from keeping pointers to
    // the destroyed IO manager.
    ~IOVarsSlot() override { Clear(); }
    // Each load builds a new IO manager, then links it as the devices' users and as the
    // dictionary's IO links before reading its files.
    bool Load() override {
        IOContext c;
        c.devices = devices_.DeviceManager();
        c.dict = prj_.Dict();
        c.view = &view_;
        io_ = std::make_unique<TIOCfgMgr>(c);
        c.devices->Users = io_.get();
        if (c.dict) c.dict->SetIOLinks(io_.get());
        return io_->Load(FromUtf8(prj_.PrjDir));
    }
    // With no IO manager loaded, saving succeeds without doing anything.
    bool Save() override { return !io_ || io_->Save(); }
    bool IsModified() const override { return io_ && io_->IsModified(); }
    void Clear() override {
        if (!io_) return;
        // The links are undone before the manager is destroyed.
        if (prj_.Dict()) prj_.Dict()->SetIOLinks(nullptr);
        devices_.DeviceManager()->Users = nullptr;
        io_.reset();
    }
    TDeviceMgr* DeviceManager() override { return devices_.DeviceManager(); }
    TIOCfgMgr* IOManager() override { return io_.get(); }

private:
    shell::TNdPrjClass& prj_;
    DevicesSlot& devices_;
    IIOView view_;
    std::unique_ptr<TIOCfgMgr> io_;
};

class Alarms final : public alarms::TAlarmMgr {
public:
    explicit Alarms(shell::TNdPrjClass& prj) : prj_(prj) { Context().compiler = &prj.Compiler(); }
    ~Alarms() override { UnbindProject(); }
    bool Load() override {
        // The project folder, dictionary and alarm groups are bound on every load, and unbound on
        // Clear and on destruction.
        BindProject(prj_.PrjDir, prj_.Dict(), prj_.AlmGroups());
        return TAlarmMgr::Load();
    }
    void Clear() override {
        TAlarmMgr::Clear();
        UnbindProject();
    }

private:
    shell::TNdPrjClass& prj_;
};

class Tables final : public alarms::TNltMgr {
public:
    explicit Tables(shell::TNdPrjClass& prj) : prj_(prj) { Context().compiler = &prj.Compiler(); }
    bool Load() override {
        // The folder is read from the project on each load.
        Context().projectFolder = prj_.PrjDir;
        return TNltMgr::Load();
    }

private:
    shell::TNdPrjClass& prj_;
};

// For any manager with SetFolder: the project folder is set on each load before the manager's own
// load.
template <class Mgr>
class InFolder final : public Mgr {
public:
    explicit InFolder(shell::TNdPrjClass& prj) : prj_(prj) {}
    bool Load() override {
        this->SetFolder(prj_.PrjDir);
        return Mgr::Load();
    }

private:
    shell::TNdPrjClass& prj_;
};

class Scripts final : public script::TAppScriptMgr {
public:
    explicit Scripts(shell::TNdPrjClass& prj) : prj_(prj) {
        Context().Compiler = &prj.Compiler();
        // The users slot is looked up at call time. When it is not a user manager, every id is
        // accepted; otherwise an id must lie in 1..65535 and name an existing group.
        Context().SecurityGroupExists = [&prj](int32_t id) {
            auto* users = dynamic_cast<alarms::TUserGrpUIMgr*>(&prj.Slot(shell::psUsers));
            return !users || (id > 0 && id <= 0xFFFF && users->FindGroupById(uint16_t(id)));
        };
    }
    bool Load() override {
        Context().ProjectFolder = prj_.PrjDir;
        // The dictionary is bound at load time and is null when the project has none.
        Context().Dict = prj_.Dict() ? &prj_.Dict()->AsScriptDictionary() : nullptr;
        return TAppScriptMgr::Load();
    }

private:
    shell::TNdPrjClass& prj_;
};

}  // namespace

// The picture manager hook goes in first, and the hook it replaced is what this returns.
shell::PrjManagerHook InstallProjectManagers() {
    shell::PrjManagerHook pictures = picedit::InstallPicUIMgr();
    // The lambda must exist before the replaced hook is known. It therefore reads it through this
    // shared cell, which is filled once SetPrjManagerHook returns.
    auto chained = std::make_shared<shell::PrjManagerHook>();
    shell::PrjManagerHook before = shell::SetPrjManagerHook([chained](shell::TNdPrjClass& prj) {
        // The earlier hook runs first, so these slots replace whatever it installed.
        if (*chained) (*chained)(prj);
        auto devices = std::make_unique<DevicesSlot>(prj);
        // The IO slot keeps a reference to the devices slot, so the devices slot is created first
        // and both move into the project.
        auto io = std::make_unique<IOVarsSlot>(prj, *devices);
        prj.ReplaceSlot(shell::psDevices, std::move(devices));
        prj.ReplaceSlot(shell::psIOCfg, std::move(io));
        prj.ReplaceSlot(shell::psAlarms, std::make_unique<Alarms>(prj));
        prj.ReplaceSlot(shell::psNlt, std::make_unique<Tables>(prj));
        prj.ReplaceSlot(shell::psAppScripts, std::make_unique<Scripts>(prj));
        prj.ReplaceSlot(shell::psUsers, std::make_unique<InFolder<alarms::TUserGrpUIMgr>>(prj));
        prj.ReplaceSlot(shell::psVarLogs, std::make_unique<InFolder<alarms::TVarLogMgr>>(prj));
        prj.ReplaceSlot(shell::psRecipes, std::make_unique<InFolder<alarms::TRecpMgr>>(prj));
    });
    *chained = before;
    return pictures;
}

CompileSources SourcesOf(shell::TNdPrjClass& prj) {
    CompileSources s;
    s.prj = &prj;
    s.languages = &prj.Languages();
    s.dict = prj.Dict();
    // Both slots are reached through the IO data interface, and each answers only for its own
    // manager.
    if (auto* d = dynamic_cast<IIODataSlot*>(&prj.Slot(shell::psDevices))) s.devices = d->DeviceManager();
    if (auto* d = dynamic_cast<IIODataSlot*>(&prj.Slot(shell::psIOCfg))) s.io = d->IOManager();
    s.alarms = dynamic_cast<alarms::TAlarmMgr*>(&prj.Slot(shell::psAlarms));
    s.nlt = dynamic_cast<alarms::TNltMgr*>(&prj.Slot(shell::psNlt));
    s.scripts = dynamic_cast<script::TAppScriptMgr*>(&prj.Slot(shell::psAppScripts));
    s.recipes = dynamic_cast<alarms::TRecpMgr*>(&prj.Slot(shell::psRecipes));
    s.users = dynamic_cast<alarms::TUserGrpUIMgr*>(&prj.Slot(shell::psUsers));
    s.varLogs = dynamic_cast<alarms::TVarLogMgr*>(&prj.Slot(shell::psVarLogs));
    s.pictures = dynamic_cast<picedit::TPicUIMgr*>(&prj.Pictures());
    return s;
}

ScheduleResult CompileScheduleByLibrary(script::SchdBridgeEnv env) {
    ScheduleResult res;
    const script::SchdCompileResult r = script::TSchdBridge(std::move(env)).CompileSchedule();
    switch (r.state) {
        case script::SchdCompileResult::Compiled: res.kind = ScheduleResult::Compiled; break;
        case script::SchdCompileResult::Unreadable: res.kind = ScheduleResult::Unreadable; break;
        case script::SchdCompileResult::NoLibrary: res.kind = ScheduleResult::NotAvailable; break;
        case script::SchdCompileResult::Failed:
            res.kind = ScheduleResult::Failed;
            // Each error ends with a newline: a and b become a\nb\n, which CompileSchedule splits
            // again.
            for (const UString& e : r.errors) res.errors += e + u"\n";
            break;
    }
    return res;
}

script::SchdBridgeEnv HeadlessSchdEnv(const CompileSources& src, const std::string& appDir) {
    script::SchdBridgeEnv env;
    env.projectDir = src.prj ? src.prj->PrjDir : std::string();
    env.appDir = appDir;
    script::TAppScriptMgr* scripts = src.scripts;
    // Without a script manager, writing the list reports failure.
    env.writeScriptList = [scripts](const std::string& path) { return scripts && scripts->WriteScriptList(path); };
    return env;
}

// Returns false without compiling when no project is open.
bool CompileOpenProject() {
    if (!shell::CurPrj) return false;
    CompileContext ctx;
    ctx.src = SourcesOf(*shell::CurPrj);
    // Captures ctx by reference, which stays valid because Compile runs while ctx lives.
    ctx.hooks.compileSchedule = [&ctx](const std::string&) {
        return ctx.src.prj ? CompileScheduleByLibrary(HeadlessSchdEnv(ctx.src, shell::AppDir())) : ScheduleResult{};
    };
    return Compile(shell::CurPrj->Compiler(), ctx);
}

}  // namespace nd::compile
