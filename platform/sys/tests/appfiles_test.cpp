/*
 * Tests where the program's path, its settings file and its run folder resolve, and how the
 * installation's settings file is copied into the config home. SettingsFilePath keeps the file
 * beside a program whose folder is writable. Otherwise it points into XDG_CONFIG_HOME/nordalune
 * and seeds that file from the installation's copy. The copy tests run once under a file size
 * limit and once on a small tmpfs. Each start runs in a child forked by InChild, so limits,
 * environment and report sink never reach the test process. SetUp and TearDown share base_ and
 * mounts_, and any mount still listed in mounts_ is detached before the tree is removed.
 */
#include "nd/appfiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "nd/report.h"

#include "nd/test/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The test binary must be named nd_sys_test, and ProgramDir must equal the parent of ProgramPath
// as a plain string.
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
    // The ro folder holds a settings file but gets mode 0555, so a program placed there cannot
    // write beside itself.
    std::ofstream(base / "ro" / "Nordalune.ini") << "[Sys]\nA=1\n";
    ::chmod((base / "ro").c_str(), 0555);
    ::setenv("XDG_CONFIG_HOME", (base / "cfg").c_str(), 1);

    // The rw folder is writable, so the result is just the program path with ".ini" appended; no
    // file has to exist there.
    EXPECT_EQ(nd::SettingsFilePath((base / "rw" / "NdPrjCfg").string()), (base / "rw" / "NdPrjCfg.ini").string());
    if (::access((base / "ro").c_str(), W_OK) != 0) {  // not when the tests run as root
        // The fallback is XDG_CONFIG_HOME, then a lower-case "nordalune" folder, then the
        // program's own name with ".ini".
        const std::string own = nd::SettingsFilePath((base / "ro" / "Nordalune").string());
        EXPECT_EQ(own, (base / "cfg" / "nordalune" / "Nordalune.ini").string());
        std::ifstream in(own);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "[Sys]\nA=1\n");  // seeded from the file beside the program
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ::chmod((base / "ro").c_str(), 0755);
}

// Runs `work` in a child process (so that limits and the environment stay there) and
// gives back the text it returns.
std::string InChild(const std::function<std::string()>& work) {
    // On failure the text "<no pipe>" comes back and no child is forked.
    int p[2];
    if (::pipe(p) != 0) return "<no pipe>";
    const pid_t pid = ::fork();
    // The child closes the read end and leaves through _exit, so inherited stdio buffers and
    // atexit handlers of the test process do not run a second time.
    if (pid == 0) {
        ::close(p[0]);
        const std::string out = work();
        // Exit status 1 marks a short write, but the parent passes nullptr to waitpid and judges
        // only by the bytes that arrived.
        const bool sent = ::write(p[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(p[1]);
    // The parent's write end is closed first; otherwise read would never see end of file after the
    // child exits.
    std::string out;
    char buf[512];
    // Reads in 512-byte chunks until read returns 0, when the child has exited and its end is
    // closed, or an error; output of any length is collected.
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(p[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

// Ways a disk takes only part of a copy: a file size limit (works anywhere) and a full
// small tmpfs (where this process may mount one).
struct Refusal {
    // Readable name of the way, used as the suffix of each instantiated test's name.
    const char* what;
    // False means an RLIMIT_FSIZE of 1024 bytes set in the child; true means a 16k tmpfs mounted
    // over the destination folder.
    bool tmpfs;
};

class SettingsCopyTest : public ::testing::TestWithParam<Refusal> {
 protected:
    void SetUp() override {
        // The folder name carries the process id; TearDown removes the whole tree.
        base_ = fs::temp_directory_path() / ("nd_copy_" + std::to_string(::getpid()));
        fs::create_directories(base_ / "install");
        fs::create_directories(base_ / "cfg");
        std::ofstream out(base_ / "install" / "Nordalune.ini");
        out << "[Sys]\n";
        // The written file is 49,786 bytes: "[Sys]\n" is 6, keys 0-9 take 7 bytes each, 10-99 take
        // 9, 100-999 take 11 and 1000-3999 take 13. That is well over both 1024 bytes and 16 KiB.
        for (int i = 0; i < 4000; ++i) out << "Key" << i << "=" << i << "\n";  // larger than the disk takes
    }
    void TearDown() override {
        // Mounts are detached before remove_all, which cannot remove a folder that is still a
        // mount point. MNT_DETACH also succeeds while something still holds the mount.
        for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
        fs::remove_all(base_);
    }
    // Makes `dir` refuse most of a copy for the work done inside RefuseIn; false when
    // this way is not available here.
    bool Prepare(const fs::path& dir) {
        // The file size limit needs nothing on disk; it is set later, inside the child, by
        // RefuseInChild.
        if (!GetParam().tmpfs) return true;
        // Mounting needs privilege; a false result lets the caller skip the test.
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0) return false;
        // Recorded so that TearDown detaches it.
        mounts_.push_back(dir);
        return true;
    }
    void RefuseInChild() const {
        // The tmpfs way already refuses through the mount and needs no limit.
        if (GetParam().tmpfs) return;
        ::signal(SIGXFSZ, SIG_IGN);
        // Ignoring SIGXFSZ makes a write past the 1024-byte limit fail with an error instead of
        // killing the child, so the copy sees the failure. The limit applies only in the child
        // that calls this.
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Counts every entry, hidden ones such as a leftover temporary file included;
    // directory_iterator skips "." and "..".
    int Entries(const fs::path& dir) const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
        return n;
    }
    fs::path base_;
    std::vector<fs::path> mounts_;
};

TEST_P(SettingsCopyTest, CutCopyIsNeverKept) {
    const fs::path from = base_ / "install" / "Nordalune.ini", to = base_ / "cfg" / "Nordalune.ini";
    // Prepare runs in the parent, so the mount is recorded in mounts_ and detached by TearDown.
    if (!Prepare(base_ / "cfg")) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string result = InChild([&] {
        RefuseInChild();
        std::string err;
        // The child's only output is "copied" or "refused: " followed by the error text.
        return nd::CopySettingsFile(from, to, &err) ? std::string("copied") : "refused: " + err;
    });
    // rfind from position 0 tests that the result starts with "refused: ".
    EXPECT_EQ(result.rfind("refused: ", 0), 0u) << result;
    // "refused: " is 9 characters long, so anything longer means the error text is not empty.
    EXPECT_GT(result.size(), 9u);
    EXPECT_EQ(Entries(base_ / "cfg"), 0);  // neither a cut copy nor its temporary file
}

// A program in a read-only installation whose copy fails is told so and reads the
// installation's file; a later start with room makes the whole copy.
TEST_P(SettingsCopyTest, FailedCopyIsReportedAndTheInstallationsFileRead) {
    const fs::path install = base_ / "install";
    if (::geteuid() == 0) {
        // Root writes anywhere: a read-only mount makes the installation read-only.
        const fs::path ro = base_ / "ro";
        fs::create_directories(ro);
        // As root the installation is bound onto ro and recorded at once, so TearDown unmounts it
        // even if the remount below fails.
        if (::mount(install.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "cannot mount";
        mounts_.push_back(ro);
        // On Linux a bind mount cannot be created read-only in one step; it has to be remounted
        // with MS_RDONLY.
        if (::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "cannot remount read-only";
    } else {
        ::chmod(install.c_str(), 0555);
    }
    // The program path lies in the folder this user cannot write: ro as root, install otherwise.
    // Only the .ini beside it exists.
    const fs::path prog = (::geteuid() == 0 ? base_ / "ro" : install) / "Nordalune";
    const fs::path cfgHome = base_ / "cfg";
    // The nordalune folder is made in advance so that the tmpfs can cover it and the copy into it
    // is refused.
    fs::create_directories(cfgHome / "nordalune");
    if (!Prepare(cfgHome / "nordalune")) GTEST_SKIP() << "cannot mount a tmpfs here";
    // One program start in a child: sets the config home, gathers every report text into said, and
    // returns the chosen path, a newline and the reports.
    auto start = [&](bool refuse) {
        return InChild([&] {
            if (refuse) RefuseInChild();
            ::setenv("XDG_CONFIG_HOME", cfgHome.c_str(), 1);
            std::string said;
            nd::SetReportSink([&](nd::ReportKind, const nd::UString& t) { said += nd::ToUtf8(t); });
            return nd::SettingsFilePath(prog.string()) + "\n" + said;
        });
    };
    const std::string refused = start(true);
    const std::string besideProgram = prog.string() + ".ini";
    // The text before the first newline is the path read, here the installation's own file.
    EXPECT_EQ(refused.substr(0, refused.find('\n')), besideProgram);
    // The report must say the copy failed and must name the destination it was meant for.
    EXPECT_NE(refused.find("could not be copied"), std::string::npos) << refused;
    EXPECT_NE(refused.find((cfgHome / "nordalune" / "Nordalune.ini").string()), std::string::npos);
    EXPECT_EQ(Entries(cfgHome / "nordalune"), 0);

    // Removing the tmpfs gives the second start room. pop_back keeps TearDown from unmounting it a
    // second time. Under the size limit, start(false) simply sets no limit.
    if (GetParam().tmpfs) {
        ::umount2((cfgHome / "nordalune").c_str(), MNT_DETACH);
        mounts_.pop_back();
    }
    const std::string copied = start(false);
    const std::string own = (cfgHome / "nordalune" / "Nordalune.ini").string();
    // Nothing is reported this time, so the result is exactly the path followed by a newline.
    EXPECT_EQ(copied, own + "\n");
    std::ifstream a(own), b(install / "Nordalune.ini");
    // The copy must be byte-identical to the installation's 49,786-byte file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    ::chmod(install.c_str(), 0755);
}

// The third argument names each test by Refusal::what, for example the suffix FileSizeLimit or
// FullTmpfs.
INSTANTIATE_TEST_SUITE_P(Refusals, SettingsCopyTest,
                         ::testing::Values(Refusal{"FileSizeLimit", false}, Refusal{"FullTmpfs", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(AppFiles, RunDirIsPrivate) {
    const nd::test::TempDir tmp("nd_run");
    const fs::path base = tmp.Path();
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const std::string dir = nd::RunDir();
    EXPECT_EQ(dir, (base / "nordalune").string());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits and drops the file-type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
