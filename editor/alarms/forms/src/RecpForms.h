// TfrmRecpEditor: the table of one recipe, variables as rows and items as columns.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <vector>

#include "nd/alarms/RecpMgr.h"

namespace nd::alarms::forms {

// Implements IRecpEditor, so the recipe manager drives it through Execute, IsOpenOn and
// SaveAsRenamed.
class TfrmRecpEditor : public QDialog, public IRecpEditor {
public:
    using Picker = std::function<UString(int filter, bool props)>;
    TfrmRecpEditor(Picker pick, QWidget* parent = nullptr);

    TRecpFile* Execute(TRecpMgr& mgr, TRecpFile* recipe) override;
    // True only while the dialog is shown and editing this same recipe.
    bool IsOpenOn(const TRecpFile* recipe) const override { return isVisible() && recipe == recipe_; }
    bool SaveAsRenamed() override;

    bool Save();
    void RefreshTypes();
    bool NormaliseCell(int col, int row, bool write);
    // The table as cells, and back (one undo step).
    TStrGrid Table() const;
    void SetTable(const TStrGrid& g);
    bool IsModified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    void tmShowModifyTimer();
    // Pastes tab- and line-separated text at the current cell, then normalises it.
    void PasteText(const QString& text);
    QString CopyText() const;

    QTableWidget* sg1;
    QLabel* StatusBar1;
    QTimer* tmShowModify;
    QAction *actImport, *actExport, *actSave, *actQuit, *actCopy, *actPaste, *actClear, *actAutoSize, *actAdjColWidth,
        *actAddVar, *actDelVar, *actAddItem, *actDelItem, *actRename, *actUndo, *actRedo;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Routes Escape through closeEvent so the save prompt still applies.
    void reject() override { close(); }

private:
    QAction* Act(const char* name, const char16_t* caption, QKeySequence key = {});
    void Snapshot();
    void Restore(const TStrGrid& g);
    void AddVar();
    void DelVar();
    void AddItem();
    void DelItem();
    void Clear();
    void AutoSize();
    void AdjColWidth(bool on);
    void Import();
    void Export();
    void Rename();
    void CellChanged(int row, int col);
    int TypeOfRow(int row) const;
    UString Cell(int row, int col) const;
    void SetCell(int row, int col, const UString& text);

    Picker pick_;
    TRecpMgr* mgr_ = nullptr;
    TRecpFile* recipe_ = nullptr;
    // Set when Execute appended the recipe itself; an unsaved discard then removes it.
    bool new_ = false;
    // Set when the user declines to save; Execute then returns null.
    bool discard_ = false;
    bool modified_ = false;
    // True while the code writes cells itself, so CellChanged ignores those writes.
    bool filling_ = false;
    // Whole-table snapshots, newest last; undo_ is capped at kUndoDepth and redo_ is emptied by
    // each new snapshot.
    std::vector<TStrGrid> undo_, redo_;
};

}  // namespace nd::alarms::forms
