// The receiver's reading of packets: the input is a series of packets, each a length
// byte and that many bytes, sent over a real socket pair and read back as the receiver
// reads a connection. Every packet is either dropped or comes back as the record it
// encodes, in order.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

#include "nd/ipc/record.h"
#include "socket.h"

namespace {

struct Pair {
    int fd[2] = {-1, -1};
    Pair() { ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fd); }
    ~Pair() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nd::ipc;
    Pair pair;
    if (pair.fd[0] < 0) return 0;
    std::vector<std::vector<uint8_t>> sent;
    size_t at = 0;
    // A few packets at a time stay well inside the socket's buffer.
    while (at < size && sent.size() < 64) {
        const size_t len = std::min<size_t>(data[at], size - at - 1);
        sent.emplace_back(data + at + 1, data + at + 1 + len);
        at += 1 + len;
    }
    for (const auto& p : sent)
        if (::send(pair.fd[0], p.data(), p.size(), MSG_NOSIGNAL) != ssize_t(p.size())) __builtin_trap();

    std::deque<Delivery> queue;
    ReceiverStats stats;
    // A small queue, so that reading resumes after a full queue as in the receiver.
    ReadEnd end = ReadEnd::Full;
    std::vector<Delivery> got;
    while (end == ReadEnd::Full) {
        end = ReadPackets(pair.fd[1], queue, 3, stats);
        for (; !queue.empty(); queue.pop_front()) got.push_back(queue.front());
    }
    if (end != ReadEnd::Drained) __builtin_trap();

    size_t next = 0;
    uint64_t dropped = 0;
    for (const auto& p : sent) {
        const auto expect = DecodeRecord(p, p.size());
        if (!expect) {
            ++dropped;
            continue;
        }
        if (next >= got.size() || !(got[next] == *expect)) __builtin_trap();
        const auto again = EncodeRecord(got[next]);
        if (p.size() != again.size() || std::memcmp(p.data(), again.data(), p.size()) != 0) __builtin_trap();
        ++next;
    }
    if (next != got.size() || dropped != stats.malformed) __builtin_trap();
    return 0;
}
