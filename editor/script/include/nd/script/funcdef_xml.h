// IDATA/FUNCDEF.xml as written from the built-in function table.
#pragma once

#include <string>

namespace nd::script {

// The UTF-16LE bytes of the catalogue file (nodes "Group<g>" / "Fun<f>" with the keys
// Name, Ret, Cnt and P1 .. P<Cnt>).
std::string FuncDefXmlBytes();

}  // namespace nd::script
