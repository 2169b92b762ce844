// The frame offscreen, and the program itself: one runtime only, the logger told of the
// start, SIGTERM refused under ForbidExitRuntime, a desktop log-out closing in order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "InfoLogReceiver.h"
#include "MainFrame.h"
#include "nd/infolog/InfoLogPkg.h"
#include "nd/namedmutex.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/ui/qtext.h"

namespace {

using namespace nd::rt;
using namespace std::chrono_literals;

TEST(Frame, ClientAreaIsTheProjectScreenAndCarriesTheTitle) {
    struct Case {
        int w, h;
        const char16_t* title;
    };
    for (const Case& c : {Case{640, 480, u"泵站"}, Case{1024, 768, u""}, Case{300, 200, u"Line 2"}}) {
        RtOptions o;
        o.ScrWidth = c.w;
        o.ScrHeight = c.h;
        o.Title = c.title;
        MainFrame f(o);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(f.width(), c.w);
        EXPECT_EQ(f.height(), c.h);
        EXPECT_EQ(nd::ui::FromQ(f.windowTitle()), c.title);
    }
}

TEST(Frame, TimersLongerThanQtCountsRunInFull) {
    RtOptions o;
    o.ScrWidth = o.ScrHeight = 100;
    MainFrame f(o);
    for (int64_t ms : {int64_t(500), int64_t(40000) * 60000, int64_t(1) << 40}) {
        f.StartTimer(kTimerLogOff, ms);
        EXPECT_TRUE(f.TimerRunning(kTimerLogOff));
        const int64_t due = f.TimerDue(kTimerLogOff);
        EXPECT_LE(due, ms + 50);
        EXPECT_GE(due, ms - 1000) << ms;
    }
    f.StopTimer(kTimerLogOff);
    EXPECT_FALSE(f.TimerRunning(kTimerLogOff));
    EXPECT_EQ(f.TimerDue(kTimerLogOff), -1);
}

// A program folder of its own: the runtime, its string library, its settings and a
// project, and the logger's port in NdInfoLog.ini.
struct Install {
    nd::test::TempDir dir{"rtprog"};
    std::string bin = dir.File("bin");
    nd::infolog::InfoLogReceiver rx;

    explicit Install(bool forbidExit) {
        namespace fs = std::filesystem;
        ::mkdir(bin.c_str(), 0755);
        fs::copy_file(std::string(ND_BIN_DIR) + "/Nordalune", bin + "/Nordalune");
        fs::copy_file(std::string(ND_BIN_DIR) + "/libNdRes.so", bin + "/libNdRes.so");
        ::mkdir(dir.File("prj").c_str(), 0755);
        // The dictionary the editor compiles for a project of only the system variables.
        fs::copy_file(std::string(ND_SOURCE_DIR) + "/editor/data/tests/golden/vardb_sysonly.dat", dir.File("prj/VarDB.dat"));
        dir.Write("prj/project.ndeprj",
                  std::string("<?xml version=\"1.0\"?><Project><PrjOpt ScrWidth=\"320\" ScrHeight=\"240\"/>"
                              "<RunTimeOpt TimeBase=\"100\" Title=\"t\" ForbidExitRuntime=\"") +
                      (forbidExit ? "1" : "0") + "\"/></Project>");
        dir.Write("bin/Nordalune.ini", "[Project]\r\nDir=" + dir.File("prj") + "\\\r\n");
        std::string error;
        EXPECT_TRUE(rx.Start("127.0.0.1", 0, false, error)) << error;
        dir.Write("bin/NdInfoLog.ini", "[Network]\r\nPort=" + std::to_string(rx.Port()) + "\r\n");
    }
    nd::test::ChildOptions Options() const {
        nd::test::ChildOptions o;
        o.argv = {bin + "/Nordalune"};
        // A run folder of its own: its single-instance lock is this test's alone.
        o.env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.Path()};
        return o;
    }
    // The texts the runtime sent to the logger so far (waiting up to `wait` for `want`).
    std::vector<nd::UString> Texts(size_t want, std::chrono::milliseconds wait = 20s) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (texts.size() < want && std::chrono::steady_clock::now() < end) {
            std::vector<nd::infolog::TExtInfoLogPkg> got;
            rx.Swap(got);
            for (const auto& p : got)
                if (auto r = nd::infolog::ReadPkg(p.datagram.data(), p.datagram.size())) texts.push_back(r->text);
            std::this_thread::sleep_for(20ms);
        }
        return texts;
    }
    std::vector<nd::UString> texts;
};

TEST(Program, ASecondRuntimeEndsSilently) {
    Install in(false);
    ::setenv("XDG_RUNTIME_DIR", in.dir.Path().c_str(), 1);
    nd::NamedMutex first;
    ASSERT_TRUE(first.TryLock(kRuntimeMutex));
    nd::test::Child c;
    ASSERT_TRUE(c.Start(in.Options()));
    std::string out, err;
    EXPECT_EQ(c.Finish(&out, &err, 30s), 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(in.Texts(1, 500ms).empty());
}

// Alive and not yet a zombie waiting to be reaped.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z';
}

TEST(Program, StartsReportsAndAnswersStopRequests) {
    struct Case {
        const char* name;
        bool forbidExit;
        int signal;
        bool ends;
    };
    const Case cases[] = {
        {"sigterm_closes", false, SIGTERM, true},
        {"sigterm_refused_under_forbid_exit", true, SIGTERM, false},
        // A desktop log-out ends the session: the close sequence runs, the program ends by itself.
        {"log_out_closes", false, SIGHUP, true},
        {"log_out_closes_under_forbid_exit", true, SIGHUP, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Install in(k.forbidExit);
        nd::test::Child c;
        ASSERT_TRUE(c.Start(in.Options()));
        const auto texts = in.Texts(1);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], u"运行系统启动...");
        std::this_thread::sleep_for(300ms);  // the load and the first ticks
        c.Signal(k.signal);
        if (k.ends) {
            EXPECT_EQ(c.Finish(nullptr, nullptr, 30s), 0);
        } else {
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(Running(c.Pid()));
            c.Signal(SIGHUP);
            EXPECT_EQ(c.Finish(nullptr, nullptr, 30s), 0);
        }
    }
}

}  // namespace
