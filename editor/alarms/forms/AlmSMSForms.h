// The alarm short-message editor: the rule grid with its column editors, and the
// pop-up panel of a rule's message layout.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>

#include "nd/alarms/AlmSMS.h"

namespace nd::maker {
class TfrmMain;
}

namespace nd::alarms {

// Borderless, 320 x 281; one row per field code 1 .. 13, the ticked rows top to bottom
// are the layout.
class TfrmAlmSendFmtEditor : public QWidget {
public:
    explicit TfrmAlmSendFmtEditor(QWidget* parent = nullptr);
    void LoadPrompts(const TAlmSMSItem& rule);
    // The ticked rows into the rule; hides the panel and gives the layout's short text.
    UString SavePrompts(TAlmSMSItem& rule);
    MsgFmtRows Rows() const;
    void MoveUp();
    void MoveDown();
    void TickAll(bool on);
    // What a layout read from a file held that the panel could not show; empty for none.
    QString LeftOut() const { return lblLeftOut->text(); }

    // Called once the panel has been hidden by a click outside it or by Escape.
    std::function<void()> Closed;

    QTableWidget* sg1;
    QToolButton *btnUp, *btnDown, *btnTickAll, *btnUntickAll;
    QLabel* lblLeftOut;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void SetRow(int row, const MsgFmtRow& r);
    MsgFmtRow RowAt(int row) const;
};

class TfrmAlmSMSEditor : public QDialog {
public:
    explicit TfrmAlmSMSEditor(QWidget* parent = nullptr);
    ~TfrmAlmSMSEditor() override;

    // Rows for copies of the manager's rules: the manager's list is untouched until
    // the dialog closes.
    void FillGrid(const TAlmSMSMgr& mgr);
    void FillRow(int row);
    // The cells into the rows' rules; the number of rules.
    int ReadGrid();
    // The rows' rules, in row order; the grid is emptied.
    SmsRules TakeRules();
    TAlmSMSItem* RuleAt(int row) const;
    int RuleCount() const { return int(rules_.size()); }

    void actNew();
    void actNewCopy();
    void actDel();
    // The layout panel under the row's layout cell, and what it gives back.
    void OpenFormat(int row);
    void CloseFormat();
    TfrmAlmSendFmtEditor& FormatPanel() { return *fmt_; }
    // The target check of every row; at the first invalid one its cell becomes current.
    bool CheckTargets();
    void done(int r) override;

    QTableWidget* sg1;
    QPushButton *btnNew, *btnCopy, *btnDel, *btnExit;

private:
    friend class SmsCellDelegate;
    void CellEdited();
    const TAlmSMSMgr* mgr_ = nullptr;
    std::vector<std::unique_ptr<TAlmSMSItem>> rules_;
    TfrmAlmSendFmtEditor* fmt_;
    int fmtRow_ = -1;
    bool filling_ = false;
};

// Fills the dialog from the manager, shows it, then takes the rows over and saves the
// rules however the dialog was closed.
void ShowAlmSMSEditor(TfrmAlmSMSEditor& dlg, TAlmSMSMgr& mgr);

class AlmSMSEditor;
struct AlmSMSEditorDeleter {
    void operator()(AlmSMSEditor* e) const;
};
using AlmSMSEditorPtr = std::unique_ptr<AlmSMSEditor, AlmSMSEditorDeleter>;
// The rules' manager in every project's slot and the dialog behind the tree's command.
AlmSMSEditorPtr InstallAlmSMSEditor(maker::TfrmMain& main);
TfrmAlmSMSEditor* AlmSMSDialog();

}  // namespace nd::alarms
