/*
 * Editor-wide routines behind a replaceable host. PrjHost returns the IPrjHost installed with
 * SetPrjHost, or a default-constructed one when none is set. The routines drive the window
 * caption, the skin, catalogue loading at start-up and the ordered shutdown in ExitEditor.
 * LoadCatalogues shows an error and ends the application when a required catalogue fails to load.
 * ExitEditor keeps releasing resources after a failed step and reports a single error at the end.
 */
#include "nd/shell/routines.h"

#include <cstdlib>

#include "nd/files.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/messages.h"
#include "nd/ui/msgbox.h"
#include "steps.h"
#include "nd/ui/msgtext.h"

namespace nd::shell {

namespace {

IPrjHost gNoHost;
IPrjHost* gHost = &gNoHost;

// A catalogue the editor cannot run without.
void CatalogueFailed(const char16_t* text) {
    ui::ShowError(text);
    EndApplication(EXIT_FAILURE);
}

}  // namespace

IPrjHost& PrjHost() { return *gHost; }
IPrjHost* SetPrjHost(IPrjHost* host) {
    // The default host is reported as nullptr, and SetPrjHost(nullptr) installs the default again,
    // so passing the returned value back restores the earlier state.
    IPrjHost* old = gHost == &gNoHost ? nullptr : gHost;
    gHost = host ? host : &gNoHost;
    return old;
}

script::TRuntimeFuncMgr& RuntimeFuncMgr() {
    static script::TRuntimeFuncMgr m;
    return m;
}

void SetMainCaption() {
    // PrjInstance is preferred over CurPrj. With neither set, the caption ends with the separator
    // alone.
    const TNdPrjClass* prj = PrjInstance ? PrjInstance : CurPrj;
    PrjHost().SetCaption(ui::Sc(ui::ScId::APP_Name) + u"--" + (prj ? prj->BasicOpt.PrjName : UString()));
}

bool IsProjectModified() {
    if (!CurPrj) return false;
    return CurPrj->Pictures().IsModified() || CurPrj->Slot(psDict).IsModified() || CurPrj->Slot(psIOCfg).IsModified();
}

void ApplySkin() {
    const UString name = CurSkinName();
    // The stored skin name is written back only when the host reports that it applied the skin.
    if (PrjHost().ApplySkin(name)) SetCurSkinName(name);
}

void LoadCatalogues() {
    IPrjHost& host = PrjHost();
    ApplySkin();
    host.SyncEnvOptionsForm();
    host.LoadGraphicLibraries();
    host.LoadProtocols(JoinPath(AppDir(), "Drivers"));
    // Special functions are loaded first, then parameter controls, then the runtime function
    // catalogue. The first failure shows its text and stops the loading.
    if (!host.LoadSpecialFunctions()) return CatalogueFailed(u"特殊功能管理器初始化错误!");
    if (!host.LoadParamControls()) return CatalogueFailed(u"参数化元件管理器初始化错误!");
    if (!RuntimeFuncMgr().LoadFromFile(script::CatalogueFilePath(AppDir())))
        return CatalogueFailed(script::kFuncCatalogueInitError);
}

int ExitEditor() {
    IPrjHost& host = PrjHost();
    StepRunner step;
    if (CurPrj) {
        CloseResult r = CloseResult::Failed;
        step([&] {
            r = AskAndCloseProject(true);
            return r != CloseResult::Failed;
        });
        // Cancelling at the close prompt aborts the exit with -1 before anything is released. A
        // failed close only marks the run as failed, and shutdown goes on.
        if (r == CloseResult::Cancelled) return -1;
    }
    step([&] {
        host.ResetScriptDebugger();
        return true;
    });
    step([&] {
        host.ReleaseGraphicLibraries();
        return true;
    });
    step([&] { return host.SaveEnvOptions(); });
    step([&] {
        RuntimeFuncMgr().Clear();
        return true;
    });
    step([&] {
        host.ReleaseLinkPrototypes();
        return true;
    });
    if (!step.ok()) ui::ShowError(u"退出程序时发生错误!");
    const int code = step.ok() ? EXIT_SUCCESS : EXIT_FAILURE;
    // The main window is closed whatever the outcome, with the same code that is returned.
    host.CloseMainWindow(code);
    return code;
}

}  // namespace nd::shell
