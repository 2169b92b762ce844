#include "nd/appfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nd/test/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(AppFiles, ProgramPathIsThisTest) {
    EXPECT_EQ(fs::path(nd::ProgramPath()).filename(), "nd_sys_test");
    EXPECT_EQ(fs::path(nd::ProgramPath()).parent_path().string(), nd::ProgramDir());
}

TEST(AppFiles, SettingsBesideWritableProgramElseInConfigHome) {
    const nd::test::TempDir tmp("nd_app");
    const fs::path base = tmp.Path();
    fs::create_directories(base / "ro");
    fs::create_directories(base / "rw");
    fs::create_directories(base / "cfg");
    std::ofstream(base / "ro" / "Nordalune.ini") << "[Sys]\nA=1\n";
    ::chmod((base / "ro").c_str(), 0555);
    ::setenv("XDG_CONFIG_HOME", (base / "cfg").c_str(), 1);

    EXPECT_EQ(nd::SettingsFilePath((base / "rw" / "NdPrjCfg").string()), (base / "rw" / "NdPrjCfg.ini").string());
    if (::access((base / "ro").c_str(), W_OK) != 0) {  // not when the tests run as root
        const std::string own = nd::SettingsFilePath((base / "ro" / "Nordalune").string());
        EXPECT_EQ(own, (base / "cfg" / "nordalune" / "Nordalune.ini").string());
        std::ifstream in(own);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "[Sys]\nA=1\n");  // seeded from the file beside the program
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ::chmod((base / "ro").c_str(), 0755);
}

TEST(AppFiles, RunDirIsPrivate) {
    const nd::test::TempDir tmp("nd_run");
    const fs::path base = tmp.Path();
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const std::string dir = nd::RunDir();
    EXPECT_EQ(dir, (base / "nordalune").string());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
