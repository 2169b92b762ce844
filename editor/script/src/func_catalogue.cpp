/*
 * Reads the runtime function catalogue from an XML object archive into items_, walking numbered
 * Group1, Group2… nodes and the Fun1, Fun2… nodes inside each until the first number that is
 * absent. Each entry's return and parameter type letters become bit words through
 * TypeWordFromLetters, and the parameter count is clamped to the six slots. IndexOf then finds
 * entries by exact name, and CatalogueFilePath gives the file's place under the application
 * directory.
 */
#include "nd/script/func_catalogue.h"

#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd::script {

// Each known letter ORs in its flag, so order and repeats do not matter: "SV" and "VSS" both give
// kTypeString | kTypeByRef, and an empty text gives 0.
uint32_t TypeWordFromLetters(UStringView letters) {
    uint32_t w = 0;
    for (char16_t c : letters) {
        switch (c) {
        case u'S': w |= kTypeString; break;
        case u'F': w |= kTypeReal; break;
        case u'B': w |= kTypeDiscrete; break;
        case u'L': w |= kTypeInteger; break;
        case u'V': w |= kTypeByRef; break;
        case u'X': w |= kTypeFree; break;
        default: break;  // N and anything else add nothing
        }
    }
    return w;
}

// Linear search by exact name; with duplicate names the first loaded entry wins, and -1 means not
// found.
int TRuntimeFuncMgr::IndexOf(UStringView name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name) return int(i);
    return -1;
}

bool TRuntimeFuncMgr::LoadFromArchive(nd::CNdObjAr& ar) {
    static const char16_t* const kParamKeys[kMaxFuncParams] = {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6"};
    // Numbering must be gapless: with Group1 and Group3 present, only Group1 is read, and the same
    // holds for Fun nodes inside a group.
    for (int g = 1;; ++g) {
        const UString group = u"Group" + IntToText(g);
        if (!ar.HasNode(group)) break;
        ar.EnterNode(group);
        for (int f = 1;; ++f) {
            const UString fun = u"Fun" + IntToText(f);
            if (!ar.HasNode(fun)) break;
            ar.EnterNode(fun);
            TFunPropItem item;
            item.Name = ar.ReadString(u"Name", u"");
            // Entries with an empty name or a leading '!' are skipped, yet the node is still left
            // below so the enter/leave pairs stay balanced.
            if (!item.Name.empty() && item.Name[0] != u'!') {
                item.RetType = TypeWordFromLetters(ar.ReadString(u"Ret", u""));
                int32_t cnt = ar.ReadInt(u"Cnt", 0);
                if (cnt < 0 || cnt > kMaxFuncParams) {
                    // Only six parameter slots exist; a larger count would make the call
                    // check read past them.
                    const int32_t clamped = cnt < 0 ? 0 : kMaxFuncParams;
                    // For example, a count of -2 is treated as 0 and a count of 9 as 6, with a
                    // warning naming the function.
                    ReportWarning(u"系统函数" + item.Name + u"的参数个数" + IntToText(cnt) + u"超出范围0~6，按" +
                                  IntToText(clamped) + u"处理");
                    cnt = clamped;
                }
                item.ParamCount = cnt;
                // A missing Pn key reads as "" and so gives type word 0.
                for (int p = 0; p < cnt; ++p) item.ParamTypes[p] = TypeWordFromLetters(ar.ReadString(kParamKeys[p], u""));
                items_.push_back(std::move(item));
            }
            ar.LeaveNode();
        }
        ar.LeaveNode();
    }
    // Always succeeds once called; entries are appended to items_, so loading twice duplicates
    // them.
    return true;
}

bool TRuntimeFuncMgr::LoadFromFile(const std::string& path) {
    auto ar = OpenObjArForRead(FromUtf8(path), ObjArXml);
    // An archive that cannot be opened gives false and leaves items_ as it was.
    if (!ar) return false;
    return LoadFromArchive(*ar);
}

std::string CatalogueFilePath(const std::string& appDir) { return JoinPath(appDir, "IDATA/FUNCDEF.xml"); }

}  // namespace nd::script
