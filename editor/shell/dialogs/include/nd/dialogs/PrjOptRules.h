// The project options without widgets: the date and time pattern choices and their
// preview, the storage frame's entries, and the number texts a page must hold before
// anything is stored.
#pragma once

#include <optional>
#include <vector>

#include "nd/shell/PrjOptions.h"
#include "nd/ustring.h"

namespace nd::dialogs {

enum DateFmtKind : int { dfLongDate = 0, dfShortDate = 1, dfLongTime = 2, dfShortTime = 3 };
// The patterns offered for a kind, its default first.
const std::vector<const char16_t*>& DateFmtChoices(int kind);
// The pattern of a kind in an item, and setting it.
UString& DateFmtField(shell::TDateFmtItem& item, int kind);
// The preview moment (1 February 2011, 09:30:00) in the pattern, with the user's names.
UString DateFmtPreview(int kind, UStringView pattern);

// Storage types of the frame; a stored type outside them shows entry 0.
const std::vector<const char16_t*>& StorageTypes();
int StorageTypeIndex(int32_t type);

// A number text as StrToIntChecked takes it: the value, or none with the error text that
// storing would stop with ("… 不是合法整数"; an empty text is one too).
std::optional<int32_t> CheckIntText(const UString& text, UString& error);

}  // namespace nd::dialogs
