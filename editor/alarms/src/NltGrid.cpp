/*
 * Shows a nonlinear table in a three-column string grid and reads it back: row 0 holds the
 * headers, and each later row holds one point's number, raw value and engineering value. Filling
 * and resizing keep the point count within the allowed range and rewrite the header and the
 * numbers. Checking turns the cells into points, runs CheckNltPoints on them and maps a failing
 * point back to a grid cell.
 */
#include "nd/alarms/NltGrid.h"

#include <algorithm>
#include <optional>

#include "nd/numtext.h"

namespace nd::alarms {

namespace {

constexpr const char16_t* kHeader[3] = {u"序号", u"原始值", u"工程值"};

std::optional<double> Num(const UString& cell) {
    if (Trim(cell).empty()) return std::nullopt;
    return TextToFloat(cell);
}

void WriteHeader(TStrGrid& g) {
    for (int c = 0; c < 3; ++c) g.Cell(0, c) = kHeader[c];
}

}  // namespace

void NltFillGrid(TStrGrid& g, const TNonLinerTable& t) {
    g.SetSize(1, 3);
    NltSetPointCount(g, int(t.Points.size()));
    // A table with more points than the clamped count fills only the rows there are; one with
    // fewer points leaves the extra rows unfilled.
    for (size_t i = 0; i < t.Points.size() && i + 1 < size_t(g.RowCount()); ++i) {
        g.Cell(int(i) + 1, 1) = FloatToText(t.Points[i].first);
        g.Cell(int(i) + 1, 2) = FloatToText(t.Points[i].second);
    }
    WriteHeader(g);
}

void NltSetPointCount(TStrGrid& g, int n) {
    n = std::clamp(n, kNltMinPoints, kNltMaxPoints);
    if (g.ColCount() != 3) g.SetSize(std::max(1, g.RowCount()), 3);
    while (g.RowCount() > n + 1) g.DeleteRow(g.RowCount() - 1);
    while (g.RowCount() < n + 1) g.AppendRow();
    WriteHeader(g);
    NltRenumber(g);
}

int NltRenumber(TStrGrid& g) {
    for (int r = 1; r < g.RowCount(); ++r) g.Cell(r, 0) = IntToText(r);
    return g.RowCount() - 1;
}

void NltSortRows(TStrGrid& g) {
    auto& rows = g.Rows();
    if (rows.size() < 2) return;
    // Rows with no number in the raw column sort after all the others and keep their order among
    // themselves.
    std::stable_sort(rows.begin() + 1, rows.end(), [](const auto& a, const auto& b) {
        const auto x = Num(a[1]), y = Num(b[1]);
        if (!x || !y) return x.has_value() && !y.has_value();
        return *x < *y;
    });
    // From the third data row on, the first row that is blank in both value columns is cut,
    // together with everything after it. The first two data rows always stay.
    for (int r = 3; r < g.RowCount(); ++r) {
        if (Trim(g.Cell(r, 1)).empty() && Trim(g.Cell(r, 2)).empty()) {
            rows.erase(rows.begin() + r, rows.end());
            break;
        }
    }
    NltRenumber(g);
}

NltGridError NltCheckGrid(const TStrGrid& g, bool bidir) {
    if (g.RowCount() - 1 < kNltMinPoints) return {kMsgNltTooFew};
    for (int r = 1; r < g.RowCount(); ++r) {
        if (!Num(g.Cell(r, 1))) return {kMsgNltEmptyCell, r, 1};
        if (!Num(g.Cell(r, 2))) return {kMsgNltEmptyCell, r, 2};
    }
    const NltPointError e = CheckNltPoints(NltGridPoints(g), bidir);
    if (e.text.empty()) return {};
    const bool raw = e.text != kMsgNltTrend;
    // A point error maps to the grid row one below the point index. A trend error points at the
    // engineering column and the others at the raw column; errors without a point give -1, -1.
    return {e.text, e.index < 0 ? -1 : e.index + 1, e.index < 0 ? -1 : raw ? 1 : 2};
}

std::vector<TNonLinerTable::Point> NltGridPoints(const TStrGrid& g) {
    std::vector<TNonLinerTable::Point> pts;
    // Blank or unparsable cells read as 0.
    for (int r = 1; r < g.RowCount(); ++r) pts.emplace_back(Num(g.Cell(r, 1)).value_or(0), Num(g.Cell(r, 2)).value_or(0));
    return pts;
}

NltImportCheck NltCheckImport(const TStrGrid& g) {
    NltImportCheck c;
    for (int r = 1; r < g.RowCount() && c.badRow < 0; ++r)
        for (int col = 1; col <= 2 && col < g.ColCount(); ++col)
            if (!TextToFloat(g.Cell(r, col))) {
                c.badRow = r;
                break;
            }
    // An import is accepted only with exactly three columns, at least two data rows, no more than
    // kNltMaxPoints rows, and the raw and engineering headers in columns 1 and 2.
    c.ok = c.badRow < 0 && g.ColCount() == 3 && g.RowCount() >= 3 && g.RowCount() - 1 <= kNltMaxPoints &&
           g.Cell(0, 1) == kHeader[1] && g.Cell(0, 2) == kHeader[2];
    return c;
}

}  // namespace nd::alarms
