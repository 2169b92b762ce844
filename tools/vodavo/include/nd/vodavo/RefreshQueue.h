// Hands the ranges written by Modbus clients to the main thread, in arrival order, the
// way the window receives its refresh message. The main thread waits on Fd() (readable
// while ranges are queued) and calls Drain.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace nd::vodavo {

class TNdVodAVO;

class RefreshQueue {
public:
    RefreshQueue();
    ~RefreshQueue();
    RefreshQueue(const RefreshQueue&) = delete;
    RefreshQueue& operator=(const RefreshQueue&) = delete;

    // Any thread. The queue is bounded: beyond kMaxPending ranges the oldest are merged
    // into one covering range, so a flood of writes cannot grow it without end.
    void Post(int32_t first, int32_t last);
    // Main thread: applies every queued range with TNdVodAVO::RefreshRange; returns how many.
    size_t Drain(TNdVodAVO& plc);
    int Fd() const { return fd_; }

    static constexpr size_t kMaxPending = 4096;

private:
    std::mutex mutex_;
    std::deque<std::pair<int32_t, int32_t>> pending_;
    int fd_;
};

}  // namespace nd::vodavo
