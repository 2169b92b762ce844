// Runs a sequence of steps to the end: a step that answers false or raises counts as
// failed, and the next one still runs.
#pragma once

#include <exception>

namespace nd::shell {

class StepRunner {
public:
    template <class F>
    void operator()(F&& step) {
        try {
            if (!step()) ok_ = false;
        } catch (const std::exception&) {
            ok_ = false;
        }
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

}  // namespace nd::shell
