// The OPC item browser: one server's address space as a tree, refreshed on demand.
#include <QPushButton>
#include <QTreeWidget>

#include "FormOnce.h"
#include "nd/OpcAccess.h"
#include "nd/forms/DataForms.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::forms {

namespace {

using ui::FromQ;
using ui::ToQ;

// Item data role that stores whether a node is a leaf; only leaves can be returned.
constexpr int kLeafRole = Qt::UserRole;

class TfrmVuDavBrowser final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmVuDavBrowser(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmVuDavBrowser"));
        setFixedSize(525, 294);
        tree1 = new QTreeWidget(this);
        tree1->setObjectName(QStringLiteral("tree1"));
        tree1->setHeaderHidden(true);
        tree1->setGeometry(8, 8, 509, 242);
        btnRefresh = new QPushButton(ToQ(u"刷新"), this);
        btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
        btnRefresh->setGeometry(8, 260, 75, 25);
        PlaceButtons({358, 260}, {442, 260});
        connect(btnRefresh, &QPushButton::clicked, this, [this] { FillTree(); });
        // A double-click acts as OK, so double-clicking a branch does nothing.
        connect(tree1, &QTreeWidget::itemDoubleClicked, this, [this] { btnDlgOkClick(); });
    }

    UString Browse(const UString& progId, const UString& host) {
        setWindowTitle(ToQ(u" Nordalune OPC浏览器 -- " + (host.empty() ? progId : host + u":" + progId)));
        // The tree is kept between calls for the same server and host. A different one clears the
        // tree, which stays empty until Refresh is pressed.
        if (progId != progId_ || host != host_) {
            progId_ = progId, host_ = host;
            tree1->clear();
        }
        // Returns the item id of the current node on OK and an empty string on cancel.
        return ShowModal() == ui::mrOk ? ItemId(tree1->currentItem()) : UString();
    }

    QTreeWidget* tree1;
    QPushButton* btnRefresh;

protected:
    void btnDlgOkClick() override {
        QTreeWidgetItem* it = tree1->currentItem();
        if (!it) {
            ui::ShowError(u"没有选择任何变量！");
            return;
        }
        // With a branch selected, OK does nothing and the dialog stays open.
        if (it->data(0, kLeafRole).toBool()) SetModalResult(ui::mrOk);
    }

private:
    static UString ItemId(const QTreeWidgetItem* it) {
        std::vector<UString> path;
        // Walks up to the root, inserting each name at the front so the path runs root first.
        for (; it; it = it->parent()) path.insert(path.begin(), FromQ(it->text(0)));
        return OpcItemId(path);
    }
    // Adds one level under parent, or at top level when parent is null, and then recurses into
    // each node's children.
    static void Add(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<OpcNode>& level) {
        for (const OpcNode& n : level) {
            auto* it = parent ? new QTreeWidgetItem(parent, {ToQ(n.name)}) : new QTreeWidgetItem(tree, {ToQ(n.name)});
            it->setData(0, kLeafRole, n.leaf);
            Add(it, tree, n.children);
        }
    }
    // Any failure only ends the refresh; "刷新" can be pressed again.
    void FillTree() {
        tree1->clear();
        // The button is disabled for the whole fill so a refresh cannot start inside another one.
        btnRefresh->setEnabled(false);
        if (auto server = OpcAccess().Connect(progId_, host_)) {
            std::vector<OpcNode> root;
            BrowseOpcTree(*server, root);
            Add(nullptr, tree1, root);
        }
        btnRefresh->setEnabled(true);
    }

    UString progId_, host_;
};

}  // namespace

UString BrowseOpcItem(const UString& progId, const UString& host) {
    return Once<TfrmVuDavBrowser>().Browse(progId, host);
}

}  // namespace nd::forms
