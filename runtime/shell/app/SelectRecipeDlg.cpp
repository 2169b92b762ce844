/*
 * Shows the operator a modal, alphabetically sorted list of names and reports which one was
 * picked. The dialog's accept() override reads the chosen name before the dialog closes, and both
 * the Accept-role button and a double click on a row go through it. SelectRecipeItem builds the
 * dialog, runs it with exec() and hands back the result in one call.
 */
#include "SelectRecipeDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "nd/ui/qtext.h"

namespace nd::rt {

CSelectRecipeDlg::CSelectRecipeDlg(QWidget* owner, const UString& caption, const std::vector<UString>& names)
    : QDialog(owner), list_(new QListWidget(this)) {
    setWindowTitle(ui::ToQ(caption));
    list_->setSortingEnabled(true);  // alphabetical, whatever the table's order
    for (const UString& n : names) {
        auto* item = new QListWidgetItem(ui::ToQ(n));
        item->setSizeHint(QSize(0, 30));  // finger-sized rows on a touch panel
        list_->addItem(item);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    // Centres the dialog over the owner by moving its own centre onto the owner's centre. Without
    // an owner, placement is left to the window system.
    if (owner) move(owner->geometry().center() - rect().center());
}

void CSelectRecipeDlg::accept() {
    const QListWidgetItem* item = list_->currentItem();
    // An item can be current without being selected, so both conditions are checked. In every
    // other case chosen_ is reset to empty, which is how OK without a selection yields an empty
    // name.
    chosen_ = item && item->isSelected() ? ui::FromQ(item->text()) : UString();
    QDialog::accept();
}

bool SelectRecipeItem(QWidget* owner, const std::vector<UString>& names, const UString& caption, UString& chosen) {
    CSelectRecipeDlg dlg(owner, caption, names);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Cancel also clears `chosen`, so the caller never keeps a name from an earlier call.
    chosen = ok ? dlg.Chosen() : UString();
    return ok;
}

}  // namespace nd::rt
