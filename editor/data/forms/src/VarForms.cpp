// The variable editor, the global rename and the replacement of variables.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "FormOnce.h"
#include "nd/forms/DataForms.h"
#include "nd/numtext.h"
#include "nd/shell/names.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::forms {

namespace {

using ui::FromQ;
using ui::ToQ;

// The first entry of the group combo; choosing it stores an empty group name, and a record with an
// empty or unknown group opens with this entry selected.
constexpr const char16_t* kNoGroup = u"(无)";
// Error text shared by the rename and replace dialogs; %s takes whichever name FindItem failed to
// find.
constexpr const char16_t* kNotAVar = u"[%s]名称错误或不存在";

// Returns 0 when the name is accepted. It uses the context's checkName hook when one is set,
// otherwise shell::CheckPrjName. Callers treat any nonzero result as a refusal and return without
// showing a message of their own.
int CheckName(const UString& name) {
    const auto& f = Context().checkName;
    return f ? f(name) : shell::CheckPrjName(name);
}

// A maxLen of 0 or less leaves Qt's default length limit in place.
QLineEdit* Edit(QWidget* parent, const char* name, QRect r, int maxLen = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(r);
    if (maxLen > 0) e->setMaxLength(maxLen);
    return e;
}

QLabel* Label(QWidget* parent, const char16_t* text, QPoint at) {
    auto* l = new QLabel(ToQ(text), parent);
    l->move(at);
    return l;
}

// Int text must parse with TextToInt; every other kind passed here, Real included, is checked with
// TextToFloat.
bool IsNumberText(VarKind kind, const QString& text) {
    const UString t = FromQ(text);
    return kind == VarKind::Int ? TextToInt(t).has_value() : TextToFloat(t).has_value();
}

// ---- the variable editor ----------------------------------------------------------------

class TfrmVarEdit final : public ui::TfrmCommonDlgBase {
public:
    // plLimits holds the min, max and sensitivity boxes so that ShowValue can hide all three at
    // once for kinds without a range. The event filter goes on exactly five line edits, which is
    // what lets eventFilter cast its object to QLineEdit.
    explicit TfrmVarEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmVarEdit"));
        setWindowTitle(ToQ(u"变量编辑器"));
        setFixedSize(460, 330);
        Label(this, u"变量名称", {12, 16});
        edtName = Edit(this, "edtName", {96, 12, 200, 24}, int(kMaxVarName));
        Label(this, u"变量描述", {12, 48});
        edtComment = Edit(this, "edtComment", {96, 44, 347, 24}, 254);
        Label(this, u"变量类型", {12, 80});
        cbType = new QComboBox(this);
        cbType->setObjectName(QStringLiteral("cbType"));
        cbType->setGeometry(96, 76, 120, 24);
        lbAlarm = new QLabel(ToQ(u"该变量已设置报警，不可改变类型"), this);
        lbAlarm->setObjectName(QStringLiteral("lbAlarm"));
        lbAlarm->move(224, 80);
        Label(this, u"变量组", {12, 112});
        cbGroup = new QComboBox(this);
        cbGroup->setObjectName(QStringLiteral("cbGroup"));
        cbGroup->setGeometry(96, 108, 200, 24);
        Label(this, u"初始值", {12, 144});
        edtValue = Edit(this, "edtValue", {96, 140, 104, 24});
        plLimits = new QWidget(this);
        plLimits->setObjectName(QStringLiteral("plLimits"));
        plLimits->setGeometry(0, 170, 460, 64);
        Label(plLimits, u"最小值", {12, 6});
        edtMin = Edit(plLimits, "edtMin", {96, 2, 104, 24}, 11);
        Label(plLimits, u"最大值", {224, 6});
        edtMax = Edit(plLimits, "edtMax", {300, 2, 104, 24}, 11);
        Label(plLimits, u"变化灵敏度", {12, 38});
        edtSensi = Edit(plLimits, "edtSensi", {96, 34, 104, 24}, 11);
        chkSaveProps = Check("chkSaveProps", u"保存属性", 12);
        chkSaveValue = Check("chkSaveValue", u"保存数值", 120);
        chkLogEvents = Check("chkLogEvents", u"记录操作事件", 228);
        PlaceButtons({288, 292}, {372, 292});
        for (QLineEdit* e : {edtValue, edtMin, edtMax, edtSensi, edtName}) e->installEventFilter(this);
        // FillKinds repopulates cbType inside Execute; loading_ keeps those index changes from
        // reaching KindChanged, which would otherwise zero the opened record's values.
        connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_) KindChanged();
        });
    }

    // Edits v in place. var_ must be set before the controls are filled, because ShowValue and
    // KindChanged read it. It is cleared afterwards so that late focus events are ignored. On
    // cancel, an existing record is restored from backup. A new record is left as the dialog
    // changed it, and the caller decides from the return value.
    bool Execute(DictVar& v, bool creating, const UString& defaultGroup) {
        TDictMgr* dict = Context().dict;
        var_ = &v;
        creating_ = creating;
        const DictVar backup = v;
        ++loading_;
        if (creating) {
            // A new record starts as an Int with a range of -999999..999999 in the caller's
            // default group.
            v.Name = shell::MakeUniqueName(u"变量1");
            v.Type = VarKind::Int;
            v.Max = 999999;
            v.Min = -999999;
            v.VarGrpName = defaultGroup;
            prevKind_ = VarKind::None;
            openName_.clear();
        } else {
            // openName_ lets OK skip the name check when an existing variable keeps its name.
            openName_ = v.Name;
            prevKind_ = v.Type;
        }
        edtName->setText(ToQ(v.Name));
        edtComment->setText(ToQ(v.Comment));
        FillGroups(v.VarGrpName);
        chkSaveProps->setChecked(v.SaveVP & VP_SaveProps);
        chkSaveValue->setChecked(v.SaveVP & VP_SaveValue);
        chkLogEvents->setChecked(v.SaveVP & VP_LogEvents);
        // All kinds are offered for a new record or when MaxSysVar() is negative; otherwise
        // FillKinds narrows the choice to the record's own kind.
        FillKinds(v, creating || (dict && dict->MaxSysVar() < 0));
        // A variable that has an alarm keeps its type: the combo is disabled and the notice is
        // shown.
        const bool alarm = !creating && dict && dict->HasAlarm(v);
        cbType->setEnabled(!alarm);
        lbAlarm->setVisible(alarm);
        // false here, so opening a record never resets its stored range.
        ShowValue(false);
        --loading_;
        edtName->setFocus();
        const bool ok = ShowModal() == ui::mrOk;
        if (!ok && !creating) v = backup;
        var_ = nullptr;
        return ok;
    }

    QLineEdit *edtName, *edtComment, *edtValue, *edtMin, *edtMax, *edtSensi;
    QComboBox *cbType, *cbGroup;
    QWidget* plLimits;
    QCheckBox *chkSaveProps, *chkSaveValue, *chkLogEvents;
    QLabel* lbAlarm;

protected:
    // Leaving the name box trims it. Leaving a value box with bad text pulls focus back through a
    // zero-delay timer, which runs on the next event-loop turn, after the focus change now in
    // progress has finished.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && var_ && !loading_) {
            auto* edit = static_cast<QLineEdit*>(o);
            if (edit == edtName) edit->setText(edit->text().trimmed());
            else if (!ValueTextOk(edit)) QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        }
        return TfrmCommonDlgBase::eventFilter(o, e);
    }

    // The checks run in order: value texts, name, range, rename. Each refusal returns and leaves
    // the dialog open. The record's comment, group, flags and values are written only after all of
    // them pass.
    void btnDlgOkClick() override {
        DictVar& v = *var_;
        // The leaving checks of the value boxes, in the order the user meets them.
        for (QLineEdit* e : {edtValue, edtMin, edtMax, edtSensi})
            if (!ValueTextOk(e)) {
                e->setFocus();
                return;
            }
        const UString name = FromQ(edtName->text().trimmed());
        edtName->setText(ToQ(name));
        // Comparing with openName_ keeps an existing variable from being refused for clashing with
        // its own name.
        if (name != openName_ && CheckName(name) != 0) {
            edtName->setFocus();
            return;
        }
        if (v.Type == VarKind::Int || v.Type == VarKind::Real) {
            // The dereferences rely on ValueTextOk having passed for all four boxes just above.
            // Example: min 0, max 100 and value 150 is refused. So is max equal to min, because
            // max must be strictly greater.
            const double max = *TextToFloat(FromQ(edtMax->text())), min = *TextToFloat(FromQ(edtMin->text()));
            const double value = *TextToFloat(FromQ(edtValue->text()));
            if (!(max > min) || value < min || value > max) {
                ui::ShowError(u"初始值必须在最大值和最小值之间，且最大值不可小于最小值!");
                return;
            }
            // The grid refuses every later edit of a row whose sensitivity exceeds its span.
            if (!VarRangeFits(min, max, value, *TextToFloat(FromQ(edtSensi->text())))) {
                ui::ShowError(CrtFormat(u"[%s] 变量数值范围错误", name.c_str()));
                edtSensi->setFocus();
                return;
            }
        }
        if (creating_) {
            // A new record takes the trimmed name, cut by CutAtCodePoint to kMaxVarName.
            v.Name = CutAtCodePoint(name, kMaxVarName);
        } else if (name != v.Name) {
            // An existing variable is renamed through RenameVarEverywhere, which also receives the
            // context's uses. A missing dictionary or a negative result keeps the dialog open.
            if (!Context().dict || RenameVarEverywhere(*Context().dict, Context().uses, v.Name, name) < 0) {
                edtName->setFocus();
                return;
            }
        }
        v.Comment = FromQ(edtComment->text());
        const UString group = FromQ(cbGroup->currentText().trimmed());
        // The "none" entry is stored as an empty group name.
        v.VarGrpName = group == kNoGroup ? UString() : group;
        // The group index comes from the group manager. No manager, an empty group or a name that
        // IndexOf cannot find all give 0.
        const int gi = Context().groups && !v.VarGrpName.empty() ? Context().groups->IndexOf(v.VarGrpName) : 0;
        v.VarGrp = int16_t(gi < 0 ? 0 : gi);
        // SaveVP is rebuilt from the three boxes alone, so any other bits it held are dropped.
        v.SaveVP = uint16_t((chkSaveProps->isChecked() ? VP_SaveProps : 0) | (chkSaveValue->isChecked() ? VP_SaveValue : 0) |
                            (chkLogEvents->isChecked() ? VP_LogEvents : 0));
        const UString value = FromQ(edtValue->text());
        switch (v.Type) {
            // A discrete value was checked by ValueTextOk on edtValue, so the parse has a value
            // here.
            case VarKind::Disc: v.Value = *ParseDiscreteText(value); break;
            case VarKind::Int:
                v.Value = *TextToInt(value);
                v.Min = *TextToInt(FromQ(edtMin->text()));
                v.Max = *TextToInt(FromQ(edtMax->text()));
                v.Sensi = *TextToInt(FromQ(edtSensi->text()));
                break;
            case VarKind::Real:
                v.FValue = *TextToFloat(value);
                v.FMin = *TextToFloat(FromQ(edtMin->text()));
                v.FMax = *TextToFloat(FromQ(edtMax->text()));
                v.FSensi = *TextToFloat(FromQ(edtSensi->text()));
                break;
            // String values are stored as typed; the only limit is the box's max length set in
            // ShowValue.
            case VarKind::Str: v.StrValue = value; break;
            default: break;
        }
        SetModalResult(ui::mrOk);
    }

private:
    QCheckBox* Check(const char* name, const char16_t* text, int x) {
        auto* c = new QCheckBox(ToQ(text), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(x, 250, 104, 24);
        return c;
    }

    // A value box holds a value of the variable's kind; a discrete value is "0" or "1".
    bool ValueTextOk(QLineEdit* e) const {
        const VarKind k = var_->Type;
        // Hidden min, max and sensitivity boxes of a discrete or string variable fall through to
        // true, as does any box of a string variable.
        if (k == VarKind::Int || k == VarKind::Real) return IsNumberText(k, e->text());
        if (k == VarKind::Disc && e == edtValue) return ParseDiscreteText(FromQ(e->text())).has_value();
        return true;
    }

    // Lists the "none" entry followed by the manager's display list from index 2 on, leaving out
    // the system group. The current group is then selected by trimmed text.
    void FillGroups(const UString& current) {
        cbGroup->clear();
        cbGroup->addItem(ToQ(kNoGroup));
        if (TVarGroupMgr* g = Context().groups) {
            const auto& list = g->DisplayList();
            for (size_t i = 2; i < list.size(); ++i)
                if (Trim(list[i]) != kSysVarGroup) cbGroup->addItem(ToQ(list[i]));
        }
        int at = 0;
        // An empty current group, or one that is not listed, leaves index 0, the "none" entry,
        // selected.
        for (int i = 1; i < cbGroup->count() && !current.empty(); ++i)
            if (FromQ(cbGroup->itemText(i).trimmed()) == current) {
                at = i;
                break;
            }
        cbGroup->setCurrentIndex(at);
    }

    // Each combo item carries its kind number as data. An Int or Real record may switch only
    // between those two, with its own kind listed first. Any other kind is offered only itself. If
    // the record's kind is not in the list, index 0 is selected.
    void FillKinds(const DictVar& v, bool all) {
        cbType->clear();
        std::vector<int> kinds;
        if (all) kinds = {1, 2, 3, 4};
        else if (v.Type == VarKind::Int) kinds = {2, 3};
        else if (v.Type == VarKind::Real) kinds = {3, 2};
        else kinds = {int(v.Type)};
        for (int k : kinds) cbType->addItem(ToQ(GetVarTypeName(k)), k);
        const int at = cbType->findData(int(v.Type));
        cbType->setCurrentIndex(at < 0 ? 0 : at);
    }

    // The new kind is read from the combo's text through ParseVarTypeName, not from the item data.
    // On a real change, every numeric field, SID_Value and KeptIndex are zeroed so no value of the
    // old kind carries over. StrValue is left as it was.
    void KindChanged() {
        DictVar& v = *var_;
        const auto kind = VarKind(ParseVarTypeName(FromQ(cbType->currentText())));
        v.Type = kind;
        const bool changed = kind != prevKind_;
        if (changed) {
            v.Value = v.Min = v.Max = v.Sensi = 0;
            v.FValue = v.FMin = v.FMax = v.FSensi = 0;
            v.SID_Value = v.KeptIndex = 0;
        }
        ShowValue(changed);
    }

    // Shows the value controls of the record's kind.
    void ShowValue(bool kindChanged) {
        DictVar& v = *var_;
        plLimits->hide();
        edtValue->setFixedWidth(v.Type == VarKind::Str ? 347 : 104);
        edtValue->setMaxLength(v.Type == VarKind::Str ? int(kMaxKeptText) : 11);
        chkLogEvents->setVisible(v.Type != VarKind::Str);
        switch (v.Type) {
            // A discrete value is shown through an int16_t cast of Value.
            case VarKind::Disc: edtValue->setText(ToQ(IntToText(int16_t(v.Value)))); break;
            case VarKind::Int:
                // Only a new record switched to Int gets the default range back; an existing
                // record keeps the zeros that KindChanged set.
                if (creating_ && kindChanged) v.Max = 999999, v.Min = -999999;
                edtValue->setText(ToQ(IntToText(v.Value)));
                edtMin->setText(ToQ(IntToText(v.Min)));
                edtMax->setText(ToQ(IntToText(v.Max)));
                edtSensi->setText(ToQ(IntToText(v.Sensi)));
                plLimits->show();
                break;
            case VarKind::Real:
                if (creating_ && kindChanged) v.FMax = 999999.0, v.FMin = -999999.0;
                edtValue->setText(ToQ(FloatToText(v.FValue)));
                edtMin->setText(ToQ(FloatToText(v.FMin)));
                edtMax->setText(ToQ(FloatToText(v.FMax)));
                edtSensi->setText(ToQ(FloatToText(v.FSensi)));
                plLimits->show();
                break;
            case VarKind::Str: edtValue->setText(ToQ(v.StrValue)); break;
            default: break;
        }
        prevKind_ = v.Type;
    }

    // Non-null only while Execute runs.
    DictVar* var_ = nullptr;
    bool creating_ = false;
    UString openName_;
    // A counter rather than a flag, so that nested suppression unwinds correctly.
    int loading_ = 0;
    VarKind prevKind_ = VarKind::None;
};

// ---- rename and replace -----------------------------------------------------------------

// A group box with a name edit and, optionally, a "选择" button that runs the picker.
QLineEdit* NameBox(QWidget* parent, const char16_t* title, const char* edit, const char* button, int y, int maxLen) {
    auto* box = new QGroupBox(ToQ(title), parent);
    box->setGeometry(12, y, 384, 56);
    QLineEdit* e = Edit(box, edit, {12, 22, 280, 24}, maxLen);
    // Passing a null button name gives a plain edit with no picker.
    if (button) {
        auto* b = new QPushButton(ToQ(u"选择"), box);
        b->setObjectName(QString::fromLatin1(button));
        b->setGeometry(300, 22, 72, 24);
        QObject::connect(b, &QPushButton::clicked, box, [e] {
            const auto& pick = Context().selectVar;
            // Any kind, without the property list.
            const UString n = pick ? pick(0, 256) : UString();
            // An empty answer, whether there is no picker hook or nothing was chosen, leaves the
            // edit's text unchanged.
            if (!n.empty()) e->setText(ToQ(n));
        });
    }
    return e;
}

class TfrmRenameVar final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmRenameVar(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmRenameVar"));
        setWindowTitle(ToQ(u"变量全局改名"));
        setFixedSize(408, 176);
        edtOld = NameBox(this, u"原始变量名", "edtOldName", "btnSelOld", 8, 0);
        // The new name is limited to 30 characters; the old name has no limit, so any existing
        // name can be typed in.
        edtNew = NameBox(this, u"新变量名", "edtNewName", nullptr, 70, 30);
        PlaceButtons({240, 140}, {324, 140});
    }
    QLineEdit *edtOld, *edtNew;

protected:
    // The old name must pass RefuseSystemVar and exist in the dictionary. The new name must pass
    // CheckName. A negative count from RenameVarEverywhere keeps the dialog open; otherwise the
    // count of changed places is reported.
    void btnDlgOkClick() override {
        TDictMgr* dict = Context().dict;
        const UString oldName = FromQ(edtOld->text()), newName = FromQ(edtNew->text());
        if (!dict || dict->RefuseSystemVar(oldName)) return;
        if (!dict->FindItem(oldName)) {
            ui::ShowError(CrtFormat(kNotAVar, oldName.c_str()));
            return;
        }
        if (CheckName(newName) != 0) return;
        const int n = RenameVarEverywhere(*dict, Context().uses, oldName, newName);
        if (n < 0) return;
        ui::ShowInfo(CrtFormat(u"全局变量改名[%s]-->[%s],\r\n共修改(%d)处", oldName.c_str(), newName.c_str(), n));
        SetModalResult(ui::mrOk);
    }
};

class TfrmReplaceVar final : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmReplaceVar(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmReplaceVar"));
        setWindowTitle(ToQ(u"替换变量"));
        setFixedSize(408, 330);
        edtOld = NameBox(this, u"原始变量名", "edtOldName", "btnSelOld", 8, 0);
        edtNew = NameBox(this, u"新变量名", "edtNewName", "btnSelNew", 70, 0);
        auto* box = new QGroupBox(ToQ(u"替换范围"), this);
        box->setGeometry(12, 132, 384, 124);
        // The scope index passed to ReplaceVar is the position in this array, 0 through 4.
        static const char16_t* const kScopes[5] = {u"当前选中元件/区域", u"当前画面", u"所有打开画面", u"全部画面",
                                                   u"整个工程"};
        for (int i = 0; i < 5; ++i) {
            rbScope[i] = new QRadioButton(ToQ(kScopes[i]), box);
            rbScope[i]->setObjectName(QStringLiteral("rbScope%1").arg(i));
            // The buttons are laid out in two columns: for example i = 3 goes to x = 192, y = 54,
            // and i = 4 starts a third row on the left.
            rbScope[i]->setGeometry(12 + (i % 2) * 180, 22 + (i / 2) * 32, 170, 24);
            // scope follows user clicks only; setChecked does not emit clicked, so Prepare assigns
            // scope itself.
            connect(rbScope[i], &QRadioButton::clicked, this, [this, i] { scope = i; });
        }
        chkAnyKind = new QCheckBox(ToQ(u"允许替换不同类型变量(可能产生编译错误)"), this);
        chkAnyKind->setObjectName(QStringLiteral("chkAnyKind"));
        chkAnyKind->setGeometry(12, 262, 384, 24);
        PlaceButtons({240, 294}, {324, 294});
    }

    // The activeSelection hook answers an optional count. With no answer, the first two scopes are
    // disabled and scope 2 is chosen. A count of 0 or less selects scope 1 and leaves only scope 0
    // disabled. A positive count selects scope 0.
    void Prepare() {
        chkAnyKind->setChecked(false);
        edtOld->clear();
        edtNew->clear();
        const auto& sel = Context().activeSelection;
        const std::optional<int> count = sel ? sel() : std::nullopt;
        rbScope[0]->setEnabled(count.has_value());
        rbScope[1]->setEnabled(count.has_value());
        if (!count) scope = 2;
        else if (*count <= 0) scope = 1, rbScope[0]->setEnabled(false);
        else scope = 0;
        rbScope[scope]->setChecked(true);
    }

    QLineEdit *edtOld, *edtNew;
    QRadioButton* rbScope[5];
    QCheckBox* chkAnyKind;
    int scope = 2;

protected:
    // Both names must exist; the error names the old name first if it is missing, otherwise the
    // new one.
    void btnDlgOkClick() override {
        TDictMgr* dict = Context().dict;
        if (!dict) return;
        const UString oldName = FromQ(edtOld->text()), newName = FromQ(edtNew->text());
        const DictVar* a = dict->FindItem(oldName);
        const DictVar* b = a ? dict->FindItem(newName) : nullptr;
        if (!a || !b) {
            ui::ShowError(CrtFormat(kNotAVar, (a ? newName : oldName).c_str()));
            return;
        }
        // A real variable counts as an integer one.
        const auto family = [](VarKind k) { return k == VarKind::Real ? VarKind::Int : k; };
        if (!chkAnyKind->isChecked() && family(a->Type) != family(b->Type)) {
            ui::ShowError(u"变量类型不兼容");
            return;
        }
        // Without a uses object nothing is replaced, yet 0 is reported and the dialog still closes
        // with OK.
        const int n = Context().uses ? Context().uses->ReplaceVar(scope, oldName, newName) : 0;
        ui::ShowInfo(CrtFormat(u"替换变量[%s]-->[%s],\r\n共替换(%d)处", oldName.c_str(), newName.c_str(), n));
        SetModalResult(ui::mrOk);
    }
};

}  // namespace

bool EditDictVar(DictVar& var) { return Once<TfrmVarEdit>().Execute(var, false, {}); }

bool NewDictVar(DictVar& var, const UString& defaultGroup) {
    return Once<TfrmVarEdit>().Execute(var, true, defaultGroup);
}

// The old name is prefilled with the caller's name and the new name is cleared on every call.
bool ShowRenameVarDialog(const UString& name) {
    auto& f = Once<TfrmRenameVar>();
    f.edtOld->setText(ToQ(name));
    f.edtNew->clear();
    return f.ShowModal() == ui::mrOk;
}

bool ShowReplaceVarDialog() {
    auto& f = Once<TfrmReplaceVar>();
    f.Prepare();
    return f.ShowModal() == ui::mrOk;
}

}  // namespace nd::forms
