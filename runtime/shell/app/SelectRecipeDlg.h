// The operator picks one item of a recipe table: the names sorted, a double click as OK.
#pragma once

#include <QDialog>

#include <vector>

#include "nd/ustring.h"

class QListWidget;

namespace nd::rt {

class CSelectRecipeDlg : public QDialog {
public:
    CSelectRecipeDlg(QWidget* owner, const UString& caption, const std::vector<UString>& names);
    // Empty until OK with an entry selected.
    const UString& Chosen() const { return chosen_; }
    QListWidget* List() const { return list_; }

    void accept() override;

private:
    QListWidget* list_;
    UString chosen_;
};

// The recipe built-ins' selector: false on Cancel; OK without a selection gives an empty name.
bool SelectRecipeItem(QWidget* owner, const std::vector<UString>& names, const UString& caption, UString& chosen);

}  // namespace nd::rt
