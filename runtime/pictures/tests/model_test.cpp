// The object model's operations, pens, brushes and fonts, the picture object, the table
// build and the static drawing.
#include <gtest/gtest.h>

#include "nd/draw/surface.h"
#include "nd/rtpictures/PictureDraw.h"
#include "test_streams.h"

namespace rt = nd::rt;

namespace {

// With bits 0x8000, 0x0400 and 0x0001 set, a link's index is the number of set bits above its bit.
// The index is also defined for bits not in the mask: 0x0200 has 0x8000 and 0x0400 above it, so it
// gives 2, and 0x4000 gives 1. An element with no links gives 0.
TEST(LinkIndex, PositionIsTheNumberOfSetBitsAbove) {
    rt::CNdControl e;
    e.SetLinks(0x8000 | 0x0400 | 0x0001, 0x0003, [] {
        std::vector<std::unique_ptr<rt::CNdLink>> v;
        v.push_back(std::make_unique<rt::CAniHide>());
        v.push_back(std::make_unique<rt::CAniPen>());
        v.push_back(std::make_unique<rt::CEvtNum>());
        return v;
    }());
    const struct {
        uint16_t bit;
        int index;
    } cases[] = {{0x8000, 0}, {0x0400, 1}, {0x0001, 2}, {0x0200, 2}, {0x4000, 1}};
    for (auto c : cases) EXPECT_EQ(e.GetLinkIndex(c.bit), c.index) << std::hex << c.bit;
    EXPECT_EQ(e.GetLinkCount(), 3);
    EXPECT_NE(dynamic_cast<rt::CEvtNum*>(e.GetLastLink()), nullptr);
    rt::CNdControl empty;
    EXPECT_EQ(empty.GetLinkIndex(0x8000), 0);
}

TEST(Geometry, EdgeCases) {
    // The stored corners are inverted. IsInsideRect tests both stored corners as they are, while
    // GetRect returns the normalised rectangle.
    rt::CNdControl inverted(30, 40, 10, 20);
    EXPECT_TRUE(inverted.IsInsideRect({0, 0, 100, 100}));  // both stored corners inside
    EXPECT_FALSE(inverted.IsInsideRect({5, 5, 25, 35}));   // (30, 40) is outside
    EXPECT_TRUE(inverted.PtInRect({20, 30}));
    EXPECT_EQ(inverted.GetRect(), (nd::NdRect{10, 20, 30, 40}));  // normalised by the test

    rt::CNdControl r(10, 20, 30, 40);
    const struct {
        nd::NdPoint p;
        int edges;
    } hits[] = {{{10, 20}, 10}, {{30, 40}, 5}, {{20, 30}, 0}, {{30, 20}, 9}};
    for (auto h : hits) EXPECT_EQ(r.HitEdges(h.p), h.edges) << h.p.x << "," << h.p.y;

    const struct {
        int width;
        int grow;
    } pens[] = {{0, 1}, {1, 1}, {3, 2}, {4, 3}};
    for (auto c : pens) {
        r.pen.width = c.width;
        EXPECT_EQ(r.GetPenBounds(), (nd::NdRect{10 - c.grow, 20 - c.grow, 30 + c.grow, 40 + c.grow})) << c.width;
    }
    // (−3 + 0) / 2 = −1.5, which is cut toward zero to −1.
    EXPECT_EQ(rt::CBaseRect(-3, 0, 0, 0).GetCenter().x, -1);
}

TEST(Geometry, ScaleRectFromAZeroWidthFrameCollapsesOntoTheCentre) {
    rt::CNdControl e(10, 10, 20, 20);
    // The source frame has zero width, so every x lands on the centre of the target, 100. The
    // height scales by 200 / 100 = 2, so 10 becomes 20 and 20 becomes 40.
    e.ScaleRect({5, 0, 5, 100}, {0, 0, 200, 200});
    EXPECT_EQ(e.left, 100);
    EXPECT_EQ(e.right, 100);
    EXPECT_EQ(e.top, 20);
    EXPECT_EQ(e.bottom, 40);
}

TEST(Geometry, RotatedOutline) {
    rt::CNdControl e(0, 0, 20, 10);
    const auto same = e.GetRotatedOutline(0, 0, 0, false);
    // With no rotation the outline is closed: it starts at the top-right corner, goes around, and
    // repeats that corner as its fifth point.
    const std::vector<nd::NdPoint> corners = {{20, 0}, {0, 0}, {0, 10}, {20, 10}, {20, 0}};
    EXPECT_EQ(same, corners);
    // A quarter turn counter-clockwise on screen about the centre (10, 5): (20, 0) goes to
    // (5.5, -4.5), cut toward zero.
    const auto turned = e.GetRotatedOutline(90, 0, 0, false);
    EXPECT_EQ(turned[0], (nd::NdPoint{5, -4}));
    EXPECT_EQ(turned[1], (nd::NdPoint{5, 15}));
}

TEST(Clone, CarriesLinksPenAndBrushButNoName) {
    rt::CNdEllipse e;
    e.SetRect(1, 2, 3, 4);
    e.pen.Set(0xFF, 1, 2);
    e.brush.Set(0xAA, 2, 3);
    e.name = u"lamp";
    std::vector<std::unique_ptr<rt::CNdLink>> v;
    v.push_back(std::make_unique<rt::CAniBlink>());
    v.back()->SetTokens(rttest::VarTokens(3));
    e.SetLinks(0x4000, 0, std::move(v));
    std::unique_ptr<rt::CNdControl> c(e.Clone());
    EXPECT_NE(dynamic_cast<rt::CNdEllipse*>(c.get()), nullptr);
    EXPECT_EQ(c->GetRect(), e.GetRect());
    EXPECT_EQ(c->pen, e.pen);
    EXPECT_EQ(c->brush, e.brush);
    EXPECT_TRUE(c->name.empty());
    ASSERT_EQ(c->links.size(), 1u);
    // Clone gives the copied link a token list at a different address that still holds the same
    // variable, 3.
    EXPECT_NE(c->links[0]->Tokens(), e.links[0]->Tokens());
    EXPECT_EQ(c->links[0]->Tokens()[0].Word(0), 3);
}

TEST(PenBrushFont, Rules) {
    // A style of 0x10005 gives a pen style of 5, so only the low part reaches the pen.
    EXPECT_EQ(rt::CNdPen(0x10005, 1, 0).GetGdiPen().style, 5);

    rt::CNdBrush b;
    // A hatch is refused until the brush has style 2. Styles 3 and 5 are refused by both SetStyle
    // and Set, and the style stays 2.
    EXPECT_FALSE(b.SetHatch(3));
    EXPECT_TRUE(b.SetStyle(2));
    EXPECT_TRUE(b.SetHatch(3));
    for (uint16_t refused : {uint16_t(3), uint16_t(5)}) {
        EXPECT_FALSE(b.SetStyle(refused));
        EXPECT_FALSE(b.Set(0, refused, 0));
        EXPECT_EQ(b.style, 2);
    }

    rt::CNdFont f;
    nd::draw::LogFont lf = f.GetLogFont();
    // A default font gives height −16, weight 400 and no face name.
    EXPECT_EQ(lf.height, -16);
    EXPECT_EQ(lf.weight, 400);
    EXPECT_EQ(lf.italic | lf.underline | lf.strikeOut, 0);
    EXPECT_TRUE(lf.faceName.empty());

    rt::LogFontRecord rec;
    rec.height = -12, rec.weight = 700, rec.italic = 1;
    std::vector<uint8_t> bytes(sizeof rec);
    std::memcpy(bytes.data(), &rec, sizeof rec);
    // The face name is appended as little-endian UTF-16 with a terminating zero after the record.
    for (char16_t u : std::u16string(u"Arial") + u'\0') bytes.push_back(uint8_t(u)), bytes.push_back(0);
    // SetFromLogFont returns the number of bytes it used. Weight 700 gives Bold, and size keeps
    // −12 while GetLogFont reports its height as 12.
    EXPECT_EQ(f.SetFromLogFont(bytes), bytes.size());
    EXPECT_EQ(f.size, -12);
    EXPECT_EQ(f.styleBits, rt::CNdFont::Bold | rt::CNdFont::Italic);
    EXPECT_EQ(f.GetLogFont().height, 12);
    EXPECT_EQ(f.face, u"Arial");
    bytes.resize(bytes.size() - 2);  // no terminator
    // Without the terminator nothing is taken and 0 is returned.
    EXPECT_EQ(f.SetFromLogFont(bytes), 0u);
}

// The cache holds eight fonts. The first seven are used again, so the eighth is ranked last and is
// replaced by the ninth, size 18, whose height comes back as −18. Created counts fonts made, so a
// font that is reused adds nothing and the replaced font is made again.
TEST(FontCache, TheNinthFontReplacesTheLastRanked) {
    rt::FontCache& cache = rt::FontCache::Shared();
    cache.Clear();
    const size_t before = cache.Created();
    rt::CNdFont fonts[9];
    for (int i = 0; i < 9; ++i) fonts[i].size = 10 + i;
    for (int i = 0; i < 8; ++i) cache.Get(fonts[i]);
    for (int i = 0; i < 7; ++i) cache.Get(fonts[i]);  // all but the eighth used again
    EXPECT_EQ(cache.Created() - before, 8u);
    EXPECT_EQ(cache.Get(fonts[8]).height, -18);
    EXPECT_EQ(cache.Count(), 8u);
    EXPECT_EQ(cache.Created() - before, 9u);
    cache.Get(fonts[0]);  // still cached
    EXPECT_EQ(cache.Created() - before, 9u);
    cache.Get(fonts[7]);  // was replaced: made anew
    EXPECT_EQ(cache.Created() - before, 10u);
    cache.Clear();
}

TEST(PictureObject, HitTestAndRemoveAt) {
    rt::CNdPicture p;
    p.AddObject(new rt::CNdEllipse(0, 0, 50, 50));
    p.AddObject(new rt::CNdEllipse(40, 40, 100, 100));
    p.AddObject(new rt::CNdEllipse(200, 200, 300, 300));
    // Where the first two overlap, the one added later is returned. A point outside all of them
    // gives null.
    EXPECT_EQ(p.HitTest({45, 45}), p.GetAt(1));  // the later one is in front
    EXPECT_EQ(p.HitTest({150, 150}), nullptr);
    // Index 3 is past the end, so null is returned and the count stays 3.
    EXPECT_EQ(p.RemoveAt(3), nullptr);
    EXPECT_EQ(p.Count(), 3u);
    auto removed = p.RemoveAt(0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(p.Count(), 2u);
    // The two remaining ellipses, grown by 1 for pen width 0, are (39, 39, 101, 101) and (199,
    // 199, 301, 301). Their union is (39, 39, 301, 301).
    EXPECT_EQ(p.GetRect(), (nd::NdRect{39, 39, 301, 301}));  // the union of the pen-grown bounds left
}

// ---- the tables a window runs on -------------------------------------------------------

std::unique_ptr<rt::CNdControl> WithLink(std::unique_ptr<rt::CNdLink> l, uint16_t bit, uint16_t sub, int var) {
    auto e = std::make_unique<rt::CNdRndRect>();
    e->SetRect(0, 0, 10, 10);
    // The link's tokens read the single variable `var`, so the table build sees exactly one
    // variable per element.
    l->SetTokens(rttest::VarTokens(uint16_t(var)));
    std::vector<std::unique_ptr<rt::CNdLink>> v;
    v.push_back(std::move(l));
    e->SetLinks(bit, sub, std::move(v));
    return e;
}

rt::PictureScripts Database(int vars) {
    rt::PictureScripts s;
    // Token kinds are walked up to tokEnd, and the first word of each variable token is collected.
    s.collectVars = [](const rt::ScriptToken* t, std::vector<uint16_t>& out) {
        for (; t->kind != rt::tokEnd; ++t)
            if (t->kind == rt::tokVariable) out.push_back(t->Word(0));
    };
    // Variable numbers from 1 to vars exist.
    s.varExists = [vars](int n) { return n >= 1 && n <= vars; };
    return s;
}

TEST(BuildPicture, TheFirstElementIsListedAndMappedLikeAnyOther) {
    rt::CNdPicDoc doc;
    doc.picture.AddObject(WithLink(std::make_unique<rt::CEvtNum>(), 0x0001, 3, 5).release());
    doc.picture.AddObject(WithLink(std::make_unique<rt::CAniBlink>(), 0x4000, 0, 5).release());
    doc.picture.AddObject(WithLink(std::make_unique<rt::CAniFill>(), 0x0080, 0, 6).release());
    rt::CPicManager mgr;
    mgr.SetScripts(Database(10));
    rt::PicTables t;
    mgr.BuildPicture(t, doc);
    ASSERT_EQ(t.elements.size(), 3u);
    // Element 0's input link puts it in inputs, and element 1's blink puts it in animated. The
    // fill element is in neither list.
    EXPECT_EQ(t.inputs, std::vector<uint32_t>{0});
    EXPECT_EQ(t.animated, std::vector<uint32_t>{1});
    // Input links read no variables for the map; 5 is used by element 1, 6 by element 2.
    ASSERT_EQ(t.varMap.size(), 2u);
    EXPECT_EQ(t.varMap[0].var, 5);
    EXPECT_EQ(t.varMap[0].count, 1);
    EXPECT_EQ(t.varElements[t.varMap[0].start], 1);
    EXPECT_EQ(t.varMap[1].var, 6);
    EXPECT_EQ(t.varElements[t.varMap[1].start], 2);
}

TEST(BuildPicture, TokenListsNamingVariablesBeyondTheDatabaseAreDropped) {
    rt::CNdPicDoc doc;
    doc.name = u"Boiler";
    doc.picture.AddObject(WithLink(std::make_unique<rt::CAniFill>(), 0x0080, 0, 9).release());
    doc.picture.AddObject(WithLink(std::make_unique<rt::CAniFill>(), 0x0080, 0, 4000).release());
    // 4001 is beyond the ten variables, so the open script loses its tokens as well.
    doc.open.SetTokens(rttest::VarTokens(4001));
    rt::CPicManager mgr;
    mgr.SetScripts(Database(10));
    std::vector<nd::UString> warnings;
    mgr.SetWarning([&](const nd::UString& w) { warnings.push_back(w); });
    rt::PicTables t;
    mgr.BuildPicture(t, doc);
    EXPECT_NE(t.elements[0]->links[0]->Tokens(), nullptr);
    EXPECT_EQ(t.elements[1]->links[0]->Tokens(), nullptr);
    EXPECT_EQ(t.open->Tokens(), nullptr);
    ASSERT_EQ(t.varMap.size(), 1u);
    EXPECT_EQ(t.varMap[0].var, 9);
    // One warning is given for the element's variable 4000 and one for the open script. The first
    // names the picture.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find(u"Boiler"), nd::UString::npos);
}

TEST(PictureList, NamesAreFoundWholeAndWithoutTheirBlanks) {
    rt::CPicManager mgr;
    const nd::UString longName = u"A picture name much longer than thirty-one characters";
    // FindPicture returns a 1-based position, or 0 when nothing matches. Trailing blanks in the
    // list are ignored, case matters, and a 31-character prefix of a longer name does not match
    // it.
    mgr.SetList({u"Main  ", longName, u"main"});
    EXPECT_EQ(mgr.FindPicture(u"Main"), 1);
    EXPECT_EQ(mgr.FindPicture(u"main"), 3);
    EXPECT_EQ(mgr.FindPicture(longName), 2);
    EXPECT_EQ(mgr.FindPicture(longName.substr(0, 31)), 0);
    EXPECT_EQ(mgr.FindPicture(u"Other"), 0);
}

// ---- static drawing --------------------------------------------------------------------

TEST(Border, RingsAreBoundedByHalfTheWidthAndOneRingIsTheThinFrame) {
    // With width 5 on a 6-pixel picture, two rings fit on each side: light outside and dark inside
    // at the left, and light then dark at the right edge. A width of 4 on 3 pixels leaves a single
    // dark one-pixel frame.
    const int32_t light = 0xFFFFFF, dark = 0x000080;
    {
        // Width 5 on a 6-pixel picture: two rings, light outermost at the left, dark at the right.
        nd::draw::Bitmap bmp(6, 20, 0x00FF00);
        auto dc = nd::draw::OpenDC(bmp);
        rt::DrawPictureBorder(*dc, 0, 0, 6, 20, 5, light, dark);
        dc.reset();
        EXPECT_EQ(bmp.Pixel(0, 10), nd::draw::ColorRef(light));
        EXPECT_EQ(bmp.Pixel(1, 10), nd::draw::ColorRef(dark));
        EXPECT_EQ(bmp.Pixel(2, 10), 0x00FF00u);
        EXPECT_EQ(bmp.Pixel(3, 10), 0x00FF00u);
        EXPECT_EQ(bmp.Pixel(4, 10), nd::draw::ColorRef(light));
        EXPECT_EQ(bmp.Pixel(5, 10), nd::draw::ColorRef(dark));
    }
    {
        // Width 4 on a 3-pixel picture comes to one ring: the one-pixel frame in the dark colour.
        nd::draw::Bitmap bmp(3, 10, 0x00FF00);
        auto dc = nd::draw::OpenDC(bmp);
        rt::DrawPictureBorder(*dc, 0, 0, 3, 10, 4, light, dark);
        dc.reset();
        EXPECT_EQ(bmp.Pixel(0, 5), nd::draw::ColorRef(dark));
        EXPECT_EQ(bmp.Pixel(1, 5), 0x00FF00u);
        EXPECT_EQ(bmp.Pixel(2, 5), nd::draw::ColorRef(dark));
    }
}

TEST(Background, AStaticElementAfterADynamicOneItOverlapsTurnsDynamic) {
    std::vector<std::unique_ptr<rt::CNdControl>> els;
    els.push_back(std::make_unique<rt::CNdEllipse>(0, 0, 10, 10));     // static
    els.push_back(WithLink(std::make_unique<rt::CAniBlink>(), 0x4000, 0, 1));  // dynamic at 0..10
    els.push_back(std::make_unique<rt::CNdEllipse>(5, 5, 20, 20));     // over the dynamic one
    els.push_back(std::make_unique<rt::CNdEllipse>(50, 50, 60, 60));   // apart
    els.push_back(std::make_unique<rt::CNdText>());                    // texts are live
    // The ellipse at (5, 5)-(20, 20) comes after the blinking element and overlaps it, so it
    // becomes dynamic. The one at 50..60 overlaps nothing and stays static. A text element is
    // dynamic even without links.
    EXPECT_EQ(rt::ClassifyDynamic(els), (std::vector<bool>{false, true, true, false, true}));
}

}  // namespace
