/*
 * Powers off or restarts the system by running systemctl and waiting up to 30 seconds for it.
 */
#include "nd/power.h"

#include <chrono>

#include "nd/process.h"

namespace nd {

namespace {

bool AskSystemd(const char* verb, std::string* error) {
    std::string why;
    const auto rc = RunProgram({"systemctl", verb}, std::chrono::seconds(30), &why);
    if (rc && *rc == 0) return true;
    // A non-zero exit is reported with its code; otherwise RunProgram's reason is passed on.
    if (error) *error = rc ? "systemctl " + std::string(verb) + " answered " + std::to_string(*rc) : why;
    return false;
}

}  // namespace

bool SystemPowerOff(std::string* error) { return AskSystemd("poweroff", error); }
bool SystemRestart(std::string* error) { return AskSystemd("reboot", error); }

}  // namespace nd
