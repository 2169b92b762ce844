/*
 * Wraps pugixml so that Element and Attribute are thin handles holding raw pugixml node and
 * attribute pointers, while the tree itself is owned by the Document's pugi::xml_document; a
 * handle stops being usable once Reset or a later load frees that tree. Names and values cross the
 * interface as UTF-16 and are converted to and from UTF-8 on each call, or passed straight through
 * by the Utf8 variants. Loading parses with DOCTYPE off, then runs a second pass that refuses
 * several top-level elements and repeated attributes. Any failed load leaves the document empty.
 * Saving serialises to UTF-8, puts its own UTF-16 declaration in front, and re-encodes the whole
 * text as UTF-16LE with a byte-order mark.
 */
#include "nd/xml.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

#include "nd/codepage.h"
#include "nd/files.h"

namespace nd::xml {

namespace {

// Standard escapes and character references only: no DOCTYPE node, no custom entities
// (pugixml never expands them), end-of-line normalisation as XML requires.
constexpr unsigned kParse = pugi::parse_default & ~pugi::parse_doctype;

// A null pointer gives an empty pugixml node, whose queries return empty names and values, so the
// one-line accessors below need no null check of their own.
pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

std::string U8(UStringView s) { return ToUtf8(s); }

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

// pugixml accepts a few things XML does not: several top-level elements and an
// attribute given twice. Both are refused here.
bool WellFormedBeyondParser(const pugi::xml_document& doc, std::string* err) {
    // Counts element nodes among the document's top-level children. Comments and processing
    // instructions may sit beside the root and are not counted. LoadBuffer has already refused a
    // document with no element, so zero does not reach this check from there.
    int roots = 0;
    for (auto n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) ++roots;
    if (roots != 1) {
        if (err) *err = "more than one document element";
        return false;
    }
    // Walks the tree with an explicit stack instead of recursion, so a deeply nested document
    // cannot exhaust the call stack.
    std::vector<pugi::xml_node> stack{doc.document_element()};
    std::vector<const char*> names;
    auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    auto same = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
    while (!stack.empty()) {
        const auto n = stack.back();
        stack.pop_back();
        names.clear();
        for (auto a = n.first_attribute(); a; a = a.next_attribute()) names.push_back(a.name());
        // Few attributes: a name is compared with the earlier ones only when one of them
        // began with the same byte (most names differ there), no allocation; many: sorted.
        const char* twice = nullptr;
        if (names.size() <= 16) {
            // A 256-bit set of the first bytes seen so far, in four 64-bit words: c >> 6 picks the
            // word and c & 63 the bit. For example 'i' (105) is word 1, bit 41.
            uint64_t firstBytes[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < names.size() && !twice; ++i) {
                const auto c = static_cast<unsigned char>(names[i][0]);
                const uint64_t bit = uint64_t(1) << (c & 63);
                if (firstBytes[c >> 6] & bit) {
                    for (size_t j = 0; j < i; ++j)
                        if (names[i][0] == names[j][0] && same(names[i], names[j])) {
                            twice = names[i];
                            break;
                        }
                }
                firstBytes[c >> 6] |= bit;
            }
        } else {
            // Sorted by strcmp, any two equal names end up next to each other, so one
            // adjacent_find finds a repeat in O(n log n).
            std::sort(names.begin(), names.end(), less);
            const auto it = std::adjacent_find(names.begin(), names.end(), same);
            if (it != names.end()) twice = *it;
        }
        if (twice) {
            if (err) *err = std::string("attribute given twice: ") + twice;
            return false;
        }
        for (auto c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
    }
    return true;
}

}  // namespace

UString Attribute::Name() const { return FromUtf8(pugi::xml_attribute(a_).name()); }
UString Attribute::Value() const { return FromUtf8(pugi::xml_attribute(a_).value()); }
const char* Attribute::NameUtf8() const { return pugi::xml_attribute(a_).name(); }
const char* Attribute::ValueUtf8() const { return pugi::xml_attribute(a_).value(); }
void Attribute::SetValueUtf8(const char* value) { pugi::xml_attribute(a_).set_value(value); }
// On a null handle pugixml's next_attribute yields an empty attribute, so Next also returns a null
// Attribute.
Attribute Attribute::Next() const { return Attribute(pugi::xml_attribute(a_).next_attribute().internal_object()); }

UString Element::Name() const { return FromUtf8(N(n_).name()); }
const char* Element::NameUtf8() const { return N(n_).name(); }

// The optional keeps an absent attribute apart from one whose value is empty.
std::optional<UString> Element::Attr(UStringView name) const {
    if (!n_) return std::nullopt;
    const auto a = N(n_).attribute(U8(name).c_str());
    if (!a) return std::nullopt;
    return FromUtf8(a.value());
}

UString Element::AttrOr(UStringView name, UStringView def) const {
    auto v = Attr(name);
    return v ? *v : UString(def);
}

const char* Element::AttrUtf8(const char* name) const {
    if (!n_) return nullptr;
    const auto a = N(n_).attribute(name);
    return a ? a.value() : nullptr;
}

// The temporary UTF-8 strings live until the end of the full expression, so both c_str pointers
// stay valid for the whole call.
void Element::SetAttr(UStringView name, UStringView value) { SetAttrUtf8(U8(name).c_str(), U8(value).c_str()); }

Attribute Element::AppendAttrUtf8(const char* name, const char* value) {
    if (!n_) return {};
    auto a = N(n_).append_attribute(name);
    a.set_value(value);
    return Attribute(a.internal_object());
}

// Overwrites the first attribute of that name, or appends one when none exists, so calling it
// again never adds a second attribute.
void Element::SetAttrUtf8(const char* name, const char* value) {
    if (!n_) return;
    auto node = N(n_);
    auto a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value);
}

Attribute Element::FirstAttribute() const {
    return n_ ? Attribute(N(n_).first_attribute().internal_object()) : Attribute();
}

// Example: reading attributes a, b, c in document order and passing each result as the next hint,
// the search for b finds hint a, misses it, then matches a's successor. Only when both tries miss
// does it fall back to pugixml's linear search.
Attribute Element::FindAttrUtf8(const char* name, Attribute hint) const {
    if (!n_) return {};
    if (hint) {
        const pugi::xml_attribute h(hint.a_);
        if (std::strcmp(h.name(), name) == 0) return hint;
        const auto next = h.next_attribute();
        if (next && std::strcmp(next.name(), name) == 0) return Attribute(next.internal_object());
    }
    return Attribute(N(n_).attribute(name).internal_object());
}

// The root's parent is pugixml's document node, which is not an element, so Root().Parent() is
// null.
Element Element::Parent() const {
    if (!n_) return {};
    const auto p = N(n_).parent();
    return p.type() == pugi::node_element ? Element(p.internal_object()) : Element();
}

// Skips text, comment and processing-instruction siblings. It returns an empty node when no
// element follows.
static pugi::xml_node NextElement(pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

Element Element::FirstChild() const {
    return n_ ? Element(NextElement(N(n_).first_child()).internal_object()) : Element();
}

Element Element::FirstChildUtf8(const char* name) const {
    return n_ ? Element(N(n_).child(name).internal_object()) : Element();
}

Element Element::FirstChild(UStringView name) const { return FirstChildUtf8(U8(name).c_str()); }

Element Element::NextSibling() const {
    return n_ ? Element(NextElement(N(n_).next_sibling()).internal_object()) : Element();
}

Element Element::NextSibling(UStringView name) const {
    return n_ ? Element(N(n_).next_sibling(U8(name).c_str()).internal_object()) : Element();
}

std::vector<Element> Element::Children() const {
    std::vector<Element> r;
    for (Element c = FirstChild(); c; c = c.NextSibling()) r.push_back(c);
    return r;
}

Element Element::AppendChild(UStringView name) {
    if (!n_) return {};
    return Element(N(n_).append_child(U8(name).c_str()).internal_object());
}

// pugixml's text() reads the element's first text or CDATA child. An element without one, like a
// null handle, gives an empty string.
UString Element::Text() const { return n_ ? FromUtf8(N(n_).text().get()) : UString(); }

void Element::SetText(UStringView text) {
    if (n_) N(n_).text().set(U8(text).c_str());
}

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;

// The offset pugixml reports is a byte position in the buffer as given, before any conversion of
// its encoding.
bool Document::LoadBuffer(const void* data, size_t size, std::string* err) {
    const auto r = doc_->load_buffer(data, size, kParse, pugi::encoding_auto);
    if (!r) {
        if (err) *err = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        // Resetting on every failure path leaves an empty document behind, so Root() returns a
        // null Element rather than a half-checked tree.
        doc_->reset();
        return false;
    }
    if (!doc_->document_element()) {
        if (err) *err = "no document element";
        doc_->reset();
        return false;
    }
    if (!WellFormedBeyondParser(*doc_, err)) {
        doc_->reset();
        return false;
    }
    return true;
}

// The file is read whole first, so a read error and a parse error both come back through err; only
// the parse error is prefixed with the path.
bool Document::Load(std::string_view path, std::string* err) {
    FileBytes bytes;
    std::string e;
    if (!ReadWholeFile(path, bytes, &e)) {
        if (err) *err = e;
        return false;
    }
    if (!LoadBuffer(bytes.data(), bytes.size(), &e)) {
        if (err) *err = std::string(path) + ": " + e;
        return false;
    }
    return true;
}

std::string Document::SaveToString() const {
    // pugixml writes CR, LF and TAB inside attribute values as character references.
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    StringWriter w(utf8);
    // The tree is indented with two spaces per level.
    doc_->save(w, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    // The UTF-8 text, declaration included, is turned back into UTF-16 and then into little-endian
    // bytes behind a byte-order mark.
    return EncodeUtf16LeBom(FromUtf8(utf8));
}

bool Document::Save(std::string_view path, std::string* err) const {
    const std::string bytes = SaveToString();
    return WriteWholeFile(path, bytes.data(), bytes.size(), err);
}

// The old tree is freed before the new root is appended, so earlier handles must not be used
// afterwards. The declaration is not a node of the tree; SaveToString adds it.
Element Document::Reset(UStringView rootName) {
    doc_->reset();
    return Element(doc_->append_child(U8(rootName).c_str()).internal_object());
}

// Returns a null Element when the document is empty, for example after a failed load.
Element Document::Root() const { return Element(doc_->document_element().internal_object()); }

}  // namespace nd::xml
