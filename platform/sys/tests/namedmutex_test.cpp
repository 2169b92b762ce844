#include "nd/namedmutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "nd/report.h"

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

// A lock file replaced by a link: to a file elsewhere, to nothing, or to the lock of
// another name. Followed, it would let two instances lock different files, or truncate
// whatever it names; the lock is refused, reported, and probes count it as held, so an
// instance that starts only when the mutex is free does not start.
TEST_F(NamedMutexTest, LockFileThatIsALinkIsRefusedReportedAndNeverFollowed) {
    const fs::path elsewhere = run_ / "elsewhere.txt";
    const struct {
        const char* what;
        fs::path to;
        bool create;
    } cases[] = {
        {"a file elsewhere", elsewhere, true},
        {"nothing", run_ / "missing", false},
        {"another mutex's lock", "Other.lock", false},
    };
    nd::NamedMutex other;
    ASSERT_TRUE(other.TryLock("Other"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.create) {
            std::FILE* f = std::fopen(c.to.c_str(), "w");
            std::fputs("keep", f);
            std::fclose(f);
        }
        const std::string lock = nd::MutexLockPath("Linked");
        fs::remove(lock);
        fs::create_symlink(c.to, lock);

        std::vector<nd::UString> reports;
        auto previous = nd::SetReportSink([&](nd::ReportKind, const nd::UString& t) { reports.push_back(t); });
        nd::NamedMutex m;
        std::string err;
        EXPECT_FALSE(m.TryLock("Linked", &err));
        EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
        EXPECT_TRUE(nd::NamedMutexExists("Linked"));
        EXPECT_FALSE(nd::NamedMutexOwner("Linked").has_value());
        nd::SetReportSink(previous);
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(nd::ToUtf8(reports[0]).find(lock), std::string::npos);

        EXPECT_TRUE(fs::is_symlink(lock));
        if (c.create) {
            std::FILE* f = std::fopen(c.to.c_str(), "r");
            char buf[8] = {};
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
            std::fclose(f);
            EXPECT_STREQ(buf, "keep");
        } else {
            EXPECT_FALSE(fs::exists(run_ / "missing"));
        }
    }
    EXPECT_EQ(nd::NamedMutexOwner("Other"), ::getpid());  // the other lock kept its pid
}

}  // namespace
