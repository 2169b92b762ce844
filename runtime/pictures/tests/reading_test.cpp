// Reading records: link arrays, normalised rectangles, forced pens, texts by id, token
// lists, and the bounds a damaged record must not cross.
#include <gtest/gtest.h>

#include "test_streams.h"

namespace rt = nd::rt;
using rttest::ReadElement;
using rttest::RoundTrip;
using rttest::Stored;

namespace {

// Builds a link of class T holding the given expression and returns it as unique_ptr<T>, so a
// caller can set class-specific fields before moving it into an element's links.
template <class T>
std::unique_ptr<T> LinkWith(const char16_t* expr) {
    auto l = std::make_unique<T>();
    l->expr = expr;
    return l;
}

// The links are pushed as Fill, Hide, event, but are read back sorted by mask bit from high to
// low: Hide 0x8000, Fill 0x0080, event 0x0001, giving 0x8081. The event's sub-kind, 3, lands in
// the low byte of linkSubKinds, and the lowest bit's link is the last one.
TEST(LinkArray, MaskZeroIsDerivedFromTheClassesInDescendingBitOrder) {
    rt::CNdRndRect e;
    e.links.push_back(LinkWith<rt::CAniFill>(u"f"));
    e.links.push_back(LinkWith<rt::CAniHide>(u"h"));
    e.links.push_back(LinkWith<rt::CEvtNum>(u"i"));
    auto r = RoundTrip(e);  // written with mask 0
    EXPECT_EQ(r->linkMask, 0x8081);
    EXPECT_EQ(r->linkSubKinds, 0x0003);
    ASSERT_EQ(r->links.size(), 3u);
    EXPECT_EQ(r->links[0]->expr, u"h");
    EXPECT_EQ(r->links[1]->expr, u"f");
    EXPECT_EQ(r->links[2]->expr, u"i");
    EXPECT_EQ(r->GetLastLink()->expr, u"i");
}

// With a mask stored explicitly, the links are read in the order they were written, and GetLink
// finds each one by its bit: 0x0400 finds the second link.
TEST(LinkArray, StoredMaskKeepsTheFileOrder) {
    rt::CNdRndRect e;
    e.linkMask = 0x8000 | 0x0400;
    e.links.push_back(LinkWith<rt::CAniHide>(u"first"));
    e.links.push_back(LinkWith<rt::CAniPen>(u"second"));
    auto r = RoundTrip(e);
    EXPECT_EQ(r->linkMask, 0x8400);
    EXPECT_EQ(r->GetLink(0x0400)->expr, u"second");
}

// The reader keeps only the bits that have a link behind them. Here 0x0400 and 0x0001 are dropped,
// the event sub-kind byte is cleared with them, the link count agrees with the vector, and exactly
// one warning is reported.
TEST(LinkArray, MaskBitsWithoutALinkAreClearedWithAWarning) {
    rt::CNdRndRect e;
    e.linkMask = 0x8000 | 0x0400 | 0x0001;  // three bits, one link in the record
    e.links.push_back(LinkWith<rt::CAniHide>(u"h"));
    std::vector<std::string> warnings;
    auto r = ReadElement(Stored(e), &warnings);
    EXPECT_EQ(r->linkMask, 0x8000);
    EXPECT_EQ(r->GetLinkCount(), int(r->links.size()));
    EXPECT_EQ(r->linkSubKinds & 0x00FF, 0);
    EXPECT_EQ(warnings.size(), 1u);
}

// NdRect is {left, top, right, bottom}. Stored as left 40, top 50, right 20, bottom 10, the box is
// read back as {20, 10, 40, 50}. A line keeps the stored order, because its corners are its two
// end points.
TEST(Rectangle, StoredInvertedIsNormalisedForEveryClassButTheLine) {
    struct Case {
        std::unique_ptr<rt::CNdControl> e;
        nd::NdRect want;
    };
    Case cases[] = {{std::make_unique<rt::CNdRndRect>(), {20, 10, 40, 50}},
                    {std::make_unique<rt::CNdEllipse>(), {20, 10, 40, 50}},
                    {std::make_unique<rt::CNdText>(), {20, 10, 40, 50}},
                    {std::make_unique<rt::CNdLine>(), {40, 50, 20, 10}}};
    for (Case& c : cases) {
        // Every edge is stored inverted: top below bottom and left right of right.
        c.e->top = 50, c.e->left = 40, c.e->bottom = 10, c.e->right = 20;
        auto r = RoundTrip(*c.e);
        // The class name labels which case failed.
        EXPECT_EQ(r->GetRect(), c.want) << r->GetRuntimeClass()->m_lpszClassName;
    }
}

// Whatever pen was stored (style 0, width 3), these three classes are read back with style 5 and
// width 1; only the colour is kept.
TEST(ForcedPen, TextButtonAndImageDrawWithoutOutline) {
    std::unique_ptr<rt::CNdControl> elements[] = {std::make_unique<rt::CNdText>(), std::make_unique<rt::CNdButton>(),
                                                  std::make_unique<rt::CNdGraphic>()};
    for (auto& e : elements) {
        e->pen.Set(0x00FF00, 0, 3);
        auto r = RoundTrip(*e);
        EXPECT_EQ(r->pen.width, 1) << r->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(r->pen.style, 5);
        EXPECT_EQ(r->pen.colour, 0x00FF00);
    }
}

// A text event whose textId is 0 is expected to come back with an empty message, even though a
// message was written with it.
TEST(Links, EventWithTextIdZeroKeepsAnEmptyMessage) {
    rt::CNdRndRect e;
    auto ev = LinkWith<rt::CEvtText>(u"x");
    ev->textId = 0;
    ev->message = u"stale";
    e.links.push_back(std::move(ev));
    auto r = RoundTrip(e);
    EXPECT_TRUE(static_cast<rt::CNdEvent*>(r->GetLink(0x0001))->message.empty());
}

// Hide is written with no tokens and comes back with a null Tokens() and an empty expr. Fill's
// single variable token, with word 7, comes back followed by a tokEnd entry.
TEST(Links, TokenCountZeroLeavesNoTokensAndATokenListIsReadWithItsEnd) {
    rt::CNdRndRect e;
    e.links.push_back(LinkWith<rt::CAniHide>(u""));
    auto fill = LinkWith<rt::CAniFill>(u"");
    fill->SetTokens(rttest::VarTokens(7));
    e.links.push_back(std::move(fill));
    auto r = RoundTrip(e);
    EXPECT_EQ(r->GetLink(0x8000)->Tokens(), nullptr);
    EXPECT_TRUE(r->GetLink(0x8000)->expr.empty());
    const rt::ScriptToken* t = r->GetLink(0x0080)->Tokens();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].kind, rt::tokVariable);
    EXPECT_EQ(t[0].Word(0), 7);
    EXPECT_EQ(t[1].kind, rt::tokEnd);
}

// A union nested in a union is spliced into its parent's children in its place, so A, {C, D}, E
// reads as the flat list A, C, D, E.
TEST(Groups, NestedGroupsAreFlattenedInOrder) {
    auto named = [](const char16_t* n) {
        auto e = std::make_unique<rt::CNdEllipse>();
        e->name = n;
        return e;
    };
    rt::CNdUnion outer;
    outer.children.push_back(named(u"A"));
    auto b = std::make_unique<rt::CNdUnion>();
    b->children.push_back(named(u"C"));
    b->children.push_back(named(u"D"));
    outer.children.push_back(std::move(b));
    outer.children.push_back(named(u"E"));
    auto r = RoundTrip(outer);
    const auto& kids = static_cast<rt::CNdUnion&>(*r).children;
    ASSERT_EQ(kids.size(), 4u);
    const char16_t* want[] = {u"A", u"C", u"D", u"E"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kids[i]->name, want[i]);
}

// Damaged records are refused by the archive before anything is allocated or recursed.
TEST(Bounds, HostileCountsAndNestingAreRefused) {
    // 64 groups deep is read; one more is refused.
    auto nest = [](int depth) {
        // Starts from an ellipse and wraps the current element as the only child of a new union on
        // each pass, so the outermost union sits depth levels above the ellipse.
        std::unique_ptr<rt::CNdControl> e = std::make_unique<rt::CNdEllipse>();
        for (int i = 0; i < depth; ++i) {
            auto g = std::make_unique<rt::CNdUnion>();
            g->children.push_back(std::move(e));
            e = std::move(g);
        }
        return Stored(*e);
    };
    EXPECT_NO_THROW(ReadElement(nest(rt::kMaxGroupDepth)));
    EXPECT_THROW(ReadElement(nest(rt::kMaxGroupDepth + 1)), CArchiveException);

    // A polyline claiming 30000 points with a few bytes left.
    rt::CNdPoly p;
    p.points.assign(3, {1, 1});
    auto bytes = Stored(p);
    // The offset assumes the record ends with a 2-byte point count followed by three points of 4
    // bytes each.
    const size_t countAt = bytes.size() - 3 * 4 - 2;
    // Written low byte first, 0x30 and 0x75 form 0x7530, which is 30000.
    bytes[countAt] = 0x30, bytes[countAt + 1] = 0x75;
    // 30000 points would need far more bytes than the record has left, so the read must throw
    // rather than allocate.
    EXPECT_THROW(ReadElement(bytes), CArchiveException);
}

}  // namespace
