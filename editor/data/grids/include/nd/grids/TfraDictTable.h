// The dictionary grids: the model over the frame's row vector (no cell text is kept), the
// editors of the dictionary page, the page frame TfraDictTable and the compact read-only
// TfraDictSimple of the variable picker and the script editor.
#pragma once

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <vector>

#include "nd/DataServices.h"
#include "nd/grids/DictRows.h"
#include "nd/grids/GridLayout.h"
#include "nd/grids/GridParts.h"

namespace nd {
class TDictMgr;
class TVarGroupMgr;
}  // namespace nd

namespace nd::grids {

// What the grid needs of its row owner.
class IDictRowSource {
public:
    virtual ~IDictRowSource() = default;
    virtual TDictMgr* Dict() const = 0;
    virtual const std::vector<DictVarInfo>& Rows() const = 0;
    virtual bool ShowsCheckBoxes() const { return false; }
    virtual bool CanEdit(int /*row*/, int /*col*/) const { return false; }
    // An edited text (rows from 0); false refuses it and the cell keeps its text.
    virtual bool StoreEdit(int /*row*/, int /*col*/, const UString& /*text*/) { return false; }
    virtual void StoreCheck(int /*row*/, bool /*on*/) {}
};

class DictGridModel : public QAbstractTableModel {
public:
    DictGridModel(IDictRowSource& src, int columns, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void Reset(const std::function<void()>& fill);
    void Relayout();
    void Repaint();
    const DictVarInfo* RowAt(int row) const;

private:
    IDictRowSource& src_;
    int cols_;
};

// The editors by column and kind; the check list of the options writes their short texts.
class DictGridDelegate : public QStyledItemDelegate {
public:
    DictGridDelegate(IDictRowSource& src, std::function<std::vector<UString>()> groupNames, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;

private:
    IDictRowSource& src_;
    std::function<std::vector<UString>()> groupNames_;
};

// Where the dictionary grid reaches the rest of the editor; each has a working default
// or does nothing.
struct DictTableHooks {
    // The project-wide name check: 0 when the name may be taken (after its own message otherwise).
    std::function<int(const UString&)> checkName;
    // Renames a variable everywhere it is used; the default renames it in the dictionary.
    std::function<bool(DictVar&, const UString&)> renameVar;
    std::function<void(const UString&)> newAlarmFromVar;   // "从变量新建报警"
    // The group "新建变量" proposes without a group filter (the tree's selected group).
    std::function<UString()> selectedTreeGroup;
    std::function<void(const UString&)> setPageCaption;
    std::function<bool()> pageActive;                      // the dictionary page is in front
    std::function<void()> printPreview;
};

class TfraDictTable : public QWidget, public IDictView, public IDictRowSource {
public:
    explicit TfraDictTable(QWidget* parent = nullptr);
    ~TfraDictTable() override;

    // The open project's dictionary and groups (none: nothing to show).
    void Attach(TDictMgr* dict, TVarGroupMgr* groups);
    DictTableHooks Hooks;

    // IDictView
    void RefreshGrid() override;
    void InvalidateGrid() override;
    void SetPageCaption(const UString& caption) override;
    UString GroupFilter() const override { return filter_; }
    void SetGroupFilter(const UString& name) override;
    void ResetGrid() override;

    // IDictRowSource
    TDictMgr* Dict() const override { return dict_; }
    const std::vector<DictVarInfo>& Rows() const override { return rows_; }
    bool ShowsCheckBoxes() const override;
    bool CanEdit(int row, int col) const override;
    bool StoreEdit(int row, int col, const UString& text) override;
    void StoreCheck(int row, bool on) override;

    // Fills the rows with the filter; answers the status text ("数据词典内部错误" on a failure, empty rows).
    UString FillGrid(const UString& filter);
    void UpdateStatusLine();
    // A header click.
    void SortBy(int col);
    // No group filter, every row sorted ascending on `col`.
    void ShowAllSortedBy(int col);
    int SortColumn() const { return sortCol_; }
    bool SortDescending() const { return sortDesc_; }
    DictVar* GetRowItem(int row) const;   // grid rows from 0
    DictVar* CurrentVar() const;
    void SelectVar(const DictVar* v);
    void SelectName(const UString& name);
    // Scrolls so that the last rows fill the window when it shows fewer than fit.
    void FitGridRows();

    QLabel* DictHint;
    QTableView* grid;
    DictGridModel* model;
    QWidget* plBottom;
    QCheckBox* cbBatch;
    QPushButton* btnEdit;
    QMenu* popGrid;
    QAction *actDictNewVar, *actDictDelVar, *actDictEdit, *actDictCopyNew, *actAlarmFromDict, *actDictBatMode,
        *actDictCheckAll, *actDictUncheckAll, *actDictCheckRev, *actDictDelChecked, *actDictPrint;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildCommands();
    void SetBatchAction(bool on);
    void NewVar();
    void DeleteVar();
    void EditVar();
    void CopyNew();
    void SetChecks(int how);   // 0 clear, 1 set, 2 invert
    void DeleteChecked();
    void BatchPropagate(const DictVar& edited, int col, const UString& text);

    TDictMgr* dict_ = nullptr;
    TVarGroupMgr* groups_ = nullptr;
    BatchPanel panel_;
    std::vector<DictVarInfo> rows_;
    UString filter_;
    int sortCol_ = 0;
    bool sortDesc_ = false;
};

// The dictionary page's frame while the editor shows one.
extern TfraDictTable* fraDictTable;

// The compact grid: six read-only columns and a group filter box.
inline constexpr int kSimpleLayoutCols = 12;
inline constexpr const char16_t* kSimpleLayoutDefault =
    u"12#40,0,121,48,121,107,64,64,64,64,64,64#0,1,2,3,4,5,6,7,8,9,10,11#1,1,1,1,1,1,0,0,0,0,0,0";

class TfraDictSimple : public QWidget, public IDictRowSource {
public:
    explicit TfraDictSimple(QWidget* parent = nullptr);
    ~TfraDictSimple() override;
    void Prepare(TDictMgr* dict, TVarGroupMgr* groups);
    TDictMgr* Dict() const override { return dict_; }
    const std::vector<DictVarInfo>& Rows() const override { return rows_; }
    DictVar* GetRowItem(int row) const;
    DictVar* CurrentVar() const;
    void SortBy(int col);
    void Fill(const UString& filter);
    // The pickers keep the frame's layout in a twelve-column text: the six columns shown
    // and six more whose entries are kept as given. False, changing nothing, for a text
    // that is no such layout.
    bool ApplyLayout(UStringView text);
    UString LayoutText() const;

    QComboBox* cbFilter;
    QPushButton* btnNoFilter;
    QLabel* lbHint;
    QTableView* grid;
    DictGridModel* model;

private:
    TDictMgr* dict_ = nullptr;
    TVarGroupMgr* groups_ = nullptr;
    std::vector<DictVarInfo> rows_;
    bool filling_ = false;
    int sortCol_ = 0;
    bool sortDesc_ = false;
    LayoutLists layout_;   // as last applied; hidden columns keep their widths here
};

}  // namespace nd::grids
