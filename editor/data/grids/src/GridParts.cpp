/*
 * Shared pieces of the grid pages: command actions with matching buttons, a two-row bottom panel
 * whose second row shows only in batch mode, and the grid's context menu. It also provides
 * check-list editors that map items to bits, plus helpers for editor placement and scrolling.
 * Buttons and menu items are views of the same QAction, so enabling, checking or triggering the
 * action drives them all.
 */
#include "nd/grids/GridParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "nd/ui/qtext.h"

namespace nd::grids {

QAction* MakeGridAction(QWidget* owner, const char* name, const char16_t* caption, std::function<void()> run) {
    auto* a = new QAction(QString::fromUtf16(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    // An empty run leaves the action doing nothing when triggered, as the checkable batch-mode
    // action needs.
    QObject::connect(a, &QAction::triggered, owner, [run = std::move(run)] {
        if (run) run();
    });
    owner->addAction(a);
    return a;
}

namespace {

QPushButton* AddButton(QWidget* panel, QAction* a, QBoxLayout* into) {
    auto* b = new QPushButton(a->text(), panel);
    // The button's name swaps the action name's first three characters for "btn": actDictEdit
    // gives btnDictEdit.
    b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // The button follows the action's enabled state, which BatchPanel::Show toggles.
    QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    into->addWidget(b);
    return b;
}

}  // namespace

BatchPanel BuildBatchPanel(QWidget* panel, std::initializer_list<QAction*> top, QAction* mode,
                           std::initializer_list<QAction*> batch) {
    BatchPanel p;
    p.panel = panel;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(4, 2, 4, 2);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    for (QAction* a : top) {
        QPushButton* b = AddButton(panel, a, first);
        // first is the first button of the top row, which the dictionary page focuses before
        // sorting.
        if (!p.first) p.first = b;
    }
    p.check = new QCheckBox(QString::fromUtf16(u"批量编辑"), panel);
    p.check->setObjectName(QStringLiteral("cbBatch"));
    // The check box and the mode action follow each other. The echo stops because setting an
    // unchanged checked state emits nothing.
    QObject::connect(p.check, &QCheckBox::toggled, mode, &QAction::setChecked);
    QObject::connect(mode, &QAction::toggled, p.check, &QCheckBox::setChecked);
    first->addWidget(p.check);
    first->addStretch(1);
    for (QAction* a : batch) {
        p.batchActions.push_back(a);
        p.batchButtons.push_back(AddButton(panel, a, second));
    }
    second->addStretch(1);
    rows->addLayout(first);
    rows->addLayout(second);
    return p;
}

void BatchPanel::Show(bool on) {
    // The panel is 62 pixels tall with the batch row and 32 without it.
    panel->setFixedHeight(on ? 62 : 32);
    // Disabling the batch actions also disables their menu entries, so batch commands can't run
    // outside batch mode.
    for (QAction* a : batchActions) a->setEnabled(on);
    for (QWidget* w : batchButtons) w->setVisible(on);
}

void BatchPanel::SetChecked(QAction* mode, bool on) {
    // Signals are blocked so that setting the state runs no toggled handler, such as the page's
    // batch-mode switch. The previous blocking state is restored afterwards.
    const bool a = mode->blockSignals(true), c = check->blockSignals(true);
    mode->setChecked(on);
    check->setChecked(on);
    mode->blockSignals(a);
    check->blockSignals(c);
    Show(on);
}

QMenu* BuildGridMenu(QTableView* grid, std::initializer_list<QAction*> commands, QAction* mode,
                     std::initializer_list<QAction*> batch) {
    auto* menu = new QMenu(grid);
    menu->setObjectName(QStringLiteral("popGrid"));
    for (QAction* a : commands) menu->addAction(a);
    menu->addSeparator();
    menu->addAction(mode);
    menu->addSeparator();
    for (QAction* a : batch) menu->addAction(a);
    menu->addAction(QString::fromUtf16(u"批量编辑属性"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& pt) { menu->popup(grid->viewport()->mapToGlobal(pt)); });
    return menu;
}

QListWidget* MakeCheckList(QWidget* parent, const char* name, const std::vector<UString>& texts) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const UString& t : texts) {
        auto* it = new QListWidgetItem(ui::ToQ(t), list);
        // Items are checkable but not selectable, so a click only toggles the mark.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    list->setAutoFillBackground(true);
    return list;
}

void SetCheckListBits(QListWidget* list, uint32_t bits) {
    // Item i reflects bit 1 << i; only the first 32 items can be set this way.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(bits & (1u << i) ? Qt::Checked : Qt::Unchecked);
}

uint32_t CheckListBits(const QListWidget* list) {
    uint32_t bits = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) bits |= 1u << i;
    return bits;
}

void PlaceCellEditor(QWidget* editor, QRect cell) {
    // A check list gets four cell heights so its options show below the cell.
    if (qobject_cast<QListWidget*>(editor)) cell.setHeight(cell.height() * 4);
    editor->setGeometry(cell);
}

void FitGridRows(QTableView* grid, int rowCount) {
    // One pixel is added per row for the grid line.
    const int rowH = grid->verticalHeader()->defaultSectionSize() + 1;
    const int n = grid->viewport()->height() / rowH - 1;
    const int visible = rowCount - grid->verticalScrollBar()->value();
    // When fewer rows remain below the top than fit, the grid scrolls back so the last row sits at
    // the bottom. With a viewport of 210 and rows of 21, n = 9; with 20 rows scrolled to 15, 5
    // remain and the value becomes 11.
    if (n <= 0 || visible >= n) return;
    grid->verticalScrollBar()->setValue(std::max(0, rowCount - n));
}

}  // namespace nd::grids
