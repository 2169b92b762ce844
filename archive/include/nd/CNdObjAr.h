// The object archive: a tree of named nodes, each holding typed key/value pairs,
// through which almost every project file is written and read. Two encodings
// implement it (CNdObjArXML, CNdObjArBin); code that stores or loads an object
// never knows which one it talks to.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "nd/cstring.h"
#include "nd/mfc_object.h"
#include "nd/ustring.h"

namespace nd {

class CNdObjAr;

// An error raised by an archive: a file that cannot be parsed or written, or an
// object node without a class name. what() is UTF-8 and names the file where there is one.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const std::string& what) : std::runtime_error(what) {}
};

// The text shown for a file that cannot be read.
inline constexpr const char16_t* Str_FileError = u"文件错误:[%s]";
// Shows Str_FileError for a path through the installed report sink.
void ReportFileError(const UString& path);

}  // namespace nd

// The editor's abstract base of everything stored through the object archive.
class CNdLoadStoreAble : public CObject {
public:
    // Stores or loads every value, decided by ar.IsStoring(); reads carry defaults.
    virtual void LoadStore(nd::CNdObjAr& ar) = 0;
    void Serialize(CArchive&) override {}
};

namespace nd {

class CNdObjAr {
public:
    // Virtual operations in their table order.
    virtual bool Open(const UString& path, bool write) = 0;
    virtual ~CNdObjAr();
    virtual bool Close() = 0;
    virtual bool IsStoring() = 0;
    virtual bool EnterNode(UStringView name) = 0;
    virtual bool LeaveNode() = 0;
    virtual int ReadInt(UStringView key, int def);
    virtual double ReadFloat(UStringView key, double def);
    virtual UString ReadString(UStringView key, UStringView def) = 0;
    virtual CString ReadCString(UStringView key, const CString& def);
    virtual void ReadString(UStringView key, char16_t* buffer, int size, UStringView def);
    // A copy of a non-empty text in a block of (length + 1) units; none for an empty one.
    virtual std::unique_ptr<char16_t[]> ReadStringAlloc(UStringView key);
    virtual int Reserved12(UStringView key);
    virtual void WriteInt(UStringView key, int value);
    virtual void WriteFloat(UStringView key, double value);
    virtual void WriteString(UStringView key, UStringView value) = 0;
    virtual void WriteCString(UStringView key, const CString& value);
    virtual void WriteWString(UStringView key, const char16_t* value);
    virtual void Reserved18(UStringView key);
    virtual bool HasNode(UStringView name);

    // The class name of an object node, under the key "__CLASS".
    void WriteClassName(UStringView className);
    UString ReadClassName();

    // A polymorphic object in a child node of its own, its class name first.
    void StoreObject(UStringView nodeName, CNdLoadStoreAble* obj);
    // The inverse: a new object of the class the node names, filled by its LoadStore.
    // None when the node is absent, when the class is unknown, has no creation
    // function, is not a load/store class, or is not derived from expectedBase (when
    // given); the cursor is where it was before the call. A node without a class name
    // raises ArchiveError("ClassNameNotFind!").
    CNdLoadStoreAble* LoadObject(UStringView nodeName, const CRuntimeClass* expectedBase = nullptr);
    // An embedded member (pen, brush, font, link) in a child node; while reading an
    // absent node leaves the member as it is.
    void LoadStoreChild(UStringView nodeName, CNdLoadStoreAble& member);

protected:
    CNdObjAr() = default;
    CNdObjAr(const CNdObjAr&) = delete;
    CNdObjAr& operator=(const CNdObjAr&) = delete;
};

// Copies a text into a fixed field of size units: at most size - 1 units, the rest
// NUL-filled, the last unit always NUL.
void CopyTextToBuffer(char16_t* buffer, UStringView text, int size);

}  // namespace nd
