/*
 * Forwards the project name check and the unique-name maker of IPrjNames to the shell's functions
 * of the same names.
 */
#include "nd/DataServices.h"

#include "nd/shell/names.h"

namespace nd {

int IPrjNames::CheckPrjName(const UString& name) { return shell::CheckPrjName(name); }

UString IPrjNames::MakeUniqueName(const UString& name) { return shell::MakeUniqueName(name); }

}  // namespace nd
