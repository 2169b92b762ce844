// The schedule bridge over the real schedule library: the template, the compile with its
// messages and copy, the editor started and asked to compile, and the password.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "nd/files.h"
#include "nd/ipc/channel.h"
#include "nd/namedmutex.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/test/tempdir.h"
#include "schd_test_util.h"

namespace nd::script {
namespace {

std::string Read(const std::string& path) {
    std::vector<uint8_t> b;
    return ReadWholeFile(path, b) ? std::string(b.begin(), b.end()) : std::string("<none>");
}

// An installation folder (the library, the template) and a project folder.
class SchdBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(app_.File("IDATA").c_str(), 0755);
        // A symlink to the built library makes the bridge load the real library from the temp
        // install folder.
        ASSERT_EQ(::symlink((std::string(ND_BIN_DIR) + "/libNdSchdEx.so").c_str(), app_.File(kSchdLibrary).c_str()), 0);
        TNdSchdMgr empty;
        // The template is an empty schedule saved fresh for each test.
        ASSERT_TRUE(empty.SaveToFile(FromUtf8(app_.File(kSchdTemplate))));
        // The trailing slash is needed because the bridge builds the script list path by
        // concatenation.
        env_.projectDir = prj_.Path() + "/";
        env_.appDir = app_.Path();
        env_.writeScriptList = [this](const std::string& path) {
            ++scriptLists_;
            // The script list names only "Fill", so schedule items naming other scripts fail to
            // compile.
            const std::string list = "Fill\r\n";
            return WriteWholeFile(path, list.data(), list.size());
        };
        env_.start = [this](const std::vector<std::string>& argv) {
            starts_.push_back(argv);
            return true;
        };
        env_.showError = [this](const UString& t) { shown_.push_back(u"E:" + t); };
        env_.showInfo = [this](const UString& t) { shown_.push_back(u"I:" + t); };
        env_.askYesNo = [this](const UString&) { return agree_; };
        env_.notifyEditor = [this] {
            ++notified_;
            return true;
        };
    }
    std::string Schedule() const { return prj_.File(kSchdFileName); }
    void WriteSchedule(const std::vector<std::string>& scripts, const UString& password = {}) {
        TNdSchdMgr m;
        // Each script becomes one item at the same fixed time; the other fields are left zero or
        // empty.
        for (const std::string& s : scripts) schdtest::AddItem(m, {0, "2011-06-05 12:00", "", 0, 0, 0, 0, s});
        if (!password.empty()) m.SetPassword(password);
        ASSERT_TRUE(m.SaveToFile(FromUtf8(Schedule())));
    }

    test::TempDir app_{"schdapp"}, prj_{"schdprj"};
    SchdBridgeEnv env_;
    int scriptLists_ = 0, notified_ = 0;
    bool agree_ = true;
    std::vector<std::vector<std::string>> starts_;
    std::vector<UString> shown_;
};

TEST_F(SchdBridgeTest, TemplateCopiedOnlyWhenMissing) {
    TSchdBridge b(env_);
    // The first compile copies the template in, since no schedule exists yet.
    ASSERT_EQ(b.CompileSchedule().state, SchdCompileResult::Compiled);
    EXPECT_TRUE(FileExists(Schedule()));
    WriteSchedule({"Fill\r\n"});
    const std::string mine = Read(Schedule());
    ASSERT_NE(mine, Read(app_.File(kSchdTemplate)));
    // The file now differs from the template, and starting the editor must not copy over it again.
    b.StartSchdEditor();
    EXPECT_EQ(Read(Schedule()), mine);
    // One list was written by the compile and one by the editor start.
    EXPECT_EQ(scriptLists_, 2);
}

TEST_F(SchdBridgeTest, TwoBadItemsGiveTwoMessagesAndAskTheEditor) {
    WriteSchedule({"Fill\r\n", "MissingA\r\n", "MissingB\r\n"});
    TSchdBridge b(env_);
    const SchdCompileResult r = b.CompileSchedule(prj_.File("out.schd"));
    EXPECT_EQ(r.state, SchdCompileResult::Failed);
    // The two unknown scripts give two error lines; "Fill" gives none.
    EXPECT_EQ(r.errors.size(), 2u);
    EXPECT_FALSE(r.copied);
    EXPECT_FALSE(FileExists(prj_.File("out.schd")));
    EXPECT_EQ(starts_, (std::vector<std::vector<std::string>>{{app_.File(kSchdEditorProgram), "-l", Schedule()}}));
    EXPECT_EQ(notified_, 1);
    const auto msgs = ScheduleStepMessages(r);
    // One header plus one message per error line.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].Text, u"排程管理器编译失败");
    for (const auto& m : msgs) EXPECT_EQ(m.Level, clError);
    EXPECT_EQ(msgs[1].Owner, u"排程错误信息");
    EXPECT_EQ(msgs[1].Text, r.errors[0]);
}

TEST_F(SchdBridgeTest, OutcomesAndTheirMessages) {
    const struct {
        const char* name;
        const char* file;  // the schedule file's bytes; nullptr: a clean schedule
        std::string copyTo;
        SchdCompileResult::State state;
        bool copied;
        std::vector<int32_t> levels;
    } cases[] = {
        {"clean, copied", nullptr, "out.schd", SchdCompileResult::Compiled, true, {clInfo}},
        {"clean, copy not written", nullptr, "no/such/folder/out.schd", SchdCompileResult::Compiled, false,
         {clInfo, clError}},
        {"unreadable", "not a schedule", "out.schd", SchdCompileResult::Unreadable, false, {clError}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy target is removed each round, so its existence reflects only the current case.
        std::filesystem::remove(prj_.File("out.schd"));
        if (c.file) prj_.Write(kSchdFileName, c.file);
        else WriteSchedule({"Fill\r\n"});
        TSchdBridge b(env_);
        // The missing folder in the second case makes the copy fail while the compile still
        // succeeds.
        const SchdCompileResult r = b.CompileSchedule(prj_.File(c.copyTo));
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.copied, c.copied);
        EXPECT_EQ(FileExists(prj_.File("out.schd")), c.copied);
        if (c.copied) {
            EXPECT_EQ(Read(prj_.File("out.schd")), Read(Schedule()));
        }
        std::vector<int32_t> levels;
        for (const auto& m : ScheduleStepMessages(r)) levels.push_back(m.Level);
        EXPECT_EQ(levels, c.levels);
        // The editor is started only for a Failed compile, and none of these cases fail that way.
        EXPECT_TRUE(starts_.empty());
    }
}

TEST_F(SchdBridgeTest, MissingLibraryIsAnError) {
    // Removing the symlink makes the library fail to load.
    std::filesystem::remove(app_.File(kSchdLibrary));
    TSchdBridge b(env_);
    const SchdCompileResult r = b.CompileSchedule();
    EXPECT_EQ(r.state, SchdCompileResult::NoLibrary);
    ASSERT_EQ(ScheduleStepMessages(r).size(), 1u);
    EXPECT_EQ(ScheduleStepMessages(r)[0].Level, clError);
}

TEST_F(SchdBridgeTest, PasswordClearedOnlyWhenAgreedAndReportedAsDone) {
    WriteSchedule({}, u"secret");
    TSchdBridge b(env_);
    // Declining leaves the password in place and shows nothing.
    agree_ = false;
    EXPECT_FALSE(b.ClearSchdPassword());
    TNdSchdMgr m;
    ASSERT_TRUE(m.LoadFromFile(FromUtf8(Schedule())));
    EXPECT_TRUE(m.HasPassword());
    EXPECT_TRUE(shown_.empty());
    agree_ = true;
    EXPECT_TRUE(b.ClearSchdPassword());
    ASSERT_TRUE(m.LoadFromFile(FromUtf8(Schedule())));
    EXPECT_FALSE(m.HasPassword());
    EXPECT_EQ(shown_, std::vector<UString>{u"I:排程密码已清除"});
    // The library refuses a stale stamp: that is an error, not "cleared".
    shown_.clear();
    // The bridge copies env_ when it is built, so the new clock needs a new bridge; b would still
    // use the real clock.
    env_.now = [] { return 1.0; };
    TSchdBridge stale(env_);
    EXPECT_FALSE(stale.ClearSchdPassword());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, 2), u"E:");
}

TEST_F(SchdBridgeTest, UnreadableFileWhenClearingIsShown) {
    // askYesNo agrees by default, so the run gets as far as opening the file, which fails on the
    // garbage bytes.
    prj_.Write(kSchdFileName, "garbage");
    TSchdBridge b(env_);
    EXPECT_FALSE(b.ClearSchdPassword());
    EXPECT_EQ(shown_, std::vector<UString>{u"E:排程文件错误!\n" + FromUtf8(Schedule())});
}

// The compile request reaches a listener of the schedule editor's window class.
TEST(SchdCompileRequest, PostedOverTheChannel) {
    test::TempDir run("schdrun");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", run.Path().c_str(), 1);
    // With no listener the post fails.
    EXPECT_FALSE(PostSchdCompileRequest());
    {
        NamedMutex lock;
        ASSERT_TRUE(lock.TryLock("Nordalune_Schedule_Manager"));
        ipc::Receiver rx;
        ASSERT_TRUE(rx.Listen(kSchdEditorClass, lock));
        EXPECT_TRUE(PostSchdCompileRequest());
        std::optional<ipc::Delivery> d;
        // Pumping up to 100 times with 10 ms pauses waits about one second at most for the record.
        for (int i = 0; i < 100 && !d; ++i) {
            rx.Pump();
            d = rx.Take();
            if (!d) ::usleep(10000);
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->record, (ipc::Record{WM_SCHD_COMPILE, 0, 0}));
    }
    if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// The installation's template is an empty schedule without a password.
TEST(SchdTemplate, ShippedTemplateIsAnEmptySchedule) {
    TNdSchdMgr m;
    // The template is read from the source tree's installdata folder, not from the temp install.
    ASSERT_TRUE(m.LoadFromFile(FromUtf8(std::string(ND_SOURCE_DIR) + "/installdata/" + kSchdTemplate)));
    EXPECT_TRUE(m.Items.empty());
    EXPECT_FALSE(m.HasPassword());
}

}  // namespace
}  // namespace nd::script
