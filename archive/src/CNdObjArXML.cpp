#include "nd/CNdObjArXML.h"

#include "nd/files.h"

namespace nd {

CNdObjArXML::CNdObjArXML() = default;
CNdObjArXML::~CNdObjArXML() = default;

bool CNdObjArXML::Open(const UString& path, bool write) {
    path_ = path;
    storing_ = write;
    phantom_ = 0;
    if (write) {
        cur_ = doc_.Reset(kRootName);
        open_ = true;
        return true;
    }
    std::string err;
    if (!doc_.Load(PathFromU(path), &err)) {
        open_ = false;
        cur_ = {};
        throw ArchiveError(err);
    }
    cur_ = doc_.Root();
    open_ = true;
    return true;
}

bool CNdObjArXML::OpenBuffer(const void* data, size_t size, std::string* err) {
    storing_ = false;
    phantom_ = 0;
    open_ = doc_.LoadBuffer(data, size, err);
    cur_ = open_ ? doc_.Root() : xml::Element();
    return open_;
}

bool CNdObjArXML::Close() {
    if (storing_ && open_) {
        open_ = false;
        std::string err;
        if (!doc_.Save(PathFromU(path_), &err)) throw ArchiveError("cannot write " + ToUtf8(path_) + ": " + err);
    }
    open_ = false;
    return true;
}

bool CNdObjArXML::EnterNode(UStringView name) {
    if (storing_) {
        cur_ = cur_.AppendChild(name);
        return bool(cur_);
    }
    if (phantom_ > 0 || !cur_) {
        ++phantom_;
        return false;
    }
    const xml::Element child = cur_.FirstChild(name);
    if (!child) {
        ++phantom_;
        return false;
    }
    cur_ = child;
    return true;
}

bool CNdObjArXML::LeaveNode() {
    if (!storing_ && phantom_ > 0) {
        --phantom_;
        return true;
    }
    const xml::Element parent = cur_.Parent();
    if (!parent) return false;  // the root has no parent
    cur_ = parent;
    return true;
}

UString CNdObjArXML::ReadString(UStringView key, UStringView def) {
    if (phantom_ > 0 || !cur_) return UString(def);
    auto v = cur_.Attr(key);
    UString s = v ? std::move(*v) : UString(def);
    if (s.find(u'\n') != UString::npos && s.find(u'\r') == UString::npos) s = ReplaceAll(s, u"\n", u"\r\n");
    return s;
}

void CNdObjArXML::WriteString(UStringView key, UStringView value) {
    if (storing_ && cur_) cur_.SetAttr(key, value);
}

bool CNdObjArXML::HasNode(UStringView name) {
    if (phantom_ > 0 || !cur_) return false;
    return bool(cur_.FirstChild(name));
}

void CNdObjArXML::CopyTreeTo(CNdObjAr& target) {
    if (!cur_) return;
    for (auto a = cur_.FirstAttribute(); a; a = a.Next()) target.WriteString(a.Name(), a.Value());
    for (xml::Element child = cur_.FirstChild(); child; child = child.NextSibling()) {
        const UString name = child.Name();
        target.EnterNode(name);
        const xml::Element saved = cur_;
        cur_ = child;
        CopyTreeTo(target);
        cur_ = saved;
        target.LeaveNode();
    }
}

}  // namespace nd
