/*
 * Loads the schedule library at run time and uses it to compile or un-password the project's
 * schedule file, and starts or notifies the separate schedule editor. SchdLibrary resolves four
 * entry points by name. TSchdBridge opens the library lazily on first use and copies a template
 * when the schedule file is missing. It opens the file through a scoped Handle, then turns the
 * library's output into a SchdCompileResult, which ScheduleStepMessages maps to compiler messages.
 * Process start, dialogs, the clock and the editor notification all go through SchdBridgeEnv
 * hooks. A replaceable global source supplies that env for the current project.
 */
#include "nd/script/run/schd_bridge.h"

#include <filesystem>
#include <system_error>

#include "NdSchdEx.h"
#include "nd/bstr.h"
#include "nd/datetime.h"
#include "nd/dynlib.h"
#include "nd/files.h"
#include "nd/ipc/channel.h"
#include "nd/process.h"
#include "nd/ui/msgbox.h"

namespace nd::script {

// The loaded library and the four entry points resolved from it; the pointers are null until Open
// succeeds.
struct SchdLibrary::Impl {
    DynLib lib;
    decltype(&::NdSchdCreate) create = nullptr;
    decltype(&::NdSchdClose) close = nullptr;
    decltype(&::NdSchdCompile) compile = nullptr;
    decltype(&::NdSchdChangePass) changePass = nullptr;
};

SchdLibrary::SchdLibrary() : impl_(std::make_unique<Impl>()) {}
SchdLibrary::~SchdLibrary() = default;

// A library that loads but lacks any one of the four symbols is closed again, so IsOpen stays
// false and a later Open can retry.
bool SchdLibrary::Open(const std::string& path, std::string& error) {
    Impl& i = *impl_;
    if (!i.lib.OpenLibrary(path, error)) return false;
    i.create = reinterpret_cast<decltype(i.create)>(i.lib.Symbol("NdSchdCreate"));
    i.close = reinterpret_cast<decltype(i.close)>(i.lib.Symbol("NdSchdClose"));
    i.compile = reinterpret_cast<decltype(i.compile)>(i.lib.Symbol("NdSchdCompile"));
    i.changePass = reinterpret_cast<decltype(i.changePass)>(i.lib.Symbol("NdSchdChangePass"));
    if (i.create && i.close && i.compile && i.changePass) return true;
    error = path + ": not a schedule library";
    i.lib.Close();
    return false;
}

bool SchdLibrary::IsOpen() const { return impl_->lib.IsOpen(); }
// Create, Close, Compile and ChangePass call the resolved pointers without checking them, so they
// need a successful Open first.
void* SchdLibrary::Create(const UString& path) const { return impl_->create(path.c_str()); }
void SchdLibrary::Close(void* handle) const { impl_->close(handle); }

UString SchdLibrary::Compile(void* handle) const {
    // The library returns an allocated string: it is copied by its NdSysStringLen length and then
    // released with NdSysFreeString. A null result gives empty text.
    char16_t* s = impl_->compile(handle);
    UString text = s ? UString(s, NdSysStringLen(s)) : UString();
    NdSysFreeString(s);
    return text;
}

bool SchdLibrary::ChangePass(void* handle, double stamp, const UString& password) const {
    // Only a return value of exactly 1 counts as success.
    return impl_->changePass(handle, stamp, password.c_str()) == 1;
}

namespace {

// CR and LF each end a piece, and empty pieces are dropped, so "a\r\nb\r\n" gives {"a", "b"} and a
// blank result gives no lines at all.
std::vector<UString> SplitLines(const UString& text) {
    std::vector<UString> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find_first_of(u"\r\n", from);
        if (end == UString::npos) end = text.size();
        if (end > from) lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// An open schedule, closed on every way out.
class Handle {
public:
    Handle(const SchdLibrary& lib, const UString& path) : lib_(lib), h_(lib.Create(path)) {}
    ~Handle() {
        if (h_) lib_.Close(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void* get() const { return h_; }

private:
    const SchdLibrary& lib_;
    void* h_;
};

}  // namespace

TSchdBridge::TSchdBridge(SchdBridgeEnv env) : env_(std::move(env)) {
    // Hooks left empty get the real clock and the real compile request, so the env built by
    // DefaultSchdEnv works as it is.
    if (!env_.now) env_.now = [] { return NowDateTime(); };
    if (!env_.notifyEditor) env_.notifyEditor = [] { return PostSchdCompileRequest(); };
}

TSchdBridge::~TSchdBridge() = default;

// The result is ignored by the callers; a failed copy shows up later as an unreadable schedule.
bool TSchdBridge::EnsureScheduleFile() const {
    const std::string target = ScheduleFile();
    if (FileExists(target)) return true;
    std::error_code ec;
    // copy_options::none fails on an existing target: a file that appeared meanwhile stays.
    return std::filesystem::copy_file(JoinPath(env_.appDir, kSchdTemplate), target, std::filesystem::copy_options::none, ec);
}

bool TSchdBridge::Library(std::string& why) {
    // Once the library is open it is reused. A failed open is tried again on the next call.
    return lib_.IsOpen() || lib_.Open(JoinPath(env_.appDir, kSchdLibrary), why);
}

void TSchdBridge::StartSchdEditor() {
    // The list path is a plain concatenation, so projectDir must end with a separator.
    if (env_.writeScriptList) env_.writeScriptList(env_.projectDir + kSchdScriptList);
    EnsureScheduleFile();
    if (env_.start) env_.start({JoinPath(env_.appDir, kSchdEditorProgram), "-l", ScheduleFile()});
}

SchdCompileResult TSchdBridge::CompileSchedule(const std::string& copyTo) {
    SchdCompileResult r;
    if (env_.writeScriptList) env_.writeScriptList(env_.projectDir + kSchdScriptList);
    EnsureScheduleFile();
    std::string why;
    if (!Library(why)) {
        r.state = SchdCompileResult::NoLibrary;
        r.errors.push_back(FromUtf8(why));
        return r;
    }
    UString text;
    {
        Handle h(lib_, FromUtf8(ScheduleFile()));
        if (!h.get()) {
            r.state = SchdCompileResult::Unreadable;
            r.errors.push_back(FromUtf8(ScheduleFile()));
            return r;
        }
        text = lib_.Compile(h.get());
    }
    // Each non-empty line of the compile output is one error, so any output at all means a failed
    // compile.
    r.errors = SplitLines(text);
    if (!r.errors.empty()) {
        r.state = SchdCompileResult::Failed;
        // On failure the editor is started on the schedule file and then asked to compile, so the
        // user sees the errors there. The copy is skipped.
        StartSchdEditor();
        NotifySchdEditorCompile();
        return r;
    }
    // On success the state keeps its initial value. The copy overwrites an existing target, and a
    // failed copy leaves copied false without changing the state.
    if (!copyTo.empty()) {
        r.copyTo = copyTo;
        std::error_code ec;
        r.copied = std::filesystem::copy_file(ScheduleFile(), copyTo, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return r;
}

// Without a notify hook this returns false.
bool TSchdBridge::NotifySchdEditorCompile() { return env_.notifyEditor && env_.notifyEditor(); }

bool TSchdBridge::ClearSchdPassword() {
    // With no askYesNo hook the password is cleared without asking.
    if (env_.askYesNo && !env_.askYesNo(u"确定要清除排程密码吗?")) return false;
    EnsureScheduleFile();
    std::string why;
    if (!Library(why)) {
        if (env_.showError) env_.showError(u"无法加载排程库: " + FromUtf8(why));
        return false;
    }
    bool done = false;
    {
        Handle h(lib_, FromUtf8(ScheduleFile()));
        if (!h.get()) {
            if (env_.showError) env_.showError(u"排程文件错误!\n" + FromUtf8(ScheduleFile()));
            return false;
        }
        // The current time is passed as the stamp with an empty password. If the library refuses
        // the stamp, the result is false and the error message is shown.
        done = lib_.ChangePass(h.get(), env_.now(), UString());
    }
    if (done) {
        if (env_.showInfo) env_.showInfo(u"排程密码已清除");
    } else if (env_.showError) {
        env_.showError(u"排程密码未能清除");
    }
    return done;
}

std::vector<TCompileMsg> ScheduleStepMessages(const SchdCompileResult& r) {
    auto msg = [](int32_t level, UString text, UString owner = {}, UString detail = {}) {
        TCompileMsg m;
        m.Level = level;
        m.Category = ccCompiler;
        m.Text = std::move(text);
        m.Owner = std::move(owner);
        m.Detail = std::move(detail);
        return m;
    };
    std::vector<TCompileMsg> out;
    switch (r.state) {
        case SchdCompileResult::Compiled:
            out.push_back(msg(clInfo, u"排程管理器编译完成"));
            // A clean compile whose copy failed gives two messages: the info line, then an error
            // with the target path as detail.
            if (!r.copyTo.empty() && !r.copied) out.push_back(msg(clError, u"无法写入文件", {}, FromUtf8(r.copyTo)));
            break;
        case SchdCompileResult::Failed:
            out.push_back(msg(clError, u"排程管理器编译失败"));
            // Each error line becomes its own message with the same owner, so two bad lines give
            // three messages in all.
            for (const UString& e : r.errors) out.push_back(msg(clError, e, u"排程错误信息"));
            break;
        case SchdCompileResult::Unreadable:
            out.push_back(msg(clError, u"排程文件错误!", {}, r.errors.empty() ? UString() : r.errors.front()));
            break;
        case SchdCompileResult::NoLibrary:
            out.push_back(msg(clError, u"无法加载排程库", {}, r.errors.empty() ? UString() : r.errors.front()));
            break;
    }
    return out;
}

SchdBridgeEnv DefaultSchdEnv(std::string projectDir, std::string appDir,
                             std::function<bool(const std::string& path)> writeScriptList) {
    SchdBridgeEnv env;
    env.projectDir = std::move(projectDir);
    env.appDir = std::move(appDir);
    env.writeScriptList = std::move(writeScriptList);
    // now and notifyEditor are left empty on purpose so the TSchdBridge constructor fills in their
    // defaults.
    env.start = [](const std::vector<std::string>& argv) { return StartProgram(argv).has_value(); };
    env.showError = [](const UString& t) { ui::ShowError(t); };
    env.showInfo = [](const UString& t) { ui::ShowInfo(t); };
    env.askYesNo = [](const UString& t) { return ui::AskYesNo(t); };
    return env;
}

namespace {
SchdEnvSource& EnvSource() {
    static SchdEnvSource s;
    return s;
}
}  // namespace

SchdEnvSource SetSchdEnvSource(SchdEnvSource source) {
    // The previous source is returned so a caller can put it back later.
    SchdEnvSource old = std::move(EnvSource());
    EnvSource() = std::move(source);
    return old;
}

// Empty when no source is installed or the source itself yields nothing.
std::optional<SchdBridgeEnv> ProjectSchdEnv() { return EnvSource() ? EnvSource()() : std::nullopt; }

void StartProjectSchdEditor() {
    // A temporary bridge is enough, since starting the editor keeps no state.
    if (auto env = ProjectSchdEnv()) TSchdBridge(std::move(*env)).StartSchdEditor();
}

bool PostSchdCompileRequest() {
    // The request is one WM_SCHD_COMPILE record sent to the schedule editor's window class, with a
    // 500 ms limit. Only a Sent result counts, so with no listener this returns false.
    return ipc::PostRecord(kSchdEditorClass, {WM_SCHD_COMPILE, 0, 0}, std::chrono::milliseconds(500)) ==
           ipc::SendResult::Sent;
}

}  // namespace nd::script
