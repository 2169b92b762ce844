// The binary encoding of the object archive: a 16-byte header (0xF0FFCCFF, total
// length, two reserved words), a table of node offsets and one block per node that
// holds its children, value entries, name, keys and data. Values keep their kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/CNdObjAr.h"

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
    struct RNode;
    struct REntry;
    struct ChildIndex;
    static constexpr uint32_t kIndexedChildren = 16;

    bool Load(std::vector<uint8_t> file);
    int FindKey(UStringView key);
    uint32_t FindChild(UStringView name);  // id of the first child of that name, 0 when none
    void Reset();

    bool storing_ = false;
    bool open_ = false;
    UString path_;
    std::string error_;
    int phantom_ = 0;  // depth inside children that do not exist (reading)

    // storing
    std::vector<std::unique_ptr<WNode>> wnodes_;  // by id - 1, in creation order
    WNode* wcur_ = nullptr;

    // reading
    std::vector<uint8_t> file_;
    std::vector<RNode> rnodes_;
    std::vector<REntry> rentries_;
    std::unordered_map<uint32_t, std::unique_ptr<ChildIndex>> childIndex_;  // by node index
    uint32_t rcur_ = 0;  // index of the current node
    int lastFound_ = -1;
};

}  // namespace nd
