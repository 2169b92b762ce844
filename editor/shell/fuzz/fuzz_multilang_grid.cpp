// MultiLang.GRID reader: any bytes either give a whole table that writes back to the
// same bytes, or leave the table untouched.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nd/shell/LanguageMgr.h"

extern "C" int nd_fuzz_multilang_grid(const uint8_t* data, size_t size) {
    nd::shell::TStrGrid g;
    g.SetSize(1, 1);
    g.Cell(0, 0) = u"keep";
    const nd::shell::TStrGrid before = g;
    if (nd::shell::ParseGridFile(std::span(data, size), g)) {
        const auto again = nd::shell::GridFileBytes(g);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } else if (!(g == before)) {
        std::abort();
    }
    return 0;
}
