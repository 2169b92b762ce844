// The binary encoding of the object archive: a 16-byte header (0xF0FFCCFF, total
// length, two reserved words), a table of node offsets and one block per node that
// holds its children, value entries, name, keys and data. Values keep their kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/files.h"

namespace nd {

class CNdObjArBin : public CNdObjAr {
public:
    static constexpr uint32_t kMagic = 0xF0FFCCFF;
    static constexpr const char16_t* kRootName = u"BIN_OBJ_STORE";
    enum : int32_t { kText = 0, kInt = -1, kReal = -2 };

    CNdObjArBin();
    ~CNdObjArBin() override;

    using CNdObjAr::ReadString;

    // Reading: false after reporting "文件错误:[path]" when the file is missing,
    // malformed or damaged (every offset, length, id and terminator is checked).
    bool Open(const UString& path, bool write) override;
    // Storing: writes the file; a file that cannot be written raises ArchiveError.
    bool Close() override;
    bool IsStoring() override { return storing_; }
    // Reading a child that does not exist answers false and makes an empty node
    // current: reads give their defaults and the paired LeaveNode comes back.
    bool EnterNode(UStringView name) override;
    bool LeaveNode() override;
    int ReadInt(UStringView key, int def) override;
    double ReadFloat(UStringView key, double def) override;
    UString ReadString(UStringView key, UStringView def) override;
    void WriteInt(UStringView key, int value) override;
    void WriteFloat(UStringView key, double value) override;
    void WriteString(UStringView key, UStringView value) override;
    bool HasNode(UStringView name) override;

    // Reading from memory, for tests and fuzzing; no message is shown.
    bool OpenBuffer(std::vector<uint8_t> file);
    // Storing: the bytes Close would write.
    std::vector<uint8_t> BuildFile();
    // Why the last Open failed (UTF-8, for logs and tests).
    const std::string& LastError() const { return error_; }

private:
    struct WValue;
    struct WNode;
    struct ChildIndex;
    // A block of the loaded file, already checked: its header fields and where its
    // child table, value entries and name start.
    struct Block {
        const uint8_t* at = nullptr;
        const uint8_t* end = nullptr;
        uint32_t parent = 0;  // id, 0 for the root
        uint32_t childCount = 0;
        uint32_t valueCount = 0;
        uint32_t nameLen = 0;  // units
        const uint8_t* Children() const { return at + 24; }
        const uint8_t* Entries() const { return at + 24 + 4 * size_t(childCount); }
        const uint8_t* Name() const { return Entries() + 12 * size_t(valueCount); }
    };
    static constexpr uint32_t kIndexedChildren = 16;
    static constexpr uint32_t kNone = UINT32_MAX;

    // Checks the bytes at f (owned by given_ or read_) and makes them the file read.
    bool Load(const uint8_t* f, size_t size);
    Block BlockOf(uint32_t id) const;
    void SetCurrent(uint32_t id);
    int FindKey(UStringView key);
    uint32_t FindChild(UStringView name);  // position of the first child of that name, kNone when none
    std::string_view ChildName(uint32_t pos) const;  // the UTF-16LE bytes of the current node's child
    void Reset();

    bool storing_ = false;
    bool open_ = false;
    UString path_;
    std::string error_;
    int phantom_ = 0;  // depth inside children that do not exist (reading)

    // storing
    std::vector<std::unique_ptr<WNode>> wnodes_;  // by id - 1, in creation order
    WNode* wcur_ = nullptr;

    // reading: values and names stay in the file's bytes, nothing is copied per node
    std::vector<uint8_t> given_;  // OpenBuffer's bytes
    FileBytes read_;              // Open's bytes
    const uint8_t* file_ = nullptr;
    std::vector<uint32_t> nameHash_;  // of each node's name, by id - 1
    std::unordered_map<uint32_t, std::unique_ptr<ChildIndex>> childIndex_;  // by node id
    // The index of the node looked in last: entering children one after another
    // comes back to the same parent each time.
    uint32_t lastIndexId_ = 0;
    ChildIndex* lastIndex_ = nullptr;
    uint32_t curId_ = 0;
    Block cur_;
    std::vector<uint32_t> entered_;  // position in its parent's child table of each node entered
    // Children, like values, are nearly always read in the order written: the position
    // after the child left last is tried first.
    uint32_t nextChild_ = 0;
    int lastFound_ = -1;
    // Some node holds two equal keys one after the other (a key written twice).
    bool sameKeysAdjacent_ = false;
};

}  // namespace nd
