/*
 * Implements CArchive over one of two buffers, chosen at construction: a growing vector when
 * storing, or the caller's span with a read offset when loading. Put and Get are the only ways to
 * the bytes. Both refuse the wrong mode, and Get also refuses to read past the end, so every
 * failure leaves through Fail as a CArchiveException carrying the offset. WriteObject and
 * ReadObject advance one counter, mapCount_, from 1 for each new class and each object. The writer
 * and the reader therefore give the same index to the same item. String readers check their length
 * against the remaining bytes before allocating.
 */
#include "nd/mfc_archive.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "nd/codepage.h"

CArchive::CArchive() : storing_(true) { out_.reserve(4096); }
CArchive::CArchive(std::span<const uint8_t> data) : storing_(false), in_(data) {}
CArchive::~CArchive() = default;

void CArchive::Fail(CArchiveException::Cause cause, const std::string& what) const {
    // pos_ is the read offset. In a storing archive it stays 0.
    throw CArchiveException(cause, what + " at offset " + std::to_string(pos_));
}

CArchive& CArchive::Put(const void* p, size_t n) {
    if (!storing_) Fail(CArchiveException::readOnly, "write to a loading archive");
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
    return *this;
}

CArchive& CArchive::Get(void* p, size_t n) {
    if (storing_) Fail(CArchiveException::writeOnly, "read from a storing archive");
    // Compares against the remaining bytes instead of computing pos_ + n, so a huge n cannot wrap
    // around.
    if (n > in_.size() - pos_) Fail(CArchiveException::endOfFile, "stream ends early");
    std::memcpy(p, in_.data() + pos_, n);
    pos_ += n;
    return *this;
}

void CArchive::RequireRemaining(uint64_t count, uint64_t minBytes) const {
    if (storing_) return;
    // Divides instead of multiplying count by minBytes, so a count near 2^64 cannot overflow. For
    // example, 10 bytes left with minBytes 2 allow up to 5 entries. A minBytes of 0 checks
    // nothing.
    if (minBytes != 0 && count > (in_.size() - pos_) / minBytes)
        Fail(CArchiveException::endOfFile, "count larger than the stream");
}

// Indices below 0x7FFF fit in one word, with the class flag 0x8000 on top, so class index 1 is the
// word 0x8001. From 0x7FFF up, that word is an escape and a dword follows, with the class flag in
// bit 31.
void CArchive::WriteTag(uint32_t index, bool isClass) {
    if (index < wBigObjectTag) {
        *this << uint16_t(isClass ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag << uint32_t(isClass ? (dwBigClassTag | index) : index);
    }
}

void CArchive::WriteObject(const CObject* obj) {
    if (!obj) {
        *this << wNullTag;
        return;
    }
    // An object already written is sent only as a reference to its index, with no record.
    if (const auto it = storeMap_.find(obj); it != storeMap_.end()) {
        WriteTag(it->second, false);
        return;
    }
    const CRuntimeClass* cls = obj->GetRuntimeClass();
    if (const auto it = storeMap_.find(cls); it != storeMap_.end()) {
        WriteTag(it->second, true);
    } else {
        // A new class is written as 0xFFFF, the schema word, the length word and the name bytes
        // without a NUL. The class takes its index before the object does.
        const size_t len = std::strlen(cls->m_lpszClassName);
        if (len > kMaxClassName) Fail(CArchiveException::badClass, "class name too long");
        *this << wNewClassTag << uint16_t(cls->m_wSchema) << uint16_t(len);
        Put(cls->m_lpszClassName, len);
        storeMap_[cls] = mapCount_++;
    }
    storeMap_[obj] = mapCount_++;
    const_cast<CObject*>(obj)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* base, bool& isNull) {
    isNull = false;
    uint16_t tag;
    *this >> tag;
    uint32_t obTag;
    if (tag == wBigObjectTag) {
        *this >> obTag;
    } else {
        // Moves the word's class flag 0x8000 up to bit 31, so both tag forms are tested against
        // dwBigClassTag: 0x8001 becomes 0x80000001. The new-class word 0xFFFF also sets the flag,
        // which is why it is tested first.
        obTag = (uint32_t(tag & wClassTag) << 16) | (tag & ~wClassTag);
    }
    const CRuntimeClass* cls = nullptr;
    if (tag == wNewClassTag) {
        uint16_t schema, len;
        *this >> schema >> len;
        if (len > kMaxClassName) Fail(CArchiveException::badClass, "class name too long");
        // len is at most 63 here, so the name and its terminator fit in the buffer.
        char name[kMaxClassName + 1];
        Get(name, len);
        name[len] = 0;
        if (useTable_) {
            for (const CRuntimeClass* c : table_)
                if (std::strcmp(c->m_lpszClassName, name) == 0) {
                    cls = c;
                    break;
                }
        } else {
            cls = CRuntimeClass::FromName(name);
        }
        if (!cls) Fail(CArchiveException::badClass, std::string("unknown class ") + name);
        if (cls->m_wSchema != schema) Fail(CArchiveException::badSchema, std::string("wrong schema for ") + name);
        // Takes the next index in the same order as the writer: the class first, then its object
        // in ReadObject.
        loadClasses_[mapCount_++] = cls;
    } else if (obTag & dwBigClassTag) {
        const auto it = loadClasses_.find(obTag & ~dwBigClassTag);
        if (it == loadClasses_.end()) Fail(CArchiveException::badIndex, "reference to an unknown class");
        cls = it->second;
    } else {
        if (obTag == wNullTag) {
            isNull = true;
            return nullptr;
        }
        // Our streams write every object once; a second reference would give one object two owners.
        Fail(CArchiveException::badIndex, "reference to an object already read");
    }
    // IsDerivedFrom walks m_pBaseClass up from cls. A null base skips the check.
    if (base && !cls->IsDerivedFrom(base))
        Fail(CArchiveException::badClass, std::string(cls->m_lpszClassName) + " is not a " + base->m_lpszClassName);
    if (!cls->m_pfnCreateObject) Fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* base) {
    if (storing_) Fail(CArchiveException::writeOnly, "read from a storing archive");
    bool isNull;
    const CRuntimeClass* cls = ReadClass(base, isNull);
    if (isNull) return nullptr;
    // Held in a unique_ptr, so an exception from Serialize deletes the half-read object.
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj) Fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    ++mapCount_;  // the object's index
    ++loadObjects_;
    // Nested objects read here take indices after this one, matching WriteObject.
    obj->Serialize(*this);
    return obj.release();
}

void CArchive::WriteCString(nd::UStringView s) {
    *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    const uint64_t n = s.size();
    if (n < 0xFF) {
        *this << uint8_t(n);
    } else if (n < 0xFFFE) {
        *this << uint8_t(0xFF) << uint16_t(n);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(n);
    }
    Put(s.data(), s.size() * 2);
}

nd::UString CArchive::ReadCString() {
    // MFC's reader: a byte length, escalating through FF to a word and FFFF to a dword;
    // the word FFFE marks a Unicode string and restarts the length.
    bool unicode = false;
    uint64_t n = 0;
    // Runs at most two rounds. The first may only find the FFFE marker, and the second reads the
    // length. FF FE FF 02 gives a Unicode string of 2 units, and a second marker fails.
    for (int step = 0; step < 2; ++step) {
        uint8_t b;
        *this >> b;
        if (b < 0xFF) { n = b; break; }
        uint16_t w;
        *this >> w;
        if (w == 0xFFFE) {
            if (unicode) Fail(CArchiveException::generic, "bad string length");
            unicode = true;
            continue;
        }
        if (w < 0xFFFF) { n = w; break; }
        uint32_t d;
        *this >> d;
        n = d;
        break;
    }
    if (!unicode) {
        // The checks come before the allocation, so a lying length cannot allocate past the
        // stream.
        RequireRemaining(n, 1);
        std::string narrow(size_t(n), '\0');
        Get(narrow.data(), size_t(n));
        return nd::AnsiToU(narrow);  // written by a non-Unicode build: the ANSI code page
    }
    RequireRemaining(n, 2);
    nd::UString s(size_t(n), u'\0');
    Get(s.data(), size_t(n) * 2);
    return s;
}

void CArchive::WriteShortString(nd::UStringView s) {
    if (s.size() > 0xFFFF) Fail(CArchiveException::generic, "text too long for its field");
    *this << uint16_t(s.size());
    Put(s.data(), s.size() * 2);
}

nd::UString CArchive::ReadShortString() {
    uint16_t n;
    *this >> n;
    RequireRemaining(n, 2);
    nd::UString s(n, u'\0');
    Get(s.data(), size_t(n) * 2);
    return s;
}

void CArchive::WriteExprString(nd::UStringView s) {
    if (s.size() > 0x7FFFFFFF) Fail(CArchiveException::generic, "text too long for its field");
    *this << int32_t(s.size());
    Put(s.data(), s.size() * 2);
}

nd::UString CArchive::ReadExprString() {
    int32_t n;
    *this >> n;
    if (n < 0) Fail(CArchiveException::generic, "negative text length");
    RequireRemaining(uint64_t(n), 2);
    nd::UString s(size_t(n), u'\0');
    Get(s.data(), size_t(n) * 2);
    return s;
}

void CArchive::WriteFixedText(nd::UStringView s, size_t units) {
    std::vector<char16_t> field(units, 0);
    // One unit is kept for the terminator: 30 units into a field of 21 keep 20. A field of 0 units
    // writes nothing.
    const size_t n = std::min(s.size(), units ? units - 1 : 0);
    std::copy_n(s.begin(), n, field.begin());
    Put(field.data(), units * 2);
}

nd::UString CArchive::ReadFixedText(size_t units) {
    RequireRemaining(units, 2);
    nd::UString s(units, u'\0');
    Get(s.data(), units * 2);
    // Cut at the first NUL. A field with no NUL keeps all of its units.
    const size_t nul = s.find(u'\0');
    if (nul != nd::UString::npos) s.resize(nul);
    return s;
}
