/*
 * Reads and writes a header's column layout as text of the form count#widths#order#visible, each
 * list comma-separated, so the layout can be stored and reapplied. HeaderLayoutText captures a
 * header, ParseLayoutText checks a text against a column count, and ApplyHeaderLayout sets the
 * header from it.
 */
#include "nd/grids/GridLayout.h"

#include <QStringList>

#include "nd/numtext.h"
#include "nd/ui/qtext.h"

namespace nd::grids {

namespace {

bool ParseList(const QString& text, int count, std::vector<int>& out) {
    const QStringList parts = text.split(u',');
    if (parts.size() != count) return false;
    out.clear();
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        if (!ok) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

int LayoutColumnCount(UStringView text) {
    const QString t = ui::ToQ(text).trimmed();
    qsizetype n = 0;
    while (n < t.size() && (t[n].isDigit() || (n == 0 && t[n] == u'-'))) ++n;
    bool ok = false;
    const int v = t.left(n).toInt(&ok);
    return ok ? v : -1;
}

UString FormatLayoutText(const LayoutLists& l) {
    auto join = [](const std::vector<int>& v) {
        QStringList parts;
        for (int x : v) parts << QString::number(x);
        return parts.join(u',');
    };
    return ui::FromQ(QString::number(l.Widths.size()) + u'#' + join(l.Widths) + u'#' + join(l.Order) + u'#' +
                     join(l.Visible));
}

UString HeaderLayoutText(const QHeaderView& header) {
    LayoutLists l;
    for (int i = 0; i < header.count(); ++i) {
        l.Widths.push_back(header.sectionSize(i));
        l.Order.push_back(header.logicalIndex(i));
        // Widths and visibility go by logical index. Order lists, for each visual place, the
        // logical column shown there.
        l.Visible.push_back(header.isSectionHidden(i) ? 0 : 1);
    }
    return FormatLayoutText(l);
}

bool ParseLayoutText(UStringView text, int count, LayoutLists& out) {
    const QStringList parts = ui::ToQ(text).split(u'#');
    if (parts.size() != 4 || parts[0].trimmed() != QString::number(count)) return false;
    LayoutLists l;
    if (!ParseList(parts[1], count, l.Widths) || !ParseList(parts[2], count, l.Order) ||
        !ParseList(parts[3], count, l.Visible))
        return false;
    // Widths must lie in 0..10000 and Order must be a permutation of 0..count-1. Visible is not
    // range-checked, and only 0 hides a column.
    std::vector<bool> seen(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        if (l.Widths[size_t(i)] < 0 || l.Widths[size_t(i)] > 10000) return false;
        const int o = l.Order[size_t(i)];
        if (o < 0 || o >= count || seen[size_t(o)]) return false;
        seen[size_t(o)] = true;
    }
    // out is written only when every check passes.
    out = std::move(l);
    return true;
}

bool ApplyHeaderLayout(QHeaderView& header, UStringView text) {
    const int n = header.count();
    LayoutLists l;
    if (LayoutColumnCount(text) != n || !ParseLayoutText(text, n, l)) return false;
    for (int i = 0; i < n; ++i) {
        header.resizeSection(i, l.Widths[size_t(i)]);
        header.setSectionHidden(i, l.Visible[size_t(i)] == 0);
    }
    // Places fill left to right, and each move takes a section from a place at or after the
    // current one, so places already set stay put.
    for (int place = 0; place < n; ++place) header.moveSection(header.visualIndex(l.Order[size_t(place)]), place);
    return true;
}

}  // namespace nd::grids
