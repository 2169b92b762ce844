// Picture windows in a frame, offscreen: placement by kind, popups holding the others,
// the open script, the list's names.
#include <gtest/gtest.h>

#include <QWidget>

#include "ViewPicWnd.h"
#include "nd/ScrambledDataFile.h"
#include "nd/test/tempdir.h"
#include "test_streams.h"

namespace rt = nd::rt;

namespace {

struct Pic {
    const char16_t* name;
    int kind;
    nd::NdRect rect;
};

class PictureWindows : public ::testing::Test {
protected:
    void SetUp() override {
        frame.resize(800, 600);
        // Pictures 1..5: two replace, an overlay, a popup, an always-on-top; 1, 3, 4 overlap.
        const Pic pics[] = {{u"R1", 1, {0, 0, 300, 300}},     {u"R2", 1, {100, 100, 400, 400}},
                            {u"O3", 2, {50, 50, 200, 200}},    {u"Pop  ", 3, {60, 60, 160, 160}},
                            {u"Top", 4, {0, 0, 100, 100}}};
        std::vector<nd::UString> names;
        for (const Pic& p : pics) {
            rt::CNdPicDoc doc;
            doc.name = nd::Trim(p.name);
            doc.kind = p.kind;
            doc.rect = p.rect;
            doc.open.SetTokens(rttest::VarTokens(1));  // the scripts that run are counted
            doc.close.SetTokens(rttest::VarTokens(1));
            nd::EncFileSave file(nd::FromUtf8(dir.File(nd::ToUtf8(nd::Trim(p.name)) + ".frm")));
            doc.Serialize(file.Archive());
            file.DetachBuffer();
            ASSERT_TRUE(file.Save());
            names.push_back(p.name);
        }
        mgr.Load(dir.Path() + "/");
        mgr.SetList(names);
        windows.SetScriptRunner([this](const rt::ScriptToken*, int trigger) { runs.push_back(trigger); });
        windows.SetChanged([this] { ++rebuilds; });
    }

    bool Open(int n) const {
        const rt::CViewPicWnd* w = windows.Find(n);
        return w && w->Shown();
    }
    bool Enabled(int n) const { return windows.Find(n)->isEnabled(); }

    nd::test::TempDir dir{"rtwin"};
    QWidget frame;
    rt::CPicManager mgr;
    rt::CPictureWindows windows{&frame, mgr};
    std::vector<int> runs;
    int rebuilds = 0;
};

TEST_F(PictureWindows, AReplacePictureClosesOverlappingReplaceAndOverlayPicturesOnly) {
    for (int n : {1, 3, 5}) ASSERT_TRUE(windows.ShowPictureNo(n));
    windows.ShowPictureNo(4);
    windows.HidePictureNo(4);
    ASSERT_TRUE(windows.ShowPictureNo(2));
    EXPECT_FALSE(Open(1));
    EXPECT_FALSE(Open(3));
    EXPECT_TRUE(Open(5));
    EXPECT_NE(windows.Find(4), nullptr);  // hidden, not closed
    EXPECT_GT(rebuilds, 0);
}

TEST_F(PictureWindows, ZOrderByKind) {
    windows.ShowPictureNo(4);  // popup
    windows.ShowPictureNo(5);  // always on top: below the popup
    windows.ShowPictureNo(3);  // overlay: below both
    const auto z = windows.ZOrder();
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0]->Number(), 4);
    EXPECT_EQ(z[1]->Number(), 5);
    EXPECT_EQ(z[2]->Number(), 3);
    EXPECT_FALSE(Enabled(3));  // opened while a popup is shown
}

TEST_F(PictureWindows, APopupHoldsTheOthersUntilItIsHiddenOrClosed) {
    for (int step = 0; step < 2; ++step) {
        windows.ShowPictureNo(3);
        windows.ShowPictureNo(5);
        windows.ShowPictureNo(4);
        EXPECT_FALSE(Enabled(3));
        EXPECT_FALSE(Enabled(5));
        EXPECT_FALSE(windows.CloseEnabled());
        if (step == 0) windows.HidePictureNo(4);
        else windows.ClosePictureNo(4);
        EXPECT_TRUE(Enabled(3)) << step;
        EXPECT_TRUE(Enabled(5)) << step;
        EXPECT_TRUE(windows.CloseEnabled()) << step;
    }
}

TEST_F(PictureWindows, ShowingAShownPictureRunsItsOpenScriptOnce) {
    windows.ShowPictureNo(3);
    windows.ShowPictureNo(3);
    EXPECT_EQ(runs, std::vector<int>{9});
    windows.HidePictureNo(3);  // close script
    windows.ShowPictureNo(3);  // shown again: open script again
    EXPECT_EQ(runs, (std::vector<int>{9, 11, 9}));
}

TEST_F(PictureWindows, AListNameWithTrailingBlanksIsShownByItsName) {
    EXPECT_TRUE(windows.ShowPicture(u"Pop"));
    EXPECT_TRUE(Open(4));
    EXPECT_FALSE(windows.ShowPicture(u"Nope"));
}

}  // namespace
