/*
 * Shows the project as a Qt tree: one top-level item per branch definition, with children filled
 * from the picture list and the variable and alarm group managers. Each item stores an image code
 * under kImageRole and a manager reference under kDataRole, and Describe turns an item into a
 * PrjNode. Menus, opening, renaming and actions all go through Describe to TPrjTreeRules, which
 * decides what happens. The filling_ flag is shared by the fill code and the edit handlers, so
 * that items created or reset by code are not taken as user renames. After a successful action,
 * FillAll rebuilds the filled branches and selects the same node again.
 */
#include "TfrmPrjMgr.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

#include "nd/CNdPicDoc.h"
#include "nd/GroupMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

TfrmPrjMgr* frmPrjMgr = nullptr;

namespace {
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
// Number of UTF-16 code units of script code shown in a hover tip before "..." is appended.
constexpr int kScriptTipUnits = 50;
// Forwards the three tree prompts to the ui kit's input, OK/Cancel and warning dialogs.
struct KitAskImpl : IPrjTreeAsk {
    bool InputText(const UString& prompt, UString& value) override { return ui::InputText(prompt, value); }
    bool Confirm(const UString& q) override { return ui::AskOkCancel(q); }
    void Warn(const UString& t) override { ui::ShowWarning(t); }
};
}  // namespace

IPrjTreeAsk& KitAsk() {
    // Function-local static, so it is built on the first call and every caller shares one
    // instance.
    static KitAskImpl a;
    return a;
}

TfrmPrjMgr::TfrmPrjMgr(IPrjTreeServices& services, IPrjTreeAsk& ask, QWidget* parent)
    : QWidget(parent), s_(services), rules_(services, ask) {
    setObjectName(QStringLiteral("frmPrjMgr"));
    PrjTree = new QTreeWidget(this);
    PrjTree->setObjectName(QStringLiteral("PrjTree"));
    PrjTree->setHeaderHidden(true);
    PrjTree->setToolTip(Q(u"工程管理器"));
    PrjTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    PrjTree->setMouseTracking(true);
    // Mouse presses, right-button releases and tooltips on the tree reach eventFilter through this
    // filter.
    PrjTree->viewport()->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PrjTree);
    for (const PrjBranchDef& b : PrjBranches()) {
        auto* it = new QTreeWidgetItem(PrjTree, QStringList(Q(b.Caption)));
        // FindPrjTreeNode and Describe find a top-level item's branch by this stored code.
        it->setData(0, kImageRole, b.Code);
    }
    // The alarm-sending branch: short messages only (mail sending is not offered).
    AddNode(FindPrjTreeNode(pbAlmSend), Q(u"短信提醒"), piSMS);
    for (const char* name : PrjActions()) {
        auto* a = new QAction(Q(PrjActionCaption(name)), this);
        a->setObjectName(QString::fromLatin1(name));
        actions_.insert(QByteArray(name), a);
        connect(a, &QAction::triggered, this, [this, name] { Execute(name); });
    }
    // Editing starts only where the branch allows it; its end is operation 2.
    connect(PrjTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        if (!cur) return;
        QString t = cur->text(0);
        // setFlags emits itemChanged, and the itemChanged handler ignores it while filling_ is
        // set.
        filling_ = true;
        // Top-level branch items have no parent and are never editable; for the others the rules
        // decide.
        const bool may = cur->parent() && HandleNode(opMayRename, cur, t);
        cur->setFlags(may ? cur->flags() | Qt::ItemIsEditable : cur->flags() & ~Qt::ItemIsEditable);
        // The text before editing is kept here, so the itemChanged handler can tell a real rename
        // from a repaint.
        editOld_ = cur->text(0);
        filling_ = false;
    });
    connect(PrjTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) {
        if (filling_ || it != PrjTree->currentItem() || it->text(0) == editOld_) return;
        QString t = it->text(0);
        filling_ = true;
        // The old text is put back first, so Describe reports it as n.Text while the typed text
        // travels in t. For example, if "B" is typed over "A", the rules get Text "A" and new "B",
        // may change t, and whatever t holds is written last.
        it->setText(0, editOld_);
        HandleNode(opRenamed, it, t);
        it->setText(0, t);
        editOld_ = t;
        filling_ = false;
    });
    connect(PrjTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        QString t;
        // Acts on the current item, which the mouse-press filter has already moved to the clicked
        // row.
        if (QTreeWidgetItem* cur = PrjTree->currentItem()) HandleNode(opOpen, cur, t);
    });
}

QTreeWidgetItem* TfrmPrjMgr::FindPrjTreeNode(int branch) const {
    for (int i = 0; i < PrjTree->topLevelItemCount(); ++i)
        if (PrjTree->topLevelItem(i)->data(0, kImageRole).toInt() == branch) return PrjTree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TfrmPrjMgr::AddNode(QTreeWidgetItem* parent, const QString& text, int image, intptr_t data) {
    // The previous flag is restored rather than cleared, so nested calls from FillGroups or from
    // inside an edit handler keep the caller's suppression.
    const bool was = filling_;
    filling_ = true;
    auto* it = new QTreeWidgetItem(parent, QStringList(text));
    it->setData(0, kImageRole, image);
    // Stored as qlonglong so that Describe can read a pointer-sized value back.
    it->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    filling_ = was;
    return it;
}

PrjNode TfrmPrjMgr::Describe(QTreeWidgetItem* node) const {
    PrjNode n;
    // A null node yields a default PrjNode, which Execute relies on when nothing is selected.
    if (!node) return n;
    QTreeWidgetItem* root = node;
    while (root->parent()) root = root->parent();
    n.Branch = root->data(0, kImageRole).toInt();
    n.Image = node->data(0, kImageRole).toInt();
    n.Text = ui::FromQ(node->text(0));
    n.Data = intptr_t(node->data(0, kDataRole).toLongLong());
    // For top-level items this is -1.
    n.ParentImage = node->parent() ? node->parent()->data(0, kImageRole).toInt() : -1;
    return n;
}

QMenu* TfrmPrjMgr::BuildMenu(QTreeWidgetItem* node) {
    const PrjNode n = Describe(node);
    // The second flag is true only for a security group whose id equals the super-admin group id.
    const PrjMenu m = ContextMenuFor(n, n.Image == piSecGroup && s_.GroupId(n.Data) == kSuperAdminGroupId);
    // No menu name means this node has no menu, and lastMenu_ keeps the previous menu.
    if (!m.Name) return nullptr;
    // deleteLater defers deletion to the event loop, so a menu still being handled is not freed at
    // once.
    if (lastMenu_) lastMenu_->deleteLater();
    lastMenu_ = new QMenu(this);
    lastMenu_->setObjectName(QString::fromLatin1(m.Name));
    for (const MenuEntry& e : m.Entries) {
        if (e.Action[0] == '-') {
            lastMenu_->addSeparator();
            continue;
        }
        QAction* a = Action(e.Action);
        // Actions are shared by all menus, so every build sets visibility and enablement again for
        // its own node.
        a->setVisible(e.Visible);
        a->setEnabled(e.Enabled);
        lastMenu_->addAction(a);
    }
    return lastMenu_;
}

bool TfrmPrjMgr::HandleNode(int op, QTreeWidgetItem* node, QString& text) {
    // A null node counts as handled.
    if (!node) return true;
    const PrjNode n = Describe(node);
    switch (op) {
        case opMenu: {
            // An open picture is activated before its menu.
            if (n.Branch == pbPictures && n.Image == piPicOpen) s_.ActivatePicture(n.Text);
            // When PopupMenus is off, the menu is only built and can be read through LastMenu.
            if (QMenu* m = BuildMenu(node); m && PopupMenus) m->popup(PopPoint);
            return true;
        }
        case opOpen: rules_.Open(n); return true;
        case opRenamed: {
            UString t = ui::FromQ(text);
            rules_.Renamed(n, n.Text, t);
            text = ui::ToQ(t);
            return true;
        }
        case opMayRename: return rules_.MayRename(n);
        default: return true;
    }
}

bool TfrmPrjMgr::Execute(const char* name) {
    QTreeWidgetItem* cur = PrjTree->currentItem();
    const PrjNode n = Describe(cur);
    // With nothing selected, the rules get a null node. Only a successful action rebuilds the
    // branches.
    const bool done = rules_.Execute(name, cur ? &n : nullptr);
    if (done) FillAll();
    return done;
}

QString TfrmPrjMgr::HoverText(QTreeWidgetItem* item) const {
    if (!item) return Q(u"工程管理器");
    const PrjNode n = Describe(item);
    if (IsItemOf(&n, pbScripts)) {
        const QString code = ui::ToQ(s_.ScriptCode(n.Data));
        if (code.isEmpty()) return Q(u"<无内容>");
        // For example, a script of 120 code units is shown as its first 50 followed by "...".
        return code.size() > kScriptTipUnits ? code.left(kScriptTipUnits) + QStringLiteral("...") : code;
    }
    return item->text(0);
}

QTreeWidgetItem* TfrmPrjMgr::NodeAtRow(QPoint p) const {
    if (QTreeWidgetItem* it = PrjTree->itemAt(p)) return it;
    // A click beside a node's text selects it.
    for (int x = 8; x < PrjTree->width(); x += 16)
        if (QTreeWidgetItem* it = PrjTree->itemAt(QPoint(x, p.y()))) return it;
    return nullptr;
}

bool TfrmPrjMgr::eventFilter(QObject* watched, QEvent* e) {
    if (watched != PrjTree->viewport()) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Selecting on press lets a click beside a node's text still pick that node.
        if (QTreeWidgetItem* it = NodeAtRow(me->position().toPoint())) PrjTree->setCurrentItem(it);
    } else if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            if (QTreeWidgetItem* it = NodeAtRow(me->position().toPoint())) {
                PrjTree->setCurrentItem(it);
                PopPoint = me->globalPosition().toPoint();
                QString t;
                HandleNode(opMenu, it, t);
            }
            // The right-button release is consumed even when no node lies on the row.
            return true;
        }
    } else if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        QToolTip::showText(he->globalPos(), HoverText(PrjTree->itemAt(he->pos())), PrjTree);
        // Every tooltip is handled here and shows HoverText for the item under the pointer.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

namespace {

void FillGroups(TfrmPrjMgr& w, QTreeWidgetItem* branch, const GroupNode& from, int image) {
    // Depth-first: each child gets its own subtree before the next sibling is added.
    for (const auto& c : from.children) {
        QTreeWidgetItem* it = w.AddNode(branch, ui::ToQ(c->text), image, c->data);
        FillGroups(w, it, *c, image);
        // Expanded only after its children exist, since an item with no children has nothing to
        // expand.
        it->setExpanded(c->expanded);
    }
}

void ClearChildren(QTreeWidgetItem* it) {
    // takeChildren detaches the items from the tree, and then each is deleted.
    for (QTreeWidgetItem* c : it->takeChildren()) delete c;
}

}  // namespace

void TfrmPrjMgr::FillPictures() {
    QTreeWidgetItem* b = FindPrjTreeNode(pbPictures);
    ClearChildren(b);
    shell::IPicList* pics = shell::PicUIMgr;
    // With no picture list, the branch stays empty after the clear.
    if (!pics) return;
    for (int i = 0; i < pics->Count(); ++i)
        if (CNdPicDoc* d = pics->Picture(i)) {
            const UString name(d->GetName());
            // The document pointer is the item's data, and the image shows whether the picture is
            // open.
            AddNode(b, ui::ToQ(name), s_.PictureOpen(name) ? piPicOpen : piPicClosed, intptr_t(d));
        }
}

void TfrmPrjMgr::FillVarGroups() {
    QTreeWidgetItem* b = FindPrjTreeNode(pbDict);
    ClearChildren(b);
    if (shell::VarGroupMgr) FillGroups(*this, b, *shell::VarGroupMgr->Branch(), piVarGroup);
}

void TfrmPrjMgr::FillAlmGroups() {
    QTreeWidgetItem* b = FindPrjTreeNode(pbAlmGroups);
    ClearChildren(b);
    if (shell::AlmGroupMgr) FillGroups(*this, b, *shell::AlmGroupMgr->Branch(), piAlmGroup);
}

void TfrmPrjMgr::FillAll() {
    // The selection is saved as text and image code because the rebuild deletes the items it
    // points at.
    const UString sel = PrjTree->currentItem() ? ui::FromQ(PrjTree->currentItem()->text(0)) : UString();
    const int selImage = PrjTree->currentItem() ? PrjTree->currentItem()->data(0, kImageRole).toInt() : -1;
    FillPictures();
    FillVarGroups();
    FillAlmGroups();
    // Keep the selection on the node of the same kind and text.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
        if (it->data(0, kImageRole).toInt() == selImage && ui::FromQ(it->text(0)) == sel) return it;
        for (int i = 0; i < it->childCount(); ++i)
            if (QTreeWidgetItem* f = find(it->child(i))) return f;
        return nullptr;
    };
    for (int i = 0; i < PrjTree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = find(PrjTree->topLevelItem(i))) {
            PrjTree->setCurrentItem(f);
            break;
        }
}

}  // namespace nd::dialogs
