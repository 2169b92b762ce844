/*
 * Tests how WatchChannel hands a Receiver's deliveries to a Qt event loop. The fixture holds a
 * named lock, listens as TfrmQtTest and connects a Sender to it in the same process. Each test
 * sends its deliveries, then spins a QEventLoop until the callback has seen enough, with a
 * ten-second timer that exits the loop with code 1. Posts reach the callback. Raises act on the
 * watched window, and the expected order {1, 2, 3, 4} shows that they are not passed to the
 * callback.
 */
#include "nd/ipc/qtchannel.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "ipc_test_support.h"
#include "nd/namedmutex.h"
#include "peer_protocol.h"

using namespace nd::ipc;
using nd::ipc::peer::Numbered;

namespace {

class QtChannel : public nd::ipc::testing::RunDirTest {
 protected:
    void SetUp() override {
        RunDirTest::SetUp();
        ASSERT_TRUE(lock_.TryLock("NdIpcQtTest"));
        ASSERT_TRUE(receiver_.Listen("TfrmQtTest", lock_));
        ASSERT_TRUE(sender_.Connect("TfrmQtTest") == SendResult::Sent);
    }
    nd::NamedMutex lock_;
    Receiver receiver_;
    Sender sender_;
};

// The window is minimized so the raise has something to restore. The raise is sent between posts 2
// and 3, so the window must be restored by the time 3 is handled.
TEST_F(QtChannel, RecordsReachTheEventLoopInOrderAndRaiseRestoresTheWindow) {
    QWidget window;
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    QEventLoop loop;
    std::vector<uint64_t> order;
    bool restoredBeforeThird = false;
    bool nestedLoopDelivered = false;
    WatchChannel(receiver_, &window, [&](const Record& r) {
        order.push_back(r.wParam);
        if (r.wParam == 3) restoredBeforeThird = !window.isMinimized();
        // The loop ends with 0 only after the fourth post. The timer's exit(1) means that one or
        // more posts never arrived.
        if (order.size() == 4) loop.quit();
        // A nested loop runs while post 1 is handled, polling every millisecond until posts 2 and
        // 3 have come. It ends by its own ten-second timer if they never do.
        if (r.wParam == 1) {
            // A modal dialog's loop: later records still come, in order.
            QEventLoop nested;
            QTimer::singleShot(10000, &nested, &QEventLoop::quit);
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (order.size() < 3) return;
                nestedLoopDelivered = true;
                nested.quit();
            });
            check.start(1);
            nested.exec();
        }
    });
    for (const Delivery& d : {Delivery{Request::Post, Numbered(1)}, Delivery{Request::Post, Numbered(2)},
                              Delivery{Request::Raise, {}}, Delivery{Request::Post, Numbered(3)},
                              Delivery{Request::Post, Numbered(4)}})
        ASSERT_EQ(sender_.Send(d), SendResult::Sent);
    // Exits with 1 so that a lost record fails the test instead of hanging it.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "records did not arrive";
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(restoredBeforeThird) << "the raise was not handled in its place";
    EXPECT_TRUE(nestedLoopDelivered) << "records waited for the handler's nested loop to end";
}

// The window is never shown. The post sent after the raise only marks that the raise has already
// been handled, since deliveries come in order.
TEST_F(QtChannel, HiddenWindowIsNotOpenedByARaise) {
    QWidget window;
    QEventLoop loop;
    WatchChannel(receiver_, &window, [&](const Record&) { loop.quit(); });
    ASSERT_EQ(sender_.Send({Request::Raise, {}}), SendResult::Sent);
    ASSERT_EQ(sender_.Send({Request::Post, Numbered(1)}), SendResult::Sent);
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
