// The about box: product, edition and maker lines, and the maker's web address as a
// link opened by the desktop's opener.
#pragma once

#include <QLabel>

#include <functional>

#include "nd/ui/dlgbase.h"

namespace nd::dialogs {

class TfrmAbout : public ui::TfrmCommonDlgBase {
public:
    // `url`: the installation's web address (empty: no link).
    explicit TfrmAbout(const QString& url, QWidget* parent = nullptr);

    // Opens the link; the default starts "xdg-open" with the address.
    std::function<bool(const QString&)> Opener;
    void OpenLink();

    QLabel* imgLogo;
    QLabel* lbMain;
    QLabel* Label1;
    QLabel* lbTime;

protected:
    void btnDlgOkClick() override { SetModalResult(1); }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString url_;
};

// The address from the editor's settings (section "About", key "Url").
QString AboutUrl();
// Centres the box on the screen and shows it modally.
int ShowAboutBox(TfrmAbout& box);

}  // namespace nd::dialogs
