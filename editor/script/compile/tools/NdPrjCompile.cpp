// Compiles a project into its runtime folder and prints the compiler's output lines.
//
//   NdPrjCompile <project file>      exit 0 when the compilation succeeded, 1 otherwise
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectManagers.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace {

// Sends every compiler line to stdout as UTF-8; the message details, info texts and clear requests
// are dropped.
class PrintedOutput final : public nd::script::CompileOutput {
public:
    void AppendLine(const nd::UString& line, const nd::script::TCompileMsg*) override {
        std::printf("%s\n", nd::ToUtf8(line).c_str());
    }
    void ShowInfo(const nd::UString&) override {}
    void Clear() override {}
    // Flushing here lets the lines appear while the compilation is still running.
    void KeepAlive() override { std::fflush(stdout); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: NdPrjCompile <project file>\n");
        return 1;
    }
    std::error_code ec;
    // The application folder is the executable's own folder, or "." when /proc/self/exe cannot be
    // read.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    nd::shell::SetAppDir(ec ? std::string(".") : exe.parent_path().string());
    nd::compile::InstallProjectManagers();
    const std::string prjFile = std::filesystem::absolute(argv[1], ec).string();
    if (!nd::shell::OpenProject(prjFile)) {
        std::fprintf(stderr, "NdPrjCompile: cannot open %s\n", argv[1]);
        return 1;
    }
    PrintedOutput out;
    nd::shell::CurPrj->Compiler().SetOutput(&out);
    const bool ok = nd::compile::CompileOpenProject();
    // The output is detached before `out` goes out of scope at the end of main.
    nd::shell::CurPrj->Compiler().SetOutput(nullptr);
    // Set so that closing writes nothing back; the project is then freed and CurPrj left null.
    nd::shell::CurPrj->DiscardChanges = true;
    nd::shell::CloseProjectNow();
    delete std::exchange(nd::shell::CurPrj, nullptr);
    return ok ? 0 : 1;
}
