/*
 * Maintains a tree of named groups, saved as a text file with one leading blank per level below
 * the top. Rebuild flattens the tree in preorder into the parallel vectors names_, codes_, depths_
 * and display_, where entry 0 means no group and has an empty code. Each code adds two hex digits
 * per level, so a whole subtree shares its root's prefix. Loading feeds each line to AddLoaded,
 * which uses loadDepth_ and loadLast_ as a cursor for where the next node attaches. Subclasses
 * hook ReplaceInItems, AfterNew and AfterRename to update the dictionary or the alarm service when
 * groups change.
 */
#include "nd/GroupMgr.h"

#include <algorithm>
#include <atomic>

#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

namespace {

IPrjNames gNoNames;
IAlarmService gNoAlarms;

constexpr const char16_t* kTooManySiblings = u"同一级下最多只能有255个组，不能再添加\"%s\"";
constexpr const char16_t* kGroupNameInUse = u"已有一个组名称为\"%s\",不可重名！";

bool IsIndent(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

bool StartsWithGroupCode(UStringView prefix, UStringView code) {
    // An empty prefix matches any code, so a filter with no code selects everything.
    return prefix.empty() || StartsWith(code, prefix);
}

bool InGroupFilter(const IGroupCodes& groups, const UString& filter, const UString& itemGroup) {
    // A filter of "" or "*" gets an empty code and matches every item.
    return StartsWithGroupCode(groups.GetCode(filter), groups.GetCode(itemGroup));
}

int GroupNode::Level() const {
    // Counts ancestors: the root branch is level 0 and top groups are level 1.
    int n = 0;
    for (const GroupNode* p = parent; p; p = p->parent) ++n;
    return n;
}

TGroupMgrBase::TGroupMgrBase(const Config& cfg, std::string projectFolder, IPrjNames* names)
    : cfg_(cfg), folder_(std::move(projectFolder)), names_i_(names ? names : &gNoNames) {
    branch_.image = cfg.branchImage;
    branch_.data = cfg.branchData;
    loadLast_ = &branch_;
    Rebuild();
}

TGroupMgrBase::~TGroupMgrBase() = default;

bool TGroupMgrBase::Load() {
    Clear();
    BeginLoad();
    const std::string path = JoinPath(folder_, cfg_.fileName);
    // Once the file exists, true is returned even if some lines were skipped with warnings.
    if (!FileExists(path)) {
        ReportError(CrtFormat(u"文件错误:[%s]", FromUtf8(path).c_str()));
        return false;
    }
    LoadFromFile(path);
    Rebuild();
    return true;
}

bool TGroupMgrBase::LoadFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return LoadFromText(DecodeText(bytes), FromUtf8(path));
}

bool TGroupMgrBase::LoadFromText(UStringView text, const UString& source) {
    bool all = true;
    const std::vector<UString> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const UString& line = lines[i];
        const UString name = Trim(line);
        // Blank lines are skipped, including the empty first line that FileBytes writes. So is the
        // system group, which BeginLoad adds itself.
        if (name.empty() || name == kSysVarGroup) continue;
        size_t indent = 0;
        while (indent < line.size() && IsIndent(line[indent])) ++indent;
        // Depth is the count of leading blanks or tabs plus one, so two leading blanks give depth
        // 3.
        const AddResult r = AddLoaded(int(std::min<size_t>(indent, 1000)) + 1, name);
        if (r == AddResult::Added) continue;
        all = false;
        const char16_t* why = r == AddResult::Duplicate       ? u"组名重复"
                              : r == AddResult::TooManySiblings ? u"同一级的组超过255个"
                                                                : u"层次错误";
        // Line numbers in the warning are 1-based.
        ReportWarning(CrtFormat(u"%s 第%d行 \"%s\": %s，已跳过", source.c_str(), int(i + 1), name.c_str(), why));
    }
    return all;
}

TGroupMgrBase::AddResult TGroupMgrBase::AddLoaded(int depth, const UString& rawName) {
    const UString name = Trim(rawName);
    if (name.empty()) return AddResult::Empty;
    // Duplicates are found case-insensitively among the names added so far.
    for (const UString& n : names_)
        if (EqualsNoCase(n, name)) return AddResult::Duplicate;
    const int d = std::max(depth, 1);
    // A line more than one level below the one before has no parent: skipped.
    if (d > loadDepth_ + 1 || d > kMaxGroupDepth) return AddResult::TooDeep;
    // Example: with the cursor at depth 3 and a depth-1 line, the search starts at the last node's
    // parent (depth 2), climbs two more levels to the root, and attaches the new node there.
    GroupNode* parent = d == loadDepth_ + 1 ? loadLast_ : loadLast_->parent;
    for (int up = loadDepth_ - d; up > 0 && parent->parent; --up) parent = parent->parent;
    if (parent->children.size() >= kMaxGroupSiblings) return AddResult::TooManySiblings;
    auto node = std::make_unique<GroupNode>();
    node->text = name;
    node->image = cfg_.groupImage;
    node->expanded = true;
    node->parent = parent;
    loadLast_ = node.get();
    parent->children.push_back(std::move(node));
    loadDepth_ = d;
    names_.push_back(name);
    depths_.push_back(d);
    return AddResult::Added;
}

bool TGroupMgrBase::AddLoadedGroup(int depth, const UString& name) {
    return AddLoaded(depth, name) == AddResult::Added;
}

void TGroupMgrBase::ResetLoadState() {
    loadDepth_ = 0;
    loadLast_ = &branch_;
}

bool TGroupMgrBase::MoveLoadPosition(const UString& name) {
    GroupNode* node = FindNode(Trim(name));
    if (!node) return false;
    loadLast_ = node;
    loadDepth_ = node->Level();
    return true;
}

void TGroupMgrBase::BeginLoad() {
    ResetLoadState();
    if (cfg_.builtinSysGroup) AddLoaded(1, kSysVarGroup);
}

std::vector<uint8_t> TGroupMgrBase::FileBytes() const {
    UString text;
    // Uses display_, so the text mirrors the tree as of the last Rebuild; entry 0 becomes an empty
    // first line.
    for (const UString& line : display_) {
        text += line;
        text += u"\r\n";
    }
    const std::string enc = EncodeUtf16LeBom(text);
    return std::vector<uint8_t>(enc.begin(), enc.end());
}

bool TGroupMgrBase::SaveToFile(const std::string& path) const {
    return WriteWholeFile(ResolveForCreate(path), FileBytes());
}

bool TGroupMgrBase::Save() {
    const std::string path = JoinPath(folder_, cfg_.fileName);
    if (SaveToFile(path)) return true;
    ReportError(CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str()));
    return false;
}

void TGroupMgrBase::Clear() {
    branch_.children.clear();
    ResetLoadState();
    codes_.clear();
    names_.clear();
    depths_.clear();
    display_.clear();
}

void TGroupMgrBase::Rebuild() {
    // Entry 0 is the empty name with the empty code, which IndexOf returns for no group.
    codes_.assign(1, UString());
    names_.assign(1, UString());
    depths_.assign(1, 0);
    BuildCodes(branch_, UString());
    display_.clear();
    display_.reserve(names_.size());
    for (size_t i = 0; i < names_.size(); ++i)
        display_.push_back(i == 0 ? UString() : UString(size_t(depths_[i] - 1), u' ') + names_[i]);
}

void TGroupMgrBase::BuildCodes(const GroupNode& node, const UString& parentCode) {
    for (size_t i = 0; i < node.children.size(); ++i) {
        const GroupNode& child = *node.children[i];
        // Example: the second child of the first top group gets code 0102. Two hex digits hold
        // positions up to 255.
        const UString code = parentCode + CrtFormat(u"%.02X", int(i + 1));
        codes_.push_back(code);
        names_.push_back(child.text);
        depths_.push_back(child.Level());
        if (!child.children.empty()) BuildCodes(child, code);
    }
}

int TGroupMgrBase::IndexOf(const UString& name) const {
    const UString t = Trim(name);
    // A blank name means no group (0), and an unknown name gives -1. Matching ignores case.
    if (t.empty()) return 0;
    for (size_t i = 1; i < names_.size(); ++i)
        if (EqualsNoCase(names_[i], t)) return int(i);
    return -1;
}

UString TGroupMgrBase::GetCode(const UString& name) const {
    const UString t = Trim(name);
    if (t.empty() || t == u"*") return {};
    const int i = IndexOf(t);
    return i > 0 && size_t(i) < codes_.size() ? codes_[size_t(i)] : UString();
}

GroupNode* TGroupMgrBase::FindNode(const UString& name) {
    const UString t = Trim(name);
    // Searches depth-first, pushing children in reverse so they are visited in order. The first
    // case-insensitive match wins, and the root never matches.
    std::vector<GroupNode*> stack{&branch_};
    while (!stack.empty()) {
        GroupNode* n = stack.back();
        stack.pop_back();
        if (n != &branch_ && EqualsNoCase(n->text, t)) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

bool TGroupMgrBase::NameInUse(const UString& name, const GroupNode* except) const {
    const int i = IndexOf(name);
    if (i <= 0) return false;
    // The excepted node may keep its own name, for example in a rename that only changes case.
    return !(except && EqualsNoCase(except->text, name));
}

// The group file tells depth by leading blanks and is read case-insensitively, so a
// name must be trimmed and unique within the tree whatever the project check says.
bool TGroupMgrBase::CheckNewName(const UString& name, const GroupNode* except, UString& trimmed) const {
    if (names_i_->CheckPrjName(name) != 0) return false;
    trimmed = Trim(name);
    if (trimmed.empty()) return false;
    if (NameInUse(trimmed, except)) {
        ReportWarning(CrtFormat(kGroupNameInUse, trimmed.c_str()));
        return false;
    }
    return true;
}

bool TGroupMgrBase::NewGroup(GroupNode* parent, const UString& name) {
    UString t;
    if (!CheckNewName(name, nullptr, t)) return false;
    if (!parent) parent = &branch_;
    // A parent already at the maximum depth is replaced by its own parent, so the new group lands
    // beside it instead.
    if (parent->Level() >= kMaxGroupDepth) parent = parent->parent;
    if (parent->children.size() >= kMaxGroupSiblings) {
        ReportWarning(CrtFormat(kTooManySiblings, t.c_str()));
        return false;
    }
    auto node = std::make_unique<GroupNode>();
    node->text = t;
    node->image = cfg_.groupImage;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    parent->expanded = true;
    Rebuild();
    AfterNew();
    Save();
    return true;
}

bool TGroupMgrBase::RenameGroup(GroupNode* node, const UString& newName) {
    if (!node || node == &branch_) return false;
    if (newName == node->text) return true;
    UString t;
    if (!CheckNewName(newName, node, t)) return false;
    // The system group cannot be renamed. This check comes after name validation, so a name
    // already in use is still reported first.
    if (node->text == kSysVarGroup) return false;
    const UString old = node->text;
    // Items are updated while the node still has its old name and the codes still match the tree.
    ReplaceInItems(old, t);
    node->text = t;
    node->expanded = true;
    Rebuild();
    Save();
    AfterRename();
    return true;
}

bool TGroupMgrBase::DeleteGroup(GroupNode* node) {
    // Refuses the root, any node carrying the branch data and any node not using the group image.
    if (!node || node == &branch_ || node->data == cfg_.branchData || node->image != cfg_.groupImage)
        return false;
    // While the codes still describe the tree.
    ReplaceInItems(node->text, UString());
    GroupNode* parent = node->parent;
    auto& sib = parent->children;
    // Erasing the owning pointer frees the node and its whole subtree.
    sib.erase(std::find_if(sib.begin(), sib.end(), [node](const auto& c) { return c.get() == node; }));
    // The load cursor may point into the freed subtree, so it is moved back to the root.
    ResetLoadState();
    Rebuild();
    Save();
    return true;
}

TVarGroupMgr::TVarGroupMgr(std::string projectFolder, IPrjNames* names, TDictMgr* dict)
    : TGroupMgrBase({"VarGroup.Dat", 6, 0x8004, 14, true}, std::move(projectFolder), names), dict_(dict) {}

void TVarGroupMgr::ReplaceInItems(const UString& oldName, const UString& newName) {
    if (dict_) dict_->ReplaceGroup(oldName, newName);
}

void TVarGroupMgr::AfterNew() {
    if (dict_) dict_->InvalidateGrid();
}

void TVarGroupMgr::AfterRename() {
    if (dict_) dict_->RefreshGrid();
}

TAlmGroupMgr::TAlmGroupMgr(std::string projectFolder, IPrjNames* names, IAlarmService* alarms)
    : TGroupMgrBase({"AlmGroup.Dat", 8, 0x8008, 15, false}, std::move(projectFolder), names),
      alarms_(alarms ? alarms : &gNoAlarms) {}

void TAlmGroupMgr::SetAlarms(IAlarmService* alarms) { alarms_ = alarms ? alarms : &gNoAlarms; }

void TAlmGroupMgr::ReplaceInItems(const UString& oldName, const UString& newName) {
    alarms_->ReplaceGroup(oldName, newName);
}

void TAlmGroupMgr::AfterRename() { alarms_->FillGrid(); }

bool TAlmGroupMgr::WriteCompiled(const std::string& runtimeFolder, ICompileMsgs* msgs) const {
    const std::string path = JoinPath(runtimeFolder, "AlmGroup.dat");
    // Writes the same text format to the runtime folder. A failure is reported only when msgs is
    // given.
    if (SaveToFile(path)) return true;
    if (msgs) {
        TCompileMsg m;
        m.level = 3;
        m.category = 0;
        m.title = u"(报警)";
        m.text = CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str());
        msgs->AddCompileMsg(m);
    }
    return false;
}

namespace {
// The project-wide alarm group manager read by FindAlmGroupIndex. It is atomic, so setting it and
// reading it from different threads is defined.
std::atomic<const TAlmGroupMgr*> gProjectAlmGroups{nullptr};
}  // namespace

void SetProjectAlmGroupMgr(const TAlmGroupMgr* mgr) { gProjectAlmGroups.store(mgr); }

int FindAlmGroupIndex(const UString& name) {
    // A blank name gives 0 even with no manager. Any other name gives -1 while no manager is set.
    if (Trim(name).empty()) return 0;
    const TAlmGroupMgr* mgr = gProjectAlmGroups.load();
    return mgr ? mgr->IndexOf(name) : -1;
}

}  // namespace nd
