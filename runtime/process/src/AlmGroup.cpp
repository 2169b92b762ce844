/*
 * Builds the alarm group tree from AlmGroup.dat, where every line after the first is a group name
 * indented by its depth in leading whitespace. Groups are numbered in line order from 1, and
 * number 0 is the unnamed root that Clear creates. byNumber_ maps each number to its node, or to
 * null when a line could not be placed. nodes_ owns the nodes, while children, parent and
 * byNumber_ hold raw pointers into them. Contains walks parent links to test nesting.
 */
#include "nd/process/AlmGroup.h"

#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/runtime/UTF16File.h"

namespace nd::rt {

namespace {

bool IsLeadingSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n'; }

}  // namespace

CAlarmGroupTree::CAlarmGroupTree() { Clear(); }
CAlarmGroupTree::~CAlarmGroupTree() = default;

void CAlarmGroupTree::Clear() {
    nodes_.clear();
    byNumber_.clear();
    // The root is always recreated, so byNumber_[0] exists for AddGroup's descent.
    nodes_.push_back(std::make_unique<Node>());
    byNumber_.push_back(nodes_.back().get());
}

int CAlarmGroupTree::Load(const std::optional<std::string>& folder) {
    Clear();
    const std::string path = JoinPath(folder.value_or(dir_), "AlmGroup.dat");
    // 6000 means no file and 6001 means it would not open; either way only the root remains.
    if (!FileExists(path)) return 6000;
    CUTF16File f;
    if (!f.Open(path, CUTF16File::modeRead)) return 6001;
    std::vector<UString> lines;
    UString line;
    while (f.ReadString(line)) lines.push_back(line);
    return LoadLines(lines);
}

int CAlarmGroupTree::LoadLines(const std::vector<UString>& lines) {
    // Starts at 1, so the first line is never read as a group.
    for (size_t i = 1; i < lines.size(); ++i) {
        const UString& line = lines[i];
        size_t depth = 0;
        while (depth < line.size() && IsLeadingSpace(line[depth])) ++depth;
        // A blank or whitespace-only line stops loading with 6002; groups added before it stay.
        if (depth == line.size()) return 6002;
        AddGroup(int(depth), UStringView(line).substr(depth));
    }
    return 0;
}

void CAlarmGroupTree::AddGroup(int depth, UStringView name) {
    const int number = int(byNumber_.size());
    Node* at = byNumber_[0];
    UString code;
    // Descends by following the last child at every level, which attaches the new group under the
    // most recently added group one level up.
    for (int d = 0; d < depth; ++d) {
        if (at->children.empty()) {
            byNumber_.push_back(nullptr);  // the number is used up all the same
            return;
        }
        at = at->children.back();
        code += CrtFormat(u"%02X", at->number);
    }
    auto node = std::make_unique<Node>();
    node->number = number;
    node->name = UString(name);
    // code joins the two-hex-digit numbers of the ancestors below the root with its own, e.g.
    // group 5 under group 1 gets "0105"; numbers above 255 give longer parts.
    node->code = code + CrtFormat(u"%02X", number);
    node->parent = at;
    at->children.push_back(node.get());
    byNumber_.push_back(node.get());
    nodes_.push_back(std::move(node));
}

const CAlarmGroupTree::Node* CAlarmGroupTree::Find(int number) const {
    return number >= 0 && size_t(number) < byNumber_.size() ? byNumber_[size_t(number)] : nullptr;
}

int CAlarmGroupTree::FindByName(UStringView name) const {
    // Linear scan in number order, so with duplicate names the lowest number wins.
    for (const Node* n : byNumber_)
        if (n && n->name == name) return n->number;
    return -1;
}

void CAlarmGroupTree::GetName(int number, UString& out) const {
    const Node* n = Find(number);
    out = n ? n->name : UString();
}

UString CAlarmGroupTree::Name(int number) const {
    UString s;
    GetName(number, s);
    return s;
}

// Returns 1 when inner is outer or lies below it, and 0 for an unknown outer or an unrelated
// group; the root contains every placed group.
int CAlarmGroupTree::Contains(int outer, int inner) const {
    const Node* o = Find(outer);
    if (!o) return 0;
    for (const Node* n = Find(inner); n; n = n->parent)
        if (n == o) return 1;
    return 0;
}

}  // namespace nd::rt
