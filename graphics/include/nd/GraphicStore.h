// Helpers every graphic class uses to store itself in a project file: symmetric key
// handling, numbered keys, checked counts, and the guarded loading of polymorphic
// objects (legacy class names translated, wrong kinds refused, losses recorded).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

namespace nd {

// Warning texts of the loaders.
inline constexpr const char16_t* Str_UnknownClass = u"无法识别的对象类型[%s],该对象未能读入";
inline constexpr const char16_t* Str_WrongClass = u"节点[%s]不能包含[%s]类型的对象,已忽略";
inline constexpr const char16_t* Str_BadCount = u"数量[%s]非法(%d),已忽略";
inline constexpr const char16_t* Str_TooDeep = u"节点[%s]的对象嵌套超过%d层,已忽略";
inline constexpr const char16_t* Str_MissingEntries = u"数量[%s]为%d,但只找到%d项";

// prefix + index in decimal ("Action" 0 gives "Action0").
UString NumberedKey(UStringView prefix, int index);
// Whether the current node holds a value under key (either encoding).
bool HasKey(CNdObjAr& ar, UStringView key);

// One value in whichever direction the archive goes; reads use def when missing.
void StoreInt(CNdObjAr& ar, UStringView key, int32_t& v, int32_t def);
void StoreReal(CNdObjAr& ar, UStringView key, double& v, double def);
void StoreText(CNdObjAr& ar, UStringView key, UString& v, UStringView def);
// An owned text or none: none is written as an empty text and an empty one reads as none.
void StoreOptText(CNdObjAr& ar, UStringView key, std::optional<UString>& v);
// Narrow fields are written as int and cut to their width when read.
template <class T>
void StoreNarrow(CNdObjAr& ar, UStringView key, T& v, T def) {
    if (ar.IsStoring()) ar.WriteInt(key, int32_t(v));
    else v = T(ar.ReadInt(key, int32_t(def)));
}

// A count read from a file: negative counts are refused with a warning (0 is used).
// narrow16 cuts the value to 16 bits first, as the field is stored.
int32_t ReadCount(CNdObjAr& ar, UStringView key, int32_t def, bool narrow16);
// Warns that a count promised more entries than the file holds.
void WarnMissingEntries(UStringView key, int32_t promised, int32_t found);

// The current class a stored class name stands for: names of earlier versions are
// translated (chains followed); any other name comes back unchanged.
UString CurrentClassName(UStringView stored);

// Objects a load could not recreate, so that the loss shows before the next save.
// A scope collects what is lost while it lives and hands it on to the scope around it.
class LoadLossScope {
public:
    LoadLossScope();
    ~LoadLossScope();
    LoadLossScope(const LoadLossScope&) = delete;
    LoadLossScope& operator=(const LoadLossScope&) = delete;
    const std::vector<UString>& Losses() const { return losses_; }
    static void Note(const UString& what);

private:
    std::vector<UString> losses_;
    LoadLossScope* outer_;
};

// Entry lists count their entries in 16 bits.
inline constexpr size_t kMaxEntries = 0x7FFF;

// The project-file form of a value table: "Num", then per entry i the real "Val" + i and the
// entry's own item (store(ar, i, entry) in both directions). A longer list is stored up to
// what the count can say; on reading, entries are allocated as they are found, never on the
// count's word alone, and the first entry with neither its value nor its item (has(ar, i))
// ends the table with a warning.
template <class Entry, class StoreItem, class HasItem>
void LoadStoreValueTable(CNdObjAr& ar, std::vector<Entry>& entries, StoreItem store, HasItem has) {
    if (ar.IsStoring()) {
        const size_t n = std::min(entries.size(), kMaxEntries);
        ar.WriteInt(u"Num", int(n));
        for (size_t i = 0; i < n; ++i) {
            ar.WriteFloat(NumberedKey(u"Val", int(i)), entries[i].Value);
            store(ar, int(i), entries[i]);
        }
        return;
    }
    const int32_t count = ReadCount(ar, u"Num", 0, true);
    entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        const UString val = NumberedKey(u"Val", i);
        if (!HasKey(ar, val) && !has(ar, i)) {
            WarnMissingEntries(u"Num", count, i);
            break;
        }
        Entry e;
        e.Value = ar.ReadFloat(val, 0);
        store(ar, i, e);
        entries.push_back(e);
    }
}

// A value table whose item is the child node "Item" + i holding the entry's member.
template <class Entry, class Member>
void LoadStoreItemTable(CNdObjAr& ar, std::vector<Entry>& entries, Member Entry::*item) {
    LoadStoreValueTable(
        ar, entries, [item](CNdObjAr& a, int i, Entry& e) { a.LoadStoreChild(NumberedKey(u"Item", i), e.*item); },
        [](CNdObjAr& a, int i) { return a.HasNode(NumberedKey(u"Item", i)); });
}

// How deep objects may nest inside objects in one file.
inline constexpr int kMaxObjectDepth = 64;

// Loads the polymorphic object of a child node. None (after a warning, recorded as a
// loss) when the class is unknown, cannot be created, is not derived from expected or
// is refused by accept; none without a warning when the node is absent. A node
// without a class name raises ArchiveError("ClassNameNotFind!").
CNdLoadStoreAble* LoadGraphicObject(CNdObjAr& ar, UStringView node, const CRuntimeClass* expected,
                                    bool (*accept)(const CObject&) = nullptr);

// The same, owned and typed; expected must be T's record.
template <class T>
std::unique_ptr<T> LoadTyped(CNdObjAr& ar, UStringView node, const CRuntimeClass* expected,
                             bool (*accept)(const CObject&) = nullptr) {
    return std::unique_ptr<T>(dynamic_cast<T*>(LoadGraphicObject(ar, node, expected, accept)));
}

}  // namespace nd
