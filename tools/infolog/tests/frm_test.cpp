/*
 * Drives the window through its public methods and actions rather than its timer: records built
 * with `BuildTextPkg` go in through `AddRecords`, and the listener tests send real UDP datagrams
 * on the loopback interface to a port the system picks. The checks read the view's lines, the
 * status text, the saved files and the printed PDF. The last test runs the program as a second
 * instance and expects it to ask the first to raise its window.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>

#include <filesystem>
#include <thread>

#include "TfrmInfoLog.h"
#include "nd/ipc/singleinstance.h"
#include "nd/process.h"
#include "nd/test/tempdir.h"
#include "nd/script/log_highlighter.h"
#include "nd/ui/qtext.h"

namespace fs = std::filesystem;
using namespace nd::infolog;

namespace {

// Port 0 lets the system pick a free port, and showing the window does not start the listener.
InfoLogOptions TestOptions(bool debug = false) {
    InfoLogOptions o;
    o.debugFilters = debug;
    o.port = 0;  // any free port
    o.activateOnShow = false;
    return o;
}

// Every record has the same sender and timestamp, so lines differ only in text, level, sequence
// number and source.
TExtInfoLogPkg Rec(std::u16string_view text, int level, uint16_t seq = 1, std::u16string_view source = u"s") {
    return TExtInfoLogPkg{"127.0.0.1", 5000,
                          BuildTextPkg(text, source, level, seq, nd::FileTimeFromUnix(1797382923, 0))};
}

// Takes the records by value because `AddRecords` clears the vector it is given.
void Add(TfrmInfoLog& w, std::vector<TExtInfoLogPkg> recs) { w.AddRecords(recs); }

// The view must hold at least one line.
QString LastLine(TfrmInfoLog& w) { return w.View()->Line(w.View()->LineCount() - 1); }

using nd::test::TempDir;

// Both with and without the debug option the window starts with the same menus, the 正常 filter
// checked and applied, and the banner as its only line.
TEST(InfoLogWindow, MenusBarsAndTheFilterShown) {
    for (bool debug : {false, true}) {
        TfrmInfoLog w(TestOptions(debug));
        QStringList menus;
        for (QAction* a : w.menuBar()->actions()) menus << a->text();
        EXPECT_EQ(menus, (QStringList{"文件", "编辑", "视图", "帮助"}));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Nordalune信息记录器"));
        for (const char* n : {"fltAll", "fltExDbg", "fltDbg"}) EXPECT_EQ(w.Action(n)->isVisible(), debug) << n;
        for (const char* n : {"fltInfo", "fltWarn", "fltError"}) EXPECT_TRUE(w.Action(n)->isVisible()) << n;
        EXPECT_TRUE(w.Action("fltInfo")->isChecked());
        EXPECT_EQ(w.Filter().MinLevel(), 3);  // what is shown checked is applied
        EXPECT_TRUE(w.Action("actEtNone")->isChecked());
        EXPECT_EQ(w.Action("actCopyAll")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
        EXPECT_EQ(w.View()->Text(), QStringLiteral("Nordalune InfoLog Application"));
        // The normal filter hides debug lines; choosing 全部调试 (with -D) shows them.
        Add(w, {Rec(u"debug", 2)});
        // A level 2 record under the level 3 filter adds nothing, so the banner is still the only
        // line.
        EXPECT_EQ(w.View()->LineCount(), 1);
        if (debug) {
            w.Action("fltAll")->trigger();
            Add(w, {Rec(u"debug", 2)});
            EXPECT_TRUE(LastLine(w).endsWith("debug"));
        }
    }
}

// With a trace of 20 before and 20 after, the 50 lines ahead of the error keep only sequence
// numbers 30 to 49 and the 30 after it give 51 to 70, so the view holds the banner plus 20 + 1 +
// 20 lines.
TEST(InfoLogWindow, ErrorTraceAndOnlyErrors) {
    TfrmInfoLog w(TestOptions());
    w.Action("actEt20")->trigger();
    std::vector<TExtInfoLogPkg> recs;
    for (int i = 0; i < 50; ++i) recs.push_back(Rec(u"before", 2, uint16_t(i)));
    recs.push_back(Rec(u"ERR", 5, 50));
    for (int i = 0; i < 30; ++i) recs.push_back(Rec(u"after", 2, uint16_t(51 + i)));
    Add(w, recs);
    const QStringList lines = w.View()->Text().split('\n');
    ASSERT_EQ(lines.size(), 1 + 20 + 1 + 20);
    EXPECT_TRUE(lines[1].contains("[30][s] before"));
    EXPECT_TRUE(lines[21].startsWith("[E]"));
    EXPECT_TRUE(lines[41].contains("[70][s] after"));

    // Clearing and choosing no trace ensures the next checks see only the lines of the next batch.
    w.Action("actClear")->trigger();
    w.Action("actEtNone")->trigger();
    w.Action("fltError")->trigger();
    Add(w, {Rec(u"warning", 4), Rec(u"error", 5), Rec(u"level nine", 9)});
    EXPECT_EQ(w.View()->Text().count("warning"), 0);
    EXPECT_EQ(w.View()->Text().count("error"), 1);
    EXPECT_EQ(w.View()->Text().count("level nine"), 0);  // shown as [I], below the filter
}

// Two senders run at once; one sends datagrams without their last two bytes, which must still be
// shown. Each sender's lines must appear in its own sequence order 1 to 100 and carry the loopback
// address.
TEST(InfoLogWindow, TwoSendersThroughTheListenerWithAddresses) {
    TfrmInfoLog w(TestOptions());
    w.Action("actDispIP")->trigger();
    ASSERT_TRUE(w.SetActive(true)) << w.StatusText().toStdString();
    EXPECT_TRUE(w.Action("actActive")->isChecked());
    const uint16_t port = w.Receiver().Port();
    constexpr int kEach = 100;  // both fit the socket buffer of an unprivileged user
    auto send = [port](bool handMade) {
        nd::UdpSocket s;
        int err = 0;
        ASSERT_TRUE(s.Open(err));
        sockaddr_in to{};
        ASSERT_TRUE(nd::UdpSocket::Resolve("127.0.0.1", port, to));
        for (int i = 1; i <= kEach; ++i) {
            std::vector<uint8_t> b = BuildTextPkg(handMade ? u"hand" : u"client", handMade ? u"H" : u"C", 3,
                                                  uint16_t(i), nd::FileTimeFromUnix(1797382923, 0));
            // The brief pause every 20 datagrams keeps both senders from overrunning the socket
            // buffer.
            if (handMade) b.resize(b.size() - 2);  // no terminator
            s.SendTo(to, b.data(), b.size(), err);
            if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread a(send, false), b(send, true);
    a.join();
    b.join();
    // Takes over the queue up to 100 times with 20 ms waits, until every datagram has arrived.
    for (int i = 0; i < 100 && w.View()->LineCount() < 1 + 2 * kEach; ++i) {
        w.TakeOver();
        QTest::qWait(20);
    }
    ASSERT_EQ(w.View()->LineCount(), 1 + 2 * kEach);
    int nextC = 1, nextH = 1;
    for (int i = 1; i < w.View()->LineCount(); ++i) {
        const QString t = w.View()->Line(i);
        ASSERT_TRUE(t.contains("][127.0.0.1:")) << t.toStdString();
        if (t.endsWith("[C] client")) EXPECT_TRUE(t.contains(QStringLiteral("][%1][127").arg(nextC++)));
        else if (t.endsWith("[H] hand")) EXPECT_TRUE(t.contains(QStringLiteral("][%1][127").arg(nextH++)));
        else ADD_FAILURE() << t.toStdString();
    }
    EXPECT_EQ(nextC, kEach + 1);
    EXPECT_EQ(nextH, kEach + 1);
    w.SetActive(false);
    EXPECT_FALSE(w.Receiver().Running());
}

// Another socket holds the port first, so the window's bind is refused and both the status and an
// [E] line must name that port.
TEST(InfoLogWindow, ARefusedPortShowsInTheViewAndTheStatusLine) {
    nd::UdpSocket holder;
    int err = 0;
    ASSERT_TRUE(holder.Bind("127.0.0.1", 0, err));
    InfoLogOptions o = TestOptions();
    o.port = holder.LocalPort();
    TfrmInfoLog w(o);
    EXPECT_FALSE(w.SetActive(true));
    EXPECT_FALSE(w.Action("actActive")->isChecked());
    const QString port = QString::number(o.port);
    EXPECT_TRUE(w.StatusText().contains(port)) << w.StatusText().toStdString();
    EXPECT_TRUE(LastLine(w).startsWith("[E]") && LastLine(w).contains(port)) << LastLine(w).toStdString();
}

// The banner plus 99999 filler lines fill the view to the cap exactly.
TEST(InfoLogWindow, TheViewIsCutBy20000LinesPastTheCap) {
    TfrmInfoLog w(TestOptions());
    QStringList fill;
    for (int i = 1; i < TfrmInfoLog::kMaxLines; ++i) fill << QStringLiteral("[I]line %1").arg(i);
    w.View()->AppendLines(fill);
    ASSERT_EQ(w.View()->LineCount(), TfrmInfoLog::kMaxLines);
    Add(w, {Rec(u"one more", 3)});
    EXPECT_EQ(w.View()->LineCount(), TfrmInfoLog::kMaxLines + 1);
    Add(w, {Rec(u"and the next", 3)});
    // The cut removes the banner and fillers 1 to 19999, so filler 20000 becomes the first line.
    EXPECT_EQ(w.View()->LineCount(), TfrmInfoLog::kMaxLines + 1 - TfrmInfoLog::kCutLines + 1);
    EXPECT_EQ(w.View()->Line(0), QStringLiteral("[I]line 20000"));
    EXPECT_TRUE(LastLine(w).endsWith("and the next"));
}

// The view paints only what is visible: what it shows must still follow the newest line,
// carry the level colours and the line numbers, and select and copy what the mouse covers.
TEST(InfoLogView, FollowsTheNewestLineInItsColourAndCopiesASelection) {
    // The window is shown and active so that the viewport has a size, can be grabbed and receives
    // key presses.
    TfrmInfoLog w(TestOptions());
    w.resize(800, 400);
    w.show();
    QApplication::setActiveWindow(&w);
    LogView* v = w.View();
    QStringList fill;
    for (int i = 0; i < 500; ++i) fill << QStringLiteral("[D]filler %1").arg(i);
    v->AppendLines(fill);
    Add(w, {Rec(u"boiler pressure high", 5)});
    const int page = v->viewport()->height() / v->LineHeight();
    ASSERT_GT(page, 3);
    // The newest line must lie within the page that starts at the first visible line.
    EXPECT_GE(v->FirstVisibleLine() + page, v->LineCount()) << "the newest line is out of view";

    // The last line is painted in the error colour, right of the gutter.
    const QImage shot = v->viewport()->grab().toImage();
    // Counts pixels of the error colour in the last row right of the gutter; more than 20 shows
    // the line was drawn in that colour.
    const int lastRow = v->LineCount() - 1 - v->FirstVisibleLine();
    const QColor red = nd::script::LogAttributes()[nd::script::ltkError].foreground;
    int redPixels = 0;
    for (int y = lastRow * v->LineHeight(); y < (lastRow + 1) * v->LineHeight(); ++y)
        for (int x = v->GutterWidth(); x < shot.width(); ++x) redPixels += QColor(shot.pixel(x, y)) == red;
    EXPECT_GT(redPixels, 20);
    // 501 lines need three digits, and the gutter adds 8 pixels to them.
    EXPECT_GT(v->GutterWidth(), v->fontMetrics().horizontalAdvance(QStringLiteral("501")));

    // A drag from the fourth character of one line to the third of the next.
    const int row0 = v->LineCount() - 3 - v->FirstVisibleLine();
    // One pixel right of the first three characters lies left of the middle of the fourth, so
    // `PosAt` gives column 3; likewise column 2 on the next line.
    const int x0 = v->GutterWidth() + v->fontMetrics().horizontalAdvance(v->Line(v->LineCount() - 3).left(3)) + 1;
    const int x1 = v->GutterWidth() + v->fontMetrics().horizontalAdvance(v->Line(v->LineCount() - 2).left(2)) + 1;
    const QPoint from(x0, row0 * v->LineHeight() + v->LineHeight() / 2);
    const QPoint to(x1, (row0 + 1) * v->LineHeight() + v->LineHeight() / 2);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
    // The move event carries the left button as held, which `mouseMoveEvent` requires to move the
    // cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), v->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &move);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
    const QString expected = v->Line(v->LineCount() - 3).mid(3) + "\n" + v->Line(v->LineCount() - 2).left(2);
    EXPECT_EQ(v->SelectedText(), expected);
    QApplication::clipboard()->clear();
    // Ctrl+C reaches the view's own key handler, which copies the selection.
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // A cut at the cap moves the selection with its lines and keeps the view at the end.
    v->RemoveFirst(100);
    EXPECT_EQ(v->SelectedText(), expected);
    v->Clear();
    EXPECT_EQ(v->LineCount(), 0);
    EXPECT_FALSE(v->HasSelection());
}

// Ctrl+Alt+C is sent to the window, not the view, since the action is an application shortcut; it
// copies everything and leaves no selection.
TEST(InfoLogWindow, CopySaveAndPrint) {
    TempDir dir;
    TfrmInfoLog w(TestOptions());
    w.show();
    QApplication::setActiveWindow(&w);
    Add(w, {Rec(u"a<b & c", 5), Rec(u"second", 3)});

    QApplication::clipboard()->clear();
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), w.View()->Text());
    EXPECT_FALSE(w.View()->HasSelection());

    const QString txt = QString::fromStdString((fs::path(dir.Path()) / "InfoLog.txt").string());
    const QString html = QString::fromStdString((fs::path(dir.Path()) / "InfoLog.HTML").string());
    ASSERT_TRUE(w.SaveLog(txt, false));
    ASSERT_TRUE(w.SaveLog(html, true));
    QFile t(txt), h(html);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly) && h.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(t.readAll()), w.View()->Text());
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains("a&lt;b &amp; c"));
    EXPECT_FALSE(page.contains("a<b"));
    EXPECT_TRUE(page.contains("<title>Nordalune InfoLog</title>"));
    QString error;
    // A file inside a directory that does not exist cannot be opened, so saving fails with an
    // error text.
    EXPECT_FALSE(w.SaveLog(QString::fromStdString((fs::path(dir.Path()) / "no" / "x.txt").string()), false, &error));
    EXPECT_FALSE(error.isEmpty());

    // The printed PDF is turned back into text by pdftotext, so the header title and the unescaped
    // line text can be checked.
    const auto pdftotext = nd::FindProgram("pdftotext");
    ASSERT_TRUE(pdftotext) << "pdftotext (poppler-utils) is installed by scripts/setup.sh";
    const std::string pdf = (fs::path(dir.Path()) / "log.pdf").string();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        w.PrintTo(printer);
    }
    const std::string out = (fs::path(dir.Path()) / "log.txt").string();
    ASSERT_EQ(nd::RunProgram({*pdftotext, pdf, out}, std::chrono::seconds(30)), 0);
    QFile o(QString::fromStdString(out));
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    const QString printed = QString::fromUtf8(o.readAll());
    EXPECT_TRUE(printed.contains(QStringLiteral("Nordalune信息记录器日志"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("a<b & c"));
    EXPECT_TRUE(printed.contains("second"));
}

// Pointing XDG_RUNTIME_DIR at a temporary directory keeps the single-instance lock and channel
// apart from any running copy; the original value is restored afterwards.
TEST(InfoLogProgram, ASecondStartRaisesTheFirstAndEnds) {
    TempDir dir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    {
        // This test is the first instance: it holds the lock and listens as the window class.
        nd::ipc::SingleInstance first;
        ASSERT_EQ(first.Start(kInfoLogMutex, kInfoLogWindowClass), nd::ipc::SingleInstance::Role::First);
        ASSERT_TRUE(first.Channel().Listening());
        // The second start must end with status 0 after sending its request.
        const auto rc = nd::RunProgram({std::string(ND_BIN_DIR) + "/NdInfoLog"}, std::chrono::seconds(60));
        EXPECT_EQ(rc, 0);
        std::optional<nd::ipc::Delivery> d;
        // Polls the channel up to 100 times for 20 ms each until a delivery arrives.
        for (int i = 0; i < 100 && !d; ++i) {
            pollfd p{first.Channel().Fd(), POLLIN, 0};
            ::poll(&p, 1, 20);
            first.Channel().Pump();
            d = first.Channel().Take();
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->request, nd::ipc::Request::Raise);
    }
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
