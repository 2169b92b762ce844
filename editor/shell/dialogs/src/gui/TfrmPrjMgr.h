// The project manager window: the project tree in the main window's project-manager
// dock, its context menus, mouse rules and actions.
#pragma once

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPoint>
#include <QTreeWidget>
#include <QWidget>

#include "nd/dialogs/PrjTreeRules.h"

namespace nd::dialogs {

// Item data roles: the image code and the manager's reference.
inline constexpr int kImageRole = Qt::UserRole;
inline constexpr int kDataRole = Qt::UserRole + 1;

class TfrmPrjMgr : public QWidget {
public:
    TfrmPrjMgr(IPrjTreeServices& services, IPrjTreeAsk& ask, QWidget* parent = nullptr);

    QTreeWidgetItem* FindPrjTreeNode(int branch) const;
    // Operation 0 menu, 1 open, 2 rename done (text in-out), 3 may rename.
    bool HandleNode(int op, QTreeWidgetItem* node, QString& text);
    // Adds a child with the image code for both states.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, int image, intptr_t data = 0);
    PrjNode Describe(QTreeWidgetItem* node) const;

    // The branches P1 and D1 fill now: pictures, variable groups and alarm groups.
    void FillPictures();
    void FillVarGroups();
    void FillAlmGroups();
    void FillAll();

    QAction* Action(const char* name) const { return actions_.value(QByteArray(name)); }
    // Runs an action on the selected node.
    bool Execute(const char* name);
    // The menu that operation 0 would open for the node, built without showing it.
    QMenu* BuildMenu(QTreeWidgetItem* node);
    QMenu* LastMenu() const { return lastMenu_; }
    // The hover text for the item under a point of the viewport.
    QString HoverText(QTreeWidgetItem* item) const;
    // Menus open at the pointer in normal use; tests set this off and read LastMenu.
    bool PopupMenus = true;

    QTreeWidget* PrjTree;
    QPoint PopPoint;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTreeWidgetItem* NodeAtRow(QPoint p) const;
    IPrjTreeServices& s_;
    TPrjTreeRules rules_;
    QHash<QByteArray, QAction*> actions_;
    QMenu* lastMenu_ = nullptr;
    QString editOld_;
    bool filling_ = false;
};

extern TfrmPrjMgr* frmPrjMgr;

}  // namespace nd::dialogs
