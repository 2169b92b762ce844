// Our XML layer over pugixml: UTF-16 text at the interface, documents saved as
// UTF-16LE with a byte-order mark, no DTD processing and no entity expansion.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace nd::xml {

class Element;

class Attribute {
public:
    Attribute() = default;
    explicit operator bool() const { return a_ != nullptr; }
    UString Name() const;
    UString Value() const;
    const char* NameUtf8() const;
    const char* ValueUtf8() const;
    void SetValueUtf8(const char* value);
    Attribute Next() const;

private:
    friend class Element;
    explicit Attribute(pugi::xml_attribute_struct* a) : a_(a) {}
    pugi::xml_attribute_struct* a_ = nullptr;
};

// A handle on an element of a Document; a null handle answers every query empty.
class Element {
public:
    Element() = default;
    explicit operator bool() const { return n_ != nullptr; }
    bool operator==(const Element& o) const { return n_ == o.n_; }

    UString Name() const;
    // Names as UTF-8, for fast comparisons against names converted once.
    const char* NameUtf8() const;

    std::optional<UString> Attr(UStringView name) const;
    UString AttrOr(UStringView name, UStringView def) const;
    const char* AttrUtf8(const char* name) const;  // null when absent
    void SetAttr(UStringView name, UStringView value);
    void SetAttrUtf8(const char* name, const char* value);
    Attribute FirstAttribute() const;
    // The attribute of that name; `hint` and the one after it are tried first, so
    // reading attributes in document order costs one comparison each.
    Attribute FindAttrUtf8(const char* name, Attribute hint = {}) const;
    // Appends without looking for an attribute of the same name (the caller knows).
    Attribute AppendAttrUtf8(const char* name, const char* value);
    // Identity of the element, for caches keyed by element.
    const void* Id() const { return n_; }

    Element Parent() const;
    Element FirstChild() const;                  // first element child
    Element FirstChild(UStringView name) const;  // first element child of that name
    Element FirstChildUtf8(const char* name) const;
    Element NextSibling() const;                 // next element sibling
    Element NextSibling(UStringView name) const;
    std::vector<Element> Children() const;
    Element AppendChild(UStringView name);

    // The text content of the element.
    UString Text() const;
    void SetText(UStringView text);

private:
    friend class Document;
    explicit Element(pugi::xml_node_struct* n) : n_(n) {}
    pugi::xml_node_struct* n_ = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses a file (encoding by byte-order mark or declaration). On failure returns
    // false with a message naming the file and the offset of the error.
    bool Load(std::string_view path, std::string* err = nullptr);
    bool LoadBuffer(const void* data, size_t size, std::string* err = nullptr);

    // Saves with the declaration version "1.0" encoding "UTF-16", as UTF-16LE with a
    // byte-order mark. CR, LF and TAB inside attribute values become character
    // references, so multi-line values survive a round trip.
    bool Save(std::string_view path, std::string* err = nullptr) const;
    std::string SaveToString() const;  // the UTF-16LE bytes Save writes

    // Starts an empty document with the declaration and a document element.
    Element Reset(UStringView rootName);
    Element Root() const;

private:
    std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace nd::xml
