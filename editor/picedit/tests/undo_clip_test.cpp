// Snapshot undo over an open picture (steps, the saved mark, the bounds) and the editor's
// own clipboard.
#include <gtest/gtest.h>

#include "nd/CNdWindowControl.h"
#include "nd/picedit/Clipbrd.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/UndoMgr.h"
#include "pic_fixture.h"

using namespace nd::picedit;
using namespace pictest;
using nd::NdRect;

namespace {

// Each test starts from a fixture that writes an empty picture file P, lists it, loads the
// pictures and opens the editor on item 0, so the undo and redo lists start empty.
struct OpenPic : PicFolder {
    OpenPic() {
        WritePicture(File(u"P"), {});
        List({u"P"});
        mgr->LoadPictures();
        pic = mgr->GetItem(0);
        pic->OpenEditor();
    }
    // One undo step: a snapshot, then a new element.
    CNdEllipse* Create(double x = 0) {
        // The snapshot is pushed before the element is appended, so undoing this step restores the
        // picture without it.
        pic->Editor()->PushUndoSnapshot();
        auto* e = new CNdEllipse();
        e->SetRect(x, 0, x + 10, 10);
        pic->Picture.AppendObject(e);
        return e;
    }
    TUndoMgr& Undo() { return *pic->Undo(); }
    int Count() const { return pic->Picture.GetObjectCount(); }
    TPicUI* pic = nullptr;
};

TEST(Undo, CreateUndoRedo) {
    OpenPic p;
    p.Create();
    EXPECT_EQ(p.Count(), 1);
    EXPECT_TRUE(p.pic->IsModified());
    // Undo moves the step to RedoList and returns to the unmodified state, and Redo brings the
    // element back.
    p.Undo().Undo();
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.Undo().RedoList.size(), 1u);
    EXPECT_FALSE(p.pic->IsModified());
    p.Undo().Redo();
    EXPECT_EQ(p.Count(), 1);
    EXPECT_TRUE(p.pic->IsModified());
    // Empty lists do nothing.
    OpenPic q;
    q.Undo().Undo();
    q.Undo().Redo();
    EXPECT_EQ(q.Count(), 0);
}

TEST(Undo, SavingKeepsTenStepsAndMarksThatState) {
    OpenPic p;
    // Fifteen steps are pushed, but the save trims UndoList to ten and sets SavedPos 10, the top
    // of the list. One undo leaves that state, so the caption gains a star, and redo returns to
    // it.
    for (int i = 0; i < 15; ++i) p.Create(i * 10);
    ASSERT_TRUE(p.pic->SaveIfModified());
    EXPECT_EQ(p.Undo().UndoList.size(), 10u);
    EXPECT_EQ(p.Undo().SavedPos, 10);
    EXPECT_FALSE(p.pic->IsModified());
    p.Undo().Undo();
    EXPECT_TRUE(p.pic->IsModified());
    EXPECT_EQ(p.host.captions.back(), u"P*");
    p.Undo().Redo();
    EXPECT_FALSE(p.pic->IsModified());
    EXPECT_EQ(p.host.captions.back(), u"P");
}

TEST(Undo, AChangeAfterUndoingPastTheSaveLosesTheSavedState) {
    // Saving after three steps and undoing two of them leaves the saved state on the redo side.
    // The new Create clears RedoList, so SavedPos becomes -1 and no undo reaches an unmodified
    // picture again.
    OpenPic p;
    for (int i = 0; i < 3; ++i) p.Create(i * 10);
    p.pic->SaveIfModified();
    p.Undo().Undo();
    p.Undo().Undo();
    p.Create(99);
    EXPECT_EQ(p.Undo().SavedPos, -1);
    EXPECT_TRUE(p.Undo().RedoList.empty());
    for (int i = 0; i < 3; ++i) {
        p.Undo().Undo();
        EXPECT_TRUE(p.pic->IsModified()) << i;
    }
}

TEST(Undo, TheStepBoundDropsTheOldestAndKeepsTheMarkRight) {
    struct Case {
        int savedAfter;  // steps pushed before the save
        int pushed;
        int savedPos;
    };
    // At most 5 steps: every step beyond drops the oldest, and the saved position moves with it
    // until the saved state itself is gone.
    const Case cases[] = {{4, 8, 1}, {1, 6, 0}, {1, 7, -1}, {0, 6, -1}, {0, 5, 0}};
    // With a bound of 5 steps, {4, 8, 1} marks at 4, then three pushes are dropped, leaving 4 - 3
    // = 1. In {1, 7, -1}, two drops pass the mark at 1, so it becomes -1. In {0, 5, 0}, nothing is
    // dropped.
    for (const Case& c : cases) {
        OpenPic p;
        p.Undo().SetBounds(5, TUndoMgr::kMaxBytes);
        for (int i = 0; i < c.pushed; ++i) {
            // The mark is set before push number savedAfter, so the saved state holds savedAfter
            // elements.
            if (i == c.savedAfter) p.Undo().MarkSaved(10);
            p.Create(i);
        }
        EXPECT_EQ(p.Undo().UndoList.size(), size_t(std::min(c.pushed, 5))) << c.savedAfter << "/" << c.pushed;
        EXPECT_EQ(p.Undo().SavedPos, c.savedPos) << c.savedAfter << "/" << c.pushed;
        // Undoing until the list size equals SavedPos must land on the saved, unmodified state.
        if (c.savedPos >= 0) {
            while (int(p.Undo().UndoList.size()) > c.savedPos) p.Undo().Undo();
            EXPECT_FALSE(p.pic->IsModified());
            EXPECT_EQ(p.Count(), c.savedAfter) << "the saved state is the one undone to";
        }
    }
}

TEST(Undo, TheMemoryBoundDropsTheOldest) {
    OpenPic p;
    // Twenty steps under the default bounds give the byte size that q's bound is halved from. The
    // step bound of 100 never applies, so only the memory bound trims.
    for (int i = 0; i < 20; ++i) p.Create(i);
    const size_t twenty = p.Undo().Bytes();
    ASSERT_GT(twenty, 0u);
    OpenPic q;
    q.Undo().SetBounds(100, twenty / 2);
    for (int i = 0; i < 20; ++i) q.Create(i);
    EXPECT_LE(q.Undo().Bytes(), twenty / 2);
    EXPECT_LT(q.Undo().UndoList.size(), 20u);
    EXPECT_GT(q.Undo().UndoList.size(), 0u);
    EXPECT_EQ(q.Undo().SavedPos, -1);
    // Undoing all that is left stays within the bound too.
    while (q.Undo().CanUndo()) q.Undo().Undo();
    EXPECT_LE(q.Undo().Bytes(), twenty / 2);
    EXPECT_LT(q.Count(), 20);
}

TEST(Undo, TheSelectionIsDroppedBeforeItsElementsGo) {
    OpenPic p;
    CNdEllipse* e = p.Create();
    p.Create(20);
    TPicEd& ed = *p.pic->Editor();
    // The undo below restores the snapshot taken before the second Create. Even though e is in
    // that state, the selection is cleared and the mode goes back to idle.
    ed.Select(e, false);
    ASSERT_EQ(ed.Mode, PMOD_SELECT);
    p.Undo().Undo();
    EXPECT_TRUE(ed.Selection.empty());
    EXPECT_EQ(ed.FirstSelected, nullptr);
    EXPECT_EQ(ed.Mode, PMOD_IDLE);
}

// A window element shown live: hiding it after its element was freed would reach freed memory.
class LiveProbe : public CNdWindowControl {
public:
    // Clone shares the same counter, so hides on any copy made by a snapshot are counted too.
    explicit LiveProbe(int* hides) : hides_(hides) {}
    bool SupportsNativeWindow() const override { return true; }
    // Only hide calls are counted, and shows are ignored.
    void SetNativeShown(bool shown, void*) override {
        if (!shown) ++*hides_;
    }
    void CopyWindowFrom(const CNdWindowControl&) override {}
    LiveProbe* Clone() const override { return new LiveProbe(hides_); }

private:
    int* hides_;
};

TEST(Undo, UndoingPastALiveWindowElementHidesItWhileItLives) {
    OpenPic p;
    int hides = 0;
    // The snapshot comes before the probe is appended, so the undo frees it. The editor has to
    // hide it first, exactly once, and clear LiveWindow.
    p.pic->Editor()->PushUndoSnapshot();
    auto* w = new LiveProbe(&hides);
    w->SetRect(0, 0, 50, 50);
    p.pic->Picture.AppendObject(w);
    p.pic->Editor()->LiveWindow = w;
    p.Undo().Undo();  // under ASan a late hide is a use after free
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(p.pic->Editor()->LiveWindow, nullptr);
    EXPECT_EQ(p.Count(), 0);
}

// ---- clipboard ----

TEST(Clipboard, DrawingOrderAndTheCommonCornerAtTheOrigin) {
    // back is at (100,50) and front at (200,80), so the common corner is (100,50). The copies
    // become (0,0) and (100,30), with back first in either order given, following the drawing
    // order.
    OpenPic p;
    CNdEllipse* back = p.Create();
    back->SetRect(100, 50, 150, 90);
    CNdEllipse* front = p.Create();
    front->SetRect(200, 80, 260, 120);
    TMyClipbrd clip;
    EXPECT_TRUE(clip.IsEmpty());
    for (const auto& order : {std::vector<CNdControl*>{front, back}, std::vector<CNdControl*>{back, front}}) {
        clip.Copy(p.pic->Picture, order);
        CNdPicture* c = clip.GetContent();
        ASSERT_EQ(c->GetObjectCount(), 2);
        EXPECT_EQ(c->GetObject(0)->Left, 0);
        EXPECT_EQ(c->GetObject(0)->Top, 0);
        EXPECT_EQ(c->GetObject(1)->Left, 100);
        EXPECT_EQ(c->GetObject(1)->Top, 30);
    }
    // The originals stay where they are.
    EXPECT_EQ(back->Left, 100);
    // Copying an empty selection still fills the clipboard, with a picture of zero elements.
    clip.Copy(p.pic->Picture, {});
    EXPECT_FALSE(clip.IsEmpty());
    EXPECT_EQ(clip.GetContent()->GetObjectCount(), 0);
}

TEST(Clipboard, EveryPasteHasItsOwnClonesAndOutlivesTheSource) {
    OpenPic target;
    {
        // The source is scoped and closed without saving, so the pastes below prove the clipboard
        // content outlives it.
        OpenPic source;
        CNdEllipse* e = source.Create();
        e->SetName(UString(u"源"));
        source.pic->Editor()->Select(e, false);
        source.pic->Editor()->CopySelection();
        source.pic->CloseEditor(false);
    }
    TPicEd& ed = *target.pic->Editor();
    // Each paste is placed by the press that follows it.
    for (int i = 0; i < 2; ++i) {
        // Paste only enters PMOD_PASET, and the following MouseDown places the clone and selects
        // it.
        ed.Paste();
        EXPECT_EQ(ed.Mode, PMOD_PASET);
        ed.MouseDown(mbLeft, 0, 20 * i, 0);
        EXPECT_EQ(ed.Mode, PMOD_SELECT);
    }
    ASSERT_EQ(target.Count(), 2);
    EXPECT_NE(target.pic->Picture.GetObject(0), target.pic->Picture.GetObject(1));
    // Pasted elements are clones, not the clipboard's own objects, and each paste is one undo
    // step.
    EXPECT_NE(target.pic->Picture.GetObject(0), MyClipbrd().GetContent()->GetObject(0));
    EXPECT_EQ(target.Undo().UndoList.size(), 2u);
    target.Undo().Undo();
    EXPECT_EQ(target.Count(), 1);
    // After Clear, Paste leaves the mode and the picture unchanged.
    MyClipbrd().Clear();
    ed.Paste();
    EXPECT_NE(ed.Mode, PMOD_PASET);
    EXPECT_EQ(target.Count(), 1);
}

}  // namespace
