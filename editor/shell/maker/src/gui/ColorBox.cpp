/*
 * Implements TColorBox, whose entries carry colours as item data in the 0x00BBGGRR layout, with -1
 * on the custom entry. last_ is the box's colour: it follows changes of the current entry except
 * onto the custom entry, so picking "自定义..." and then cancelling can return to it. Refill rebuilds
 * the list from the shared recent colours each time the list opens, and a chosen custom colour is
 * passed to AddCustomColor with its "#rrggbb" name.
 */
#include "ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "nd/maker/MruColors.h"
#include "nd/ui/qtext.h"

namespace nd::maker {

namespace {

constexpr int kCustom = -1;  // the data of "自定义..."

// Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue; FromQColor packs the
// parts back the same way.
QColor ToQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int FromQColor(const QColor& q) { return q.red() | (q.green() << 8) | (q.blue() << 16); }

QIcon Swatch(int c) {
    QPixmap pm(16, 12);
    pm.fill(ToQColor(c));
    // The temporary painter ends with the statement, so the black frame is drawn before the icon
    // is made from the pixmap.
    QPainter(&pm).drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

QString Describe(int c, const UString& name) {
    const UString known = ColorName(c);
    // A name known to ColorName wins, then the given name, then the "#rrggbb" form.
    if (!known.empty()) return ui::ToQ(known);
    return name.empty() ? ToQColor(c).name() : ui::ToQ(name);
}

}  // namespace

std::function<int(QWidget*, int)>& TColorBox::CustomChooser() {
    static std::function<int(QWidget*, int)> f = [](QWidget* parent, int current) {
        const QColor q = QColorDialog::getColor(ToQColor(current), parent);
        // An invalid colour from the dialog means cancel and becomes -1.
        return q.isValid() ? FromQColor(q) : -1;
    };
    return f;
}

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(16);
    Refill();
    connect(this, &QComboBox::activated, this, [this](int i) { Chosen(i); });
    // Whatever puts a colour entry in the box makes it the box's colour.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QVariant v = itemData(i);
        if (v.isValid() && v.toInt() != kCustom) last_ = v.toInt();
    });
}

void TColorBox::Refill() {
    const int keep = last_;
    // Without the blocker, the first item added to the emptied box would become current and its
    // colour would overwrite last_.
    const QSignalBlocker block(this);
    clear();
    for (const MruColor& m : MRUColorItems()) addItem(Swatch(m.Color), Describe(m.Color, m.Name), m.Color);
    // The separator only appears when there are recent colours.
    if (count()) insertSeparator(count());
    for (int c : BasicColors()) addItem(Swatch(c), Describe(c, {}), c);
    addItem(QString::fromUtf16(u"自定义..."), kCustom);
    SetColor(keep);
}

void TColorBox::showPopup() {
    Refill();
    QComboBox::showPopup();
}

int TColorBox::Color() const { return last_; }

void TColorBox::SetColor(int color) {
    color &= 0xFFFFFF;
    last_ = color;
    int i = findData(color);
    if (i < 0) {
        // A colour not listed gets its own entry just before "自定义...": with 20 entries it goes in
        // at index 19, which is count() - 2 after the insert.
        insertItem(count() - 1, Swatch(color), Describe(color, {}), color);
        i = count() - 2;
    }
    setCurrentIndex(i);
}

void TColorBox::Chosen(int index) {
    int c = itemData(index).toInt();
    if (c == kCustom) {
        c = CustomChooser()(this, last_);
        if (c < 0) {
            // activated has already moved the box onto "自定义..."; SetColor puts it back on last_,
            // which that index change did not alter.
            SetColor(last_);
            return;
        }
        AddCustomColor(c, ui::FromQ(ToQColor(c).name()));
        last_ = c;
        // Refill lists the colours again with last_ still shown.
        Refill();
    } else {
        last_ = c;
    }
    if (OnChosen) OnChosen(c);
}

}  // namespace nd::maker
