#include "nd/CNdObjArXML.h"

#include <cstring>

#include "nd/files.h"
#include "nd/numtext.h"

#include "FirstOfName.h"

namespace nd {

struct CNdObjArXML::ChildIndex {
    std::vector<xml::Element> children;
    FirstOfName byName;
};

namespace {

// A NUL-terminated UTF-8 name equals a name given in UTF-16, as its UTF-8 form would:
// ASCII unit by unit, without converting or measuring either, anything else through
// UTF-8. An attribute key stops at a NUL unit, as a C string does; an element's name
// holds none, so a NUL inside the name asked for never matches one.
enum class Nul { Ends, NeverMatches };

[[gnu::noinline]] bool SameBeyondAscii(const char* utf8, UStringView name, Nul nul) {
    return std::string_view(utf8) == ToUtf8(nul == Nul::Ends ? name.substr(0, name.find(u'\0')) : name);
}

inline bool SameUtf8(const char* utf8, UStringView name, Nul nul) {
    size_t i = 0;
    for (; i < name.size(); ++i) {
        const char16_t k = name[i];
        if (k == 0 && nul == Nul::Ends) break;
        if (k >= 0x80) return SameBeyondAscii(utf8, name, nul);
        if (k == 0 || static_cast<unsigned char>(utf8[i]) != k) return false;
    }
    return utf8[i] == 0;
}

bool NameIs(const char* utf8, UStringView key) { return SameUtf8(utf8, key, Nul::Ends); }
bool SameName(const char* utf8, UStringView name) { return SameUtf8(utf8, name, Nul::NeverMatches); }

}  // namespace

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
    lastIndex_ = nullptr;
    entered_.clear();
    nextChild_ = 0;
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
    lastIndex_ = nullptr;
    entered_.clear();
    nextChild_ = 0;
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
    const auto [child, pos] = FindChild(name);
    if (!child) {
        ++phantom_;
        return false;
    }
    entered_.push_back(pos);
    SetCurrent(child);
    nextChild_ = 0;
    return true;
}

std::pair<xml::Element, uint32_t> CNdObjArXML::FindChild(UStringView name) {
    auto lookUp = [&](const ChildIndex& index) -> std::pair<xml::Element, uint32_t> {
        auto nameOf = [&](uint32_t i) { return std::string_view(index.children[i].NameUtf8()); };
        uint32_t pos = nextChild_;
        if (pos >= index.children.size() || !SameName(index.children[pos].NameUtf8(), name) ||
            index.byName.Shadowed(pos))
            pos = index.byName.Find(ToUtf8(name), nameOf);
        if (pos == FirstOfName::kNone) return {xml::Element(), kNone};
        return {index.children[pos], pos};
    };
    if (lastIndex_ && lastIndexId_ == cur_.Id()) return lookUp(*lastIndex_);
    const auto cached = childIndex_.find(cur_.Id());
    if (cached != childIndex_.end()) {
        lastIndexId_ = cur_.Id();
        lastIndex_ = cached->second.get();
        return lookUp(*lastIndex_);
    }
    const std::string n = ToUtf8(name);
    constexpr uint32_t kLinear = 16;
    uint32_t seen = 0;
    for (xml::Element c = cur_.FirstChild(); c; c = c.NextSibling()) {
        if (n == c.NameUtf8()) return {c, seen};
        if (++seen == kLinear) {
            auto& index = childIndex_[cur_.Id()];
            index = std::make_unique<ChildIndex>();
            for (xml::Element d = cur_.FirstChild(); d; d = d.NextSibling()) index->children.push_back(d);
            index->byName.Build(uint32_t(index->children.size()),
                                [&](uint32_t i) { return std::string_view(index->children[i].NameUtf8()); });
            lastIndexId_ = cur_.Id();
            lastIndex_ = index.get();
            return lookUp(*index);
        }
    }
    return {xml::Element(), kNone};
}

bool CNdObjArXML::LeaveNode() {
    if (!storing_ && phantom_ > 0) {
        --phantom_;
        return true;
    }
    const xml::Element parent = cur_.Parent();
    if (!parent) return false;  // the root has no parent
    SetCurrent(parent);
    if (!storing_ && !entered_.empty()) {
        nextChild_ = entered_.back() + 1;
        entered_.pop_back();
    }
    return true;
}

// The attribute after the one read last and that one first: values are read in the
// order written. A loaded element holds each name once, so the order of the tries
// cannot change which attribute is found.
xml::Attribute CNdObjArXML::FindAttr(UStringView key) {
    if (lastAttr_) {
        const xml::Attribute next = lastAttr_.Next();
        if (next && NameIs(next.NameUtf8(), key)) return next;
        if (NameIs(lastAttr_.NameUtf8(), key)) return lastAttr_;
    }
    for (xml::Attribute a = cur_.FirstAttribute(); a; a = a.Next())
        if (NameIs(a.NameUtf8(), key)) return a;
    return {};
}

namespace {

UString WithCrLf(UString s) {
    if (s.find(u'\n') != UString::npos && s.find(u'\r') == UString::npos) s = ReplaceAll(s, u"\n", u"\r\n");
    return s;
}

}  // namespace

UString CNdObjArXML::ValueOf(xml::Attribute a) {
    lastAttr_ = a;
    const char* v = a.ValueUtf8();
    // Most values hold no line break and need no second look.
    if (!std::strchr(v, '\n')) return FromUtf8(v);
    return WithCrLf(FromUtf8(v));
}

UString CNdObjArXML::ReadString(UStringView key, UStringView def) {
    if (phantom_ > 0 || !cur_) return UString(def);
    const xml::Attribute a = FindAttr(key);
    return a ? ValueOf(a) : WithCrLf(UString(def));
}

// A value present is parsed as it stands; an absent one gives the default as the base
// does, through its text.
int CNdObjArXML::ReadInt(UStringView key, int def) {
    const xml::Attribute a = phantom_ > 0 || !cur_ ? xml::Attribute() : FindAttr(key);
    if (!a) return CNdObjAr::ReadInt(key, def);
    // Numbers are parsed from the UTF-8 value itself: the same result as through its
    // UTF-16 text (blanks, line breaks and characters beyond ASCII fail alike).
    lastAttr_ = a;
    return TextToIntUtf8(a.ValueUtf8()).value_or(def);
}

double CNdObjArXML::ReadFloat(UStringView key, double def) {
    const xml::Attribute a = phantom_ > 0 || !cur_ ? xml::Attribute() : FindAttr(key);
    if (!a) return CNdObjAr::ReadFloat(key, def);
    lastAttr_ = a;
    return TextToFloatUtf8(a.ValueUtf8()).value_or(def);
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
    return bool(FindChild(name).first);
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
