// Records per second between two processes over the channel. A forked child sends as
// fast as the receiver takes records; the parent's UI-loop style reading is timed.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "nd/ipc/channel.h"
#include "nd/namedmutex.h"

using namespace nd::ipc;

namespace {

// The receiver listens under this class name, and the senders address this same name.
const std::string kClass = "TfrmIpcBench";

// Setup points XDG_RUNTIME_DIR at a per-process folder before Listen, and the forked child
// inherits that setting. ok is true only when the named lock was taken and Listen succeeded. The
// destructor closes the receiver before removing the folder.
struct Setup {
    Setup() {
        dir = std::filesystem::temp_directory_path() / ("nd_ipc_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ok = lock.TryLock("NdIpcBench") && receiver.Listen(kClass, lock);
    }
    ~Setup() {
        receiver.Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    nd::NamedMutex lock;
    Receiver receiver;
    bool ok = false;
};

// A child that sends until the receiver goes: on one connection, or each record on a
// connection of its own.
pid_t StartSender(bool connectionPerRecord) {
    const pid_t pid = ::fork();
    // The parent returns the child's pid. Only the child goes on to send.
    if (pid != 0) return pid;
    if (connectionPerRecord) {
        for (uint64_t i = 0;; ++i)
            if (PostRecord(kClass, {1025, i, 0}) != SendResult::Sent) ::_exit(0);
    }
    Sender s;
    if (s.Connect(kClass) != SendResult::Sent) ::_exit(1);
    for (uint64_t i = 0;; ++i)
        if (s.Send({Request::Post, {1025, i, 0}}) != SendResult::Sent) ::_exit(0);
}

void Receive(benchmark::State& state, bool connectionPerRecord) {
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("cannot listen");
        return;
    }
    const pid_t child = StartSender(connectionPerRecord);
    constexpr int kBatch = 1000;
    uint64_t next = 0;
    bool inOrder = true;
    for (auto _ : state) {
        // Each iteration ends after 1,000 records. If nothing is readable for 5 s, the sender
        // counts as stalled.
        for (int got = 0; got < kBatch;) {
            pollfd p{setup.receiver.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                state.SkipWithError("the sender stalled");
                break;
            }
            setup.receiver.Pump();
            while (auto d = setup.receiver.Take()) {
                // next runs on across iterations, so a single record whose wParam differs from its
                // running position clears inOrder for the whole run.
                inOrder &= d->record.wParam == next++;
                ++got;
            }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!inOrder) state.SkipWithError("records out of order");
    // next is the total number of records taken over all iterations.
    state.SetItemsProcessed(int64_t(next));
}

void BM_RecordsOneConnection(benchmark::State& state) { Receive(state, false); }
void BM_RecordsConnectionEach(benchmark::State& state) { Receive(state, true); }

}  // namespace

// Real time is used because the work is split between two processes.
BENCHMARK(BM_RecordsOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordsConnectionEach)->Unit(benchmark::kMillisecond)->UseRealTime();
