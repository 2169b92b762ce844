// A serial line for the field drivers: raw 8-bit mode, no flow control, non-blocking.
// Linux opens a tty in a cooked mode (echo, CR/LF mapping, XON/XOFF) that corrupts
// binary frames, so Open sets every flag explicitly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nd {

enum class Parity : uint8_t { None, Odd, Even };
enum class StopBits : uint8_t { One, OneAndHalf, Two };

struct SerialSettings {
    uint32_t baudRate = 9600;
    uint8_t dataBits = 8;  // 5..8
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
};

// Baud rates a port accepts.
inline constexpr uint32_t kMinBaudRate = 110;
inline constexpr uint32_t kMaxBaudRate = 256000;

// The device path of COM n: the setting ND_COM<n> when present, else /dev/ttyS<n-1>.
// Empty for n = 0.
std::string ComDevicePath(unsigned comNumber);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for exclusive use. On failure returns false with a reason in err.
    // A setting the line cannot honour exactly but can approximate (1.5 stop bits become
    // 2) opens and leaves a text in warning.
    bool Open(const std::string& path, const SerialSettings& s, std::string& err, std::string& warning);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Discards what waits in both directions.
    void Purge();
    // Writes all bytes (waiting while the output queue is full, at most timeoutMs) and
    // returns when they have been transmitted.
    bool Write(const uint8_t* data, size_t n, int timeoutMs);
    // Reads what has arrived, at most cap bytes, without waiting. -1 on an error of the line.
    long ReadAvailable(uint8_t* buf, size_t cap);
    // Waits at most ms milliseconds for bytes to arrive; true when some are there.
    bool WaitReadable(int ms);

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace nd
