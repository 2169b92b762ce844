// The project options dialog: a tree of eight pages over the open project's option
// records. OK and Apply check every page before any of them stores.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <vector>

#include "nd/dialogs/PrjOptRules.h"

namespace nd::shell {
class TNdPrjClass;
}

namespace nd::dialogs {

// The base of the pages: each fills itself from the project, checks its input and
// stores itself back. Validate names the first text that storing could not take, so
// that nothing is stored while any page holds one.
class TfrmNdPropPage : public QWidget {
public:
    explicit TfrmNdPropPage(const char16_t* caption, QWidget* parent = nullptr);
    QString Caption;
    QString GroupCaption;
    bool Updating = false;
    bool InputValid = true;
    virtual bool InitPage() { return true; }
    virtual bool LoadFromProject(shell::TNdPrjClass&) { return true; }
    // A corrected box refuses once: the user sees the corrected value before it is taken.
    virtual bool CheckInput() {
        const bool v = InputValid;
        InputValid = true;
        return v;
    }
    virtual bool OnCancel() { return true; }
    virtual bool SaveToProject(shell::TNdPrjClass&) { return true; }
    virtual bool Validate(UString& /*error*/) const { return true; }

protected:
    // A digits-only box checked on leaving it; the check's result is the page's flag.
    QLineEdit* NumEdit(int maxLen, double def, double min, double max);
};

// The storage frame of the three recording pages.
class TfraEmbStorage : public QWidget {
public:
    explicit TfraEmbStorage(QWidget* parent = nullptr);
    QLineEdit* edtInterval;
    QComboBox* rdStoreType;
    QLineEdit* edtSubDir;
};
void LoadStorageFrame(TfraEmbStorage& f, const shell::TNdEmbDirStorage& s);
bool SaveStorageFrame(const TfraEmbStorage& f, shell::TNdEmbDirStorage& s);
bool ValidateStorageFrame(const TfraEmbStorage& f, UString& error);

enum PrjOptPageIndex : int {
    ppBasic = 0, ppRuntime, ppAutoStartPic, ppMultiLang, ppDateFmt, ppAlarm, ppVarLog, ppEvent, ppCount
};

class TfrmPrjOpt : public QDialog {
public:
    explicit TfrmPrjOpt(QWidget* parent = nullptr);

    // True when the dialog closed with OK; `page` -1 opens on the page shown last.
    bool ShowPrjOptions(shell::TNdPrjClass& prj, int page = -1);
    void BuildOptionPages(shell::TNdPrjClass& prj);
    QTreeWidgetItem* FindPageNode(TfrmNdPropPage* page) const;
    void ShowPage(TfrmNdPropPage* page);
    // OK's and Apply's work: every page checked, then every page stored; false (nothing
    // stored) after naming the text that could not be taken.
    bool StoreAll();

    TfrmNdPropPage* Page(int i) const { return pages_[size_t(i)]; }
    TfrmNdPropPage* CurrentPage() const { return current_; }
    QTreeWidget* treePrjOpt;
    QWidget* pnlPage;
    QPushButton *btnOK, *btnApply, *btnCancel;

private:
    void btnOKClick();
    void btnApplyClick();
    void btnCancelClick();
    void TreeClicked();
    std::array<TfrmNdPropPage*, ppCount> pages_{};
    TfrmNdPropPage* current_ = nullptr;
    shell::TNdPrjClass* prj_ = nullptr;
};

// The editor's one options dialog (made on first use).
TfrmPrjOpt& PrjOptDialog();

}  // namespace nd::dialogs
