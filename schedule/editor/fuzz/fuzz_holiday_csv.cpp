// Any bytes as a holiday exchange file: decoded, split into rows and read as holidays, and
// what was read written back.
#include <cstddef>
#include <cstdint>

#include "SchdEditorCore.h"

extern "C" int nd_fuzz_holiday_csv(const uint8_t* data, size_t size) {
    const auto rows = nd::schdedit::ParseCsv({data, size});
    const auto r = nd::schdedit::ReadHolidayRows(rows);
    if (r.ok) (void)nd::schdedit::WriteCsv(nd::schdedit::HolidayRows(r.holidays));
    (void)nd::schdedit::WriteCsv(rows);
    return 0;
}
