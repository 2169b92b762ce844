/*
 * Exposes a flat node tree as a one-column Qt item model. Rebuild and Clear replace the whole tree
 * inside a model reset. Every index carries its node's position in the tree's node vector plus one
 * as its internal id, so id zero never names a node. Node turns an index back into a node, and
 * index, parent, rowCount and data all go through it or through Children, which yields the root
 * list for the invalid parent.
 */
#include "nd/script/gui/VarRefModel.h"

#include "nd/ui/qtext.h"

namespace nd::script {

void TVarRefModel::Rebuild(const std::vector<VarRefGroup>& groups, const std::vector<VarRefVar>& vars,
                           const std::deque<TVarUsageMsg>& usages) {
    beginResetModel();
    tree_.Build(groups, vars, usages);
    endResetModel();
}

void TVarRefModel::Clear() {
    beginResetModel();
    tree_.Clear();
    endResetModel();
}

const VarRefNode* TVarRefModel::Node(const QModelIndex& i) const {
    // Rejects indexes of other models and ids outside 1..Nodes().size(), so an out-of-range id
    // yields null instead of reading past the vector.
    if (!i.isValid() || i.model() != this || i.internalId() == 0 || i.internalId() > tree_.Nodes().size()) return nullptr;
    return &tree_.Nodes()[size_t(i.internalId() - 1)];
}

const TVarUsageMsg* TVarRefModel::Usage(const QModelIndex& i) const {
    const VarRefNode* n = Node(i);
    return n && n->kind == VarRefNode::Usage ? n->usage : nullptr;
}

const std::vector<int32_t>& TVarRefModel::Children(const QModelIndex& parent) const {
    // Static, so the returned reference stays valid after the call when the parent names no node.
    static const std::vector<int32_t> none;
    if (!parent.isValid()) return tree_.Roots();
    const VarRefNode* n = Node(parent);
    return n ? n->children : none;
}

QModelIndex TVarRefModel::index(int row, int column, const QModelIndex& parent) const {
    const auto& c = Children(parent);
    if (column != 0 || row < 0 || size_t(row) >= c.size()) return {};
    // Stores the node position plus one. For example, node 0 gets id 1, which Node maps back to
    // element 0.
    return createIndex(row, 0, quintptr(c[size_t(row)]) + 1);
}

QModelIndex TVarRefModel::parent(const QModelIndex& child) const {
    const VarRefNode* n = Node(child);
    if (!n || n->parent < 0) return {};
    // The parent's row comes from the row stored in its node, so the grandparent's children need
    // not be searched.
    return createIndex(tree_.Nodes()[size_t(n->parent)].row, 0, quintptr(n->parent) + 1);
}

int TVarRefModel::rowCount(const QModelIndex& parent) const { return int(Children(parent).size()); }

int TVarRefModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TVarRefModel::data(const QModelIndex& index, int role) const {
    const VarRefNode* n = Node(index);
    if (!n) return {};
    switch (role) {
        case Qt::DisplayRole: return ui::ToQ(n->text);
        case KindRole: return int(n->kind);
        case ImageRole: return n->image;
        default: return {};
    }
}

bool TVarRefModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Only the whole tree goes: single nodes are never removed from it.
    if (parent.isValid() || row != 0 || count != rowCount()) return false;
    Clear();
    return true;
}

}  // namespace nd::script
