/*
 * Checks the drawing attributes: palette colour resolution, pens and brushes, the brush style and
 * hatch rules, fill-style turning and the font description. A stored colour with top byte 0x01
 * names a palette entry by its low byte; any other value passes through as it is. CreateGdiPen and
 * CreateGdiBrush hand the drawing layer the resolved colour, but leave Color and BColor holding
 * the palette reference.
 */
#include <gtest/gtest.h>

#include "nd/CNdBrush.h"
#include "nd/CNdFont.h"
#include "nd/CNdPen.h"
#include "nd/FillStyle.h"
#include "nd/Palette.h"

using nd::FillTurn;

TEST(Palette, ResolvesEntriesAndPassesOtherValues) {
    struct Case { uint32_t stored, resolved; };
    // Entries 0x01000000 to 0x010000FF resolve through the palette, and 0x010001FF matches
    // 0x010000FF. Top bytes 0x00, 0x02 and 0xFF are returned unchanged.
    const Case cases[] = {
        {0x01000000, 0xFFFFFF}, {0x01000002, 0x4080FF}, {0x0100000F, 0x000000}, {0x01000010, 0xF0F0F0},
        {0x010000FF, 0x202040}, {0x010001FF, 0x202040},  // only the low byte names the entry
        {0x00123456, 0x123456}, {0x02000002, 0x02000002}, {0xFF000001, 0xFF000001},
    };
    for (const auto& c : cases) EXPECT_EQ(nd::ResolveColor(c.stored), c.resolved) << std::hex << c.stored;
}

TEST(Pen, PlatformPenResolvesThePaletteAndKeepsTheStoredColour) {
    CNdPen pen(PS_Dash, 3, 0x01000002);
    EXPECT_EQ(pen.CreateGdiPen(), (nd::draw::Pen{PS_Dash, 3, 0x4080FF}));
    EXPECT_EQ(pen.Color, 0x01000002);
    CNdPen copy;
    copy.CopyFrom(&pen);
    EXPECT_EQ(copy, pen);
    // A null source leaves the copy exactly as it was.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy, pen);
    // A default pen is 1 wide.
    EXPECT_EQ(CNdPen().Width, 1);
}

TEST(Brush, StyleAndHatchRules) {
    struct Case { uint32_t style; bool accepted; };
    // BS_Solid, BS_Hollow, BS_Hatched and the raw value 4 are accepted; BS_Pattern and
    // BS_DibPattern are refused.
    const Case cases[] = {{BS_Solid, true}, {BS_Hollow, true}, {BS_Hatched, true}, {BS_Pattern, false},
                          {4, true}, {BS_DibPattern, false}};
    // A refused style leaves the brush untouched. For Set this covers all three fields: style,
    // colour and hatch.
    for (const auto& c : cases) {
        CNdBrush b(0x123456, BS_Solid, 1);
        EXPECT_EQ(b.SetStyle(c.style), c.accepted) << c.style;
        EXPECT_EQ(b.BStyle, c.accepted ? c.style : uint32_t(BS_Solid));
        CNdBrush s(0x123456, BS_Solid, 1);
        EXPECT_EQ(s.Set(0x654321, c.style, 4), c.accepted);
        EXPECT_EQ(s.BColor, c.accepted ? 0x654321 : 0x123456);
        EXPECT_EQ(s.BHatch, c.accepted ? 4 : 1);
    }
    // A default brush is not hatched, so SetHatch returns false and BHatch stays 0. The hatch only
    // takes once the style is BS_Hatched.
    CNdBrush b;
    EXPECT_FALSE(b.SetHatch(3));
    EXPECT_EQ(b.BHatch, 0);
    b.SetStyle(BS_Hatched);
    EXPECT_TRUE(b.SetHatch(3));
    EXPECT_EQ(b.BHatch, 3);
    b.BColor = 0x01000001;
    // The drawing brush carries the resolved palette entry, while the stored BColor still holds
    // the palette reference.
    EXPECT_EQ(b.CreateGdiBrush(), (nd::draw::Brush{BS_Hatched, 0x0000FF, 3}));
    EXPECT_EQ(b.BColor, 0x01000001);
}

TEST(FillStyle, TurnTable) {
    struct Case { int32_t style, right, left, mx, my; };
    // Styles 0, 9, 28, 30, 31 and -1 map to themselves under every turn. Other styles move among
    // their rotated or mirrored forms, for example 11 turns right to 14 and left to 13.
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {1, 5, 6, 2, 1},     {4, 8, 8, 4, 4},     {6, 1, 2, 6, 5},
        {9, 9, 9, 9, 9},     {11, 14, 13, 14, 13}, {15, 17, 17, 17, 17}, {19, 21, 25, 21, 25},
        {26, 20, 24, 24, 20}, {28, 28, 28, 28, 28}, {30, 30, 30, 30, 30}, {31, 31, 31, 31, 31},
        {-1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nd::TurnFillStyle(c.style, FillTurn::Right), c.right) << c.style;
        EXPECT_EQ(nd::TurnFillStyle(c.style, FillTurn::Left), c.left) << c.style;
        EXPECT_EQ(nd::TurnFillStyle(c.style, FillTurn::MirrorX), c.mx) << c.style;
        EXPECT_EQ(nd::TurnFillStyle(c.style, FillTurn::MirrorY), c.my) << c.style;
    }
    // For every style 0 to 30, Left undoes Right and each mirror undoes itself.
    for (int32_t s = 0; s <= 30; ++s) {
        EXPECT_EQ(nd::TurnFillStyle(nd::TurnFillStyle(s, FillTurn::Right), FillTurn::Left), s) << s;
        EXPECT_EQ(nd::TurnFillStyle(nd::TurnFillStyle(s, FillTurn::MirrorX), FillTurn::MirrorX), s) << s;
        EXPECT_EQ(nd::TurnFillStyle(nd::TurnFillStyle(s, FillTurn::MirrorY), FillTurn::MirrorY), s) << s;
    }
    int32_t s = 1;
    std::vector<int32_t> seen;
    // Four right turns from style 1 pass through 5, 2 and 6 and come back to 1, so these four
    // styles form one rotation cycle.
    for (int i = 0; i < 4; ++i) seen.push_back(s = nd::TurnFillStyle(s, FillTurn::Right));
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 2, 6, 1}));
}

TEST(Font, DescriptionSettersAndLogicalFont) {
    FontDesc d;
    d.Height = 20;
    d.Style = FS_Bold | FS_Underline;
    CNdFont f;
    // After SetDesc the face is kDefaultFace, and Height 20 is copied into both fHSize and fVSize.
    f.SetDesc(d, 0x00FF00);
    EXPECT_EQ(f.Desc.Face(), kDefaultFace);
    EXPECT_EQ(f.fHSize, 20.0);
    EXPECT_EQ(f.fVSize, 20.0);
    EXPECT_EQ(f.Color, 0x00FF00);

    f.Desc.Height = 14;
    // GetLogFont negates Height (14 gives -14), which in a GDI logical font asks for character
    // height. FS_Bold gives weight 700 and FS_Underline gives underline 1.
    const nd::draw::LogFont lf = f.GetLogFont();
    EXPECT_EQ(lf.height, -14);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.underline, 1);
    EXPECT_EQ(lf.italic, 0);
    EXPECT_EQ(lf.strikeOut, 0);
    EXPECT_EQ(lf.charSet, 1);
    EXPECT_EQ(lf.faceName, kDefaultFace);

    f.Desc.Width = 7;
    f.Desc.Weight = 900;
    // SetDefaults clears Style but keeps Height, Width and Weight, and re-derives fHSize from the
    // current Height of 14.
    f.SetDefaults();
    EXPECT_EQ(f.Desc.Style, 0);
    EXPECT_EQ(f.Desc.Height, 14);
    EXPECT_EQ(f.Desc.Width, 7);
    EXPECT_EQ(f.Desc.Weight, 900);
    EXPECT_EQ(f.fHSize, 14.0);

    FontDesc longFace;
    // A 36-character face name is cut to 31 characters.
    longFace.SetFace(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(longFace.Face().size(), 31u);
    CNdFont::ResetDesc(longFace);
    EXPECT_EQ(longFace, FontDesc());
}
