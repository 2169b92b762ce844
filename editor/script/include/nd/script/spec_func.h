// Special functions: named templates of script text with numbered placeholders
// %{1}%, %{2}% ..., read from IDATA/SpecFunc.xml, shown as a tree by catalogue and
// expanded into a call with the values the user gives (or the defaults). No widgets:
// the parameter dialog is reached through SpecFunEditor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/script/script_dict.h"
#include "nd/ustring.h"

namespace nd::script {

// "错误类型" for 0, 10 and indices outside 0..15.
UString SpecFunSubTypeName(int32_t index);
inline constexpr int32_t kSubPic = 1, kSubAlmGrp = 4, kSubRecp = 7, kSubVAny = 11, kSubVNum = 12,
                         kSubVNumDisc = 13, kSubVDisc = 14, kSubVStr = 15;

struct TSpecFunParam {
    char16_t MainType = u'X';
    int32_t SubType = 0;
    UString Name;
    int32_t Len = 0;
    double FMax = 0, FMin = 0;
    int32_t Max = 0, Min = 0;
    std::optional<std::vector<UString>> DispList;
    std::optional<std::vector<UString>> InternalList;  // L only
    UString Def;
};

struct TSpecFun {
    UString IntName, DispName, Comment, Catalog, Code;
    std::vector<std::unique_ptr<TSpecFunParam>> Params;
};

struct TSFDataItem {
    const TSpecFun* Fun = nullptr;
    std::vector<UString> Values;
    // Binds the item and fills one default per parameter.
    void InitValues(const TSpecFun& fun);
};

// The parameter dialog: true on OK with the item's values confirmed.
class SpecFunEditor {
public:
    virtual ~SpecFunEditor() = default;
    virtual bool Execute(TSFDataItem& item) = 0;
};

struct SpecFunTreeNode {
    UString Text;
    const TSpecFun* Fun = nullptr;  // none on a catalogue node
    std::vector<SpecFunTreeNode> Children;
};

class TSpecFunMgr {
public:
    // The installation folder's IDATA/SpecFunc.xml (or its ".XBIN" twin).
    bool LoadFromFile(const std::string& appDir);
    bool LoadFromPath(const std::string& path);
    void Clear() { funs_.clear(); }
    const std::vector<std::unique_ptr<TSpecFun>>& Functions() const { return funs_; }

    // Catalogue nodes in the order of their first function, each with its functions.
    std::vector<SpecFunTreeNode> FillTree() const;
    static UString GenerateCode(const TSFDataItem& item);
    // "" when the user cancelled.
    static UString EditCall(const TSpecFun& fun, SpecFunEditor& editor);
    static UString DefaultCall(const TSpecFun& fun);

private:
    std::vector<std::unique_ptr<TSpecFun>> funs_;
};

// The editor's checks of one entered value (empty: accepted), by main and sub type.
// Values that become string literals may hold neither a double quote nor a line break,
// since the language has no escapes.
UString SpecFunCheckValue(const TSpecFunParam& p, const UString& value, const ScriptDictionary* dict);
// What the dialog shows for a stored value, and the value a shown text stands for.
UString SpecFunDisplayValue(const TSpecFunParam& p, const UString& value);
UString SpecFunStoredValue(const TSpecFunParam& p, const UString& shown);
// OK of the dialog: fills empty $VSTR$ cells with two double quotes, refuses an empty
// required cell (error holds the message) and otherwise replaces the item's values.
bool SpecFunCollectValues(const TSpecFun& fun, std::vector<UString>& cells, TSFDataItem& item, UString& error);

}  // namespace nd::script
