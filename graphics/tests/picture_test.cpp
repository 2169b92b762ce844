/*
 * Tests CNdPicture, whose object list order is both its drawing order and its z-order, along with
 * the CVirtualPic selection and the CNdPicDoc document. Tracked controls log their tag into a
 * shared list when drawn and count their destruction through an outside counter. Together these
 * show draw order and which container deletes its objects. Pic builds a picture from rectangles,
 * tags each object by its position, and reads the tags back after reordering. A picture deletes
 * objects it deletes or outlives, but RemoveObject hands the object back. A selection only refers
 * to its objects.
 */
#include <gtest/gtest.h>

#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CAniHide.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPicture.h"
#include "nd/CNdWindowControl.h"
#include "nd/CVirtualPic.h"

namespace {

// Counts its own destruction, so ownership shows.
class Tracked : public CNdControl {
public:
    // deaths may be null when the test does not count this object's destruction.
    Tracked(double l, double t, double r, double b, int* deaths = nullptr) : CNdControl(l, t, r, b), deaths_(deaths) {}
    ~Tracked() override {
        if (deaths_) ++*deaths_;
    }
    void Draw(nd::draw::DC&) override { order.push_back(tag); }
    // This list is shared by every Tracked and TrackedWindow, so a test must clear it before it
    // draws.
    static inline std::vector<int> order;
    int tag = 0;

private:
    // The counter is written from the destructor, so it must outlive the object.
    int* deaths_;
};

class TrackedWindow : public CNdWindowControl {
public:
    // A window control logs into the same list as Tracked, so tests can see where it falls in the
    // draw order.
    void Draw(nd::draw::DC&) override { Tracked::order.push_back(tag); }
    void CopyWindowFrom(const CNdWindowControl&) override {}
    int tag = 0;
};

using NullDC = ndtest::RecordingDC;

// A picture of objects given as rectangles; each has pen width 1 and is tagged by index.
struct Pic {
    // Tags start at 0 in list order, and the picture takes each new Tracked.
    explicit Pic(std::initializer_list<NdDRect> rects) {
        int i = 0;
        for (const auto& r : rects) {
            auto* t = new Tracked(r.left, r.top, r.right, r.bottom);
            t->tag = i++;
            pic.AppendObject(t);
        }
    }
    std::vector<int> Tags() const {
        std::vector<int> v;
        // The static_cast holds only because Pic appends nothing but Tracked objects.
        for (auto* o : pic.Objects()) v.push_back(static_cast<Tracked*>(o)->tag);
        return v;
    }
    CNdControl* At(int i) { return pic.GetObject(i); }
    CNdPicture pic;
};

}  // namespace

TEST(Picture, Ordering) {
    // Objects 0 and 2 overlap; 1 overlaps nothing; 3 overlaps 2.
    const std::initializer_list<NdDRect> rects = {{0, 0, 10, 10}, {100, 100, 110, 110}, {5, 5, 15, 15}, {12, 12, 20, 20}};
    struct Case {
        const char* what;
        int index;
        bool (CNdPicture::*op)(CNdControl*);
        bool result;
        std::vector<int> order;
    };
    // MoveAboveNextOverlap puts 0 just past 2, the next object that overlaps it, and sends 1 to
    // the front because nothing above overlaps it. MoveBelowPrevOverlap puts 3 just below 2 and
    // sends 1 to the back. At the end of the list in the chosen direction, each operation returns
    // false and leaves the order alone.
    const Case cases[] = {
        {"forward of the frontmost", 3, &CNdPicture::MoveForward, false, {0, 1, 2, 3}},
        {"forward", 1, &CNdPicture::MoveForward, true, {0, 2, 1, 3}},
        {"backward of the backmost", 0, &CNdPicture::MoveBackward, false, {0, 1, 2, 3}},
        {"backward", 2, &CNdPicture::MoveBackward, true, {0, 2, 1, 3}},
        {"above the next overlap", 0, &CNdPicture::MoveAboveNextOverlap, true, {1, 2, 0, 3}},
        {"above, no overlap further up", 1, &CNdPicture::MoveAboveNextOverlap, true, {0, 2, 3, 1}},
        {"above of the frontmost", 3, &CNdPicture::MoveAboveNextOverlap, false, {0, 1, 2, 3}},
        {"below the previous overlap", 3, &CNdPicture::MoveBelowPrevOverlap, true, {0, 1, 3, 2}},
        {"below, no overlap further down", 1, &CNdPicture::MoveBelowPrevOverlap, true, {1, 0, 2, 3}},
        {"below of the backmost", 0, &CNdPicture::MoveBelowPrevOverlap, false, {0, 1, 2, 3}},
    };
    // Each case starts from a fresh picture, so the orders do not carry over between cases.
    for (const auto& c : cases) {
        Pic p(rects);
        EXPECT_EQ((p.pic.*c.op)(p.At(c.index)), c.result) << c.what;
        EXPECT_EQ(p.Tags(), c.order) << c.what;
    }
    Pic p(rects);
    // The pointer is taken before the reorder. SendToBack then moves object 2 even though it now
    // sits at index 1, which shows these calls take the object and not its index.
    CNdControl* two = p.At(2);
    p.pic.BringToFront(p.At(0));
    EXPECT_EQ(p.Tags(), (std::vector<int>{1, 2, 3, 0}));
    p.pic.SendToBack(two);
    EXPECT_EQ(p.Tags(), (std::vector<int>{2, 1, 3, 0}));
    // This control was never added, so every call ignores it and the picture never deletes it.
    Tracked stranger(0, 0, 1, 1);
    EXPECT_FALSE(p.pic.MoveForward(&stranger));
    p.pic.BringToFront(&stranger);  // not ours: nothing happens
    EXPECT_EQ(p.pic.IndexOf(&stranger), -1);
    EXPECT_EQ(p.pic.GetObjectCount(), 4);
}

TEST(Picture, Alignment) {
    // Pen width 3 gives a margin of 1.
    struct Case {
        const char* what;
        void (CNdPicture::*op)();
        std::vector<NdDRect> after;
    };
    // The objects span 11 to 61 on both axes; the picture's 10 to 62 is that span widened by the
    // margin. Alignment uses the objects' own edges: tops and lefts go to 11, bottoms and rights
    // to 61. For middles and centres, both objects' midpoints go to 36.
    const Case cases[] = {
        {"tops", &CNdPicture::AlignTops, {{11, 11, 21, 21}, {41, 11, 61, 41}}},
        {"lefts", &CNdPicture::AlignLefts, {{11, 11, 21, 21}, {11, 31, 31, 61}}},
        {"bottoms", &CNdPicture::AlignBottoms, {{11, 51, 21, 61}, {41, 31, 61, 61}}},
        {"rights", &CNdPicture::AlignRights, {{51, 11, 61, 21}, {41, 31, 61, 61}}},
        {"middles", &CNdPicture::AlignMiddles, {{11, 31, 21, 41}, {41, 21, 61, 51}}},
        {"centres", &CNdPicture::AlignCentres, {{31, 11, 41, 21}, {26, 31, 46, 61}}},
    };
    for (const auto& c : cases) {
        Pic p({{11, 11, 21, 21}, {41, 31, 61, 61}});
        for (auto* o : p.pic.Objects()) o->Pen.Width = 3;
        // RecalcRect must run after the pen widths change so the bound includes the margin.
        p.pic.RecalcRect();
        EXPECT_EQ(p.pic.GetIntRect(), (nd::NdRect{10, 10, 62, 62})) << c.what;
        (p.pic.*c.op)();
        for (size_t i = 0; i < c.after.size(); ++i) {
            const CNdControl* o = p.At(int(i));
            EXPECT_EQ((NdDRect{o->Left, o->Top, o->Right, o->Bottom}.left), c.after[i].left) << c.what << i;
            EXPECT_EQ(o->Top, c.after[i].top) << c.what << i;
            EXPECT_EQ(o->Right, c.after[i].right) << c.what << i;
            EXPECT_EQ(o->Bottom, c.after[i].bottom) << c.what << i;
        }
    }
}

TEST(Picture, Distribution) {
    struct Case {
        const char* what;
        bool horizontal;
        std::vector<NdDRect> before, after;
    };
    // Horizontal: the span is 0 to 100 and the widths add up to 40, leaving a gap of (100 - 40) /
    // 2 = 30. The middle object by position therefore starts at 10 + 30 = 40. The vertical case
    // has the same numbers with heights.
    const Case cases[] = {
        // the list order is not the left-to-right order
        {"horizontal", true, {{90, 0, 100, 10}, {0, 0, 10, 10}, {20, 5, 40, 15}},
         {{90, 0, 100, 10}, {0, 0, 10, 10}, {40, 5, 60, 15}}},
        {"vertical", false, {{0, 0, 10, 10}, {0, 80, 10, 100}, {5, 15, 15, 25}},
         {{0, 0, 10, 10}, {0, 80, 10, 100}, {5, 40, 15, 50}}},
        // widths add up to more than the selection: nothing moves
        {"overfull", true, {{0, 0, 30, 10}, {20, 0, 50, 10}, {40, 0, 60, 10}},
         {{0, 0, 30, 10}, {20, 0, 50, 10}, {40, 0, 60, 10}}},
    };
    for (const auto& c : cases) {
        CNdPicture pic;
        for (const auto& r : c.before) pic.AppendObject(new CNdControl(r.left, r.top, r.right, r.bottom));
        pic.RecalcRect();
        const std::vector<CNdControl*> listOrder = pic.Objects();
        if (c.horizontal) pic.DistributeHorizontally();
        else pic.DistributeVertically();
        // Objects are placed in position order without reordering the picture's list.
        EXPECT_EQ(pic.Objects(), listOrder) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i) {
            const CNdControl* o = pic.GetObject(int(i));
            EXPECT_EQ(o->Left, c.after[i].left) << c.what << i;
            EXPECT_EQ(o->Top, c.after[i].top) << c.what << i;
            EXPECT_EQ(o->Right, c.after[i].right) << c.what << i;
            EXPECT_EQ(o->Bottom, c.after[i].bottom) << c.what << i;
        }
    }
    CNdPicture single;
    single.AppendObject(new CNdControl(0, 0, 10, 10));
    single.DistributeHorizontally();  // one object: no gap to compute
    EXPECT_EQ(single.GetObject(0)->Left, 0);
}

// An empty picture sorts its edges and truncates them toward zero, so a left of -3.2 becomes -3
// and a right of 10.7 becomes 10.
TEST(Picture, RecalcRect) {
    CNdPicture empty;
    empty.SetRect(0, 0, 0, 0);
    empty.Left = 10.7;
    empty.Right = -3.2;
    empty.Top = 1.9;
    empty.Bottom = 5.5;
    empty.RecalcRect();
    EXPECT_EQ((NdDRect{empty.Left, empty.Top, empty.Right, empty.Bottom}.left), -3);
    EXPECT_EQ(empty.Right, 10);
    EXPECT_EQ(empty.Top, 1);
    EXPECT_EQ(empty.Bottom, 5);

    Pic p({{0.5, 0.5, 10.5, 10.5}});
    p.pic.RecalcRect();  // one object: its bounds as they are
    EXPECT_EQ(p.pic.Left, 0.5);
    // With two objects the union is 0.5..30.2 by 0.5..10.5, truncated to 0, 0, 30, 10. Right
    // itself becomes whole.
    p.pic.AppendObject(new CNdControl(20.7, 1, 30.2, 5));
    p.pic.RecalcRect();
    EXPECT_EQ(p.pic.GetIntRect(), (nd::NdRect{0, 0, 30, 10}));
    EXPECT_EQ(p.pic.Right, 30);
}

TEST(Picture, OwnershipOfPicturesAndSelections) {
    int deaths = 0;
    auto* a = new Tracked(0, 0, 1, 1, &deaths);
    auto* b = new Tracked(0, 0, 1, 1, &deaths);
    {
        CNdPicture pic;
        pic.AppendObject(a);
        pic.AppendObject(b);
        {
            CVirtualPic sel;
            sel.CopyFromPicture(pic);
            EXPECT_EQ(sel.GetObjectCount(), 2);
            // A selection cannot be cloned and returns null.
            EXPECT_EQ(sel.Clone(), nullptr);
            sel.DeleteAll();
            sel.CopyFromPicture(pic);
            // A selection's DeleteObject and DeleteAll drop references only, so the count stays 0
            // when the selection dies.
            sel.DeleteObject(a);
            EXPECT_EQ(sel.GetObjectCount(), 1);
        }
        EXPECT_EQ(deaths, 0);
        // RemoveObject releases a without deleting it, while DeleteAt deletes b.
        pic.RemoveObject(a);
        pic.DeleteAt(0);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 1);
    // a was removed, so the picture never deleted it and the test must.
    delete a;
    EXPECT_EQ(deaths, 2);
}

TEST(Picture, CloneIsDeep) {
    CNdPicture pic;
    auto* o = new CNdControl(1, 2, 3, 4);
    auto* hide = new CAniHide;
    hide->Exp = u"Alarm";
    o->SetLink(hide);
    pic.AppendObject(o);
    pic.SetName(u"page");
    std::unique_ptr<CNdPicture> copy(pic.Clone());
    ASSERT_EQ(copy->GetObjectCount(), 1);
    // The copy holds a new object with a new hide link, yet it dumps identically to the original.
    EXPECT_NE(copy->GetObject(0), o);
    EXPECT_NE(copy->GetObject(0)->GetLink(LS_Hide), hide);
    EXPECT_EQ(ndtest::Dump(*copy), ndtest::Dump(pic));
}

TEST(Picture, WindowControlsAreDrawnLast) {
    CNdPicture pic;
    auto* w = new TrackedWindow;
    w->tag = 9;
    pic.AppendObject(w);
    for (int i = 0; i < 2; ++i) {
        auto* t = new Tracked(0, 0, 1, 1);
        t->tag = i;
        pic.AppendObject(t);
    }
    Tracked::order.clear();
    NullDC dc;
    pic.Draw(dc);
    // The window control was appended first but is drawn after the ordinary controls.
    EXPECT_EQ(Tracked::order, (std::vector<int>{0, 1, 9}));
}

TEST(Picture, CapabilitiesOfASelection) {
    // Lines and texts are later element classes; stand-ins report their records.
    struct Typed : CNdControl {
        explicit Typed(int id) : id(id) {}
        ObjCaps GetCaps() const override { return GetStaticCaps(id); }
        int id;
    };
    CVirtualPic sel;
    Typed line(OT_Line), line2(OT_Line), text(OT_Text);
    sel.AppendObject(&line);
    sel.AppendObject(&line2);
    EXPECT_EQ(sel.GetCaps()[ObjCap::hasBrush], 1);  // OR over flags 0 to 3
    EXPECT_EQ(sel.GetCaps()[ObjCap::LinkRotate], 1);
    sel.AppendObject(&text);
    EXPECT_EQ(sel.GetCaps()[ObjCap::LinkRotate], 0);  // AND over the others
    EXPECT_EQ(sel.GetCaps()[ObjCap::hasFont], 1);
    // A selection reports itself as a picture, both by type id and by runtime class.
    EXPECT_EQ(sel.GetTypeInfo().TypeId, OT_Picture);
    EXPECT_EQ(sel.GetRuntimeClass(), RUNTIME_CLASS(CNdPicture));
}

TEST(PicDoc, InfoAndCycle) {
    CNdPicDoc doc;
    EXPECT_EQ(doc.Interval, 3000);
    EXPECT_EQ(doc.SOpen.Enabled, 1);
    doc.SetInfo(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", nd::UString(60, u'c'), {0, 0, 800, 600});
    // SetInfo keeps 20 characters of the name and 49 of the 60-character comment.
    EXPECT_EQ(doc.GetName(), u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(doc.GetComment().size(), 49u);
    EXPECT_EQ(doc.Page, (nd::NdRect{0, 0, 800, 600}));
    struct Case { int32_t interval, cycle; };
    // CycleInterval passes zero and positive intervals through and turns a negative one into 0.
    for (const Case& c : {Case{3000, 3000}, Case{1, 1}, Case{0, 0}, Case{-5, 0}}) {
        doc.Interval = c.interval;
        EXPECT_EQ(doc.CycleInterval(), c.cycle);
    }

    ndtest::ScopedServices services;
    doc.SOpen.Exp = u"Tk=1";
    doc.SCycle.Exp = u"Tk=Tk+1";
    auto* o = new CNdControl;
    auto* hide = new CAniHide;
    hide->Exp = u"Tk";
    o->SetLink(hide);
    doc.Picture.AppendObject(o);
    // Three expressions name Tk, four times in all since SCycle names it twice, and the call
    // returns 3.
    EXPECT_EQ(doc.ReplaceVarName(u"Tk", u"W"), 3);
}
