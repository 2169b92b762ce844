// Nordalune: opens the compiled project named by Nordalune.ini as one runtime.
#include <QApplication>
#include <QMessageBox>

#include <chrono>

#include "MainFrame.h"
#include "SelectRecipeDlg.h"
#include "ViewPicWnd.h"
#include "nd/rtpictures/BitmapMgr.h"
#include "nd/appfiles.h"
#include "nd/files.h"
#include "nd/ini.h"
#include "nd/namedmutex.h"
#include "nd/numtext.h"
#include "nd/power.h"
#include "nd/process.h"
#include "nd/process/AppScriptStores.h"
#include "nd/process/FrameOperator.h"
#include "nd/runtime/InfoLogClient.h"
#include "nd/runtime/RuntimeCore.h"
#include "nd/ui/qtext.h"
#include "nd/ui/stoprequest.h"

namespace {

using namespace nd::rt;

// The stores with the picture windows' share of the tick: blinking, and the redraw of
// the elements whose variables changed; and the picture library, loaded in the frame's
// load sequence and drawn from by the pictures' images and buttons.
class FrameStores final : public ScriptStores {
public:
    FrameStores(CRealDB& db, CRealCom& com, CScript& script, const std::string& dir, CBitmapMgr& bitmaps)
        : ScriptStores(db, com, script, dir), dir_(dir), bitmaps_(bitmaps) {}
    // Stays null until main sets it after the picture windows exist. Ticks and redraw requests
    // that arrive before then are dropped.
    CPictureWindows* pictures = nullptr;
    // Ignores the result of the bitmap load and always returns 0, so the load sequence goes on.
    // SetLiveBitmaps then publishes the manager for the pictures' images and buttons to draw from.
    int LoadBitmaps() override {
        bitmaps_.Load(dir_);  // a damaged library is reported; loading goes on
        SetLiveBitmaps(&bitmaps_);
        return 0;
    }
    void TickAnimations(int elapsedMs) override {
        if (pictures) pictures->TickAnimations(elapsedMs);
    }
    void RedrawPictures() override {
        if (pictures) pictures->RedrawPictures();
    }

private:
    std::string dir_;
    CBitmapMgr& bitmaps_;
};

// The database's change notices for variables that pictures use.
class FrameDBHooks final : public ScriptHooks {
public:
    // Null until main links it, so change notices before that point are dropped.
    CPictureWindows* pictures = nullptr;
    void NotifyVarChanged(int n) override {
        if (pictures) pictures->NotifyVarChanged(n);
    }
};

// Passes the core's power-off and restart requests to the system calls; a failure text comes back
// through `e`.
class SystemPower final : public IPowerControl {
public:
    bool PowerOff(std::string* e) override { return nd::SystemPowerOff(e); }
    bool Restart(std::string* e) override { return nd::SystemRestart(e); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    nd::NamedMutex single;
    // `single` lives until main returns, so the lock is held for the whole run.
    if (!single.TryLock(kRuntimeMutex)) return 0;  // another runtime runs: end without a word

    ResLibrary res;
    // Without the resource library no localized text exists, so the box uses the built-in caption
    // and string constants.
    if (!res.Load(nd::ProgramDir())) {
        QMessageBox box(QMessageBox::NoIcon, nd::ui::ToQ(kAppCaption), nd::ui::ToQ(kOwnString1), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    nd::UString commandLine;
    // Joins the arguments with single spaces; for example, arguments "a" and "b" give "a b". The
    // trace level is then read from that text.
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? u" " : u"") + nd::FromUtf8(argv[i]);
    const int traceLevel = ReadTraceLevel(commandLine);

    // These boxes serve only the project lookup, which runs before the frame exists. They answer
    // every yes/no question with no.
    struct Boxes final : IRtMessages {
        void Message(const nd::UString& c, const nd::UString& t, BoxIcon i) override {
            QMessageBox box(i == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, nd::ui::ToQ(c),
                            nd::ui::ToQ(t), QMessageBox::Ok);
            box.exec();
        }
        bool AskYesNo(const nd::UString&, const nd::UString&) override { return false; }
    } startBoxes;
    RtFolders folders;
    if (!LocateProject(nd::ProgramPath(), res, startBoxes, folders)) return 1;
    RtOptions options;
    if (!ReadRtOptions(folders.project + "project.ndeprj", options)) return 1;

    // The frame is owned here, while many lambdas below capture its raw pointer `f`. That pointer
    // stays valid until main returns, except on the failed-load path.
    auto frame = std::make_unique<MainFrame>(options);
    // From here a stop request waits for the event loop instead of ending the process.
    nd::ui::WatchStopRequests(frame.get(), [f = frame.get()] { f->close(); });
    WatchHangUp(frame.get(), [f = frame.get()] { f->SessionEnding(); });
    // When the info log is enabled and the logger program sits beside this one, it is started and
    // waited on for at most 1000 ms before the log client opens.
    if (options.UseInfoLog) {
        const std::string logger = nd::ProgramDir() + "/NdInfoLog";
        if (nd::FileExists(logger)) {
            if (const auto pid = nd::StartProgram({logger})) nd::WaitProgram(*pid, std::chrono::milliseconds(1000));
        }
    }
    CInfoLogClient log;
    log.Open("", 3);
    // Every message sent is tagged with kAppSource; only the text and level vary.
    auto send = [&log](nd::UStringView text, int level) { log.Send(text, kAppSource, level); };
    send(res.String(70), 3);

    SystemClock clock;
    MainFrame* f = frame.get();
    CRealDB db;
    CRealCom com;
    com.SetProjectDir(folders.project);
    com.SetTraceLevel(traceLevel);
    com.SetMessages(f);
    com.SetLog([&send](const nd::UString& t, int level) { send(t, level); });
    CScript scripts(db, clock);
    CBitmapMgr bitmaps;
    bitmaps.SetWarning([&send](const nd::UString& t) { send(t, 2); });
    FrameStores stores(db, com, scripts, folders.project, bitmaps);
    CAlarmGroupTree alarmGroups;
    CAlarmEngine alarms(db, alarmGroups);
    alarms.SetProjectDir(folders.project);
    alarms.SetClock(&clock);
    stores.SetAlarms(&alarms);
    RuntimeScriptHost scriptHost;
    scriptHost.script = &scripts;
    scriptHost.alarms = &alarms;
    scriptHost.com = &com;
    CRecipe recipes(db, folders.data, [&send](const nd::UString& t, int level) { send(t, level); });
    scriptHost.recipes = &recipes;
    recipes.SetSelector([f](const std::vector<nd::UString>& names, const nd::UString& caption, nd::UString& chosen) {
        return SelectRecipeItem(f, names, caption, chosen);
    });
    CAppSchedule schedule(folders.project, folders.program + "libNdSchdEx.so", clock,
                          [&scripts](const nd::UString& name) { scripts.RunNamedScript(name); });
    stores.SetSchedule(&schedule);
    scriptHost.log = [&send](const nd::UString& t, int level) { send(t, level); };
    scriptHost.message = [f](const nd::UString& t) { f->Message(kAppCaption, t, BoxIcon::None); };
    // Script exit: the core's exit runs only once the core exists. The close is queued, so it
    // happens after the script returns to the event loop rather than inside the script call.
    RuntimeCore* exitCore = nullptr;  // the core is made below, after the stores it uses
    scriptHost.exit = [f, &exitCore](int mode) {
        if (exitCore) exitCore->ExitRuntime(mode);
        QMetaObject::invokeMethod(f, [f] { f->close(); }, Qt::QueuedConnection);
    };
    SetScriptEnv(&db, &scriptHost);
    SetScriptLimits(ReadScriptLimits(nd::IniFile(nd::SettingsFilePath(nd::ProgramPath()))));
    f->SetHotKeyHandler([&scripts](uint16_t key, bool shift, bool ctrl, bool alt) {
        scripts.OnHotKey(key, shift, ctrl, alt, nullptr);
    });
    // Same late binding as exitCore: storage-full reports that arrive before the core is built are
    // ignored.
    RuntimeCore* corePtr = nullptr;
    HistoryEnv historyEnv{folders.project, folders.data, &clock, {},
                          [&corePtr](int kind) {
                              if (corePtr) corePtr->OnStorageFull(kind);
                          },
                          [f](const nd::UString& t) { f->Message(kAppCaption, t, BoxIcon::None); }};
    const auto histories = MakeHistoryStores(db, [&db] { return db.GetAlarmCount(); }, historyEnv);
    stores.SetHistories(histories.get());
    scriptHost.histories = histories.get();
    // The history filters groups through the run's group tree.
    struct GroupContains final : IAlarmGroupContains {
        const CAlarmGroupTree& tree;
        explicit GroupContains(const CAlarmGroupTree& t) : tree(t) {}
        bool Contains(uint16_t outer, uint16_t inner) const override { return tree.Contains(outer, inner) != 0; }
    } groupContains(alarmGroups);
    histories->SetAlarmGroups(&groupContains);
    CPicManager picList;
    picList.Load(folders.project);
    PictureScripts picScripts;
    // Compiles from the text alone; the second argument is ignored.
    picScripts.compile = [](const nd::UString& text, int) { return CompileScript(text.c_str()); };
    picScripts.collectVars = [](const ScriptToken* t, std::vector<uint16_t>& v) { CollectScriptVars(t, v); };
    picScripts.varExists = [&db](int n) { return db.Valid(n); };
    picList.SetScripts(picScripts);
    picList.SetMessage([f, &res](int id, const nd::UString& name) {
        f->Message(kAppCaption, nd::CrtFormat(res.String(id).c_str(), name.c_str()), BoxIcon::None);
    });
    picList.SetWarning([&send](const nd::UString& t) { send(t, 2); });
    CPictureWindows pictures(f, picList);
    pictures.SetScriptRunner([](const ScriptToken* t, int trigger) { RunScript(t, trigger); });
    stores.pictures = &pictures;
    SystemPower power;
    // MainFrame is passed twice because it implements both ITimerHost and IRtMessages. The last
    // lambda lets the core hide the frame.
    RuntimeCore core({res, *f, *f, clock, stores, db, pictures, power, send, [f] { f->hide(); }}, folders, options);
    corePtr = &core;
    exitCore = &core;
    // 0 shows the picture, 1 hides it, and any other op closes it.
    scriptHost.picture = [&pictures](int op, const nd::UString& name) {
        if (op == 0) pictures.ShowPicture(name);
        else if (op == 1) pictures.HidePicture(name);
        else pictures.ClosePicture(name);
    };
    // Reports the pressed window only while a press is active, otherwise nullptr.
    pictures.SetPressedWindow([&core] { return core.Press().state ? core.Press().window : nullptr; });
    CFrameOperator frameOperator(core);
    histories->SetOperatorState(&frameOperator);
    picList.SetLanguage(&core.Languages());
    pictures.SetLanguage(&core.Languages());
    // Id 0 gives an empty title without a lookup.
    pictures.SetTitleText([&core](int32_t id) { return id ? core.Languages().GetText(uint32_t(id)) : nd::UString(); });
    // Each change rebuilds the registrations over the whole client area at the frame's current
    // size.
    pictures.SetChanged([&core, f] { core.RebuildRegistrations({0, 0, f->width(), f->height()}); });
    pictures.SetUncoveredHook([&core](const RtRect& former) { core.RedrawUncovered(former); });
    FrameDBHooks hooks;
    hooks.pictures = &pictures;
    hooks.script = &scripts;
    hooks.histories = histories.get();
    hooks.message = [f](const nd::UString& t) { f->Message(kAppCaption, t, BoxIcon::None); };
    hooks.language = [&core](nd::UStringView code) { core.SetLanguage(code); };
    hooks.log = [&send](const nd::UString& t, int level) { send(t, level); };
    hooks.alarms = &alarms;
    AlarmSinks& sinks = alarms.Sinks();
    sinks.addAlarm = [h = histories.get()](const AlarmRecord& r) { h->AddAlarm(r); };
    sinks.currentAlarms = [h = histories.get()] { return h->CurrentAlarms(); };
    sinks.smsSend = [&com](nd::UStringView device, nd::UStringView target, nd::UStringView text) {
        com.SmsSend(device, target, text);
    };
    sinks.currentUser = [&stores] { return stores.CurrentUser(); };
    sinks.userName = [&stores](int user) { return stores.UserName(user); };
    sinks.resText = [&res](int id) { return res.String(id); };
    sinks.langText = [&core](uint32_t id) { return core.Languages().GetText(id); };
    sinks.log = [&send](const nd::UString& t, int level) { send(t, level); };
    // The hooks are attached only after every field above is filled, so the first change notice
    // already reaches pictures, scripts, histories and alarms.
    db.SetHooks(&hooks);
    db.SetProjectDir(folders.project);
    db.SetClock(&clock);
    db.SetLanguageMgr(&core.Languages());
    db.SetTables(&core.Tables());
    f->SetCore(&core);
    // On failure the frame drops its core pointer before the frame is destroyed, then the failure
    // string is logged and the process ends with 1.
    if (!core.LoadProject()) {
        f->SetCore(nullptr);
        frame.reset();
        send(res.String(71), 3);
        return 1;
    }
    // The frame is shown before the start pictures open, which gives them a visible parent.
    f->show();
    core.OpenStartPictures();
    const int rc = app.exec();
    // Teardown runs in this order while every local object still exists: the pictures close, the
    // histories drop the operator state (frameOperator is destroyed before histories), the bitmap
    // library and core are unpublished, and the script environment is cleared.
    pictures.CloseAll();
    histories->SetOperatorState(nullptr);
    SetLiveBitmaps(nullptr);
    f->SetCore(nullptr);
    SetScriptEnv(nullptr, nullptr);
    return rc;
}
