#include "nd/maker/DelayedCalls.h"

namespace nd::maker {

void DelayedCallQueue::Run(bool projectOpen) {
    // Indexing (not iterators): a callback may append, which can move the storage.
    for (size_t i = 0; i < q_.size(); ++i) {
        const TDelayFunDesc d = q_[i];
        if (projectOpen && d.Fun) d.Fun(d.Value);
    }
    q_.clear();
}

}  // namespace nd::maker
