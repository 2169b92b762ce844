/*
 * A protocol-neutral line model. Feed appends bytes from the line to pending_, drops any byte that
 * Start does not accept, and hands the rest to the protocol's Take together with the fault at the
 * front of the script. Take either waits for more bytes, consumes a poll, or consumes a request.
 * Only a request advances the script and the request count. Shape turns an answer into the chunks
 * a faulty line would deliver. PtyDevice runs a thread that polls the pty master, feeds what it
 * reads, and writes the chunks back with short gaps between them. Simulator's state is guarded by
 * m_ so tests can inspect memory while the thread runs.
 */
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "nd/plcsim.h"

namespace nd::sim {

std::vector<Bytes> Simulator::Feed(const uint8_t* data, size_t n) {
    std::lock_guard l(m_);
    pending_.insert(pending_.end(), data, data + n);
    std::vector<Bytes> chunks;
    for (;;) {
        size_t i = 0;
        while (i < pending_.size() && !Start(pending_[i])) ++i;
        pending_.erase(pending_.begin(), pending_.begin() + long(i));
        if (pending_.empty()) break;
        // The fault at the script's front applies to the next complete frame. Once the script is
        // empty, every frame runs without a fault.
        const Fault f = script_.empty() ? Fault::None : script_.front();
        const Took t = Take(pending_, f, chunks);
        // Wait means the frame is incomplete, so the loop stops until more bytes arrive.
        if (t == Took::Wait) break;
        if (t == Took::Request) {
            ++requests_;
            // Only a Request advances the script, so a poll never uses up a scripted fault.
            if (!script_.empty()) script_.pop_front();
        }
    }
    return chunks;
}

void Simulator::Script(std::vector<Fault> faults) {
    std::lock_guard l(m_);
    script_.assign(faults.begin(), faults.end());
}

size_t Simulator::requests() const {
    std::lock_guard l(m_);
    return requests_;
}

void Simulator::Shape(Fault fault, const Bytes& answer, std::vector<Bytes>& chunks) {
    switch (fault) {
        case Fault::Silent:
            return;
        case Fault::Noise:
            // Four junk bytes go out ahead of the real answer as a separate chunk.
            chunks.push_back({0xFF, 0x00, 0x7E, 0x31});
            chunks.push_back(answer);
            return;
        case Fault::Split:
            // Each byte goes out as its own chunk, and PtyDevice spaces the chunks, so the master
            // receives the frame in pieces.
            for (uint8_t b : answer) chunks.push_back({b});
            return;
        case Fault::Babble:
            // 300 chunks of sixteen 0xFF bytes stand in for the answer, which is never sent.
            for (int k = 0; k < 300; ++k) chunks.push_back(Bytes(16, 0xFF));
            return;
        default:
            chunks.push_back(answer);
    }
}

// The thread starts immediately and shares sim_, so the simulator must outlive this device.
PtyDevice::PtyDevice(int fd, Simulator& sim) : fd_(fd), sim_(sim) { thread_ = std::thread([this] { Loop(); }); }

// The thread's poll wakes every 10 ms, so setting stop_ ends the loop within about that time
// before the join.
PtyDevice::~PtyDevice() {
    stop_ = true;
    thread_.join();
}

void PtyDevice::Loop() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        uint8_t buf[512];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) continue;
        const std::vector<Bytes> chunks = sim_.Feed(buf, size_t(n));
        for (size_t i = 0; i < chunks.size() && !stop_; ++i) {
            // The 2 ms gap keeps Split bytes and Noise chunks from arriving as one read.
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Empty chunks are skipped; a failed write abandons the rest of that batch.
            if (!chunks[i].empty() && write(fd_, chunks[i].data(), chunks[i].size()) < 0) break;
        }
    }
}

}  // namespace nd::sim
