#include "CompileWiring.h"

#include <utility>

#include "nd/compile/ProjectCompile.h"
#include "nd/script/compile_msg.h"
#include "nd/script/gui/RunCommands.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/script/run/var_ref_tree.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/msgbox.h"

namespace nd::maker {

namespace {

// The schedule step through the schedule bridge of the open project.
compile::ScheduleResult CompileProjectSchedule() {
    compile::ScheduleResult res;
    auto env = script::ProjectSchdEnv();
    if (!env) return res;
    const script::SchdCompileResult r = script::TSchdBridge(std::move(*env)).CompileSchedule();
    switch (r.state) {
        case script::SchdCompileResult::Compiled: res.kind = compile::ScheduleResult::Compiled; break;
        case script::SchdCompileResult::Unreadable: res.kind = compile::ScheduleResult::Unreadable; break;
        case script::SchdCompileResult::NoLibrary: res.kind = compile::ScheduleResult::NotAvailable; break;
        case script::SchdCompileResult::Failed:
            res.kind = compile::ScheduleResult::Failed;
            for (const UString& e : r.errors) res.errors += e + u"\n";
            break;
    }
    return res;
}

}  // namespace

void ConnectProjectCompiler() {
    script::SetProjectCompile([](shell::TNdPrjClass& prj, script::CompileOutput& out) {
        script::TCompileMgr& c = prj.Compiler();
        c.SetOutput(&out);
        compile::CompileContext ctx;
        ctx.src = compile::SourcesOf(prj);
        ctx.hooks.showInfo = [](const UString& text) { ui::ShowInfo(text); };
        ctx.hooks.compileSchedule = [](const std::string&) { return CompileProjectSchedule(); };
        ctx.hooks.showScheduleErrors = [] {};  // the bridge has opened the schedule editor on them
        ctx.hooks.buildVarRefTree = [](script::TCompileMgr& m) { script::BuildVarRefTree(m); };
        const bool ok = compile::Compile(c, ctx);
        c.SetOutput(nullptr);
        return ok;
    });
}

}  // namespace nd::maker
