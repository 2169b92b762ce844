// The language string editor: the display table of the project's texts, one column per
// used language, with sorting, cell undo and redo, range copy and paste, and export and
// import of the table for translation outside the editor.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <QUndoStack>

#include <functional>
#include <vector>

#include "nd/shell/LanguageMgr.h"

namespace nd::dialogs {

class LangTableModel;

class TfrmLangStrMgr : public QDialog {
public:
    explicit TfrmLangStrMgr(QWidget* parent = nullptr);

    // Fills the display table from the manager's table and shows the editor modally.
    int ShowEditor(shell::TLanguageMgr& mgr);
    // The display table as the widget shows it (tests call these without the modal loop).
    void Load(shell::TLanguageMgr& mgr);
    void SortByColumn(int col);
    bool Modified() const { return modified_; }
    // Writes one cell of a shown row through the undo stack.
    void SetCell(int row, int col, const QString& text);
    QString CellText(int row, int col) const;
    void CopySelection();
    void PasteSelection();
    void ClearSelection();
    void CopyFromSource();
    void AutoSize();
    void Import();
    void Export();
    void Save();

    // The file choosers of import and export (tests answer them).
    std::function<QString()> ChooseImportFile;
    std::function<QString(const QString& proposed)> ChooseExportFile;
    // The project options at their languages page ("多语言设置").
    std::function<void()> EditLangSettings;

    // The shown rows are read from the manager's display table through a model, so that
    // tens of thousands of texts fill and sort without a widget item per cell.
    QTableView* sgdisp;
    QLabel* lbStatus;
    QUndoStack* undo;
    QAction *actImport, *actExport, *actSave, *actQuit, *actCopy, *actPaste, *actClear, *actAutoSize, *actUndo,
        *actRedo, *actLangSetting, *actCopySource;

protected:
    void done(int r) override;

private:
    friend class CellEdit;
    friend class LangTableModel;
    void Fill();
    void CommitOpenEditor();
    void WriteModel(int modelRow, int col, const QString& text);
    bool Editable(int col) const;
    int ModelRow(int row) const { return order_[size_t(row)]; }
    shell::TLanguageMgr* mgr_ = nullptr;
    LangTableModel* model_;
    std::vector<int> order_, prevOrder_;
    std::vector<int> shownAt_;  // the shown row of each display-table row, -1 for none
    int sortCol_ = -1;
    bool modified_ = false;
    bool closing_ = false;
};

}  // namespace nd::dialogs
