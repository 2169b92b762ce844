/*
 * Builds and runs the modal dialog that edits the argument values of one special-function call.
 * Execute binds a TSFDataItem, sizes its Values to the function's parameters and calls LoadGrid.
 * LoadGrid puts each parameter's name in column 0 of grid row index+1, with row 0 as the header,
 * and puts the editor widget from MakeEditor in column 1. Line edits check their text through
 * Validate when editing finishes. OK reads every cell's text with CellText and passes the list to
 * SpecFunCollectValues, which fills the item. item_ is set only while the dialog is shown.
 */
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>

#include "nd/script/gui/one_form.h"
#include "nd/script/gui/script_forms.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::script {

using ui::FromQ;
using ui::ToQ;

namespace {

// The variable picker's type filter of a V or X sub type.
int PickerFilter(int32_t sub) {
    // Any other sub type gives filter 0; the dialog test expects kSubVNum to give 1.
    switch (sub) {
    case kSubVNum: return 1;
    case kSubVNumDisc: return 2;
    case kSubVDisc: return 3;
    case kSubVStr: return 4;
    default: return 0;
    }
}

// Reads the text of a value cell whatever editor MakeEditor put there: a combo's current item, the
// line edit inside a V/X box, or a plain line edit. A null widget gives an empty string.
QString CellText(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* e = w ? w->findChild<QLineEdit*>() : nullptr) return e->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

}  // namespace

TfrmSpecFunEditor::TfrmSpecFunEditor(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmSpecFunEditor"));
    setWindowTitle(ToQ(u"特殊功能编辑器"));
    // Kept so that LoadGrid can append each function's name to the bare title instead of to the
    // previous function's title.
    titleBase_ = windowTitle();
    setFixedSize(427, 439);
    PlaceButtons(QPoint(258, 404), QPoint(342, 404));
    sg1 = new QTableWidget(0, 2, this);
    sg1->setObjectName(QStringLiteral("sg1"));
    sg1->setGeometry(8, 8, 410, 285);
    sg1->verticalHeader()->hide();
    sg1->verticalHeader()->setDefaultSectionSize(26);
    sg1->setColumnWidth(0, 100);
    sg1->horizontalHeader()->setStretchLastSection(true);
    // Cells are edited only through the widgets MakeEditor places in them, never through the
    // grid's own item editing.
    sg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    memComment = new QPlainTextEdit(this);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setGeometry(8, 298, 410, 99);
    memComment->setReadOnly(true);
}

// row is the parameter index, not the grid row. The starting text is the stored value as
// SpecFunDisplayValue shows it.
QWidget* TfrmSpecFunEditor::MakeEditor(int row) {
    const TSpecFunParam& p = *item_->Fun->Params[size_t(row)];
    const QString value = ToQ(SpecFunDisplayValue(p, item_->Values[size_t(row)]));
    auto combo = [&](const std::vector<UString>& names) {
        auto* c = new QComboBox;
        for (const auto& n : names) c->addItem(ToQ(n));
        const int at = c->findText(value);
        // A value not among the names selects the first name. An empty list selects nothing (-1).
        c->setCurrentIndex(at >= 0 ? at : (c->count() ? 0 : -1));
        return c;
    };
    switch (p.MainType) {
    case u'E':
        // E without a display list falls through to a line edit with an integer validator below.
        if (p.DispList) return combo(*p.DispList);
        break;
    case u'L': return combo(*p.DispList);
    case u'Q':
    case u'T': {
        const ProjectObjectNames* o = FormsContext().Objects;
        const bool offered = p.SubType == kSubPic || p.SubType == kSubAlmGrp || p.SubType == kSubRecp;
        // Only picture, alarm group and recipe sub types get names, and only when the project's
        // object names are set; any other Q/T parameter gets an empty combo.
        return combo(o && offered ? o->Names(p.SubType) : std::vector<UString>{});
    }
    case u'V':
    case u'X': {
        auto* box = new QWidget;
        auto* lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        auto* e = new QLineEdit(value, box);
        auto* b = new QPushButton(ToQ(u"选择"), box);
        b->setFixedWidth(60);
        lay->addWidget(e);
        lay->addWidget(b);
        // The picker gets the sub type's filter and the current text. An empty answer, or no
        // picker at all, leaves the box unchanged.
        connect(b, &QPushButton::clicked, this, [e, sub = p.SubType] {
            if (!FormsContext().SelectVarName) return;
            const UString n = FormsContext().SelectVarName(PickerFilter(sub), FromQ(e->text()));
            if (!n.empty()) e->setText(ToQ(n));
        });
        connect(e, &QLineEdit::editingFinished, this, [this, row] { Validate(row); });
        return box;
    }
    default: break;
    }
    auto* e = new QLineEdit(value);
    if (p.MainType == u'F') e->setValidator(new QDoubleValidator(e));
    if (p.MainType == u'I' || p.MainType == u'E') e->setValidator(new QIntValidator(e));
    if (p.MainType == u'S' && p.Len > 0) e->setMaxLength(p.Len);
    connect(e, &QLineEdit::editingFinished, this, [this, row] { Validate(row); });
    return e;
}

void TfrmSpecFunEditor::Validate(int row) {
    const TSpecFunParam& p = *item_->Fun->Params[size_t(row)];
    // The grid row is one below the parameter index because of the header row.
    QWidget* w = sg1->cellWidget(row + 1, 1);
    const UString msg = SpecFunCheckValue(p, FromQ(CellText(w)), FormsContext().Dict);
    if (msg.empty()) return;
    // Only line edits are cleared on a bad value; combos keep their choice.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    else if (auto* inner = w ? w->findChild<QLineEdit*>() : nullptr) inner->clear();
    ui::ShowWarning(msg);
}

void TfrmSpecFunEditor::LoadGrid() {
    const TSpecFun& f = *item_->Fun;
    setWindowTitle(titleBase_ + QStringLiteral("--") + ToQ(f.DispName));
    memComment->setPlainText(ToQ(ToLf(f.Comment)));
    // The scroll bar is always on from five comment lines up and always off below that.
    memComment->setVerticalScrollBarPolicy(memComment->document()->blockCount() >= 5 ? Qt::ScrollBarAlwaysOn
                                                                                       : Qt::ScrollBarAlwaysOff);
    const int n = int(f.Params.size());
    sg1->clearContents();
    // The header row is fixed only with more than one parameter.
    sg1->setRowCount(n + 1);
    sg1->setItem(0, 0, new QTableWidgetItem(ToQ(u"参数")));
    sg1->setItem(0, 1, new QTableWidgetItem(ToQ(u"值")));
    // Hides the header row for zero or one parameter.
    sg1->setRowHidden(0, n <= 1);
    for (int i = 0; i < n; ++i) {
        sg1->setItem(i + 1, 0, new QTableWidgetItem(ToQ(f.Params[size_t(i)]->Name)));
        sg1->setCellWidget(i + 1, 1, MakeEditor(i));
    }
    sg1->resizeRowsToContents();
}

bool TfrmSpecFunEditor::Execute(TSFDataItem& item) {
    // Without a function, returns false at once and shows nothing.
    if (!item.Fun) return false;
    // Makes Values[row] in MakeEditor valid for every parameter.
    item.Values.resize(item.Fun->Params.size());
    item_ = &item;
    LoadGrid();
    const int r = ShowModal();
    // Cleared after the dialog closes, so item_ is non-null only while it is shown.
    item_ = nullptr;
    return r == ui::mrOk;
}

void TfrmSpecFunEditor::btnDlgOkClick() {
    const int n = int(item_->Fun->Params.size());
    std::vector<UString> cells;
    for (int i = 0; i < n; ++i) cells.push_back(FromQ(CellText(sg1->cellWidget(i + 1, 1))));
    UString error;
    // On failure the error is shown and no modal result is set, so the dialog stays open for
    // another try.
    if (!SpecFunCollectValues(*item_->Fun, cells, *item_, error)) {
        ui::ShowError(error);
        return;
    }
    SetModalResult(ui::mrOk);
}

// Every caller shares one dialog instance.
TfrmSpecFunEditor& SpecFunEditorForm() { return OneForm<TfrmSpecFunEditor>(); }

}  // namespace nd::script
