#include "nd/vodavo/RefreshQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "nd/vodavo/VodAVO.h"

namespace nd::vodavo {

RefreshQueue::RefreshQueue() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RefreshQueue::~RefreshQueue() {
    if (fd_ >= 0) ::close(fd_);
}

void RefreshQueue::Post(int32_t first, int32_t last) {
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= kMaxPending) {
            // Refreshing a wider range is harmless: it reloads registers that did not change.
            auto a = pending_.front();
            pending_.pop_front();
            auto& b = pending_.front();
            b = {std::min(a.first, b.first), std::max(a.second, b.second)};
        }
        pending_.emplace_back(first, last);
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(fd_, &one, sizeof one);
}

size_t RefreshQueue::Drain(TNdVodAVO& plc) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t r = ::read(fd_, &count, sizeof count);
    std::deque<std::pair<int32_t, int32_t>> ranges;
    {
        std::lock_guard lock(mutex_);
        ranges.swap(pending_);
    }
    // A panel shows its register as it is now, so a register named by several ranges is
    // loaded once: overlapping and adjacent ranges are merged first.
    std::vector<std::pair<int32_t, int32_t>> merged(ranges.begin(), ranges.end());
    std::sort(merged.begin(), merged.end());
    size_t n = 0;
    for (const auto& r : merged) {
        if (n > 0 && r.first <= merged[n - 1].second)
            merged[n - 1].second = std::max(merged[n - 1].second, r.second);
        else
            merged[n++] = r;
    }
    for (size_t i = 0; i < n; ++i) plc.RefreshRange(merged[i].first, merged[i].second);
    return ranges.size();
}

}  // namespace nd::vodavo
