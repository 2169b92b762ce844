/*
 * Builds a flat, index-linked tree for the variable reference view: groups nest by name, each
 * variable hangs under its group or at the root, and each usage hangs under its variable. Nodes
 * live in nodes_, each with its parent, its children and its row among siblings. Usage nodes point
 * into the tree's own copy of the usages. BuildVarRefTree runs only when GenVarRefInfo is set, and
 * it runs the installed prepare hook and then the installed builder. The two Jump functions send a
 * message or usage to the matching VarRefJumps call.
 */
#include "nd/script/run/var_ref_tree.h"

#include <algorithm>
#include <unordered_map>

namespace nd::script {

UString FormatVarUsage(const TVarUsageMsg& u) {
    UString s = VarUsageKindName(u.Kind);
    // Empty parts are skipped, so the result is the kind name, then ": owner" and ": detail" only
    // when present.
    if (!u.Owner.empty()) s += u": " + u.Owner;
    if (!u.Detail.empty()) s += u": " + u.Detail;
    return s;
}

void TVarRefTree::Clear() {
    nodes_.clear();
    roots_.clear();
    usages_.clear();
    totals_.clear();
}

int32_t TVarRefTree::Add(int32_t parent, VarRefNode n) {
    const auto id = int32_t(nodes_.size());
    n.parent = parent;
    // siblings is pushed to before nodes_ grows. Doing it the other way round could reallocate
    // nodes_ and leave the reference into the parent's children dangling. parent must be -1 or an
    // id already added.
    std::vector<int32_t>& siblings = parent < 0 ? roots_ : nodes_[size_t(parent)].children;
    n.row = int32_t(siblings.size());
    siblings.push_back(id);
    nodes_.push_back(std::move(n));
    return id;
}

void TVarRefTree::AddGroups(int32_t parent, const std::vector<VarRefGroup>& groups,
                            std::vector<std::pair<UString, int32_t>>& index) {
    for (const VarRefGroup& g : groups) {
        VarRefNode n;
        n.kind = VarRefNode::Group;
        n.text = g.name;
        const int32_t id = Add(parent, std::move(n));
        // Groups are added depth-first, each parent before its children, and every name is
        // recorded with its id for the lookup below.
        index.emplace_back(g.name, id);
        AddGroups(id, g.children, index);
    }
}

void TVarRefTree::Build(const std::vector<VarRefGroup>& groups, const std::vector<VarRefVar>& vars,
                        const std::deque<TVarUsageMsg>& usages) {
    Clear();
    nodes_.reserve(vars.size() + usages.size() + 64);
    std::vector<std::pair<UString, int32_t>> groupList;
    AddGroups(-1, groups, groupList);
    // Group names are unique in the project; the first one wins should the tree disagree.
    std::unordered_map<UString, int32_t> groupOf;
    for (auto& [name, id] : groupList) groupOf.emplace(name, id);

    std::vector<int32_t> varNode(vars.size());
    std::unordered_map<int32_t, int32_t> byDict;
    byDict.reserve(vars.size());
    for (size_t i = 0; i < vars.size(); ++i) {
        const VarRefVar& v = vars[i];
        VarRefNode n;
        n.kind = VarRefNode::Var;
        n.image = kVarNodeImage;
        n.var = int32_t(i);
        n.text = v.name;
        if (v.io) n.text += u"(IO)";
        if (v.alarm) n.text += u"(报警)";
        // A variable with no group, or with a group name not in the tree, goes to the root.
        const auto g = v.group.empty() ? groupOf.end() : groupOf.find(v.group);
        varNode[i] = Add(g == groupOf.end() ? -1 : g->second, std::move(n));
        // emplace keeps the first variable for a repeated dictIndex, so its usages all go to that
        // one node.
        byDict.emplace(v.dictIndex, int32_t(i));
    }
    // The usages are copied into the deque first because usage nodes store pointers into usages_.
    // Those pointers stay valid until the next Build or Clear.
    usages_ = usages;
    for (const TVarUsageMsg& u : usages_) {
        const auto v = byDict.find(u.Var);
        // Usages of variables not in the list are dropped.
        if (v == byDict.end()) continue;
        VarRefNode n;
        n.kind = VarRefNode::Usage;
        n.image = kUsageNodeImage;
        n.text = FormatVarUsage(u);
        n.usage = &u;
        Add(varNode[size_t(v->second)], std::move(n));
    }
    totals_.resize(vars.size());
    for (size_t i = 0; i < vars.size(); ++i) {
        VarRefNode& n = nodes_[size_t(varNode[i])];
        // The count is IO plus alarm plus usage nodes, capped at kMaxRefCount. For example, an IO
        // variable with two usages gets 3, and its text becomes "name(IO)(3次)". A count of 0 adds
        // no suffix.
        const size_t total = size_t(vars[i].io) + size_t(vars[i].alarm) + n.children.size();
        totals_[i] = int32_t(std::min<size_t>(total, TCompileMgr::kMaxRefCount));
        if (totals_[i] > 0) n.text += u"(" + FromUtf8(std::to_string(totals_[i])) + u"次)";
    }
}

namespace {
VarRefTreeBuilder& Builder() {
    static VarRefTreeBuilder b;
    return b;
}
}  // namespace

VarRefTreeBuilder SetVarRefTreeBuilder(VarRefTreeBuilder builder) {
    // The previous builder is returned so a caller can restore it.
    VarRefTreeBuilder old = std::move(Builder());
    Builder() = std::move(builder);
    return old;
}

static std::function<void()>& Prepare() {
    static std::function<void()> f;
    return f;
}

void SetVarRefTreePrepare(std::function<void()> prepare) { Prepare() = std::move(prepare); }

void BuildVarRefTree(TCompileMgr& mgr) {
    // With GenVarRefInfo off, neither hook runs.
    if (!mgr.Options().GenVarRefInfo) return;
    if (Prepare()) Prepare()();
    if (Builder()) Builder()(mgr);
}

void JumpToMsgSource(const TCompileMsg* m, VarRefJumps& to) {
    if (!m) return;
    switch (m->Category) {
        // Only these four categories jump. Every other category and a null message are ignored.
        case ccPictures: to.JumpToPicture(m->Owner, m->Ref, m->Sub, m->Slot); break;
        case ccIoVars: to.JumpToIOVar(m->Ref); break;
        case ccSystemScripts: to.JumpToScript(m->Ref, m->Sub); break;
        case ccDevices: to.JumpToDevice(m->Ref, m->Sub); break;
        default: break;
    }
}

void JumpToVarUsage(const TVarUsageMsg* u, VarRefJumps& to) {
    if (!u) return;
    switch (u->Kind) {
        case vukElementLink:
        case vukElement:
        // Links, elements and picture scripts all open the picture at the same owner, ref, sub and
        // slot.
        case vukPictureScript: to.JumpToPicture(u->Owner, u->Ref, u->Sub, u->Slot); break;
        case vukRecipe: to.OpenRecipe(u->Owner); break;
        case vukSystemScript: to.JumpToScript(u->Ref, u->Sub); break;
        case vukDataRecord: to.OpenVarLog(u->Owner); break;
        default: break;
    }
}

}  // namespace nd::script
