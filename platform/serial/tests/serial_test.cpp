/*
 * Runs SerialPort on a pty pair, with the port on the slave side and the test on the master. The
 * cases check the raw termios flags and the speed after Open, and that control and arbitrary bytes
 * pass unchanged both ways. They also check the limits on baud rate and data bits with the
 * 1.5-stop-bit warning, exclusive opening, and the COM-number mapping through the environment.
 */
#include "nd/serial.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// A pty pair: the port under test opens the slave, the test plays the device on the master.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[128];
        // path stays empty when openpty fails, which the first test asserts against.
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

TEST(SerialPort, OpensRawWithoutFlowControlAndMovesBinaryBytesUnchanged) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    nd::SerialPort port;
    std::string err, warn;
    // 19200 is a standard rate, so Open sets it through cfsetospeed and it reads back as B19200.
    ASSERT_TRUE(port.Open(pty.path, {19200, 8, nd::StopBits::One, nd::Parity::Even}, err, warn)) << err;
    termios t{};
    ASSERT_EQ(tcgetattr(port.fd(), &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // (a pty forces CS8 and no parity, so character format is not checked here)
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));

    // CR, LF, XON, XOFF, NUL and 0xFF must pass untouched both ways.
    const uint8_t frame[] = {0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF, 0x7F, 0x03};
    ASSERT_EQ(write(pty.master, frame, sizeof frame), ssize_t(sizeof frame));
    uint8_t got[32];
    size_t n = 0;
    while (n < sizeof frame && port.WaitReadable(1000)) n += size_t(port.ReadAvailable(got + n, sizeof got - n));
    ASSERT_EQ(n, sizeof frame);
    EXPECT_EQ(0, memcmp(got, frame, sizeof frame));
    // Write returns after tcdrain, so the whole frame is already at the master for the reads
    // below.
    ASSERT_TRUE(port.Write(frame, sizeof frame, 1000));
    n = 0;
    while (n < sizeof frame) {
        ssize_t r = read(pty.master, got + n, sizeof got - n);
        ASSERT_GT(r, 0);
        n += size_t(r);
    }
    EXPECT_EQ(0, memcmp(got, frame, sizeof frame));
    EXPECT_EQ(port.ReadAvailable(got, sizeof got), 0);  // nothing waiting: returns at once
}

TEST(SerialPort, BaudRateLimitsStopBitsAndDataBits) {
    struct Case {
        uint32_t baud;
        uint8_t dataBits;
        nd::StopBits stop;
        bool opens;
        bool warns;
    } cases[] = {
        {109, 8, nd::StopBits::One, false, false},   {110, 8, nd::StopBits::One, true, false},
        {256000, 8, nd::StopBits::One, true, false}, {256001, 8, nd::StopBits::One, false, false},
        {14400, 7, nd::StopBits::Two, true, false},  {9600, 8, nd::StopBits::OneAndHalf, true, true},
        {9600, 9, nd::StopBits::One, false, false},  {9600, 4, nd::StopBits::One, false, false},
    };
    for (const Case& c : cases) {
        // A fresh pty per case keeps the lock and settings of one case from affecting the next.
        // 109 and 256001 sit just outside the limits, and 14400 and 256000 take the custom-rate
        // path.
        Pty pty;
        nd::SerialPort port;
        std::string err, warn;
        bool ok = port.Open(pty.path, {c.baud, c.dataBits, c.stop, nd::Parity::None}, err, warn);
        EXPECT_EQ(ok, c.opens) << c.baud << " " << int(c.dataBits) << " " << err;
        EXPECT_EQ(!warn.empty(), c.warns) << c.baud;
        if (ok && c.stop != nd::StopBits::One) {
            termios t{};
            tcgetattr(port.fd(), &t);
            EXPECT_TRUE(t.c_cflag & CSTOPB);
        }
    }
}

TEST(SerialPort, SecondOpenOfTheSameLineFails) {
    Pty pty;
    nd::SerialPort a, b;
    std::string err, warn;
    ASSERT_TRUE(a.Open(pty.path, {}, err, warn)) << err;
    // The second open fails at the flock; a missing device fails at open, and err must name its
    // path.
    EXPECT_FALSE(b.Open(pty.path, {}, err, warn));
    EXPECT_FALSE(b.Open("/nonexistent/tty", {}, err, warn));
    EXPECT_NE(err.find("/nonexistent/tty"), std::string::npos);
}

TEST(SerialPort, ComNumberMapsThroughTheSetting) {
    unsetenv("ND_COM7");
    EXPECT_EQ(nd::ComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(nd::ComDevicePath(7), "/dev/ttyS6");
    EXPECT_EQ(nd::ComDevicePath(0), "");
    setenv("ND_COM7", "/dev/ttyUSB0", 1);
    EXPECT_EQ(nd::ComDevicePath(7), "/dev/ttyUSB0");
    unsetenv("ND_COM7");
}

}  // namespace
