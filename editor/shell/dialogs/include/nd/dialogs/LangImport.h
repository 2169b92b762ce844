// Whether a translation file may go into the language string editor's table.
#pragma once

#include <vector>

#include "nd/shell/LanguageMgr.h"

namespace nd::dialogs {

enum class LangImportCheck {
    Accepted,
    BadFormat,  // other columns, other titles, or a row whose first cell is no integer
    Stale,      // ids whose source text is not the one the project has under that id
};

// Ids are given anew at every compilation, so a row is taken only when the project holds
// the same source text under its id; `stale` receives the ids of the rows that differ.
LangImportCheck CheckLangImport(const shell::TStrGrid& display, const shell::TStrGrid& file,
                                std::vector<UString>& stale);

inline constexpr const char16_t* kStaleRowsText = u"文件中以下ID的原始字符串与工程不符，未导入:";

}  // namespace nd::dialogs
