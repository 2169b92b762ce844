// The variable-reference tree as an item model for the main window's "VarInfo" view.
#pragma once

#include <QAbstractItemModel>

#include "nd/script/run/var_ref_tree.h"

namespace nd::script {

class TVarRefModel final : public QAbstractItemModel {
public:
    // The node's kind (VarRefNode::Kind) and its image number.
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;

    explicit TVarRefModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    void Rebuild(const std::vector<VarRefGroup>& groups, const std::vector<VarRefVar>& vars,
                 const std::deque<TVarUsageMsg>& usages);
    void Clear();
    const TVarRefTree& Tree() const { return tree_; }
    const VarRefNode* Node(const QModelIndex& i) const;
    // The use of a usage node, none for other nodes.
    const TVarUsageMsg* Usage(const QModelIndex& i) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override { return rowCount(parent) > 0; }
    // Removing every top-level row empties the tree (the main window's clear command).
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    const std::vector<int32_t>& Children(const QModelIndex& parent) const;
    TVarRefTree tree_;
};

}  // namespace nd::script
