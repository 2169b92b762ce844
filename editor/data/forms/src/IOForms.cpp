// The IO variable editor.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "FormOnce.h"
#include "nd/DictMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/forms/DataForms.h"
#include "nd/numtext.h"
#include "nd/ui/numcheck.h"
#include "nd/ui/dlgbase.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::forms {

// Filter code for the variable picker. It gives 0 for no area or an any-kind area, 4 for a string
// area, 2 for a bit-mode area and 1 otherwise. The order of the tests means an area that is both
// string and bit-mode gives 4.
int VarFilterForArea(const TAddrRange* area) {
    if (!area || area->AnyKind) return 0;
    if (area->IsString) return 4;
    if (area->BitMode) return 2;   // discrete or integer: OK refuses a real one
    return 1;
}

namespace {

using ui::FromQ;
using ui::ToQ;

// Qt sizes the label to its text, and the parent owns it.
QLabel* Label(QWidget* parent, const char16_t* text, int x, int y) {
    auto* l = new QLabel(ToQ(text), parent);
    l->move(x, y);
    return l;
}

// Names and places the widget and hands it back, so a widget is created, named and positioned in
// one expression.
template <class T>
T* Named(T* w, const char* name, QRect r) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r);
    return w;
}

// Execute copies a DictIOCfg into the widgets and runs the dialog modally. The OK handler
// validates the widgets and writes them back, while Cancel restores the copy. loading_ keeps the
// change handlers from rewriting the item while widgets are filled by code.
class TfrmIOCfgEdit final : public ui::TfrmCommonDlgBase {
public:
    // All widgets sit at fixed positions. pnlName and pnlAddr are shown per register area.
    // pnlLineConv and pnlNonLine share one spot in the group box, and ShowConv keeps at most one
    // of them visible.
    explicit TfrmIOCfgEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
        setObjectName(QStringLiteral("TfrmIOCfgEdit"));
        caption_ = ToQ(u"IO变量编辑器");
        setFixedSize(470, 470);
        Label(this, u"连接变量", 12, 14);
        edtName = Named(new QLineEdit(this), "edtName", {96, 10, 160, 24});
        edtName->setReadOnly(true);
        Label(this, u"变量类型", 264, 14);
        edtType = Named(new QLineEdit(this), "edtType", {330, 10, 80, 24});
        edtType->setReadOnly(true);
        btnChangeVar = Named(new QPushButton(ToQ(u"选择变量"), this), "btnChangeVar", {96, 40, 100, 25});
        Label(this, u"寄存器类型", 12, 78);
        cbRegType = Named(new QComboBox(this), "cbRegType", {96, 74, 160, 24});
        lbRegComment = Named(new QLabel(ToQ(u"寄存器描述"), this), "lbRegComment", {264, 74, 190, 24});
        lbRegComment->setFrameShape(QFrame::Panel);
        lbRegComment->setFrameShadow(QFrame::Sunken);
        pnlName = Named(new QWidget(this), "pnlName", {0, 104, 470, 32});
        Label(pnlName, u"寄存器名称", 12, 6);
        edtRegName = Named(new QLineEdit(pnlName), "edtRegName", {96, 2, 240, 24});
        btnSelName = Named(new QPushButton(ToQ(u"选择寄存器"), pnlName), "btnSelName", {344, 2, 100, 25});
        pnlAddr = Named(new QWidget(this), "pnlAddr", {0, 136, 470, 60});
        Label(pnlAddr, u"地址", 12, 6);
        lbPrefix = Named(new QLabel(pnlAddr), "lbPrefix", {70, 2, 24, 24});
        edtRegAddr = Named(new QLineEdit(pnlAddr), "edtRegAddr", {96, 2, 120, 24});
        edtRegAddr->setMaxLength(11);
        rdOct = Named(new QRadioButton(ToQ(u"八进制"), pnlAddr), "rdOct", {224, 2, 70, 24});
        rdDec = Named(new QRadioButton(ToQ(u"十进制"), pnlAddr), "rdDec", {296, 2, 70, 24});
        rdHex = Named(new QRadioButton(ToQ(u"十六进制"), pnlAddr), "rdHex", {368, 2, 90, 24});
        lbAddrRange = Named(new QLabel(pnlAddr), "lbAddrRange", {96, 32, 360, 24});
        Label(this, u"读取数据类型", 12, 204);
        cbDataType = Named(new QComboBox(this), "cbDataType", {96, 200, 120, 24});
        Label(this, u"读写属性", 232, 204);
        cbReadWrite = Named(new QComboBox(this), "cbReadWrite", {300, 200, 100, 24});
        Label(this, u"采集间隔(毫秒)", 12, 236);
        edtInterval = Named(new QLineEdit(this), "edtInterval", {110, 232, 80, 24});
        edtInterval->setMaxLength(6);
        // The length limit and the digit-only validator keep the interval text to at most six
        // digits, that is up to 999999.
        edtInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
        chkInitDev = Named(new QCheckBox(ToQ(u"写初始值到设备"), this), "chkInitDev", {12, 264, 130, 24});
        chkDisable = Named(new QCheckBox(ToQ(u"IO禁用"), this), "chkDisable", {150, 264, 100, 24});
        chkForceWrite = Named(new QCheckBox(ToQ(u"强制写"), this), "chkForceWrite", {260, 264, 100, 24});
        pnlIniMaxMin = Named(new QGroupBox(ToQ(u"转换方式"), this), "pnlIniMaxMin", {12, 294, 446, 130});
        conv_ = new QButtonGroup(this);
        const char16_t* convs[3] = {u"不转换", u"线性转换", u"非线性表"};
        // Button ids 0, 1 and 2 are the values stored in DictIOCfg::Conv: 0 means no conversion, 1
        // linear and 2 a non-linear table.
        for (int i = 0; i < 3; ++i) {
            auto* r = Named(new QRadioButton(ToQ(convs[i]), pnlIniMaxMin), ("IoCvt" + std::to_string(i)).c_str(),
                            {12 + i * 140, 20, 130, 24});
            conv_->addButton(r, i);
        }
        pnlLineConv = Named(new QWidget(pnlIniMaxMin), "pnlLineConv", {0, 48, 446, 80});
        Label(pnlLineConv, u"最小原始值", 12, 6);
        edtMinRaw = Named(new QLineEdit(pnlLineConv), "edtMinRaw", {96, 2, 100, 24});
        Label(pnlLineConv, u"最大原始值", 220, 6);
        edtMaxRaw = Named(new QLineEdit(pnlLineConv), "edtMaxRaw", {304, 2, 100, 24});
        Label(pnlLineConv, u"最小值", 12, 38);
        edtMinVal = Named(new QLineEdit(pnlLineConv), "edtMinVal", {96, 34, 100, 24});
        Label(pnlLineConv, u"最大值", 220, 38);
        edtMaxVal = Named(new QLineEdit(pnlLineConv), "edtMaxVal", {304, 34, 100, 24});
        // These fields only display the linked variable's range, filled by ShowVarRange. OK never
        // reads them back.
        edtMinVal->setReadOnly(true);
        edtMaxVal->setReadOnly(true);
        pnlNonLine = Named(new QWidget(pnlIniMaxMin), "pnlNonLine", {0, 48, 446, 40});
        Label(pnlNonLine, u"非线性表：", 12, 6);
        cbNonLine = Named(new QComboBox(pnlNonLine), "cbNonLine", {96, 2, 200, 24});
        PlaceButtons({298, 436}, {382, 436});

        // A register type chosen by the user rebuilds the data type and access lists and the
        // address format. Execute fills this combo with loading_ set and then calls ApplyRegArea
        // itself.
        connect(cbRegType, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_) ApplyRegArea();
        });
        connect(conv_, &QButtonGroup::idClicked, this, [this](int id) { ShowConv(id); });
        // Only the radio turning on reacts, since the one turning off also emits toggled.
        for (QRadioButton* r : {rdOct, rdDec, rdHex})
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                if (on && !loading_) RadixChanged();
            });
        connect(cbReadWrite, &QComboBox::currentTextChanged, this, [this] { AccessChanged(); });
        connect(btnChangeVar, &QPushButton::clicked, this, [this] { ChangeVar(); });
        connect(btnSelName, &QPushButton::clicked, this, [this] { SelectRegName(); });
    }

    bool Execute(DictIOCfg& item) {
        loading_ = true;
        item_ = &item;
        // Taken before any widget changes, because ApplyRegArea and ChangeVar write Range, RType
        // and VarName straight into the item.
        const DictIOCfg copy = item;
        ShowVarInfo();
        cbNonLine->clear();
        const std::vector<UString> tables = Context().nlt ? Context().nlt->GetNames() : std::vector<UString>();
        for (const UString& t : tables) cbNonLine->addItem(ToQ(t));
        // A table conversion whose table no longer exists falls back to no conversion in the item.
        // Cancel restores it from the copy.
        if (item.Conv == 2 && cbNonLine->findText(ToQ(item.NltName)) < 0) item.Conv = 0;
        else cbNonLine->setCurrentText(ToQ(item.NltName));
        cbRegType->clear();
        // With no protocol the register list stays empty and ApplyRegArea returns early, so the
        // stored Range is kept.
        if (const TProtocol* p = Protocol()) {
            std::vector<UString> names;
            p->GetRangeNames(names);
            for (const UString& n : names) cbRegType->addItem(ToQ(n));
            cbRegType->setCurrentText(ToQ(p->GetRangeName(item.RType)));
        }
        chkInitDev->setChecked(item.InitDev & IO_InitDev);
        chkDisable->setChecked(item.InitDev & IO_Disable);
        chkForceWrite->setChecked(item.InitDev & IO_ForceWrite);
        const uint16_t rw = item.RW;
        // Refills the data type and access lists for the area and resets both to their first
        // entry. The stored access and data type are selected again below.
        ApplyRegArea();
        edtRegName->setText(ToQ(item.RegName));
        const TAddrRange* a = item.Range;
        // An access that no longer suits its area shows the area's own first entry.
        const int at = a && a->RWType != 0 ? 0 : cbReadWrite->findText(ToQ(RWTypeToName(rw)));
        cbReadWrite->setCurrentIndex(at < 0 ? 0 : at);
        // Access 1 is read-only, so it clears the flags that write to the device.
        if (rw == 1) chkInitDev->setChecked(false), chkForceWrite->setChecked(false);
        // A DType of 0, or a name missing from the list (-1), selects the first entry.
        const int dt = item.DType == 0 ? 0 : cbDataType->findText(ToQ(DataTypeToName(item.DType)));
        cbDataType->setCurrentIndex(dt < 0 ? 0 : dt);
        edtInterval->setText(ToQ(IntToText(item.Freq)));
        // Clamped so that an out-of-range stored value still picks an existing button; for
        // example, 5 becomes 2.
        conv_->button(std::clamp<int>(item.Conv, 0, 2))->setChecked(true);
        ShowConv(std::clamp<int>(item.Conv, 0, 2));
        edtMinRaw->setText(ToQ(FloatToText(item.MinRaw)));
        edtMaxRaw->setText(ToQ(FloatToText(item.MaxRaw)));
        ShowVarRange();
        lbPrefix->setText(Prefix());
        // Cleared only after every setter above has run, so the signals they fired did not rewrite
        // the item.
        loading_ = false;
        setWindowTitle(caption_ + ToQ(u" -- " + (item.Device ? item.Device->Name : UString())));
        const bool ok = ShowModal() == ui::mrOk;
        // The caption is restored so the next Execute appends a fresh device name instead of
        // stacking a second one.
        setWindowTitle(caption_);
        if (!ok) {
            const UString linked = item.VarName;
            item = copy;
            // ChangeVar linked the item to a new variable through the IO manager. Restoring the
            // copy fixes only the field, so the new name is put back briefly and LinkVar moves the
            // link back to the old name.
            if (linked != copy.VarName && Context().io) {
                item.VarName = linked;
                Context().io->LinkVar(item, copy.VarName);
            }
        }
        item_ = nullptr;
        return ok;
    }

    QLineEdit *edtName, *edtType, *edtRegName, *edtRegAddr, *edtInterval, *edtMinRaw, *edtMaxRaw, *edtMinVal, *edtMaxVal;
    QPushButton *btnChangeVar, *btnSelName;
    QComboBox *cbRegType, *cbDataType, *cbReadWrite, *cbNonLine;
    QLabel *lbRegComment, *lbPrefix, *lbAddrRange;
    QWidget *pnlName, *pnlAddr, *pnlLineConv, *pnlNonLine;
    QGroupBox* pnlIniMaxMin;
    QRadioButton *rdOct, *rdDec, *rdHex;
    QCheckBox *chkInitDev, *chkDisable, *chkForceWrite;

protected:
    // Each failed check shows a message and returns without a modal result, so the dialog stays
    // open. Fields written before a later check fails remain in the item until Cancel restores the
    // copy.
    void btnDlgOkClick() override {
        DictIOCfg& it = *item_;
        const TAddrRange* a = it.Range;
        // With no area bound, OK does nothing.
        if (!a) return;
        if (const DictVar* v = LinkedVar(); v && !a->AcceptsVarKind(*v)) {
            ui::ShowError(CrtFormat(u"[%s]变量类型与IO数据类型不兼容", v->Name.c_str()));
            return;
        }
        if (a->UseRegAddr) {
            const UString text = FromQ(edtRegAddr->text());
            uint32_t addr = 0;
            // The text is parsed in the radix of the checked radio and then checked against the
            // area's address list.
            if (!Parse(text, addr)) {
                edtRegAddr->setFocus();
                ui::ShowError(CrtFormat(u"[%s]IO地址格式错误", text.c_str()));
                return;
            }
            if (!a->InAddressList(addr)) {
                ui::ShowError(u"IO地址超过范围");
                edtRegAddr->setFocus();
                return;
            }
            it.Addr = addr;
        } else {
            // Areas that take no address store 0.
            it.Addr = 0;
        }
        it.RegName = a->UseRegName ? FromQ(edtRegName->text()) : UString();
        // A checkedId of -1, meaning nothing is checked, counts as no conversion.
        const int conv = conv_->checkedId() < 0 ? 0 : conv_->checkedId();
        double minRaw = 0, maxRaw = 0;
        // Raw bounds are read only for linear conversion; the other modes store 0 and 0.
        if (conv == 1) {
            const auto lo = TextToFloat(FromQ(edtMinRaw->text())), hi = TextToFloat(FromQ(edtMaxRaw->text()));
            if (!lo || !hi) {
                // The message quotes the minimum field when that one is bad, and otherwise the
                // maximum.
                ui::ShowError(FromQ((lo ? edtMaxRaw : edtMinRaw)->text()) + u"不是合法数字");
                return;
            }
            // Equal raw bounds give a linear conversion no span to scale over.
            if (ui::CompareFloat(*lo, *hi) == 0) {
                ui::ShowError(u"最大原始值不可等于最小原始值!");
                return;
            }
            minRaw = *lo, maxRaw = *hi;
        }
        const auto freq = TextToInt(FromQ(edtInterval->text()));
        if (!freq) {
            ui::ShowError(FromQ(edtInterval->text()) + u"不是合法整数");
            return;
        }
        it.Conv = int16_t(conv);
        it.MinRaw = minRaw;
        it.MaxRaw = maxRaw;
        it.NltName = conv == 2 ? FromQ(cbNonLine->currentText()) : UString();
        it.DType = int16_t(DataTypeFromName(FromQ(cbDataType->currentText())));
        it.RW = uint16_t(RWTypeFromName(FromQ(cbReadWrite->currentText())));
        // Read-only access forces the write-initial-value flag off before the flags are built.
        if (it.RW == 1) chkInitDev->setChecked(false);
        it.InitDev = FlagsForAccess((chkInitDev->isChecked() ? IO_InitDev : 0) | (chkDisable->isChecked() ? IO_Disable : 0) |
                                        (chkForceWrite->isChecked() ? IO_ForceWrite : 0),
                                    it.RW);
        it.Freq = DialogScanPeriod(*freq);
        if (Context().io) Context().io->SetModified(true);
        SetModalResult(ui::mrOk);
    }

private:
    const TProtocol* Protocol() const { return item_ && item_->Device ? item_->Device->Protocol : nullptr; }
    const DictVar* LinkedVar() const {
        return item_->VarName.empty() || !Context().dict ? nullptr : Context().dict->FindItem(item_->VarName);
    }
    // Octal is the fallback when neither hex nor decimal is checked.
    int Radix() const { return rdHex->isChecked() ? 16 : rdDec->isChecked() ? 10 : 8; }
    // 0x marks hex, 0q marks octal and decimal has no prefix. The prefix appears in lbPrefix and
    // in the range label.
    QString Prefix() const { return Radix() == 16 ? QStringLiteral("0x") : Radix() == 8 ? QStringLiteral("0q") : QString(); }
    UString Format(uint32_t v) const {
        const TAddrRange* a = item_->Range;
        return Radix() == 16 ? a->FormatAddrHex(v) : Radix() == 10 ? a->FormatAddrDec(v) : a->FormatAddrOct(v);
    }
    bool Parse(const UString& t, uint32_t& v) const {
        const TAddrRange* a = item_->Range;
        return Radix() == 16 ? a->ParseAddrHex(t, v) : Radix() == 10 ? a->ParseAddrDec(t, v) : a->ParseAddrOct(t, v);
    }

    void ShowVarInfo() {
        const DictVar* v = LinkedVar();
        edtName->setText(ToQ(v ? v->Name : UString(u"<无变量>")));
        edtType->setText(ToQ(v ? GetVarTypeName(int(v->Type)) : UString(u"<无类型>")));
    }
    void ShowVarRange() {
        const DictVar* v = LinkedVar();
        UString lo, hi;
        if (v && v->Type == VarKind::Real) lo = FloatToText(v->FMin), hi = FloatToText(v->FMax);
        else if (v && v->Type == VarKind::Int) lo = IntToText(v->Min), hi = IntToText(v->Max);
        edtMinVal->setText(ToQ(lo));
        edtMaxVal->setText(ToQ(hi));
    }

    // Binds the item to the area at the combo's index, which relies on the combo holding
    // GetRangeNames in the order of p->Ranges. RType is looked up by name. loading_ is forced on
    // during the refill so the radio toggles and combo changes here trigger no handlers, then its
    // earlier value is restored so Execute stays in loading mode.
    void ApplyRegArea() {
        const TProtocol* p = Protocol();
        DictIOCfg& it = *item_;
        const int at = cbRegType->currentIndex();
        if (!p || at < 0 || size_t(at) >= p->Ranges.size()) return;
        TAddrRange* a = p->Ranges[size_t(at)].get();
        it.Range = a;
        it.RType = int16_t(p->GetRangeIDByName(FromQ(cbRegType->currentText())));
        const bool was = loading_;
        loading_ = true;
        cbDataType->clear();
        // DataTypeTable ends at the entry whose Flag is -1. Each type whose flag bit is in the
        // area's DataType mask is offered.
        for (const DataTypeInfo* t = DataTypeTable; t->Flag != -1; ++t)
            if (a->DataType & t->Flag) cbDataType->addItem(ToQ(t->Name));
        cbDataType->setCurrentIndex(0);
        cbReadWrite->clear();
        // An RWType of 0 offers all three accesses, 1 offers read-only alone, and any other value
        // offers write-only alone.
        if (a->RWType == 0) {
            for (const char16_t* t : {u"读写", u"只读", u"只写"}) cbReadWrite->addItem(ToQ(t));
        } else {
            cbReadWrite->addItem(ToQ(a->RWType == 1 ? u"只读" : u"只写"));
        }
        cbReadWrite->setCurrentIndex(0);
        chkInitDev->setEnabled(a->RWType != 1);
        chkForceWrite->setEnabled(a->RWType != 1);
        if (a->RWType == 1) chkInitDev->setChecked(false), chkForceWrite->setChecked(false);
        lbRegComment->setText(ToQ(a->Comment));
        pnlName->setVisible(a->UseRegName);
        pnlAddr->setVisible(a->UseRegAddr);
        (a->DefAddrFormat == 10 ? rdDec : a->DefAddrFormat == 16 ? rdHex : rdOct)->setChecked(true);
        edtRegAddr->setText(ToQ(a->FormatAddr(it.Addr)));
        // Keeps the item's stored access when the new list contains it; otherwise the first entry
        // stays selected.
        const int rw = cbReadWrite->findText(ToQ(RWTypeToName(it.RW)));
        if (rw >= 0) cbReadWrite->setCurrentIndex(rw);
        loading_ = was;
        UpdateAddrRange();
        UpdateConvPanel();
    }

    void UpdateAddrRange() {
        const TAddrRange* a = item_->Range;
        if (!a || !a->UseRegAddr) return;
        const QString lo = Radix() == 16 ? QStringLiteral("0x") : Radix() == 8 ? QStringLiteral("0q") : QString();
        QStringList parts;
        // Each pair in AddressList becomes "lo-hi" with the prefix on both ends, and pairs are
        // joined by ';'. Two decimal ranges give "(a-b;c-d)".
        for (const auto& [l, h] : a->AddressList) parts << lo + ToQ(Format(l)) + QStringLiteral("-") + lo + ToQ(Format(h));
        lbAddrRange->setText(ToQ(u"可用地址范围(") + parts.join(QLatin1Char(';')) + QStringLiteral(")"));
    }

    void UpdateConvPanel() {
        const TAddrRange* a = item_->Range;
        const DictVar* v = LinkedVar();
        // The conversion group is hidden for bit and string areas, and for any-kind areas linked
        // to a string variable. It is shown when there is no area.
        const bool hide = a && (a->BitMode || a->IsString || (a->AnyKind && v && v->Type == VarKind::Str));
        pnlIniMaxMin->setVisible(!hide);
        ShowVarRange();
    }

    void ShowConv(int id) {
        pnlLineConv->setVisible(id == 1);
        pnlNonLine->setVisible(id == 2);
    }

    void RadixChanged() {
        lbPrefix->setText(Prefix());
        // Reformats item_->Addr in the new radix. Address text typed but not yet saved is
        // replaced.
        if (item_->Range) edtRegAddr->setText(ToQ(Format(item_->Addr)));
        UpdateAddrRange();
    }

    void AccessChanged() {
        const UString t = FromQ(cbReadWrite->currentText());
        // Empty text occurs while ApplyRegArea clears the combo, and ApplyRegArea sets both
        // checkboxes itself afterwards.
        if (t.empty()) {
            chkInitDev->setEnabled(true);
            return;
        }
        const bool readOnly = RWTypeFromName(t) == 1;
        chkInitDev->setEnabled(!readOnly);
        chkForceWrite->setEnabled(!readOnly);
        if (readOnly) chkInitDev->setChecked(false), chkForceWrite->setChecked(false);
    }

    // The 256 is passed to the picker as is. A name the dictionary refuses as a system variable,
    // or one already bound to another IO item, is rejected. With an IO manager, LinkVar does the
    // linking and may refuse it; without one, the name is only stored.
    void ChangeVar() {
        const auto& pick = Context().selectVar;
        // The picker offers what the chosen area accepts (string areas only strings).
        const UString name = pick ? pick(VarFilterForArea(item_->Range), 256) : UString();
        if (name.empty() || !Context().dict) return;
        if (Context().dict->RefuseSystemVar(name)) return;
        if (Context().io && Context().io->FindByName(name)) {
            ui::ShowError(CrtFormat(Str_IOVarTwice, name.c_str()));
            return;
        }
        if (Context().io && !Context().io->LinkVar(*item_, name)) return;
        if (!Context().io) item_->VarName = name;
        ShowVarInfo();
        UpdateConvPanel();
    }

    void SelectRegName() {
        const TProtocol* p = Protocol();
        // Only OPC protocols with a port can browse for a name; other areas have the name typed in
        // by hand.
        if (!p || p->PortKind != PK_OPC || !item_->Device->Port) return;
        const TDevicePort& port = *item_->Device->Port;
        const auto& browse = Context().browseOpc;
        const UString progId = port.Value(u"ServerProgID"), host = port.Value(u"HostAddr");
        // A browse callback in the context, when set, replaces the built-in OPC browser.
        const UString id = browse ? browse(progId, host) : BrowseOpcItem(progId, host);
        if (!id.empty()) edtRegName->setText(ToQ(id));
    }

    // Points at the caller's item only while Execute runs, and is null otherwise.
    DictIOCfg* item_ = nullptr;
    QString caption_;
    QButtonGroup* conv_;
    bool loading_ = false;
};

}  // namespace

// One editor instance is reused for every item. It returns true only when OK succeeded.
bool EditIOVar(DictIOCfg& item) { return Once<TfrmIOCfgEdit>().Execute(item); }

}  // namespace nd::forms
