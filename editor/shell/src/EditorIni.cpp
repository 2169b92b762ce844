/*
 * Returns one shared settings IniFile and rebuilds it whenever IniFileName() yields a path other
 * than the one it holds.
 */
#include "nd/shell/EditorIni.h"

#include <memory>

#include "nd/shell/appglobals.h"

namespace nd::shell {

IniFile& EditorIni() {
    static std::unique_ptr<IniFile> ini;
    if (!ini || ini->Path() != IniFileName()) ini = std::make_unique<IniFile>(IniFileName());
    return *ini;
}

}  // namespace nd::shell
