/*
 * Runs the project-options dialog: a tree on the left lists eight TfrmNdPropPage pages and shows
 * the selected one in pnlPage. ShowPrjOptions builds the tree once per project, loads every page
 * from TNdPrjClass and runs the dialog modally. Leaving a page calls its CheckInput, which can
 * keep the user on it. OK and Apply go through StoreAll, which validates every page before any
 * page saves, and OK then writes the project file. The alarm, data-record and event pages share
 * the TfraEmbStorage frame and its load, validate and save helpers.
 */
#include "TfrmPrjOpt.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "nd/CNdPicDoc.h"
#include "nd/GroupMgr.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/convert.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/numcheck.h"
#include "nd/ui/numedit.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

using shell::TNdPrjClass;
using ui::FromQ;
using ui::ToQ;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

QFont PageFont() {
    QFont f(Q(u"宋体"));
    f.setPixelSize(15);
    return f;
}

// Caps the number of characters the user can type, not the value.
QLineEdit* TextEdit(QWidget* parent, const char* name, int maxLen) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLen);
    return e;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

QCheckBox* Check(QWidget* parent, const char* name, const char16_t* caption) {
    auto* c = new QCheckBox(Q(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The first text of the list that StrToIntChecked refuses.
bool ValidateInts(std::initializer_list<const QLineEdit*> edits, UString& error) {
    // Stops at the first refused edit, leaving CheckIntText's message in error.
    for (const QLineEdit* e : edits)
        if (!CheckIntText(FromQ(e->text()), error)) return false;
    return true;
}

// Callers run Validate before this through StoreAll, so the text has already passed CheckIntText.
int32_t IntOf(const QLineEdit* e) { return shell::StrToIntChecked(FromQ(e->text())); }

// ---- 1 basic
class TfrmPPBasic : public TfrmNdPropPage {
public:
    TfrmPPBasic() : TfrmNdPropPage(u"基本") {
        setObjectName(QStringLiteral("TfrmPPBasic"));
        auto* f = new QFormLayout(this);
        edtName = TextEdit(this, "edtName", 30);
        edtDir = TextEdit(this, "edtDir", 32767);
        // Display only: the project directory is shown but never saved back.
        edtDir->setEnabled(false);
        memComment = new QPlainTextEdit(this);
        memComment->setObjectName(QStringLiteral("memComment"));
        // NumEdit arguments: at most 4 characters, default 800, range 320 to 2000.
        edtWidth = NumEdit(4, 800, 320, 2000);
        edtWidth->setObjectName(QStringLiteral("edtWidth"));
        edtHeight = NumEdit(4, 480, 240, 2000);
        edtHeight->setObjectName(QStringLiteral("edtHeight"));
        f->addRow(Q(u"工程名称"), edtName);
        f->addRow(Q(u"工程路径"), edtDir);
        f->addRow(Q(u"工程描述:"), memComment);
        f->addRow(Q(u"屏幕宽度"), edtWidth);
        f->addRow(Q(u"屏幕高度"), edtHeight);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        edtName->setText(ToQ(p.BasicOpt.PrjName));
        edtDir->setText(QString::fromStdString(p.PrjDir));
        edtHeight->setText(QString::number(p.BasicOpt.ScrHeight));
        edtWidth->setText(QString::number(p.BasicOpt.ScrWidth));
        memComment->setPlainText(ToQ(p.BasicOpt.PrjComment));
        // Cleared after loading, so the start-picture page can tell whether the user changed the
        // screen size.
        edtWidth->setModified(false);
        edtHeight->setModified(false);
        InputValid = true;
        return true;
    }
    bool Validate(UString& error) const override { return ValidateInts({edtWidth, edtHeight}, error); }
    bool SaveToProject(TNdPrjClass& p) override {
        p.BasicOpt.PrjName = FromQ(edtName->text());
        // The window caption follows the name as soon as it is saved.
        shell::PrjHost().SetCaption(u"Nordalune Maker --" + p.BasicOpt.PrjName);
        p.BasicOpt.ScrHeight = IntOf(edtHeight);
        p.BasicOpt.ScrWidth = IntOf(edtWidth);
        p.BasicOpt.PrjComment = FromQ(memComment->toPlainText());
        return true;
    }
    QLineEdit *edtName, *edtDir, *edtWidth, *edtHeight;
    QPlainTextEdit* memComment;
};

// ---- 2 runtime
class TfrmPPRuntime : public TfrmNdPropPage {
public:
    TfrmPPRuntime() : TfrmNdPropPage(u"运行系统设置") {
        setObjectName(QStringLiteral("TfrmPPRuntime"));
        auto* f = new QFormLayout(this);
        edtRunTitle = TextEdit(this, "edtRunTitle", 30);
        edtTimeBase = NumEdit(4, shell::kTimeBaseDefault, shell::kTimeBaseMin, shell::kTimeBaseMax);
        edtTimeBase->setObjectName(QStringLiteral("edtTimeBase"));
        chkRunOpt = new QListWidget(this);
        chkRunOpt->setObjectName(QStringLiteral("chkRunOpt"));
        f->addRow(Q(u"标题显示名称"), edtRunTitle);
        f->addRow(Q(u"基准时间单位(毫秒,可取15－5000,默认500)"), edtTimeBase);
        f->addRow(chkRunOpt);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        edtTimeBase->setText(QString::number(p.RuntimeOpt.TimeBase));
        edtRunTitle->setText(ToQ(p.RuntimeOpt.Title));
        chkRunOpt->clear();
        for (const shell::TNdBoolOpt& o : p.RuntimeOpt.Items) {
            auto* it = new QListWidgetItem(ToQ(o.DispName), chkRunOpt);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(o.Value ? Qt::Checked : Qt::Unchecked);
        }
        InputValid = true;
        return true;
    }
    bool Validate(UString& error) const override { return ValidateInts({edtTimeBase}, error); }
    bool SaveToProject(TNdPrjClass& p) override {
        p.RuntimeOpt.TimeBase = IntOf(edtTimeBase);
        p.RuntimeOpt.Title = FromQ(edtRunTitle->text());
        // Bounded by both counts, so a list and option set of different lengths are walked only
        // over their common part.
        for (int i = 0; i < chkRunOpt->count() && size_t(i) < p.RuntimeOpt.Items.size(); ++i)
            p.RuntimeOpt.Items[size_t(i)].Value = chkRunOpt->item(i)->checkState() == Qt::Checked;
        return true;
    }
    QLineEdit *edtRunTitle, *edtTimeBase;
    QListWidget* chkRunOpt;
};

// ---- 3 start pictures
class TfrmPPAutoStartPic : public TfrmNdPropPage {
public:
    // Keeps the basic page to read its size edits' modified flags at save time.
    explicit TfrmPPAutoStartPic(const TfrmPPBasic& basic) : TfrmNdPropPage(u"自动启动画面"), basic_(basic) {
        setObjectName(QStringLiteral("TfrmPPAutoStartPic"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(Q(u"自动启动画面"), this));
        chkStartPic = new QListWidget(this);
        chkStartPic->setObjectName(QStringLiteral("chkStartPic"));
        l->addWidget(chkStartPic);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        chkStartPic->clear();
        shell::IPicList& pics = p.Pictures();
        for (int i = 0; i < pics.Count(); ++i) {
            CNdPicDoc* d = pics.Picture(i);
            // A missing document still gets a row with an empty name, so row i stays aligned with
            // picture i.
            auto* it = new QListWidgetItem(d ? ToQ(UString(d->GetName())) : QString(), chkStartPic);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(pics.RunAutoOpen(i) ? Qt::Checked : Qt::Unchecked);
        }
        loaded_ = true;
        return true;
    }
    // Refuses to be left before its first load.
    bool CheckInput() override { return loaded_; }
    bool SaveToProject(TNdPrjClass& p) override {
        // The basic page stored the new screen size before this page: open pictures take it.
        if (basic_.edtWidth->isModified() || basic_.edtHeight->isModified())
            if (picedit::TPicUIMgr* m = picedit::CurPicUIMgr())
                for (int i = 0; i < m->GetCount(); ++i)
                    if (picedit::TPicUI* pic = m->GetItem(i); pic->IsEditorOpen()) pic->ApplyPicProps(pic->PicName());
        shell::IPicList& pics = p.Pictures();
        // Only the indexes present in both the list and the picture list are written.
        for (int i = 0; i < chkStartPic->count() && i < pics.Count(); ++i)
            pics.SetRunAutoOpen(i, chkStartPic->item(i)->checkState() == Qt::Checked);
        return true;
    }
    QListWidget* chkStartPic;

private:
    const TfrmPPBasic& basic_;
    bool loaded_ = false;
};

// ---- 4 languages
class TfrmPPMultiLang : public TfrmNdPropPage {
public:
    TfrmPPMultiLang() : TfrmNdPropPage(u"多语言") {
        setObjectName(QStringLiteral("TfrmPPMultiLang"));
        auto* f = new QFormLayout(this);
        cbDevLang = new QComboBox(this);
        cbDevLang->setObjectName(QStringLiteral("cbDevLang"));
        cbRunLang = new QComboBox(this);
        cbRunLang->setObjectName(QStringLiteral("cbRunLang"));
        chkLang = new QListWidget(this);
        chkLang->setObjectName(QStringLiteral("chkLang"));
        f->addRow(Q(u"工程开发默认语言"), cbDevLang);
        f->addRow(Q(u"工程启动默认语言"), cbRunLang);
        f->addRow(new QLabel(Q(u"工程中使用如下几种语言（可多选）"), this));
        f->addRow(chkLang);
        // Both combos share DefChanged, each passing the member that tracks its own default.
        connect(cbDevLang, &QComboBox::currentIndexChanged, this, [this](int i) { DefChanged(dev_, i); });
        connect(cbRunLang, &QComboBox::currentIndexChanged, this, [this](int i) { DefChanged(run_, i); });
    }
    bool InitPage() override {
        Updating = true;
        chkLang->clear();
        cbDevLang->clear();
        cbRunLang->clear();
        // The list and both combos get the languages in the same order, so an index is a language
        // number.
        for (int n = 0; n < shell::kLangCount; ++n) {
            const QString name = ToQ(shell::TLanguageMgr::GetLangDisplayName(n));
            auto* it = new QListWidgetItem(name, chkLang);
            it->setData(Qt::UserRole, n);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
            cbDevLang->addItem(name);
            cbRunLang->addItem(name);
        }
        Updating = false;
        return true;
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        prj_ = &p;
        Updating = true;
        const shell::TMultiLangOpt& o = p.MultiLangOpt;
        for (int i = 0; i < chkLang->count(); ++i) {
            // UsedLang is a bit mask with bit i for language i; for example, a mask of 5 checks
            // languages 0 and 2.
            chkLang->item(i)->setCheckState((o.UsedLang >> i) & 1 ? Qt::Checked : Qt::Unchecked);
            chkLang->item(i)->setFlags(chkLang->item(i)->flags() | Qt::ItemIsEnabled);
        }
        run_ = o.RunDefLang;
        dev_ = o.DevDefLang;
        cbRunLang->setCurrentIndex(run_);
        cbDevLang->setCurrentIndex(dev_);
        // Updating is still set here, so the combo changes above did not reach DefChanged and the
        // locks are applied directly.
        Lock(run_);
        Lock(dev_);
        Changed = false;
        Updating = false;
        return true;
    }
    int Mask() const {
        int m = 0;
        for (int i = 0; i < chkLang->count(); ++i)
            if (chkLang->item(i)->checkState() == Qt::Checked) m |= 1 << i;
        return m;
    }
    bool CheckInput() override {
        // prj_ is set by LoadFromProject, which must run before this.
        const shell::TMultiLangOpt& o = prj_->MultiLangOpt;
        if (Mask() == o.UsedLang && cbDevLang->currentIndex() == o.DevDefLang &&
            cbRunLang->currentIndex() == o.RunDefLang)
            return true;
        // Yes marks the page as changed; no reloads it from the project and drops the edits. The
        // page can be left either way.
        if (ui::AskYesNo(ui::Sc(ui::ScId::ts_188))) Changed = true;
        else LoadFromProject(*prj_);
        return true;
    }
    bool SaveToProject(TNdPrjClass& p) override {
        p.Languages().SetUsedLang(Mask());
        p.Languages().SetDevDefLang(cbDevLang->currentIndex());
        p.Languages().SetRunDefLang(cbRunLang->currentIndex());
        return true;
    }
    QComboBox *cbDevLang, *cbRunLang;
    QListWidget* chkLang;
    bool Changed = false;

private:
    // The default languages stay checked: their items cannot be unchecked.
    void Lock(int n) {
        if (QListWidgetItem* it = chkLang->item(n)) {
            it->setCheckState(Qt::Checked);
            it->setFlags(it->flags() & ~Qt::ItemIsEnabled);
        }
    }
    void DefChanged(int& which, int n) {
        if (Updating || n < 0) return;
        // Re-enables the old default's item but leaves it checked. Both defaults are then locked
        // again, which keeps an item shared with the other default locked.
        if (QListWidgetItem* it = chkLang->item(which)) it->setFlags(it->flags() | Qt::ItemIsEnabled);
        which = n;
        Lock(dev_);
        Lock(run_);
    }
    TNdPrjClass* prj_ = nullptr;
    int dev_ = 0, run_ = 0;
};

// ---- 5 date and time formats
class TfrmPPDateFmt : public TfrmNdPropPage {
public:
    TfrmPPDateFmt() : TfrmNdPropPage(u"时间日期格式") {
        setObjectName(QStringLiteral("TfrmPPDateFmt"));
        auto* l = new QVBoxLayout(this);
        sg1 = new QTableWidget(shell::kDateFmtCount, 5, this);
        sg1->setObjectName(QStringLiteral("sg1"));
        sg1->setHorizontalHeaderLabels({Q(u"语言"), Q(u"长日期格式"), Q(u"短日期格式"), Q(u"长时间格式"), Q(u"短时间格式")});
        sg1->verticalHeader()->hide();
        sg1->setItemDelegate(new PatternDelegate(*this));
        l->addWidget(sg1);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        InputValid = true;
        // Edits go to this copy, and the project changes only in SaveToProject.
        work_ = p.LangDateFmt.Items;
        for (auto& it : work_)
            for (int k = 0; k < 4; ++k)
                if (DateFmtField(it, k).empty()) DateFmtField(it, k) = DateFmtChoices(k)[0];
        devLang_ = p.MultiLangOpt.DevDefLang;
        DevChanged = false;
        for (int r = 0; r < shell::kDateFmtCount; ++r) {
            // Column 0 holds each language's native name and is read-only.
            auto* name = new QTableWidgetItem(ToQ(shell::LangTable()[size_t(r)].NativeName));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            sg1->setItem(r, 0, name);
            for (int c = 1; c <= 4; ++c) ShowCell(r, c);
        }
        return true;
    }
    bool CheckInput() override {
        // Changing the current item commits and closes an open drop-down editor before the base
        // check runs.
        sg1->setCurrentItem(nullptr);
        return TfrmNdPropPage::CheckInput();
    }
    bool SaveToProject(TNdPrjClass& p) override {
        // The whole working copy replaces the project's items, including rows the user did not
        // touch.
        p.LangDateFmt.Items = work_;
        // Window elements show dates in the development language: their cached images go.
        if (DevChanged)
            if (picedit::TPicUIMgr* m = picedit::CurPicUIMgr()) {
                for (int i = 0; i < m->GetCount(); ++i) m->GetItem(i)->FreeWinObjectImages();
                if (picedit::TPicUI* act = m->ActivePicture()) picedit::RepaintPicEd(act->Editor());
            }
        return true;
    }
    // Column c (1-4) of the grid holds kind KindOf(c).
    static int KindOf(int col) { return col == 1 ? dfLongDate : col == 2 ? dfShortDate : col == 3 ? dfLongTime : dfShortTime; }
    void SetPattern(int row, int col, const UString& pattern) {
        DateFmtField(work_[size_t(row)], KindOf(col)) = pattern;
        // Only edits to the development-language row mark cached window-element images as stale.
        if (row == devLang_) DevChanged = true;
        ShowCell(row, col);
    }
    UString Pattern(int row, int col) const {
        auto item = work_[size_t(row)];
        return DateFmtField(item, KindOf(col));
    }
    QTableWidget* sg1;
    bool DevChanged = false;

private:
    void ShowCell(int r, int c) {
        // The cell shows a preview made from the pattern, not the pattern itself.
        const QString text = ToQ(DateFmtPreview(KindOf(c), Pattern(r, c)));
        if (QTableWidgetItem* it = sg1->item(r, c)) it->setText(text);
        else sg1->setItem(r, c, new QTableWidgetItem(text));
    }
    // A drop-down of the kind's patterns, opened on the cell's own.
    class PatternDelegate : public QStyledItemDelegate {
    public:
        explicit PatternDelegate(TfrmPPDateFmt& p) : QStyledItemDelegate(&p), p_(p) {}
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const override {
            // The language column gets no editor.
            if (i.column() == 0) return nullptr;
            auto* cb = new QComboBox(parent);
            for (const char16_t* s : DateFmtChoices(KindOf(i.column()))) cb->addItem(Q(s));
            return cb;
        }
        void setEditorData(QWidget* e, const QModelIndex& i) const override {
            auto* cb = static_cast<QComboBox*>(e);
            // An unknown pattern makes findText return -1, and max turns that into the first
            // entry.
            cb->setCurrentIndex(std::max(0, cb->findText(ToQ(p_.Pattern(i.row(), i.column())))));
        }
        void setModelData(QWidget* e, QAbstractItemModel*, const QModelIndex& i) const override {
            // Writes to the working copy, not the model; SetPattern then refreshes the cell's
            // preview.
            p_.SetPattern(i.row(), i.column(), FromQ(static_cast<QComboBox*>(e)->currentText()));
        }
    private:
        TfrmPPDateFmt& p_;
    };
    std::array<shell::TDateFmtItem, shell::kDateFmtCount> work_;
    int devLang_ = 0;
};

// ---- 6 alarms, 7 data records, 8 events: each with the storage frame.
class TfrmPPAlarmMain : public TfrmNdPropPage {
public:
    TfrmPPAlarmMain() : TfrmNdPropPage(u"报警记录") {
        setObjectName(QStringLiteral("TfrmPPAlarmMain"));
        auto* l = new QVBoxLayout(this);
        auto* top = new QFormLayout;
        edtRTBufCount = Spin(this, "edtRTBufCount", 10, 1000);
        edtRTBufCount->setValue(20);
        top->addRow(Q(u"实时报警最大显示条数"), edtRTBufCount);
        l->addLayout(top);
        chkSaveToFile = Check(this, "chkSaveToFile", u"保存历史报警记录");
        l->addWidget(chkSaveToFile);
        grpSave = new QGroupBox(Q(u"报警记录属性"), this);
        grpSave->setObjectName(QStringLiteral("grpSave"));
        auto* g = new QFormLayout(grpSave);
        edtKeepTime = Spin(grpSave, "edtKeepTime", 0, 999);
        edtAlmPri = Spin(grpSave, "edtAlmPri", 0, 999);
        cbAlmGrp = new QComboBox(grpSave);
        cbAlmGrp->setObjectName(QStringLiteral("cbAlmGrp"));
        g->addRow(Q(u"报警文件保存天数(0为永远保存)"), edtKeepTime);
        g->addRow(Q(u"最低报警优先级(0为全部记录)"), edtAlmPri);
        g->addRow(Q(u"属于报警组"), cbAlmGrp);
        l->addWidget(grpSave);
        store1 = new TfraEmbStorage(this);
        l->addWidget(store1);
        connect(chkSaveToFile, &QCheckBox::toggled, this, [this](bool on) { Enable(on); });
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        const shell::TAlarmOpt& o = p.AlarmOpt;
        cbAlmGrp->clear();
        // Entry 0 stands for all groups and is stored as an empty group name.
        cbAlmGrp->addItem(QStringLiteral("(") + ToQ(ui::Sc(ui::ScId::Str_All)) + QStringLiteral(")"));
        if (shell::AlmGroupMgr) {
            const auto& list = shell::AlmGroupMgr->DisplayList();
            // Starts at index 1, so the first entry of the display list is not offered.
            for (size_t i = 1; i < list.size(); ++i) cbAlmGrp->addItem(ToQ(list[i]));
        }
        edtAlmPri->setValue(o.Pri);
        edtKeepTime->setValue(o.KeepTime);
        edtRTBufCount->setValue(o.RTBufCount);
        chkSaveToFile->setChecked(o.SaveToFile);
        // An empty name selects entry 0. Otherwise the trimmed entries are searched, and no match
        // leaves the combo with no selection (-1).
        int sel = o.AlmGroupName.empty() ? 0 : -1;
        for (int i = 1; sel < 0 && i < cbAlmGrp->count(); ++i)
            if (cbAlmGrp->itemText(i).trimmed() == ToQ(o.AlmGroupName)) sel = i;
        cbAlmGrp->setCurrentIndex(sel);
        LoadStorageFrame(*store1, o.Store);
        // Set directly because setChecked emits toggled only when the state changes.
        Enable(o.SaveToFile);
        return true;
    }
    bool Validate(UString& error) const override { return ValidateStorageFrame(*store1, error); }
    bool SaveToProject(TNdPrjClass& p) override {
        shell::TAlarmOpt& o = p.AlarmOpt;
        o.Pri = edtAlmPri->value();
        o.KeepTime = edtKeepTime->value();
        o.RTBufCount = edtRTBufCount->value();
        // Entry 0 is stored as an empty name, and any other entry as its trimmed text.
        o.AlmGroupName = cbAlmGrp->currentIndex() == 0 ? UString() : FromQ(cbAlmGrp->currentText().trimmed());
        o.SaveToFile = chkSaveToFile->isChecked();
        return SaveStorageFrame(*store1, o.Store);
    }
    QSpinBox *edtRTBufCount, *edtKeepTime, *edtAlmPri;
    QCheckBox* chkSaveToFile;
    QGroupBox* grpSave;
    QComboBox* cbAlmGrp;
    TfraEmbStorage* store1;

private:
    void Enable(bool on) {
        grpSave->setEnabled(on);
        store1->setEnabled(on);
    }
};

class TfrmPPVarLog : public TfrmNdPropPage {
public:
    TfrmPPVarLog() : TfrmNdPropPage(u"数据记录") {
        setObjectName(QStringLiteral("TfrmPPVarLog"));
        auto* l = new QFormLayout(this);
        chkSaveToFile = Check(this, "chkSaveToFile", u"保存历史数据记录");
        edtKeepTime = Spin(this, "edtKeepTime", 0, 999);
        store1 = new TfraEmbStorage(this);
        l->addRow(chkSaveToFile);
        l->addRow(Q(u"记录保存天数(0为永远保存)"), edtKeepTime);
        l->addRow(store1);
        // The storage frame follows the checkbox directly; the keep-time spin box stays enabled.
        connect(chkSaveToFile, &QCheckBox::toggled, store1, &QWidget::setEnabled);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        edtKeepTime->setValue(p.VarLogOpt.KeepTime);
        chkSaveToFile->setChecked(p.VarLogOpt.SaveToFile);
        LoadStorageFrame(*store1, p.VarLogOpt.Store);
        // Set explicitly because setChecked does not emit toggled when the value is unchanged.
        store1->setEnabled(p.VarLogOpt.SaveToFile);
        return true;
    }
    bool CheckInput() override { return true; }
    bool Validate(UString& error) const override { return ValidateStorageFrame(*store1, error); }
    bool SaveToProject(TNdPrjClass& p) override {
        p.VarLogOpt.KeepTime = edtKeepTime->value();
        p.VarLogOpt.SaveToFile = chkSaveToFile->isChecked();
        return SaveStorageFrame(*store1, p.VarLogOpt.Store);
    }
    QCheckBox* chkSaveToFile;
    QSpinBox* edtKeepTime;
    TfraEmbStorage* store1;
};

class TfrmPPEvent : public TfrmNdPropPage {
public:
    TfrmPPEvent() : TfrmNdPropPage(u"事件记录") {
        setObjectName(QStringLiteral("TfrmPPEvent"));
        auto* l = new QFormLayout(this);
        chkLogOnOff = Check(this, "chkLogOnOff", u"记录登录/退出事件");
        chkLogSys = Check(this, "chkLogSys", u"记录运行系统启动/停止事件");
        chkVarOP = Check(this, "chkVarOP", u"记录变量操作事件(只对数据词典中选择了\"记录操作事件\"的变量)");
        edtKeepTime = Spin(this, "edtKeepTime", 0, 999);
        store1 = new TfraEmbStorage(this);
        l->addRow(chkLogOnOff);
        l->addRow(chkLogSys);
        l->addRow(chkVarOP);
        l->addRow(Q(u"记录保存天数(0为永远保存)"), edtKeepTime);
        l->addRow(store1);
    }
    bool LoadFromProject(TNdPrjClass& p) override {
        const shell::TEventRecOpt& o = p.EventOpt;
        chkLogOnOff->setChecked(o.LogOnOff);
        chkVarOP->setChecked(o.LogVarOp);
        edtKeepTime->setValue(o.KeepTime);
        chkLogSys->setChecked(o.LogSysStartStop);
        LoadStorageFrame(*store1, o.Store);
        return true;
    }
    bool CheckInput() override { return true; }
    bool Validate(UString& error) const override { return ValidateStorageFrame(*store1, error); }
    bool SaveToProject(TNdPrjClass& p) override {
        shell::TEventRecOpt& o = p.EventOpt;
        o.LogOnOff = chkLogOnOff->isChecked();
        o.LogVarOp = chkVarOP->isChecked();
        o.LogSysStartStop = chkLogSys->isChecked();
        o.KeepTime = edtKeepTime->value();
        return SaveStorageFrame(*store1, o.Store);
    }
    QCheckBox *chkLogOnOff, *chkLogSys, *chkVarOP;
    QSpinBox* edtKeepTime;
    TfraEmbStorage* store1;
};

}  // namespace

TfrmNdPropPage::TfrmNdPropPage(const char16_t* caption, QWidget* parent) : QWidget(parent), Caption(Q(caption)) {
    // Fixed at 480 by 320, the size of the pnlPage area in which pages are shown.
    setFixedSize(480, 320);
    setFont(PageFont());
}

QLineEdit* TfrmNdPropPage::NumEdit(int maxLen, double def, double min, double max) {
    auto* e = new QLineEdit(this);
    e->setMaxLength(maxLen);
    // Only digits are accepted, and an empty text is accepted too.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    connect(e, &QLineEdit::editingFinished, this, [this, e, def, min, max] {
        // Each finished edit overwrites InputValid, so the field edited last decides the page's
        // state.
        InputValid = ui::CheckNumEdit(ui::kNumInt, e, def, min, max, 0);
    });
    return e;
}

TfraEmbStorage::TfraEmbStorage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("store1"));
    setFixedSize(320, 103);
    auto* f = new QFormLayout(this);
    auto digits = [this](const char* name) {
        // Three digits at most, so the interval and subdirectory texts range from 0 to 999.
        QLineEdit* e = TextEdit(this, name, 3);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    };
    edtInterval = digits("edtInterval");
    rdStoreType = new QComboBox(this);
    rdStoreType->setObjectName(QStringLiteral("rdStoreType"));
    for (const char16_t* t : StorageTypes()) rdStoreType->addItem(Q(t));
    edtSubDir = digits("edtSubDir");
    f->addRow(Q(u"文件写入间隔(单位分钟,0是默认)"), edtInterval);
    f->addRow(Q(u"存储位置"), rdStoreType);
    f->addRow(Q(u"存储子目录"), edtSubDir);
}

void LoadStorageFrame(TfraEmbStorage& f, const shell::TNdEmbDirStorage& s) {
    // Loads through StorageTypeIndex, while SaveStorageFrame stores the combo index itself as the
    // type.
    f.rdStoreType->setCurrentIndex(StorageTypeIndex(s.Type));
    f.edtSubDir->setText(ToQ(s.SubDir));
    f.edtInterval->setText(QString::number(s.Interval));
}

// Only the interval is checked as an integer; the subdirectory is saved as text.
bool ValidateStorageFrame(const TfraEmbStorage& f, UString& error) { return ValidateInts({f.edtInterval}, error); }

bool SaveStorageFrame(const TfraEmbStorage& f, shell::TNdEmbDirStorage& s) {
    s.Type = f.rdStoreType->currentIndex();
    s.SubDir = FromQ(f.edtSubDir->text());
    s.Interval = IntOf(f.edtInterval);
    return true;
}

TfrmPrjOpt::TfrmPrjOpt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmPrjOpt"));
    setWindowTitle(Q(u"工程选项"));
    setFixedSize(647, 361);
    treePrjOpt = new QTreeWidget(this);
    treePrjOpt->setObjectName(QStringLiteral("treePrjOpt"));
    treePrjOpt->setHeaderHidden(true);
    treePrjOpt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treePrjOpt->setGeometry(0, 0, 161, 361);
    pnlPage = new QWidget(this);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    pnlPage->setGeometry(165, 4, 480, 320);
    btnOK = new QPushButton(Q(u"确认"), this);
    btnApply = new QPushButton(Q(u"应用"), this);
    btnCancel = new QPushButton(Q(u"取消"), this);
    // Right-aligns the buttons: each is 70 wide with 6 pixels between, so x is 419, 495, then 571.
    int x = 647 - 3 * 76;
    for (QPushButton* b : {btnOK, btnApply, btnCancel}) b->setGeometry(x, 330, 70, 26), x += 76;
    btnOK->setDefault(true);
    auto* basic = new TfrmPPBasic;
    // The basic page is built first so the start-picture page can hold a reference to it. This
    // order is also the save order and the order the tree lists pages in.
    pages_ = {basic, new TfrmPPRuntime, new TfrmPPAutoStartPic(*basic), new TfrmPPMultiLang,
              new TfrmPPDateFmt, new TfrmPPAlarmMain, new TfrmPPVarLog, new TfrmPPEvent};
    for (TfrmNdPropPage* p : pages_) {
        p->setParent(pnlPage);
        p->hide();
    }
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(treePrjOpt, &QTreeWidget::itemSelectionChanged, this, [this] { TreeClicked(); });
}

void TfrmPrjOpt::BuildOptionPages(TNdPrjClass& prj) {
    // Blocked so that building and selecting items does not run TreeClicked.
    const QSignalBlocker b(treePrjOpt);
    treePrjOpt->clear();
    QTreeWidgetItem* group = nullptr;
    for (TfrmNdPropPage* p : pages_) {
        // InitPage runs before any LoadFromProject and fills the lists that the loads then check.
        p->InitPage();
        QTreeWidgetItem* it;
        if (p->GroupCaption.isEmpty()) {
            it = new QTreeWidgetItem(treePrjOpt, QStringList(p->Caption));
        } else {
            // Consecutive pages with the same group caption share one group item. A group item
            // carries no page pointer, and TreeClicked relies on that.
            if (!group || group->text(0) != p->GroupCaption) group = new QTreeWidgetItem(treePrjOpt, QStringList(p->GroupCaption));
            it = new QTreeWidgetItem(group, QStringList(p->Caption));
        }
        // Each page item carries its page pointer, which FindPageNode and TreeClicked read back.
        it->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(p)));
    }
    // After a build the basic page is current, and ShowPrjOptions starts on it when given no valid
    // page.
    current_ = pages_[ppBasic];
    treePrjOpt->setCurrentItem(FindPageNode(current_));
    prj.OptPagesBuilt = true;
}

QTreeWidgetItem* TfrmPrjOpt::FindPageNode(TfrmNdPropPage* page) const {
    if (!page) return nullptr;
    QTreeWidgetItemIterator it(treePrjOpt);
    // Walks every item, group children included, and compares stored pointers.
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<quintptr>() == quintptr(page)) return *it;
    return nullptr;
}

void TfrmPrjOpt::ShowPage(TfrmNdPropPage* page) {
    if (QTreeWidgetItem* n = FindPageNode(page)) treePrjOpt->setCurrentItem(n);
}

void TfrmPrjOpt::TreeClicked() {
    QTreeWidgetItem* n = treePrjOpt->currentItem();
    if (!n) return;
    auto* page = reinterpret_cast<TfrmNdPropPage*>(n->data(0, Qt::UserRole).value<quintptr>());
    // A group item is expanded and its first child selected, and that selection runs this method
    // again for the child page.
    if (!page) {
        n->setExpanded(true);
        if (n->childCount()) treePrjOpt->setCurrentItem(n->child(0));
        return;
    }
    if (current_ && current_ != page) {
        // A page whose CheckInput refuses keeps the selection, which is restored with signals
        // blocked so this method does not run again.
        if (!current_->CheckInput()) {
            const QSignalBlocker b(treePrjOpt);
            treePrjOpt->setCurrentItem(FindPageNode(current_));
            return;
        }
        current_->hide();
    }
    page->move(0, 0);
    page->show();
    current_ = page;
}

bool TfrmPrjOpt::ShowPrjOptions(TNdPrjClass& prj, int page) {
    picedit::DeactivateActiveWinObject();
    prj_ = &prj;
    if (!prj.OptPagesBuilt) BuildOptionPages(prj);
    // An out-of-range page number reopens the page that was current when the dialog was last
    // closed.
    TfrmNdPropPage* start = page >= 0 && page < ppCount ? pages_[size_t(page)] : current_;
    for (TfrmNdPropPage* p : pages_) p->LoadFromProject(prj);
    for (TfrmNdPropPage* p : pages_) p->hide();
    // Cleared so the TreeClicked below shows the start page without running CheckInput on a page
    // from an earlier session.
    current_ = nullptr;
    {
        const QSignalBlocker b(treePrjOpt);
        treePrjOpt->setCurrentItem(FindPageNode(start));
    }
    TreeClicked();
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    const bool ok = ui::ExecModal(*this) == QDialog::Accepted;
    // Cleared after the modal run, so StoreAll refuses outside a session.
    prj_ = nullptr;
    return ok;
}

bool TfrmPrjOpt::StoreAll() {
    // The shown page is checked first, as if the user were leaving it.
    if (!prj_ || (current_ && !current_->CheckInput())) return false;
    // Every page is checked before any stores, so a refused text leaves the project as it was.
    for (TfrmNdPropPage* p : pages_) {
        UString error;
        if (!p->Validate(error)) {
            // The failing page is brought to the front before its error is shown.
            ShowPage(p);
            ui::ShowError(error);
            return false;
        }
    }
    // SaveToProject's return values are not checked.
    for (TfrmNdPropPage* p : pages_) p->SaveToProject(*prj_);
    return true;
}

void TfrmPrjOpt::btnOKClick() {
    if (!StoreAll()) return;
    // A project file that could not be written keeps the dialog open (the failure was reported).
    if (!prj_->SavePrjFile()) return;
    done(QDialog::Accepted);
}

// Stores into the project without writing the file and keeps the dialog open.
void TfrmPrjOpt::btnApplyClick() { StoreAll(); }

void TfrmPrjOpt::btnCancelClick() {
    // Changes already stored by Apply stay in the project, since Cancel only calls each page's
    // OnCancel.
    for (TfrmNdPropPage* p : pages_) p->OnCancel();
    done(QDialog::Rejected);
}

TfrmPrjOpt& PrjOptDialog() {
    static TfrmPrjOpt* d = nullptr;
    // Created on first use with no parent. The post routine deletes it when the application object
    // is destroyed, and resets the pointer.
    if (!d) {
        d = new TfrmPrjOpt;
        qAddPostRoutine([] {
            delete d;
            d = nullptr;
        });
    }
    return *d;
}

}  // namespace nd::dialogs
