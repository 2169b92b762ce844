// NdInfoLogSend: sends log lines to NdInfoLog as the runtime's client does, to see the
// logger work without a running project.
//   NdInfoLogSend [--host H] [--port N] [--level L] [--source S] TEXT...
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "nd/infolog/InfoLogPkg.h"
#include "nd/netsettings.h"
#include "nd/udp_socket.h"

namespace {

// The current wall-clock time, seconds and nanoseconds, converted to the FILETIME stamped on each
// package.
nd::FILETIME Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return nd::FileTimeFromUnix(ts.tv_sec, uint32_t(ts.tv_nsec));
}

// Exit code 2 marks a bad command line, apart from the 1 used when sending fails.
int Usage() {
    std::fputs("usage: NdInfoLogSend [--host H] [--port N] [--level 0..6] [--source NAME] TEXT...\n", stderr);
    return 2;
}

// Accepts only a whole decimal number with nothing after it and within [lo, hi]; e.g. "80x" stops
// at the x and fails, and "" leaves end at s and fails.
bool ToInt(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && end != s && *end == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", source = "NdInfoLogSend";
    long port = nd::InfoLogPort(), level = nd::infolog::infoHint;
    std::vector<std::string> texts;
    // An option given last without its value falls through to the "--" test and prints usage; each
    // argument not starting with "--" is sent as its own line.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--host" && hasValue) host = argv[++i];
        else if (a == "--source" && hasValue) source = argv[++i];
        else if (a == "--port" && hasValue) { if (!ToInt(argv[++i], 1, 65535, port)) return Usage(); }
        else if (a == "--level" && hasValue) { if (!ToInt(argv[++i], 0, 6, level)) return Usage(); }
        else if (a.rfind("--", 0) == 0) return Usage();
        else texts.push_back(a);
    }
    // Nothing to send is a usage error too.
    if (texts.empty()) return Usage();
    nd::UdpSocket s;
    int err = 0;
    sockaddr_in to{};
    // A socket that cannot be opened and a host that cannot be resolved share one message.
    if (!s.Open(err) || !nd::UdpSocket::Resolve(host, uint16_t(port), to)) {
        std::fprintf(stderr, "NdInfoLogSend: cannot send to %s:%ld\n", host.c_str(), port);
        return 1;
    }
    // Sequence numbers start at 1 for each run and rise by one per text; being 16-bit they wrap
    // after 65535.
    uint16_t seq = 0;
    for (const std::string& t : texts) {
        const auto pkg = nd::infolog::BuildTextPkg(nd::FromUtf8(t), nd::FromUtf8(source), int(level), ++seq,
                                                   Now());
        // Sending stops at the first failure; texts sent before it are not taken back.
        if (s.SendTo(to, pkg.data(), pkg.size(), err) < 0) {
            std::fprintf(stderr, "NdInfoLogSend: %s\n", std::strerror(err));
            return 1;
        }
    }
    return 0;
}
