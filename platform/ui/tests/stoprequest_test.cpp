#include "nd/ui/stoprequest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

TEST(StopRequest, SigtermRunsTheCloseSequenceInTheEventLoop) {
    // In a child: this test program keeps its own SIGTERM handling.
    const pid_t pid = ::fork();
    if (pid == 0) {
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
        ::_exit(rc == 0 && closes == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
