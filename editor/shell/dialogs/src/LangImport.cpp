/*
 * Checks a translation table read from a file against the editor's displayed table before import.
 * CheckLangImport validates the column count, the header titles and the id column, then matches
 * each file row's id to the source text that the display holds in column 1.
 */
#include "nd/dialogs/LangImport.h"

#include <unordered_map>

namespace nd::dialogs {

namespace {

bool IsIntegerText(const UString& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
    while (i < s.size() && s[i] == u' ') ++i;
    // Allows up to ten digits with an optional sign and surrounding spaces. " -42 " passes, while
    // "" or "12a" fails; leading zeros count as digits.
    return digits > 0 && digits <= 10 && i == s.size();
}

UString Trimmed(const UString& s) {
    const size_t b = s.find_first_not_of(u' ');
    if (b == UString::npos) return {};
    // Only spaces are trimmed, not tabs.
    return s.substr(b, s.find_last_not_of(u' ') - b + 1);
}

}  // namespace

LangImportCheck CheckLangImport(const shell::TStrGrid& display, const shell::TStrGrid& file,
                                std::vector<UString>& stale) {
    stale.clear();
    const int cols = display.ColCount();
    if (cols < 5 || file.ColCount() != cols || file.RowCount() < 1 || display.RowCount() < 1)
        return LangImportCheck::BadFormat;
    // Only the first four titles and the last one must match, so the columns in between may carry
    // other titles.
    for (int c : {0, 1, 2, 3, cols - 1})
        if (file.Cell(0, c) != display.Cell(0, c)) return LangImportCheck::BadFormat;
    for (int r = 1; r < file.RowCount(); ++r)
        if (!IsIntegerText(file.Cell(r, 0))) return LangImportCheck::BadFormat;
    std::unordered_map<UString, const UString*> textOf;
    // If an id appears twice, the later row wins. The stored pointers refer into display's cells,
    // which stay untouched during the call.
    for (int r = 1; r < display.RowCount(); ++r) textOf[Trimmed(display.Cell(r, 0))] = &display.Cell(r, 1);
    for (int r = 1; r < file.RowCount(); ++r) {
        const UString id = Trimmed(file.Cell(r, 0));
        auto it = textOf.find(id);
        // A row is stale when its id is missing from the display or its source text differs. The
        // text comparison is exact, without trimming.
        if (it == textOf.end() || *it->second != file.Cell(r, 1)) stale.push_back(id);
    }
    return stale.empty() ? LangImportCheck::Accepted : LangImportCheck::Stale;
}

}  // namespace nd::dialogs
