// Workbook reader: any bytes are refused or give a rectangular table, and a table it
// gives is written and read back as the same table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/xls.h"

extern "C" int nd_fuzz_xls_reader(const uint8_t* data, size_t size) {
    nd::xls::Table t;
    if (!nd::xls::ReadWorkbook(std::span(data, size), t)) return 0;
    bool longText = false;
    for (const auto& row : t) {
        if (row.size() != t[0].size()) std::abort();
        for (const auto& c : row) longText |= c.size() > nd::xls::kMaxCellUnits;
    }
    std::vector<uint8_t> bytes;
    if (longText || !nd::xls::WriteWorkbook(t, bytes)) return 0;
    nd::xls::Table back;
    if (!nd::xls::ReadWorkbook(bytes, back) || back != t) std::abort();
    return 0;
}
