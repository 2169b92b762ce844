// The alarm group tree of the compiled project (AlmGroup.dat): group numbers by name,
// names by number, and whether one group lies inside another. UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt {

class CAlarmGroupTree {
public:
    struct Node {
        int number = 0;
        UString name;
        UString code;  // "%02X" of every number from the top-level group down
        Node* parent = nullptr;
        std::vector<Node*> children;
    };

    CAlarmGroupTree();
    ~CAlarmGroupTree();
    CAlarmGroupTree(const CAlarmGroupTree&) = delete;
    CAlarmGroupTree& operator=(const CAlarmGroupTree&) = delete;

    // 0; 6000 no AlmGroup.dat in the folder (none: the project folder), 6001 it cannot be
    // opened, 6002 an empty group line. The groups read before a failure stay.
    int Load(const std::optional<std::string>& folder = std::nullopt);
    // The same over the lines of the file, the first one skipped.
    int LoadLines(const std::vector<UString>& lines);
    void SetProjectDir(std::string dir) { dir_ = std::move(dir); }
    void Clear();

    int FindByName(UStringView name) const;  // -1 when none
    void GetName(int number, UString& out) const;
    UString Name(int number) const;
    int GetRootNumber() const { return 0; }
    // 1 when `inner` is `outer` or lies below it; 0 when either number has no node.
    int Contains(int outer, int inner) const;

    const Node* Find(int number) const;
    int Size() const { return int(byNumber_.size()); }  // numbers used, the root's included

private:
    void AddGroup(int depth, UStringView name);

    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Node*> byNumber_;  // null for a number whose line had no parent to hang on
    std::string dir_;
};

}  // namespace nd::rt
