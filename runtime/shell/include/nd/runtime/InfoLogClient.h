// The sending side of the information log: one UDP socket, one datagram per text.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "nd/udp_socket.h"
#include "nd/ustring.h"

namespace nd::rt {

class CInfoLogClient {
public:
    // host empty: the local host. The port is the logger's (NdInfoLog.ini [Network] Port).
    bool Open(const std::string& host, int minLevel, uint16_t port);
    bool Open(const std::string& host, int minLevel);
    void Close();
    bool IsOpen() const { return open_; }
    uint16_t Sequence() const { return sequence_; }

    // A level above 6 counts as 3; one below the minimum is dropped and answers true.
    bool Send(UStringView text, UStringView source, int level);

private:
    UdpSocket socket_;
    ::sockaddr_in to_{};
    uint16_t sequence_ = 0;
    bool open_ = false;
    int minLevel_ = 3;
};

}  // namespace nd::rt
