// The client socket against listeners of the fixture on 127.0.0.1.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "nd/tcp_client.h"
#include "nd/test/ports.h"

namespace {

// Turns a Pending start into a final result by waiting up to five seconds in Poll; Connected or
// Failed from Start pass through unchanged.
nd::TcpClient::Progress Finish(nd::TcpClient& c, nd::TcpClient::Progress p, int& err) {
    return p == nd::TcpClient::Progress::Pending ? c.Poll(5000, err) : p;
}

TEST(TcpClient, ConnectsSendsAndReceives) {
    nd::test::LoopbackListener l;
    ASSERT_NE(l.Port(), 0);
    nd::TcpClient c;
    int err = 0;
    ASSERT_EQ(Finish(c, c.Start("127.0.0.1", l.Port(), err), err), nd::TcpClient::Progress::Connected) << err;
    int peer = accept(l.Fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uint8_t buf[8] = {};
    EXPECT_EQ(c.Receive(buf, sizeof buf, err), 0) << "nothing waiting is not an error";
    EXPECT_EQ(err, 0);
    const uint8_t ping[] = {1, 2, 3};
    ASSERT_EQ(c.Send(ping, sizeof ping, err), 3);
    ASSERT_EQ(read(peer, buf, sizeof buf), 3);
    ASSERT_EQ(write(peer, "xy", 2), 2);
    ASSERT_TRUE(c.WaitReadable(5000));
    EXPECT_EQ(c.Receive(buf, sizeof buf, err), 2);
    close(peer);
    // Closing the peer makes the client readable with a 0-byte recv, which Receive reports as -1
    // with ECONNRESET.
    ASSERT_TRUE(c.WaitReadable(5000));
    EXPECT_EQ(c.Receive(buf, sizeof buf, err), -1) << "a closed connection";
    EXPECT_EQ(err, ECONNRESET);
}

TEST(TcpClient, RefusedAndUnresolvableAddressesFail) {
    // The refusal may come at once from Start or later as Failed from Poll; either way the client
    // must end up closed.
    const uint16_t freePort = nd::test::FreePort();  // nothing listens there now
    struct Case {
        const char* host;
        uint16_t port;
    } cases[] = {{"127.0.0.1", freePort}, {"", 502}};  // names that need a resolver stay out: loopback only
    for (const Case& c : cases) {
        nd::TcpClient client;
        int err = 0;
        EXPECT_EQ(Finish(client, client.Start(c.host, c.port, err), err), nd::TcpClient::Progress::Failed) << c.host;
        EXPECT_NE(err, 0) << c.host;
        EXPECT_FALSE(client.IsOpen()) << c.host;
    }
}

TEST(TcpClient, ClosedSocketReportsNotConnected) {
    // A default-built client has no descriptor, so each call fails without a system call.
    nd::TcpClient c;
    int err = 0;
    uint8_t b = 0;
    EXPECT_EQ(c.Send(&b, 1, err), -1);
    EXPECT_EQ(err, ENOTCONN);
    EXPECT_EQ(c.Receive(&b, 1, err), -1);
    EXPECT_EQ(c.Poll(0, err), nd::TcpClient::Progress::Failed);
}

}  // namespace
