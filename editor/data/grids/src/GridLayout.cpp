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

UString HeaderLayoutText(const QHeaderView& header) {
    const int n = header.count();
    QStringList widths, order, vis;
    for (int i = 0; i < n; ++i) {
        widths << QString::number(header.sectionSize(i));
        order << QString::number(header.logicalIndex(i));
        vis << QString::number(header.isSectionHidden(i) ? 0 : 1);
    }
    return ui::FromQ(QString::number(n) + u'#' + widths.join(u',') + u'#' + order.join(u',') + u'#' + vis.join(u','));
}

bool ApplyHeaderLayout(QHeaderView& header, UStringView text) {
    const QStringList parts = ui::ToQ(text).split(u'#');
    const int n = header.count();
    if (parts.size() != 4 || LayoutColumnCount(text) != n || parts[0].trimmed() != QString::number(n)) return false;
    std::vector<int> widths, order, vis;
    if (!ParseList(parts[1], n, widths) || !ParseList(parts[2], n, order) || !ParseList(parts[3], n, vis)) return false;
    std::vector<bool> seen(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        if (widths[size_t(i)] < 0 || widths[size_t(i)] > 10000) return false;
        if (order[size_t(i)] < 0 || order[size_t(i)] >= n || seen[size_t(order[size_t(i)])]) return false;
        seen[size_t(order[size_t(i)])] = true;
    }
    for (int i = 0; i < n; ++i) {
        header.resizeSection(i, widths[size_t(i)]);
        header.setSectionHidden(i, vis[size_t(i)] == 0);
    }
    for (int place = 0; place < n; ++place) header.moveSection(header.visualIndex(order[size_t(place)]), place);
    return true;
}

}  // namespace nd::grids
