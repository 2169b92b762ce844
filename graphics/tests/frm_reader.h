// A reader of compiled pictures written from the runtime's side of the format, field by field,
// independent of the model's own Serialize: what the runtime would make of the writer's bytes.
// Where the two sides' descriptions differ the writer holds: a button has twelve 32-bit
// fields after its font, point counts are signed 16-bit, library variable names are MFC strings.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace ndtest {

// One decoded object. Each field value is widened to int64_t, so signed and unsigned reads keep
// their values. Texts and children are appended in the order they are read, so a test finds a
// given string or child by its position.
struct RtObject {
    std::string cls;
    std::map<std::string, int64_t> f;  // named fields
    std::vector<std::pair<int, int>> points;
    std::vector<nd::UString> texts;    // name, expressions, variable names
    std::vector<RtObject> children;    // links, elements, saved rectangles
};

// Reads objects one after another from a byte vector that it holds by reference, so the vector
// must outlive the reader. Class names met earlier in the stream stay known to later objects,
// including nested ones.
class FrmReader {
public:
    explicit FrmReader(const std::vector<uint8_t>& b) : b_(b) {}
    bool AtEnd() const { return pos_ == b_.size(); }

    // A tag of 0xFFFF brings a new class: a schema word that must be 100, a name length, then that
    // many name bytes. A tag with the high bit set points back to an earlier class by its low 15
    // bits. Any other tag throws.
    RtObject Object() {
        const uint16_t tag = U16();
        std::string cls;
        if (tag == 0xFFFF) {
            if (U16() != 100) throw std::runtime_error("schema");
            const uint16_t n = U16();
            cls.assign(reinterpret_cast<const char*>(Take(n)), n);
            classes_[++count_] = cls;
        } else if (tag & 0x8000) {
            auto it = classes_.find(tag & 0x7FFF);
            if (it == classes_.end()) throw std::runtime_error("class index");
            cls = it->second;
        } else {
            throw std::runtime_error("object tag");
        }
        ++count_;
        RtObject o;
        o.cls = cls;
        // Decodes the object's body before returning, so nested objects advance the same position
        // and the same class count.
        Record(o);
        return o;
    }

private:
    // Rectangles and links have bodies of their own. Every other class starts with the control
    // header and then its own tail. An unknown class throws rather than reading on out of step.
    void Record(RtObject& o) {
        const std::string& c = o.cls;
        if (c == "CBaseRect") return Rect(o);
        if (IsLink(c)) return Link(o);
        Control(o);
        if (c == "CNdRndRect") {
            // The comma operator sequences the two reads, so RndW always takes the first word and
            // RndH the second.
            o.f["RndW"] = I16(), o.f["RndH"] = I16();
        } else if (c == "CNdGraphic") {
            o.f["RndW"] = I16(), o.f["RndH"] = I16(), o.f["PID"] = I32();
        } else if (c == "CNdPie") {
            for (const char* k : {"StartX", "StartY", "EndX", "EndY", "isArc"}) o.f[k] = I16();
        } else if (c == "CNdPoly" || c == "CNdCurve" || c == "CNdPipe") {
            o.f["isLine"] = I32();
            // The count is signed. A negative count reads no points but is still stored as given.
            const int16_t n = I16();
            o.f["count"] = n;
            for (int i = 0; i < n; ++i) {
                // x is read into its own variable first, so the pair's order never depends on how
                // the initializer is evaluated.
                const int x = I16();
                o.points.push_back({x, I16()});
            }
            if (c == "CNdPipe")
                for (const char* k : {"PipeWidth", "FlowWidth", "FlowLen", "BlankLen"}) o.f[k] = I32();
        } else if (c == "CNdText") {
            Font(o, "font");
            for (const char* k : {"TextAlign", "VAlign", "WordWrap", "SID"}) o.f[k] = I32();
        } else if (c == "CNdButton") {
            Font(o, "font");
            for (const char* k : {"RndW", "RndH", "BorderWidth", "Style", "SID", "Color2", "Color3", "Color4", "PID",
                                  "PID2", "PID3", "PID4"})
                o.f[k] = I32();
        } else if (c == "CNdUnion" || c == "CNdParamUnion") {
            Children(o, I16());
        } else if (c == "CNdLibItem" || c == "CNdParamItem") {
            // Three counted groups follow in turn: child objects, saved rectangles, and variables.
            // Each variable is a type word followed by an MFC string.
            const int16_t n1 = I16();
            o.f["children"] = n1;
            Children(o, n1);
            const int16_t n2 = I16();
            o.f["rects"] = n2;
            Children(o, n2);
            const int16_t n3 = I16();
            o.f["vars"] = n3;
            for (int i = 0; i < n3; ++i) {
                o.f["VType" + std::to_string(i)] = I16();
                o.texts.push_back(CString());
            }
        } else if (c == "CNdAlarmWin" || c == "CNdEventWin") {
            TableWindow(o, c == "CNdAlarmWin");
        } else if (c == "CNdRealTrend" || c == "CNdHisTrend") {
            Trend(o, c == "CNdRealTrend");
        } else if (c == "CNdPicture") {
            Children(o, U16());
        } else if (c != "CNdControl" && c != "CNdLine" && c != "CNdEllipse") {
            throw std::runtime_error("class " + c);
        }
    }

    // The runtime keeps the spare (the editor's column count) and ends the columns at the
    // first field id -1: "shown" is how many it shows.
    void TableWindow(RtObject& o, bool alarm) {
        o.f["setting"] = I16();
        if (alarm) {
            for (const char* k : {"mode", "options", "events", "alarms", "group", "priority", "access"}) o.f[k] = U16();
        } else {
            o.f["options"] = U16();
            o.f["events"] = I16(), o.f["access"] = I16();
        }
        o.f["spare"] = I16();
        for (const char* k : {"titleBack", "gridBack", "gridLines", "selBack", "selText"}) o.f[k] = I32();
        o.f["timeFormat"] = U8();
        const int fonts = alarm ? 4 : 6, columns = alarm ? 14 : 9;
        for (int i = 0; i < fonts; ++i) Font(o, "font" + std::to_string(i));
        for (int i = 0; i < columns; ++i) o.f["width" + std::to_string(i)] = I16();
        // shown becomes the index of the first field id of -1. For example, ids 3, 5, -1, 7 give
        // 2. Every column's id is still read, so the position stays in step.
        int shown = -1;
        for (int i = 0; i < columns; ++i) {
            const int16_t id = I16();
            o.f["field" + std::to_string(i)] = id;
            if (id == -1 && shown < 0) shown = i;
        }
        o.f["shown"] = shown < 0 ? columns : shown;
    }
    // The runtime's names: the editor's horizontal major lines are its "Y major" ones.
    void Trend(RtObject& o, bool real) {
        for (const char* k : {"plotL", "plotT", "plotR", "plotB"}) o.f[k] = I32();
        o.f["arrows"] = U8();
        o.f["gridMode"] = I16(), o.f["tick"] = I16();
        for (const char* k : {"xMajor", "yMajor", "xMinor", "yMinor"}) o.f[k] = I32();
        o.f["valueLabels"] = I16(), o.f["timeLabels"] = I16();
        o.f["reserved"] = U8();
        Pen(o, "plot");
        Brush(o, "plot");
        Pen(o, "axis");
        for (const char* p : {"ymajor", "xmajor", "yminor", "xminor"}) Pen(o, p);
        Font(o, "valueFont");
        Font(o, "timeFont");
        o.f["valueMin"] = I32(), o.f["valueRange"] = I32();  // float bits
        o.f["start"] = I32(), o.f["span"] = I32();
        for (const char* k : {"timeFormat", "showTime", "showValue", "digits", "decimals", "exponent", "percent"})
            o.f[k] = U8();
        o.f["reserved16"] = I16();
        if (real) o.f["interval"] = I32();
        const uint16_t n = U16();
        o.f["curves"] = n;
        // Each curve is a pen followed by a link body that has no class tag. It is stored as a
        // child of class CNdLink, so it is not counted in count_.
        for (int i = 0; i < n; ++i) {
            Pen(o, "curve" + std::to_string(i));
            RtObject link;
            link.cls = "CNdLink";
            LinkBase(link);
            o.children.push_back(link);
        }
    }

    // rfind with position 0 tests only for a prefix, so any class starting with CAni or CEvt is
    // read as a link.
    static bool IsLink(const std::string& c) { return c.rfind("CAni", 0) == 0 || c.rfind("CEvt", 0) == 0 || c == "CNdLink" || c == "CNdEvent"; }

    void Children(RtObject& o, int n) {
        for (int i = 0; i < n; ++i) o.children.push_back(Object());
    }
    void Rect(RtObject& o) {
        // The order on disk is top, left, bottom, right, not left first.
        for (const char* k : {"top", "left", "bottom", "right"}) o.f[k] = I16();
    }
    void Pen(RtObject& o, const std::string& p) {
        o.f[p + ".width"] = I16(), o.f[p + ".style"] = I16(), o.f[p + ".color"] = I32();
    }
    void Brush(RtObject& o, const std::string& p) {
        // The brush style is unsigned, while its hatch is signed.
        o.f[p + ".style"] = U16(), o.f[p + ".color"] = I32(), o.f[p + ".hatch"] = I16();
        o.f[p + ".fstyle"] = I32(), o.f[p + ".from"] = I32(), o.f[p + ".to"] = I32();
    }
    void Font(RtObject& o, const std::string& p) {
        o.f[p + ".style"] = U8(), o.f[p + ".size"] = I16(), o.f[p + ".width"] = I16(), o.f[p + ".weight"] = I16();
        o.f[p + ".charset"] = U8();
        // The face name goes to texts, so an object with fonts has those names before or after its
        // own name, depending on the reading order in Record.
        o.texts.push_back(Short());
        o.f[p + ".color"] = I32();
    }
    void Control(RtObject& o) {
        Rect(o);
        Pen(o, "pen");
        Brush(o, "brush");
        o.texts.push_back(Short());
        // The link count comes before the mask and subkind words, but the links themselves come
        // after both.
        const int32_t links = I32();
        o.f["links"] = links;
        o.f["mask"] = U16(), o.f["subkinds"] = U16();
        Children(o, links);
    }
    void LinkBase(RtObject& o) {
        const int32_t n = I32();
        o.texts.push_back(Units(n));
        // A link body is a 32-bit unit count and the text, then a token count that must be zero.
        if (I32() != 0) throw std::runtime_error("tokens");
    }
    void Event(RtObject& o) {
        LinkBase(o);
        o.f["Group"] = I16(), o.f["SID"] = I32(), o.f["HotKey"] = I16();
    }
    void Link(RtObject& o) {
        const std::string& c = o.cls;
        // Many values are read only to move past them; their results are dropped.
        if (c == "CAniHide" || c == "CAniEnable") LinkBase(o), o.f["cond"] = U8();
        else if (c == "CAniBlink") LinkBase(o), o.f["period"] = I16();
        else if (c == "CAniHShift" || c == "CAniVShift") LinkBase(o), F64(), F64(), I16(), I16(), I16(), I16();
        else if (c == "CAniSize") LinkBase(o), I16(), F64(), F64(), U8(), U8();
        else if (c == "CAniRotate") LinkBase(o), F64(), F64(), I16(), I16(), I16(), I16();
        else if (c == "CAniFill") LinkBase(o), F64(), F64(), U8(), U8(), U8(), Brush(o, "fill");
        else if (c == "CAniNumOut") LinkBase(o), U8(), U8(), U8();
        else if (c == "CAniTextOut" || c == "CAniPipe" || c == "CNdLink") LinkBase(o);
        else if (c == "CAniDiscOut") LinkBase(o), I32(), I32();
        else if (c == "CAniMultiGraphicOut") {
            LinkBase(o);
            // The loop takes its count from a signed word. Each entry is an 8-byte value that is
            // skipped, then a picture id.
            for (int n = I16(), i = 0; i < n; ++i) F64(), o.f["PID" + std::to_string(i)] = I16();
        } else if (c == "CNdEvent") Event(o);
        else if (c == "CEvtNum") Event(o), F64(), F64();
        else if (c == "CEvtText") Event(o), U8();
        else if (c == "CEvtDisc") Event(o), I32(), I32();
        else if (c == "CEvtShift") Event(o), I32();
        else if (c == "CEvtBtn") Event(o), LinkBase(o), LinkBase(o), o.f["interval"] = I16();
        else throw std::runtime_error("link " + c);
    }

    const uint8_t* Take(size_t n) {
        // Comparing against the remaining size never overflows pos_ + n, and it keeps pos_ within
        // the vector.
        if (b_.size() - pos_ < n) throw std::runtime_error("truncated");
        const uint8_t* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        // Little-endian: bytes 34 12 give 0x1234.
        return uint16_t(p[0] | p[1] << 8);
    }
    int16_t I16() { return int16_t(U16()); }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32() { return int32_t(U32()); }
    double F64() {
        // The eight bytes are consumed but not decoded, and the result is always 0.
        Take(8);
        return 0;
    }
    nd::UString Units(int64_t n) {
        // A negative count throws; each unit is one 16-bit word.
        if (n < 0) throw std::runtime_error("length");
        nd::UString s;
        for (int64_t i = 0; i < n; ++i) s += char16_t(U16());
        return s;
    }
    nd::UString Short() { return Units(U16()); }
    // FF FE FF, then the length as a byte, or FF and a word (or a dword after FFFF).
    nd::UString CString() {
        if (U8() != 0xFF || U16() != 0xFFFE) throw std::runtime_error("not a UTF-16 CString");
        // A byte of 0xFF escapes to a word, and a word of 0xFFFF escapes to a dword. For example,
        // a length of 300 is FF 2C 01.
        int64_t n = U8();
        if (n == 0xFF) {
            n = U16();
            if (n == 0xFFFF) n = U32();
        }
        return Units(n);
    }

    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
    // Shared by class and object numbering; it only ever grows.
    uint32_t count_ = 0;
    std::map<uint32_t, std::string> classes_;
};

}  // namespace ndtest
