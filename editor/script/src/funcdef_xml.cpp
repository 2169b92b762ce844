/*
 * Builds the XML text of the function catalogue from BuiltinFunctionTable in the Group/Fun layout
 * that TRuntimeFuncMgr::LoadFromArchive reads back, numbering functions from 1 within each group.
 */
#include "nd/script/funcdef_xml.h"

#include "nd/numtext.h"
#include "nd/script/builtin_functions.h"
#include "nd/xml.h"

namespace nd::script {

std::string FuncDefXmlBytes() {
    xml::Document doc;
    xml::Element root = doc.Reset(u"XML_OBJ_STORE");
    xml::Element group;
    int groupNo = 0;
    int funNo = 0;
    for (const BuiltinFunction& f : BuiltinFunctionTable()) {
        // A new group element starts whenever the group number changes, so the table must list
        // each group's functions together; a group number that reappears later gets a second
        // element of the same name.
        if (f.group != groupNo) {
            groupNo = f.group;
            funNo = 0;
            group = root.AppendChild(u"Group" + IntToText(groupNo));
        }
        xml::Element fun = group.AppendChild(u"Fun" + IntToText(++funNo));
        fun.SetAttr(u"Name", f.name);
        fun.SetAttrUtf8("Ret", f.ret);
        fun.SetAttr(u"Cnt", IntToText(f.paramCount));
        static const char* const kParamKeys[] = {"P1", "P2", "P3", "P4", "P5", "P6"};
        // Writes one Pn attribute per declared parameter, P1 first.
        for (int p = 0; p < f.paramCount; ++p) fun.SetAttrUtf8(kParamKeys[p], f.params[p]);
    }
    return doc.SaveToString();
}

}  // namespace nd::script
