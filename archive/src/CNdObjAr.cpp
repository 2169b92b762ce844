/*
 * Gives the archive base its shared behaviour: typed reads and writes fall back to ReadString and
 * WriteString as text, and text can be copied into fixed buffers or new blocks. Polymorphic
 * objects are stored under a "__CLASS" key and rebuilt from the runtime class it names.
 * StoreObject, LoadObject and LoadStoreChild each pair one EnterNode with one LeaveNode, so the
 * cursor ends where it began.
 */
#include "nd/CNdObjAr.h"

#include <cstring>

#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

void ReportFileError(const UString& path) { ReportError(CrtFormat(Str_FileError, path.c_str())); }

CNdObjAr::~CNdObjAr() = default;

// The default goes in as text, so an absent key comes back as def's own text; a stored text that
// does not parse as an integer also yields def.
int CNdObjAr::ReadInt(UStringView key, int def) {
    const UString text = ReadString(key, IntToText(def));
    const auto v = TextToInt(text);
    return v ? *v : def;
}

double CNdObjAr::ReadFloat(UStringView key, double def) {
    const UString text = ReadString(key, FloatToText(def));
    const auto v = TextToFloat(text);
    return v ? *v : def;
}

CString CNdObjAr::ReadCString(UStringView key, const CString& def) { return CString(ReadString(key, def.str())); }

void CNdObjAr::ReadString(UStringView key, char16_t* buffer, int size, UStringView def) {
    CopyTextToBuffer(buffer, ReadString(key, def), size);
}

std::unique_ptr<char16_t[]> CNdObjAr::ReadStringAlloc(UStringView key) {
    const UString s = ReadString(key, u"");
    if (s.empty()) return nullptr;
    auto block = std::make_unique<char16_t[]>(s.size() + 1);
    // Copies size * 2 bytes because each char16_t unit is two bytes.
    std::memcpy(block.get(), s.data(), s.size() * 2);
    block[s.size()] = 0;
    return block;
}

int CNdObjAr::Reserved12(UStringView) { return 0; }
void CNdObjAr::WriteInt(UStringView key, int value) { WriteString(key, IntToText(value)); }
void CNdObjAr::WriteFloat(UStringView key, double value) { WriteString(key, FloatToText(value)); }
void CNdObjAr::WriteCString(UStringView key, const CString& value) { WriteWString(key, value.GetString()); }
void CNdObjAr::WriteWString(UStringView key, const char16_t* value) {
    WriteString(key, value ? UStringView(value) : UStringView(u""));
}
void CNdObjAr::Reserved18(UStringView) {}
// An encoding that keeps this answer makes LoadObject and LoadStoreChild always enter the node.
bool CNdObjAr::HasNode(UStringView) { return true; }

void CNdObjAr::WriteClassName(UStringView className) { WriteString(u"__CLASS", className); }

UString CNdObjAr::ReadClassName() { return ReadString(u"__CLASS", u""); }

void CNdObjAr::StoreObject(UStringView nodeName, CNdLoadStoreAble* obj) {
    if (!obj) return;
    EnterNode(nodeName);
    WriteClassName(FromUtf8(obj->GetRuntimeClass()->m_lpszClassName));
    obj->LoadStore(*this);
    LeaveNode();
}

CNdLoadStoreAble* CNdObjAr::LoadObject(UStringView nodeName, const CRuntimeClass* expectedBase) {
    // Tested before entering so that an absent node leaves the cursor untouched.
    if (!HasNode(nodeName)) return nullptr;
    EnterNode(nodeName);
    const UString name = ReadClassName();
    if (name.empty()) {
        // Leaving before the throw keeps the node depth balanced for the caller.
        LeaveNode();
        throw ArchiveError("ClassNameNotFind!");
    }
    CNdLoadStoreAble* result = nullptr;
    const CRuntimeClass* cls = CRuntimeClass::FromName(ToUtf8(name));
    if (cls && (!expectedBase || cls->IsDerivedFrom(expectedBase))) {
        // The unique_ptr deletes the object when it is not a load/store class or when LoadStore
        // throws; release happens only after a full load.
        std::unique_ptr<CObject> obj(cls->CreateObject());
        if (auto* ls = dynamic_cast<CNdLoadStoreAble*>(obj.get())) {
            try {
                ls->LoadStore(*this);
            } catch (...) {
                LeaveNode();
                throw;
            }
            obj.release();
            result = ls;
        }
    }
    LeaveNode();
    return result;
}

void CNdObjAr::LoadStoreChild(UStringView nodeName, CNdLoadStoreAble& member) {
    // While storing the node is always entered, which creates it.
    if (IsStoring() || HasNode(nodeName)) {
        EnterNode(nodeName);
        member.LoadStore(*this);
        LeaveNode();
    }
}

void CopyTextToBuffer(char16_t* buffer, UStringView text, int size) {
    if (!buffer || size <= 0) return;
    // For size 4 and "abcdef", n is 3 and the buffer holds "abc" and a NUL; for "a" it holds "a"
    // and three NULs.
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n * 2);
    for (size_t i = n; i < size_t(size); ++i) buffer[i] = 0;
}

}  // namespace nd
