// The script dialogs through key presses and clicks: the hot-key and event-script
// dialogs, the script editor's typing aids, insertion, check, completion, line cap and
// files, and a timer script made from the command to AppScript.dat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <array>
#include <map>
#include <filesystem>

#include "../../../data/tests/dict_fixture.h"
#include "../../tests/appscript_reader.h"
#include "../../tests/test_dict.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/numtext.h"
#include "nd/script/gui/script_forms.h"
#include "nd/script/hotkey.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::script {
namespace {

using ui::DialogHook;
using ui::FromQ;
using ui::ToQ;

class FormsTest : public ::testing::Test {
protected:
    // The global forms context is saved here and restored in TearDown, so the dictionary, checker
    // and catalogue set for one test never reach the next.
    void SetUp() override {
        ctx = FormsContext();
        FormsContext().Dict = &dict;
        FormsContext().Checker = &chk;
        FormsContext().Funcs = &funcs;
    }
    void TearDown() override { FormsContext() = ctx; }
    testing::TestDict dict;
    TRuntimeFuncMgr funcs = testing::TestCatalogue();
    // Declared after dict and funcs because it is built from pointers to them, and members are
    // initialised in declaration order.
    TExpChk chk{&dict, &funcs};
    ScriptFormsContext ctx;
};

// ---- hot keys ----

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

TEST_F(FormsTest, HotKeyPresses) {
    struct Case {
        const char* what;
        std::vector<KeyPress> presses;
        uint16_t code;
        UString text;
    };
    // Codes keep the modifiers in the high bits and the key in the low byte: Ctrl alone is 0x4000,
    // and Ctrl then A gives 0x4041. The order of the presses does not change the result. A key the
    // table lacks gives 0 and the no-key text.
    const std::vector<Case> cases = {
        {"Ctrl then A", {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier}}, 0x4041,
         u"Ctrl + A"},
        {"A then Ctrl", {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_Control, Qt::ControlModifier}}, 0x4041, u"Ctrl + A"},
        {"Ctrl alone", {{Qt::Key_Control, Qt::ControlModifier}}, 0x4000, u"Ctrl + "},
        {"all three with F5", {{Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier}}, 0xE074,
         u"Ctrl + Shift + Alt + F5"},
        {"a key outside the table", {{Qt::Key_Launch0, Qt::NoModifier}}, 0, u"无"},
        {"Scroll Lock", {{Qt::Key_ScrollLock, Qt::NoModifier}}, 145, u"Scroll Lock"},
        {"Num Lock", {{Qt::Key_NumLock, Qt::NoModifier}}, 144, u"Num Lock"},
        {"Pause", {{Qt::Key_Pause, Qt::NoModifier}}, 19, u"Pause"},
        {"keypad 5", {{Qt::Key_5, Qt::KeypadModifier}}, 101, u"Num 5"},
    };
    TfrmHotkeyEdit& f = HotkeyEditForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook hook;
        uint16_t code = 0;
        UString shown;
        hook.Answer([&](QDialog&) {
            // One event per press, as the keyboard sends them (QTest would add its own modifier presses).
            for (const KeyPress& k : c.presses) {
                QKeyEvent press(QEvent::KeyPress, k.key, k.mods);
                // Sent to the clear button rather than the form; the dialog must still pick up the
                // key.
                QApplication::sendEvent(f.btnClear, &press);
            }
            code = f.Code();
            shown = FromQ(f.edtHotKey->text());
            f.btnDlgCancel->click();
        });
        // Cancel makes Edit return no script.
        EXPECT_EQ(f.Edit(nullptr, nullptr), nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shown, c.text);
    }
}

TEST_F(FormsTest, HotKeyOkChecks) {
    test::TempDir dir("hotkey");
    AppScriptContext actx;
    actx.ProjectFolder = dir.Path() + "/";
    // A manager that already holds one hot-key script, so the duplicate check has something to
    // compare against.
    TAppScriptMgr mgr(actx);
    auto existing = std::make_unique<CNdAppScrptItem>();
    existing->ScrType = SCR_HOTKEY;
    existing->HotKey = int16_t(0x4000 | 0x97);  // outside the table: shows "Ctrl + "
    existing->PropStr = HotkeyToText(0x4000 | 0x97);
    CNdAppScrptItem* own = existing.get();
    mgr.List(SCR_HOTKEY)->push_back(std::move(existing));

    struct Case {
        const char* what;
        int vk;
        Qt::KeyboardModifiers mods;
        UString error;  // empty: OK closes
    };
    // Ctrl alone and Caps Lock are refused as unsupported. The existing script's own code is
    // refused as a duplicate. 0x98 with Ctrl shows the same "Ctrl + " text but is accepted, so
    // duplicates are judged by code, not by text.
    const Case cases[] = {
        {"Ctrl alone", 17, Qt::ControlModifier, u"不支持的热键"},
        {"Caps Lock", 20, Qt::NoModifier, u"不支持的热键"},
        {"the same code", 0x97, Qt::ControlModifier, u"热键不可重复"},
        {"another key that shows the same text", 0x98, Qt::ControlModifier, u""},
        {"Alt is stored", 65, Qt::AltModifier, u""},
    };
    TfrmHotkeyEdit& f = HotkeyEditForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            f.TakeKey(c.vk, c.mods);
            f.btnDlgOk->click();
            // A refused OK leaves the dialog open, so cancel closes it and the hook can finish.
            if (f.isVisible()) f.btnDlgCancel->click();
        });
        // The second answer closes the error box that a refused OK raises. Shown()[0] is the
        // dialog itself and [1] the box.
        if (!c.error.empty()) hook.Answer(DialogHook::Key(Qt::Key_Return));  // the error box
        std::unique_ptr<CNdAppScrptItem> made(f.Edit(&mgr, nullptr));
        EXPECT_EQ(bool(made), c.error.empty());
        if (!c.error.empty()) {
            ASSERT_GE(hook.Shown().size(), 2u);
            EXPECT_EQ(hook.Shown()[1].text, c.error);
        } else {
            EXPECT_EQ(made->PropStr, HotkeyToText(uint16_t(made->HotKey)));
        }
        if (std::string_view(c.what) == "Alt is stored") {
            // Alt with key 65 keeps its modifier bit: 0x8041.
            EXPECT_EQ(uint16_t(made->HotKey), 0x8041);
        }
    }
    // The script being edited keeps its own key.
    DialogHook hook;
    hook.Answer([&](QDialog&) { f.btnDlgOk->click(); });
    // Pressing OK on the script being edited returns that same item, because its code does not
    // count as a duplicate of itself.
    EXPECT_EQ(f.Edit(&mgr, own), own);
    // Cancel leaves the item as it was.
    hook.Answer([&](QDialog&) {
        f.TakeKey(66, Qt::NoModifier);
        f.btnDlgCancel->click();
    });
    EXPECT_EQ(f.Edit(&mgr, own), nullptr);
    // The item still holds 0x4000|0x97 after cancel.
    EXPECT_EQ(uint16_t(own->HotKey), 0x4097);
}

// ---- event scripts ----

TEST_F(FormsTest, EventPeriodAndCondition) {
    struct Case {
        const char* period;
        const char16_t* condition;
        bool ok;
        int32_t stored;
    };
    // Leaving the period box corrects it: 10 is raised to 15, 70000 is lowered to 60000 and an
    // empty box becomes 500. A string condition is refused.
    const Case cases[] = {
        {"10", u"n>1", true, 15}, {"70000", u"n>1", true, 60000}, {"", u"n>1", true, 500},
        {"700", u"s", false, 0},  // a string condition
    };
    TfrmEventScrEdit& f = EventScrEditForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            // The third type button; the accepted cases expect it to store strKeepTrue.
            f.rdType[2]->setChecked(true);
            f.edtExp->setText(ToQ(c.condition));
            // Focus goes to the period box first so that moving it away counts as leaving the box.
            f.edtTime->setFocus();
            f.edtTime->setText(QString::fromLatin1(c.period));
            f.edtExp->setFocus();  // leaving the box corrects it
            f.btnDlgOk->click();
            if (f.isVisible()) f.btnDlgCancel->click();
        });
        if (!c.ok) hook.Answer(DialogHook::Key(Qt::Key_Return));
        std::unique_ptr<CNdAppScrptItem> made(f.Edit(nullptr));
        ASSERT_EQ(bool(made), c.ok);
        if (c.ok) {
            EXPECT_EQ(made->PropTime, c.stored);
            EXPECT_EQ(made->PropInt, strKeepTrue);
            EXPECT_EQ(made->ScrType, SCR_EVENT);
        } else {
            // Shown()[1] is the error box raised by the refused OK.
            EXPECT_EQ(hook.Shown()[1].text, u"非法表达式");
        }
    }
}

// ---- the script editor ----

class ScrEditTest : public FormsTest {
protected:
    // Runs the editor with the text and the actions, then cancels it.
    void Run(const UString& text, const std::function<void(TfrmScrEdit&)>& act) {
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            act(f);
            f.btnDlgCancel->click();
        });
        // Copied because Execute takes the text by reference.
        UString t = text;
        f.Execute(u"t", t);
    }
    QString Plain() const { return f.SynEdit1->toPlainText(); }
    // The one shared editor form. Its tree, pages and settings carry over from one Run to the
    // next, and some tests depend on that.
    TfrmScrEdit& f = ScrEditForm();
};

TEST_F(ScrEditTest, TypingAids) {
    Run(u"", [&](TfrmScrEdit& e) {
        // The closing bracket is added as soon as "(" is typed, so "x" lands inside it.
        QTest::keyClicks(e.SynEdit1, QStringLiteral("f("));
        QTest::keyClicks(e.SynEdit1, QStringLiteral("x"));
        EXPECT_EQ(Plain(), QStringLiteral("f(x)"));
        e.SynEdit1->clear();
        QTest::keyClicks(e.SynEdit1, QStringLiteral("a["));
        EXPECT_EQ(Plain(), QStringLiteral("a[]"));
        e.SynEdit1->clear();
        QTest::keyClicks(e.SynEdit1, QStringLiteral("if(b"));
        // Moves past the added ")" so the brace follows the condition. Return inside the braces
        // then indents the new line with a tab and puts "}" on the line below.
        e.SynEdit1->moveCursor(QTextCursor::End);
        QTest::keyClicks(e.SynEdit1, QStringLiteral("{"));
        QTest::keyClick(e.SynEdit1, Qt::Key_Return);
        QTest::keyClicks(e.SynEdit1, QStringLiteral("n=1;"));
        EXPECT_EQ(Plain(), QStringLiteral("if(b){\n\tn=1;\n}"));
    });
}

// The variable page is the compact dictionary frame over the project's dictionary and
// groups: prepared at every showing, filtered by group, a double click inserts the name.
TEST_F(ScrEditTest, TheVariablePageListsTheDictionaryAndInsertsANameOnADoubleClick) {
    fake::DictEnv env;
    env.groups->BeginLoad();
    // The leading space makes "Pump" a subgroup of "Tank".
    env.groups->LoadFromText(u"Tank\r\n Pump\r\nMisc\r\n", u"groups");
    env.groups->Rebuild();
    env.Add(u"Level", nd::VarKind::Int, u"Tank");
    env.Add(u"Speed", nd::VarKind::Real, u"Pump");
    env.Add(u"Note", nd::VarKind::Str, u"Misc");
    FormsContext().DictMgr = env.dict.get();
    FormsContext().VarGroups = env.groups.get();
    // Finds the named variable's row, then clicks and double-clicks the centre of its name cell. A
    // missing name fails the test.
    auto pick = [](TfrmScrEdit& e, const UString& name) {
        for (size_t r = 0; r < e.fraDict->Rows().size(); ++r)
            if (e.fraDict->Rows()[r].Var->Name == name) {
                const QRect cell = e.sgDict->visualRect(e.fraDict->model->index(int(r), grids::dcName));
                QTest::mouseClick(e.sgDict->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(e.sgDict->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        ADD_FAILURE() << "no row " << ToUtf8(name);
    };
    Run(u"x = ", [&](TfrmScrEdit& e) {
        EXPECT_EQ(e.pages->currentWidget(), e.fraDict);
        EXPECT_EQ(e.fraDict->cbFilter->itemText(0), QStringLiteral("*"));
        EXPECT_EQ(e.fraDict->Rows().size(), 3u);
        // The hint counts every listed variable.
        EXPECT_EQ(e.fraDict->lbHint->text().toStdString(), "共3个变量");
        // Width 0 means the check column is hidden on this page.
        EXPECT_EQ(e.sgDict->columnWidth(grids::dcCheck), 0);
        // "Tank" holds its subgroup "Pump".
        e.fraDict->cbFilter->setCurrentIndex(e.fraDict->cbFilter->findText(QStringLiteral("Tank"), Qt::MatchContains));
        EXPECT_EQ(e.fraDict->Rows().size(), 2u);
        // The caret goes to the end so the inserted name follows "x = ".
        e.SynEdit1->moveCursor(QTextCursor::End);
        pick(e, u"Speed");
        EXPECT_EQ(Plain(), QStringLiteral("x = Speed"));
    });
    // Shown again: prepared anew with all groups.
    Run(u"", [&](TfrmScrEdit& e) {
        EXPECT_EQ(e.fraDict->cbFilter->currentText(), QStringLiteral("*"));
        EXPECT_EQ(e.fraDict->Rows().size(), 3u);
    });
    FormsContext().DictMgr = nullptr;
    FormsContext().VarGroups = nullptr;
    // The frame's rows are already empty once the dictionary is gone.
    EXPECT_TRUE(f.fraDict->Rows().empty()) << "no row outlives the call";
}

// The colour the highlighter gave the character at (line, column); black when none.
QColor ColourAt(const QPlainTextEdit* edit, int line, int column) {
    // Scans the block's format ranges and returns the colour of the first one that covers the
    // column.
    const QTextBlock b = edit->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
    return QColor(0, 0, 0);
}

TEST_F(ScrEditTest, ShownColouredByWordListsEveryTimeItOpens) {
    struct Case {
        const char* what;
        int line, column;
        QColor colour;
    };
    const Case cases[] = {
        {"a reserved word", 0, 0, QColor(0, 0, 255)},
        {"a local name", 1, 0, QColor(0, 128, 0)},
        {"a name the dictionary lacks", 1, 4, QColor(0, 0, 0)},
        {"a dictionary variable", 1, 13, QColor(0, 128, 0)},
        {"a system function", 1, 17, QColor(255, 127, 0)},
        {"a variable property", 1, 23, QColor(128, 0, 0)},
        {"a number", 1, 35, QColor(255, 0, 0)},
        {"a comment", 1, 40, QColor(128, 128, 0)},
    };
    // In the second line, column 4 starts "nosuch", 13 is "n", 17 starts "Sin", 23 starts
    // "MaxValue", 35 starts "12" and 40 is inside "//".
    const UString text = u"long k;\r\nk = nosuch + n + Sin(r.MaxValue) + 12; // c";
    // The editor is opened twice to show that the colours are applied on every opening, not just
    // the first.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // Looked at as soon as the window shows, before anything else runs.
        Run(text, [&](TfrmScrEdit& e) {
            for (const Case& c : cases)
                EXPECT_EQ(ColourAt(e.SynEdit1, c.line, c.column), c.colour) << c.what;
        });
    }
}

TEST_F(ScrEditTest, CheckMarksTheErrorLineUntilTheNextKey) {
    Run(u"n=1;\r\nr=2;\r\nn=;", [&](TfrmScrEdit& e) {
        DialogHook box;
        box.Answer(DialogHook::Key(Qt::Key_Return));
        EXPECT_FALSE(e.SyntaxCheck());
        ASSERT_EQ(box.Shown().size(), 1u);
        EXPECT_TRUE(box.Shown()[0].text.starts_with(u"第3行发现错误: "));
        EXPECT_EQ(e.ErrorLine(), 3);
        EXPECT_EQ(e.SynEdit1->textCursor().blockNumber(), 2);
        // The single extra selection is the error line's mark.
        EXPECT_EQ(e.SynEdit1->extraSelections().size(), 1);
        // Any key clears the mark, even one that only moves the caret.
        QTest::keyClick(e.SynEdit1, Qt::Key_End);
        EXPECT_FALSE(e.ErrorMarked());
        EXPECT_TRUE(e.SynEdit1->extraSelections().isEmpty());
        e.SetText(u"n=1;");
        box.Answer(DialogHook::Key(Qt::Key_Return));
        EXPECT_TRUE(e.SyntaxCheck());
        // The hook keeps every box it has seen, so the second check's box is at index 1.
        EXPECT_EQ(box.Shown()[1].text, u"检查成功");
    });
}

TEST_F(ScrEditTest, LineCapAndCrLf) {
    for (int lines : {2000, 2001}) {
        UString text;
        // Lines are joined by CR LF, with none after the last.
        for (int i = 0; i < lines; ++i) text += i ? u"\r\nn=1;" : u"n=1;";
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            f.btnDlgOk->click();
            if (f.isVisible()) f.btnDlgCancel->click();
        });
        // Only the 2001-line text raises the error box that needs closing.
        if (lines > 2000) hook.Answer(DialogHook::Key(Qt::Key_Return));
        UString t = text;
        EXPECT_EQ(f.Execute(u"t", t), lines == 2000);
        if (lines == 2000) {
            EXPECT_EQ(t, text) << "CR LF line ends come back";
        } else {
            EXPECT_EQ(hook.Shown()[1].text, u"单个脚本文件不能超过2000行");
        }
    }
}

TEST_F(ScrEditTest, KeywordsInsertWithoutTheClipboard) {
    // Set beforehand and checked at the end, to show that inserting keywords leaves the clipboard
    // alone.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    Run(u"", [&](TfrmScrEdit& e) {
        struct Case {
            int node;
            QString text;
            int caret;
        };
        // Each case is the top-level keyword node, the text it inserts and the caret position
        // after it. "long ;" leaves the caret before ";", "if()" leaves it between the brackets,
        // and the block leaves it on the indented line.
        const Case cases[] = {{1, QStringLiteral("long ;"), 5}, {5, QStringLiteral("else"), 4},
                              {4, QStringLiteral("if()"), 3}, {7, QStringLiteral("{\n\t\n}"), 3}};
        for (const Case& c : cases) {
            e.SynEdit1->clear();
            e.InsertKeyword(e.treeKey->topLevelItem(c.node));
            EXPECT_EQ(Plain(), c.text);
            EXPECT_EQ(e.SynEdit1->textCursor().position(), c.caret) << c.text.toStdString();
        }
        e.SynEdit1->clear();
        // Node 10 is a category node: inserting it adds nothing, while its children insert
        // operators.
        e.InsertKeyword(e.treeKey->topLevelItem(10));  // "运算符" itself
        EXPECT_EQ(Plain(), QString());
        e.InsertKeyword(e.treeKey->topLevelItem(10)->child(5));
        EXPECT_EQ(Plain(), QStringLiteral("&&"));
    });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ScrEditTest, CompletionAfterAVariable) {
    struct Case {
        const char16_t* line;
        QStringList want;
    };
    // A 32-character name and a name that starts with a digit are added to the dictionary. Both
    // are expected to get no list, although the dictionary holds them.
    const QString longName(32, QLatin1Char('a'));
    dict.Add(FromQ(longName), kVarReal);
    dict.Add(u"9x", kVarReal);
    // A real variable offers six properties, a string variable only Name and Comment, and an
    // unknown name none.
    const Case cases[] = {
        {u"x=r.", {QStringLiteral("Name"), QStringLiteral("Comment"), QStringLiteral("MaxValue"),
                   QStringLiteral("AlarmHH"), QStringLiteral("IsAlarm"), QStringLiteral("AlarmEnable")}},
        {u"s.", {QStringLiteral("Name"), QStringLiteral("Comment")}},
        {u"9x.", {}},
        {u"nosuch.", {}},
    };
    Run(u"", [&](TfrmScrEdit& e) {
        for (const Case& c : cases) {
            e.SetText(c.line);
            e.SynEdit1->moveCursor(QTextCursor::End);
            QStringList got = e.CompletionList();
            QStringList want = c.want;
            // Both lists are sorted, so only the members are compared, not their order.
            got.sort();
            want.sort();
            EXPECT_EQ(got, want) << ToUtf8(c.line);
        }
        e.SetText(FromQ(longName + QStringLiteral(".")));
        e.SynEdit1->moveCursor(QTextCursor::End);
        EXPECT_TRUE(e.CompletionList().isEmpty()) << "32 characters";
    });
}

TEST_F(ScrEditTest, ScriptFilesRoundTrip) {
    test::TempDir dir("spt");
    const std::string path = dir.File("MyScript.spt");
    Run(u"n=1;\r\ns=\"温度\";", [&](TfrmScrEdit& e) {
        ASSERT_TRUE(e.ExportFile(QString::fromStdString(path)));
        std::vector<uint8_t> bytes;
        ReadWholeFile(path, bytes);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        // The text has 13 characters, including the two for CR LF; each takes two bytes after the
        // two-byte mark.
        EXPECT_EQ(bytes.size(), 2u + 2u * 13u) << "UTF-16 with CR LF";
        e.SynEdit1->clear();
        ASSERT_TRUE(e.ImportFile(QString::fromStdString(path)));
        EXPECT_EQ(e.Text(), u"n=1;\r\ns=\"温度\";");
    });
    struct Case {
        std::string bytes;
        UString text;
    };
    // A UTF-8 mark is dropped, and bare UTF-8 and GBK bytes give the same text.
    const Case cases[] = {{"\xEF\xBB\xBFn=1;", u"n=1;"}, {"s=\"\xE6\xB8\xA9\";", u"s=\"温\";"},
                          {"s=\"\xCE\xC2\";", u"s=\"温\";"} /* GBK */};
    for (const Case& c : cases)
        EXPECT_EQ(DecodeScriptFile(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())), c.text);
}

TEST_F(ScrEditTest, ClosingKeepsTheGridAndTheHighlighterInTheSettings) {
    struct Recorder : CompileSettings {
        // Every read answers its default, so the editor starts from its defaults. Every write is
        // kept under "section|key".
        UString ReadString(UStringView, UStringView, UStringView d) override { return UString(d); }
        void WriteString(UStringView s, UStringView k, UStringView v) override {
            written[UString(s) + u"|" + UString(k)] = UString(v);
        }
        void Flush() override {}
        std::map<UString, UString> written;
    } ini;
    FormsContext().Settings = &ini;
    // Opening and cancelling is enough for the editor to write its settings.
    Run(u"", [](TfrmScrEdit&) {});
    FormsContext().Settings = nullptr;
    EXPECT_EQ(ini.written[u"ScrEditDictGrid|Width"], kScrEditDictGridDefault);
    EXPECT_EQ(ini.written[u"ScrEditHighlighter|KeyWords"], u"bool,else,float,if,long,string,while");
    // 32767 is 0x7FFF, read as a COLORREF's bytes: red 255, green 127, blue 0.
    EXPECT_EQ(ini.written[u"ScrEditHighlighter\\Key5Word|Foreground"], u"32767") << "orange as COLORREF";
}

// ---- the special-function catalogue reloaded ----

// IDATA/SpecFunc.xml of an installation folder with parameterless functions
// (catalogue, display name, code); none: no file.
void WriteCatalogue(const std::string& appDir, const std::vector<std::array<UString, 3>>& funs) {
    const std::string path = appDir + "/IDATA/SpecFunc.xml";
    std::filesystem::create_directories(appDir + "/IDATA");
    // The old file is always removed, so an empty list leaves the folder with no catalogue.
    std::filesystem::remove(path);
    if (funs.empty()) return;
    auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
    ar->WriteInt(u"Count", int32_t(funs.size()));
    for (size_t i = 0; i < funs.size(); ++i) {
        // Nodes are numbered from Fun1, and internal names from F1.
        ar->EnterNode(u"Fun" + IntToText(int(i + 1)));
        ar->WriteString(u"IntName", u"F" + IntToText(int(i + 1)));
        ar->WriteString(u"Catalog", funs[i][0]);
        ar->WriteString(u"DispName", funs[i][1]);
        ar->WriteString(u"Code", funs[i][2]);
        // Zero parameters.
        ar->WriteInt(u"Count", 0);
        ar->LeaveNode();
    }
    ar->Close();
}

TEST_F(ScrEditTest, RefreshSpecFunRefillsTheTreeFromTheReloadedCatalogue) {
    struct Case {
        const char* what;
        std::vector<std::array<UString, 3>> after;
        bool loaded;
        QStringList tree;  // "catalogue/function", in tree order
        QString inserted;  // Ctrl+click on the first function
    };
    const Case cases[] = {
        {"another catalogue", {{u"组B", u"新功能", u"Beep();"}, {u"组B", u"二", u"n=2;"}}, true,
         {QStringLiteral("组B/新功能"), QStringLiteral("组B/二")}, QStringLiteral("//新功能\nBeep();\n")},
        {"the file gone", {}, false, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir("specfun");
        WriteCatalogue(dir.Path(), {{u"组A", u"旧功能", u"Old();"}});
        TSpecFunMgr mgr;
        ASSERT_TRUE(mgr.LoadFromFile(dir.Path()));
        FormsContext().SpecFuns = &mgr;
        // Opened once so the tree holds the old catalogue before the reload.
        Run(u"", [](TfrmScrEdit&) {});  // the tree is filled on the first showing
        WriteCatalogue(dir.Path(), c.after);
        // Returns false when the file is gone.
        EXPECT_EQ(RefreshSpecialFunctions(dir.Path()), c.loaded);
        Run(u"", [&](TfrmScrEdit& e) {
            QStringList tree;
            QTreeWidgetItem* first = nullptr;
            for (int i = 0; i < e.TreeView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* cat = e.TreeView1->topLevelItem(i);
                for (int k = 0; k < cat->childCount(); ++k) {
                    tree << cat->text(0) + QLatin1Char('/') + cat->child(k)->text(0);
                    if (!first) first = cat->child(k);
                }
            }
            EXPECT_EQ(tree, c.tree);
            // Passes true, the Ctrl+click form, which the test expects to insert the function's
            // name as a comment line above its code.
            if (first) e.InsertSpecialFunction(first, true);  // reads the function the node points to
            EXPECT_EQ(Plain(), c.inserted);
        });
        FormsContext().SpecFuns = nullptr;
        // Resets for the next case: the context is cleared, a reload is made with no catalogue
        // set, and the shared form's tree is emptied.
        RefreshSpecialFunctions(dir.Path());  // no catalogue: nothing to reload
        ScrEditForm().TreeView1->clear();
    }
}

// ---- the special-function dialog ----

TEST_F(FormsTest, SpecialFunctionDialogThroughKeysAndClicks) {
    TSpecFun fun;
    fun.DispName = u"测试";
    // Each %{n}% marks where the nth parameter's value goes in the generated code.
    fun.Code = u"BitSet(%{1}%, %{2}%, %{3}%, %{4}%);";
    auto param = [&](char16_t type, const char16_t* name) {
        fun.Params.push_back(std::make_unique<TSpecFunParam>());
        TSpecFunParam& p = *fun.Params.back();
        p.MainType = type;
        p.Name = name;
        return &p;
    };
    param(u'V', u"变量")->SubType = kSubVNum;
    param(u'I', u"位")->Max = 15;
    TSpecFunParam* state = param(u'L', u"状态");
    state->DispList = std::vector<UString>{u"开", u"关"};
    // The combo shows the display names, but the code gets the matching internal value: the first
    // item gives "1" and the second "0".
    state->InternalList = std::vector<UString>{u"1", u"0"};
    param(u'S', u"说明")->Len = 8;

    TfrmSpecFunEditor& f = SpecFunEditorForm();
    // A V parameter's line edit sits inside a box with the pick button; other types are the line
    // edit itself.
    auto edit = [&](int param) {
        QWidget* w = f.sg1->cellWidget(param + 1, 1);
        auto* e = qobject_cast<QLineEdit*>(w);
        return e ? e : w->findChild<QLineEdit*>();
    };
    // Types into a parameter's box and leaves it, as a person moving on would.
    auto type = [&](int param, const char* text) {
        QLineEdit* e = edit(param);
        QApplication::setActiveWindow(&f);  // a message box closed before leaves none active
        e->setFocus();
        e->selectAll();  // a person replaces what the box holds
        for (QChar ch : QString::fromUtf8(text)) {  // QTest types ASCII only
            // Key code 0 with only text, so characters QTest cannot type still arrive.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
        // Moving focus to the comment box finishes editing, which runs Validate for that
        // parameter.
        f.memComment->setFocus();
    };
    auto ok = [&] {
        f.btnDlgOk->click();
        if (f.isVisible()) f.btnDlgCancel->click();
    };
    int pickerFilter = -1;
    // The stub records the filter it was given and always picks "r".
    FormsContext().SelectVarName = [&](int filter, const UString&) {
        pickerFilter = filter;
        return UString(u"r");
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<UString> messages;
        UString code;  // empty: cancelled
    };
    // Untouched parameters give 0 for the bit, 1 for the state (the combo falls back to its first
    // item) and an empty text.
    const Case cases[] = {
        {"picked, typed and chosen",
         [&] {
             f.sg1->cellWidget(1, 1)->findChild<QPushButton*>()->click();
             type(1, "7");
             // Down moves the combo from the first item to the second, so the state becomes 0.
             QTest::keyClick(qobject_cast<QComboBox*>(f.sg1->cellWidget(3, 1)), Qt::Key_Down);
             type(3, "说明文字");
             ok();
         },
         {}, u"//测试\nBitSet(r, 7, 0, \"说明文字\");\n"},
        {"an unknown variable is cleared where it was typed",
         [&] {
             type(0, "nosuch");
             EXPECT_EQ(edit(0)->text(), QString());
             type(0, "n");
             ok();
         },
         {u"找不到变量:nosuch"}, u"//测试\nBitSet(n, 0, 1, \"\");\n"},
        {"a double quote in a text is cleared",
         [&] {
             type(3, "a\"b");
             type(0, "n");
             ok();
         },
         {u"a\"b:字符串中不能含有双引号或换行"}, u"//测试\nBitSet(n, 0, 1, \"\");\n"},
        {"the number box takes digits only",
         [&] {
             type(0, "n");
             type(1, "1x2");
             ok();
         },
         {}, u"//测试\nBitSet(n, 12, 1, \"\");\n"},
        {"a text longer than its length is cut",
         [&] {
             type(0, "n");
             type(3, "123456789");
             ok();
         },
         {}, u"//测试\nBitSet(n, 0, 1, \"12345678\");\n"},
        {"an empty variable keeps the dialog open", [&] { ok(); }, {u"参数[变量]不可为空"}, u""},
        {"Escape cancels",
         [&] {
             type(0, "n");
             QTest::keyClick(&f, Qt::Key_Escape);
         },
         {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook hook;
        hook.Answer([&](QDialog&) { c.act(); });
        // One Return per expected message box.
        for (size_t i = 0; i < c.messages.size(); ++i) hook.Answer(DialogHook::Key(Qt::Key_Return));
        pickerFilter = -1;
        EXPECT_EQ(TSpecFunMgr::EditCall(fun, f), c.code);
        // The first shown window is the dialog itself, followed by the message boxes in order.
        ASSERT_EQ(hook.Shown().size(), 1 + c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(hook.Shown()[i + 1].text, c.messages[i]);
        EXPECT_EQ(hook.Shown()[0].caption, u"特殊功能编辑器--测试");
        if (std::string_view(c.what) == "picked, typed and chosen") {
            EXPECT_EQ(pickerFilter, 1) << "numeric variables";
        }
    }
}

// ---- the main path: a timer script from the command to AppScript.dat ----

TEST_F(FormsTest, TimerScriptFromTheCommandToTheCompiledFile) {
    test::TempDir dir("timer");
    TAppScriptMgr* self = nullptr;
    // self is set only after mgr is built, since forms is made with self and mgr is made with a
    // context holding forms.
    AppScriptForms forms(self);
    TCompileMgr compiler;
    AppScriptContext actx;
    actx.ProjectFolder = dir.Path() + "/";
    actx.Ui = &forms;
    actx.Dict = &dict;
    actx.Checker = &chk;
    actx.Compiler = &compiler;
    TAppScriptMgr mgr(actx);
    self = &mgr;

    DialogHook hook;
    // The first answer types the period into the prompt that NewScript raises. The second types
    // two lines into the script editor and presses OK.
    hook.Answer({DialogHook::Type(u"1000ms"), DialogHook::Key(Qt::Key_Return)});
    hook.Answer([&](QDialog& d) {
        auto& e = static_cast<TfrmScrEdit&>(d);
        QTest::keyClicks(e.SynEdit1, QStringLiteral("n=n+1;"));
        QTest::keyClick(e.SynEdit1, Qt::Key_Return);
        QTest::keyClicks(e.SynEdit1, QStringLiteral("r=2;"));
        e.btnDlgOk->click();
    });
    mgr.NewScript(SCR_TIMER);
    // Both answers were used.
    EXPECT_EQ(hook.Pending(), 0u);
    ASSERT_EQ(mgr.List(SCR_TIMER)->size(), 1u);
    ASSERT_TRUE(mgr.Compile(dir.Path()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir.File("AppScript.dat"), bytes));
    const auto read = rtreader::ReadAppScripts(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Timers.size(), 1u);
    EXPECT_EQ(read->Timers[0].Period, 1000);
    // The Return typed in the editor is stored as CR LF in the compiled file.
    EXPECT_EQ(read->Timers[0].Script, u"n=n+1;\r\nr=2;");
}

}  // namespace
}  // namespace nd::script
