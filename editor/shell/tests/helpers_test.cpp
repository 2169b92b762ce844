/*
 * Pins helper behaviour with tables of cases. They cover case-sensitive replacement of every
 * non-overlapping match and scaling into a box only when the size is too large. They also cover
 * integer scaling rounded half away from zero, and date and time pictures that format only their
 * own part and are cut to 255 characters. The last case checks that deletion is limited to folders
 * inside an owner.
 */
#include "nd/shell/helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "nd/test/tempdir.h"

namespace {

namespace sh = nd::shell;

TEST(ReplaceAllText, CaseSensitiveEveryOccurrence) {
    // Matching runs left to right without overlap, so aaa with aa gives ba, and Tank1 does not
    // match tank1.
    const struct { const char16_t *text, *from, *to, *out; } cases[] = {
        {u"Tank1+tank1+Tank1", u"Tank1", u"T2", u"T2+tank1+T2"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"abc", u"", u"x", u"abc"},
        {u"画面1画面", u"画面", u"", u"1"},
    };
    for (const auto& c : cases) EXPECT_EQ(sh::ReplaceAllText(c.text, c.from, c.to), c.out);
}

TEST(FitKeepRatio, ScalesDownIntoTheBox) {
    const struct { double bw, bh, w, h; bool fit; double ow, oh; } cases[] = {
        {100, 100, 400, 200, true, 100, 50},
        {100, 100, 200, 400, true, 50, 100},
        {100, 100, 50, 80, false, 50, 80},
        {100, 100, 100, 100, false, 100, 100},
        {0, 100, 400, 200, false, 400, 200},
        {100, 100, 0, 200, false, 0, 200},
        {100, 50, 300, 300, true, 50, 50},
    };
    // Cases that need no scaling must leave w and h unchanged. For 300x300 in 100x50, rh 6 beats
    // rw 3, so h becomes 50 and w becomes 300/6 = 50.
    for (const auto& c : cases) {
        double w = c.w, h = c.h;
        EXPECT_EQ(sh::FitKeepRatio(c.bw, c.bh, w, h), c.fit);
        EXPECT_DOUBLE_EQ(w, c.ow);
        EXPECT_DOUBLE_EQ(h, c.oh);
    }
    int w = 300, h = 100;  // 100 x 33.33 rounds to 33; 300 x 150 in 100 x 100 gives 50
    EXPECT_TRUE(sh::FitKeepRatioInt(100, 100, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 33);
    // 300x250 in 120x100 gives rw 2.5 and rh 2.5. The tie goes to the else branch, which sets h to
    // 100 and w to 300/2.5 = 120.
    w = 300, h = 250;  // 120 x 100 in a box of 120 x 100: 250 / 2.5 exactly
    EXPECT_TRUE(sh::FitKeepRatioInt(120, 100, w, h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 100);
    w = 8, h = 3;  // 5 x 1.875 rounds to 2
    EXPECT_TRUE(sh::FitKeepRatioInt(5, 5, w, h));
    EXPECT_EQ(h, 2);
}

TEST(DatePatterns, DateAndTimePartsWithAtMost255Characters) {
    const double t = *nd::EncodeDateTime(2009, 3, 5, 14, 7, 9);
    // The date picture leaves time letters as literal text, and the time picture leaves date
    // letters, as the expected strings show.
    EXPECT_EQ(sh::FormatDateByPattern(t, u"yyyy-MM-dd HH"), u"2009-03-05 HH");
    EXPECT_EQ(sh::FormatTimeByPattern(t, u"yyyy HH:mm:ss"), u"yyyy 14:07:09");
    nd::UString longPicture;
    // 150 copies of "d " format to at least 300 characters, which are cut to exactly 255.
    for (int i = 0; i < 150; ++i) longPicture += u"d ";
    EXPECT_EQ(sh::FormatDateByPattern(t, longPicture).size(), 255u);
    // A value that does not convert to a calendar date gives empty text.
    EXPECT_EQ(sh::FormatDateByPattern(1e12, u"yyyy"), u"");
}

TEST(DeleteDirectory, OnlyInsideTheOwner) {
    namespace fs = std::filesystem;
    const nd::test::TempDir tmp("nd_shdel");
    const fs::path base = tmp.Path();
    fs::create_directories(base / "prj" / "Pic");
    // Deleting the owner's parent is refused, while a folder inside the owner is removed.
    EXPECT_FALSE(sh::DeleteDirectory(base.string(), (base / "prj").string()));
    EXPECT_TRUE(sh::DeleteDirectory((base / "prj" / "Pic").string(), (base / "prj").string()));
    EXPECT_FALSE(fs::exists(base / "prj" / "Pic"));
}

}  // namespace
