// Golden records of the point-list, text, button and composite elements: the compiled bytes
// hand-encoded field by field, and their project-file node in both encodings, the XML one
// read back through xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "compiled_test_util.h"
#include "frm_reader.h"
#include "graphic_test_util.h"
#include "nd/CAniHide.h"
#include "nd/CAniPipe.h"
#include "nd/CEvtBtn.h"
#include "nd/CNdButton.h"
#include "nd/CNdCurve.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdLine.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPipe.h"
#include "nd/CNdPoly.h"
#include "nd/CNdText.h"
#include "nd/CNdUnion.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/CompiledRecord.h"

namespace {

using ndtest::Enc;
using ndtest::Expect;

// A default control part whose brush has the given style.
void Control(Expect& e, int16_t brushStyle, int32_t links = 0) {
    // The expected control part is fixed by position: eight zero bytes, two int16 fields, a 32-bit
    // field left at 0, then the brush style, so a golden case can only vary the style and the link
    // count. The point-list cases pass 1 where isLine is 1 and 0 otherwise, although every one of
    // them is built with a default brush; the runtime reader test expects BS_Hollow in that slot
    // for open elements.
    e.Zeros(8);
    e.I16(1);
    e.I16(0);
    e.U32(0);
    e.I16(brushStyle);
    e.U32(0xFFFFFF);
    e.I16(0);
    e.I32(0);
    e.U32(0xFFFFFF);
    e.U32(0);
    e.ShortText(u"");
    // Every caller in this file leaves links at 0, so no link records follow the control part in
    // these expectations.
    e.I32(links);
    e.U16(0);
    e.U16(0);
}

// The expected font block, in the order it is written: a byte, the height (the text case also
// checks Font/@Height 14 in XML), two int16 fields, a byte, the face name as short text, and the
// colour last. The colour is a parameter because the button writes its pen colour here, not its
// font colour.
void DefaultFont(Expect& e, uint32_t colour, int16_t size = 14) {
    e.U8(0);
    e.I16(size);
    e.I16(0);
    e.I16(400);
    e.U8(1);
    e.ShortText(u"宋体");
    e.U32(colour);
}

// CArchive::WriteObject puts the class tag first, which is why every expectation begins with
// NewClass or ClassRef.
std::vector<uint8_t> Tagged(CObject& obj) {
    return ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&obj); });
}

// Each point-list case starts from a default pen and brush, so any difference in the control part
// comes from the writer and not from the element.
template <class T>
std::unique_ptr<T> Poly(std::initializer_list<NdDPoint> pts, int32_t isLine) {
    auto p = std::make_unique<T>();
    p->Points = pts;
    p->isLine = isLine;
    p->Pen = CNdPen();
    p->Brush = CNdBrush();
    return p;
}

// make builds a fresh element on each call, so each test owns its element. expect receives that
// element so a case can derive its bytes from it, as the curve case does. xml pairs an xpath
// expression with the string it must yield on the project node.
struct Golden {
    const char* name;
    std::function<std::unique_ptr<CNdControl>()> make;
    std::function<void(Expect&, CNdControl&)> expect;
    // xpath expression and its value in the XML project node
    std::vector<std::pair<std::string, std::string>> xml;
};

const Golden kGolden[] = {
    {"open polyline with a solid brush travels hollow, points rounded half away",
     [] { return Poly<CNdPoly>({{1.5, 2.4}, {-3.5, 10}}, 1); },
     [](Expect& e, CNdControl&) {
         // Coordinates are rounded half away from zero into int16: 1.5 becomes 2, 2.4 becomes 2,
         // -3.5 becomes -4 and 10 stays 10. The XML node keeps the unrounded -3.5.
         e.NewClass("CNdPoly");
         Control(e, 1);
         e.U32(1);
         e.U16(2);
         // Points are written as x,y pairs after the U16 count; isLine goes before the count as a
         // U32.
         for (int16_t v : {2, 2, -4, 10}) e.I16(v);
     },
     {{"string(/XML_OBJ_STORE/O/@PCount)", "2"}, {"string(/XML_OBJ_STORE/O/@PX1)", "-3.5"},
      {"string(/XML_OBJ_STORE/O/@isLine)", "1"}}},
    {"closed polygon keeps its brush",
     [] { return Poly<CNdPoly>({{0, 0}, {10, 0}, {5, 8}}, 0); },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdPoly");
         Control(e, 0);
         e.U32(0);
         e.U16(3);
         for (int16_t v : {0, 0, 10, 0, 5, 8}) e.I16(v);
     },
     {{"string(/XML_OBJ_STORE/O/@PY2)", "8"}}},
    {"open three-point curve at level 2 travels as its 41 flattened points",
     [] { return Poly<CNdCurve>({{0, 0}, {50, 40}, {100, 0}}, 1); },
     [](Expect& e, CNdControl& c) {
         // The expected points are taken from FlattenCurve on the same element rather than listed.
         // Only their number is pinned: three control points at CurveLevel 2 give 41 points.
         e.NewClass("CNdCurve");
         Control(e, 1);
         e.U32(1);
         const auto pts = static_cast<CNdCurve&>(c).FlattenCurve();
         // An ASSERT inside this lambda returns only from the lambda. The expectation then stays
         // short and the byte comparison in the test fails as well.
         ASSERT_EQ(pts.size(), 41u);
         e.U16(41);
         // Each flattened coordinate is cast to int16, so fractional parts are truncated here
         // rather than rounded.
         for (const nd::NdPoint& p : pts) e.I16(int16_t(p.x)), e.I16(int16_t(p.y));
     },
     {{"string(/XML_OBJ_STORE/O/@Curve)", "1"}, {"string(/XML_OBJ_STORE/O/@CurveLevel)", "2"}}},
    {"pipe carries the flow metrics it is drawn with",
     [] {
         // The record ends with four int32 metrics, and the first is the PipeWidth of 10. The
         // FlowWidth of 99 does not appear in the record; it is checked only in the XML node.
         auto p = Poly<CNdPipe>({{0, 0}, {100, 0}}, 1);
         p->PipeWidth = 10;
         p->FlowWidth = 99;
         p->isDefFlowProp = 1;
         return p;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdPipe");
         Control(e, 1);
         e.U32(1);
         e.U16(2);
         for (int16_t v : {0, 0, 100, 0}) e.I16(v);
         for (int32_t v : {10, 7, 14, 7}) e.I32(v);
     },
     {{"string(/XML_OBJ_STORE/O/@FlowWidth)", "99"}, {"string(/XML_OBJ_STORE/O/@isDefFlowProp)", "1"}}},
    {"text: font, alignments, wrap and the id's low 24 bits, no text",
     [] {
         // Text is set to "Hello", but the compiled record carries no text. The SID 0x12345678 is
         // written masked to its low 24 bits, 0x345678.
         auto t = std::make_unique<CNdText>();
         t->Text = u"Hello";
         t->TextAlign = 2;
         t->VAlign = 1;
         t->WordWrap = 1;
         t->SID = 0x12345678;
         t->Font.SetDefaults();
         t->Font.Color = 0xFF;
         return t;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdText");
         Control(e, 0);
         DefaultFont(e, 0xFF);
         // TextAlign 2, VAlign 1 and WordWrap 1, each written as an int32 in that order.
         for (int32_t v : {2, 1, 1}) e.I32(v);
         e.U32(0x345678);
     },
     {{"string(/XML_OBJ_STORE/O/@Text)", "Hello"}, {"string(/XML_OBJ_STORE/O/Font/@Height)", "14"}}},
    {"button: font in the pen's colour, then twelve 32-bit fields",
     [] {
         // The pen colour 0x00FF00 and the font colour 0x123456 differ, so the expectation shows
         // which of the two the record's font block carries.
         auto b = std::make_unique<CNdButton>();
         b->Pen.Color = 0x00FF00;
         b->Font.Color = 0x123456;
         b->RndW = 3;
         b->RndH = 4;
         b->BorderWidth = 5;
         b->Style = 1;
         b->SID = 0x01000007;
         b->Color2 = 0x10;
         b->Color3 = 0x20;
         b->Color4 = 0x30;
         b->PID = 7;
         b->PID3 = 9;
         return b;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdButton");
         // The control part is spelt out instead of calling Control, because the U32 after the two
         // int16 fields carries this button's pen colour, 0x00FF00, where Control writes 0.
         e.Zeros(8);
         e.I16(1);
         e.I16(0);
         e.U32(0x00FF00);
         e.I16(0);
         e.U32(0xFFFFFF);
         e.I16(0);
         e.I32(0);
         e.U32(0xFFFFFF);
         e.U32(0);
         e.ShortText(u"");
         e.I32(0);
         e.U16(0);
         e.U16(0);
         DefaultFont(e, 0x00FF00);
         // The order is RndW 3, RndH 4, BorderWidth 5, Style 1, then SID masked to 24 bits
         // (0x01000007 gives 7), the three colours, PID 7, -1, PID3 9, -1. The two -1 slots hold
         // fields that make does not set.
         for (int32_t v : {3, 4, 5, 1, 7, 0x10, 0x20, 0x30, 7, -1, 9, -1}) e.I32(v);
     },
     {{"string(/XML_OBJ_STORE/O/@Text)", "Button"}, {"string(/XML_OBJ_STORE/O/@PID3)", "9"},
      {"string(/XML_OBJ_STORE/O/@BorderWidth)", "5"}}},
    {"group: int16 count and its children tagged",
     [] {
         // The second child has no points. After the first CNdPoly has been tagged with its class
         // name, the second child refers back to that class with ClassRef instead of repeating it.
         // The child count is an int16.
         auto u = std::make_unique<CNdUnion>();
         u->AddChild(Poly<CNdPoly>({{1, 1}}, 0).release());
         u->AddChild(Poly<CNdPoly>({}, 0).release());
         return u;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdUnion");
         Control(e, 0);
         e.I16(2);
         e.NewClass("CNdPoly");
         Control(e, 0);
         e.U32(0);
         e.U16(1);
         e.I16(1), e.I16(1);
         e.ClassRef(3);
         Control(e, 0);
         e.U32(0);
         e.U16(0);
     },
     {{"string(/XML_OBJ_STORE/O/@Count)", "2"}, {"string(/XML_OBJ_STORE/O/OBJ0/@PCount)", "1"}}},
    {"parametrised group is written exactly as a group",
     [] {
         // None of the Param fields reach the compiled record, which is that of an empty group.
         // They appear only in the XML node.
         auto u = std::make_unique<CNdParamUnion>();
         u->Param.isMirror = 1;
         u->Param.RotAngle = 3;
         u->Param.Data.Fun = u"Valve";
         u->Param.Data.Values = {u"V1"};
         return u;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdParamUnion");
         Control(e, 0);
         e.I16(0);
     },
     {{"string(/XML_OBJ_STORE/O/@RotAngle)", "3"}, {"string(/XML_OBJ_STORE/O/Data/@Fun)", "Valve"},
      {"string(/XML_OBJ_STORE/O/Data/@P0)", "V1"}}},
    {"library element without variables ends at variable count 0",
     [] {
         // One child, then a rectangle count of 1. CBaseRect(1, 2, 3, 4) is written as 2, 1, 4, 3,
         // with each pair of constructor arguments swapped.
         auto l = std::make_unique<CNdLibItem>();
         l->Children.emplace_back(Poly<CNdPoly>({}, 0).release());
         l->Geometry.push_back(std::make_unique<CBaseRect>(1, 2, 3, 4));
         return l;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdLibItem");
         Control(e, 0);
         e.I16(1);
         e.NewClass("CNdPoly");
         Control(e, 0);
         e.U32(0);
         e.U16(0);
         e.I16(1);
         e.NewClass("CBaseRect");
         for (int16_t v : {2, 1, 4, 3}) e.I16(v);
         // The trailing int16 is the variable count; with no variables the record ends here.
         e.I16(0);
     },
     {{"string(/XML_OBJ_STORE/O/@OBJCount)", "1"}, {"string(/XML_OBJ_STORE/O/@VarCount)", "0"}}},
    {"library variable names travel as MFC strings after their type",
     [] {
         // After the child come the rectangle count 0 and the variable count 2. Each variable is
         // written as its type (int16) followed by its name as an MFC CString: 0xFF, the 0xFFFE
         // Unicode marker, a one-byte character count, then UTF-16 without a terminator.
         auto l = std::make_unique<CNdParamItem>();
         l->Children.emplace_back(Poly<CNdPoly>({}, 0).release());
         l->Vars = {{4, u"温度"}, {1, u"B"}};
         return l;
     },
     [](Expect& e, CNdControl&) {
         e.NewClass("CNdParamItem");
         Control(e, 0);
         e.I16(1);
         e.NewClass("CNdPoly");
         Control(e, 0);
         e.U32(0);
         e.U16(0);
         e.I16(0);
         e.I16(2);
         e.I16(4);
         // The name has two UTF-16 characters, so its length byte is 2.
         e.U8(0xFF), e.U16(0xFFFE), e.U8(2), e.Utf16(u"温度", false);
         e.I16(1);
         e.U8(0xFF), e.U16(0xFFFE), e.U8(1), e.Utf16(u"B", false);
     },
     {{"string(/XML_OBJ_STORE/O/@VName0)", "温度"}, {"string(/XML_OBJ_STORE/O/@VType0)", "4"},
      {"string(/XML_OBJ_STORE/O/@RECTCount)", "0"}}},
};

class ElementGolden : public ::testing::TestWithParam<Golden> {
protected:
    // Registering once per suite lets the archives turn the class names back into classes on read.
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

// stderr is merged into the output so that xmllint's complaints appear in the failure message. A
// nonzero exit status fails the current test. If popen fails, an empty string is returned, and the
// comparison against the expected value then fails.
std::string XPath(const std::string& file, const std::string& expr) {
    const std::string cmd = "xmllint --noout --xpath '" + expr + "' " + file + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        EXPECT_EQ(pclose(p), 0) << out;
    }
    // xmllint ends its result with a newline; only that one trailing newline is dropped, so the
    // result compares equal to plain values such as "2".
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_P(ElementGolden, CompiledBytes) {
    const Golden& g = GetParam();
    auto obj = g.make();
    // The dump taken before writing lets the test detect a write that changes the element, for
    // example through flattening or the pipe metrics.
    const std::string before = ndtest::Dump(*obj);
    Expect e;
    g.expect(e, *obj);
    // Comparing hex strings makes a mismatch print the bytes on both sides, not just a boolean.
    EXPECT_EQ(ndtest::Hex(Tagged(*obj)), ndtest::Hex(e.data())) << g.name;
    // Writing the record leaves the element as it was.
    EXPECT_EQ(ndtest::Dump(*obj), before) << g.name;
}

TEST_P(ElementGolden, ProjectNodeInBothEncodings) {
    const Golden& g = GetParam();
    auto obj = g.make();
    const std::string dump = ndtest::Dump(*obj);
    for (Enc enc : {Enc::Bin, Enc::Xml}) {
        // Each encoding writes the element under the key "O" and then loads it back.
        const std::string bytes = ndtest::WriteArchive(enc, [&](nd::CNdObjAr& a) { a.StoreObject(u"O", obj.get()); });
        auto r = ndtest::OpenArchive(enc, bytes);
        ASSERT_NE(r, nullptr);
        // Loading through the base CNdControl class means the stored class name alone must bring
        // back the exact derived type, which the next line checks.
        std::unique_ptr<CNdLoadStoreAble> back(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
        ASSERT_NE(back, nullptr) << g.name;
        EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, obj->GetRuntimeClass()->m_lpszClassName);
        // The encoding name in the message tells which encoding lost or altered data.
        EXPECT_EQ(ndtest::Dump(*back), dump) << g.name << " " << ndtest::EncName(enc);
    }
    // One file per case and process: the cases may run side by side.
    std::string file = ::testing::TempDir() + "element_golden_" + std::to_string(::getpid()) + "_" +
                       std::to_string(size_t(&g - kGolden)) + ".xml";
    {
        std::ofstream out(file, std::ios::binary);
        // The dump is the XML project node whose root is /XML_OBJ_STORE, so it can be written to
        // disk and queried with xmllint.
        out << dump;
    }
    // Each xpath expression yields a string, so values are compared as text, for example "-3.5".
    for (const auto& [expr, value] : g.xml) EXPECT_EQ(XPath(file, expr), value) << g.name << " " << expr;
    // The file is removed only when the test reaches this line; an ASSERT failure earlier returns
    // before the file is written.
    std::remove(file.c_str());
}

// The runtime's reader takes every record in whole and finds the values the element holds.
TEST_P(ElementGolden, TheRuntimeReaderReadsIt) {
    const Golden& g = GetParam();
    auto obj = g.make();
    const std::vector<uint8_t> bytes = Tagged(*obj);
    ndtest::FrmReader r(bytes);
    const ndtest::RtObject o = r.Object();
    // AtEnd proves the reader consumed exactly the record, with nothing left over and no read past
    // its end.
    EXPECT_TRUE(r.AtEnd()) << g.name;
    EXPECT_EQ(o.cls, obj->GetRuntimeClass()->m_lpszClassName);
    if (auto* poly = dynamic_cast<CNdPoly*>(obj.get())) {
        // Curves are compared against FlattenCurve and other point lists against IntPoints,
        // matching what the golden bytes carry.
        const auto pts = poly->Curve ? poly->FlattenCurve() : poly->IntPoints();
        ASSERT_EQ(o.points.size(), pts.size()) << g.name;
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(o.points[i], (std::pair<int, int>{pts[i].x, pts[i].y}));
        EXPECT_EQ(o.f.at("isLine"), poly->isLine);
        if (poly->isLine) {
            // An open element must read back with a hollow brush, whatever brush the element
            // itself holds.
            EXPECT_EQ(o.f.at("brush.style"), BS_Hollow);
        }
    }
    if (auto* b = dynamic_cast<CNdButton*>(obj.get())) {
        EXPECT_EQ(o.f.at("PID4"), b->PID4);
        // Both the text and the button store only the low 24 bits of the SID.
        EXPECT_EQ(o.f.at("SID"), b->SID & 0xFFFFFF);
        // The reader finds the pen colour in the font, as the button's golden bytes encode it.
        EXPECT_EQ(o.f.at("font.color"), b->Pen.Color);
    }
    if (auto* t = dynamic_cast<CNdText*>(obj.get())) {
        EXPECT_EQ(o.f.at("SID"), t->SID & 0xFFFFFF);
    }
    if (auto* u = dynamic_cast<CNdUnion*>(obj.get())) {
        EXPECT_EQ(o.children.size(), u->Children.size());
    }
    if (auto* l = dynamic_cast<CNdLibItem*>(obj.get())) {
        // The reader's texts hold one text ahead of the variable names, so names start at index 1.
        // Saved rectangles are counted among the reader's children together with the element
        // children.
        EXPECT_EQ(o.f.at("vars"), int64_t(l->Vars.size()));
        ASSERT_EQ(o.texts.size(), 1 + l->Vars.size());
        for (size_t i = 0; i < l->Vars.size(); ++i) EXPECT_EQ(o.texts[1 + i], l->Vars[i].Name);
        EXPECT_EQ(o.f.at("children") + o.f.at("rects"), int64_t(o.children.size()));
    }
}

// Every element class of the table, read back from a compiled picture, writes the same record.
TEST(ElementCompiledPicture, EveryClassLoadsBack) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    // Table order fixes the indices used below: 3 is the pipe, 4 the text and 5 the button.
    for (const Golden& g : kGolden) doc.Picture.AppendObject(g.make().release());
    auto* hide = new CAniHide;
    hide->Exp = u"a&b";
    doc.Picture.GetObject(4)->SetLink(hide);
    auto* btn = new CEvtBtn;
    btn->Down.Exp = u"x=1;";
    doc.Picture.GetObject(5)->SetLink(btn);
    doc.Picture.GetObject(3)->SetLink(new CAniPipe);
    // The document stream is taken before any reading, so the last line can compare a rewrite of
    // the loaded document byte for byte.
    const std::vector<uint8_t> bytes = nd::WriteDocStream(doc);
    // The runtime's reader takes the whole picture, links included.
    const std::vector<uint8_t> picture = Tagged(doc.Picture);
    ndtest::FrmReader reader(picture);
    const ndtest::RtObject rt = reader.Object();
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(rt.children.size(), std::size(kGolden));
    EXPECT_EQ(rt.children[4].children.at(0).cls, "CAniHide");
    EXPECT_EQ(rt.children[4].children.at(0).texts.at(0), u"a&b");
    // The button event's Down expression is the second text of its link record.
    EXPECT_EQ(rt.children[5].children.at(0).texts.at(1), u"x=1;");
    EXPECT_EQ(rt.children[3].children.at(0).cls, "CAniPipe");
    CNdPicDoc back;
    nd::ReadDocStream(bytes, back);
    ASSERT_EQ(back.Picture.GetObjectCount(), doc.Picture.GetObjectCount());
    for (int i = 0; i < doc.Picture.GetObjectCount(); ++i) {
        EXPECT_STREQ(back.Picture.GetObject(i)->GetRuntimeClass()->m_lpszClassName,
                     doc.Picture.GetObject(i)->GetRuntimeClass()->m_lpszClassName);
        // Each object read from the document stream must write exactly the same tagged record as
        // the object it came from, links included.
        EXPECT_EQ(ndtest::Hex(Tagged(*back.Picture.GetObject(i))), ndtest::Hex(Tagged(*doc.Picture.GetObject(i))))
            << kGolden[i].name;
    }
    // Rewriting the loaded document must reproduce the whole original stream.
    EXPECT_EQ(nd::WriteDocStream(back), bytes);
}

// Cases are named by their index, because the descriptive names contain spaces and punctuation
// that gtest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(Elements, ElementGolden, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
