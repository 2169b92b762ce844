/*
 * Reads an XML object archive through a cursor element that EnterNode moves down and LeaveNode
 * moves back up, with strings and integers read from the current element's attributes. EnterNode
 * on a missing child leaves the cursor in place but records that, so the matching LeaveNode does
 * not move up; calls must therefore come in pairs. OpenXmlObjArForRead returns null silently for a
 * missing file and reports an error for one it cannot load.
 */
#include "nd/script/obj_ar_reader.h"

#include <vector>

#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/xml.h"

namespace nd::script {

namespace {

class XmlObjArReader final : public ObjArReader {
public:
    bool Open(const std::string& path) {
        if (!doc_.Load(path)) return false;
        cur_ = doc_.Root();
        return bool(cur_);
    }
    void EnterNode(UStringView name) override {
        auto c = cur_.FirstChild(name);
        // One record per EnterNode lets LeaveNode undo exactly what that call did.
        entered_.push_back(bool(c));
        if (c) cur_ = c;
    }
    void LeaveNode() override {
        // Extra LeaveNode calls beyond the entered depth do nothing.
        if (entered_.empty()) return;
        const bool moved = entered_.back();
        entered_.pop_back();
        if (moved) cur_ = cur_.Parent();
    }
    bool HasNode(UStringView name) const override { return bool(cur_.FirstChild(name)); }
    UString ReadString(UStringView key, UStringView def) const override {
        auto v = cur_.Attr(key);
        if (!v) return UString(def);
        // Stored line feeds read back as CR LF, as every archive text does.
        if (v->find(u'\n') != UString::npos && v->find(u'\r') == UString::npos) return ReplaceAll(*v, u"\n", u"\r\n");
        return *v;
    }
    int32_t ReadInt(UStringView key, int32_t def) const override {
        auto v = cur_.Attr(key);
        if (!v) return def;
        // Text that is not a number, such as "abc", gives def as well.
        return TextToInt(*v).value_or(def);
    }

private:
    xml::Document doc_;
    xml::Element cur_;
    std::vector<bool> entered_;  // per EnterNode: whether it moved to a child
};

}  // namespace

std::unique_ptr<ObjArReader> OpenXmlObjArForRead(const std::string& path) {
    // A missing file returns null without any report.
    if (!FileExists(path)) return nullptr;
    auto ar = std::make_unique<XmlObjArReader>();
    if (!ar->Open(*ResolveExisting(path))) {
        ReportError(u"文件错误:[" + FromUtf8(path) + u"]");
        return nullptr;
    }
    return ar;
}

}  // namespace nd::script
