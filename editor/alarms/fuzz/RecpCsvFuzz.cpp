// Recipe CSV reader: any bytes give a rectangular table or a refusal, and the table
// written back reads as the same table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/alarms/RecpCsv.h"

extern "C" int nd_fuzz_recipe_csv(const uint8_t* data, size_t size) {
    nd::alarms::TStrGrid g;
    if (!nd::alarms::ParseRecpCsv(std::span(data, size), g)) {
        if (g.RowCount() != 0) std::abort();
        return 0;
    }
    for (const auto& row : g.Rows())
        if (int(row.size()) != g.ColCount()) std::abort();
    nd::alarms::TStrGrid back;
    if (!nd::alarms::ParseRecpCsv(nd::alarms::RecpCsvBytes(g), back) || !(back == g)) std::abort();
    return 0;
}
