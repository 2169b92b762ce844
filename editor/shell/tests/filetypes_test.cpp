/*
 * Exercises file-type registration end to end in a throwaway home folder. The fixture points HOME
 * at a temporary folder, clears XDG_DATA_HOME and aims the application folder at the built
 * binaries, so registration writes under the temporary .local/share. The tests check the written
 * files, the Exec line, and the desktop tools' view of the types when those tools are installed.
 * They also check failure dialogs with their exit codes, and arguments that are not registration
 * switches.
 */
#include "nd/shell/filetypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "nd/process.h"
#include "nd/shell/appglobals.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"

namespace fs = std::filesystem;

namespace {

using nd::ui::DialogHook;
namespace sh = nd::shell;

class FileTypes : public ::testing::Test {
 protected:
    void SetUp() override {
        // The build folder must hold the share files Register copies. With XDG_DATA_HOME unset
        // below, UserDataHome falls back to the temporary HOME.
        bin_ = ND_SHELL_BIN_DIR;
        if (const char* h = std::getenv("HOME")) oldHome_ = h;
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        // The application folder is saved so that TearDown can restore it for later tests.
        oldAppDir_ = sh::AppDir();
        sh::SetAppDir(bin_);
    }
    void TearDown() override {
        sh::SetAppDir(oldAppDir_);
        // Back before the folder goes: a home folder is never deleted.
        if (oldHome_) ::setenv("HOME", oldHome_->c_str(), 1); else ::unsetenv("HOME");
    }
    fs::path Data(const std::string& rel) const { return home_ / ".local" / "share" / rel; }
    // What the desktop's own tool says of a file name.
    std::string QueryType(const std::string& fileName) const {
        const fs::path f = home_ / fileName;
        // Creates the file so the query has a real file to inspect.
        std::ofstream(f) << "[Project]\r\n";
        const auto xdgMime = nd::FindProgram("xdg-mime");
        // Empty when the tool is missing.
        if (!xdgMime) return "";
        std::string out = nd::test::RunChild({*xdgMime, "query", "filetype", f.string()}, {"XDG_CURRENT_DESKTOP=GNOME"}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    std::string bin_;
    // Declared before home_, and members are initialized in declaration order, so the temporary
    // folder exists when home_ takes its path.
    nd::test::TempDir tmp_{"nd_home"};
    fs::path home_ = tmp_.Path();
    std::optional<std::string> oldHome_;
    std::string oldAppDir_;
};

TEST_F(FileTypes, RegisterThenQueryThenRemove) {
    // -R must give exit code 0 and leave both files under the data home.
    EXPECT_EQ(sh::HandleRegistrationArgs({"-R"}), 0);
    ASSERT_TRUE(fs::exists(Data("mime/packages/nordalune.xml")));
    ASSERT_TRUE(fs::exists(Data("applications/nordalune-maker.desktop")));
    std::ifstream d(Data("applications/nordalune-maker.desktop"));
    std::stringstream entry;
    entry << d.rdbuf();
    // The Exec line must hold the quoted program path followed by %f.
    EXPECT_NE(entry.str().find("Exec=\"" + bin_ + "/NordaluneMaker\" %f\n"), std::string::npos) << entry.str();
    // Validation runs only where the validator is installed, and it must exit with 0.
    if (auto validate = nd::FindProgram("desktop-file-validate")) {
        EXPECT_EQ(nd::RunProgram({*validate, Data("applications/nordalune-maker.desktop").string()},
                                 std::chrono::seconds(30)), 0);
    }
    if (nd::FindProgram("update-mime-database") && nd::FindProgram("gio")) {
        // Only when the mime tools exist, the desktop's own type detection must map both
        // extensions to the registered types.
        EXPECT_EQ(QueryType("Sample.ndeprj"), sh::kProjectMimeType);
        EXPECT_EQ(QueryType("Main.NDPIC"), sh::kPictureMimeType);
    }

    EXPECT_EQ(sh::HandleRegistrationArgs({"/U"}), 0);
    EXPECT_FALSE(fs::exists(Data("mime/packages/nordalune.xml")));
    EXPECT_FALSE(fs::exists(Data("applications/nordalune-maker.desktop")));
    if (nd::FindProgram("update-mime-database") && nd::FindProgram("gio")) {
        // After removal the project extension must no longer map to the registered type.
        EXPECT_NE(QueryType("Sample.ndeprj"), sh::kProjectMimeType);
    }
    EXPECT_EQ(sh::HandleRegistrationArgs({"-U"}), 0);  // removing twice is not an error
}

TEST_F(FileTypes, FailuresAreReportedAndExitNonZero) {
    DialogHook hook;
    // One dialog is expected per failed call, and each is answered by a click queued in advance.
    hook.Answer(DialogHook::Click(u"确定"));
    hook.Answer(DialogHook::Click(u"确定"));
    // An application folder without share files makes Register fail before it writes anything.
    sh::SetAppDir((home_ / "empty-installation").string());
    EXPECT_EQ(sh::HandleRegistrationArgs({"-R"}), 1);
    // A non-empty directory where the mime file should be makes the removal fail, so unregistering
    // fails.
    fs::create_directories(Data("mime/packages/nordalune.xml/in-the-way"));
    EXPECT_EQ(sh::HandleRegistrationArgs({"-U"}), 1);
    ASSERT_EQ(hook.Shown().size(), 2u);
    // The first dialog is an error box, and each text starts with the prefix for its direction.
    EXPECT_EQ(hook.Shown()[0].caption, u"错误");
    EXPECT_EQ(hook.Shown()[0].text.rfind(u"文件类型注册失败: ", 0), 0u);
    EXPECT_EQ(hook.Shown()[1].text.rfind(u"文件类型注销失败: ", 0), 0u);
}

TEST_F(FileTypes, OtherArgumentsAreNotRegistration) {
    EXPECT_FALSE(sh::HandleRegistrationArgs({}));
    // A project path and an unknown switch are not registration, so the caller starts normally.
    EXPECT_FALSE(sh::HandleRegistrationArgs({"Project.ndeprj", "-X"}));
    EXPECT_TRUE(sh::IsUserAdmin());
}

}  // namespace
