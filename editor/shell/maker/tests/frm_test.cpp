// The main window offscreen: its menus, bars and pop-ups, shortcuts, commands without
// their subsystem, EditCommand, the project life cycle, the start dialog, the wizard and
// the environment options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTest>
#include <QWidgetAction>

#include <QLabel>
#include <QMenuBar>
#include <QSyntaxHighlighter>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "../../tests/project_fixture.h"
#include "ColorBox.h"
#include "EditCommand.h"
#include "TfrmEnvOption.h"
#include "TfrmMain.h"
#include "TfrmNewPrjWiz.h"
#include "TfrmStartDlg.h"
#include "nd/maker/EnvOption.h"
#include "nd/maker/MainCommands.h"
#include "nd/maker/MruColors.h"
#include "nd/maker/Services.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace fs = std::filesystem;
using namespace nd::maker;
using nd::UString;
using nd::ui::DialogHook;
using nd::ui::ToQ;

namespace {

// Converts a UTF-16 literal into a QString for comparisons with widget text.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// Questions answered from a queue, every message and its kind written down.
struct Boxes {
    // Installs the handler for the object's lifetime; the destructor puts the previous one back,
    // so only boxes raised during the test land here.
    Boxes() {
        old = nd::ui::SetMsgBoxHandler([this](int kind, const UString& text) {
            shown.push_back({kind, text});
            // Kinds below kMsgYesNo are plain messages. They are recorded and answered OK without
            // using a queued answer.
            if (kind < nd::ui::kMsgYesNo) return int(nd::ui::mrOk);
            // A question asked after the queue runs dry gets UnaskedAnswer for its kind instead of
            // blocking.
            if (answers.empty()) return nd::ui::UnaskedAnswer(kind);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Boxes() { nd::ui::SetMsgBoxHandler(std::move(old)); }
    // Counts only the recorded boxes whose kind is kMsgYesNo or above, which are the questions.
    int Questions() const {
        int n = 0;
        for (auto& s : shown) n += s.first >= nd::ui::kMsgYesNo;
        return n;
    }
    std::vector<std::pair<int, UString>> shown;
    std::deque<int> answers;
    nd::ui::MsgBoxHandler old;
};

// A subsystem that claims some commands and writes down what it is asked.
struct FakeProvider : ICommandProvider {
    // Provides answers from this set. Execute only records the name, so the window's forwarding is
    // seen without anything running.
    std::set<std::string> provided;
    std::vector<std::string> calls;
    std::vector<int> picEdits;
    bool picEditor = false;
    bool Provides(std::string_view a) const override { return provided.count(std::string(a)) > 0; }
    void Execute(std::string_view a, bool) override { calls.emplace_back(a); }
    void PicEditCommand(int code) override { picEdits.push_back(code); }
    void PicEditorKey(int key, int) override { keys.push_back(key); }
    std::vector<int> keys;
    bool HasActivePicEditor() const override { return picEditor; }
    IActivePicEd* ed = nullptr;
    bool bulk = false;
    std::vector<UString> shownPics;
    // The editor is reported only while picEditor is set, even when ed is assigned.
    IActivePicEd* ActivePicEd() override { return picEditor ? ed : nullptr; }
    bool PicListBulk() const override { return bulk; }
    void ShowPicturePage(const UString& name) override { shownPics.push_back(name); }
    // Returns the recorded calls that start with prefix, in order; rfind at position 0 is a
    // starts-with test.
    std::vector<std::string> CallsOf(const char* prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

// The active picture's editor; its cancel clears the palette as the picture editor's does.
struct RecordingEd : IActivePicEd {
    int mode = PMOD_IDLE, tool = 0;
    std::vector<std::string> calls;
    int Mode() const override { return mode; }
    void SetEditMode(int m) override { mode = m; }
    int Tool() const override { return tool; }
    void SetTool(int t, int) override { tool = t; }
    // When the palette holds a tool (Tag not -1), selecting link -1 clears it. The page-change
    // test checks for that cleared palette.
    void Cancel() override {
        calls.push_back("cancel");
        if (frmMain && frmMain->Palette().Tag != -1) frmMain->SelectNavLink(-1);
    }
    void Repaint() override {}
    bool IsEditorOpen() const override { return true; }
    void DeactivateWinObject() override { calls.push_back("hideWin"); }
    void OnHandDrawTimer() override { calls.push_back("point"); }
    void SelectTreeNode() override { calls.push_back("treeNode"); }
    void Activate() override { calls.push_back("activate"); }
    void CloseEditor() override { calls.push_back("close"); }
    void SaveIfModified() override { calls.push_back("save"); }
};

// A scratch installation, its settings file and a main window that does not bring up
// the start dialog by itself.
struct Editor {
    // Resets the process-wide options and recent lists before building the window, so each test
    // starts from defaults. StartDialogOnShow false keeps the start dialog from opening, and Quit
    // records exit codes instead of ending the program.
    Editor() {
        EnvOption() = TEnvOption{};
        RecentPrjFiles().clear();
        RecentPrjNames().clear();
        w = std::make_unique<TfrmMain>();
        w->StartDialogOnShow = false;
        w->Quit = [this](int code) { quits.push_back(code); };
    }
    ~Editor() {
        // An open project is closed with its changes discarded before the window goes, so no save
        // question appears and CurPrj does not leak into the next test.
        if (nd::shell::CurPrj) {
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
        w.reset();
    }
    void OpenTemplateProject() {
        s.MakeTemplateProject();
        // ASSERT in a void helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(nd::shell::OpenProject(s.PrjFile()));
    }
    prjtest::Scratch s;
    std::unique_ptr<TfrmMain> w;
    std::vector<int> quits;
};

// Turns actions into the strings the tables compare. A separator becomes "-". A tool-bar widget
// that is not a tool button gives its label text, or else its tool tip. A submenu gives its title.
// Any other action gives its text, in parentheses when hidden.
std::vector<QString> Describe(const QList<QAction*>& actions, QWidget* bar = nullptr) {
    std::vector<QString> out;
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            out.push_back(QStringLiteral("-"));
        } else if (auto* tb = qobject_cast<QToolBar*>(bar); tb && tb->widgetForAction(a) &&
                                                             !qobject_cast<QToolButton*>(tb->widgetForAction(a))) {
            QWidget* wd = tb->widgetForAction(a);
            auto* l = qobject_cast<QLabel*>(wd);
            out.push_back(l ? l->text() : wd->toolTip());
        } else if (a->menu()) {
            out.push_back(a->menu()->title());
        } else {
            out.push_back(a->isVisible() ? a->text() : QStringLiteral("(") + a->text() + QStringLiteral(")"));
        }
    }
    return out;
}

// Empty parts are dropped, so a stray comma adds nothing; an item itself can hold no comma.
std::vector<QString> Split(const char16_t* s) {
    std::vector<QString> out;
    for (const QString& p : Q(s).split(QLatin1Char(',')))
        if (!p.isEmpty()) out.push_back(p);
    return out;
}

struct ListCase {
    const char* name;      // menu, bar or pop-up object name
    const char16_t* items; // comma-separated; "-" separator; "(x)" hidden
};

// Expected contents of each menu by object name, in display order.
const ListCase kMenus[] = {
    {"muFile", u"新建工程,打开工程,保存工程,关闭工程,-,打印,-,最近使用的工程,-,退出系统(&X)"},
    {"muEdit", u"撤销,重做,-,剪切,复制,粘贴,取消当前操作,全选,-,显示网格,对齐到网格,保持比例,文字自动缩放,"
               u"自动调整文本尺寸,-,替换变量,变量全局改名,-,开发环境配置"},
    {"muElement", u"对齐,元件顶点编辑,组成复合元件,打散复合元件,组合模块,取消组合模块,元件置顶,元件置底,上移1层,"
                  u"下移1层,水平翻转,垂直翻转,顺时针旋转90度,逆时针旋转90度,批量调整大小"},
    {"muProject", u"工程选项,-,编译工程,运行,(调试状态执行),-,新建画面,导入画面,关闭全部画面,-,新建配方,新建数据记录,"
                  u"新建用户,新建安全组,新建通讯连接向导"},
    {"muTools", u"改变皮肤,-,导出当前画面为图片,导出当前画面文件,(导入EMF为元件),(强制保存全部),-,导出数据词典,"
                u"导入数据词典,(转换XML为XBIN),-,强制关闭运行系统,Nordalune仿真PLC,Nordalune信息记录器"},
    {"muWindow", u"工程管理器,元件,编译器输出,变量引用信息,图库,图片管理器,(IDE脚本),多语言字符串,(画面X)"},
    {"muAlign", u"横向左侧对齐,横向中心对齐,横向右侧对齐,横向等间距排列,竖向顶部对齐,竖向中心对齐,竖向底部对齐,"
                u"竖向等间距排列"},
    {"muSkin", u"默认皮肤,古典风格,大自然风格,Windows系统内置"},
};

// Widget entries such as combo boxes appear by tool tip, and labels by their text.
const ListCase kBars[] = {
    {"barMain", u"新建工程,打开工程,保存工程,工程选项,-,复制,剪切,粘贴,撤销,重做,-,对齐到网格,显示网格,保持比例,"
                u"文字自动缩放,自动调整文本尺寸,-,图库,图片管理器,多语言字符串,-,编译工程,运行"},
    {"barMulti", u"打散复合元件,取消组合模块,组成复合元件,组合模块,批量调整大小,-,横向左侧对齐,横向中心对齐,"
                 u"横向右侧对齐,横向等间距排列,竖向顶部对齐,竖向中心对齐,竖向底部对齐,竖向等间距排列"},
    {"barText", u"字体,字号,粗体,斜体,下划线,删除线,-,左对齐,中对齐,右对齐,-,顶部对齐,垂直中对齐,底部对齐,"
                u"文本自动换行,内容,文字内容"},
    {"barPos", u"锁定,元件顶点编辑,手绘模式,元件置顶,元件置底,上移1层,下移1层,水平翻转,垂直翻转,顺时针旋转90度,"
               u"逆时针旋转90度"},
    {"barFill", u"填充色,渐进色,样式,反色"},
    {"barLine", u"透明,线条色,线型"},
};

// The shortcut hint after a tab is part of the expected action text.
const ListCase kPopups[] = {
    {"popPicEditSingle", u"元件属性\tSpace,取消当前操作\tEsc,上移1层(+),下移1层(-),元件置顶\tCtrl+=,"
                         u"元件置底\tCtrl+-,透明\tT,锁定\tL,元件顶点编辑,-,打散复合元件\tU,取消组合模块\tM,"
                         u"存入图库\tS,-,复制,剪切,粘贴,删除\tDel,-,撤销,重做"},
    {"popPicEditMulti", u"对齐,取消当前操作\tEsc,-,组成复合元件\tU,组合模块\tM,存入图库\tS,元件置顶,元件置底,"
                        u"批量调整大小,-,删除\tDel,复制,剪切,粘贴,全选,-,撤销,重做,画面属性,保存画面,保存工程"},
    {"popPicEditPic", u"画面属性,全选,粘贴,撤销,重做,显示网格,对齐到网格,保存画面,-,运行,保存工程,工程选项,"
                      u"开发环境配置"},
};

TEST(MainWindowLayout, MenusBarsAndPopupsAsTheUserSeesThem) {
    Editor e;
    // The help document is created and the window rebuilt afterwards, because the window fills the
    // help menu from the installation when it is built.
    fs::create_directories(e.s.root / "app" / "Help");
    std::ofstream(e.s.root / "app" / "Help" / "NordaluneMaker.html") << "x";
    e.w.reset();
    e.w = std::make_unique<TfrmMain>();
    std::vector<QString> titles;
    // Each menu-bar action is read as the title of its submenu.
    for (QAction* a : e.w->menuBar()->actions()) titles.push_back(a->menu()->title());
    EXPECT_EQ(titles, Split(u"文件(&F),编辑(&E),元件(&M),工程(&P),工具(&T),窗口(&W),帮助(&H)"));
    for (const ListCase& c : kMenus) {
        auto* m = e.w->findChild<QMenu*>(QString::fromLatin1(c.name));
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(Describe(m->actions()), Split(c.items)) << c.name;
    }
    for (const ListCase& c : kBars) {
        auto* b = e.w->findChild<QToolBar*>(QString::fromLatin1(c.name));
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(Describe(b->actions(), b), Split(c.items)) << c.name;
    }
    for (const ListCase& c : kPopups) {
        ASSERT_TRUE(e.w->Popup(c.name)) << c.name;
        EXPECT_EQ(Describe(e.w->Popup(c.name)->actions()), Split(c.items)) << c.name;
    }
    // The installation's help document first, then a separator and the about entry.
    const std::vector<QString> help = Describe(e.w->HelpMenu()->actions());
    // Three entries: the installed document, a separator and the about entry.
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[1], QStringLiteral("-"));
    EXPECT_EQ(help[2], Q(u"关于"));
}

TEST(MainWindowLayout, PagesDocksAndPalette) {
    Editor e;
    std::vector<QString> pages;
    for (int i = 0; i < e.w->pgMain->count(); ++i) pages.push_back(e.w->pgMain->tabText(i));
    EXPECT_EQ(pages, Split(u"数据词典,IO变量,报警管理,画面X"));
    // tabButton on the right side is null for the four fixed pages, so none of them can be closed.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(e.w->pgMain->tabBar()->tabButton(i, QTabBar::RightSide)) << "fixed pages do not close";
    // Index 3 is a hidden, disabled template for picture pages and does not count as a picture
    // page.
    EXPECT_FALSE(e.w->pgMain->isTabVisible(3)) << "the picture page template is never shown";
    EXPECT_FALSE(e.w->pgMain->isTabEnabled(3));
    EXPECT_FALSE(e.w->IsPicturePage(3));
    EXPECT_EQ(e.w->plCompileOut->windowTitle(), Q(u"编译器输出"));
    EXPECT_EQ(e.w->plProjectMgr->windowTitle(), Q(u"工程管理器"));
    EXPECT_EQ(e.w->plVarInfo->windowTitle(), Q(u"变量引用"));
    EXPECT_EQ(e.w->plControls->windowTitle(), Q(u"元件"));
    EXPECT_TRUE(e.w->lstCplOut->document()->findChild<QSyntaxHighlighter*>()) << "compile output has the log highlighter";
    std::vector<QString> groups;
    for (int i = 0; i < e.w->NavBar1->count(); ++i) groups.push_back(e.w->NavBar1->itemText(i));
    EXPECT_EQ(groups, Split(u"基本元件,高级元件,扩展元件"));
    auto* basic = qobject_cast<QListWidget*>(e.w->NavBar1->widget(0));
    // Fourteen tools, the last one hidden. Item data under UserRole holds the tool number, which
    // need not match the row: row 8 draws with tool 16.
    ASSERT_EQ(basic->count(), 14);
    EXPECT_EQ(basic->item(13)->text(), Q(u"管道"));
    EXPECT_TRUE(basic->item(13)->isHidden());
    EXPECT_EQ(basic->item(8)->data(Qt::UserRole).toInt(), 16) << "曲线 draws with tool 16";
}

TEST(MainWindowLayout, GradientStyleReadFromTheBar) {
    Editor e;
    struct Case {
        int index;
        bool reversed;
        int style;
    };
    // Index 0 gives 0 either way. Index 1 gives 1, or 2 reversed. Index 4 reversed gives 8. The
    // shown cases fit 2i - 1 plain and 2i reversed for i of 1 or more.
    for (const Case& c : {Case{0, false, 0}, Case{0, true, 0}, Case{1, false, 1}, Case{1, true, 2}, Case{4, true, 8}}) {
        e.w->cbGrdStyle->setCurrentIndex(c.index);
        e.w->Action("btnGrdRev")->setChecked(c.reversed);
        EXPECT_EQ(e.w->GetDrawStyle().GrdStyle, c.style) << c.index << c.reversed;
    }
    // Cursor ids 32 to 34 give bitmap cursors, and 35 gives the arrow.
    for (int id : {32, 33, 34}) EXPECT_EQ(ScreenCursor(id).shape(), Qt::BitmapCursor) << id << " comes from the resources";
    EXPECT_EQ(ScreenCursor(35).shape(), Qt::ArrowCursor);
    QComboBox box;
    for (int i = 0; i < 9; ++i) box.addItem(QString::number(i));
    // Nine items are cut to the first five, 0 to 4.
    TrimGradientStyles(&box);
    EXPECT_EQ(box.count(), 5);
    EXPECT_EQ(box.itemText(4), QStringLiteral("4"));
}

struct KeyCase {
    const char* keys;
    const char* action;
};
// Each key sequence and the action it must trigger.
const KeyCase kShortcuts[] = {
    {"Ctrl+Alt+N", "actPrjNew"},     {"Ctrl+O", "actPrjOpen"},          {"Ctrl+S", "actPrjSave"},
    {"Ctrl+Alt+P", "actPrjOpt"},     {"F9", "actPrjCompile"},          {"F10", "actPrjRun"},
    {"Shift+F10", "actCplDirectSim"}, {"Ctrl+N", "actPicNew"},          {"Ctrl+Shift+P", "actPicProp"},
    {"Ctrl+X", "actGEdtCut"},        {"Ctrl+C", "actGEdtCopy"},         {"Ctrl+V", "actGEdtPaste"},
    {"Ctrl+Z", "actGEdtUndo"},       {"Ctrl+Y", "actGEdtRedo"},         {"Ctrl+A", "actGEdtSelectAll"},
    {"Ctrl+G", "actEdtShowGrid"},    {"Ctrl+T", "actEdtAlignGrid"},     {"Ctrl+K", "actPEdKeepRatio"},
    {"Ctrl+Alt+G", "actEdtEnvOption"}, {"F2", "actPEdVertex"},          {"Ctrl+Alt+D", "actToolCloseRuntime"},
    {"F6", "actWdPLib"},             {"F7", "actWdBitmapMgr"},          {"Ctrl+F8", "actWdIDEScript"},
};

// Every main command is provided and an editor is active, so all actions are enabled. The window
// is shown and made active because window shortcuts only fire in the active window.
TEST(MainWindowCommands, EachShortcutReachesItsAction) {
    Editor e;
    FakeProvider all;
    for (const CmdDef& c : MainCommands()) all.provided.insert(c.Name);
    all.picEditor = true;  // the element commands' bars are enabled with an editor
    SetCommandProvider(&all);
    e.w->RefreshCommandStates();
    e.w->setWindowFlag(Qt::FramelessWindowHint, false);
    e.w->resize(800, 600);
    e.w->show();
    QApplication::setActiveWindow(e.w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w.get()));
    e.w->pgMain->setFocus();
    std::map<std::string, int> fired;
    for (const KeyCase& k : kShortcuts) {
        QAction* a = e.w->Action(k.action);
        ASSERT_TRUE(a) << k.action;
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);  // count, do not run
        QObject::connect(a, &QAction::triggered, a, [&fired, k] { ++fired[k.action]; });
    }
    for (const KeyCase& k : kShortcuts) {
        QTest::keySequence(e.w.get(), QKeySequence(QString::fromLatin1(k.keys)));
        // Each sequence must fire its action exactly once, which also catches two actions sharing
        // a sequence.
        EXPECT_EQ(fired[k.action], 1) << k.keys;
    }
    SetCommandProvider(nullptr);
}

TEST(MainWindowCommands, WithoutTheirSubsystemDisabledAndWithItForwarded) {
    Editor e;
    const char* shellOwn[] = {"actPrjNew", "actPrjOpen", "actPrjClose", "actPrjExit", "actEdtEnvOption",
                              "actToolCloseRuntime", "dxBarButton32", "dxBarButton134", "actGEdtCopy"};
    // Commands the shell handles itself are enabled without any provider.
    for (const char* n : shellOwn) EXPECT_TRUE(e.w->Action(n)->isEnabled()) << n;
    const char* others[] = {"actPrjSave", "actPrjCompile", "actPrjRun", "actPicNew", "actWdPLib", "actPEdDel",
                            "actExportDict", "About1", "txtB", "actRecpNew"};
    for (const char* n : others) EXPECT_FALSE(e.w->Action(n)->isEnabled()) << n << " has no subsystem yet";
    FakeProvider fake;
    fake.provided = {"actPrjCompile", "actPicNew", "txtB"};
    SetCommandProvider(&fake);
    e.w->RefreshCommandStates();
    EXPECT_TRUE(e.w->Action("actPrjCompile")->isEnabled());
    EXPECT_FALSE(e.w->Action("actPrjRun")->isEnabled());
    // Text-bar commands need both a provider and an active picture editor.
    EXPECT_FALSE(e.w->Action("txtB")->isEnabled()) << "the text bar waits for an active picture editor";
    fake.picEditor = true;
    e.w->RefreshCommandStates();
    EXPECT_TRUE(e.w->Action("txtB")->isEnabled());
    EXPECT_FALSE(e.w->Action("txtI")->isEnabled());
    e.w->Action("actPrjCompile")->trigger();
    e.w->Action("actPicNew")->trigger();
    e.w->Action("txtB")->trigger();
    e.w->Action("actPrjRun")->trigger();  // disabled: nothing
    // UpdateSelectionUI is recorded before the triggers, while the states are refreshed with an
    // editor active. The disabled actPrjRun records nothing.
    const std::vector<std::string> want = {"UpdateSelectionUI", "actPrjCompile", "actPicNew", "txtB"};
    EXPECT_EQ(fake.calls, want);
    SetCommandProvider(nullptr);
}

enum class W { EditBox, Memo, Script, GridCell, Grid, PicEditor, Button };
struct EditCase {
    const char* label;
    W kind;
    std::vector<int> codes;
    const char16_t* text;  // the widget's text afterwards ("abc" before)
};

class EditCommands : public ::testing::TestWithParam<EditCase> {};

// Builds the widget kind under test holding "abc", sends the codes to EditCommand with it as the
// target, and compares the text afterwards.
TEST_P(EditCommands, ActOnTheFocusedWidget) {
    const EditCase& c = GetParam();
    FakeProvider fake;
    SetCommandProvider(&fake);
    QWidget host;
    QWidget* target = nullptr;
    std::function<QString()> text;
    // Declared after host, so it is destroyed first and removes itself from host's children before
    // host is destroyed.
    QTableWidget grid(1, 1, &host);
    switch (c.kind) {
        case W::EditBox: {
            auto* e = new QLineEdit(QStringLiteral("abc"), &host);
            target = e;
            text = [e] { return e->text(); };
            break;
        }
        case W::Memo:
        case W::Script: {
            auto* m = new QPlainTextEdit(QStringLiteral("abc"), &host);
            if (c.kind == W::Script) m->setProperty("ndScriptEditor", true);
            // A script editor is targeted through its viewport, the child that holds focus; a memo
            // is targeted directly.
            target = m->viewport();
            if (c.kind == W::Memo) target = m;
            text = [m] { return m->toPlainText(); };
            break;
        }
        case W::GridCell:
        case W::Grid: {
            grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("abc")));
            host.show();
            if (c.kind == W::GridCell) {
                // Opening the cell editor creates a QLineEdit inside the grid. Its text is
                // deselected so each case starts with no selection.
                grid.editItem(grid.item(0, 0));
                auto* ed = grid.findChild<QLineEdit*>();
                ASSERT_TRUE(ed);
                ed->deselect();
                target = ed;
                text = [ed] { return ed->text(); };
            } else {
                target = &grid;
                text = [&grid] { return grid.item(0, 0)->text(); };
            }
            break;
        }
        case W::PicEditor: {
            target = new QWidget(&host);
            target->setProperty("ndPicEditor", true);
            text = [] { return QStringLiteral("abc"); };
            break;
        }
        case W::Button:
            target = new QPushButton(&host);
            text = [] { return QStringLiteral("abc"); };
            break;
    }
    for (int code : c.codes) EditCommand(code, target);
    EXPECT_EQ(text(), Q(c.text));
    if (c.kind == W::PicEditor) {
        // A picture editor passes every code to the provider unchanged; no other widget reaches
        // it.
        EXPECT_EQ(fake.picEdits, c.codes);
    } else {
        EXPECT_TRUE(fake.picEdits.empty());
    }
    SetCommandProvider(nullptr);
}

// As the labels say, redo undoes in a plain edit box and a memo but redoes in the script editor. A
// grid cell editor gets no select-all. A grid with no open editor and an unrelated button keep
// their text.
INSTANTIATE_TEST_SUITE_P(
    Table, EditCommands,
    ::testing::Values(EditCase{"edit_cut_all", W::EditBox, {6, 1}, u""},
                      EditCase{"edit_redo_undoes", W::EditBox, {6, 1, 5}, u"abc"},
                      EditCase{"memo_redo_undoes", W::Memo, {6, 1, 4, 5}, u"abc"},
                      EditCase{"script_redo_redoes", W::Script, {6, 1, 4, 5}, u""},
                      EditCase{"grid_cell_no_select_all", W::GridCell, {6, 1}, u"abc"},
                      EditCase{"grid_cell_undo", W::GridCell, {3, 4}, u"abc"},
                      EditCase{"grid_without_editor", W::Grid, {6, 1}, u"abc"},
                      EditCase{"picture_editor", W::PicEditor, {2, 4, 6}, u"abc"},
                      EditCase{"other_control", W::Button, {1, 3}, u"abc"}),
    [](const auto& i) { return std::string(i.param.label); });

// Arrow keys and Tab reach PicEditorKey only when the focused widget carries ndPicEditor and the
// provider reports an active editor. A letter key, focus elsewhere or no active editor forwards
// nothing.
TEST(MainWindowCommands, TabAndArrowsGoToTheFocusedPictureEditor) {
    Editor e;
    FakeProvider fake;
    SetCommandProvider(&fake);
    QWidget host;
    auto* pic = new QWidget(&host);
    pic->setProperty("ndPicEditor", true);
    pic->setFocusPolicy(Qt::StrongFocus);
    auto* edit = new QLineEdit(&host);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    struct Case {
        bool editorActive;
        QWidget* focus;
        int key;
        bool forwarded;
    };
    for (const Case& c : {Case{true, pic, Qt::Key_Left, true}, Case{true, pic, Qt::Key_Tab, true},
                          Case{true, pic, Qt::Key_A, false}, Case{true, edit, Qt::Key_Left, false},
                          Case{false, pic, Qt::Key_Down, false}}) {
        fake.keys.clear();
        fake.picEditor = c.editorActive;
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key(c.key));
        EXPECT_EQ(fake.keys.size(), c.forwarded ? 1u : 0u) << c.key;
    }
    SetCommandProvider(nullptr);
}

std::vector<int> gRan;
void RecordCall(int32_t v) {
    gRan.push_back(v);
    // Queues a call from inside the first one, so a call added during the run must come after the
    // calls already queued.
    if (v == 1 && frmMain) frmMain->AddDelayedCall(RecordCall, 10);
}

TEST(DelayedCallsInWindow, AfterTheHandlerInOrderAndOnlyWithAProject) {
    Editor e;
    gRan.clear();
    e.w->AddDelayedCall(RecordCall, 1);
    // Waiting lets the event loop run, so a run without a project would have happened by now.
    QTest::qWait(50);
    EXPECT_TRUE(gRan.empty()) << "no project: dropped";
    EXPECT_TRUE(e.w->DelayedCalls().Empty());
    // With a project the calls run later and in order 1, 2, 10. The elapsed-time check expects the
    // run to come at least about 9 ms after queuing.
    e.OpenTemplateProject();
    QElapsedTimer t;
    t.start();
    e.w->AddDelayedCall(RecordCall, 1);
    e.w->AddDelayedCall(RecordCall, 2);
    EXPECT_TRUE(gRan.empty()) << "never inside the handler that queued it";
    // Polls up to 2000 ms for the three calls.
    QTRY_COMPARE_WITH_TIMEOUT(gRan.size(), size_t(3), 2000);
    EXPECT_GE(t.elapsed(), 9);
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 10}));
}

// One close case: whether the project is modified, the command used, the answers queued and the
// expected save questions and final state.
struct CloseCase {
    const char* label;
    bool modified;
    const char* how;            // "close", "open", "new", "button"
    std::vector<int> answers;
    int questions;              // save questions asked (with cancel: 3 answers)
    bool cancelAllowed;
    bool stillOpen;
};

class CloseQuestions : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseQuestions, AskAsOftenAsTheCommandNeeds) {
    const CloseCase& c = GetParam();
    prjtest::RecordingSlots slots({nd::shell::psPictures});
    // The pictures slot's manager reports the case's modified flag, which decides whether a save
    // question comes at all.
    slots.setup[nd::shell::psPictures] = [&c](prjtest::RecordingMgr& m) { m.modified = c.modified; };
    Editor e;
    e.OpenTemplateProject();
    Boxes boxes;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    // The chooser returns nothing, so open stops once the closing part is done.
    e.w->SetFileChooser([] { return QString(); });
    DialogHook hook;  // the wizard of "new" is cancelled
    hook.Answer([](QDialog& d) { d.done(nd::ui::mrCancel); });
    const std::string how = c.how;
    if (how == "close") e.w->CmdCloseProject();
    else if (how == "open") e.w->CmdOpenProject();
    else if (how == "new") e.w->CmdNewProject();
    else {
        // The window's own close, with a short wait for its handling to finish.
        e.w->close();
        QTest::qWait(20);
    }
    int saveQuestions = 0;
    for (auto& [kind, text] : boxes.shown)
        if (text == u"关闭工程，是否要保存所作的修改?") {
            ++saveQuestions;
            EXPECT_EQ(kind == nd::ui::kMsgYesNoCancel, c.cancelAllowed);
        }
    EXPECT_EQ(saveQuestions, c.questions);
    EXPECT_EQ(nd::shell::CurPrj != nullptr, c.stillOpen);
    if (c.stillOpen) {
        EXPECT_TRUE(e.quits.empty()) << "Cancel keeps the editor running";
    }
}

// An unmodified project closes without a question. Close and the close button offer Cancel, which
// keeps the project. Open and new first ask another question: a No keeps the project without any
// save question, while a Yes leads to the save question, asked without Cancel.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseQuestions,
    ::testing::Values(
        CloseCase{"unmodified_asks_nothing", false, "close", {}, 0, true, false},
        CloseCase{"close_cancel_keeps", true, "close", {nd::ui::mrCancel}, 1, true, true},
        CloseCase{"close_no_discards", true, "close", {nd::ui::mrNo}, 1, true, false},
        CloseCase{"open_two_answers", true, "open", {nd::ui::mrYes, nd::ui::mrNo}, 1, false, false},
        CloseCase{"new_two_answers", true, "new", {nd::ui::mrYes, nd::ui::mrNo}, 1, false, false},
        CloseCase{"open_declined", true, "open", {nd::ui::mrNo}, 0, false, true},
        CloseCase{"close_button_cancel", true, "button", {nd::ui::mrCancel}, 1, true, true}),
    [](const auto& i) { return std::string(i.param.label); });

// The Yes answers the question open asks first. Since the chooser returns nothing, the old project
// stays closed and the start dialog is posted. Choosing exit there quits with code 0.
TEST(StartDialog, CancelledOpenBringsItBack) {
    Editor e;
    e.OpenTemplateProject();
    Boxes boxes;
    boxes.answers = {nd::ui::mrYes};
    e.w->SetFileChooser([] { return QString(); });
    DialogHook hook;
    bool shown = false;
    hook.Answer([&shown](QDialog& d) {
        // shown is set only when the dialog that appears is the start dialog.
        shown = d.objectName() == QLatin1String("TfrmStartDlg");
        static_cast<TfrmStartDlg&>(d).ChooseExit();
    });
    e.w->CmdOpenProject();
    EXPECT_FALSE(nd::shell::CurPrj) << "the old project stays closed";
    EXPECT_FALSE(shown) << "posted: the start dialog comes after the command has returned";
    QTRY_VERIFY_WITH_TIMEOUT(shown, 2000);
    EXPECT_EQ(e.quits, std::vector<int>{0});
}

TEST(StartDialog, RecentGridRules) {
    Editor e;
    e.s.MakeTemplateProject();
    // The existing project is added last, so it is row 1 and the missing one row 2.
    AddRecentProject(u"/gone/Project.ndeprj", u"gone");
    AddRecentProject(nd::FromUtf8(e.s.PrjFile()), u"here");
    TfrmStartDlg& d = *e.w->StartDlg();
    d.RefreshRecentGrid();
    EXPECT_EQ(d.sgRecentPrj->rowCount(), 4) << "header, two entries, one empty row";
    EXPECT_EQ(d.sgRecentPrj->item(0, 2)->text(), Q(u"工程路径"));
    // The header and the blank row are ignored and choose nothing.
    d.RowActivated(0);  // header
    d.RowActivated(3);  // the empty last row
    EXPECT_TRUE(d.ChosenPrjFile.empty());
    // The stale row is dropped; one entry remains, so the grid has three rows and RecentPRJNum is
    // 1.
    d.RowActivated(2);  // the stale entry: dropped without a word, nothing chosen
    EXPECT_TRUE(d.ChosenPrjFile.empty());
    ASSERT_EQ(RecentPrjFiles().size(), 1u);
    EXPECT_EQ(d.sgRecentPrj->rowCount(), 3);
    EXPECT_EQ(EnvOption().RecentPRJNum, 1);
}

TEST(StartDialog, EscAndCloseRefused) {
    Editor e;
    DialogHook hook;
    bool stayed = false;
    // Three steps: Esc, then the title-bar close, then a check that the window is still visible
    // before exit is chosen.
    hook.Answer({DialogHook::Key(Qt::Key_Escape), DialogHook::TitleBarClose(), [&stayed](QDialog& d) {
                     stayed = d.isVisible();
                     static_cast<TfrmStartDlg&>(d).ChooseExit();
                 }});
    e.w->StartDlg()->ShowModal();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(e.w->StartDlg()->ExitChosen);
}

TEST(StartDialog, CommandLineProjectOpensOnceWithoutAClick) {
    Editor e;
    e.s.MakeTemplateProject();
    StartupPrjFile() = e.s.PrjFile();
    DialogHook hook;
    // The hook answers nothing, so only the queued OpenStartupProject can close the dialog.
    hook.Answer([](QDialog&) {});  // no click: message 1028 answers
    e.w->SendMessage(WM_SHOW_START_DIALOG);
    ASSERT_TRUE(nd::shell::CurPrj);
    EXPECT_EQ(nd::shell::CurPrj->PrjFilePath(), e.s.PrjFile());
    // The command-line name is used once and emptied, and the project opened heads the recent
    // list.
    EXPECT_TRUE(StartupPrjFile().empty());
    ASSERT_FALSE(RecentPrjFiles().empty());
    EXPECT_EQ(RecentPrjFiles()[0], nd::FromUtf8(e.s.PrjFile()));
    // A later showing does not open it again.
    nd::shell::AskAndCloseProject(false);
    hook.Answer([](QDialog& d) { static_cast<TfrmStartDlg&>(d).ChooseExit(); });
    e.w->SendMessage(WM_SHOW_START_DIALOG);
    EXPECT_FALSE(nd::shell::CurPrj);
}

TEST(StartDialog, NewProjectFromTheStartDialogOpensIt) {
    Editor e;
    Boxes boxes;
    const fs::path parent = e.s.root / "NdProj";
    DialogHook hook;
    // The first dialog is the start dialog, answered by clicking its new-project button.
    hook.Answer(DialogHook::Click(u"新建工程"));
    // The wizard's defaults are checked, then it is pointed at a parent folder that does not exist
    // yet and named demo; the next step clicks OK.
    hook.Answer({[&](QDialog& d) {
                     auto& w = static_cast<TfrmNewPrjWiz&>(d);
                     EXPECT_EQ(w.edtDir->text(), DefaultPrjParent());
                     EXPECT_EQ(w.edtName->text(), Q(u"工程1"));
                     w.edtDir->setText(QString::fromStdString(parent.string()));
                     w.edtName->setText(QStringLiteral("demo"));
                 },
                 [](QDialog& d) { static_cast<TfrmNewPrjWiz&>(d).btnDlgOk->click(); }});
    boxes.answers = {nd::ui::mrYes};  // make the parent folder
    e.w->SendMessage(WM_SHOW_START_DIALOG);
    // The project opens from parent/demo/Project.ndeprj, heads the recent list, and the
    // first-picture message appears.
    ASSERT_TRUE(nd::shell::CurPrj);
    EXPECT_EQ(nd::shell::CurPrj->PrjFilePath(), (parent / "demo" / "Project.ndeprj").string());
    EXPECT_EQ(nd::shell::CurPrj->BasicOpt.PrjName, u"demo");
    ASSERT_FALSE(RecentPrjFiles().empty());
    EXPECT_EQ(RecentPrjFiles()[0], nd::FromUtf8((parent / "demo" / "Project.ndeprj").string()));
    bool askedForPicture = false;
    for (auto& [kind, text] : boxes.shown) askedForPicture |= text == u"新建工程完成，下面新建该工程的第一个画面";
    EXPECT_TRUE(askedForPicture);
    // Close is enabled once a project is open.
    EXPECT_TRUE(e.w->Action("actPrjClose")->isEnabled());
}

// The wizard through the start dialog's "新建工程".
struct WizCase {
    const char* label;
    const char16_t* name;
    // What already stands at parent/p before the run: nothing, an empty folder, a project with a
    // foreign file, or only a foreign file.
    const char* existing;   // "" none, "empty", "project", "other"
    std::vector<int> answers;
    bool created;
    bool otherKept;         // a foreign file in the folder survives
};

class Wizard : public ::testing::TestWithParam<WizCase> {};

// The hook fills the fields, clicks OK, and cancels in a third step if OK left the wizard open, so
// a refused case returns no info.
TEST_P(Wizard, ChecksBeforeTheDiskAndReplacesOnlyProjects) {
    const WizCase& c = GetParam();
    Editor e;
    Boxes boxes;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    const fs::path parent = e.s.root / "parent";
    fs::create_directories(parent);
    const fs::path folder = parent / "p";
    const std::string ex = c.existing;
    if (!ex.empty()) fs::create_directories(folder);
    if (ex == "project") std::ofstream(folder / "Project.ndeprj") << "old";
    if (ex == "project" || ex == "other") std::ofstream(folder / "keep.txt") << "mine";
    // The name given is written with "p" for the common folder.
    nd::shell::TNdPrjClass prj;
    DialogHook hook;
    hook.Answer({[&](QDialog& d) {
                     auto& w = static_cast<TfrmNewPrjWiz&>(d);
                     w.edtDir->setText(QString::fromStdString(parent.string()));
                     w.edtName->setText(Q(c.name));
                 },
                 [](QDialog& d) { static_cast<TfrmNewPrjWiz&>(d).btnDlgOk->click(); },
                 [](QDialog& d) { d.done(nd::ui::mrCancel); }});
    // A local project object is passed; the wizard writes only its PrjDir.
    const auto info = e.w->NewPrjWiz()->Run(prj);
    EXPECT_EQ(info.has_value(), c.created);
    EXPECT_EQ(fs::exists(folder / "keep.txt"), c.otherKept);
    EXPECT_TRUE(fs::exists(e.s.root / "parent")) << "the parent is never deleted";
    if (c.created) {
        // PrjDir gets the folder with a trailing slash, and every template file in it is
        // byte-identical to its source in the installation.
        EXPECT_EQ(prj.PrjDir, folder.string() + "/");
        for (const nd::shell::TPrjTemplate& t : nd::shell::PrjTemplates()) {
            std::vector<uint8_t> a, b;
            ASSERT_TRUE(nd::ReadWholeFile(nd::JoinPath(e.s.App(), t.Template), a));
            ASSERT_TRUE(nd::ReadWholeFile((folder / t.File).string(), b)) << t.File;
            EXPECT_EQ(a, b) << t.File;
        }
    }
}

// Dots or a path in the name are refused before any question. An empty folder, or one holding a
// project, is replaced after a Yes and its other files go with it. A No keeps it. A folder without
// a project file is refused even after a Yes.
INSTANTIATE_TEST_SUITE_P(
    Table, Wizard,
    ::testing::Values(WizCase{"new_folder", u"p", "", {}, true, false},
                      WizCase{"dotdot_refused", u"..", "", {}, false, false},
                      WizCase{"path_in_name_refused", u"a/../..", "", {}, false, false},
                      WizCase{"empty_folder_replaced", u"p", "empty", {nd::ui::mrYes}, true, false},
                      WizCase{"project_replaced", u"p", "project", {nd::ui::mrYes}, true, false},
                      WizCase{"project_kept_on_no", u"p", "project", {nd::ui::mrNo}, false, true},
                      WizCase{"foreign_folder_refused", u"p", "other", {nd::ui::mrYes}, false, true}),
    [](const auto& i) { return std::string(i.param.label); });

// A width of 4096 is refused with the number message before any question, so the old project file
// survives although two Yes answers are queued.
TEST(Wizard, SizeRefusedBeforeAnyFolderIsDeleted) {
    Editor e;
    Boxes boxes;
    boxes.answers = {nd::ui::mrYes, nd::ui::mrYes};
    const fs::path folder = e.s.root / "parent" / "p";
    fs::create_directories(folder);
    std::ofstream(folder / "Project.ndeprj") << "old";
    nd::shell::TNdPrjClass prj;
    DialogHook hook;
    hook.Answer({[&](QDialog& d) {
                     auto& w = static_cast<TfrmNewPrjWiz&>(d);
                     w.edtDir->setText(QString::fromStdString((e.s.root / "parent").string()));
                     w.edtName->setText(QStringLiteral("p"));
                     w.edtWidth->setText(QStringLiteral("4096"));
                     // OK is clicked in the same step. The second step cancels the wizard, which
                     // stayed open after the refusal.
                     w.btnDlgOk->click();
                 },
                 [](QDialog& d) { d.done(nd::ui::mrCancel); }});
    EXPECT_FALSE(e.w->NewPrjWiz()->Run(prj));
    EXPECT_TRUE(fs::exists(folder / "Project.ndeprj"));
    EXPECT_EQ(boxes.Questions(), 0);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().second, u"数字错误或超过范围!");
}

TEST(Wizard, FolderBoxFiltersWhileTyping) {
    Editor e;
    QLineEdit* dir = e.w->NewPrjWiz()->edtDir;
    dir->clear();
    // keyClicks types one character at a time, so the validator refuses * and ? on their own and
    // the rest stays.
    QTest::keyClicks(dir, QStringLiteral("/a*b?c"));
    EXPECT_EQ(dir->text(), QStringLiteral("/abc"));
}

// A library manager with two libraries of each kind.
struct FakeLibs : ILibraryMgr {
    std::vector<UString> sysOff, usrOff;
    int saves = 0;
    std::vector<UString> SysLibs() const override { return {u"s1", u"s2"}; }
    std::vector<UString> UserLibs() const override { return {u"u1", u"u2"}; }
    std::vector<UString>& NoAutoLoadSys() override { return sysOff; }
    std::vector<UString>& NoAutoLoadUsr() override { return usrOff; }
    // Counts saves; the result is true as the counter rises from zero.
    bool SaveAutoLoadLists() override { return ++saves > 0; }
};

// A size of 2 is stored as 5, an empty box as the default 10, and 20 as given. Unticking
// keep-ratio, a field after the size box, shows the later fields are stored too.
TEST(EnvOptions, DialogStoresEveryFieldAfterCheckingThem) {
    struct Case {
        const char* label;
        const char* gridSize;
        int storedGrid;
    };
    for (const Case& c : {Case{"two_stored_as_five", "2", 5}, Case{"empty_takes_default", "", 10},
                          Case{"twenty", "20", 20}}) {
        Editor e;
        FakeLibs libs;
        SetLibraryMgr(&libs);
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            auto& f = static_cast<TfrmEnvOption&>(d);
            f.edtGridSize->setText(QString::fromLatin1(c.gridSize));
            f.chkKeepRatio->setChecked(false);  // a field after the size box
            f.cbPenColor->setCurrentIndex(f.cbPenColor->findData(0x0000FF));
            f.cbPenStyle->setCurrentIndex(4);
            // Unchecking the second user library puts u2 in the no-autoload list, which is saved
            // once.
            f.chkUsrLib->item(1)->setCheckState(Qt::Unchecked);
            f.btnDlgOk->click();
        });
        e.w->Action("actEdtEnvOption")->trigger();
        EXPECT_EQ(EnvOption().GridSize, c.storedGrid) << c.label;
        EXPECT_FALSE(EnvOption().isKeepRatio) << c.label;
        EXPECT_FALSE(e.w->Action("actPEdKeepRatio")->isChecked()) << c.label;
        // The main tool bar's pen colour and style take the new defaults.
        EXPECT_EQ(e.w->cbPenColor->currentData().toInt(), 0x0000FF) << "the tool bar follows the defaults";
        EXPECT_EQ(e.w->cbPenStyle->currentIndex(), 4);
        EXPECT_EQ(libs.usrOff, std::vector<UString>{u"u2"});
        EXPECT_TRUE(libs.sysOff.empty());
        EXPECT_EQ(libs.saves, 1);
        SetLibraryMgr(nullptr);
    }
}

TEST(EnvOptions, CancelStoresNothing) {
    Editor e;
    DialogHook hook;
    hook.Answer([](QDialog& d) {
        static_cast<TfrmEnvOption&>(d).edtGridSize->setText(QStringLiteral("40"));
        static_cast<TfrmEnvOption&>(d).btnDlgCancel->click();
    });
    e.w->Action("actEdtEnvOption")->trigger();
    // Cancel keeps the default 10 although 40 was typed.
    EXPECT_EQ(EnvOption().GridSize, 10);
}

// First part: choosing a skin and writing the settings stores the skin name and the bar layout;
// the skin goes back to none before the editor is destroyed. Second part: a directory at the
// settings path makes both writes fail, and each failure shows one message.
TEST(MainWindowSettings, ExitWritesThemAndReportsAFailedWrite) {
    {
        Editor e;
        e.w->Action("skinLilian")->trigger();
        EXPECT_TRUE(e.w->WriteSettings());
        nd::IniFile disk(nd::shell::IniFileName());
        EXPECT_EQ(disk.ReadString(u"Skin", u"SkinName", u""), u"Lilian");
        EXPECT_TRUE(disk.ValueExists(u"Bar", u"MainBar")) << "the bar layout is in the settings file";
        e.w->Action("skinNone")->trigger();
    }
    Editor e;
    Boxes boxes;
    fs::remove(nd::shell::IniFileName());
    fs::create_directories(nd::shell::IniFileName());  // nothing can be written there
    EXPECT_FALSE(e.w->SaveEnvOptions());
    EXPECT_FALSE(e.w->WriteSettings());
    EXPECT_EQ(boxes.shown.size(), 2u) << "both failures are said";
}

// A missing help list gives one message naming the file, and the help menu holds only the
// separator and the about entry.
TEST(MainWindowSettings, MissingHelpListStillStarts) {
    prjtest::Scratch s;
    fs::remove(s.root / "app" / "IDATA" / "HelpList.INIT");
    Boxes boxes;
    TfrmMain w;
    QTest::qWait(10);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].second.find(u"HelpList.INIT"), UString::npos);
    EXPECT_EQ(Describe(w.HelpMenu()->actions()), Split(u"-,关于"));
}

TEST(MainWindowScreenshot, OpenProjectKeptForReview) {
    Editor e;
    e.OpenTemplateProject();
    e.w->setWindowFlag(Qt::FramelessWindowHint, false);
    e.w->resize(1024, 700);
    e.w->show();
    QTest::qWait(50);
    const QImage shot = e.w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The image is written to the test directory for viewing.
    EXPECT_TRUE(shot.save(QStringLiteral(ND_TEST_DIR "/NordaluneMaker_main.png")));
}

// An editor window with one picture page (index 4) and a provider that refills the grids.
struct PicWindow : Editor {
    // Adds a fifth tab, index 4, after the three fixed pages and the hidden template, to act as a
    // picture page. The provider claims only the two grid refills.
    PicWindow() {
        fake.provided = {"RefillIOVarGrid", "RefillAlarmGrid"};
        fake.ed = &ed;
        SetCommandProvider(&fake);
        w->pgMain->addTab(new QWidget, QStringLiteral("P1"));
    }
    ~PicWindow() { SetCommandProvider(nullptr); }
    void Show() {
        w->setWindowFlag(Qt::FramelessWindowHint, false);
        w->resize(1024, 700);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    FakeProvider fake;
    RecordingEd ed;
};

// Page changes act only with a project that is not opening. The IO and alarm pages refill their
// grid once. A picture page makes its editor hide its window object, cancel and select its tree
// node, which clears the palette. With pictures in bulk nothing happens.
TEST(MainWindowPages, ChangeRulesOnlyWithASettledProject) {
    struct Case {
        const char* label;
        bool project, opening, bulk;
        int page;
        std::vector<std::string> refills;
        std::vector<std::string> edCalls;
    };
    const Case cases[] = {
        {"no_project", false, false, false, 1, {}, {}},
        {"io_page_refilled_once", true, false, false, 1, {"RefillIOVarGrid"}, {}},
        {"alarm_page_refilled", true, false, false, 2, {"RefillAlarmGrid"}, {}},
        {"while_opening", true, true, false, 1, {}, {}},
        {"picture_page", true, false, false, 4, {}, {"hideWin", "cancel", "treeNode"}},
        {"pictures_in_bulk", true, false, true, 4, {}, {}},
    };
    for (const Case& c : cases) {
        PicWindow e;
        if (c.project) e.OpenTemplateProject();
        // The project object is reused by later cases in this loop, so Opening is set back at the
        // end.
        if (c.opening) nd::shell::CurPrj->Opening = true;
        e.fake.bulk = c.bulk;
        e.fake.picEditor = c.page == 4;
        // A palette tool is chosen first so the clearing can be seen. The calls recorded so far
        // are dropped next.
        e.w->SelectNavLink(5);
        e.fake.calls.clear();
        e.w->pgMain->setCurrentIndex(c.page);
        EXPECT_EQ(e.fake.CallsOf("Refill"), c.refills) << c.label;
        EXPECT_EQ(e.ed.calls, c.edCalls) << c.label;
        if (!c.edCalls.empty()) {
            EXPECT_EQ(e.w->Palette().Tag, -1) << c.label << ": the palette is cleared";
        }
        if (c.opening) nd::shell::CurPrj->Opening = false;
    }
}

// A right click on fixed page 2 selects it without the pop-up; on the picture page it selects the
// tab and shows close and save. A left click back onto the picture tab activates its editor. Close
// requests reach only the picture's editor, and no tab is removed.
TEST(MainWindowPages, TabClicksCloseButtonAndPagePopup) {
    PicWindow e;
    e.fake.picEditor = true;
    e.Show();
    QTabBar* bar = e.w->pgMain->tabBar();
    auto* pop = e.w->findChild<QMenu*>(QStringLiteral("popPage"));
    ASSERT_TRUE(pop);
    // A right click makes the tab active; only a picture page has the pop-up.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(e.w->pgMain->currentIndex(), 2);
    EXPECT_FALSE(pop->isVisible());
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(4).center());
    EXPECT_EQ(e.w->pgMain->currentIndex(), 4);
    ASSERT_TRUE(pop->isVisible());
    std::vector<QString> entries;
    for (QAction* a : pop->actions()) entries.push_back(a->text());
    EXPECT_EQ(entries, Split(u"关闭,保存画面"));
    // Save is triggered, then close, straight from the pop-up's actions.
    pop->actions()[1]->trigger();
    pop->actions()[0]->trigger();
    pop->hide();
    e.ed.calls.clear();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
    EXPECT_EQ(e.w->pgMain->currentIndex(), 4);
    ASSERT_FALSE(e.ed.calls.empty());
    EXPECT_EQ(e.ed.calls.back(), "activate") << "a click on a picture tab focuses its editor";
    e.ed.calls.clear();
    Q_EMIT e.w->pgMain->tabCloseRequested(4);
    Q_EMIT e.w->pgMain->tabCloseRequested(1);
    EXPECT_EQ(e.ed.calls, (std::vector<std::string>{"close"})) << "the picture closes its editor, fixed pages nothing";
    EXPECT_EQ(e.w->pgMain->count(), 5) << "the tab control removes no page itself";
}

// Choosing a multi-point tool puts the editor in draw mode and enables free hand. Turning free
// hand on starts the timer, which adds points while the editor is drawing. A rectangle turns it
// all off again, and the select item clears the palette and the list selection.
TEST(MainWindowPalette, FreeHandFollowsTheToolAndTheTimerAddsPoints) {
    PicWindow e;
    e.OpenTemplateProject();
    e.fake.picEditor = true;
    e.w->RefreshCommandStates();
    auto* basic = qobject_cast<QListWidget*>(e.w->NavBar1->widget(0));
    QAction* hand = e.w->Action("actPEdHandDraw");
    EXPECT_FALSE(hand->isEnabled()) << "no free-hand tool chosen yet";
    Q_EMIT basic->itemClicked(basic->item(6));  // 折线
    EXPECT_EQ(e.ed.tool, 6);
    EXPECT_EQ(e.ed.mode, int(PMOD_DRAW));
    EXPECT_TRUE(basic->item(6)->isSelected());
    ASSERT_TRUE(hand->isEnabled());
    hand->trigger();
    EXPECT_TRUE(HandDrawMode());
    EXPECT_TRUE(e.w->tmHandDraw->isActive());
    // The timer adds points only in drawing mode, so the mode is set before waiting for one.
    e.ed.mode = PMOD_DRAWING;
    QTRY_VERIFY_WITH_TIMEOUT(std::count(e.ed.calls.begin(), e.ed.calls.end(), "point") > 0, 5000);
    Q_EMIT basic->itemClicked(basic->item(5));  // 矩形
    EXPECT_FALSE(hand->isChecked());
    EXPECT_FALSE(hand->isEnabled());
    EXPECT_FALSE(HandDrawMode());
    EXPECT_FALSE(e.w->tmHandDraw->isActive());
    EXPECT_TRUE(basic->item(5)->isSelected());
    EXPECT_FALSE(basic->item(6)->isSelected());
    Q_EMIT basic->itemClicked(basic->item(0));  // 选择状态
    EXPECT_EQ(e.w->Palette().Tag, -1);
    EXPECT_TRUE(basic->selectedItems().isEmpty());
}

// A press at half the indentation lands on the branch area left of Var2's text. The window still
// picks Var2's row, where the tree alone would pick nothing.
TEST(MainWindowVarInfo, PressBesideANodePicksTheNodeOfThatRow) {
    PicWindow e;
    e.Show();
    QStandardItemModel model;
    auto* var1 = new QStandardItem(QStringLiteral("Var1"));
    auto* var2 = new QStandardItem(QStringLiteral("Var2"));
    var2->appendRow(new QStandardItem(QStringLiteral("P1: Text1")));
    model.appendRow(var1);
    model.appendRow(var2);
    e.w->VarInfo->setModel(&model);
    e.w->VarInfo->setCurrentIndex(var1->index());
    e.w->plVarInfo->show();
    e.w->plVarInfo->raise();
    QTest::qWait(20);
    const QRect r = e.w->VarInfo->visualRect(var2->index());
    ASSERT_GT(r.left(), 10) << "the expand mark lies left of the text";
    // On the expand mark the tree picks nothing by itself.
    QTest::mousePress(e.w->VarInfo->viewport(), Qt::LeftButton, {}, QPoint(e.w->VarInfo->indentation() / 2, r.center().y()));
    EXPECT_EQ(e.w->VarInfo->currentIndex(), var2->index());
    e.w->VarInfo->setModel(nullptr);
}

TEST(MainWindowLayout, PictureEntriesOfTheWindowMenuActivateTheirPicture) {
    PicWindow e;
    auto* menu = e.w->findChild<QMenu*>(QStringLiteral("muWindow"));
    // The menu's last entry is the hidden template; triggering it shows its picture, named as the
    // template page.
    QAction* tmpl = menu->actions().last();
    EXPECT_FALSE(tmpl->isVisible());
    tmpl->trigger();
    auto* entry = menu->addAction(QStringLiteral("P1"));
    QObject::connect(entry, &QAction::triggered, e.w.get(), [&e, entry] { e.w->ShowPicturePage(entry); });
    entry->trigger();
    // The template entry shows its page first and the added entry shows P1.
    EXPECT_EQ(e.fake.shownPics, (std::vector<UString>{u"画面X", u"P1"}));
}

// The fade runs on the first showing only when the option is on. A choice during the fade leaves
// the window fully opaque. A second showing keeps the same effect object and starts no new fade.
TEST(StartDialog, FadesInOnItsFirstShowingOnlyWithTheStartEffect) {
    for (bool on : {true, false}) {
        Editor e;
        EnvOption().isStartEffect = on;
        DialogHook hook;
        bool fading = false;
        hook.Answer([&fading](QDialog& d) {
            auto& dlg = static_cast<TfrmStartDlg&>(d);
            fading = dlg.StartEffect() && dlg.StartEffect()->propertyName() == "windowOpacity";
            dlg.ChooseExit();
        });
        e.w->StartDlg()->ShowModal();
        EXPECT_EQ(fading, on);
        EXPECT_EQ(e.w->StartDlg()->windowOpacity(), 1.0) << "a choice during the fade leaves the window opaque";
        QPropertyAnimation* first = e.w->StartDlg()->StartEffect();
        hook.Answer([](QDialog& d) { static_cast<TfrmStartDlg&>(d).ChooseExit(); });
        e.w->StartDlg()->ShowModal();
        EXPECT_EQ(e.w->StartDlg()->StartEffect(), first) << "later showings do not fade again";
    }
}

TEST(MainWindowColours, ACustomColourIsSharedAppliedAndKept) {
    // The chooser is saved and replaced with one that returns answer, and it is put back at the
    // end.
    auto oldChooser = TColorBox::CustomChooser();
    int answer = 0x123456;
    TColorBox::CustomChooser() = [&answer](QWidget*, int) { return answer; };
    Editor e;
    MRUColorItems().clear();
    FakeProvider fake;
    fake.picEditor = true;
    SetCommandProvider(&fake);
    auto* fill = static_cast<TColorBox*>(e.w->cbFillColor);
    fill->SetColor(0xFFFFFF);
    // The item whose data is -1 is the custom entry, so this opens the chooser.
    Q_EMIT fill->activated(fill->findData(-1));  // "自定义..."
    EXPECT_EQ(fill->Color(), 0x123456);
    EXPECT_EQ(e.w->GetDrawStyle().FillColor, 0x123456);
    // The fill is applied outside the signal handler, so the test polls for it.
    QTRY_COMPARE_WITH_TIMEOUT(fake.CallsOf("ApplyFillColor").size(), size_t(1), 2000);
    answer = -1;  // cancelled: the colour stays, nothing is applied
    Q_EMIT fill->activated(fill->findData(-1));
    QTest::qWait(20);
    EXPECT_EQ(fill->Color(), 0x123456);
    EXPECT_EQ(fake.CallsOf("ApplyFillColor").size(), 1u);
    // Another box lists the colour first when it opens its list.
    e.w->cbPenColor->showPopup();
    EXPECT_EQ(e.w->cbPenColor->itemData(0).toInt(), 0x123456);
    e.w->cbPenColor->hidePopup();
    ASSERT_TRUE(e.w->WriteSettings());
    nd::IniFile disk(nd::shell::IniFileName());
    EXPECT_EQ(disk.ReadInteger(u"MRUColor", u"Count", 0), 1);
    EXPECT_EQ(disk.ReadInteger(u"MRUColor", u"Color1", 0), 0x123456);
    // The window is rebuilt and the shared list emptied, so the gradient box can get the colour
    // only from the settings file.
    e.w.reset();
    MRUColorItems().clear();
    e.w = std::make_unique<TfrmMain>();
    e.w->StartDialogOnShow = false;
    EXPECT_EQ(e.w->cbGrdColor->itemData(0).toInt(), 0x123456) << "read back at the next start";
    SetCommandProvider(nullptr);
    TColorBox::CustomChooser() = oldChooser;
    MRUColorItems().clear();
}

}  // namespace
