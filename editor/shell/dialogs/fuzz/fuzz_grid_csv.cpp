// Grid file reader for CSV: any bytes give a rectangular table of at least one cell.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/dialogs/GridFile.h"

extern "C" int nd_fuzz_grid_csv(const uint8_t* data, size_t size) {
    nd::shell::TStrGrid g;
    if (!nd::dialogs::ReadGridBytes(nd::dialogs::GridFileKind::Csv, std::span(data, size), g)) std::abort();
    if (g.RowCount() < 1 || g.ColCount() < 1) std::abort();
    for (const auto& row : g.Rows())
        if (int(row.size()) != g.ColCount()) std::abort();
    std::vector<uint8_t> out;
    if (!nd::dialogs::GridBytes(nd::dialogs::GridFileKind::Csv, g, out)) std::abort();
    return 0;
}
