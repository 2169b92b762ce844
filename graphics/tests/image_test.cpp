// The image element: image or placeholder on both drawing paths through a fake bitmap
// library, corner sizes, scaling, handles, hit region, geometry snapshot and both storage forms.
#include <gtest/gtest.h>

#include <set>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPicture.h"
#include "nd/CompiledPicture.h"
#include "nd/CompiledRecord.h"

namespace {

using ndtest::Enc;
using ndtest::Quad;

// A library holding the given ids; it logs what it is asked to draw.
class FakeImages : public nd::ImageLibrary {
public:
    // Answers BitmapExists only for the ids the library was built with.
    explicit FakeImages(std::set<int32_t> ids) : ids_(std::move(ids)) {}
    bool BitmapExists(int32_t id) override { return ids_.count(id) != 0; }
    // Logs the GDI call with its whole-pixel box from Quad plus the corner sizes; the GDI+ call
    // receives no corner sizes.
    void DrawLibImage(nd::draw::DC&, int32_t id, int x, int y, int w, int h, int rw, int rh) override {
        log.push_back("gdi " + std::to_string(id) + " " + Quad(x, y, w, h) + " " + std::to_string(rw) + "," +
                      std::to_string(rh));
    }
    void DrawLibImageGdiPlus(nd::draw::Graphics&, int32_t id, int x, int y, int w, int h) override {
        log.push_back("plus " + std::to_string(id) + " " + Quad(x, y, w, h));
    }
    std::vector<std::string> log;

private:
    std::set<int32_t> ids_;
};

// Swaps the global image library for the given one and restores the previous library when the
// scope ends. Passing nullptr leaves no library installed.
class ScopedImages {
public:
    explicit ScopedImages(nd::ImageLibrary* lib) : old_(nd::Services().images) { nd::Services().images = lib; }
    ~ScopedImages() { nd::Services().images = old_; }

private:
    nd::ImageLibrary* old_;
};

// An image built from its fields; it is still of class CNdGraphic.
struct TestImage : CNdGraphic {
    // Corners go through SetRndW and SetRndH, so they are limited to the rectangle. PID defaults
    // to 3, the id FakeImages holds in the first test.
    TestImage(double l, double t, double r, double b, double rw = 0, double rh = 0, int32_t pid = 3) {
        SetRect(l, t, r, b);
        SetRndW(rw);
        SetRndH(rh);
        PID = pid;
    }
};

class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

}  // namespace

// An image is drawn only when a library is installed and holds the id. A missing id and the
// new-image id both fall back to the placeholder.
TEST_F(ImageTest, ImageOrPlaceholderOnBothPaths) {
    FakeImages lib({3});
    struct Case {
        const char* what;
        nd::ImageLibrary* installed;
        int32_t pid;
        bool image;
    };
    const Case cases[] = {
        {"present", &lib, 3, true},
        {"id no longer in the library", &lib, 4, false},
        {"new image", &lib, CNdGraphic::kNoImage, false},
        {"no library", nullptr, 3, false},
    };
    for (const Case& c : cases) {
        ScopedImages scope(c.installed);
        lib.log.clear();
        TestImage g(10.5, 20.4, 60.5, 70, 9.6, 8.4, c.pid);
        g.Pen = CNdPen(PS_Solid, 1, 0x0000FF);
        // The recording surfaces log each call as text, so whole sequences can be compared. The
        // placeholder's cross ends one pixel short of the right and bottom edges: 60,69 against
        // the box's 61,70.
        ndtest::RecordingDC dc;
        g.Draw(dc);
        ndtest::RecordingGraphics plus;
        g.DrawPlus(plus);
        if (c.image) {
            // The box 10.5, 20.4, 60.5, 70 becomes 11,20 with size 50 by 50. The corners 9.6 and
            // 8.4 round to 10 and 8 here, while the placeholder below truncates them to 9 and 8.
            EXPECT_EQ(lib.log, (std::vector<std::string>{"gdi 3 11,20,50,50 10,8", "plus 3 11,20,50,50"})) << c.what;
            EXPECT_TRUE(plus.log.empty()) << c.what;
            continue;
        }
        EXPECT_TRUE(lib.log.empty()) << c.what;
        // GDI: the rounded box in the selected pen and brush, corners truncated, then the cross.
        EXPECT_EQ(dc.log, (std::vector<std::string>{"brush 0 16777215", "pen 1 255", "transparent",
                                                     "roundrect 11,20,61,70 9,8", "move 11,20", "line 60,69",
                                                     "move 11,69", "line 60,20", "brush 0 9", "pen 9 9"}))
            << c.what;
        // GDI+: a black box and two diagonals, no fill.
        EXPECT_EQ(plus.log, (std::vector<std::string>(3, "outline 0 1 0"))) << c.what;
    }
}

// The second object makes the group larger than the image, and the identical dump shows that no
// turn or mirror of the group changes the image at all.
TEST_F(ImageTest, ImagesAreNeverTurnedOrMirrored) {
    CNdPicture group;
    group.AppendObject(TestImage(10, 10, 30, 20, 4, 4).Clone());
    group.AppendObject(new CNdControl(40, 40, 60, 100));
    group.RecalcRect();
    const std::string before = ndtest::Dump(*group.GetObject(0));
    group.RotateLeftAbout(0, 0);
    group.RotateRight();
    group.MirrorX(5);
    group.FlipVertical();
    EXPECT_EQ(ndtest::Dump(*group.GetObject(0)), before);
}

// On a 20 by 40 image, each corner size is clamped to between 0 and its side: 30 gives 20 wide but
// 30 high, -3 gives 0, 12.5 is kept, and 1e9 gives 20 and 40.
TEST_F(ImageTest, CornerSizesStayWithinTheRectangle) {
    struct Case {
        double set, w, h;
    };
    const Case cases[] = {{30, 20, 30}, {-3, 0, 0}, {12.5, 12.5, 12.5}, {1e9, 20, 40}};
    for (const Case& c : cases) {
        TestImage g(0, 0, 20, 40);  // 20 wide, 40 high
        g.SetRndW(c.set);
        g.SetRndH(c.set);
        EXPECT_EQ(g.GetRndW(), c.w) << c.set;
        EXPECT_EQ(g.GetRndH(), c.h) << c.set;
    }
}

// Corner sizes scale with the frame: going from 100 to 150 wide multiplies RndW 10 by 1.5 to get
// 15 and leaves RndH alone. With the 0.5-wide frame taken as 1, a width of 3 gives a factor of 3
// for RndW (30), and 100 over 50 gives 2 for RndH (20). Zero corners stay zero, and a locked image
// keeps everything.
TEST_F(ImageTest, ScalingFollowsTheWholeExtents) {
    struct Case {
        const char* what;
        NdDRect from, to;
        bool locked;
        double rw, rh;          // before
        double left, right;     // after
        double rwAfter, rhAfter;
    };
    const Case cases[] = {
        {"100 to 150 wide", {0, 0, 100, 50}, {0, 0, 150, 50}, false, 10, 10, 0, 150, 15, 10},
        {"a frame of width 0.5 counts as 1", {0, 0, 0.5, 50}, {0, 0, 3, 100}, false, 10, 10, 0, 150, 30, 20},
        {"square corners stay square", {0, 0, 100, 50}, {0, 0, 200, 100}, false, 0, 0, 0, 200, 0, 0},
        {"locked: nothing", {0, 0, 100, 50}, {0, 0, 300, 300}, true, 10, 10, 0, 100, 10, 10},
    };
    for (const Case& c : cases) {
        TestImage g(0, 0, 100, 50, c.rw, c.rh);
        g.isLock = c.locked;
        g.ScaleRect(c.from, c.to);
        EXPECT_DOUBLE_EQ(g.Left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(g.Right, c.right) << c.what;
        EXPECT_DOUBLE_EQ(g.RndW, c.rwAfter) << c.what;
        EXPECT_DOUBLE_EQ(g.RndH, c.rhAfter) << c.what;
    }
}

// The eight handles sit where the straight edges meet the rounded corners, truncated to whole
// pixels: 10 + 20.7 gives 30, 110 - 20.7 gives 89, 20 + 10.2 gives 30, and 80 - 10.2 gives 69.
// Without corners, on an 8 by 6 image, they pair up at the four corners.
TEST_F(ImageTest, HandlesBoundsAndHitRegion) {
    TestImage g(10, 20, 110, 80, 20.7, 10.2);
    // A 9-wide pen is set so the checks below show it has no effect on bounds or deflation.
    g.Pen.Width = 9;
    std::vector<nd::NdPoint> handles;
    g.AddShapeHandles(handles);
    EXPECT_EQ(handles, (std::vector<nd::NdPoint>{{30, 20}, {89, 20}, {110, 30}, {110, 69}, {89, 80}, {30, 80},
                                                 {10, 69}, {10, 30}}));
    handles.clear();
    TestImage(0, 0, 8, 6).AddShapeHandles(handles);
    EXPECT_EQ(handles, (std::vector<nd::NdPoint>{{0, 0}, {8, 0}, {8, 0}, {8, 6}, {8, 6}, {0, 6}, {0, 6}, {0, 0}}));

    // The pen does not count: the bounds are the rectangle.
    CBaseRect b;
    g.GetPenBounds(b);
    EXPECT_EQ(b.GetIntRect(), (nd::NdRect{10, 20, 110, 80}));
    CBaseRect d(1, 2, 3, 4);
    g.DeflateByPen(d);
    EXPECT_EQ(d.GetIntRect(), (nd::NdRect{1, 2, 3, 4}));

    struct Probe {
        int x, y;
        bool rounded, square;
    };
    // Near a corner, the rounded shape misses what the square one hits: (11, 21) and (108, 78) lie
    // in the cut corners, while (20, 25) is already inside the curve. (9, 50) and (60, 85) are
    // outside both.
    const Probe probes[] = {{60, 50, true, true}, {11, 21, false, true}, {108, 78, false, true},
                            {20, 25, true, true}, {12, 50, true, true}, {9, 50, false, false},
                            {60, 85, false, false}};
    const TestImage square(10, 20, 110, 80);
    for (const Probe& p : probes) {
        EXPECT_EQ(g.PtInRect(p.x, p.y), p.rounded) << p.x << "," << p.y;
        EXPECT_EQ(square.PtInRect(p.x, p.y), p.square) << p.x << "," << p.y;
    }
}

// A rounded image saves an entry of its own class, while a square one saves an entry that is not a
// CNdGraphic. Each restore reads one entry and advances the index.
TEST_F(ImageTest, GeometrySnapshot) {
    TestImage rounded(0, 0, 100, 50, 10, 6);
    TestImage plain(5, 5, 15, 15);
    GeometryList saved;
    rounded.SaveGeometry(saved);
    plain.SaveGeometry(saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_NE(dynamic_cast<CNdGraphic*>(saved[0].get()), nullptr);
    EXPECT_EQ(dynamic_cast<CNdGraphic*>(saved[1].get()), nullptr);

    rounded.ScaleRect({0, 0, 100, 50}, {0, 0, 10, 5});
    plain.Offset(100, 100);
    size_t index = 0;
    rounded.RestoreGeometry(saved, index);
    plain.RestoreGeometry(saved, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(rounded.GetIntRect(), (nd::NdRect{0, 0, 100, 50}));
    EXPECT_EQ(rounded.RndW, 10);
    EXPECT_EQ(rounded.RndH, 6);
    EXPECT_EQ(plain.GetIntRect(), (nd::NdRect{5, 5, 15, 15}));

    // A rounded image meeting a plain rectangle restores the rectangle; past the end nothing.
    index = 1;
    // Given the plain entry, the rounded image takes its rectangle but keeps RndW 10. With the
    // index at the end, the next call neither moves the index nor changes the rectangle.
    rounded.RestoreGeometry(saved, index);
    EXPECT_EQ(rounded.GetIntRect(), (nd::NdRect{5, 5, 15, 15}));
    EXPECT_EQ(rounded.RndW, 10);
    rounded.RestoreGeometry(saved, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(rounded.GetIntRect(), (nd::NdRect{5, 5, 15, 15}));
}

// Writes through the callback, reads the bytes back in the same encoding, and loads node O through
// the class registry with CObject as the required base.
class ImageStorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    std::unique_ptr<CNdLoadStoreAble> Load(const std::function<void(nd::CNdObjAr&)>& write) {
        auto r = ndtest::OpenArchive(GetParam(), ndtest::WriteArchive(GetParam(), write));
        EXPECT_NE(r, nullptr);
        return std::unique_ptr<CNdLoadStoreAble>(nd::LoadGraphicObject(*r, u"O", &CObject::classCObject));
    }
};

TEST_P(ImageStorageTest, CornersAreStoredAsWholeNumbers) {
    // Corner sizes 7.9 and 3.2 come back truncated to 7 and 3, while the rectangle keeps its
    // fraction 52.25. The name, lock and PID survive as well.
    TestImage g(1.5, 2, 101, 52.25, 7.9, 3.2, 12);
    g.SetName(u"图1");
    g.isLock = 1;
    auto loaded = Load([&](nd::CNdObjAr& a) { a.StoreObject(u"O", &g); });
    auto* img = dynamic_cast<CNdGraphic*>(loaded.get());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->RndW, 7);
    EXPECT_EQ(img->RndH, 3);
    EXPECT_EQ(img->PID, 12);
    EXPECT_EQ(img->Right, 101);
    EXPECT_EQ(img->Bottom, 52.25);
    EXPECT_EQ(img->GetName(), nd::UString(u"图1"));
    EXPECT_EQ(img->isLock, 1);
    // Stored again it writes what it read.
    g.RndW = 7;
    g.RndH = 3;
    EXPECT_EQ(ndtest::Dump(*img), ndtest::Dump(g));

    // Without its keys an image has square corners and no image.
    auto bare = Load([](nd::CNdObjAr& a) {
        // A node holding only a class name yields the defaults: kNoImage and no corner, the same
        // dump as a default-constructed image.
        a.EnterNode(u"O");
        a.WriteClassName(u"CNdGraphic");
        a.LeaveNode();
    });
    auto* b = dynamic_cast<CNdGraphic*>(bare.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PID, CNdGraphic::kNoImage);
    EXPECT_EQ(b->RndW, 0);
    CNdGraphic fresh;
    EXPECT_EQ(ndtest::Dump(*b), ndtest::Dump(fresh));

    // The earlier class name loads as an image.
    auto old = Load([](nd::CNdObjAr& a) {
        // A CSpBitmap node holding only PID loads as a CNdGraphic with that id.
        a.EnterNode(u"O");
        a.WriteClassName(u"CSpBitmap");
        a.WriteInt(u"PID", 5);
        a.LeaveNode();
    });
    ASSERT_NE(dynamic_cast<CNdGraphic*>(old.get()), nullptr);
    EXPECT_EQ(static_cast<CNdGraphic&>(*old).PID, 5);
}

// Runs the storage test once per encoding, with test names suffixed Bin and Xml.
INSTANTIATE_TEST_SUITE_P(Encodings, ImageStorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });

// In the compiled record, after the control fields that DefaultControl describes, the corners go
// out as 16-bit integers truncated toward zero (7.9 to 7, -3.5 to -3), and PID goes out as an
// unsigned 32-bit value.
TEST_F(ImageTest, CompiledRecord) {
    CNdGraphic g;
    g.RndW = 7.9;  // as a stored file may hold it
    g.RndH = -3.5;
    g.PID = 12;
    ndtest::Expect e;
    e.NewClass("CNdGraphic");
    e.DefaultControl(0);
    e.I16(7);
    e.I16(-3);
    e.U32(12);
    const std::vector<uint8_t> bytes = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&g); });
    EXPECT_EQ(ndtest::Hex(bytes), ndtest::Hex(e.data()));

    // No image travels as 0xFFFFFFFF and comes back as none.
    CNdPicDoc doc;
    // kNoImage and 0x7FFFFFFF, the largest signed 32-bit id, both survive a document stream round
    // trip, compared by dump.
    doc.Picture.AppendObject(TestImage(0, 0, 100, 50, 10, 5, CNdGraphic::kNoImage).Clone());
    doc.Picture.AppendObject(TestImage(3, 4, 5, 6, 1, 1, 0x7FFFFFFF).Clone());
    CNdPicDoc back;
    nd::ReadDocStream(nd::WriteDocStream(doc), back);
    ASSERT_EQ(back.Picture.GetObjectCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ndtest::Dump(*back.Picture.GetObject(i)), ndtest::Dump(*doc.Picture.GetObject(i))) << i;

    // A corner beyond the record's 16 bits is refused, not wrapped.
    CNdGraphic big;
    // 40000 is over 32767, the largest signed 16-bit value, so writing throws PictureLimitError.
    big.RndW = 40000;
    EXPECT_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&big); }), nd::PictureLimitError);
}
