// The project's managers without windows, for the command-line compiler and the tests:
// each slot loads its files from the project folder as the editor's own do.
#pragma once

#include "nd/shell/NdPrjClass.h"

namespace nd::compile {

// Puts them into every new project object from now on; returns the hook installed before.
shell::PrjManagerHook InstallProjectManagers();

}  // namespace nd::compile
