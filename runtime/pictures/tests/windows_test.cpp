// Picture windows in a frame, offscreen: placement by kind, popups holding the others,
// the open script, the list's names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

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
        windows.SetScriptRunner([this](const rt::ScriptToken*, int trigger) {
            runs.push_back(trigger);
            if (onRun) onRun(trigger);
        });
        windows.SetChanged([this] { ++rebuilds; });
        windows.SetUncoveredHook([this](const rt::RtRect& r) { uncovered.push_back(r); });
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
    std::function<void(int trigger)> onRun;  // what a script does when it runs
    int rebuilds = 0;
    std::vector<rt::RtRect> uncovered;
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

// A close script may close its own picture (a ClosePicture call): the hide or close that
// ran it ends there instead of working on the deleted window.
TEST_F(PictureWindows, ACloseScriptClosingItsOwnPictureEndsTheStepThatRanIt) {
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hide" : "close");
        ASSERT_TRUE(windows.ShowPictureNo(3));
        runs.clear();
        onRun = [this](int trigger) {
            if (trigger == 11) windows.ClosePictureNo(3);
        };
        if (hide) windows.HidePictureNo(3);
        else windows.ClosePictureNo(3);
        onRun = nullptr;
        EXPECT_EQ(windows.Find(3), nullptr);
        EXPECT_EQ(runs, std::vector<int>{11});
    }
}

// Moving a shown window rebuilds the registrations and redraws the part it left; a size
// change only remembers the rectangle, and a move while hidden does neither.
TEST_F(PictureWindows, MovingAShownWindowRebuildsAndRedrawsWhatItLeft) {
    frame.show();
    struct Case {
        const char* name;
        bool hidden;
        QRect to;  // widget geometry
        bool rebuilt;
    };
    const Case cases[] = {{"moved", false, {300, 250, 150, 150}, true},
                          {"sized", false, {50, 50, 120, 90}, false},
                          {"moved_hidden", true, {300, 250, 150, 150}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(windows.ShowPictureNo(3));
        rt::CViewPicWnd* w = windows.Find(3);
        const rt::RtRect before = w->WindowRect();
        if (c.hidden) windows.HidePictureNo(3);
        const int rebuildsBefore = rebuilds;
        uncovered.clear();
        w->setGeometry(c.to);
        const rt::RtRect now{c.to.left(), c.to.top(), c.to.left() + c.to.width(), c.to.top() + c.to.height()};
        if (!c.hidden) {  // a hidden widget hears of its move when it is shown again
            EXPECT_EQ(w->RememberedRect(), now);
        }
        EXPECT_EQ(rebuilds - rebuildsBefore, c.rebuilt ? 1 : 0);
        EXPECT_EQ(uncovered, c.rebuilt ? std::vector<rt::RtRect>{before} : std::vector<rt::RtRect>{});
        windows.ClosePictureNo(3);
    }
}

// Closing a window ends the input dialogs still open over its elements as Cancel does; a
// dialog already gone is skipped.
TEST_F(PictureWindows, ClosingAWindowCancelsItsOpenDialogs) {
    frame.show();
    ASSERT_TRUE(windows.ShowPictureNo(3));
    rt::CViewPicWnd* w = windows.Find(3);
    QPointer<QDialog> open = new QDialog(&frame), ended = new QDialog(&frame), gone = new QDialog(&frame);
    std::vector<std::pair<QDialog*, int>> finished;
    for (QDialog* d : {open.data(), ended.data()}) {
        QObject::connect(d, &QDialog::finished, [&finished, d, w](int r) {
            finished.emplace_back(d, r);
            w->RemoveDialog(d);
        });
        w->AddDialog(d);
        d->open();
    }
    w->AddDialog(gone);
    delete gone.data();
    ended->accept();
    windows.ClosePictureNo(3);
    using P = std::pair<QDialog*, int>;
    EXPECT_EQ(finished, (std::vector<P>{{ended.data(), QDialog::Accepted}, {open.data(), QDialog::Rejected}}));
    EXPECT_FALSE(open->isVisible());
    delete open.data();
    delete ended.data();
}

// Showing a picture during a press first sends the pressed window the release that ends
// it: the press's own release for a pointer press, one at the cursor for a repeat tick.
TEST_F(PictureWindows, ShowingAPictureDuringAPressSendsThePressedWindowItsRelease) {
    struct Release {
        QPointF pos;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const Release&) const = default;
    };
    struct Recorder : QObject {
        std::vector<Release> got;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonRelease) {
                const auto* m = static_cast<QMouseEvent*>(e);
                got.push_back({m->position(), m->button(), m->modifiers()});
            }
            return false;
        }
    };
    enum Via { LeftPress, DoubleClick, RightPress, RepeatTick, Nothing };
    struct Case {
        const char* name;
        Via via;
        int shows;  // pictures shown while the message is handled
        bool released;
    };
    const Case cases[] = {
        {"left_press", LeftPress, 1, true},          {"double_click", DoubleClick, 1, true},
        {"two_shows_one_release", LeftPress, 2, true}, {"right_press", RightPress, 1, false},
        {"repeat_tick", RepeatTick, 1, true},        {"no_message", Nothing, 1, false},
    };
    frame.show();
    ASSERT_TRUE(windows.ShowPictureNo(1));
    rt::CViewPicWnd* w = windows.Find(1);
    windows.SetPressedWindow([w] { return w; });
    const QPointF at(30, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        w->installEventFilter(&rec);
        w->SetPointerHook([&](rt::CViewPicWnd&, QMouseEvent&) {
            for (int i = 0; i < c.shows; ++i) windows.ShowPicture(u"Top");
        });
        const Qt::MouseButton button = c.via == RightPress ? Qt::RightButton : Qt::LeftButton;
        const QEvent::Type type = c.via == DoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
        if (c.via == LeftPress || c.via == DoubleClick || c.via == RightPress) {
            QMouseEvent press(type, at, w->mapToGlobal(at), button, button, Qt::ShiftModifier);
            QCoreApplication::sendEvent(w, &press);
        } else if (c.via == RepeatTick) {
            rt::InputMessage m;
            m.kind = rt::InputMessage::Repeat;
            m.cursor = w->mapToGlobal(QPoint(12, 34));
            const rt::InputMessageScope scope(m);
            windows.ShowPicture(u"Top");
        } else {
            windows.ShowPicture(u"Top");
        }
        w->removeEventFilter(&rec);
        std::vector<Release> want;
        if (c.released && c.via == RepeatTick) want.push_back({QPointF(12, 34), Qt::LeftButton, Qt::NoModifier});
        else if (c.released) want.push_back({at, Qt::LeftButton, Qt::ShiftModifier});
        EXPECT_EQ(rec.got, want);
        EXPECT_EQ(rt::InputMessageScope::Current().kind, rt::InputMessage::None);  // nothing left behind
        windows.HidePictureNo(5);
    }
}

}  // namespace
