// An IPv4 UDP socket for the information log: the runtime's clients send through it and
// the logger receives on it. Receives wait with a bound, so a listener thread can stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct sockaddr_in;

namespace nd {

struct UdpPeer {
    std::string address;  // dotted IPv4
    uint16_t port = 0;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // An unbound socket for sending (the system picks the source port).
    bool Open(int& error);
    // A socket bound to address:port (port 0: any free port, see LocalPort()).
    bool Bind(const std::string& address, uint16_t port, int& error);
    bool SetBroadcast(bool on, int& error);
    // Asks for a receive buffer of `bytes`; the system may grant less. The size granted.
    int SetReceiveBuffer(int bytes);

    // Resolves host (dotted or by name, first IPv4 address) for SendTo.
    static bool Resolve(const std::string& host, uint16_t port, ::sockaddr_in& out);
    // Bytes sent, or -1 with error set.
    long SendTo(const ::sockaddr_in& to, const uint8_t* data, size_t n, int& error);
    // Waits at most waitMs for one datagram. Its length (a longer datagram is cut to cap),
    // 0 when none came in time, or -1 with error set.
    long Receive(uint8_t* data, size_t cap, int waitMs, UdpPeer* from, int& error);

    uint16_t LocalPort() const;
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace nd
