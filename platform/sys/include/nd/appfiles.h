// Where a program finds itself, its settings file and the folder of its locks and
// sockets. One answer for every program of the suite.
#pragma once

#include <string>

namespace nd {

// The running program's full path and folder (from /proc/self/exe).
std::string ProgramPath();
std::string ProgramDir();

// The settings file of the program at `programPath` ("/opt/nd/Nordalune" gives
// "/opt/nd/Nordalune.ini"). When the program's folder is not writable the answer is
// $XDG_CONFIG_HOME/nordalune/<name>.ini (~/.config when unset); a file beside the
// program is copied there the first time, so its settings are still read. When that copy
// fails (a full disk, say) the failure is reported and the file beside the program is
// the answer.
std::string SettingsFilePath(const std::string& programPath);

// The copy behind it: through a temporary file, synced and renamed, then read back and
// compared. False (with the reason in err) leaves nothing at `to`.
bool CopySettingsFile(const std::string& from, const std::string& to, std::string* err);

// $XDG_RUNTIME_DIR/nordalune, else /tmp/nordalune-<uid>; created with mode 0700.
// Empty when it cannot be created or belongs to someone else.
std::string RunDir();

// A file of the run folder named after `name` (a mutex name, a window class) plus
// `extension`; characters that cannot be in a file name become "_". Empty without a run
// folder.
std::string RunFilePath(const std::string& name, const std::string& extension);

}  // namespace nd
