/*
 * Runs WatchStopRequests in a forked child, which sends itself SIGTERM from its own event loop. It
 * expects the close callback to run exactly once and quit the loop before a ten-second timer ends
 * it with 1. The child's exit code carries the result back to the test.
 */
#include "nd/ui/stoprequest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "nd/test/child.h"

namespace {

TEST(StopRequest, SigtermRunsTheCloseSequenceInTheEventLoop) {
    // In a child: this test program keeps its own SIGTERM handling.
    nd::test::Child child;
    ASSERT_TRUE(child.Fork([] {
        QObject owner;
        QEventLoop loop;
        int closes = 0;
        nd::ui::WatchStopRequests(&owner, [&] {
            ++closes;
            loop.quit();
        });
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
        const int rc = loop.exec();
        return rc == 0 && closes == 1 ? 0 : 3;
    }));
    EXPECT_EQ(child.Finish(), 0) << "exited by itself with 0";
}

}  // namespace
