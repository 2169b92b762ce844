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
        SetCurrent(doc_.Reset(kRootName));
        open_ = true;
        return true;
    }
    std::string err;
    childIndex_.clear();
    if (!doc_.Load(PathFromU(path), &err)) {
        open_ = false;
        SetCurrent({});
        throw ArchiveError(err);
    }
    SetCurrent(doc_.Root());
    open_ = true;
    return true;
}

bool CNdObjArXML::OpenBuffer(const void* data, size_t size, std::string* err) {
    storing_ = false;
    phantom_ = 0;
    childIndex_.clear();
    open_ = doc_.LoadBuffer(data, size, err);
    SetCurrent(open_ ? doc_.Root() : xml::Element());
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
        SetCurrent(cur_.AppendChild(name));
        return bool(cur_);
    }
    if (phantom_ > 0 || !cur_) {
        ++phantom_;
        return false;
    }
    const xml::Element child = FindChild(name);
    if (!child) {
        ++phantom_;
        return false;
    }
    SetCurrent(child);
    return true;
}

xml::Element CNdObjArXML::FindChild(UStringView name) {
    const std::string n = ToUtf8(name);
    const auto cached = childIndex_.find(cur_.Id());
    if (cached != childIndex_.end()) {
        const auto it = cached->second.find(n);
        return it == cached->second.end() ? xml::Element() : it->second;
    }
    constexpr int kLinear = 16;
    int seen = 0;
    for (xml::Element c = cur_.FirstChild(); c; c = c.NextSibling()) {
        if (n == c.NameUtf8()) return c;
        if (++seen == kLinear && !storing_) {
            auto& index = childIndex_[cur_.Id()];
            for (xml::Element d = cur_.FirstChild(); d; d = d.NextSibling()) index.emplace(d.NameUtf8(), d);
            const auto it = index.find(n);
            return it == index.end() ? xml::Element() : it->second;
        }
    }
    return {};
}

bool CNdObjArXML::LeaveNode() {
    if (!storing_ && phantom_ > 0) {
        --phantom_;
        return true;
    }
    const xml::Element parent = cur_.Parent();
    if (!parent) return false;  // the root has no parent
    SetCurrent(parent);
    return true;
}

UString CNdObjArXML::ReadString(UStringView key, UStringView def) {
    if (phantom_ > 0 || !cur_) return UString(def);
    const xml::Attribute a = cur_.FindAttrUtf8(ToUtf8(key).c_str(), lastAttr_);
    UString s;
    if (a) {
        lastAttr_ = a;
        s = FromUtf8(a.ValueUtf8());
    } else {
        s = UString(def);
    }
    if (s.find(u'\n') != UString::npos && s.find(u'\r') == UString::npos) s = ReplaceAll(s, u"\n", u"\r\n");
    return s;
}

void CNdObjArXML::WriteString(UStringView key, UStringView value) {
    if (!storing_ || !cur_) return;
    const std::string k = ToUtf8(key), v = ToUtf8(value);
    if (!writtenIndexed_) {
        constexpr int kLinear = 16;
        int n = 0;
        for (auto a = cur_.FirstAttribute(); a; a = a.Next()) ++n;
        if (n < kLinear) {
            cur_.SetAttrUtf8(k.c_str(), v.c_str());
            return;
        }
        for (auto a = cur_.FirstAttribute(); a; a = a.Next()) writtenKeys_.emplace(a.NameUtf8(), a);
        writtenIndexed_ = true;
    }
    const auto it = writtenKeys_.find(k);
    if (it != writtenKeys_.end()) {
        it->second.SetValueUtf8(v.c_str());
        return;
    }
    writtenKeys_.emplace(k, cur_.AppendAttrUtf8(k.c_str(), v.c_str()));
}

bool CNdObjArXML::HasNode(UStringView name) {
    if (phantom_ > 0 || !cur_) return false;
    if (storing_) return bool(cur_.FirstChild(name));
    return bool(FindChild(name));
}

void CNdObjArXML::CopyTreeTo(CNdObjAr& target) {
    if (!cur_) return;
    for (auto a = cur_.FirstAttribute(); a; a = a.Next()) target.WriteString(a.Name(), a.Value());
    for (xml::Element child = cur_.FirstChild(); child; child = child.NextSibling()) {
        const UString name = child.Name();
        target.EnterNode(name);
        const xml::Element saved = cur_;
        SetCurrent(child);
        CopyTreeTo(target);
        SetCurrent(saved);
        target.LeaveNode();
    }
}

}  // namespace nd
