// A small project holding one of everything a project can hold: the dictionary's four kinds,
// a port on the simulated PLC with IO variables of every type it serves, alarms in a group,
// a non-linear table, two recipes, users in a group, two data records, system scripts of
// every kind and a start picture with the element and link classes. Made from the
// installation's templates, filled through the editor's managers and saved as the editor
// saves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/compile/ProjectCompile.h"

namespace nd::e2e {

// The library image the pictures show (at two sizes).
inline constexpr int32_t kImageId = 7;

// Writes the project into `folder` (created), its port on 127.0.0.1:`plcPort`; false
// with the reason in `why`. Leaves no project open.
bool WriteProject(const std::string& install, const std::string& folder, uint16_t plcPort, std::string& why);

// Opens the project and compiles it with the given neighbours (a running runtime is never
// seen); the compiler's messages of level 3 and 4 go into `errors`. Leaves no project open.
bool CompileProject(const std::string& folder, compile::CompileHooks hooks, std::vector<UString>& errors);

}  // namespace nd::e2e
