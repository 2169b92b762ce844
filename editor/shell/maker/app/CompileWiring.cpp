/*
 * Installs the callback that compiling a project goes through. Each call points the project's
 * compile manager at the caller's output and builds a context from the project's sources and
 * hooks. It then compiles and detaches the output again. The schedule hook compiles through the
 * library only when the project yields a schedule environment; otherwise it returns an empty
 * result.
 */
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

void ConnectProjectCompiler() {
    script::SetProjectCompile([](shell::TNdPrjClass& prj, script::CompileOutput& out) {
        script::TCompileMgr& c = prj.Compiler();
        c.SetOutput(&out);
        compile::CompileContext ctx;
        ctx.src = compile::SourcesOf(prj);
        ctx.hooks.showInfo = [](const UString& text) { ui::ShowInfo(text); };
        ctx.hooks.compileSchedule = [](const std::string&) {
            auto env = script::ProjectSchdEnv();
            return env ? compile::CompileScheduleByLibrary(std::move(*env)) : compile::ScheduleResult{};
        };
        ctx.hooks.showScheduleErrors = [] {};  // the bridge has opened the schedule editor on them
        ctx.hooks.buildVarRefTree = [](script::TCompileMgr& m) { script::BuildVarRefTree(m); };
        const bool ok = compile::Compile(c, ctx);
        // The output belongs to the caller, so the manager must not keep it after this call
        // returns.
        c.SetOutput(nullptr);
        return ok;
    });
}

}  // namespace nd::maker
