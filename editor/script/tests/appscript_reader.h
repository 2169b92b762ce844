// The runtime's reading of AppScript.dat, written from the runtime's loading rules and
// not from the editor's writer: five counts, the start and exit scripts, then the timer,
// data-change, hot-key, event and user records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace rtreader {

struct AppScripts {
    nd::UString Start, Exit;
    struct Timer { int32_t Period; nd::UString Script; };
    struct VarChange { nd::UString Var, Script; };
    struct HotKey { uint16_t Key, Group; nd::UString Script; };
    struct Event { uint16_t Kind; int32_t Period; nd::UString Condition, Script; };
    struct User { nd::UString Name, Script; };
    std::vector<Timer> Timers;
    std::vector<VarChange> VarChanges;
    std::vector<HotKey> HotKeys;
    std::vector<Event> Events;
    std::vector<User> Users;
};

// None when the bytes are not read to their end without an error.
std::optional<AppScripts> ReadAppScripts(const std::vector<uint8_t>& bytes);

}  // namespace rtreader
