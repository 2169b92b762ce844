/*
 * Drives a full project compile. Compile first checks that the runtime is closed, saves pending
 * edits and recreates the output folder. It then runs each manager's compile step in a fixed
 * order, through a wrapper that turns exceptions into fatal messages and keeps the output alive.
 * The helpers turn data-manager messages and dictionary text registrations into compile-manager
 * calls, copy files into the output folder and post each step's result. The dictionary's message
 * and language sinks, and the shared checker's dictionary, are set only while the steps run. The
 * final error count alone decides success; on failure the output folder is deleted.
 */
#include "nd/compile/ProjectCompile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <set>
#include <thread>

#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/AlmSMS.h"
#include "nd/alarms/NltMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/namedmutex.h"
#include "nd/numtext.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/app_script.h"
#include "nd/script/expchk.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/helpers.h"

namespace nd::compile {

namespace {

namespace fs = std::filesystem;
using script::TCompileMgr;
using script::TCompileMsg;

// Checked only when no runtimeRunning hook is supplied.
constexpr const char* kRuntimeMutex = "_NORDALUNE_SINGLE_INSTANCE_";
// Loops over every variable keep the output alive this often.
constexpr int kItemsPerKeepAlive = 1000;

// Owner and detail default to empty, and the category defaults to the compiler.
void Post(TCompileMgr& mgr, int level, const UString& text, int category = script::ccCompiler,
          const UString& owner = {}, const UString& detail = {}) {
    TCompileMsg m;
    m.Level = level;
    m.Category = category;
    m.Owner = owner;
    m.Detail = detail;
    m.Text = text;
    mgr.AddMsg(m);
}

// OutputDir is kept as a UString in the options and is converted here for file calls.
std::string OutDir(const TCompileMgr& mgr) { return PathFromU(mgr.Options().OutputDir); }
// Empty when there is no project object.
std::string PrjDir(const CompileContext& ctx) { return ctx.src.prj ? ctx.src.prj->PrjDir : std::string(); }

// The data managers' messages, as compile messages: an item's position becomes Ref and
// "ID=" its number.
class DataMsgs final : public ICompileMsgs {
public:
    explicit DataMsgs(TCompileMgr& mgr) : mgr_(mgr) {}
    // An item index takes precedence over a variable index. Index 4 gives Ref 4 and detail ID=5,
    // so the number shown is one-based. When both are negative, Ref and Detail keep their
    // defaults.
    void AddCompileMsg(const nd::TCompileMsg& d) override {
        TCompileMsg m;
        m.Level = d.level;
        m.Category = d.category;
        m.Owner = d.title;
        m.Text = d.text;
        if (d.index >= 0) {
            m.Ref = d.index;
            m.Detail = u"ID=" + IntToText(int64_t(d.index) + 1);
        } else if (d.varIndex >= 0) {
            m.Ref = d.varIndex;
            m.Detail = d.varName;
        }
        mgr_.AddMsg(m);
    }

private:
    TCompileMgr& mgr_;
};

// The dictionary registers its comments and texts with the project's language table; a
// large dictionary registers thousands in one step, so the output is kept alive meanwhile.
class DictLanguage final : public ILanguageTable {
public:
    DictLanguage(shell::TLanguageMgr& lang, TCompileMgr& mgr) : lang_(lang), mgr_(mgr) {}
    // The id starts at 0 and is assigned by the language manager. The 1000th, 2000th and later
    // calls also keep the output alive.
    int32_t RegisterString(const UString& text, const UString& owner) override {
        int32_t id = 0;
        lang_.RegisterString(id, text, owner);
        if (++count_ % kItemsPerKeepAlive == 0) mgr_.KeepAlive();
        return id;
    }

private:
    shell::TLanguageMgr& lang_;
    TCompileMgr& mgr_;
    int count_ = 0;
};

// A copy into the output folder: a missing source is the caller's business; a source that
// exists but could not be copied is an error.
enum class CopyResult { Copied, Missing, Failed };
CopyResult CopyIn(const std::string& from, const std::string& to) {
    std::error_code ec;
    // An error while testing existence is treated as a missing source.
    if (!fs::exists(fs::u8path(from), ec)) return CopyResult::Missing;
    // Overwrites any file of the same name left in the output folder.
    fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing, ec);
    return ec ? CopyResult::Failed : CopyResult::Copied;
}

// Also used for files that are written rather than copied.
void ReportFailedCopy(TCompileMgr& mgr, const std::string& to) {
    Post(mgr, script::clError, u"写入文件失败:[" + FromUtf8(to) + u"]");
}

// A copy the runtime can do without: missing is one information line.
void CopyOptional(TCompileMgr& mgr, const std::string& from, const std::string& to, const char16_t* missing) {
    switch (CopyIn(from, to)) {
        case CopyResult::Copied: break;
        case CopyResult::Missing: Post(mgr, script::clInfo, missing); break;
        case CopyResult::Failed: ReportFailedCopy(mgr, to); break;
    }
}

// Returns true after posting an error naming the manager, and callers skip their step. Returns
// false when the manager exists.
bool Missing(TCompileMgr& mgr, const void* manager, const char16_t* name) {
    if (manager) return false;
    Post(mgr, script::clError, UString(name) + u"不可用");
    return true;
}

// Pads to two digits: 5 becomes 05 and 42 stays 42. Longer values such as 125 stay unchanged.
UString Two(int64_t v) {
    UString s = IntToText(v);
    return s.size() < 2 ? u"0" + s : s;
}

void CompileSchedule(TCompileMgr& mgr, CompileContext& ctx) {
    const std::string prj = PrjDir(ctx);
    ScheduleResult r;
    // Without the hook, r keeps its default-constructed kind.
    if (ctx.hooks.compileSchedule) r = ctx.hooks.compileSchedule(prj);
    switch (r.kind) {
        case ScheduleResult::NotAvailable:
            Post(mgr, script::clInfo, u"排程管理器不可用，未编译排程");
            break;
        case ScheduleResult::Unreadable:
            Post(mgr, script::clError, u"排程文件无法读取");
            break;
        case ScheduleResult::Compiled: {
            Post(mgr, script::clInfo, u"排程管理器编译完成");
            const std::string to = JoinPath(OutDir(mgr), "AppSchedule.schd");
            // Unlike CopyOptional, a missing schedule file also counts as a failed write here.
            if (CopyIn(JoinPath(prj, "AppSchedule.schd"), to) != CopyResult::Copied) ReportFailedCopy(mgr, to);
            break;
        }
        case ScheduleResult::Failed:
            Post(mgr, script::clError, u"排程管理器编译失败");
            // Splits the error text into lines, drops a trailing carriage return and skips blank
            // lines. For example, a\r\nb\n posts a and b.
            for (UString line : Split(r.errors, u'\n')) {
                if (!line.empty() && line.back() == u'\r') line.pop_back();
                if (!line.empty()) Post(mgr, script::clError, line, script::ccCompiler, u"排程错误信息");
            }
            if (ctx.hooks.showScheduleErrors) ctx.hooks.showScheduleErrors();
            break;
    }
}

void CompileUsers(TCompileMgr& mgr, CompileContext& ctx) {
    if (Missing(mgr, ctx.src.users, u"用户管理器")) return;
    // Runs the user manager's own checks before the compiled file is written.
    ctx.src.users->Check();
    const std::string path = JoinPath(OutDir(mgr), "users.dat");
    if (ctx.src.users->WriteCompiled(path)) Post(mgr, script::clInfo, u"用户管理器编译完成");
    else ReportFailedCopy(mgr, path);
}

void CompileProjectFile(TCompileMgr& mgr, CompileContext& ctx) {
    if (Missing(mgr, ctx.src.prj, u"工程")) return;
    // A failed save is reported, but the copy below still uses whatever file is on disk.
    if (!ctx.src.prj->SavePrjFile()) Post(mgr, script::clError, u"工程文件保存失败");
    const std::string to = JoinPath(OutDir(mgr), shell::kPrjFileName);
    if (CopyIn(ctx.src.prj->PrjFilePath(), to) != CopyResult::Copied) ReportFailedCopy(mgr, to);
}

// Pictures are saved first. Of the slots, only devices, dictionary, IO configuration and alarm
// groups are saved, and only when modified.
void SaveBeforeCompile(CompileContext& ctx) {
    if (ctx.src.pictures) ctx.src.pictures->SaveAll();
    if (!ctx.src.prj) return;
    for (int s : {shell::psDevices, shell::psDict, shell::psIOCfg, shell::psAlmGroups})
        if (ctx.src.prj->Slot(s).IsModified()) ctx.src.prj->Slot(s).Save();
}

// Local wall-clock time as HH:MM:SS, via the POSIX localtime_r.
UString NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Two(tm.tm_hour) + u":" + Two(tm.tm_min) + u":" + Two(tm.tm_sec);
}

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

UString FormatCompileTime(int64_t ms) {
    // Truncates to whole seconds, then adds one, so a partial second counts as a full one. 61500
    // ms gives 62 s, shown as minutes 01 and seconds 02. Negative input counts as 0, which shows
    // as one second.
    const int64_t s = (ms < 0 ? 0 : ms / 1000) + 1;
    return Two(s / 60) + u"分" + Two(s % 60) + u"秒";
}

bool CheckRuntimeClosed(CompileContext& ctx) {
    // A runtimeRunning hook replaces the named-mutex check.
    const bool running = ctx.hooks.runtimeRunning ? ctx.hooks.runtimeRunning() : NamedMutexExists(kRuntimeMutex);
    if (!running) return true;
    const UString text = u"请检查运行系统是否已经关闭。如果还在运行，请手工关闭运行系统，然后重新启动编译";
    if (ctx.hooks.showInfo) ctx.hooks.showInfo(text);
    else std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    return false;
}

// Tries to delete the output folder up to three times, with 200 ms pauses in between. It gives up
// without creating anything if the folder stays.
bool PrepareOutputFolders(TCompileMgr& mgr, CompileContext& ctx) {
    const std::string out = OutDir(mgr), prj = PrjDir(ctx);
    auto remove = [&] {
        return ctx.hooks.deleteDirectory ? ctx.hooks.deleteDirectory(out, prj) : shell::DeleteDirectory(out, prj);
    };
    bool gone = remove();
    for (int tries = 1; !gone && tries < 3; ++tries) {
        if (ctx.hooks.sleepMs) ctx.hooks.sleepMs(200);
        else std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gone = remove();
    }
    if (!gone) return false;
    std::error_code ec;
    // Creation errors are ignored here. Success is judged only by the output folder existing
    // afterwards, and create_directory does not create missing parents.
    fs::create_directory(fs::u8path(out), ec);
    fs::create_directory(fs::u8path(PathFromU(mgr.Options().RuntimeDataDir)), ec);
    return fs::is_directory(fs::u8path(out), ec);
}

// Routes the IO manager's messages through a local sink, which is detached before return because
// it dies with this call.
bool CompileIOVars(TCompileMgr& mgr, CompileContext& ctx) {
    TIOCfgMgr* io = ctx.src.io;
    if (Missing(mgr, io, u"IO变量管理器")) return false;
    DataMsgs msgs(mgr);
    io->SetCompileMsgs(&msgs);
    io->SetNltNames(ctx.src.nlt);
    // The existing comment's sort effect is why the filter is set before checking and writing.
    io->SetDeviceFilter(u"");  // sorts on the first column
    // Each part runs over every IO variable: the output is kept alive between them.
    mgr.KeepAlive();
    bool ok = io->CheckCompile();
    mgr.KeepAlive();
    for (int i = 0; i < io->Count(); ++i) {
        // Keeps the output alive at i = 999, 1999 and so on.
        if (i % kItemsPerKeepAlive == kItemsPerKeepAlive - 1) mgr.KeepAlive();
        const DictIOCfg& item = *io->Item(i);
        // Only conversion type 2 is checked against the nonlinear tables.
        if (item.Conv != 2) continue;
        const alarms::TNonLinerTable* t = ctx.src.nlt ? ctx.src.nlt->Find(item.NltName) : nullptr;
        nd::TCompileMsg m;
        m.level = 3, m.category = script::ccIoVars, m.title = u"(IO变量)", m.index = i;
        // A missing table is reported, and so is a one-way table on a variable whose low RW bits
        // are not 1. These messages do not change the returned result.
        if (!t) m.text = u"找不到关联的非线性表:" + item.NltName;
        else if (!t->isBidir && (item.RW & 0xF) != 1) m.text = u"只有只读变量才能关联单向转换的非线性表";
        else continue;
        msgs.AddCompileMsg(m);
    }
    mgr.KeepAlive();
    const std::string path = JoinPath(OutDir(mgr), "VarIO.dat");
    // The file is written only when CheckCompile passed. A failed check or a failed write both
    // post the failure line.
    if (ok && io->WriteCompiled(FromUtf8(path))) {
        Post(mgr, script::clInfo, u"数据词典管理器编译完成", script::ccIoVars, u"(IO变量)");
    } else {
        Post(mgr, script::clError, u"数据词典管理器编译失败", script::ccIoVars, u"(IO变量)");
        ok = false;
    }
    mgr.KeepAlive();
    // Saved after compiling, so changes made during the compile reach the project file.
    if (io->IsModified()) {
        io->Save();  // the whole IO table written as XML
        mgr.KeepAlive();
    }
    io->SetCompileMsgs(nullptr);
    return ok;
}

bool CompileNltTables(TCompileMgr& mgr, CompileContext& ctx) {
    if (Missing(mgr, ctx.src.nlt, u"非线性表管理器")) return false;
    // Its own step numbers the tables from 100, checks their points and posts its result.
    return ctx.src.nlt->Compile(OutDir(mgr));
}

// Every group's control expression must parse as numeric, and its usage is posted only when it
// does. Every recorded variable must exist in the dictionary and be recorded at most once across
// all groups.
bool CompileDataLog(TCompileMgr& mgr, CompileContext& ctx) {
    alarms::TVarLogMgr* logs = ctx.src.varLogs;
    if (Missing(mgr, logs, u"数据记录管理器")) return false;
    bool ok = logs->Check();
    script::TExpChk chk(ctx.src.dict ? &ctx.src.dict->AsScriptDictionary() : nullptr);
    // Shared across groups: a variable in groups A and B gets a duplicate error owned by B.
    std::set<int> logged;
    for (const auto& g : logs->Items()) {
        auto post = [&](const UString& detail, const UString& text) {
            Post(mgr, script::clError, text, script::ccDataRecords, g->Name, detail);
            ok = false;
        };
        script::TVarUsageMsg use;
        use.Kind = script::vukDataRecord;
        use.Owner = g->Name;
        const UString ctrl = g->Ctrl.GetExpression();
        if (!ctrl.empty()) {
            int32_t s = 0, e = 0;
            if (script::TExpChk::CheckNumExpr(chk, ctrl, s, e) == 0) {
                use.Detail = u"控制表达式", use.Sub = 1;
                mgr.PostScriptVarUsage(chk, ctrl, use);
            } else {
                post(u"控制表达式", u"语法错误");
            }
        }
        use.Detail = u"记录变量", use.Sub = 2;
        for (const UString& name : g->Vars) {
            // Without a dictionary, every recorded variable is reported as not found.
            const int pos = ctx.src.dict ? ctx.src.dict->IndexOfName(name) : -1;
            if (pos < 0) post(u"记录变量", u"找不到变量: " + name);
            else if (!logged.insert(pos).second) post(u"记录变量", u"同一变量不可以记录多次: " + name);
            else use.Var = pos, mgr.PostVarUsage(use);
        }
    }
    const std::string path = JoinPath(OutDir(mgr), "VarLogs.dat");
    std::error_code ec;
    // The old file is removed first, so a failed compile leaves no stale file behind. A removal
    // error is ignored.
    fs::remove(fs::u8path(path), ec);
    if (ok && !logs->WriteCompiled(path)) {
        ReportFailedCopy(mgr, path);
        ok = false;
    }
    // The result line's level follows the outcome: info on success, error on failure.
    Post(mgr, ok ? script::clInfo : script::clError, ok ? u"数据记录编译成功" : u"数据记录编译失败",
         script::ccDataRecords);
    return ok;
}

// Writes an index with a fixed 8-byte header, next image id 1 and count 0, plus an empty library
// file. Each failed write is reported and makes the result false.
bool CompileImageLib(TCompileMgr& mgr, CompileContext& ctx) {
    // No bitmap library yet: the runtime gets an empty one, which it loads.
    const std::string out = OutDir(mgr);
    ByteWriter w;
    w.Bytes("BMIDX10", 8);
    w.I32(1);  // next image id
    w.I32(0);  // count
    bool ok = true;
    // take() hands the index bytes to the first entry.
    for (const auto& [name, bytes] : {std::pair<const char*, std::vector<uint8_t>>{"BmpIndex.dat", w.take()},
                                      std::pair<const char*, std::vector<uint8_t>>{"BmpLib.dat", {}}}) {
        const std::string path = JoinPath(out, name);
        if (!WriteWholeFile(ResolveForCreate(path), bytes)) ReportFailedCopy(mgr, path), ok = false;
    }
    Post(mgr, script::clInfo, u"图片库尚未提供，已写入空的图片库", script::ccBitmaps);
    // Source and target names differ in letter case, and a missing source only posts an info line.
    CopyOptional(mgr, JoinPath(PrjDir(ctx), "IMPLib.dat"), JoinPath(out, "ImpLib.dat"), u"工程没有IMPLib.dat");
    Post(mgr, script::clInfo, u"图片管理器编译完成", script::ccBitmaps);
    return ok;
}

bool Compile(TCompileMgr& mgr, CompileContext& ctx) {
    if (!CheckRuntimeClosed(ctx)) return false;
    auto now = [&] { return ctx.hooks.clockMs ? ctx.hooks.clockMs() : SteadyMs(); };
    // Clearing first means the counts at the end cover only this run.
    mgr.ClearMessages();
    mgr.ResetObjectId();
    script::ScriptDictionary* scriptDict = ctx.src.dict ? &ctx.src.dict->AsScriptDictionary() : nullptr;
    mgr.SetDictionary(scriptDict);
    // The save happens before the start time is read, so it is not in the reported duration.
    SaveBeforeCompile(ctx);
    const int64_t start = now();
    Post(mgr, script::clSystem, u"工程编译器启动，时间" + (ctx.hooks.timeOfDay ? ctx.hooks.timeOfDay() : NowText()));
    const std::string prj = PrjDir(ctx);
    // Plain concatenation: a project folder /p/ gives /p/RunTime and /p/RunTimeData/.
    mgr.Options().OutputDir = FromUtf8(prj + "RunTime");
    mgr.Options().RuntimeDataDir = FromUtf8(prj + "RunTimeData/");
    const std::string out = OutDir(mgr);
    // On failure no step runs and the shared checker is left untouched.
    if (!PrepareOutputFolders(mgr, ctx)) {
        Post(mgr, script::clFatal, u"无法生成编译输出文件，关键输出文件被占用，请检查文件夹 " + mgr.Options().OutputDir);
        Post(mgr, script::clSystem, u"编译失败！");
        return false;
    }
    Post(mgr, script::clInfo, u"成功创建输出目录: " + mgr.Options().OutputDir);
    mgr.KeepAlive();

    // The managers that check through the shared checker see the project's variables.
    script::GlobalExpChk().SetDictionary(scriptDict);
    DataMsgs dataMsgs(mgr);
    std::unique_ptr<DictLanguage> dictLang;
    // The language table is set only when both the dictionary and the language manager exist;
    // otherwise it is null.
    if (ctx.src.dict) {
        ctx.src.dict->SetCompileMsgs(&dataMsgs);
        if (ctx.src.languages) dictLang = std::make_unique<DictLanguage>(*ctx.src.languages, mgr);
        ctx.src.dict->SetLanguageTable(dictLang.get());
    }
    // A step that throws is reported by name; the others still run, and the error count
    // then deletes the half-written folder.
    auto step = [&](const char16_t* name, auto&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            Post(mgr, script::clFatal, UString(u"编译步骤[") + name + u"]发生异常: " + FromUtf8(e.what()));
        } catch (...) {
            Post(mgr, script::clFatal, UString(u"编译步骤[") + name + u"]发生异常");
        }
        mgr.KeepAlive();
    };
    // The language manager opens here and closes in the second language step after the pictures.
    // The steps in between register texts with it through the dictionary and picture registries.
    step(u"语言", [&] {
        if (!Missing(mgr, ctx.src.languages, u"语言管理器")) ctx.src.languages->CompileBegin();
    });
    step(u"设备", [&] {
        // The output path gets a trailing slash for the device manager, and its messages go
        // through the data sink.
        if (!Missing(mgr, ctx.src.devices, u"设备管理器")) ctx.src.devices->Compile(FromUtf8(out + "/"), &dataMsgs);
    });
    // The dictionary begins here and ends in the last step.
    step(u"数据词典", [&] {
        if (!Missing(mgr, ctx.src.dict, u"数据词典管理器")) ctx.src.dict->CompileBegin();
    });
    step(u"IO变量", [&] { CompileIOVars(mgr, ctx); });
    step(u"非线性表", [&] { CompileNltTables(mgr, ctx); });
    step(u"报警", [&] {
        if (!Missing(mgr, ctx.src.alarms, u"报警管理器")) ctx.src.alarms->Compile(out);
    });
    step(u"系统脚本", [&] {
        if (!Missing(mgr, ctx.src.scripts, u"系统脚本管理器")) ctx.src.scripts->Compile(out);
    });
    step(u"排程", [&] { CompileSchedule(mgr, ctx); });
    step(u"配方", [&] {
        if (!Missing(mgr, ctx.src.recipes, u"配方管理器")) ctx.src.recipes->Compile();
    });
    step(u"数据记录", [&] { CompileDataLog(mgr, ctx); });
    step(u"用户", [&] { CompileUsers(mgr, ctx); });
    // Defaults are filled before the project file is saved and copied in the next step. Pictures
    // compiled later also read their date formats from these entries.
    step(u"日期格式", [&] {
        if (ctx.src.prj) ctx.src.prj->LangDateFmt.FillDefaults();
    });
    step(u"工程文件", [&] { CompileProjectFile(mgr, ctx); });
    step(u"画面", [&] { CompilePictures(mgr, ctx); });
    step(u"语言", [&] {
        // A failed close is reported as a failed write of the language file.
        if (ctx.src.languages && !ctx.src.languages->CompileEnd(out))
            ReportFailedCopy(mgr, JoinPath(out, "MultiLang.dat"));
    });
    step(u"图片库", [&] { CompileImageLib(mgr, ctx); });
    step(u"报警发送", [&] {
        // Rules that would send nothing at run time are warned about before the copy.
        if (ctx.src.prj) alarms::CheckAlarmSendForCompile(prj, ctx.src.devices, ctx.src.prj->AlmGroups(), &mgr);
        CopyOptional(mgr, JoinPath(prj, "AlarmSend.xml"), JoinPath(out, "AlarmSend.xml"), u"工程没有AlarmSend.xml");
    });
    step(u"变量引用", [&] {
        if (ctx.hooks.buildVarRefTree) ctx.hooks.buildVarRefTree(mgr);
    });
    step(u"数据词典", [&] {
        if (ctx.src.dict) ctx.src.dict->CompileEnd(out);
    });
    // Both sinks are locals of this call, so the dictionary must drop them here.
    if (ctx.src.dict) ctx.src.dict->SetCompileMsgs(nullptr), ctx.src.dict->SetLanguageTable(nullptr);
    script::GlobalExpChk().SetDictionary(nullptr);

    // Warnings never fail the compile; only errors do.
    const int errors = mgr.ErrorCount(), warnings = mgr.WarningCount();
    const UString head = u"编译完成，总计" + IntToText(errors) + u"个错误, " + IntToText(warnings) + u"个警告, 耗时";
    Post(mgr, script::clSystem, head + FormatCompileTime(now() - start));
    bool ok = errors == 0;
    if (!ok) {
        Post(mgr, script::clSystem, u"编译失败！");
        // The half-written output is deleted. A failure to delete it is posted after the summary
        // line, so it is not in the counts shown there.
        const bool gone =
            ctx.hooks.deleteDirectory ? ctx.hooks.deleteDirectory(out, prj) : shell::DeleteDirectory(out, prj);
        if (!gone) Post(mgr, script::clFatal, u"无法删除编译输出目录 " + mgr.Options().OutputDir);
    } else {
        Post(mgr, script::clSystem, u"编译成功！");
    }
    mgr.KeepAlive();
    // All pictures are saved again after the run, whatever the result.
    if (ctx.src.pictures) ctx.src.pictures->SaveAll();
    return ok;
}

}  // namespace nd::compile
