/*
 * Shows the alarm list as a read-only, single-selection table. The buttons and the context menu
 * pass an action name to RunCommand, and a double-click on a row calls EditSelected. ShowList
 * rebuilds the whole table from a model whose first row holds the headers. SelectedName and
 * PrintRows read back what is currently visible, in the table's current sort order.
 */
#include "AlarmTableFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "nd/ui/qtext.h"

namespace nd::alarms {

using ui::FromQ;
using ui::ToQ;

TfraAlmTable::TfraAlmTable(QWidget* parent)
    : QWidget(parent), lbAlmHint(new QLabel(ToQ(u"报警列表:"), this)), sgAlm(new QTableWidget(this)),
      popAlm(new QMenu(this)) {
    setObjectName(QStringLiteral("TfraAlmTable"));
    lbAlmHint->setObjectName(QStringLiteral("lbAlmHint"));
    sgAlm->setObjectName(QStringLiteral("sgAlm"));
    // Whole-row, single selection with no in-place editing; the table only displays and selects.
    sgAlm->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgAlm->setSelectionMode(QAbstractItemView::SingleSelection);
    sgAlm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgAlm->verticalHeader()->hide();
    sgAlm->horizontalHeader()->setMinimumSectionSize(30);
    sgAlm->horizontalHeader()->setSectionsMovable(false);
    sgAlm->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(lbAlmHint, 1);
    const struct { const char* action; const char16_t* caption; } buttons[] = {
        {"actAlmNew", u"新建报警"}, {"actAlmDup", u"复制新建报警"}, {"actAlmDel", u"删除报警"}};
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(ToQ(b.caption), this);
        const char* action = b.action;
        // Each button sends its action name; nothing happens while RunCommand is unset.
        connect(btn, &QPushButton::clicked, this, [this, action] { if (RunCommand) RunCommand(action); });
        bar->addWidget(btn);
    }
    v->addLayout(bar);
    v->addWidget(sgAlm, 1);
    const struct { const char* action; const char16_t* caption; } menu[] = {
        {"actAlmEdit", u"编辑报警"}, {"actAlmNew", u"新建报警"}, {"actAlmDup", u"复制新建报警"},
        {"actAlmDel", u"删除报警"}, {"actAlarmSetting", u"报警设置"}};
    for (const auto& m : menu) {
        QAction* a = popAlm->addAction(ToQ(m.caption));
        const char* action = m.action;
        connect(a, &QAction::triggered, this, [this, action] { if (RunCommand) RunCommand(action); });
        // The first menu entry, edit, is the default action.
        if (&m == &menu[0]) popAlm->setDefaultAction(a);
    }
    connect(sgAlm, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popAlm->popup(sgAlm->viewport()->mapToGlobal(p)); });
    // Ignored when no visible row is selected.
    connect(sgAlm, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        if (EditSelected && !SelectedName().empty()) EditSelected();
    });
}

void TfraAlmTable::ShowList(const AlarmListModel& list) {
    sgAlm->setUpdatesEnabled(false);
    // Sorting is switched off while filling, because with it on, rows would reorder as items are
    // set and cells would land in the wrong rows.
    sgAlm->setSortingEnabled(false);
    sgAlm->clear();
    sgAlm->setColumnCount(AlarmListModel::kColumns);
    // Model row 0 holds the headers, so the table gets one row fewer; for example, five model rows
    // give four table rows.
    sgAlm->setRowCount(int(list.rows.size()) - 1);
    if (!list.rows.empty()) {
        QStringList head;
        for (const UString& h : list.rows[0]) head << ToQ(h);
        sgAlm->setHorizontalHeaderLabels(head);
    }
    for (size_t r = 1; r < list.rows.size(); ++r) {
        for (int c = 0; c < AlarmListModel::kColumns; ++c)
            sgAlm->setItem(int(r) - 1, c, new QTableWidgetItem(ToQ(list.rows[r][size_t(c)])));
        // visible is indexed by data row, so model row r uses visible[r - 1].
        sgAlm->setRowHidden(int(r) - 1, !list.visible[r - 1]);
    }
    // The last model column is filled but never shown.
    sgAlm->setColumnHidden(AlarmListModel::kColumns - 1, true);
    sgAlm->setSortingEnabled(true);
    sgAlm->setUpdatesEnabled(true);
    lbAlmHint->setText(ToQ(list.hint));
}

UString TfraAlmTable::SelectedName() const {
    const int r = sgAlm->currentRow();
    // A hidden row counts as no selection.
    if (r < 0 || sgAlm->isRowHidden(r)) return {};
    // Column 1 holds the alarm's name.
    const QTableWidgetItem* it = sgAlm->item(r, 1);
    return it ? FromQ(it->text()) : UString();
}

std::vector<std::vector<UString>> TfraAlmTable::PrintRows() const {
    // Row 0 of the result holds the headers, followed by one row per visible table row in
    // displayed order, with every column including the hidden last one.
    std::vector<std::vector<UString>> rows(1);
    for (int c = 0; c < sgAlm->columnCount(); ++c) {
        const QTableWidgetItem* h = sgAlm->horizontalHeaderItem(c);
        rows[0].push_back(h ? FromQ(h->text()) : UString());
    }
    for (int r = 0; r < sgAlm->rowCount(); ++r) {
        if (sgAlm->isRowHidden(r)) continue;
        std::vector<UString>& row = rows.emplace_back();
        for (int c = 0; c < sgAlm->columnCount(); ++c) {
            const QTableWidgetItem* it = sgAlm->item(r, c);
            row.push_back(it ? FromQ(it->text()) : UString());
        }
    }
    return rows;
}

}  // namespace nd::alarms
