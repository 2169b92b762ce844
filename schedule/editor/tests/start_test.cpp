// Starting the editor: the file of the command line, the open dialog, the password, the
// reload of the script names, and when the file is written.
#include <gtest/gtest.h>

#include "TfrmSchdPassword.h"
#include "editor_test_util.h"
#include "nd/codepage.h"
#include "nd/ui/qtext.h"

namespace nd::schdedit::test {
namespace {

TEST(SchdEditorStart, MissingFileWithReloadIsCreatedWithTheScriptList) {
    Editor ed;
    ed.dir.Write("ScriptList.txt", UToAnsi(u"启动泵\r\nStop\r\n"));  // GBK, as the project editor writes
    DialogHook hook;
    ASSERT_TRUE(ed.Start({FromUtf8(ed.path), u"-l"}));
    EXPECT_TRUE(hook.Shown().empty());
    // Reading the disk before closing shows the new file was written during the start, not only
    // kept in memory.
    const auto disk = ed.OnDisk();
    ASSERT_EQ(disk->Scripts.size(), 2u);
    EXPECT_EQ(ToUtf8(disk->Scripts[0]), "启动泵");
    EXPECT_EQ(ToUtf8(disk->Scripts[1]), "Stop");
    EXPECT_EQ(ed.w->status->text(), QStringLiteral("按日显示： ") + nd::ui::ToQ(FormatDate(NowDateTime())));
}

// Without -l a missing file is never created: the open dialog appears once, cancelling it ends the
// start, choosing a file runs the editor on that file, and /x changes nothing.
TEST(SchdEditorStart, WithoutAFileTheOpenDialogDecides) {
    struct {
        std::vector<UString> extra;
        bool choose;  // a file is chosen in the open dialog
        bool runs;
    } const cases[] = {
        {{}, false, false},
        {{u"/x"}, false, false},
        {{}, true, true},
    };
    for (const auto& c : cases) {
        Editor ed;
        const std::string other = ed.dir.File("Other.schd");
        {
            TNdSchdMgr m;
            ASSERT_TRUE(m.SaveToFile(FromUtf8(other)));
        }
        std::vector<UString> args = {FromUtf8(ed.path)};  // does not exist, and no "-l"
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        DialogHook hook;
        // Answers are queued before the call that shows the dialog; Escape cancels the open
        // dialog.
        hook.Answer(c.choose ? ChooseFile(other) : DialogHook::Key(Qt::Key_Escape));
        EXPECT_EQ(ed.Start(args), c.runs);
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(ToUtf8(hook.Shown()[0].caption), "打开Nordalune排程文件");
        EXPECT_FALSE(FileExists(ed.path));
        if (c.runs) {
            EXPECT_EQ(ToUtf8(ed.mgr.FileName), other);
        }
    }
}

// A file that cannot be read is reported once, by a box naming its path, and then stays byte for
// byte as it was: a script reload, saving and closing the window all leave it untouched.
TEST(SchdEditorStart, AnUnreadableFileIsNeverWritten) {
    Editor ed;
    const std::string junk = "not a schedule file at all";
    ed.dir.Write("AppSchedule.schd", junk);
    ed.dir.Write("ScriptList.txt", "Start\r\n");
    DialogHook hook;
    hook.Answer(Accept());  // the box that says the file stays as it is
    ASSERT_TRUE(ed.Start({FromUtf8(ed.path), u"-l"}));
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_NE(hook.Shown()[0].text.find(FromUtf8(ed.path)), UString::npos);
    EXPECT_TRUE(ed.w->LoadFailed());
    // The reload message is handed in as a record, as a running editor would receive it; with the
    // load failed, it must not rewrite the file.
    ed.w->HandleRecord({WM_SCHD_RELOAD_SCRIPTS, 0, 0});
    EXPECT_EQ(FileBytes(ed.path), std::vector<uint8_t>(junk.begin(), junk.end()));

    // Saving asks for another name; the unreadable file's own name is refused.
    const std::string other = ed.dir.File("Copy.schd");
    // Choosing the unreadable file's own name is refused with a box and SaveCommand reports false;
    // a different name is written.
    hook.Answer(ChooseFile(ed.path));
    hook.Answer(Accept());
    EXPECT_FALSE(ed.w->SaveCommand());
    EXPECT_EQ(FileBytes(ed.path), std::vector<uint8_t>(junk.begin(), junk.end()));
    hook.Answer(ChooseFile(other));
    EXPECT_TRUE(ed.w->SaveCommand());
    EXPECT_TRUE(FileExists(other));
    ed.w->close();
    EXPECT_EQ(FileBytes(ed.path), std::vector<uint8_t>(junk.begin(), junk.end()));
    // Pending of 0 means every queued answer was used, so each expected dialog appeared.
    EXPECT_EQ(hook.Pending(), 0u);
}

// Closing writes the editor's state. When the file changed on disk meanwhile, a Yes/No question
// comes first: No keeps the other writer's file and Yes overwrites it. With no change, no question
// comes.
TEST(SchdEditorStart, ClosingAsksBeforeUndoingAChangeMadeMeanwhile) {
    struct {
        bool changed;     // the library rewrote the file while the editor ran
        int answer;       // to the question, when one comes
        bool overwritten;
    } const cases[] = {
        {false, 0, true},
        {true, QMessageBox::No, false},
        {true, QMessageBox::Yes, true},
    };
    for (const auto& c : cases) {
        Editor ed;
        ed.WriteSchedule({Entry(0, D(2026, 3, 2, 8, 0))});
        DialogHook hook;
        ASSERT_TRUE(ed.Start());
        ed.mgr.Items.clear();  // the editor's own change
        if (c.changed) {
            TNdSchdMgr lib;  // as NdSchdChangePass does
            ASSERT_TRUE(lib.LoadFromFile(FromUtf8(ed.path)));
            lib.SetPassword(u"secret");
            ASSERT_TRUE(lib.SaveToFile(FromUtf8(ed.path)));
            hook.Answer(Answer(c.answer));
        }
        ed.w->close();
        EXPECT_EQ(hook.Shown().size(), c.changed ? 1u : 0u);
        const auto disk = ed.OnDisk();
        // The editor cleared every entry, so an empty entry list on disk means its state was
        // written.
        EXPECT_EQ(disk->Items.empty(), c.overwritten) << c.changed << " " << c.answer;
        if (c.changed) {
            EXPECT_EQ(disk->HasPassword(), !c.overwritten);
        }
    }
}

// The opening password prompt allows three tries. Each failed try, whether a wrong text or a
// title-bar close, shows the same error box, and after the third the start fails without saving. A
// file without a password shows no prompt.
TEST(SchdEditorPassword, ThreeTriesAtOpening) {
    const auto Typed = [](const char16_t* text) {
        return std::vector<nd::ui::DialogAction>{DialogHook::Type(text), DialogHook::Click(u"确认")};
    };
    struct {
        const char16_t* password;  // none: empty
        std::vector<std::vector<nd::ui::DialogAction>> tries;
        bool runs;
    } const cases[] = {
        {u"", {}, true},
        {u"Abc", {Typed(u"Abc")}, true},
        {u"Abc", {Typed(u"abc"), Typed(u""), Typed(u"Abc")}, true},  // letter case counts
        {u"Abc", {Typed(u"x"), Typed(u"y"), Typed(u"z")}, false},
        {u"Abc", {{DialogHook::TitleBarClose()}, {DialogHook::TitleBarClose()}, {DialogHook::TitleBarClose()}}, false},
    };
    for (const auto& c : cases) {
        Editor ed;
        ed.WriteSchedule({Entry(0, D(2026, 3, 2, 8, 0))}, {u"Start"}, c.password);
        const std::vector<uint8_t> before = FileBytes(ed.path);
        DialogHook hook;
        int wrong = 0;
        // Each try is queued as the prompt's actions, then an Accept for the error box unless it
        // is the last try of a case that runs; three tries ending correct queue try, Accept, try,
        // Accept, try, and count two errors.
        for (size_t i = 0; i < c.tries.size(); ++i) {
            hook.Answer([a = c.tries[i]](QDialog& d) {
                for (const auto& x : a) x(d);
            });
            const bool last = i + 1 == c.tries.size();
            if (!(last && c.runs)) {
                hook.Answer(Accept());
                ++wrong;
            }
        }
        EXPECT_EQ(ed.Start({FromUtf8(ed.path), u"-l"}), c.runs) << ToUtf8(c.password);
        EXPECT_EQ(hook.Pending(), 0u);
        size_t errors = 0;
        for (const auto& s : hook.Shown())
            if (s.text == u"系统登录密码错误，请重新输入！" && s.caption == u"密码错误") ++errors;
        EXPECT_EQ(errors, size_t(wrong));
        ed.w->close();
        if (!c.runs) {
            EXPECT_EQ(FileBytes(ed.path), before);  // ended without saving
        }
    }
}

// With an old password, the opening prompt and then the command's own prompt for it are answered
// before the new-password dialog; an empty text in both fields removes the password, and 16
// characters are accepted.
TEST(SchdEditorPassword, SettingANewPassword) {
    struct {
        const char16_t* old;
        const char16_t* typed;  // both fields
        bool expectSet;
    } const cases[] = {
        {u"", u"new", true},
        {u"old", u"", false},  // the empty text removes it
        {u"", u"1234567890123456", true},
    };
    for (const auto& c : cases) {
        Editor ed;
        ed.WriteSchedule({}, {u"Start"}, c.old);
        DialogHook hook;
        if (*c.old) hook.Answer({DialogHook::Type(c.old), DialogHook::Click(u"确认")});
        ASSERT_TRUE(ed.Start());
        if (*c.old) hook.Answer({DialogHook::Type(c.old), DialogHook::Click(u"确认")});
        hook.Answer([t = UString(c.typed)](QDialog& d) {
            auto& p = static_cast<TfrmSchdPassword&>(d);
            p.edPass->setText(nd::ui::ToQ(t));
            p.edRepeat->setText(nd::ui::ToQ(t));
            p.findChild<QPushButton*>()->click();
        });
        ed.w->SetPasswordCommand();
        EXPECT_EQ(hook.Pending(), 0u);
        const auto disk = ed.OnDisk();
        // The command writes the file itself, so the disk reflects it without closing the window.
        EXPECT_EQ(disk->HasPassword(), c.expectSet) << ToUtf8(c.typed);
        if (c.expectSet) {
            EXPECT_TRUE(disk->CheckPassword(c.typed));
        }
    }
}

// The password field takes at most 16 characters, and the login prompt hides the repeat field. Two
// differing new texts bring a box, then the dialog again with both fields cleared; rejecting it
// makes AskNewPassword false.
TEST(SchdEditorPassword, FieldsAndRepeatCheck) {
    TfrmSchdPassword dlg;
    DialogHook hook;
    hook.Answer([](QDialog& d) {
        auto& p = static_cast<TfrmSchdPassword&>(d);
        QTest::keyClicks(p.edPass, QStringLiteral("12345678901234567"));
        EXPECT_EQ(p.edPass->text(), QStringLiteral("1234567890123456"));  // a 17th character is not taken
        EXPECT_FALSE(p.edRepeat->isVisible());
        d.accept();
    });
    EXPECT_EQ(dlg.AskPassword(), QStringLiteral("1234567890123456"));
    hook.Answer([](QDialog& d) {
        auto& p = static_cast<TfrmSchdPassword&>(d);
        p.edPass->setText(QStringLiteral("a"));
        p.edRepeat->setText(QStringLiteral("b"));
        p.findChild<QPushButton*>()->click();
    });
    hook.Answer(Accept());  // the two texts differ
    hook.Answer([](QDialog& d) {
        auto& p = static_cast<TfrmSchdPassword&>(d);
        EXPECT_TRUE(p.edPass->text().isEmpty());
        EXPECT_TRUE(p.edRepeat->text().isEmpty());
        d.reject();
    });
    EXPECT_FALSE(dlg.AskNewPassword());
    // Shown lists dialogs in the order they appeared: the login prompt, the new-password dialog,
    // then the mismatch message.
    ASSERT_EQ(hook.Shown().size(), 3u);
    EXPECT_EQ(ToUtf8(hook.Shown()[2].text), "两次输入密码不同，请重新输入！");
    EXPECT_EQ(ToUtf8(hook.Shown()[1].caption), "Nordalune排程管理器 -- 请输入新的密码");
    EXPECT_EQ(ToUtf8(hook.Shown()[0].caption), "Nordalune排程管理器 -- 请输入系统登录密码");
}

}  // namespace
}  // namespace nd::schdedit::test
