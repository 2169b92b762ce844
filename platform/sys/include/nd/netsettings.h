// Network settings that a sender and its receiver must agree on, read from one place.
// The information logger's UDP port lives in the logger's own settings file
// (NdInfoLog.ini, section "Network"), which the runtime's client reads as well:
//   Port=10920          the UDP port (the traditional 920 needs root on Linux)
//   BindAddress=127.0.0.1   where the logger listens; another address opens it to the network
#pragma once

#include <cstdint>
#include <string>

namespace nd {

constexpr uint16_t kDefaultInfoLogPort = 10920;

// The settings file these keys are read from: NdInfoLog's, beside the programs.
std::string InfoLogSettingsPath();

// A missing, non-numeric or out-of-range port (0, above 65535) gives the default.
uint16_t InfoLogPort(const std::string& settingsPath = InfoLogSettingsPath());
std::string InfoLogBindAddress(const std::string& settingsPath = InfoLogSettingsPath());

}  // namespace nd
