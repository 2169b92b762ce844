// Golden bytes of the compiled records: field order, widths, rounding, masking and
// the class-tag sequence that the runtime's reader depends on byte for byte.
#include <gtest/gtest.h>

#include "compiled_test_util.h"
#include "nd/CAniBlink.h"
#include "nd/CAniHide.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtText.h"
#include "nd/CNdBrush.h"
#include "nd/CNdControl.h"
#include "nd/CNdFont.h"
#include "nd/CNdPen.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPicture.h"
#include "nd/CPicProp.h"
#include "nd/CompiledPicture.h"
#include "nd/GraphicClasses.h"

namespace {

using ndtest::Expect;
using ndtest::Stored;

// Each case names a record, writes it to bytes, and encodes the expected bytes by hand.
struct GoldenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> write;
    std::function<void(Expect&)> expect;
};

CNdControl* ControlWith(std::initializer_list<CNdLink*> links) {
    auto* c = new CNdControl;
    for (CNdLink* l : links) c->SetLink(l);
    return c;
}

// Disabled links are built as well, so the cases can show what a disabled link writes.
CAniHide* Hide(const char16_t* exp, bool enabled = true) {
    auto* h = new CAniHide;
    h->Exp = exp;
    h->Enabled = enabled ? 1 : 0;
    return h;
}

// Serializes the whole picture: a leading default control, the object count, then each object
// behind its class tag.
std::vector<uint8_t> PictureOf(std::initializer_list<CNdControl*> objects) {
    CNdPicture pic;
    for (CNdControl* o : objects) pic.AppendObject(o);
    return Stored([&](CArchive& ar) { pic.Serialize(ar); });
}

const GoldenCase kCases[] = {
    {"rectangle edges round half away from zero",
     [] {
         // Edges 10.5, -10.5, 20.4 and -0.5 become 11, -11, 20 and -1: halves round away from zero
         // and 20.4 rounds down.
         CBaseRect r(10.5, -10.5, 20.4, -0.5);
         // Serialize would normalize on reading only; writing keeps the edges as they are.
         return Stored([&](CArchive& ar) { r.Serialize(ar); });
     },
     [](Expect& e) {
         e.I16(-11);  // top
         e.I16(11);   // left
         e.I16(-1);   // bottom
         e.I16(20);   // right
     }},
    {"pen",
     [] {
         // Width 3 is written first, then PS_Dot as style 2.
         CNdPen p(PS_Dot, 3, 0x00123456);
         return Stored([&](CArchive& ar) { p.Serialize(ar); });
     },
     [](Expect& e) {
         e.I16(3);
         e.I16(2);
         e.U32(0x123456);
     }},
    {"brush gradient colours in their own fields, masked to 24 bits",
     [] {
         // The main colour keeps its top byte, 0x01ABCDEF. The gradient colours lose theirs, so
         // 0xFF112233 becomes 0x112233.
         CNdBrush b(int32_t(0x01ABCDEF), BS_Hatched, 4);
         b.SetGradient(7, int32_t(0xFF112233), 0x7F445566);
         return Stored([&](CArchive& ar) { b.Serialize(ar); });
     },
     [](Expect& e) {
         e.I16(2);
         e.U32(0x01ABCDEF);
         e.I16(4);
         e.I32(7);
         e.U32(0x112233);
         e.U32(0x445566);
     }},
    {"font size is the smaller scaled size",
     [] {
         // Bold with italic gives style byte 3, and the sizes 20 and 12.4 give 12 in the size
         // field.
         CNdFont f;
         f.Desc.Style = FS_Bold | FS_Italic;
         f.Desc.Width = 5;
         f.Desc.Weight = 700;
         f.Desc.Charset = 134;
         f.Desc.SetFace(u"Arial");
         f.fHSize = 20;
         f.fVSize = 12.4;
         f.Color = 0xFF;
         return Stored([&](CArchive& ar) { f.Serialize(ar); });
     },
     [](Expect& e) {
         e.U8(3);
         e.I16(12);
         e.I16(5);
         e.I16(700);
         e.U8(134);
         e.ShortText(u"Arial");
         e.U32(0xFF);
     }},
    {"font with empty face and a negative size",
     [] {
         // An empty face writes the default face, weight 400 and charset 1. The sizes -12.5 and 30
         // give 13 in the size field.
         CNdFont f;
         f.Desc.SetFace(u"");
         f.fHSize = -12.5;
         f.fVSize = 30;
         return Stored([&](CArchive& ar) { f.Serialize(ar); });
     },
     [](Expect& e) {
         e.U8(0);
         e.I16(13);
         e.I16(0);
         e.I16(400);
         e.U8(1);
         e.ShortText(u"宋体");
         e.U32(0);
     }},
    {"event text id keeps its low 24 bits",
     [] {
         CEvtText t;
         t.Exp = u"K";
         t.Group = 2;
         t.SID = 0x12345678;
         // HotKey is written in 16 bits and isPass as a single byte.
         t.HotKey = 0x4041;
         t.isPass = 1;
         return Stored([&](CArchive& ar) { t.Serialize(ar); });
     },
     [](Expect& e) {
         e.Expr(u"K");
         e.I16(2);
         e.U32(0x345678);
         e.I16(0x4041);
         e.U8(1);
     }},
    {"title id keeps its low 24 bits",
     [] {
         // Seven 32-bit fields in this order: style, background, title flag, border width, the two
         // border colours and the title id. PIC_Dialog is written as 3, and 0x01000005 as 5.
         CPicProp p;
         p.Style = PIC_Dialog;
         p.BkColor = 0x808080;
         p.hasTitle = 1;
         p.BorderWidth = 2;
         p.BdFromColor = 0x10;
         p.BdToColor = 0x20;
         p.TitleSID = 0x01000005;
         return Stored([&](CArchive& ar) { p.Serialize(ar); });
     },
     [](Expect& e) {
         for (int32_t v : {3, 0x808080, 1, 2, 0x10, 0x20, 5}) e.I32(v);
     }},
    {"disabled link writes no expression",
     [] {
         // The disabled link still writes its record, with an empty expression in place of X. The
         // ShowTrue byte follows, and it is 1 when it is left unset.
         std::unique_ptr<CAniHide> h(Hide(u"X", false));
         return Stored([&](CArchive& ar) { h->Serialize(ar); });
     },
     [](Expect& e) {
         e.Expr(u"");
         e.U8(1);
     }},
    {"enabled link with an empty expression",
     [] {
         std::unique_ptr<CAniHide> h(Hide(u""));
         h->ShowTrue = 0;
         return Stored([&](CArchive& ar) { h->Serialize(ar); });
     },
     [](Expect& e) {
         e.Expr(u"");
         e.U8(0);
     }},
    {"shift writes its two trailing fields as 0",
     [] {
         // The value range is written as two doubles, the positions as two 16-bit numbers, then a
         // 32-bit zero whatever Reserved holds.
         CAniVShift s;
         s.Exp = u"y";
         s.SetValueRange(1.5, 2.5);
         s.SetPositions(-3, 4);
         s.Reserved[0] = 5;
         s.Reserved[1] = 6;
         return Stored([&](CArchive& ar) { s.Serialize(ar); });
     },
     [](Expect& e) {
         e.Expr(u"y");
         e.F64(1.5);
         e.F64(2.5);
         e.I16(-3);
         e.I16(4);
         e.I32(0);
     }},
    {"button event carries its two links bare",
     [] {
         // The up expression comes first, then three zero fields shaped like an event text's
         // group, id and hot key. The down and press links follow as bare expressions with no
         // class tag, and the disabled press link writes an empty one.
         CEvtBtn b;
         b.Exp = u"U";
         b.Down.Exp = u"D";
         b.Press.Exp = u"P";
         b.Press.Enabled = 0;
         b.Interval = 250;
         return Stored([&](CArchive& ar) { b.Serialize(ar); });
     },
     [](Expect& e) {
         e.Expr(u"U");
         e.I16(0);
         e.U32(0);
         e.I16(0);
         e.Expr(u"D");
         e.Expr(u"");
         e.I16(250);
     }},
    {"two objects of one class: the second by class reference",
     [] { return PictureOf({new CNdControl, new CNdControl}); },
     [](Expect& e) {
         // The first object brings in the class by name; the second refers back to it by index 1.
         e.DefaultControl(0);
         e.U16(2);
         e.NewClass("CNdControl");
         e.DefaultControl(0);
         e.ClassRef(1);
         e.DefaultControl(0);
     }},
    {"classes and objects share one index counter",
     [] { return PictureOf({ControlWith({Hide(u"V")}), ControlWith({Hide(u"W")})}); },
     [](Expect& e) {
         e.DefaultControl(0);
         e.U16(2);
         e.NewClass("CNdControl");  // 1, the object 2
         e.DefaultControl(1);
         e.NewClass("CAniHide");  // 3, the link 4
         e.Expr(u"V");
         e.U8(1);
         e.ClassRef(1);  // the object 5
         e.DefaultControl(1);
         e.ClassRef(3);
         e.Expr(u"W");
         e.U8(1);
     }},
    {"only enabled links are counted and written",
     [] {
         // The disabled blink link is neither counted nor written, so the control carries one
         // link.
         auto* blink = new CAniBlink;
         blink->Enabled = 0;
         return PictureOf({ControlWith({blink, Hide(u"V")})});
     },
     [](Expect& e) {
         e.DefaultControl(0);
         e.U16(1);
         e.NewClass("CNdControl");
         e.DefaultControl(1);
         e.NewClass("CAniHide");
         e.Expr(u"V");
         e.U8(1);
     }},
    {"document with no objects",
     [] {
         CNdPicDoc doc;
         // The document's edges are written top, bottom, left, right, which differs from the top,
         // left, bottom, right of a rectangle record.
         doc.SetInfo(u"P1", u"c", nd::NdRect{1, 2, 800, 600});
         return nd::WriteDocStream(doc);
     },
     [](Expect& e) {
         e.I16(2);    // top
         e.I16(600);  // bottom
         e.I16(1);    // left
         e.I16(800);  // right
         e.Utf16(u"P1", false);
         e.Zeros(19 * 2);
         e.Utf16(u"c", false);
         e.Zeros(49 * 2);
         e.Zeros(7 * 4);  // properties
         e.DefaultControl(0);
         e.U16(0);
         e.I32(3000);
         for (int i = 0; i < 3; ++i) e.Expr(u"");
     }},
};

class CompiledGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(CompiledGolden, BytesAsTheReaderExpects) {
    SCOPED_TRACE(GetParam().name);
    Expect e;
    GetParam().expect(e);
    // Comparing hex strings makes a failure show where the bytes differ.
    EXPECT_EQ(ndtest::Hex(GetParam().write()), ndtest::Hex(e.data()));
}

// Cases are named by their index because gtest accepts only letters, digits and underscores in
// parameter names, and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(Records, CompiledGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
