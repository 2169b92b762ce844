// The picture library against files written here: the index checks, the cache, stretching,
// the transparent colour and the vector pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "nd/ScrambledDataFile.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/rtpictures/BitmapMgr.h"
#include "nd/test/tempdir.h"
#include "bitmap_files.h"
#include "test_streams.h"

namespace rt = nd::rt;

namespace {

using Entry = rt::test::BitmapEntry;
using rt::test::Png;

class BitmapLibrary : public ::testing::Test {
protected:
    void Write(const std::vector<Entry>& entries, int cut = 0) { rt::test::WriteBitmapLibrary(dir, entries, cut); }
    // IMPLib.dat holds a leading int32 0 and then each group as it serialises itself. The
    // const_cast is needed because Serialize takes a non-const object.
    void WriteVectors(const std::vector<const rt::CNdUnion*>& groups) {
        nd::EncFileSave f(dir.UFile("IMPLib.dat"));
        f.Archive() << int32_t(0);
        for (const rt::CNdUnion* g : groups) const_cast<rt::CNdUnion*>(g)->Serialize(f.Archive());
        f.DetachBuffer();
        ASSERT_TRUE(f.Save());
    }
    // The manager is handed the directory with a trailing slash.
    std::string Dir() const { return dir.Path() + "/"; }

    // Declared before mgr, so mgr is destroyed first, before the temporary directory is removed.
    nd::test::TempDir dir{"rtbmp"};
    rt::CBitmapMgr mgr;
};

// A missing index loads as an empty library. After a failed load the count is back to 0.
TEST_F(BitmapLibrary, NoIndexIsAnEmptyLibraryAndAnIndexOffByOneIsRefused) {
    EXPECT_TRUE(mgr.Load(Dir()));
    EXPECT_EQ(mgr.Count(), 0u);
    Write({{2, 0, 4, 4, 0, 0, Png(4, 4, 0xFF)}}, 1);
    EXPECT_FALSE(mgr.Load(Dir()));
    EXPECT_EQ(mgr.Count(), 0u);
}

TEST_F(BitmapLibrary, EntriesOutsideTheDataFileOrTooLargeAreRefused) {
    Entry past{2, 1, 4, 4, 0, 0, Png(4, 4, 0xFF)};
    // The third entry declares a width of 40000, which is refused as too large even though its
    // data is in place.
    std::vector<Entry> entries = {{2, 0, 4, 4, 0, 0, Png(4, 4, 0xFF)}, past, {2, 2, 40000, 4, 0, 0, Png(4, 4, 0xFF)}};
    Write(entries);
    // The second entry's length grows past the end of BmpLib.dat.
    std::vector<uint8_t> idx;
    ASSERT_TRUE(nd::ReadWholeFile(dir.File("BmpIndex.dat"), idx));
    const int32_t longer = int32_t(entries[1].bytes.size()) + 1 + int32_t(entries[2].bytes.size());
    // 16 bytes of header plus 76 for the first entry reach the second entry. Its length field
    // follows 40 zero bytes and seven int32 values, at 40 + 28 = 68 bytes in. The new length runs
    // through the third entry's data and one byte past the end of BmpLib.dat.
    std::memcpy(idx.data() + 16 + 76 + 68, &longer, 4);
    dir.Write("BmpIndex.dat", std::string(idx.begin(), idx.end()));
    EXPECT_TRUE(mgr.Load(Dir()));
    EXPECT_EQ(mgr.Count(), 1u);
    EXPECT_NE(mgr.FindBitmap(0), nullptr);
    EXPECT_EQ(mgr.FindBitmap(1), nullptr);
    EXPECT_EQ(mgr.FindBitmap(2), nullptr);
}

TEST_F(BitmapLibrary, TheTwentyFirstImageEvictsTheLeastUsed) {
    std::vector<Entry> entries;
    for (int i = 0; i < 21; ++i) entries.push_back({2, i, 2, 2, 0, 0, Png(2, 2, nd::draw::ColorRef(i))});
    Write(entries);
    ASSERT_TRUE(mgr.Load(Dir()));
    // The first pass decodes all twenty, which fills the cache.
    for (int i = 0; i < 20; ++i) ASSERT_NE(mgr.GetBitmap(i), nullptr);
    // The second pass touches every image but 7, so the twenty-first decode evicts 7 and keeps 6.
    for (int i = 0; i < 20; ++i)
        if (i != 7) mgr.GetBitmap(i);  // 7 is used least
    EXPECT_EQ(mgr.Decoded(), 20u);
    ASSERT_NE(mgr.GetBitmap(20), nullptr);
    EXPECT_FALSE(mgr.Cached(7));
    EXPECT_TRUE(mgr.Cached(20));
    EXPECT_TRUE(mgr.Cached(6));
}

TEST_F(BitmapLibrary, OneImageStretchedToTwoSizesIsDecodedOnce) {
    Write({{2, 0, 4, 4, 0, 0, Png(4, 4, 0x0000FF)}});
    ASSERT_TRUE(mgr.Load(Dir()));
    nd::draw::Bitmap target(40, 20, 0);
    auto dc = nd::draw::OpenDC(target);
    // One 4 by 4 image drawn at 8 by 8 from (0, 0) and at 30 by 20 from (10, 0). Pixel (7, 7) is
    // inside the first copy, (8, 8) is outside both, and (39, 19) is the last pixel of the second.
    // Both sizes come from the single decoded image.
    mgr.DrawBitmap(*dc, 0, 0, 0, 8, 8);
    mgr.DrawBitmap(*dc, 0, 10, 0, 30, 20);
    dc.reset();
    EXPECT_EQ(mgr.Decoded(), 1u);
    EXPECT_EQ(target.Pixel(7, 7), 0x0000FFu);
    EXPECT_EQ(target.Pixel(8, 8), 0u);
    EXPECT_EQ(target.Pixel(39, 19), 0x0000FFu);
}

TEST_F(BitmapLibrary, TheTransparentColourShowsWhatIsBehind) {
    // Flag 1 with transparent colour 0x00FF00: the green frame lets the target's 0x123456 show
    // through, and the red centre from (2, 2) to (6, 6) is drawn.
    Write({{2, 0, 8, 8, 1, 0x00FF00, Png(8, 8, 0x00FF00, 0xFF0000)}});
    ASSERT_TRUE(mgr.Load(Dir()));
    nd::draw::Bitmap target(8, 8, 0x123456);
    auto dc = nd::draw::OpenDC(target);
    mgr.DrawBitmap(*dc, 0, 0, 0, 8, 8);
    dc.reset();
    EXPECT_EQ(target.Pixel(0, 0), 0x123456u);
    EXPECT_EQ(target.Pixel(4, 4), 0xFF0000u);
}

TEST_F(BitmapLibrary, AVectorPictureIsScaledAndADamagedVectorFileKeepsTheImages) {
    rt::CNdUnion g;
    g.SetRect(0, 0, 10, 10);
    auto box = std::make_unique<rt::CNdRndRect>(0, 0, 10, 10);
    box->pen.Set(0, 5, 1);
    box->brush.Set(0x0000FF, 0, 0);
    g.children.push_back(std::move(box));
    // Entry 1 of kind 5 has no raster bytes; it is drawn from the first group in IMPLib.dat.
    Write({{2, 0, 4, 4, 0, 0, Png(4, 4, 0x00FF00)}, {5, 1, 10, 10, 0, 0, {}}});
    WriteVectors({&g});
    ASSERT_TRUE(mgr.Load(Dir()));
    nd::draw::Bitmap target(30, 30, 0);
    {
        auto dc = nd::draw::OpenDC(target);
        mgr.DrawBitmap(*dc, 1, 0, 0, 21, 21);  // twice its size
    }
    EXPECT_EQ(target.Pixel(18, 18), 0x0000FFu);
    EXPECT_EQ(target.Pixel(25, 25), 0u);

    // After the vector file is damaged, the load reports failure and exactly one warning, while
    // the raster entries stay usable.
    dir.Write("IMPLib.dat", "damaged");
    std::vector<nd::UString> warnings;
    mgr.SetWarning([&](const nd::UString& w) { warnings.push_back(w); });
    EXPECT_FALSE(mgr.Load(Dir()));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_NE(mgr.GetBitmap(0), nullptr);  // the raster image still draws
}

}  // namespace
