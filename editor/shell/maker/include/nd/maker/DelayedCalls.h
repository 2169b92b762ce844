// Work other subsystems defer until after the current event: run by the main window's
// 10 ms timer, in order, each once, and only while a project is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nd::maker {

using DelayedFun = void (*)(int32_t value);

struct TDelayFunDesc {
    DelayedFun Fun;
    int32_t Value;
};

class DelayedCallQueue {
public:
    void Add(DelayedFun fun, int32_t value) { q_.push_back({fun, value}); }
    // One walk: entries added by a callback during the walk run in the same walk; when
    // no project is open every entry is dropped uncalled. The queue is empty afterwards.
    void Run(bool projectOpen);
    bool Empty() const { return q_.empty(); }
    size_t Size() const { return q_.size(); }

private:
    std::vector<TDelayFunDesc> q_;
};

}  // namespace nd::maker
