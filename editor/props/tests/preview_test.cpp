// The live windows of alarm and event windows, offscreen: what the grid shows, what the
// element keeps, the snapshot and copies.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>

#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"
#include "nd/props/TablePreview.h"

namespace {

using nd::props::TablePreview;

// Editor services whose window-control parent is a widget never shown, so the live forms are
// created as its offscreen children.
class HiddenParent : public nd::PicEditorServices {
public:
    void* WinCtrlParent() override { return &widget; }
    QWidget widget;
};

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGraphicClasses();
        old_ = nd::Services();
        nd::props::InstallWindowPreviews();
        nd::Services().editor = &parent_;
    }
    void TearDown() override { nd::Services() = old_; }

    // Reaches the grid through whichever window kind w is; the live form must exist already, which
    // SetNativeShown provides.
    static QTableWidget& Grid(CNdWindowControl& w) {
        nd::WindowPreview* p = nullptr;
        if (auto* a = dynamic_cast<CNdAlarmWin*>(&w)) p = a->Live.Form();
        if (auto* e = dynamic_cast<CNdEventWin*>(&w)) p = e->Live.Form();
        return *static_cast<TablePreview*>(p)->Form().Grid();
    }
    // Cells without an item read as empty text.
    static QString Text(QTableWidget& g, int row, int col) {
        QTableWidgetItem* item = g.item(row, col);
        return item ? item->text() : QString();
    }

    HiddenParent parent_;
    nd::GraphicServices old_;
};

// count is the raw ColCount written to the element, ord the column ids, titles the title row
// expected afterwards.
struct ColumnCase {
    const char* name;
    bool alarm;
    int count;
    std::vector<int16_t> ord;
    std::vector<const char16_t*> titles;
};

class PreviewColumns : public Preview, public ::testing::WithParamInterface<ColumnCase> {};

// Counts and ids from files index the title tables: a count past the table is cut, ids
// outside it or shown already are skipped.
const ColumnCase kColumns[] = {
    {"alarm 3 of 13, 1, 3", true, 3, {13, 1, 3}, {u"报警信息", u"事件时间", u"变量名"}},
    {"event 2 of 3, 1", false, 2, {3, 1}, {u"当前用户", u"事件时间"}},
    {"alarm id out of range and repeated", true, 4, {99, 2, -3, 2}, {u"报警时间"}},
    {"event count past the table", false, 300, {8, 7, 6, 5, 4, 3, 2, 1, 0},
     {u"变量描述", u"变量属性", u"旧值", u"新值", u"变量名", u"当前用户", u"事件类型", u"事件时间", u"序号"}},
    {"alarm negative count", true, -2, {0}, {}},
};

// Column widths are written as 40, 50, 60 and so on by position.
template <class W>
void SetColumns(W& w, const ColumnCase& c) {
    w.Format.ColCount = int16_t(c.count);
    for (size_t i = 0; i < c.ord.size(); ++i) {
        w.Format.Ord[i] = c.ord[i];
        w.Format.W[i] = int16_t(40 + 10 * i);
    }
}

TEST_P(PreviewColumns, TitlesAndWidths) {
    const ColumnCase& c = GetParam();
    std::unique_ptr<CNdWindowControl> w;
    if (c.alarm) {
        auto a = std::make_unique<CNdAlarmWin>(10, 10, 400, 200);
        a->Format.WinType = 2;
        SetColumns(*a, c);
        w = std::move(a);
    } else {
        auto e = std::make_unique<CNdEventWin>(10, 10, 400, 200);
        SetColumns(*e, c);
        w = std::move(e);
    }
    w->SetNativeShown(true);
    QTableWidget& g = Grid(*w);
    ASSERT_EQ(g.columnCount(), int(c.titles.size())) << c.name;
    for (size_t p = 0; p < c.titles.size(); ++p) {
        EXPECT_EQ(Text(g, 0, int(p)), QString::fromUtf16(c.titles[p])) << c.name << " position " << p;
        // Widths are checked only where every id is shown in order; skipped ids move the later
        // columns to other positions.
        if (c.name == std::string("alarm 3 of 13, 1, 3") || c.name == std::string("event 2 of 3, 1")) {
            EXPECT_EQ(g.columnWidth(int(p)), 40 + 10 * int(p)) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewColumns, ::testing::ValuesIn(kColumns));

// Viewing hides the tool bar in the editor only: the runtime still finds the bit.
TEST_F(Preview, ToolBarBitsStayInTheElement) {
    // The tool bar stays hidden in the editor although Prop is set, and Prop reads back unchanged
    // after showing.
    CNdAlarmWin a(0, 0, 300, 150);
    a.Format.WinType = 1;
    a.Format.Prop = 127;
    CNdEventWin e(0, 0, 300, 150);
    e.Format.Prop = 63;
    for (CNdWindowControl* w : std::initializer_list<CNdWindowControl*>{&a, &e}) {
        w->SetNativeShown(true);
        nd::WindowPreview* p = w == &a ? a.Live.Form() : e.Live.Form();
        EXPECT_FALSE(static_cast<TablePreview*>(p)->Form().ToolBar()->isVisible());
        EXPECT_EQ(w->HasNativeWindow, 1);
    }
    EXPECT_EQ(a.Format.Prop, 127);
    EXPECT_EQ(e.Format.Prop, 63);
}

// Clearing bit 1 hides the title row, bit 2 turns off horizontal lines, bit 4 vertical lines; 19
// is the form's default row height.
TEST_F(Preview, TitleRowHiddenAndLinesByBits) {
    struct Case {
        int32_t prop;
        int titleHeight;
        bool h, v;
    } cases[] = {{127 & ~1, 0, true, true}, {127 & ~2, 19, false, true}, {127 & ~4, 19, true, false}};
    for (const Case& c : cases) {
        CNdAlarmWin a(0, 0, 300, 150);
        a.Format.WinType = 2;
        a.Format.Prop = c.prop;
        a.SetNativeShown(true);
        auto& form = static_cast<TablePreview*>(a.Live.Form())->Form();
        EXPECT_EQ(form.Grid()->rowHeight(0), c.titleHeight) << c.prop;
        EXPECT_EQ(form.HorizontalLines(), c.h) << c.prop;
        EXPECT_EQ(form.VerticalLines(), c.v) << c.prop;
    }
}

// The five event samples all have rows, however low the element is.
TEST_F(Preview, EventSamplesAllShown) {
    // Even at height 40, too low for six rows of 19 pixels, the grid gets at least the title row
    // and five samples.
    for (double height : {40.0, 60.0, 300.0}) {
        CNdEventWin e(0, 0, 300, height);
        e.SetNativeShown(true);
        QTableWidget& g = Grid(e);
        ASSERT_GE(g.rowCount(), 6) << height;
        EXPECT_EQ(Text(g, 4, 0), QStringLiteral("(系统启动示例)")) << height;
        EXPECT_EQ(Text(g, 5, 0), QStringLiteral("(系统关闭示例)")) << height;
    }
}

TEST_F(Preview, AlarmSampleRowsInTheirFonts) {
    CNdAlarmWin a(0, 0, 300, 150);
    a.Format.WinType = 2;
    a.Format.AlarmFont.Desc.Style = FS_Bold;
    a.Format.AckFont.Desc.Style = FS_Italic;
    a.SetNativeShown(true);
    QTableWidget& g = Grid(a);
    EXPECT_EQ(Text(g, 1, 0), QStringLiteral("(报警示例)"));
    EXPECT_EQ(Text(g, 2, 0), QStringLiteral("(确认示例)"));
    EXPECT_EQ(Text(g, 3, 0), QStringLiteral("(恢复示例)"));
    EXPECT_TRUE(g.item(1, 0)->font().bold());
    EXPECT_TRUE(g.item(2, 0)->font().italic());
    // The alarm row is expected in red and the restore row in green, with no colour set on the
    // element.
    EXPECT_EQ(g.item(1, 0)->foreground().color(), nd::props::FromColorRef(0x0000FF));
    EXPECT_EQ(g.item(3, 0)->foreground().color(), nd::props::FromColorRef(0x008000));
}

// The snapshot, drawn where the element lies, shows the title background in the title row.
TEST_F(Preview, SnapshotShowsTitleBackground) {
    // The element spans (20,10) to (220,110): pixel (25,14) lies in the title row, (25,100) in the
    // body and (10,5) outside.
    CNdAlarmWin a(20, 10, 220, 110);
    a.Format.WinType = 2;
    a.Format.TitleBK = 0x00FF00;
    a.Format.WinBK = 0xFFFFFF;
    nd::draw::Bitmap picture(300, 200, 0x000000);
    {
        auto dc = nd::draw::OpenDC(picture);
        // The first draw makes the snapshot through a temporary live window; the second draws
        // again with the snapshot already made.
        a.Draw(*dc);  // makes the snapshot
        EXPECT_NE(a.Snapshot, nullptr);
        a.Draw(*dc);
    }
    EXPECT_EQ(a.HasNativeWindow, 0) << "the temporary live window is gone";
    EXPECT_EQ(picture.Pixel(25, 14) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(picture.Pixel(25, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.Pixel(10, 5) & 0xFFFFFF, 0u) << "nothing outside the element";
}

TEST_F(Preview, CopyHasNoIdAndNoLiveWindow) {
    CNdAlarmWin a(0, 0, 300, 150);
    a.Format.WinType = 2;
    a.WinID = 7;
    a.SetNativeShown(true);
    ASSERT_TRUE(a.Live.Exists());
    // A clone copies the format but not the window id, the live form, the shown flags or the
    // snapshot.
    std::unique_ptr<CNdControl> c(a.Clone());
    auto& copy = dynamic_cast<CNdAlarmWin&>(*c);
    EXPECT_EQ(copy.WinID, 0);
    EXPECT_FALSE(copy.Live.Exists());
    EXPECT_EQ(copy.HasNativeWindow, 0);
    EXPECT_EQ(copy.IsNativeShown, 0);
    EXPECT_EQ(copy.Snapshot, nullptr);
    EXPECT_EQ(copy.Format.WinType, 2);
    EXPECT_TRUE(a.Live.Exists()) << "the source keeps its own";
}

TEST_F(Preview, TakeOverMovesTheForm) {
    CNdEventWin a(0, 0, 300, 150), b(0, 0, 300, 150);
    a.SetNativeShown(true);
    // Taking over moves the live form from a to b and clears a's flags, so only one element holds
    // it.
    b.TakeNativeWindowFrom(a);
    EXPECT_TRUE(b.Live.Exists());
    EXPECT_FALSE(a.Live.Exists());
    EXPECT_EQ(b.HasNativeWindow, 1);
    EXPECT_EQ(a.HasNativeWindow, 0);
    EXPECT_EQ(a.IsNativeShown, 0);
}

}  // namespace
