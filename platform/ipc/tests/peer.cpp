// The other program of the channel's tests.
//   nd_ipc_peer serve <mutex> <window class> <reply class>
//     Keeps to one instance. The first start says it is ready, answers each record and each
//     raise request on <reply class>, and ends on kQuit; a second start raises the first
//     and ends with 0.
//   nd_ipc_peer send <window class> <count>
//     Sends <count> numbered records on one connection.
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nd/ipc/singleinstance.h"
#include "peer_protocol.h"

using namespace nd::ipc;
using namespace nd::ipc::peer;

namespace {

int Serve(const std::string& mutex, const std::string& cls, const std::string& reply) {
    SingleInstance instance;
    std::string err;
    if (instance.Start(mutex, cls, kDefaultSendTimeout, &err) == SingleInstance::Role::Second) return 0;
    Receiver& r = instance.Channel();
    if (!r.Listening()) {
        std::fprintf(stderr, "nd_ipc_peer: %s\n", err.c_str());
        return 1;
    }
    if (PostRecord(reply, {kReady, uint64_t(::getpid()), 0}) != SendResult::Sent) return 1;
    for (;;) {
        pollfd p{r.Fd(), POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) continue;
        r.Pump();
        while (auto d = r.Take()) {
            if (d->request == Request::Raise) {
                PostRecord(reply, {kRaised, 0, 0});
            } else if (d->record.message == kQuit) {
                return 0;
            } else {
                PostRecord(reply, Answer(d->record));
            }
        }
    }
}

int Send(const std::string& cls, long count) {
    Sender s;
    std::string err;
    if (s.Connect(cls, kDefaultSendTimeout, &err) != SendResult::Sent) {
        std::fprintf(stderr, "nd_ipc_peer: %s\n", err.c_str());
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        if (s.Send({Request::Post, Numbered(uint64_t(i))}, std::chrono::seconds(10), &err) != SendResult::Sent) {
            std::fprintf(stderr, "nd_ipc_peer: record %ld: %s\n", i, err.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 5) return Serve(argv[2], argv[3], argv[4]);
    if (mode == "send" && argc == 4) return Send(argv[2], std::strtol(argv[3], nullptr, 10));
    std::fprintf(stderr, "usage: nd_ipc_peer serve MUTEX CLASS REPLY | send CLASS COUNT\n");
    return 2;
}
