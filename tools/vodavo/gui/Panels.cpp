/*
 * Builds the window's three panel kinds on Qt widgets: a slider with an edit, a progress bar, and
 * sixteen check boxes. Each panel keeps its value in its widgets, limited to minimum..maximum or
 * to sixteen bits. After a user change, the panel hands itself to its bind group through
 * StorePanel. SetValue, used when the register side pushes a value in, never stores back. Load
 * copies the panel's name, range and start value into the widgets.
 */
#include "Panels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include "nd/vodavo/VodAVO.h"

namespace nd::vodavo {
namespace {

// The right-aligned name label all three panels share; Load replaces its placeholder text with
// Name().
QLabel* NameLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName("lbName");
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(48);
    return l;
}

// A panel not yet in a group (Group() null) stores nothing, so changes made before binding are
// kept only in the widgets.
void StoreOwn(const TfraAddrItem& panel) {
    if (TNdAddrBindGroup* g = panel.Group()) g->StorePanel(panel);
}

// Assumes lo <= hi; for example Clamp(12000, 0, 10000) gives 10000 and Clamp(-5, 0, 10000) gives
// 0.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

TfraAIBar::TfraAIBar(QWidget* parent) : QFrame(parent) {
    lbName = NameLabel(this);
    lbName->setText("AI");
    edtValue = new QLineEdit(this);
    edtValue->setObjectName("edtValue");
    edtValue->setFixedWidth(64);
    bar1 = new QSlider(Qt::Horizontal, this);
    bar1->setObjectName("bar1");
    // Uses the default minimum and maximum until Load applies the bound panel's range.
    bar1->setRange(minimum, maximum);
    bar1->setTickInterval(1000);
    bar1->setTickPosition(QSlider::TicksBelow);
    bar1->setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(lbName);
    row->addWidget(edtValue);
    row->addWidget(bar1, 1);
    edtValue->setText("0");

    // valueChanged fires for user drags and for SetValue alike; BarChanged tells them apart
    // through loading_.
    connect(bar1, &QSlider::valueChanged, this, [this] { BarChanged(); });
    connect(edtValue, &QLineEdit::editingFinished, this, [this] { EditDone(); });
    // Enter ends the edit by moving on to the bar.
    connect(edtValue, &QLineEdit::returnPressed, this, [this] { bar1->setFocus(Qt::OtherFocusReason); });
}

bool TfraAIBar::Load() {
    lbName->setText(QString::fromStdString(Name()));
    // Narrowing the range can move the slider and emit valueChanged; the guard keeps that from
    // being stored as a user change.
    loading_ = true;
    bar1->setRange(minimum, maximum);
    loading_ = false;
    SetValue(startValue);
    return true;
}

void TfraAIBar::SetValue(int32_t v) {
    loading_ = true;
    // The edit is filled from the slider afterwards, so it always shows the limited value: 12000
    // with a maximum of 10000 shows as 10000.
    bar1->setValue(Clamp(v, bar1->minimum(), bar1->maximum()));
    loading_ = false;
    edtValue->setText(QString::number(bar1->value()));
}

int32_t TfraAIBar::GetValue() const { return bar1->value(); }

void TfraAIBar::SetEnabled(bool b) {
    TfraAddrItem::SetEnabled(b);
    edtValue->setEnabled(b);
    bar1->setEnabled(b);
}

void TfraAIBar::BarChanged() {
    if (loading_) return;
    edtValue->setText(QString::number(bar1->value()));
    StoreOwn(*this);
}

// Text that is not a number, or is empty, counts as 0: "abc" becomes 0 and " 250 " becomes 250.
// SetValue sets loading_, so the slider does not store; this method stores exactly once itself.
void TfraAIBar::EditDone() {
    bool ok = false;
    const int v = edtValue->text().trimmed().toInt(&ok);
    SetValue(ok ? v : 0);
    StoreOwn(*this);
}

TfraAQBar::TfraAQBar(QWidget* parent) : QFrame(parent) {
    lbName = NameLabel(this);
    lbName->setText("AQ");
    bar1 = new QProgressBar(this);
    bar1->setObjectName("bar1");
    bar1->setRange(minimum, maximum);
    bar1->setValue(0);
    bar1->setTextVisible(true);
    bar1->setFormat("%v");
    bar1->setStyleSheet("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                        "stop:0 #2e8b2e, stop:1 #7fdc7f); }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(lbName);
    row->addWidget(bar1, 1);
}

bool TfraAQBar::Load() {
    lbName->setText(QString::fromStdString(Name()));
    // No loading_ guard is needed here, as no signal of the progress bar is connected.
    bar1->setRange(minimum, maximum);
    SetValue(startValue);
    return true;
}

// A progress bar ignores a value outside its range rather than limiting it.
void TfraAQBar::SetValue(int32_t v) { bar1->setValue(Clamp(v, bar1->minimum(), bar1->maximum())); }

int32_t TfraAQBar::GetValue() const { return bar1->value(); }

TfraDI16::TfraDI16(QWidget* parent) : QFrame(parent) {
    lbName = NameLabel(this);
    lbName->setText("DI");
    lbHex = new QLabel(this);
    lbHex->setObjectName("lbHex");
    lbNum = new QLabel(this);
    lbNum->setObjectName("lbNum");
    lbHex->setMinimumWidth(56);
    lbNum->setMinimumWidth(48);
    chkByteL = new QWidget(this);
    chkByteL->setObjectName("chkByteL");
    chkByteH = new QWidget(this);
    chkByteH->setObjectName("chkByteH");
    auto* low = new QHBoxLayout(chkByteL);
    auto* high = new QHBoxLayout(chkByteH);
    for (auto* l : {low, high}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
    }
    // Bits 0..7 go into the low row and 8..15 into the high row; each box's text and object name
    // is its bit number.
    for (int i = 0; i < 16; ++i) {
        auto* c = new QCheckBox(QString::number(i), i < 8 ? chkByteL : chkByteH);
        c->setObjectName(QString::number(i));
        (i < 8 ? low : high)->addWidget(c);
        // clicked fires only on user clicks, not on setChecked, so SetValue does not store back.
        connect(c, &QCheckBox::clicked, this, [this] { ItemClicked(); });
        items_[static_cast<size_t>(i)] = c;
    }
    auto* lists = new QVBoxLayout;
    lists->setSpacing(0);
    lists->addWidget(chkByteL);
    lists->addWidget(chkByteH);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(lbName);
    row->addLayout(lists, 1);
    row->addWidget(lbHex);
    row->addWidget(lbNum);
    ShowLabels();
}

bool TfraDI16::Load() {
    lbName->setText(QString::fromStdString(Name()));
    SetValue(startValue);
    return true;
}

void TfraDI16::SetValue(int32_t v) {
    // Bits above 15 are dropped: v = 0x1ABCD checks the boxes of 0xABCD, and value_ becomes
    // 0xABCD.
    for (int i = 0; i < 16; ++i) items_[static_cast<size_t>(i)]->setChecked(((v >> i) & 1) != 0);
    value_ = v & 0xFFFF;
    ShowLabels();
}

void TfraDI16::SetEnabled(bool b) {
    TfraAddrItem::SetEnabled(b);
    chkByteL->setEnabled(b);
    chkByteH->setEnabled(b);
    for (QCheckBox* c : items_) c->setEnabled(b);
    // Repaints the two row containers so their enabled state shows at once.
    chkByteL->update();
    chkByteH->update();
}

// Rebuilds the whole word from all sixteen boxes: boxes 0 and 15 checked give 0x8001.
void TfraDI16::ItemClicked() {
    int32_t v = 0;
    for (int i = 0; i < 16; ++i)
        if (items_[static_cast<size_t>(i)]->isChecked()) v |= 1 << i;
    value_ = v;
    ShowLabels();
    StoreOwn(*this);
}

// value_ stays within 0..65535, so the decimal never shows negative: 0x8001 shows as "0x8001" and
// "32769".
void TfraDI16::ShowLabels() {
    lbHex->setText(QString::asprintf("0x%04X", static_cast<unsigned>(value_)));
    lbNum->setText(QString::asprintf("%d", value_));
}

}  // namespace nd::vodavo
