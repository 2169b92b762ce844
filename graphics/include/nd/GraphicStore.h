// Helpers every graphic class uses to store itself in a project file: symmetric key
// handling, numbered keys, checked counts, and the guarded loading of polymorphic
// objects (legacy class names translated, wrong kinds refused, losses recorded).
#pragma once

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
