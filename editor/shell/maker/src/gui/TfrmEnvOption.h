// The environment options dialog: picture editing, system and the libraries loaded at start.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include "nd/ui/dlgbase.h"

namespace nd::maker {

class TfrmMain;

class TfrmEnvOption : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmEnvOption(TfrmMain* main);

    void ShowEnvOptions();
    void SyncEnvOptionsForm();
    void EnvOptionsToForm();
    // Checks every field first (an empty size box takes its default), then stores all;
    // the main window's commands and style bar follow.
    void FormToEnvOptions();
    void FillAutoLoadLibLists();
    void StoreAutoLoadLibLists();

    QTabWidget* pages;
    QCheckBox *chkAlignGrid, *chkShowGrid, *chkKeepRatio, *chkScaleRound, *chkStartEffect;
    QLineEdit *edtAlignGridSize, *edtGridSize;
    QRadioButton *rbDots, *rbLines;
    QComboBox *cbGridColor, *cbFillColor, *cbPenColor, *cbPenStyle;
    QListWidget *chkSysLib, *chkUsrLib;

protected:
    void btnDlgOkClick() override;
    void showEvent(QShowEvent* e) override;

private:
    TfrmMain* main_;
    bool filling_ = false;
    bool libChanged_ = false;
};

}  // namespace nd::maker
