// The column layout of a grid as one settings text: "count#widths#order#visibility",
// each list separated by commas (order: the logical column shown at each place).
#pragma once

#include <QHeaderView>

#include <vector>

#include "nd/ustring.h"

namespace nd::grids {

struct LayoutLists {
    std::vector<int> Widths, Order, Visible;
};
// False when the text is not a layout of `count` columns: widths from 0 to 10000, the
// order a permutation of the columns.
bool ParseLayoutText(UStringView text, int count, LayoutLists& out);
UString FormatLayoutText(const LayoutLists& l);

UString HeaderLayoutText(const QHeaderView& header);
// False, changing nothing, when the text is not a layout of the header's column count.
bool ApplyHeaderLayout(QHeaderView& header, UStringView text);
// The leading number of a layout text ("%d"), -1 without one.
int LayoutColumnCount(UStringView text);

}  // namespace nd::grids
