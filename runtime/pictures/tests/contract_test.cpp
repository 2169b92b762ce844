// The drawing contract: an element drawn by the editor's model and the same element written by
// the editor's compile, read by the runtime and drawn live without links look the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "editor_compile.h"
#include "nd/CAniPipe.h"
#include "nd/CNdCurve.h"
#include "nd/CNdLine.h"
#include "nd/CNdPie.h"
#include "nd/CNdPipe.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/draw/surface.h"
#include "nd/rtpictures/RtObjects.h"

namespace rt = nd::rt;
using nd::draw::ColorRef;

namespace {

constexpr int kW = 300, kH = 200;
constexpr ColorRef kBack = 0xFFFFFF;

template <class T>
T* Styled(T* e, int32_t penWidth = 1) {
    e->Pen.Set(0x202080, 0, penWidth);
    e->Brush.Set(0x40C0A0, 0, 0);
    return e;
}

template <class T>
T* Gradient(T* e, int32_t style) {
    e->Brush.SetGradient(style, 0x0000FF, 0xFF8000);
    return e;
}

template <class T>
T* Points(T* p, std::initializer_list<std::pair<int, int>> pts) {
    for (auto [x, y] : pts) p->AppendPoint(x, y);
    return p;
}

// Drawn differently on purpose, so not in the table: the editor's fill styles 9 to 30 (the
// runtime paints styles 1 to 8 and shows the others in the plain brush), and a sector's gradient
// (the runtime fills sectors with the plain brush).
struct ContractCase {
    const char* name;
    std::function<::CNdControl*()> make;
    // The editor shows pipes only on its vector surface; its device-context drawing is a plain
    // polyline. The runtime draws them shaded, as the editor shows them.
    bool editorVector = false;
};

const ContractCase kCases[] = {
    {"line right to left", [] {
         auto* l = Styled(new ::CNdLine, 3);
         l->SetRect(250, 150, 30, 40);
         return l;
     }},
    {"rectangle", [] {
         auto* r = Styled(new ::CNdRndRect, 2);
         r->SetRect(40, 30, 220, 150);
         return r;
     }},
    {"rounded rectangle", [] {
         auto* r = Styled(new ::CNdRndRect);
         r->SetRect(40, 30, 220, 150);
         r->RndW = 40, r->RndH = 30;
         return r;
     }},
    {"rectangle with a horizontal gradient", [] {
         auto* r = Gradient(Styled(new ::CNdRndRect), 1);
         r->SetRect(40, 30, 240, 150);
         return r;
     }},
    {"rounded rectangle with a split vertical gradient", [] {
         auto* r = Gradient(Styled(new ::CNdRndRect), 7);
         r->SetRect(40, 30, 240, 150);
         r->RndW = 30, r->RndH = 30;
         return r;
     }},
    {"polyline", [] {
         auto* p = Points(Styled(new ::CNdPoly, 2), {{20, 20}, {150, 180}, {280, 30}});
         p->isLine = 1;
         return p;
     }},
    {"polygon", [] { return Points(Styled(new ::CNdPoly), {{30, 170}, {150, 20}, {270, 170}, {150, 120}}); }},
    {"polygon with a vertical gradient",
     [] { return Points(Gradient(Styled(new ::CNdPoly), 5), {{30, 170}, {150, 20}, {270, 170}}); }},
    {"closed curve", [] {
         auto* c = Points(Styled(new ::CNdCurve), {{40, 100}, {150, 20}, {260, 100}, {150, 180}});
         c->SetCurve(1);
         return c;
     }},
    {"arc", [] {
         auto* a = Styled(new ::CNdPie, 2);
         a->SetRect(50, 30, 250, 170);
         a->StartPoint = {250, 100}, a->EndPoint = {50, 100};
         a->isArc = 1;
         return a;
     }},
    {"sector", [] {
         auto* a = Styled(new ::CNdPie);
         a->SetRect(50, 30, 250, 170);
         a->StartPoint = {250, 60}, a->EndPoint = {100, 170};
         return a;
     }},
    {"pipe with a flow link",
     [] {
         auto* p = Points(Styled(new ::CNdPipe), {{30, 40}, {200, 40}, {200, 170}, {280, 170}});
         p->Brush.SetGradient(0, 0x808080, 0xFFFFFF);
         p->Pen.Set(0x0000FF, 0, 1);
         p->PipeWidth = 20;
         p->SetLink(new ::CAniPipe);
         p->RecalcRect();
         return p;
     },
     true},
};

struct Drawn {
    nd::draw::Bitmap bmp{kW, kH, kBack};
};

class DrawingContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(DrawingContract, RuntimeDrawsWhatTheEditorDraws) {
    const ContractCase& c = GetParam();
    ::CNdControl* element = c.make();
    ASSERT_NE(element, nullptr);
    Drawn editor, runtime;
    if (c.editorVector) {
        auto g = nd::draw::OpenGraphics(editor.bmp);
        element->DrawPlus(*g);
    } else {
        auto dc = nd::draw::OpenDC(editor.bmp);
        element->Draw(*dc);
    }
    auto doc = rt::test::RoundTrip(element);  // the picture takes the element
    ASSERT_EQ(doc->picture.Count(), 1u);
    {
        auto dc = nd::draw::OpenDC(runtime.bmp);
        doc->picture.GetAt(0)->DrawLive(*dc);
    }
    int differing = 0, drawn = 0, drawnHere = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const ColorRef a = editor.bmp.Pixel(x, y), b = runtime.bmp.Pixel(x, y);
            if (a != kBack) ++drawn;
            if (b != kBack) ++drawnHere;
            const bool near = std::abs(nd::draw::RedOf(a) - nd::draw::RedOf(b)) <= 48 &&
                              std::abs(nd::draw::GreenOf(a) - nd::draw::GreenOf(b)) <= 48 &&
                              std::abs(nd::draw::BlueOf(a) - nd::draw::BlueOf(b)) <= 48;
            if (!near) ++differing;
        }
    EXPECT_GT(drawn, 100) << c.name;  // the editor did draw something to compare with
    EXPECT_GT(drawnHere, drawn * 9 / 10) << c.name;
    EXPECT_LE(differing, kW * kH / 100) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DrawingContract, ::testing::ValuesIn(kCases));

}  // namespace
