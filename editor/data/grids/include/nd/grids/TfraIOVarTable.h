// The IO variable grid of the IO page: a model over the IO manager's rows (texts, checks
// and order are the manager's), the editors by register area, the commands and the
// saved column layout.
#pragma once

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

#include "nd/IOCfgMgr.h"
#include "nd/grids/GridParts.h"

namespace nd::grids {

inline constexpr const char16_t* kIOGridDefaultLayout =
    u"16#40,26,100,77,82,75,67,66,75,58,68,60,77,80,76,77#0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15#"
    u"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";

enum IOCol : int { icId, icCheck, icVar, icGroup, icDevice, icArea, icAddr, icRegName, icDType, icRW, icOptions,
                   icFreq, icComment, icConv, icMinRaw, icMaxRaw };

const char16_t* IOHeader(int col);
bool IsIOSortColumn(int col);
bool IOCellEditable(const DictIOCfg& item, int col);
// The data type names an area allows, in the table's order; the access texts of its RW type.
std::vector<UString> IODataTypeChoices(const TAddrRange* area);
std::vector<UString> IOAccessChoices(const TAddrRange* area);

class TfraIOVarTable;

class IOGridModel : public QAbstractTableModel {
public:
    IOGridModel(TfraIOVarTable& frame, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void BeginReset();
    void EndReset();
    void Relayout();
    void Repaint();

private:
    TfraIOVarTable& frame_;
    bool resetting_ = false;
};

class IOGridDelegate : public QStyledItemDelegate {
public:
    IOGridDelegate(TfraIOVarTable& frame, QObject* parent) : QStyledItemDelegate(parent), frame_(frame) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;

private:
    TfraIOVarTable& frame_;
};

// The dialogs the grid opens; the lead's wiring connects them, none does nothing.
struct IOTableHooks {
    std::function<bool(DictIOCfg&)> editItem;       // the IO variable dialog; true on OK
    std::function<TDeviceItem*()> selectDevice;     // the device picker
    std::function<TDeviceItem*()> selectedTreeDevice;
    std::function<void(const UString&)> setPageCaption;
    std::function<void()> showPage;
};

class TfraIOVarTable : public QWidget, public IIOView {
public:
    explicit TfraIOVarTable(QWidget* parent = nullptr);
    ~TfraIOVarTable() override;

    void Attach(TIOCfgMgr* mgr);
    TIOCfgMgr* Manager() const { return mgr_; }
    IOTableHooks Hooks;

    // IIOView
    void Repaint() override;
    void SetPageCaption(const UString& caption) override;
    bool EditItem(DictIOCfg& item) override;
    TDeviceItem* SelectDevice() override;
    TDeviceItem* SelectedTreeDevice() override;
    void SetStatusLine(const UString& text) override;
    int SortColumn() const override { return sortCol_; }
    bool SortDescending() const override { return sortDesc_; }
    void ResetSort() override;
    IOGridPos Position() const override;
    void SetPosition(const IOGridPos& pos) override;
    void PrepareFill() override;
    void SetRowCount(int rows) override;
    void ScrollToFill() override;
    void SetBatchAction(bool checked) override;
    void ShowPage() override;
    void SelectCell(int col, int row) override;

    void SetDeviceFilter(const UString& name);
    void SortBy(int col);
    DictIOCfg* GetRowItem(int row) const;   // grid rows from 0
    DictIOCfg* CurrentItem() const;
    // An edited cell (rows from 0), with the batch question; false refuses it.
    bool StoreEdit(int row, int col, const UString& text);
    void StoreCheck(int row, bool on);

    QLabel* lbHint;
    QTableView* grid;
    IOGridModel* model;
    QWidget* plBottom;
    QCheckBox* cbBatch;
    QMenu* popGrid;
    QAction *actIOVarNew, *actIOVarEdit, *actIOVarDel, *actIOVarNewCopy, *actIOVarBatMode, *actIOVarCheckAll,
        *actIOVarUncheckAll, *actIOVarCheckRev, *actIOVarDelChecked;

private:
    void BuildCommands();
    void NewItem();
    void EditCurrent();
    void DeleteCurrent();
    void CopyCurrent();
    void SetChecks(int how);
    void DeleteChecked();
    void SelectItem(const DictIOCfg* item);

    TIOCfgMgr* mgr_ = nullptr;
    BatchPanel panel_;
    int sortCol_ = 0;
    bool sortDesc_ = false;
};

}  // namespace nd::grids
