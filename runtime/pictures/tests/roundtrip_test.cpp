// The editor's model writes a compiled picture holding one element (or one link); the
// runtime's reader reads it back and keeps every field it needs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniDiscOut.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniPipe.h"
#include "nd/CAniRotate.h"
#include "nd/CAniSize.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdButton.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPie.h"
#include "nd/CNdPipe.h"
#include "nd/CNdCurve.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdTrend.h"
#include "nd/CNdUnion.h"
#include "nd/CompiledPicture.h"
#include "editor_compile.h"
#include "nd/rtpictures/PicManager.h"

namespace rt = nd::rt;

namespace {

using nd::rt::test::RoundTrip;

// Gives every editor element the same box {20, 30, 120, 90}, pen (colour 0x112233, 2, 3) and brush
// (colour 0x445566, 2, 4), so each check can compare against fixed values. It returns the same
// pointer so the factory lambdas can chain further settings.
template <class T>
T* Styled(T* e) {
    e->SetRect(20, 30, 120, 90);
    e->Pen.Set(0x112233, 2, 3);
    e->Brush.Set(0x445566, 2, 4);
    return e;
}

// className is the runtime class expected after reading. make builds the editor-side element, and
// check inspects the runtime element that was read.
struct ElementCase {
    const char* className;
    std::function<::CNdControl*()> make;
    std::function<void(const rt::CNdControl&)> check;
    bool rectAsSet = true;  // polylines take theirs from the points
};

class ElementRoundTrip : public ::testing::TestWithParam<ElementCase> {};

// Each case writes one element and expects exactly one back, with the expected runtime class and
// the box as set. The class's own fields are then checked.
TEST_P(ElementRoundTrip, KeepsClassGeometryAndOwnFields) {
    const ElementCase& c = GetParam();
    auto doc = RoundTrip(c.make());
    ASSERT_EQ(doc->picture.Count(), 1u);
    const rt::CNdControl& e = *doc->picture.GetAt(0);
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, c.className);
    if (c.rectAsSet) {
        EXPECT_EQ(e.GetRect(), (nd::NdRect{20, 30, 120, 90}));
    }
    c.check(e);
}

// EXPECT_NE records a failed cast but lets the test go on. A static default T is returned instead,
// so later field checks read defaults rather than dereferencing null.
template <class T>
const T& As(const rt::CNdControl& e) {
    const T* t = dynamic_cast<const T*>(&e);
    EXPECT_NE(t, nullptr);
    static T none;
    return t ? *t : none;
}

void PenAndBrushKept(const rt::CNdControl& e) {
    // Styled's pen Set(0x112233, 2, 3) is expected back as CNdPen(2, 3, 0x112233), so the colour
    // argument moves from first place to last.
    EXPECT_EQ(e.pen, rt::CNdPen(2, 3, 0x112233));
    EXPECT_EQ(e.brush.colour, 0x445566);
    EXPECT_EQ(e.brush.style, 2);
    EXPECT_EQ(e.brush.hatch, 4);
}
// Text, button and image: style 5 and width 1 replace the stored pen, and only its colour
// survives.
void PenForcedNone(const rt::CNdControl& e) { EXPECT_EQ(e.pen, rt::CNdPen(5, 1, 0x112233)); }

// Editor fields map onto differently named runtime fields: RndW/RndH to cornerW/cornerH, PID to
// picture, isArc to a nonzero kind, TextAlign to hAlign, and Format.WinType to format.head[0].
const ElementCase kElements[] = {
    {"CNdEllipse", [] { return Styled(new ::CNdEllipse); }, PenAndBrushKept},
    {"CNdLine", [] { return Styled(new ::CNdLine); }, PenAndBrushKept},
    {"CNdRndRect",
     [] {
         auto* r = Styled(new ::CNdRndRect);
         r->RndW = 12, r->RndH = 8;
         return r;
     },
     [](const rt::CNdControl& e) {
         PenAndBrushKept(e);
         EXPECT_EQ(As<rt::CNdRndRect>(e).cornerW, 12);
         EXPECT_EQ(As<rt::CNdRndRect>(e).cornerH, 8);
     }},
    {"CNdGraphic",
     [] {
         auto* g = Styled(new ::CNdGraphic);
         g->PID = 7;
         return g;
     },
     [](const rt::CNdControl& e) {
         PenForcedNone(e);
         EXPECT_EQ(As<rt::CNdGraphic>(e).picture, 7);
     }},
    {"CNdPie",
     [] {
         auto* p = Styled(new ::CNdPie);
         p->isArc = 1;
         return p;
     },
     [](const rt::CNdControl& e) { EXPECT_NE(As<rt::CNdPie>(e).kind, 0); }},
    {"CNdPoly",
     [] {
         auto* p = Styled(new ::CNdPoly);
         // The points span 20..120 by 30..90, but the box is not compared, since rectAsSet is
         // false for these point-based classes.
         p->AppendPoint(20, 30), p->AppendPoint(120, 30), p->AppendPoint(70, 90);
         return p;
     },
     [](const rt::CNdControl& e) {
         const auto& p = As<rt::CNdPoly>(e);
         ASSERT_EQ(p.points.size(), 3u);
         EXPECT_EQ(p.points[2].x, 70);
         EXPECT_EQ(p.points[2].y, 90);
     },
     false},
    {"CNdPipe",
     [] {
         auto* p = Styled(new ::CNdPipe);
         p->AppendPoint(20, 30), p->AppendPoint(120, 90);
         // PipeWidth 14 is expected back as pipeWidth.
         p->PipeWidth = 14;
         return p;
     },
     [](const rt::CNdControl& e) {
         EXPECT_EQ(As<rt::CNdPipe>(e).points.size(), 2u);
         EXPECT_EQ(As<rt::CNdPipe>(e).pipeWidth, 14);
     },
     false},
    {"CNdText",
     [] {
         auto* t = Styled(new ::CNdText);
         t->TextAlign = 2, t->WordWrap = 1;
         return t;
     },
     [](const rt::CNdControl& e) {
         PenForcedNone(e);
         EXPECT_EQ(As<rt::CNdText>(e).hAlign, 2);
         EXPECT_EQ(As<rt::CNdText>(e).wordWrap, 1);
     }},
    {"CNdButton", [] { return Styled(new ::CNdButton); }, PenForcedNone},
    {"CNdAlarmWin",
     [] {
         auto* a = Styled(new ::CNdAlarmWin);
         a->Format.WinType = 2;
         return a;
     },
     [](const rt::CNdControl& e) { EXPECT_EQ(As<rt::CNdAlarmWin>(e).format.head[0], 2); }},
    {"CNdEventWin", [] { return Styled(new ::CNdEventWin); }, PenAndBrushKept},
    {"CNdRealTrend",
     [] {
         auto* t = Styled(new ::CNdRealTrend);
         // Only the second of the two curves gets an expression; the check expects both curves
         // back, with "Level" at index 1.
         t->Curves.resize(2);
         t->Curves[1].Var.SetExpression(u"Level");
         return t;
     },
     [](const rt::CNdControl& e) {
         const auto& t = As<rt::CNdRealTrend>(e);
         ASSERT_EQ(t.curves.size(), 2u);
         EXPECT_EQ(t.curves[1].link->expr, u"Level");
     }},
    {"CNdHisTrend", [] { return Styled(new ::CNdHisTrend); },
     [](const rt::CNdControl& e) { EXPECT_EQ(As<rt::CNdHisTrend>(e).zoomUnit, As<rt::CNdHisTrend>(e).span); }},
    {"CNdUnion",
     [] {
         // The two children are leaves, so flattening leaves the union with exactly two.
         auto* u = Styled(new ::CNdUnion);
         u->AddChild(Styled(new ::CNdEllipse));
         u->AddChild(Styled(new ::CNdLine));
         return u;
     },
     [](const rt::CNdControl& e) { EXPECT_EQ(As<rt::CNdUnion>(e).children.size(), 2u); }},
};

// Each case is named after its class in test output; the class names are unique and use only
// letters, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Classes, ElementRoundTrip, ::testing::ValuesIn(kElements),
                         [](const auto& info) { return std::string(info.param.className); });

// ---- every link class inside a control -----------------------------------------------

struct LinkCase {
    // bit is the expected linkMask and subKinds the expected linkSubKinds for this link alone in
    // an element.
    const char* className;
    std::function<::CNdLink*()> make;
    uint16_t bit;
    uint16_t subKinds;
};

class LinkRoundTrip : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRoundTrip, TakesItsMaskBitSubKindAndExpression) {
    const LinkCase& c = GetParam();
    auto* control = Styled(new ::CNdRndRect);
    ::CNdLink* link = c.make();
    link->SetExpression(u"Tank1+1");
    // If the control refuses the link, the case stops here, because every check below reads that
    // link.
    ASSERT_TRUE(control->SetLink(link));
    auto doc = RoundTrip(control);
    ASSERT_EQ(doc->picture.Count(), 1u);
    const rt::CNdControl& e = *doc->picture.GetAt(0);
    EXPECT_EQ(e.linkMask, c.bit);
    EXPECT_EQ(e.linkSubKinds, c.subKinds);
    ASSERT_EQ(e.links.size(), 1u);
    EXPECT_STREQ(e.links[0]->GetRuntimeClass()->m_lpszClassName, c.className);
    EXPECT_EQ(e.links[0]->expr, u"Tank1+1");
}

template <class T>
std::function<::CNdLink*()> New() {
    return [] { return new T; };
}

// Animations each take their own bit, from 0x8000 down to 0x0040, with sub-kind 0. Outputs share
// bit 2 and carry their kind in the high byte (0x0100 to 0x0600). Events share bit 1 and carry
// theirs in the low byte (1 to 5).
const LinkCase kLinks[] = {
    {"CAniHide", New<::CAniHide>(), 0x8000, 0},         {"CAniBlink", New<::CAniBlink>(), 0x4000, 0},
    {"CAniHShift", New<::CAniHShift>(), 0x2000, 0},     {"CAniVShift", New<::CAniVShift>(), 0x1000, 0},
    {"CAniSize", New<::CAniSize>(), 0x0800, 0},         {"CAniPen", New<::CAniPen>(), 0x0400, 0},
    {"CAniBrush", New<::CAniBrush>(), 0x0200, 0},       {"CAniRotate", New<::CAniRotate>(), 0x0100, 0},
    {"CAniFill", New<::CAniFill>(), 0x0080, 0},         {"CAniEnable", New<::CAniEnable>(), 0x0040, 0},
    {"CAniDiscOut", New<::CAniDiscOut>(), 2, 0x0100},   {"CAniTextOut", New<::CAniTextOut>(), 2, 0x0200},
    {"CAniNumOut", New<::CAniNumOut>(), 2, 0x0300},     {"CAniMultiTextOut", New<::CAniMultiTextOut>(), 2, 0x0400},
    {"CAniMultiGraphicOut", New<::CAniMultiGraphicOut>(), 2, 0x0500}, {"CAniPipe", New<::CAniPipe>(), 2, 0x0600},
    {"CEvtDisc", New<::CEvtDisc>(), 1, 1},              {"CEvtText", New<::CEvtText>(), 1, 2},
    {"CEvtNum", New<::CEvtNum>(), 1, 3},                {"CEvtBtn", New<::CEvtBtn>(), 1, 4},
    {"CEvtShift", New<::CEvtShift>(), 1, 5},
};

INSTANTIATE_TEST_SUITE_P(Classes, LinkRoundTrip, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.className); });

// Writes a document file into a temporary directory, then loads it through the runtime's picture
// manager and compares the document-level fields.
TEST(DocumentRoundTrip, KeepsTheDocumentFields) {
    nd::test::TempDir dir("rtpic");
    ::CNdPicDoc doc;
    doc.SetInfo(u"Overview", u"c", {10, 20, 410, 320});
    // Style is expected back as kind, BkColor as background and BorderWidth as borderWidth.
    doc.Prop.Style = 3, doc.Prop.BkColor = 0x123456, doc.Prop.hasTitle = 1, doc.Prop.BorderWidth = 5;
    // Both border colours are written, but only BdToColor is checked, read back as borderDark.
    doc.Prop.BdFromColor = 0xFFFFFF, doc.Prop.BdToColor = 0x101010;
    ASSERT_TRUE(SaveDocRunFile(doc, nd::FromUtf8(dir.File("Overview.frm"))));
    rt::CPicManager mgr;
    mgr.Load(dir.Path() + "/");
    mgr.SetList({u"Overview"});
    rt::CNdPicDoc out;
    // With the list holding only Overview, picture number 1 is expected to load it; the checks
    // below depend on that.
    ASSERT_TRUE(mgr.LoadPictureFile(out, 1));
    EXPECT_EQ(out.name, u"Overview");
    EXPECT_EQ(out.rect, (nd::NdRect{10, 20, 410, 320}));
    EXPECT_EQ(out.kind, 3);
    EXPECT_EQ(out.background, 0x123456);
    EXPECT_EQ(out.hasTitle, 1);
    EXPECT_EQ(out.borderWidth, 5);
    EXPECT_EQ(out.borderDark, 0x101010);
}

}  // namespace
