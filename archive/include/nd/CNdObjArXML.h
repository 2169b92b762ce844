// The XML encoding of the object archive: one element per node, one attribute per
// value, every value kept as text; saved as UTF-16 with the root "XML_OBJ_STORE".
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unordered_map>

#include "nd/CNdObjAr.h"
#include "nd/xml.h"

namespace nd {

class CNdObjArBin;

class CNdObjArXML : public CNdObjAr {
public:
    static constexpr const char16_t* kRootName = u"XML_OBJ_STORE";

    CNdObjArXML();
    ~CNdObjArXML() override;

    using CNdObjAr::ReadString;

    // Reading: a file that cannot be loaded or parsed raises ArchiveError.
    bool Open(const UString& path, bool write) override;
    // Storing: saves the document; a path that cannot be written raises ArchiveError.
    bool Close() override;
    bool IsStoring() override { return storing_; }
    // Reading a child that does not exist answers false and makes an empty node
    // current: reads give their defaults and the paired LeaveNode comes back.
    bool EnterNode(UStringView name) override;
    bool LeaveNode() override;
    // A text with LF but no CR comes back with CR LF at each line break.
    UString ReadString(UStringView key, UStringView def) override;
    int ReadInt(UStringView key, int def) override;
    double ReadFloat(UStringView key, double def) override;
    void WriteString(UStringView key, UStringView value) override;
    bool HasNode(UStringView name) override;

    // Reading from memory, for tests and fuzzing.
    bool OpenBuffer(const void* data, size_t size, std::string* err = nullptr);
    // Storing: the bytes Close would write.
    std::string SaveToString() const { return doc_.SaveToString(); }

    // Copies the whole tree into a storing archive, every value as text.
    void CopyTreeTo(CNdObjAr& target);

private:
    struct ChildIndex;
    static constexpr uint32_t kNone = UINT32_MAX;

    // Reading: the first child of that name and its position among the element children.
    std::pair<xml::Element, uint32_t> FindChild(UStringView name);
    xml::Attribute FindAttr(UStringView key);
    // The value of an attribute found (and now the last read) as ReadString gives it.
    UString ValueOf(xml::Attribute a);
    void SetCurrent(xml::Element e) {
        cur_ = e;
        lastAttr_ = {};
        // Only a store fills the key table; clearing an empty one still costs a call.
        if (writtenIndexed_) writtenKeys_.clear();
        writtenIndexed_ = false;
    }

    xml::Document doc_;
    xml::Element cur_;
    xml::Attribute lastAttr_;  // the attribute read last in cur_
    // Storing: the keys of cur_ by name once it has many, so that a write (which replaces
    // an earlier value of its key) does not scan every attribute.
    std::unordered_map<std::string, xml::Attribute> writtenKeys_;
    bool writtenIndexed_ = false;
    // Children by name for elements with many of them, built on first need.
    std::unordered_map<const void*, std::unique_ptr<ChildIndex>> childIndex_;
    // The index looked in last: entering children one after another comes back to it.
    const void* lastIndexId_ = nullptr;
    ChildIndex* lastIndex_ = nullptr;
    std::vector<uint32_t> entered_;  // reading: position of each element entered among its siblings
    // Children, like values, are nearly always read in the order written: the position
    // after the child left last is tried first.
    uint32_t nextChild_ = 0;
    UString path_;
    bool storing_ = false;
    bool open_ = false;
    int phantom_ = 0;
};

}  // namespace nd
