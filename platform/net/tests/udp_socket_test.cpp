/*
 * Exercises UdpSocket on loopback: a receiver bound to a system-chosen port, a sender reaching it
 * by name, truncation of a long datagram, and the errors for a taken port and for unresolvable
 * names.
 */
#include "nd/udp_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <vector>

namespace {

TEST(UdpSocket, DatagramArrivesWithItsSenderAndIsCutToTheBuffer) {
    nd::UdpSocket rx, tx;
    int err = 0;
    ASSERT_TRUE(rx.Bind("127.0.0.1", 0, err)) << err;
    ASSERT_NE(rx.LocalPort(), 0);
    ASSERT_TRUE(tx.Open(err));
    ASSERT_TRUE(tx.SetBroadcast(true, err));
    sockaddr_in to{};
    // 'localhost' is not dotted, so Resolve takes its getaddrinfo path.
    ASSERT_TRUE(nd::UdpSocket::Resolve("localhost", rx.LocalPort(), to));
    const std::vector<uint8_t> msg = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(tx.SendTo(to, msg.data(), msg.size(), err), 6);

    uint8_t buf[4];
    nd::UdpPeer from;
    EXPECT_EQ(rx.Receive(buf, sizeof buf, 2000, &from, err), 4);
    EXPECT_EQ(from.address, "127.0.0.1");
    EXPECT_NE(from.port, 0);
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(rx.Receive(buf, sizeof buf, 10, &from, err), 0);  // nothing more: the rest was cut
}

TEST(UdpSocket, RefusedBindAndUnknownHostAreReported) {
    nd::UdpSocket a, b;
    int err = 0;
    ASSERT_TRUE(a.Bind("127.0.0.1", 0, err));
    EXPECT_FALSE(b.Bind("127.0.0.1", a.LocalPort(), err));
    EXPECT_EQ(err, EADDRINUSE);
    // An unresolvable name fails in Resolve before any socket is opened, and Bind reports it as
    // EADDRNOTAVAIL.
    EXPECT_FALSE(b.Bind("no-such-host.invalid", 0, err));
    sockaddr_in to{};
    EXPECT_FALSE(nd::UdpSocket::Resolve("", 1, to));
}

}  // namespace
