// File-type registration for ".ndeprj" and ".ndpic", the desktop's way: a
// shared-mime-info package and a .desktop entry under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), refreshed with update-mime-database and
// update-desktop-database when they are installed. Projects open in the editor;
// pictures are only named, as they get no open command.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nd::shell {

inline constexpr char kProjectMimeType[] = "application/x-nordalune-project";
inline constexpr char kPictureMimeType[] = "application/x-nordalune-picture";

// The user's data folder the registration writes into.
std::string UserDataHome();

// Writes (true) or removes (false) the registration. On failure reports the error
// (message box or standard error) and returns false with `error` set.
bool RegisterFileTypes(bool reg, std::string* error = nullptr);

// The command line "-R" or "/R" registers, "-U" or "/U" removes; the answer is the
// process's exit code (0 done, 1 failed), nothing when the arguments ask for neither.
std::optional<int> HandleRegistrationArgs(const std::vector<std::string>& args);

// Always true: on Linux nothing of the editor needs administrator rights (the
// registration is the user's own), so this stands in for the old group test.
bool IsUserAdmin();

}  // namespace nd::shell
