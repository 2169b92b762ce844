#include "nd/namedmutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
    void SetUp() override {
        run_ = fs::temp_directory_path() / ("nd_mtx_" + std::to_string(::getpid()));
        fs::create_directories(run_);
        ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(run_);
    }
    // A child that takes the lock, says so through a pipe and then waits to be killed.
    pid_t ForkHolder(const std::string& name) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(p[0]);
            nd::NamedMutex m;
            const char ok = m.TryLock(name) ? '1' : '0';
            if (::write(p[1], &ok, 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(p[1]);
        char ok = 0;
        EXPECT_EQ(::read(p[0], &ok, 1), 1);
        ::close(p[0]);
        EXPECT_EQ(ok, '1');
        return pid;
    }
    fs::path run_;
};

TEST_F(NamedMutexTest, SecondProcessCannotTakeHeldLockUntilHolderDies) {
    const std::string name = "NordaluneMaker_Running";
    const pid_t holder = ForkHolder(name);
    nd::NamedMutex m;
    std::string err;
    EXPECT_FALSE(m.TryLock(name, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(nd::NamedMutexExists(name));
    EXPECT_EQ(nd::NamedMutexOwner(name), holder);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(nd::NamedMutexExists(name));
    EXPECT_FALSE(nd::NamedMutexOwner(name).has_value());
    EXPECT_TRUE(m.TryLock(name));
    EXPECT_EQ(nd::NamedMutexOwner(name), ::getpid());
}

TEST_F(NamedMutexTest, ProbeSeesOwnLockAndReleaseFreesIt) {
    nd::NamedMutex m;
    ASSERT_TRUE(m.TryLock("Global\\Probe"));
    EXPECT_TRUE(nd::NamedMutexExists("Global\\Probe"));
    nd::NamedMutex other;
    EXPECT_FALSE(other.TryLock("Global\\Probe"));  // also within one process
    m.Unlock();
    EXPECT_FALSE(nd::NamedMutexExists("Global\\Probe"));
    EXPECT_TRUE(other.TryLock("Global\\Probe"));
}

TEST_F(NamedMutexTest, NamesNeverLeaveTheRunFolder) {
    for (const char* name : {"../escape", "a/b", "..", "c:\\x"}) {
        const fs::path p = nd::MutexLockPath(name);
        EXPECT_EQ(p.parent_path(), run_ / "nordalune") << name;
    }
}

}  // namespace
