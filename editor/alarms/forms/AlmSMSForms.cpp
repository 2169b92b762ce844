/*
 * Edits a project's alarm short-message rules in a modal grid, with a pop-up message layout panel
 * for each rule. The dialog works on copies of the manager's rules, held in rules_, one per row.
 * Each accepted cell edit reads the whole grid back into them, and the filling_ flag stops fills
 * made by the code from doing so. A double-click on a row's layout cell opens TfrmAlmSendFmtEditor
 * under it; its Closed callback, run from hideEvent, brings the chosen layout back through
 * CloseFormat. ShowAlmSMSEditor fills, runs and drains the dialog into the manager, and
 * AlmSMSEditor installs the project slot and the opener that reach it.
 */
#include "AlmSMSForms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "TfrmMain.h"
#include "nd/GroupMgr.h"
#include "nd/numtext.h"
#include "nd/forms/DataForms.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::alarms {

namespace {

// Returns the cell's item, creating an empty one first, so callers can set text or flags on cells
// that were never filled.
QTableWidgetItem* Cell(QTableWidget* g, int r, int c) {
    QTableWidgetItem* it = g->item(r, c);
    if (!it) g->setItem(r, c, it = new QTableWidgetItem);
    return it;
}

// Gives empty text for a cell that has no item yet, so reading a fresh row never dereferences
// null.
UString CellText(const QTableWidget* g, int r, int c) {
    const QTableWidgetItem* it = g->item(r, c);
    return it ? ui::FromQ(it->text()) : UString();
}

// A one-line editor cut to a length.
class LimitedTextDelegate : public QStyledItemDelegate {
public:
    LimitedTextDelegate(int maxLength, QObject* parent) : QStyledItemDelegate(parent), max_(maxLength) {}
    // Each label edit gets a plain QLineEdit whose maxLength stops typing past the limit; the base
    // class still moves the text in and out of the cell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(max_);
        return e;
    }

private:
    int max_;
};

}  // namespace

// ---- the layout panel

TfrmAlmSendFmtEditor::TfrmAlmSendFmtEditor(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // Qt::Popup makes the panel hide itself on a click outside it or on Escape; hideEvent then
    // reports that through Closed.
    setObjectName(QStringLiteral("TfrmAlmSendFmtEditor"));
    resize(320, 281);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The three columns are the tick box, the field's name (with its code stored behind it) and
    // the label the user may edit.
    sg1 = new QTableWidget(kMsgFieldRows, 3, this);
    sg1->setHorizontalHeaderLabels({QString(), ui::ToQ(u"内容"), ui::ToQ(u"显示名")});
    sg1->verticalHeader()->hide();
    sg1->setColumnWidth(0, 39), sg1->setColumnWidth(1, 75), sg1->setColumnWidth(2, 199);
    sg1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The runtime keeps 31 characters of a label.
    sg1->setItemDelegateForColumn(2, new LimitedTextDelegate(int(kMaxSmsLabel), sg1));
    lay->addWidget(sg1, 1);
    lblLeftOut = new QLabel(this);
    lblLeftOut->setWordWrap(true);
    lblLeftOut->hide();
    lay->addWidget(lblLeftOut);
    auto* bar = new QHBoxLayout;
    // Builds a tool button whose tip and caption are both the given text and which runs f on
    // click; f is moved into the connection, so each button owns its action.
    auto button = [this, bar](const char16_t* tip, std::function<void()> f) {
        auto* b = new QToolButton(this);
        b->setToolTip(ui::ToQ(tip));
        b->setText(ui::ToQ(tip));
        connect(b, &QToolButton::clicked, this, [f = std::move(f)] { f(); });
        bar->addWidget(b);
        return b;
    };
    btnUp = button(u"上移", [this] { MoveUp(); });
    btnDown = button(u"下移", [this] { MoveDown(); });
    btnTickAll = button(u"全选", [this] { TickAll(true); });
    btnUntickAll = button(u"全不选", [this] { TickAll(false); });
    bar->addStretch();
    lay->addLayout(bar);
    // Every row starts unticked with an empty label, row r holding field code kMsgFieldFirst + r,
    // so RowAt always finds items in columns 0 and 1.
    for (int r = 0; r < kMsgFieldRows; ++r) SetRow(r, {false, kMsgFieldFirst + r, {}});
}

// The tick and name cells get flags without ItemIsEditable, and the tick stays user-checkable; the
// label cell keeps a new item's default flags, so it stays editable.
void TfrmAlmSendFmtEditor::SetRow(int row, const MsgFmtRow& r) {
    QTableWidgetItem* tick = Cell(sg1, row, 0);
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tick->setCheckState(r.ticked ? Qt::Checked : Qt::Unchecked);
    QTableWidgetItem* name = Cell(sg1, row, 1);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The code rides on the name cell's UserRole, so the swaps in MoveUp and MoveDown carry it
    // with the row; the visible text is only AlarmFieldName of it.
    name->setData(Qt::UserRole, r.code);
    name->setText(ui::ToQ(AlarmFieldName(r.code)));
    Cell(sg1, row, 2)->setText(ui::ToQ(r.label));
}

// Relies on columns 0 and 1 having items, which the constructor's SetRow calls provide for every
// row.
MsgFmtRow TfrmAlmSendFmtEditor::RowAt(int row) const {
    MsgFmtRow r;
    r.ticked = sg1->item(row, 0)->checkState() == Qt::Checked;
    r.code = sg1->item(row, 1)->data(Qt::UserRole).toInt();
    r.label = CellText(sg1, row, 2);
    return r;
}

MsgFmtRows TfrmAlmSendFmtEditor::Rows() const {
    MsgFmtRows rows;
    // Collects all kMsgFieldRows rows in their on-screen order, which is the order the layout
    // takes.
    for (int r = 0; r < kMsgFieldRows; ++r) rows[size_t(r)] = RowAt(r);
    return rows;
}

void TfrmAlmSendFmtEditor::LoadPrompts(const TAlmSMSItem& rule) {
    UString left;
    // LayoutRows spreads the rule's layout over the panel's rows and reports in left whatever it
    // could not place; the note under the grid appears only when that text is non-empty.
    const MsgFmtRows rows = LayoutRows(rule, &left);
    for (int r = 0; r < kMsgFieldRows; ++r) SetRow(r, rows[size_t(r)]);
    lblLeftOut->setText(ui::ToQ(left));
    lblLeftOut->setVisible(!left.empty());
    // Starts on the first row's label, so typing edits it at once.
    sg1->setCurrentCell(0, 2);
}

UString TfrmAlmSendFmtEditor::SavePrompts(TAlmSMSItem& rule) {
    sg1->setFocus();   // an open label editor hands its text over as it loses focus
    const UString text = TakeLayoutRows(Rows(), rule);
    // Closed is cleared before hide(), so hideEvent does not call back into CloseFormat, which is
    // the caller of this method.
    Closed = nullptr;
    hide();
    // OpenFormat sets the size again before each show.
    resize(0, 0);
    return text;
}

void TfrmAlmSendFmtEditor::MoveUp() {
    const int r = sg1->currentRow();
    // Nothing happens when no row is current (-1) or the current row is already the top; otherwise
    // the two rows swap by value and the selection follows the moved row.
    if (r < 1) return;
    const MsgFmtRow a = RowAt(r), b = RowAt(r - 1);
    SetRow(r - 1, a), SetRow(r, b);
    sg1->setCurrentCell(r - 1, sg1->currentColumn());
}

void TfrmAlmSendFmtEditor::MoveDown() {
    const int r = sg1->currentRow();
    // With 13 rows, row 12 is the last and cannot go down; -1 means no row is current.
    if (r < 0 || r >= kMsgFieldRows - 1) return;
    const MsgFmtRow a = RowAt(r), b = RowAt(r + 1);
    SetRow(r + 1, a), SetRow(r, b);
    sg1->setCurrentCell(r + 1, sg1->currentColumn());
}

void TfrmAlmSendFmtEditor::TickAll(bool on) {
    for (int r = 0; r < kMsgFieldRows; ++r) sg1->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmAlmSendFmtEditor::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The callback is moved out and Closed cleared before it runs, so each callback set by
    // OpenFormat runs at most once.
    if (auto f = std::move(Closed)) {
        Closed = nullptr;
        f();
    }
}

// ---- the rule grid's editors

class SmsCellDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the dialog's grid and keeps a reference to the dialog; as a
    // friend it reads mgr_ directly.
    explicit SmsCellDelegate(TfrmAlmSMSEditor& dlg) : QStyledItemDelegate(dlg.sg1), dlg_(dlg) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& ix) const override {
        // Picks an editor by column; the ID and layout columns fall to the default and get none,
        // and their cells are not editable anyway.
        switch (ix.column()) {
            case scDevice: {
                std::vector<UString> names;
                // Without a manager the device list is empty, but setEditorData still inserts the
                // cell's current text.
                if (dlg_.mgr_) dlg_.mgr_->FillSmsDevices(names);
                return Combo(parent, names);
            }
            case scCall: return Combo(parent, {u"NO", u"YES"});
            case scGroup: {
                // The no-group entry comes first, then the manager's group names in the order it
                // gives them.
                std::vector<UString> names{kNoGroupText};
                if (dlg_.mgr_)
                    for (UString& g : dlg_.mgr_->GroupNames()) names.push_back(std::move(g));
                return Combo(parent, names);
            }
            case scTarget: {
                auto* e = new QLineEdit(parent);
                e->setMaxLength(int(kMaxSmsTarget));
                // textEdited fires only on user typing, not on the setText below, so the
                // upper-casing does not loop; the cursor is put back because setText moves it to
                // the end.
                connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                    const int pos = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(pos);
                });
                return e;
            }
            case scPriority: {
                auto* e = new QLineEdit(parent);
                e->setMaxLength(5);
                // Allows up to five digits, so at most 99999; the pattern also accepts empty text.
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
                return e;
            }
            case scAlarmType:
            case scEventType: {
                // Alarm and event types are edited as a check list, one checkable item per text,
                // whose checks map to bits of a 16-bit mask.
                auto* l = new QListWidget(parent);
                for (const UString& t : Texts(ix.column())) {
                    auto* it = new QListWidgetItem(ui::ToQ(t), l);
                    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                    it->setCheckState(Qt::Unchecked);
                }
                return l;
            }
            default: return nullptr;
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& ix) const override {
        const QString text = ix.data().toString();
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            // A stored value missing from the list, such as a device that is gone, is put first so
            // the combo still shows and keeps it.
            if (c->findText(text) < 0) c->insertItem(0, text);
            c->setCurrentIndex(c->findText(text));
        } else if (auto* l = qobject_cast<QListWidget*>(editor)) {
            const uint16_t mask = TextToMask(ui::FromQ(text), Texts(ix.column()));
            // Bit i of the mask checks item i: a mask of 5 (binary 101) checks the first and third
            // texts.
            for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(mask & (1u << i) ? Qt::Checked : Qt::Unchecked);
        } else {
            QStyledItemDelegate::setEditorData(editor, ix);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& ix) const override {
        if (auto* c = qobject_cast<QComboBox*>(editor)) {
            model->setData(ix, c->currentText());
        } else if (auto* l = qobject_cast<QListWidget*>(editor)) {
            // The mask is rebuilt from the checks, so item 3 checked alone gives 8; MaskToText
            // turns it back into the cell text.
            uint16_t mask = 0;
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->checkState() == Qt::Checked) mask = uint16_t(mask | (1u << i));
            model->setData(ix, ui::ToQ(MaskToText(mask, Texts(ix.column()))));
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            // An invalid target shows the error and leaves the model unchanged, so the cell keeps
            // its old text and no itemChanged reaches CellEdited.
            if (ix.column() == scTarget && !IsValidSmsTarget(ui::FromQ(e->text()))) {
                ui::ShowError(SmsTargetError(ui::FromQ(e->text())));
                return;   // the edit is not accepted
            }
            model->setData(ix, e->text());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& ix) const override {
        QRect r = opt.rect;
        // A check list gets room for all its items, 20 pixels each plus 4; six texts give 124
        // pixels, far more than a row's height.
        if (qobject_cast<QListWidget*>(editor)) r.setHeight(int(Texts(ix.column()).size()) * 20 + 4);
        editor->setGeometry(r);
    }

private:
    // Any column other than the alarm type one gets the event type texts; only the two check-list
    // columns call it.
    static const std::vector<UString>& Texts(int col) { return col == scAlarmType ? AlarmTypeTexts() : EventTypeTexts(); }
    static QComboBox* Combo(QWidget* parent, const std::vector<UString>& items) {
        auto* c = new QComboBox(parent);
        for (const UString& s : items) c->addItem(ui::ToQ(s));
        return c;
    }
    TfrmAlmSMSEditor& dlg_;
};

// ---- the dialog

TfrmAlmSMSEditor::TfrmAlmSMSEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmAlmSMSEditor"));
    setWindowTitle(ui::ToQ(u"报警短信管理器"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(600, 400);
    resize(770, 399);
    auto* lay = new QVBoxLayout(this);
    // One column per rule field in the sc column order; the widths below follow the same order.
    sg1 = new QTableWidget(0, scCount, this);
    sg1->setHorizontalHeaderLabels({QStringLiteral("ID"), ui::ToQ(u"设备"), ui::ToQ(u"号码"), ui::ToQ(u"电话提醒"),
                                    ui::ToQ(u"报警组"), ui::ToQ(u"报警类型"), ui::ToQ(u"事件类型"), ui::ToQ(u"优先级"),
                                    ui::ToQ(u"报警信息")});
    const int widths[scCount] = {40, 83, 130, 77, 98, 75, 85, 56, 199};
    for (int c = 0; c < scCount; ++c) sg1->setColumnWidth(c, widths[c]);
    sg1->verticalHeader()->hide();
    sg1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing in a cell start its editor at once.
    sg1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    sg1->setItemDelegate(new SmsCellDelegate(*this));
    lay->addWidget(sg1, 1);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char16_t* text) {
        auto* b = new QPushButton(ui::ToQ(text), this);
        b->setFixedSize(120, 26);
        // Auto-default is off, so Enter inside the grid does not press a button.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    btnNew = button(u"新建");
    btnCopy = button(u"复制新建");
    btnDel = button(u"删除");
    bar->addStretch();
    btnExit = button(u"退出");
    lay->addLayout(bar);
    connect(btnNew, &QPushButton::clicked, this, [this] { actNew(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { actNewCopy(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { actDel(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // F4 copies the current rule from anywhere in the dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, [this] { actNewCopy(); });
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), sg1);
    // WidgetShortcut fires Delete only while the grid itself has focus, so Delete inside an open
    // cell editor still edits the text.
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { actDel(); });
    connect(sg1, &QTableWidget::itemChanged, this, [this] { CellEdited(); });
    connect(sg1, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        // The layout column is not editable, so a double-click there opens the panel instead of a
        // cell editor.
        if (c == scFormat) OpenFormat(r);
    });
    // The panel is a child of the dialog but shows as its own pop-up window; it is created once
    // and reused for every row.
    fmt_ = new TfrmAlmSendFmtEditor(this);
    fmt_->hide();
}

TfrmAlmSMSEditor::~TfrmAlmSMSEditor() = default;

void TfrmAlmSMSEditor::FillGrid(const TAlmSMSMgr& mgr) {
    // mgr_ feeds the editors' device and group lists and the defaults of new rules; rows are
    // filled only after the row count is set, since FillRow writes into existing rows.
    mgr_ = &mgr;
    rules_.clear();
    for (const auto& r : mgr.Items()) rules_.push_back(std::make_unique<TAlmSMSItem>(*r));
    filling_ = true;
    sg1->setRowCount(int(rules_.size()));
    filling_ = false;
    for (int r = 0; r < int(rules_.size()); ++r) FillRow(r);
}

void TfrmAlmSMSEditor::FillRow(int row) {
    // The ID column shows row + 1, so IDs are positions, 1 for the first row, not stored numbers.
    const SmsRow cells = SmsRowOf(*rules_[size_t(row)], row + 1);
    filling_ = true;
    for (int c = 0; c < scCount; ++c) {
        QTableWidgetItem* it = Cell(sg1, row, c);
        it->setText(ui::ToQ(cells[size_t(c)]));
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // ID and layout stay read-only; the layout changes only through the pop-up panel.
        if (c != scId && c != scFormat) f |= Qt::ItemIsEditable;
        it->setFlags(f);
    }
    filling_ = false;
}

int TfrmAlmSMSEditor::ReadGrid() {
    // Every row is read back, not just the edited one; this relies on rules_ and the grid rows
    // having the same length and order.
    for (int r = 0; r < int(rules_.size()); ++r) {
        SmsRow cells;
        for (int c = 0; c < scCount; ++c) cells[size_t(c)] = CellText(sg1, r, c);
        ReadSmsRow(cells, *rules_[size_t(r)]);
    }
    return int(rules_.size());
}

// After an accepted edit the rules follow the cells.
void TfrmAlmSMSEditor::CellEdited() {
    if (!filling_) ReadGrid();
}

SmsRules TfrmAlmSMSEditor::TakeRules() {
    // The vector is cleared after the move so the dialog keeps no rules in any case, and mgr_ is
    // dropped until the next FillGrid sets it.
    SmsRules out = std::move(rules_);
    rules_.clear();
    filling_ = true;
    sg1->setRowCount(0);
    filling_ = false;
    mgr_ = nullptr;
    return out;
}

TAlmSMSItem* TfrmAlmSMSEditor::RuleAt(int row) const {
    // Null for -1 (no current row) and for any index past the last rule.
    return row >= 0 && row < int(rules_.size()) ? rules_[size_t(row)].get() : nullptr;
}

void TfrmAlmSMSEditor::actNew() {
    auto r = std::make_unique<TAlmSMSItem>();
    // With no manager, the defaults get no device list.
    r->SetDefaults(mgr_ ? mgr_->Context().devices : nullptr);
    rules_.push_back(std::move(r));
    filling_ = true;
    sg1->setRowCount(int(rules_.size()));
    filling_ = false;
    FillRow(int(rules_.size()) - 1);
}

void TfrmAlmSMSEditor::actNewCopy() {
    // cur stays valid across the push_back below because the vector holds pointers and the rules
    // themselves never move.
    const TAlmSMSItem* cur = RuleAt(sg1->currentRow());
    if (!cur) return;
    // The grid is read first, so the copy takes the row's cells as they stand.
    ReadGrid();
    rules_.push_back(std::make_unique<TAlmSMSItem>(*cur));
    filling_ = true;
    sg1->setRowCount(int(rules_.size()));
    filling_ = false;
    FillRow(int(rules_.size()) - 1);
    // Selects the copy in the same column, but never the ID column 0.
    sg1->setCurrentCell(int(rules_.size()) - 1, std::max(sg1->currentColumn(), 1));
}

void TfrmAlmSMSEditor::actDel() {
    const int row = sg1->currentRow();
    if (!RuleAt(row)) return;
    // An open panel is saved into its rule first, since the erase shifts rows and fmtRow_ would
    // then name another rule.
    if (fmt_->isVisible()) CloseFormat();
    rules_.erase(rules_.begin() + row);
    filling_ = true;
    sg1->removeRow(row);
    filling_ = false;
    // Rows from the deleted one onward are refilled to renumber their IDs: deleting row 1 of 4
    // makes the old rows 2 and 3 show IDs 2 and 3.
    for (int r = row; r < int(rules_.size()); ++r) FillRow(r);
}

void TfrmAlmSMSEditor::OpenFormat(int row) {
    TAlmSMSItem* rule = RuleAt(row);
    if (!rule) return;
    // The row is remembered, so CloseFormat writes back into the same rule.
    fmtRow_ = row;
    fmt_->LoadPrompts(*rule);
    // Closed is set anew on each open, since SavePrompts and CloseFormat clear it.
    fmt_->Closed = [this] { CloseFormat(); };
    const QRect cell = sg1->visualRect(sg1->model()->index(row, scFormat));
    fmt_->resize(320, 350);
    // Places the panel at the bottom-left corner of the layout cell, in screen coordinates.
    fmt_->move(sg1->viewport()->mapToGlobal(cell.bottomLeft()));
    fmt_->show();
}

void TfrmAlmSMSEditor::CloseFormat() {
    TAlmSMSItem* rule = RuleAt(fmtRow_);
    const int row = fmtRow_;
    // fmtRow_ is reset before anything else, so a second call finds no rule; with no valid row the
    // panel only hides, nothing is saved, and Closed is cleared first so hideEvent does not call
    // back.
    fmtRow_ = -1;
    if (!rule) {
        fmt_->Closed = nullptr;
        fmt_->hide();
        return;
    }
    // SavePrompts commits the open label, writes the rule and hides the panel; the returned short
    // text goes into the layout cell under filling_, so CellEdited does not read it back.
    const UString text = fmt_->SavePrompts(*rule);
    filling_ = true;
    Cell(sg1, row, scFormat)->setText(ui::ToQ(text));
    filling_ = false;
}

bool TfrmAlmSMSEditor::CheckTargets() {
    // An empty grid passes.
    for (int r = 0; r < sg1->rowCount(); ++r) {
        const UString t = CellText(sg1, r, scTarget);
        if (IsValidSmsTarget(t)) continue;
        ui::ShowError(SmsTargetError(t));
        sg1->setCurrentCell(r, scTarget);
        return false;
    }
    return true;
}

void TfrmAlmSMSEditor::done(int r) {
    // Closing through accept or reject, which includes Escape and the Exit button's close(), ends
    // here; an open panel is saved first, and the dialog stays open while any row's target is
    // invalid.
    if (fmt_->isVisible()) CloseFormat();
    if (!CheckTargets()) return;
    QDialog::done(r);
}

void ShowAlmSMSEditor(TfrmAlmSMSEditor& dlg, TAlmSMSMgr& mgr) {
    // Centres the dialog on its screen's available area before filling it.
    if (const QScreen* s = dlg.screen()) dlg.move(s->availableGeometry().center() - dlg.rect().center());
    dlg.FillGrid(mgr);
    ui::ExecModal(dlg);
    // After the modal run the cells are read once more; the rules then replace the manager's list
    // and are saved, whichever way the dialog closed.
    dlg.ReadGrid();
    mgr.Replace(dlg.TakeRules());
    mgr.Save();
}

// ---- in the editor program

namespace {

// The dialog made by AlmSMSEditor; null before the install and after its teardown.
TfrmAlmSMSEditor* gDialog = nullptr;

// The project's rules: the folder, the devices and the alarm groups are known once it opens.
class ProjectAlmSMS final : public TAlmSMSMgr {
public:
    explicit ProjectAlmSMS(shell::TNdPrjClass& prj) : prj_(prj) {}
    bool Load() override {
        // The context is filled before the base Load, so loading sees this project's folder, the
        // program's device list and the project's alarm groups.
        SmsContext& c = Context();
        c.projectFolder = prj_.PrjDir;
        c.devices = forms::Context().devices;
        c.groups = shell::AlmGroupMgr;
        return TAlmSMSMgr::Load();
    }
    void Clear() override {
        TAlmSMSMgr::Clear();
        // Clear also drops the device and group pointers, so a cleared manager holds neither.
        Context().devices = nullptr, Context().groups = nullptr;
    }

private:
    shell::TNdPrjClass& prj_;
};

}  // namespace

class AlmSMSEditor {
public:
    // The dialog is a child of the main window; because dlg_ is a QPointer, it becomes null if the
    // window deletes the dialog first.
    explicit AlmSMSEditor(maker::TfrmMain& m) : dlg_(new TfrmAlmSMSEditor(&m)) {
        gDialog = dlg_;
        // The new hook runs the previous one first and then puts a ProjectAlmSMS into the
        // project's psAlmSMS slot; it reads prevHook_ when it runs, after the assignment here.
        prevHook_ = shell::SetPrjManagerHook([this](shell::TNdPrjClass& prj) {
            if (prevHook_) prevHook_(prj);
            prj.ReplaceSlot(shell::psAlmSMS, std::make_unique<ProjectAlmSMS>(prj));
        });
        AlmSMSEditorOpener() = [this] {
            // The opener does nothing without an open project, when the slot holds another manager
            // type, or once the dialog is gone.
            auto* mgr = shell::CurPrj ? dynamic_cast<TAlmSMSMgr*>(&shell::CurPrj->Slot(shell::psAlmSMS)) : nullptr;
            if (mgr && dlg_) alarms::ShowAlmSMSEditor(*dlg_, *mgr);
        };
    }
    ~AlmSMSEditor() {
        // Teardown runs in the reverse order of the constructor; gDialog is cleared only if it
        // still points to this dialog, and deleting a null QPointer target does nothing.
        AlmSMSEditorOpener() = nullptr;
        shell::SetPrjManagerHook(prevHook_);
        if (gDialog == dlg_) gDialog = nullptr;
        delete dlg_.data();
    }

private:
    QPointer<TfrmAlmSMSEditor> dlg_;
    shell::PrjManagerHook prevHook_;
};

// Defined here, where AlmSMSEditor is complete, so the header's unique_ptr can hold the incomplete
// type.
void AlmSMSEditorDeleter::operator()(AlmSMSEditor* e) const { delete e; }

// The caller owns the result, and destroying it undoes the install.
AlmSMSEditorPtr InstallAlmSMSEditor(maker::TfrmMain& main) { return AlmSMSEditorPtr(new AlmSMSEditor(main)); }

TfrmAlmSMSEditor* AlmSMSDialog() { return gDialog; }

}  // namespace nd::alarms
