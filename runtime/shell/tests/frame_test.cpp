// The frame offscreen, and the program itself: one runtime only, the logger told of the
// start, SIGTERM refused under ForbidExitRuntime, a desktop log-out closing in order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>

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
#include "rt_fixture.h"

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

// The close box of the caption, as the window system reports it.
void CloseBox(MainFrame& f) {
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::instance()->notify(&f, &e);  // as sent by the window system, spontaneous
}

// The frame's window commands as an operator gives them: the caption's boxes and the
// window manager's moves.
TEST(Frame, WindowCommandsBeepAndObeyTheOptions) {
    struct Case {
        const char* name;
        bool forbidTaskSwitch, forbidExit;
        void (*act)(MainFrame&);
        int beeps;
        bool stays;       // the frame keeps its place (a move) or stays open (a close)
    };
    const Case cases[] = {
        {"minimise", false, false, [](MainFrame& f) { f.setWindowState(Qt::WindowMinimized); }, 1, true},
        {"maximise", false, false, [](MainFrame& f) { f.setWindowState(Qt::WindowMaximized); }, 1, true},
        {"restore", false, false,
         [](MainFrame& f) {
             f.setWindowState(Qt::WindowMinimized);
             QApplication::processEvents();
             f.setWindowState(Qt::WindowNoState);
         },
         2, true},
        {"move", false, false, [](MainFrame& f) { f.move(f.pos() + QPoint(40, 30)); }, 0, false},
        {"move_refused", true, false, [](MainFrame& f) { f.move(f.pos() + QPoint(40, 30)); }, 0, true},
        {"minimise_under_forbid_task_switch", true, false,
         [](MainFrame& f) { f.setWindowState(Qt::WindowMinimized); }, 1, true},
        {"close_box_refused", false, true, CloseBox, 1, true},
        {"quiet_close_refused", false, true, [](MainFrame& f) { f.close(); }, 0, true},
        {"close_box", false, false, CloseBox, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtOptions o;
        o.ScrWidth = 200;
        o.ScrHeight = 150;
        o.ForbidTaskSwitch = c.forbidTaskSwitch;
        o.ForbidExitRuntime = c.forbidExit;
        rtt::Rig r("/nonexistent/", o);
        MainFrame f(o);
        int beeps = 0;
        f.SetBeep([&beeps] { ++beeps; });
        f.SetCore(r.core.get());
        f.show();
        QApplication::processEvents();
        const QPoint at = f.pos();
        const bool moving = std::string(c.name).rfind("move", 0) == 0;
        c.act(f);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(moving ? f.pos() == at : !r.core->Closed(), c.stays);
        f.SetCore(nullptr);
    }
}

TEST(Frame, ModifierKeysAsTheKeyInputAddsThem) {
    struct Case {
        Qt::KeyboardModifiers m;
        uint16_t bits;
    };
    const Case cases[] = {{Qt::NoModifier, 0},
                          {Qt::ShiftModifier, 0x2000},
                          {Qt::ControlModifier, 0x4000},
                          {Qt::ShiftModifier | Qt::ControlModifier, 0x6000},
                          {Qt::AltModifier | Qt::MetaModifier, 0},
                          {Qt::ShiftModifier | Qt::KeypadModifier, 0x2000}};
    for (const Case& c : cases) EXPECT_EQ(ModifierKeys(c.m), c.bits) << c.m.toInt();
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
        // The alarm groups the editor compiles for a project without groups.
        fs::copy_file(std::string(ND_SOURCE_DIR) + "/editor/data/tests/golden/AlmGroup_empty.dat",
                      dir.File("prj/AlmGroup.dat"));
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
