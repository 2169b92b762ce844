// The frame's operator state as the event log reads it.
#pragma once

#include "nd/process/HistorySteps.h"
#include "nd/runtime/RuntimeCore.h"

namespace nd::rt {

class CFrameOperator final : public IOperatorState {
public:
    explicit CFrameOperator(const RuntimeCore& core) : core_(core) {}
    bool UserCommandActive() const override { return core_.UserCommandActive(); }
    int ActionCode() const override { return core_.ActionCode(); }
    int CurrentUser() const override { return core_.CurrentUser(); }

private:
    const RuntimeCore& core_;
};

}  // namespace nd::rt
