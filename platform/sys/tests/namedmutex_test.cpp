#include "nd/namedmutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace fs = std::filesystem;

namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
    // A child that takes the lock, says so and then waits to be killed.
    void ForkHolder(nd::test::Child& holder, const std::string& name) {
        ASSERT_TRUE(holder.Fork([&] {
            nd::NamedMutex m;
            std::printf("%c\n", m.TryLock(name) ? '1' : '0');
            std::fflush(stdout);
            for (;;) ::pause();
            return 0;
        }));
        const std::string line = holder.ReadLine().value_or("");
        const char ok = line.empty() ? 0 : line[0];
        EXPECT_EQ(ok, '1');
    }
    nd::test::TempDir tmp_{"nd_mtx"};
    fs::path run_ = tmp_.Path();
};

TEST_F(NamedMutexTest, SecondProcessCannotTakeHeldLockUntilHolderDies) {
    const std::string name = "NordaluneMaker_Running";
    nd::test::Child holderChild;
    ForkHolder(holderChild, name);
    const pid_t holder = holderChild.Pid();
    nd::NamedMutex m;
    std::string err;
    EXPECT_FALSE(m.TryLock(name, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(nd::NamedMutexExists(name));
    EXPECT_EQ(nd::NamedMutexOwner(name), holder);

    holderChild.Signal(SIGKILL);
    holderChild.Finish();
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
