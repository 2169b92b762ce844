// The editor among programs: keys, the messages of the channel, a second start, what the
// library reads of a saved file, and printing.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QPrinter>
#include <cstdlib>

#include "NdSchdEx.h"
#include "editor_test_util.h"
#include "nd/ipc/channel.h"
#include "nd/ipc/qtchannel.h"
#include "nd/ipc/singleinstance.h"
#include "nd/process.h"
#include "nd/test/child.h"

namespace nd::schdedit::test {
namespace {

// A run folder of the test's own, so channels and locks meet nobody else's.
struct RunFolder {
    nd::test::TempDir dir{"schdrun"};
    std::string saved;
    bool had = false;
    // The earlier value is kept, and had tells the destructor whether to put it back or to unset
    // the variable.
    RunFolder() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            had = true;
            saved = old;
        }
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    ~RunFolder() {
        if (had)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST(SchdEditorKeys, SaveAndCompile) {
    Editor ed;
    ed.WriteSchedule({Entry(0, D(2026, 3, 2, 8, 0), u"Start\r\n"), Entry(0, D(2026, 3, 2, 9, 0), u"Nope\r\n"),
                      Entry(0, D(2026, 3, 2, 10, 0), u"Gone\r\n")});
    DialogHook hook;
    ASSERT_TRUE(ed.Start());
    // The entry goes straight into the manager, past the window, yet Ctrl+S still writes it: 3
    // loaded entries plus 1 gives 4 on disk.
    ed.mgr.Items.push_back(std::make_unique<TSchdItem>(Entry(1, D(2026, 3, 3, 7, 30), u"Stop\r\n")));
    QTest::keyClick(ed.w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ed.OnDisk()->Items.size(), 4u);

    // The answer is queued before the key, because the error box appears while Ctrl+F9 is still
    // being handled.
    hook.Answer(Accept());
    QTest::keyClick(ed.w.get(), Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_EQ(ToUtf8(hook.Shown()[0].caption), "编译错误");
    // Entry numbers are 1-based, so the second entry, "Nope", is reported as 2, while the grid row
    // selected for it below is 1. Compiling stops at the first unknown script.
    EXPECT_EQ(ToUtf8(hook.Shown()[0].text), "排程项2,脚本[Nope]不存在");  // the third is never reached
    EXPECT_EQ(ed.w->pages->currentIndex(), 3);
    EXPECT_EQ(ed.w->grid->currentRow(), 1);
    EXPECT_EQ(ed.w->status->text(), QStringLiteral("显示排程项"));

    // Removing indexes 1 and 2 drops "Nope" and "Gone" and leaves "Start" and the added "Stop",
    // hence the count of 2 expected after the next compile.
    ed.mgr.Items.erase(ed.mgr.Items.begin() + 1, ed.mgr.Items.begin() + 3);
    ed.w->activateWindow();  // a window's keys reach it while it is active
    (void)QTest::qWaitForWindowActive(ed.w.get());
    hook.Answer(Accept());
    QTest::keyClick(ed.w.get(), Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(ToUtf8(hook.Shown()[1].text), "编译成功,排程数目:2");
    EXPECT_EQ(ed.w->grid->rowCount(), 2);
    // After a successful compile the grid holds only the two remaining entries, and the second
    // row's third column is filled.
    EXPECT_EQ(ed.w->grid->item(1, 2)->text().isEmpty(), false);
}

TEST(SchdEditorLibrary, ReadsWhatTheEditorSaved) {
    Editor ed;
    ed.WriteSchedule({});
    DialogHook hook;
    ASSERT_TRUE(ed.Start());
    // The click is queued for the entry dialog that NewItemAt opens, so the new entry at 8:30 is
    // confirmed before saving.
    hook.Answer(DialogHook::Click(u"确认"));
    ed.w->NewItemAt(D(2026, 3, 2, 8, 30));
    ASSERT_TRUE(ed.w->SaveCommand());

    // The shared library is loaded at run time, so the test reads the file only through the
    // library's exported functions and not through the editor's own loader.
    void* lib = ::dlopen((std::string(ND_BIN_DIR) + "/libNdSchdEx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto create = reinterpret_cast<decltype(&NdSchdCreate)>(::dlsym(lib, "NdSchdCreate"));
    auto enumerate = reinterpret_cast<decltype(&NdSchdEnumItem)>(::dlsym(lib, "NdSchdEnumItem"));
    auto close = reinterpret_cast<decltype(&NdSchdClose)>(::dlsym(lib, "NdSchdClose"));
    ASSERT_TRUE(create && enumerate && close);
    const UString path = FromUtf8(ed.path);
    NDSCHD_HANDLE h = create(path.c_str());
    ASSERT_NE(h, nullptr);
    // The callback is a lambda with no captures, so it can be passed as a plain function pointer;
    // that is why it collects into a static vector, cleared first.
    static std::vector<double> times;
    times.clear();
    enumerate(h, D(2026, 3, 1), D(2026, 3, 10), [](int32_t, double t, const char16_t*, const TSchdItemRec*) { times.push_back(t); });
    close(h);
    ::dlclose(lib);
    ASSERT_EQ(times.size(), 1u);
    // The single entry yields one occurrence in the 1–10 March window, compared with a small
    // tolerance because times are doubles.
    EXPECT_NEAR(times[0], D(2026, 3, 2, 8, 30), 1e-6);
}

TEST(SchdEditorChannel, MessagesArriveInTheLoop) {
    RunFolder run;
    Editor ed;
    ed.WriteSchedule({Entry(0, D(2026, 3, 2, 8, 0), u"Start\r\n"), Entry(0, D(2026, 3, 2, 9, 0), u"Pump\r\n")}, {u"Start"});
    DialogHook hook;
    ASSERT_TRUE(ed.Start());
    nd::ipc::SingleInstance instance;
    // The test itself takes the first-instance role and so owns the channel the editor's messages
    // travel on; WatchChannel passes each record to HandleRecord inside the Qt loop.
    ASSERT_EQ(instance.Start(kMutexName, kWindowClass), nd::ipc::SingleInstance::Role::First);
    ASSERT_TRUE(instance.Channel().Listening());
    nd::ipc::WatchChannel(instance.Channel(), ed.w.get(), [&ed](const nd::ipc::Record& r) { ed.w->HandleRecord(r); });

    // 1025: the names of the list beside the file, saved.
    ed.dir.Write("ScriptList.txt", "Start\r\nPump\r\n");
    // The wait polls the saved file until it lists both names, since the record is handled
    // asynchronously.
    ASSERT_EQ(nd::ipc::PostRecord(kWindowClass, {WM_SCHD_RELOAD_SCRIPTS, 0, 0}), nd::ipc::SendResult::Sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed.OnDisk()->Scripts.size() == 2; }, 10000));

    // A packet that is no record is dropped; the next one still arrives.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = nd::ipc::SocketPath(kWindowClass);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, "garbage", 7, 0), 7);
    ::close(fd);
    ed.mgr.Items.push_back(std::make_unique<TSchdItem>(Entry(0, D(2026, 3, 2, 10, 0), u"Missing\r\n")));
    hook.Answer(Accept());
    // "Missing" is the third entry, so the error names entry 3 and the grid selects row 2.
    ASSERT_EQ(nd::ipc::PostRecord(kWindowClass, {WM_SCHD_COMPILE, 7, -1}), nd::ipc::SendResult::Sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hook.Shown().empty(); }, 10000));
    // The malformed counter shows that the stray packet was counted and dropped, not passed on,
    // while the compile record after it still arrived.
    EXPECT_EQ(instance.Channel().Stats().malformed, 1u);
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_EQ(ToUtf8(hook.Shown()[0].text), "排程项3,脚本[Missing]不存在");
    EXPECT_EQ(ed.w->pages->currentIndex(), 3);
    EXPECT_EQ(ed.w->grid->currentRow(), 2);
    ed.w.reset();  // the window goes before the receiver it watches
}

TEST(SchdEditorProgram, ASecondStartRaisesTheFirstAndEnds) {
    RunFolder run;
    nd::test::TempDir dir("schdprog");
    dir.Write("ScriptList.txt", "Start\r\n");
    const std::string path = dir.File("AppSchedule.schd");
    const std::string bin = std::string(ND_BIN_DIR) + "/NdSchdEditor";
    nd::test::Child first;
    nd::test::ChildOptions o;
    o.argv = {bin, path, "-l"};
    o.env = {"XDG_RUNTIME_DIR=" + run.dir.Path(), "QT_QPA_PLATFORM=offscreen"};
    o.errInherit = true;
    ASSERT_TRUE(first.Start(o));
    const std::string sock = nd::ipc::SocketPath(kWindowClass);
    // Both the file and the socket must exist before the second start, so that the first instance
    // has created the schedule and is listening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileExists(path) && ::access(sock.c_str(), F_OK) == 0; }, 30000));
    // The second start with the same path must end by itself with code 0 within 30 seconds, not
    // open a second window.
    EXPECT_EQ(nd::RunProgram({bin, path}, std::chrono::seconds(30)), 0);
    {
        TNdSchdMgr m;
        ASSERT_TRUE(m.LoadFromFile(FromUtf8(path)));
        ASSERT_EQ(m.Scripts.size(), 1u);  // created with "-l" and the names beside it
    }
    first.Signal(SIGTERM);  // the normal close sequence
    // A SIGTERM close still ends with code 0.
    EXPECT_EQ(first.Finish(nullptr, nullptr, std::chrono::seconds(30)), 0);
}

// What a poppler tool writes for a file, through a file of its own.
std::string Poppler(const std::string& tool, const std::string& pdf) {
    const std::string out = pdf + "." + tool + ".txt";
    // pdftotext takes its output file as an argument, so it runs directly. Other tools write to
    // standard output, which goes into the same file through the child's outFile.
    if (tool == "pdftotext") {
        if (nd::RunProgram({tool, pdf, out}, std::chrono::seconds(30)) != 0) return "failed";
    } else {
        nd::test::Child c;
        nd::test::ChildOptions o;
        o.argv = {nd::FindProgram(tool).value_or(tool), pdf};
        o.outFile = out;
        // A failed start or a nonzero exit gives "failed", so the search for the expected text
        // fails and the message prints that word.
        if (!c.Start(o) || c.Finish() != 0) return "failed";
    }
    const auto b = FileBytes(out);
    return std::string(b.begin(), b.end());
}

TEST(SchdEditorPrint, TheMonthViewOnOnePage) {
    Editor ed;
    ed.WriteSchedule({Entry(1, D(2026, 3, 2, 8, 0), u"PumpStart\r\n")});
    DialogHook hook;
    ASSERT_TRUE(ed.Start());
    // Index 2 is the month page; showing 9 March brings up all of March 2026, whose heading and
    // the entry's script name must both appear in the single printed page.
    ed.w->pages->setCurrentIndex(2);
    ed.w->ShowPeriod(D(2026, 3, 9));
    const std::string pdf = ed.dir.File("month.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ed.w->PrintTo(printer);
    const std::string info = Poppler("pdfinfo", pdf);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("2026-03-09"), std::string::npos) << info;  // the job's title
    const std::string text = Poppler("pdftotext", pdf);
    EXPECT_NE(text.find("2026年3月"), std::string::npos) << text;
    EXPECT_NE(text.find("PumpStart"), std::string::npos) << text;

    // The same printer is reused with a new file name; page 0 is the day view, whose printout
    // carries the date and the entry as text.
    ed.w->pages->setCurrentIndex(0);
    ed.w->ShowPeriod(D(2026, 3, 9));
    const std::string dayPdf = ed.dir.File("day.pdf");
    printer.setOutputFileName(QString::fromStdString(dayPdf));
    ed.w->PrintTo(printer);
    const std::string dayText = Poppler("pdftotext", dayPdf);
    EXPECT_NE(dayText.find("2026-03-09"), std::string::npos) << dayText;
    EXPECT_NE(dayText.find("PumpStart"), std::string::npos) << dayText;
}

}  // namespace
}  // namespace nd::schdedit::test
