// NdVodAVOd: the simulated PLC without its window. Ticks the signal generator every
// 100 ms, serves the registers over Modbus TCP, keeps the bound registers limited as the
// window's panels would, and ends cleanly on SIGTERM or SIGINT.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "nd/vodavo/AddrItem.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/RefreshQueue.h"
#include "nd/appfiles.h"
#include "nd/ipc/singleinstance.h"
#include "nd/vodavo/Settings.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

int main(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cl.action == CommandLine::kError) {
        std::fprintf(stderr, "NdVodAVOd: %s\n", cl.message.c_str());
        return 2;
    }
    if (cl.action == CommandLine::kExit) {
        std::fputs(cl.message.c_str(), stdout);
        return 0;
    }

    // One simulated PLC per user, the windowed one or this; a second start asks the first
    // to show its window and ends quietly. A lock that cannot be made at all does not stop
    // the program, as the windowed one ignores that failure too. Having no window, this one
    // leaves the window's channel closed: a window start that finds the lock held and
    // nobody on the channel can then tell the user the PLC runs without a window.
    nd::ipc::SingleInstance instance;
    if (instance.Start(kVodAVOMutex, kVodAVOWindowClass) == nd::ipc::SingleInstance::Role::Second) return 0;
    instance.Channel().Close();

    VodAVOSettings settings;
    std::vector<std::string> problems;
    ApplySettingsFile(cl.settingsFile.empty() ? nd::SettingsFilePath(nd::ProgramPath()) : cl.settingsFile, settings,
                      problems);
    for (const std::string& p : problems) std::fprintf(stderr, "NdVodAVOd: %s\n", p.c_str());
    if (cl.havePort) settings.port = cl.port;
    if (cl.haveBind) settings.bindAddress = cl.bindAddress;

    // Signals are taken by the main loop; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int sigFd = ::signalfd(-1, &signals, SFD_CLOEXEC);

    TNdVodAVO plc;
    std::array<TfraWordItem, 4> dio;
    std::array<TfraLimitedItem, 8> aio;
    std::array<TfraLimitedItem, 8> aout;
    auto pointers = [](auto& items) {
        std::vector<TfraAddrItem*> v;
        for (auto& i : items) v.push_back(&i);
        return v;
    };
    plc.BuildBindGroups(pointers(dio), pointers(aio), pointers(aout));
    plc.SeedRandom(MillisecondsSinceBoot());
    RefreshQueue refresh;
    plc.SetRefreshPoster([&refresh](int32_t first, int32_t last) { refresh.Post(first, last); });

    ModbusTcpServer server(plc);
    const ServerOptions options = MakeServerOptions(settings);
    std::string error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "NdVodAVOd: cannot serve Modbus TCP: %s\n", error.c_str());
        return 1;
    }
    std::printf("NdVodAVOd: serving Modbus TCP on %s:%u\n", settings.bindAddress.c_str(), server.Port());
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::milliseconds(100);
    auto nextTick = Clock::now() + kTick;
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextTick) {
            plc.Tick();
            nextTick += kTick;
            if (nextTick < now) nextTick = now + kTick;  // after a stall, do not race to catch up
            continue;
        }
        const int wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextTick - now).count());
        pollfd fds[2] = {{sigFd, POLLIN, 0}, {refresh.Fd(), POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents) refresh.Drain(plc);
    }
    server.Stop();
    return 0;
}
