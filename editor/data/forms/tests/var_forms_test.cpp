// The variable editor, the global rename and the replacement, driven offscreen over a
// dictionary with the shell's real name check.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include "../../tests/dict_fixture.h"
#include "form_widgets.h"
#include "nd/forms/DataForms.h"
#include "nd/numtext.h"
#include "nd/shell/names.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace {

using nd::DictVar;
using nd::UString;
using nd::VarKind;
using nd::ui::DialogHook;
using nd::ui::FromQ;
using nd::ui::ToQ;
namespace forms = nd::forms;
using formtest::W;

// Every rename and replacement that reaches the other owners of variable names.
struct RecordingUses : forms::IVarUses {
    // Each forwarded call as "<owner> <old>-><new>", in call order, so a test can compare the
    // exact sequence of owners reached.
    std::vector<std::string> calls;
    // The count of changes that every recorded call answers. GlobalRename sets it to 2, so a
    // rename reaching all five owners reports 5 × 2 = 10 changes.
    int each = 1;
    // All six overrides share this: it appends the entry, then answers `each` unchanged.
    int Rec(const char* what, const UString& o, const UString& n) {
        calls.push_back(std::string(what) + " " + nd::ToUtf8(o) + "->" + nd::ToUtf8(n));
        return each;
    }
    int RenameInPictures(const UString& o, const UString& n) override { return Rec("pictures", o, n); }
    int RenameInScripts(const UString& o, const UString& n) override { return Rec("scripts", o, n); }
    int RenameInAlarms(const UString& o, const UString& n) override { return Rec("alarms", o, n); }
    int RenameInRecipes(const UString& o, const UString& n) override { return Rec("recipes", o, n); }
    int RenameInRecords(const UString& o, const UString& n) override { return Rec("records", o, n); }
    // The scope is folded into the tag, so a call with scope 2 is recorded as "replace2 old->new".
    int ReplaceVar(int scope, const UString& o, const UString& n) override {
        return Rec(("replace" + std::to_string(scope)).c_str(), o, n);
    }
};

// The dictionary's names as the shell's name check sees them.
struct DictNames : nd::shell::IDataNames {
    // SetUp points this at the fixture's dictionary before the name sources are installed.
    // DictVariableExists dereferences it without a check.
    nd::TDictMgr* dict = nullptr;
    // Both group lookups answer -1 for every name, so only the dictionary lookup below varies
    // between tests.
    int AlarmGroupIndexOf(nd::UStringView) const override { return -1; }
    int VarGroupIndexOf(nd::UStringView) const override { return -1; }
    // Looks up the live dictionary, so a variable added with env.Add during a test counts as a
    // taken name at once.
    bool DictVariableExists(nd::UStringView n) const override { return dict->FindItem(UString(n)) != nullptr; }
};

class VarForms : public ::testing::Test {
protected:
    // Runs before each test. names.dict is set before the sources are published, and the shared
    // forms context is reset to defaults before it is filled, so nothing from an earlier test
    // survives in it.
    void SetUp() override {
        // The managers' reports go to the message box, as in the editor.
        nd::SetReportSink(env.reports.old);
        // The rename and replace tests rely on the system variable "$Year" added here.
        env.AddSystemVars();
        names.dict = env.dict.get();
        nd::shell::NameSources src;
        src.data = &names;
        nd::shell::SetNameSources(src);
        forms::FormsContext& c = forms::Context();
        // Clears every field, including an activeSelection left behind by
        // ReplaceScopesFollowThePictureEditor.
        c = {};
        c.dict = env.dict.get();
        c.groups = env.groups.get();
        // Both point into this fixture, and TearDown empties the context so that neither pointer
        // outlives it.
        c.uses = &uses;
        c.parent = &parent;
    }
    // Empties the name sources and the forms context, whose pointers refer to this fixture's
    // members.
    void TearDown() override {
        nd::shell::SetNameSources({});
        forms::Context() = {};
    }
    // Finds the line edit by object name through W and sets its text as a user would.
    static void Set(QDialog& d, const char* edit, const UString& text) { W<QLineEdit>(d, edit)->setText(ToQ(text)); }
    static UString Text(QDialog& d, const char* edit) { return FromQ(W<QLineEdit>(d, edit)->text()); }
    // Lists the combo's item texts in list order, so comparisons also check the order in which
    // kinds are offered.
    static std::vector<UString> Kinds(QDialog& d) {
        std::vector<UString> out;
        auto* cb = W<QComboBox>(d, "cbType");
        for (int i = 0; i < cb->count(); ++i) out.push_back(FromQ(cb->itemText(i)));
        return out;
    }
    static void Kind(QDialog& d, const char16_t* name) { W<QComboBox>(d, "cbType")->setCurrentText(ToQ(name)); }
    // Clicks the button captioned "确认"; Cancel below clicks "取消".
    static nd::ui::DialogAction Ok() { return DialogHook::Click(u"确认"); }
    static nd::ui::DialogAction Cancel() { return DialogHook::Click(u"取消"); }
    // A refused input leaves the form shown, so visibility read right after Ok tells a refusal
    // from an acceptance.
    static bool Open(QDialog& d) { return d.isVisible(); }

    fake::DictEnv env;
    DictNames names;
    RecordingUses uses;
    QWidget parent;
};

// With 变量1 and 变量2 taken, the proposed name is 变量3. The kind defaults to 整数, with limits from
// -999999 to 999999 and the limits panel shown.
TEST_F(VarForms, NewVariableProposesTheNextFreeNameAndIntegerLimits) {
    env.Add(u"变量1", VarKind::Int);
    env.Add(u"变量2", VarKind::Int);
    // Each Answer handles one shown dialog, in the order the dialogs appear; Shown() lists the
    // dialogs seen.
    DialogHook hook;
    UString name, kind, min, max;
    bool limitsShown = false;
    hook.Answer([&](QDialog& d) {
        name = Text(d, "edtName");
        kind = FromQ(W<QComboBox>(d, "cbType")->currentText());
        min = Text(d, "edtMin"), max = Text(d, "edtMax");
        limitsShown = W<QWidget>(d, "plLimits")->isVisible();
        EXPECT_EQ(Kinds(d), (std::vector<UString>{u"开关量", u"整数", u"浮点数", u"字符串"}));
        // Closes through the cancel button's object name rather than its caption, and NewDictVar
        // then answers false.
        d.findChild<QPushButton*>(QStringLiteral("btnDlgCancel"))->click();
    });
    DictVar v;
    EXPECT_FALSE(forms::NewDictVar(v, {}));
    EXPECT_EQ(name, u"变量3");
    EXPECT_EQ(kind, u"整数");
    EXPECT_EQ(min, u"-999999");
    EXPECT_EQ(max, u"999999");
    EXPECT_TRUE(limitsShown);
}

TEST_F(VarForms, SwitchingANewVariablesKindResetsLimitsAndClearsValueAndSensitivity) {
    DialogHook hook;
    std::vector<std::array<UString, 4>> seen;   // value, min, max, sensitivity after each switch
    hook.Answer([&](QDialog& d) {
        // A new variable starts as 整数, so the first switch goes to 浮点数 and the second back to 整数.
        // Fresh texts are typed before each switch.
        for (const char16_t* k : {u"浮点数", u"整数"}) {
            Set(d, "edtMin", u"5"), Set(d, "edtMax", u"7"), Set(d, "edtValue", u"6"), Set(d, "edtSensi", u"1");
            auto* cb = W<QComboBox>(d, "cbType");
            cb->setCurrentText(ToQ(k));   // the typed values do not survive the switch
            seen.push_back({Text(d, "edtValue"), Text(d, "edtMin"), Text(d, "edtMax"), Text(d, "edtSensi")});
        }
        Cancel()(d);
    });
    DictVar v;
    forms::NewDictVar(v, {});
    ASSERT_EQ(seen.size(), 2u);
    // Both switches give value 0, limits -999999 and 999999, and sensitivity 0, whatever was typed
    // before.
    for (const auto& s : seen) EXPECT_EQ(s, (std::array<UString, 4>{u"0", u"-999999", u"999999", u"0"}));
}

// An integer and a real may change into each other, with the current kind listed first. A discrete
// or string variable offers only its own kind. A variable with an alarm still lists its kinds, but
// the combo is disabled and the lbAlarm label is shown.
TEST_F(VarForms, KindsOfferedWhenEditing) {
    const struct {
        VarKind kind;
        bool alarm;
        std::vector<UString> offered;
    } cases[] = {
        {VarKind::Disc, false, {u"开关量"}},
        {VarKind::Int, false, {u"整数", u"浮点数"}},
        {VarKind::Real, false, {u"浮点数", u"整数"}},
        {VarKind::Str, false, {u"字符串"}},
        {VarKind::Int, true, {u"整数", u"浮点数"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The names run from k0 to k4, one per case, because the variables are not deleted between
        // cases.
        const UString name = u"k" + nd::IntToText(n++);
        DictVar* v = env.Add(name, c.kind);
        // Marks the variable as having an alarm in the fake alarm service.
        if (c.alarm) env.alarms.withAlarm.insert(name);
        DialogHook hook;
        bool enabled = false, label = false;
        std::vector<UString> offered;
        hook.Answer([&](QDialog& d) {
            offered = Kinds(d);
            enabled = W<QComboBox>(d, "cbType")->isEnabled();
            label = W<QLabel>(d, "lbAlarm")->isVisible();
            Cancel()(d);
        });
        forms::EditDictVar(*v);
        EXPECT_EQ(offered, c.offered) << nd::ToUtf8(name);
        EXPECT_EQ(enabled, !c.alarm) << nd::ToUtf8(name);
        EXPECT_EQ(label, c.alarm) << nd::ToUtf8(name);
    }
}

// Worked cases: min = max = value = 5 is refused even though the value lies within. With limits 0
// and 10, values 0 and 10 are accepted but 11 is refused. Sensitivity 10 on a span of 10 is
// accepted, while -20 or 1.5 is refused.
TEST_F(VarForms, RangeChecksOfOk) {
    constexpr const char16_t* kRange = u"初始值必须在最大值和最小值之间，且最大值不可小于最小值!";
    const struct {
        VarKind kind;
        const char16_t *min, *max, *value, *sensi;
        const char16_t* refusal;   // none: accepted
    } cases[] = {
        {VarKind::Int, u"5", u"5", u"5", u"0", kRange},
        {VarKind::Int, u"0", u"10", u"10", u"0", nullptr},
        {VarKind::Int, u"0", u"10", u"0", u"0", nullptr},
        {VarKind::Int, u"0", u"10", u"11", u"0", kRange},
        {VarKind::Real, u"0", u"1.5", u"1.5", u"0.5", nullptr},
        {VarKind::Real, u"2", u"1", u"1.5", u"0", kRange},
        // The grid refuses every edit of a row whose sensitivity is wider than its span.
        {VarKind::Int, u"0", u"10", u"5", u"-20", u"[r] 变量数值范围错误"},
        {VarKind::Real, u"0", u"1", u"0.5", u"1.5", u"[r] 变量数值范围错误"},
        {VarKind::Int, u"0", u"10", u"5", u"10", nullptr},
    };
    for (const auto& c : cases) {
        // Every case reuses one name; the variable is deleted at the end of each pass so the next
        // Add does not clash.
        DictVar* v = env.Add(u"r", c.kind);
        // Max and FMax start at 100, a value no case types, so a refused edit that is then
        // cancelled can be seen to have changed nothing.
        v->Max = 100;
        v->FMax = 100;
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            Set(d, "edtMin", c.min), Set(d, "edtMax", c.max), Set(d, "edtValue", c.value), Set(d, "edtSensi", c.sensi);
            Ok()(d);
        });
        // After a refusal the form stays open. Return closes the message, then Cancel closes the
        // form, and EditDictVar answers false.
        if (c.refusal) {
            hook.Answer(DialogHook::Key(Qt::Key_Return));   // the message
            hook.Answer(Cancel());
        }
        const bool ok = forms::EditDictVar(*v);
        const std::string what = nd::ToUtf8(UString(c.min) + u" " + c.max + u" " + c.value + u" " + c.sensi);
        EXPECT_EQ(ok, c.refusal == nullptr) << what;
        if (c.refusal) {
            // Exactly two dialogs are shown, the form and the message, and Shown()[1] carries the
            // message's text.
            ASSERT_EQ(hook.Shown().size(), 2u) << what;
            EXPECT_EQ(hook.Shown()[1].text, c.refusal) << what;
            EXPECT_EQ(v->Max, 100) << "a refused edit is undone by Cancel: " << what;
        } else if (c.kind == VarKind::Int) {
            EXPECT_EQ(v->Min, *nd::TextToInt(c.min)) << what;
            EXPECT_EQ(v->Value, *nd::TextToInt(c.value)) << what;
        } else {
            EXPECT_EQ(v->FMax, *nd::TextToFloat(c.max)) << what;
        }
        env.dict->DeleteByName(u"r");
    }
}

// One reading of a discrete value: "0" or "1"; any other text keeps the box for correction.
TEST_F(VarForms, DiscreteValueIsZeroOrOne) {
    // A refused text shows no message. The form stays open with focus on the value edit, and the
    // stored value stays 1. " 1 " is stored as 1, while "2", "开", an empty text and "-1" are
    // refused.
    const struct {
        const char16_t* text;
        int stored;   // -1: refused
    } cases[] = {{u"0", 0}, {u"1", 1}, {u" 1 ", 1}, {u"2", -1}, {u"开", -1}, {u"", -1}, {u"-1", -1}};
    for (const auto& c : cases) {
        DictVar* v = env.Add(u"d", VarKind::Disc);
        // Starting at 1 lets a refusal be seen as an unchanged value and makes "0" a real change.
        v->Value = 1;
        DialogHook hook;
        bool stayed = false, focused = false;
        hook.Answer([&](QDialog& d) {
            Set(d, "edtValue", c.text);
            Ok()(d);
            // Read right after Ok, before anything else can close the form.
            stayed = Open(d);
            focused = d.focusWidget() == W<QLineEdit>(d, "edtValue");
            // Only a refusal leaves the form open to close; an accepted edit has already closed
            // it.
            if (stayed) Cancel()(d);
        });
        const bool ok = forms::EditDictVar(*v);
        EXPECT_EQ(ok, c.stored >= 0) << nd::ToUtf8(c.text);
        // Every case shows exactly one dialog, the form itself, and never a message box.
        EXPECT_EQ(hook.Shown().size(), 1u) << "no message: " << nd::ToUtf8(c.text);
        if (c.stored >= 0) {
            EXPECT_EQ(v->Value, c.stored) << nd::ToUtf8(c.text);
        } else {
            EXPECT_TRUE(stayed && focused && v->Value == 1) << nd::ToUtf8(c.text);
        }
        env.dict->DeleteByName(u"d");
    }
}

// The system group name and an unknown group are both stored as no group, with index 0. An
// existing group keeps its name and its index.
TEST_F(VarForms, SystemGroupIsStoredAsNoGroup) {
    // 泵 is created under the groups' Branch(), so IndexOf can find it for the expectation below.
    ASSERT_TRUE(env.groups->NewGroup(env.groups->Branch(), u"泵"));
    const struct {
        const char16_t* group;
        const char16_t* stored;
    } cases[] = {{nd::kSysVarGroup, u""}, {u"泵", u"泵"}, {u"不存在", u""}};
    for (const auto& c : cases) {
        DictVar* v = env.Add(u"g", VarKind::Int, c.group);
        // A maximum of 10 lets the unchanged form pass the range check, so a plain Ok is accepted.
        v->Max = 10;
        DialogHook hook;
        hook.Answer(Ok());
        EXPECT_TRUE(forms::EditDictVar(*v));
        EXPECT_EQ(v->VarGrpName, c.stored) << nd::ToUtf8(c.group);
        // VarGrp follows the stored name: its index in the group manager, or 0 when no group is
        // stored.
        EXPECT_EQ(v->VarGrp, c.stored[0] ? env.groups->IndexOf(c.stored) : 0);
        env.dict->DeleteByName(u"g");
    }
}

// A rename in the editor reaches every owner of the name; Cancel leaves all as it was.
TEST_F(VarForms, EditorRenameGoesEverywhereAndCancelRestores) {
    // The first dialog changes the comment and the kind, then cancels. Type, maximum and comment
    // stay as they were, and no owner is called.
    DictVar* v = env.Add(u"Pump", VarKind::Int);
    v->Max = 10;
    v->Comment = u"old";
    {
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            Set(d, "edtComment", u"changed");
            Kind(d, u"浮点数");
            Cancel()(d);
        });
        EXPECT_FALSE(forms::EditDictVar(*v));
        EXPECT_EQ(v->Type, VarKind::Int);
        EXPECT_EQ(v->Max, 10);
        EXPECT_EQ(v->Comment, u"old");
    }
    DialogHook hook;
    hook.Answer([&](QDialog& d) {
        Set(d, "edtName", u"Pump2");
        Ok()(d);
    });
    EXPECT_TRUE(forms::EditDictVar(*v));
    EXPECT_EQ(v->Name, u"Pump2");
    // An accepted rename calls the five owners once each, in this order: pictures, scripts,
    // alarms, recipes, records.
    EXPECT_EQ(uses.calls, (std::vector<std::string>{"pictures Pump->Pump2", "scripts Pump->Pump2", "alarms Pump->Pump2",
                                                     "recipes Pump->Pump2", "records Pump->Pump2"}));
}

// The shell's name check decides, whatever MaxSysVar says.
TEST_F(VarForms, EditorNameClashKeepsTheDialogOpen) {
    // A already exists, so renaming B to A fails the shell's name check, which shows its own
    // warning.
    env.Add(u"A", VarKind::Int)->Max = 10;
    DictVar* b = env.Add(u"B", VarKind::Int);
    b->Max = 10;
    DialogHook hook;
    bool focused = false;
    hook.Answer([&](QDialog& d) {
        Set(d, "edtName", u"A");
        Ok()(d);
    });
    hook.Answer(DialogHook::Key(Qt::Key_Return));   // the name check's warning
    // After the warning the form is still open with focus on the name edit. Cancel then leaves B
    // named B and calls no owner.
    hook.Answer([&](QDialog& d) {
        focused = d.focusWidget() == W<QLineEdit>(d, "edtName");
        Cancel()(d);
    });
    EXPECT_FALSE(forms::EditDictVar(*b));
    EXPECT_TRUE(focused);
    EXPECT_EQ(b->Name, u"B");
    EXPECT_TRUE(uses.calls.empty());
}

// The message box shows a message's "\r\n" as one line break.
TEST_F(VarForms, GlobalRename) {
    // Flow is the variable renamed; Other already exists, so the third case clashes with it.
    env.Add(u"Flow", VarKind::Real);
    env.Add(u"Other", VarKind::Real);
    const struct {
        const char16_t *oldName, *newName;
        const char16_t* message;   // the first message shown
        bool done;
    } cases[] = {
        {u"$Year", u"Y", u"不可编辑系统内置变量!", false},
        {u"Missing", u"M", u"[Missing]名称错误或不存在", false},
        {u"Flow", u"Other", nullptr, false},   // the name check's own warning
        {u"Flow", u"Flow2", u"全局变量改名[Flow]-->[Flow2],\n共修改(10)处", true},
    };
    // Each owner reports 2, so the accepted rename counts 5 × 2 = 10 changes in its message.
    uses.each = 2;
    for (const auto& c : cases) {
        uses.calls.clear();
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            // The form opens with the old name already filled in from the argument.
            EXPECT_EQ(Text(d, "edtOldName"), c.oldName);
            Set(d, "edtNewName", c.newName);
            Ok()(d);
        });
        // Return closes the first message, which is shown whether the rename succeeds or not. A
        // refusal also leaves the form open for Cancel.
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        if (!c.done) hook.Answer(Cancel());
        EXPECT_EQ(forms::ShowRenameVarDialog(c.oldName), c.done) << nd::ToUtf8(c.oldName);
        ASSERT_GE(hook.Shown().size(), 2u);
        if (c.message) {
            EXPECT_EQ(hook.Shown()[1].text, c.message);
        }
        // The owners are reached only when the rename goes through.
        EXPECT_EQ(uses.calls.size(), c.done ? 5u : 0u);
    }
    // After all cases, the dictionary holds Flow only under its new name, Flow2.
    EXPECT_NE(env.dict->FindItem(u"Flow2"), nullptr);
    EXPECT_EQ(env.dict->FindItem(u"Flow"), nullptr);
}

// Integer and real may replace each other. Replacing an integer with a string, or a discrete with
// an integer, is refused unless chkAnyKind is checked. An unknown name on either side is refused,
// and "$Year" is accepted as the old name. Each success makes one ReplaceVar call, counted as 1
// because `each` keeps its default.
TEST_F(VarForms, ReplaceChecksKindsAndNames) {
    env.Add(u"I", VarKind::Int);
    env.Add(u"R", VarKind::Real);
    env.Add(u"S", VarKind::Str);
    env.Add(u"D", VarKind::Disc);
    const struct {
        const char16_t *oldName, *newName;
        bool anyKind;
        const char16_t* message;
    } cases[] = {
        {u"I", u"R", false, u"替换变量[I]-->[R],\n共替换(1)处"},
        {u"R", u"I", false, u"替换变量[R]-->[I],\n共替换(1)处"},
        {u"I", u"S", false, u"变量类型不兼容"},
        {u"D", u"I", false, u"变量类型不兼容"},
        {u"I", u"S", true, u"替换变量[I]-->[S],\n共替换(1)处"},
        {u"I", u"X", false, u"[X]名称错误或不存在"},
        {u"X", u"Y", false, u"[X]名称错误或不存在"},
        {u"$Year", u"I", false, u"替换变量[$Year]-->[I],\n共替换(1)处"},   // system variables are not refused
    };
    for (const auto& c : cases) {
        uses.calls.clear();
        // Only success messages start with 替换, so the prefix tells which cases succeed.
        const bool done = UString(c.message).starts_with(u"替换");
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            Set(d, "edtOldName", c.oldName);
            Set(d, "edtNewName", c.newName);
            W<QCheckBox>(d, "chkAnyKind")->setChecked(c.anyKind);
            Ok()(d);
        });
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        if (!done) hook.Answer(Cancel());
        EXPECT_EQ(forms::ShowReplaceVarDialog(), done) << nd::ToUtf8(c.message);
        ASSERT_GE(hook.Shown().size(), 2u);
        EXPECT_EQ(hook.Shown()[1].text, c.message);
        EXPECT_EQ(uses.calls.size(), done ? 1u : 0u);
    }
}

// With no selection, scopes 0 and 1 are disabled and scope 2 is checked. A selection of 0 enables
// only scope 1 and checks it. A selection of 3 enables both and checks scope 0.
TEST_F(VarForms, ReplaceScopesFollowThePictureEditor) {
    const struct {
        std::optional<int> selection;
        int scope;
        bool button0, button1;
    } cases[] = {{std::nullopt, 2, false, false}, {0, 1, false, true}, {3, 0, true, true}};
    for (const auto& c : cases) {
        // Supplies the picture editor's selection as the dialog reads it when it opens; the lambda
        // refers to the current case.
        forms::Context().activeSelection = [&c] { return c.selection; };
        DialogHook hook;
        bool b0 = false, b1 = false, checked = false;
        hook.Answer([&](QDialog& d) {
            b0 = W<QRadioButton>(d, "rbScope0")->isEnabled();
            b1 = W<QRadioButton>(d, "rbScope1")->isEnabled();
            // Checks the radio button named after the expected scope, for example "rbScope2" when
            // nothing is selected.
            checked = W<QRadioButton>(d, ("rbScope" + std::to_string(c.scope)).c_str())->isChecked();
            Cancel()(d);
        });
        forms::ShowReplaceVarDialog();
        EXPECT_EQ(b0, c.button0);
        EXPECT_EQ(b1, c.button1);
        EXPECT_TRUE(checked) << c.scope;
    }
}

}  // namespace
