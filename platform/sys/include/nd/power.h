// Powering the machine off or restarting it, as a program's exit may ask.
#pragma once

#include <string>

namespace nd {

// Asks the system's service manager; false with the reason when it refuses or cannot be
// asked.
bool SystemPowerOff(std::string* error = nullptr);
bool SystemRestart(std::string* error = nullptr);

}  // namespace nd
