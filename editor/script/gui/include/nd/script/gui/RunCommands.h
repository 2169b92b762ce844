// The main window's compile and run commands: 编译工程 and 运行 through the compile
// dialog, 直接仿真 and 调试状态执行, the schedule password, the jumps from the compile
// output and the variable-reference tree, and the stop hot keys.
#pragma once

#include <functional>
#include <memory>

namespace nd::maker {
class TfrmMain;
}
namespace nd::shell {
class TNdPrjClass;
}

namespace nd::script {

class CompileOutput;
class RunCommands;

// The project compile behind 编译工程 and 运行; true when the runtime folder is complete.
using ProjectCompileFn = std::function<bool(shell::TNdPrjClass& prj, CompileOutput& out)>;
// Installs the compile; none: a stand-in that compiles the schedule and the reference
// tree only. Returns the previous one.
ProjectCompileFn SetProjectCompile(ProjectCompileFn fn);

struct RunCommandsDeleter {
    void operator()(RunCommands* r) const;
};
using RunCommandsPtr = std::unique_ptr<RunCommands, RunCommandsDeleter>;

// Installs them on the main window; the result uninstalls them when it goes.
RunCommandsPtr InstallRunCommands(maker::TfrmMain& main);

}  // namespace nd::script
