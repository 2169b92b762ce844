// What the tests and nd_ipc_peer agree on.
#pragma once

#include <cstdint>

#include "nd/ipc/record.h"

namespace nd::ipc::peer {

inline constexpr uint32_t kReady = 0x7000;   // wParam: the peer's pid
inline constexpr uint32_t kRaised = 0x7001;  // the peer got a raise request
inline constexpr uint32_t kQuit = 0x7002;

inline Record Numbered(uint64_t i) { return Record{1025, i, -int64_t(i)}; }

// The peer's answer to a posted record: every field changed, so that a record that came
// back unread would not pass.
inline Record Answer(const Record& r) { return Record{r.message + 1, ~r.wParam, -r.lParam}; }

}  // namespace nd::ipc::peer
