// MultiLang.CSV reader: any bytes give a rectangular table, and what it writes reads
// back as the same table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/shell/LanguageMgr.h"

namespace {

// Unpaired surrogates cannot be written as UTF-8; everything else must survive.
bool WellFormed(const nd::shell::TStrGrid& g) {
    for (const auto& row : g.Rows())
        for (const nd::UString& c : row)
            for (size_t i = 0; i < c.size(); ++i) {
                const char16_t u = c[i];
                if (u >= 0xD800 && u <= 0xDBFF && i + 1 < c.size() && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF) ++i;
                else if (u >= 0xD800 && u <= 0xDFFF) return false;
            }
    return true;
}

}  // namespace

extern "C" int nd_fuzz_multilang_csv(const uint8_t* data, size_t size) {
    nd::shell::TStrGrid g;
    nd::shell::ParseCsvFile(std::span(data, size), g);
    for (const auto& row : g.Rows())
        if (int(row.size()) != g.ColCount()) std::abort();
    nd::shell::TStrGrid back;
    nd::shell::ParseCsvFile(nd::shell::CsvFileBytes(g), back);
    if (WellFormed(g) && !(back == g)) std::abort();
    return 0;
}
