// NdPrjCfg's window: the ports and devices of a deployed project in a tree, the frame of
// the selected item below the warning, and the two ways out.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "PrjCfgModel.h"

namespace nd::prjcfg {

// A frame edits one tree item: it loads its values, checks what was typed (showing the
// check's message) and stores it into the item.
class TfraDef : public QWidget {
public:
    using QWidget::QWidget;
    virtual void LoadParams() {}
    virtual bool CheckParams() { return true; }
    virtual void StoreParams() {}
    bool Modified() const;
    void ClearModified();

protected:
    std::vector<QLineEdit*> edits_;
};

class TfrmPrjCfgTool : public QMainWindow {
public:
    // Loads the file; a failure leaves Loaded() false with Error() set.
    explicit TfrmPrjCfgTool(const std::string& prjDevicePath, QWidget* parent = nullptr);
    ~TfrmPrjCfgTool() override;

    bool Loaded() const { return loaded_; }
    const std::string& Error() const { return error_; }
    QTreeWidget* Tree() const { return tree1_; }
    TfraDef* Shown() const { return shown_; }
    PrjDeviceFile& File() { return file_; }

    // Selecting an item as a click does: the shown frame is checked first.
    bool SelectItem(QTreeWidgetItem* item);
    // 保存并退出: false when a check or the save failed (the tool then stays open).
    bool SaveAndClose();
    void QuitWithoutSaving();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool LeaveShownFrame();
    bool SaveFile();
    void AddFrame(QTreeWidgetItem* item, TfraDef* frame);

    PrjDeviceFile file_;
    bool loaded_ = false;
    std::string error_;
    QTreeWidget* tree1_ = nullptr;
    QWidget* pnl_ = nullptr;
    TfraDef* noParam_ = nullptr;
    TfraDef* shown_ = nullptr;
    QTreeWidgetItem* shownItem_ = nullptr;
    std::vector<std::pair<QTreeWidgetItem*, TfraDef*>> frames_;
    bool closing_ = false;
    bool modified_ = false;
};

}  // namespace nd::prjcfg
