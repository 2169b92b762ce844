// The variable-reference tree's content: the variable groups, every variable with its
// marks and total, and one node per use; and the jumps from a compile message or a use
// to the object concerned. No Qt: a view shows the nodes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "nd/script/compile_msg.h"
#include "nd/ustring.h"

namespace nd::script {

struct VarRefGroup {
    UString name;
    std::vector<VarRefGroup> children;
};

struct VarRefVar {
    int32_t dictIndex = -1;  // what TVarUsageMsg::Var names
    UString name;
    UString group;  // empty or unknown: a top-level node
    bool io = false;
    bool alarm = false;
};

struct VarRefNode {
    enum Kind : uint8_t { Group, Var, Usage };
    Kind kind = Group;
    int32_t image = -1;  // 23 variable, 24 use, none for a group
    int32_t parent = -1;
    int32_t row = 0;  // position among the parent's children
    UString text;
    std::vector<int32_t> children;
    int32_t var = -1;  // the variable's position in the input list (Var nodes)
    const TVarUsageMsg* usage = nullptr;
};

inline constexpr int32_t kVarNodeImage = 23;
inline constexpr int32_t kUsageNodeImage = 24;

// The usage kind's name, then Owner and Detail when not empty, joined by ": ".
UString FormatVarUsage(const TVarUsageMsg& u);

class TVarRefTree {
public:
    // Rebuilds the tree over a copy of the records: the compile manager empties its list
    // at the next compilation, the tree stays until it is rebuilt or cleared.
    void Build(const std::vector<VarRefGroup>& groups, const std::vector<VarRefVar>& vars,
               const std::deque<TVarUsageMsg>& usages);
    void Clear();

    const std::vector<VarRefNode>& Nodes() const { return nodes_; }
    const std::vector<int32_t>& Roots() const { return roots_; }
    // Per input variable: 1 for an IO link, 1 for an alarm, one per use; at most 9999.
    const std::vector<int32_t>& Totals() const { return totals_; }
    bool Empty() const { return nodes_.empty(); }

private:
    int32_t Add(int32_t parent, VarRefNode n);
    void AddGroups(int32_t parent, const std::vector<VarRefGroup>& groups, std::vector<std::pair<UString, int32_t>>& index);
    std::deque<TVarUsageMsg> usages_;
    std::vector<VarRefNode> nodes_;
    std::vector<int32_t> roots_;
    std::vector<int32_t> totals_;
};

// Where the jumps lead: the managers' own jumps.
class VarRefJumps {
public:
    virtual ~VarRefJumps() = default;
    // Opens and activates the picture; selects the element of that compiled id, or
    // opens the picture's properties for 0.
    virtual void JumpToPicture(const UString& picture, int32_t ref, uint16_t sub, uint16_t slot) = 0;
    virtual void JumpToIOVar(int32_t index) = 0;
    virtual void JumpToScript(int32_t index, int32_t kind) = 0;
    virtual void JumpToDevice(int32_t ref, int32_t sub) = 0;
    virtual void OpenRecipe(const UString& name) = 0;
    virtual void OpenVarLog(const UString& name) = 0;
};

// The compile driver's tree step: hands the manager to the installed builder (the main
// window's tree), nothing while GenVarRefInfo is off or none is installed.
using VarRefTreeBuilder = std::function<void(TCompileMgr&)>;
VarRefTreeBuilder SetVarRefTreeBuilder(VarRefTreeBuilder builder);
// Runs before the builder: the dictionary page shows every variable, sorted by name, so
// that the table and the tree list the same variables in the same order.
void SetVarRefTreePrepare(std::function<void()> prepare);
void BuildVarRefTree(TCompileMgr& mgr);

// Nothing for a line without a message or of another category.
void JumpToMsgSource(const TCompileMsg* m, VarRefJumps& to);
void JumpToVarUsage(const TVarUsageMsg* u, VarRefJumps& to);

}  // namespace nd::script
