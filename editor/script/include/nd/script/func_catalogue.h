// The catalogue of the runtime's system functions as the editor knows them, read once
// at start-up from the installation's IDATA/FUNCDEF.xml.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

namespace nd::script {

// Bits of a type word.
enum : uint32_t {
    kTypeString = 1,
    kTypeReal = 2,
    kTypeDiscrete = 4,
    kTypeInteger = 8,
    kTypeByRef = 0x1000,  // the argument must be a variable
    kTypeFree = 0x2000,   // first parameter: free argument list; later one: the call may end here
};

// S 1, F 2, B 4, L 8, N 0, V 0x1000, X 0x2000; other characters are ignored.
uint32_t TypeWordFromLetters(UStringView letters);

constexpr int kMaxFuncParams = 6;

struct TFunPropItem {
    UString Name;
    uint32_t RetType = 0;      // 0: the function gives no value
    int32_t ParamCount = 0;    // 0 .. 6
    uint32_t ParamTypes[kMaxFuncParams] = {};
};

class TRuntimeFuncMgr {
public:
    // Reads the catalogue; true when the file was read to its end. On false the items
    // read so far stay. An entry whose count lies outside 0..6 is clamped with a warning.
    // The file is opened in the XML mode (its ".XBIN" twin is read when it is absent); a
    // missing file gives false quietly, a damaged one after "文件错误:[path]".
    bool LoadFromFile(const std::string& path);
    bool LoadFromArchive(nd::CNdObjAr& ar);
    void Clear() { items_.clear(); }

    int Count() const { return int(items_.size()); }
    const TFunPropItem& Item(int i) const { return items_[size_t(i)]; }
    // Position by exact name, -1 when none.
    int IndexOf(UStringView name) const;
    void Append(TFunPropItem item) { items_.push_back(std::move(item)); }

private:
    std::vector<TFunPropItem> items_;
};

// What the editor shows before it ends when the catalogue cannot be loaded.
inline constexpr const char16_t* kFuncCatalogueInitError = u"系统函数初始化错误!";

// The catalogue file of an installation folder.
std::string CatalogueFilePath(const std::string& appDir);

}  // namespace nd::script
