// Texts on the real drawing back end, both paths: each of the nine placements puts the ink
// where it belongs in the text's box. Fonts need a GUI application (offscreen unless told
// otherwise) with the shipped font map, as the programs set it up.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "nd/CNdText.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"
#include "ink.h"

namespace {

using nd::draw::Bitmap;
using nd::draw::test::Ink;
using nd::draw::test::InkOf;

constexpr uint32_t kWhite = 0xFFFFFF;


struct Placement {
    int32_t align, valign;
    char side;  // 'l', 'c', 'r'
    char vert;  // 't', 'c', 'b'
};

// The box is (10, 5)-(110, 55): its centre (60, 30).
const Placement kPlacements[] = {
    {CNdText::kAlignLeft, CNdText::kVAlignTop, 'l', 't'},       {CNdText::kAlignCentre, CNdText::kVAlignTop, 'c', 't'},
    {CNdText::kAlignRight, CNdText::kVAlignTop, 'r', 't'},      {CNdText::kAlignLeft, CNdText::kVAlignCentre, 'l', 'c'},
    {CNdText::kAlignCentre, CNdText::kVAlignCentre, 'c', 'c'},  {CNdText::kAlignRight, CNdText::kVAlignCentre, 'r', 'c'},
    {CNdText::kAlignLeft, CNdText::kVAlignBottom, 'l', 'b'},    {CNdText::kAlignCentre, CNdText::kVAlignBottom, 'c', 'b'},
    {CNdText::kAlignRight, CNdText::kVAlignBottom, 'r', 'b'},
};

class TextPixels : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(TextPixels, EveryPlacementPutsTheInkInItsPlace) {
    const bool plus = GetParam();
    RegisterGraphicClasses();
    for (const Placement& p : kPlacements) {
        CNdText t;
        t.SetRect(10, 5, 110, 55);
        t.Text = u"HMI";
        t.TextAlign = p.align;
        t.VAlign = p.valign;
        t.Font.Desc.Height = 14;
        t.Font.Desc.SetFace(u"Arial");
        t.Font.Color = 0;
        Bitmap bmp(120, 60, kWhite);
        if (plus) {
            auto g = nd::draw::OpenGraphics(bmp);
            t.DrawPlus(*g);
        } else {
            auto dc = nd::draw::OpenDC(bmp);
            t.Draw(*dc);
        }
        const std::string what = std::string(plus ? "GDI+ " : "GDI ") + p.side + p.vert;
        const Ink ink = InkOf(bmp);
        ASSERT_GE(ink.right, 0) << what << ": no ink";
        // Inside the box, and on its side of it: a text some 30 pixels wide and 14 high.
        EXPECT_GE(ink.left, 10) << what;
        EXPECT_LT(ink.right, 110) << what;
        EXPECT_GE(ink.top, 5) << what;
        EXPECT_LT(ink.bottom, 55) << what;
        switch (p.side) {
        case 'l': EXPECT_LE(ink.left, 13) << what; EXPECT_LT(ink.right, 60) << what; break;
        case 'c': EXPECT_NEAR(ink.CentreX(), 60, 2) << what; break;
        case 'r': EXPECT_GE(ink.right, 106) << what; EXPECT_GT(ink.left, 60) << what; break;
        }
        switch (p.vert) {
        case 't': EXPECT_LE(ink.top, 10) << what; EXPECT_LT(ink.bottom, 30) << what; break;
        case 'c': EXPECT_NEAR(ink.CentreY(), 30, 3) << what; break;
        case 'b': EXPECT_GE(ink.bottom, 50) << what; EXPECT_GT(ink.top, 30) << what; break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TextPixels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Float" : "Integer"; });

int main(int argc, char** argv) {
    nd::draw::UseFontMap(ND_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
