/*
 * Sends information-log messages as UDP datagrams. Open resolves the host, using the loopback
 * address when the host is empty, and opens a socket with broadcast enabled. Send builds one text
 * package per message, stamped with the wall-clock time and the next sequence number. Close drops
 * the socket. A message below the minimum level counts as sent without touching the socket, even
 * when the client is closed.
 */
#include "nd/runtime/InfoLogClient.h"

#include <ctime>

#include "nd/datetime.h"
#include "nd/infolog/InfoLogPkg.h"
#include "nd/netsettings.h"

namespace nd::rt {

bool CInfoLogClient::Open(const std::string& host, int minLevel) { return Open(host, minLevel, InfoLogPort()); }

bool CInfoLogClient::Open(const std::string& host, int minLevel, uint16_t port) {
    // Any earlier socket is closed first, so a failed reopen leaves the client closed rather than
    // still sending to the old target.
    open_ = false;
    socket_.Close();
    if (!UdpSocket::Resolve(host.empty() ? "127.0.0.1" : host, port, to_)) return false;
    int err = 0;
    if (!socket_.Open(err) || !socket_.SetBroadcast(true, err)) {
        socket_.Close();
        return false;
    }
    minLevel_ = minLevel;
    open_ = true;
    return true;
}

void CInfoLogClient::Close() {
    socket_.Close();
    open_ = false;
}

bool CInfoLogClient::Send(UStringView text, UStringView source, int level) {
    // An unknown level above infoSys is treated as a hint, so it passes or fails the minimum-level
    // test as a hint would.
    if (level > infolog::infoSys) level = infolog::infoHint;
    if (level < minLevel_) return true;
    if (!open_) return false;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const auto pkg = infolog::BuildTextPkg(text, source, level, ++sequence_,
                                           FileTimeFromUnix(ts.tv_sec, uint32_t(ts.tv_nsec)));
    int err = 0;
    return socket_.SendTo(to_, pkg.data(), pkg.size(), err) >= 0;
}

}  // namespace nd::rt
