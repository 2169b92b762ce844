// Feeds bytes through the server's receive loop on one connection, as a client would send
// them: in pieces of a size the first byte chooses, while another thread reads the
// answers. No input may crash or hang the loop, and every answer must be a whole frame.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "nd/vodavo/ModbusTcpProtocol.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

namespace {

// The answers as a stream of frames: each header counts exactly the bytes of its frame.
void CheckAnswers(const std::vector<uint8_t>& got) {
    size_t at = 0;
    while (at < got.size()) {
        if (got.size() - at < mbtcp::kMbapBytes + 2) std::abort();
        const size_t counted = static_cast<size_t>((got[at + 4] << 8) | got[at + 5]);
        const size_t len = counted + mbtcp::kMbapUncountedBytes;
        if (counted < 2 || len > mbtcp::kMaxTcpAduBytes || at + len > got.size()) std::abort();
        at += len;
    }
}

}  // namespace

extern "C" int nd_fuzz_vodavo_receive(const uint8_t* data, size_t size) {
    static TNdVodAVO* plc = [] {
        auto* p = new TNdVodAVO;
        p->SetClock([] { return LocalTime{}; });
        return p;
    }();
    static ModbusTcpServer* server = new ModbusTcpServer(*plc);
    if (size < 2) return 0;
    const size_t piece = data[0] % 64 + 1;
    plc->SetEnabled(data[1] & 1);
    data += 2;
    size -= 2;

    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    std::thread writer([&] {
        for (size_t at = 0; at < size; at += piece) {
            const size_t n = std::min(piece, size - at);
            if (::send(sv[0], data + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
        }
        ::shutdown(sv[0], SHUT_WR);
    });
    std::vector<uint8_t> answers;
    std::thread reader([&] {
        uint8_t buf[4096];
        for (ssize_t n; (n = ::recv(sv[0], buf, sizeof buf, 0)) > 0;) answers.insert(answers.end(), buf, buf + n);
    });
    server->ServeConnection(sv[1]);
    ::shutdown(sv[1], SHUT_RDWR);  // ends the writer's sends and the reader's wait
    writer.join();
    reader.join();
    ::close(sv[0]);
    ::close(sv[1]);
    CheckAnswers(answers);
    return 0;
}
