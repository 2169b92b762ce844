// The class-tagged binary archive stream of the MFC object pattern, byte-exact:
// class tags with schema, one index counter shared by classes and objects,
// references to classes already written, and MFC's counted string forms. Every read
// is bounded by the bytes that remain; a bad stream raises CArchiveException.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/cstring.h"
#include "nd/mfc_object.h"
#include "nd/ustring.h"

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    static constexpr uint16_t wNullTag = 0;
    static constexpr uint16_t wNewClassTag = 0xFFFF;
    static constexpr uint16_t wClassTag = 0x8000;
    static constexpr uint16_t wBigObjectTag = 0x7FFF;
    static constexpr uint32_t dwBigClassTag = 0x80000000;
    static constexpr size_t kMaxClassName = 63;  // a longer name is refused

    // Storing into a growing memory buffer.
    CArchive();
    // Loading from bytes the caller keeps alive while reading.
    explicit CArchive(std::span<const uint8_t> data);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }

    CArchive& operator<<(uint8_t v) { return Put(&v, 1); }
    CArchive& operator<<(int8_t v) { return Put(&v, 1); }
    CArchive& operator<<(int16_t v) { return Put(&v, 2); }
    CArchive& operator<<(uint16_t v) { return Put(&v, 2); }
    CArchive& operator<<(int32_t v) { return Put(&v, 4); }
    CArchive& operator<<(uint32_t v) { return Put(&v, 4); }
    CArchive& operator<<(int64_t v) { return Put(&v, 8); }
    CArchive& operator<<(uint64_t v) { return Put(&v, 8); }
    CArchive& operator<<(float v) { return Put(&v, 4); }
    CArchive& operator<<(double v) { return Put(&v, 8); }
    CArchive& operator>>(uint8_t& v) { return Get(&v, 1); }
    CArchive& operator>>(int8_t& v) { return Get(&v, 1); }
    CArchive& operator>>(int16_t& v) { return Get(&v, 2); }
    CArchive& operator>>(uint16_t& v) { return Get(&v, 2); }
    CArchive& operator>>(int32_t& v) { return Get(&v, 4); }
    CArchive& operator>>(uint32_t& v) { return Get(&v, 4); }
    CArchive& operator>>(int64_t& v) { return Get(&v, 8); }
    CArchive& operator>>(uint64_t& v) { return Get(&v, 8); }
    CArchive& operator>>(float& v) { return Get(&v, 4); }
    CArchive& operator>>(double& v) { return Get(&v, 8); }

    void Write(const void* p, size_t n) { Put(p, n); }
    void Read(void* p, size_t n) { Get(p, n); }

    // A tagged object: class tag (new or reference) and its record. Null writes the null tag.
    void WriteObject(const CObject* obj);
    // The inverse. The object must be of `base` or derived from it (none: any class);
    // an unknown class, another schema, a class without creation function, a class of
    // another kind or a reference to an object already read raise CArchiveException.
    // The null tag gives none. The caller owns the object.
    CObject* ReadObject(const CRuntimeClass* base);
    template <class T>
    T* ReadObjectOf() {
        return static_cast<T*>(ReadObject(T::StaticClass()));
    }

    // MFC's CString form in a Unicode build: FF FE FF, then the length as a byte, or
    // FF and a word, or FF FF FF and a dword, then the UTF-16 units.
    void WriteCString(nd::UStringView s);
    nd::UString ReadCString();

    // The string forms of the compiled records: uint16 count or int32 count of units,
    // and fixed fields of a number of units holding a NUL-terminated text.
    void WriteShortString(nd::UStringView s);
    nd::UString ReadShortString();
    void WriteExprString(nd::UStringView s);
    nd::UString ReadExprString();
    void WriteFixedText(nd::UStringView s, size_t units);
    nd::UString ReadFixedText(size_t units);

    // Loading: class names are resolved in this table (exact names) instead of the
    // process's class list, so two object models with the same class names can each
    // read their own streams. The table must outlive the reading.
    void SetClassTable(std::span<const CRuntimeClass* const> table) {
        table_ = table;
        useTable_ = true;
    }

    // Refuses a count whose entries cannot fit in what remains (each at least minBytes).
    void RequireRemaining(uint64_t count, uint64_t minBytes) const;
    size_t Remaining() const { return storing_ ? 0 : in_.size() - pos_; }

    // Storing: the bytes written so far.
    const std::vector<uint8_t>& Buffer() const { return out_; }
    std::vector<uint8_t> TakeBuffer() { return std::move(out_); }

private:
    CArchive& Put(const void* p, size_t n);
    CArchive& Get(void* p, size_t n);
    [[noreturn]] void Fail(CArchiveException::Cause cause, const std::string& what) const;
    void WriteTag(uint32_t index, bool isClass);
    const CRuntimeClass* ReadClass(const CRuntimeClass* base, bool& isNull);

    bool storing_;
    std::vector<uint8_t> out_;
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    uint32_t mapCount_ = 1;  // the next index; 0 is the null tag
    std::unordered_map<const void*, uint32_t> storeMap_;       // classes and objects written
    std::unordered_map<uint32_t, const CRuntimeClass*> loadClasses_;  // index -> class read
    uint32_t loadObjects_ = 0;
    std::span<const CRuntimeClass* const> table_;
    bool useTable_ = false;
};
