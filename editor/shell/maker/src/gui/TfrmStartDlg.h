// The start dialog: loading lines, then new, open, a recent project or exit. It only
// answers; the main window acts on the answer.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTableWidget>

#include <string>

#include "nd/ustring.h"

namespace nd::maker {

class TfrmMain;

// The project file named on the command line; empty when none.
std::string& StartupPrjFile();

class TfrmStartDlg : public QDialog {
public:
    explicit TfrmStartDlg(TfrmMain* main);

    int ShowModal();
    void ShowStartMsg(const QString& text);
    void RefreshRecentGrid();
    // A double click on a grid row.
    void RowActivated(int row);
    // Message 1028: the command line's project as the choice.
    void OpenStartupProject();
    void ChooseExit();
    bool Loaded() const { return !firstActivation_; }
    // The fade-in of the first showing while "显示启动窗口特效" is on; none otherwise.
    // (What the effect is, is this editor's choice: the option only switches it.)
    QPropertyAnimation* StartEffect() const { return effect_; }
    static constexpr int kStartEffectMs = 400;

    std::string ChosenPrjFile;
    bool NewChosen = false;
    bool ExitChosen = false;

    QLabel* lbMsg;
    QLabel* lbEmbed;
    QCheckBox* chkRecent;
    QTableWidget* sgRecentPrj;
    QPushButton *btnNew, *btnOpen, *btnExit;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override {}

private:
    void FirstActivation();
    void Finish();
    TfrmMain* main_;
    bool firstActivation_ = true;
    bool finishing_ = false;
    QPointer<QPropertyAnimation> effect_;
};

}  // namespace nd::maker
