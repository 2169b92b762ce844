/*
 * Builds the environment options dialog and moves options between it and the global EnvOption.
 * showEvent reloads the form and the library lists each time the dialog appears, so a cancelled
 * edit does not survive to the next opening; OK writes the form back, then the library lists if
 * any check changed. The constructor ends by writing the form straight back, which pushes the
 * loaded options into the main window's commands and style bar and applies the grid size minimum.
 * An unchecked library is one listed in the library manager's no-auto-load lists.
 */
#include "TfrmEnvOption.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "ColorBox.h"
#include "TfrmMain.h"
#include "nd/maker/EnvOption.h"
#include "nd/maker/Services.h"
#include "nd/ui/qtext.h"

namespace nd::maker {

using ui::FromQ;
using ui::ToQ;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// Every colour field is a TColorBox, which BoxColor and SetBoxColor rely on when they cast.
QComboBox* ColorCombo(QWidget* parent) { return new TColorBox(parent); }


// An empty box takes its default; the validator lets nothing but digits in.
int SizeOf(const QLineEdit* e, int def) {
    bool ok = false;
    // The text is trimmed first, so " 12 " reads as 12; text that does not parse, such as an empty
    // box, gives def.
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : def;
}

void FillLibList(QListWidget* list, const std::vector<UString>& libs, const std::vector<UString>& notLoaded) {
    list->clear();
    for (const UString& name : libs) {
        auto* it = new QListWidgetItem(ToQ(name), list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Names are compared exactly, so a library is unchecked only when its name appears
        // verbatim in notLoaded.
        const bool off = std::find(notLoaded.begin(), notLoaded.end(), name) != notLoaded.end();
        it->setCheckState(off ? Qt::Unchecked : Qt::Checked);
    }
}

void StoreLibList(const QListWidget* list, std::vector<UString>& notLoaded) {
    // The list is rebuilt from the unchecked items alone, so names no longer shown drop out of it.
    notLoaded.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Unchecked) notLoaded.push_back(FromQ(list->item(i)->text()));
}

}  // namespace

TfrmEnvOption::TfrmEnvOption(TfrmMain* main) : TfrmCommonDlgBase(main), main_(main) {
    setObjectName(QStringLiteral("TfrmEnvOption"));
    setWindowTitle(Q(u"开发环境选项"));
    // The size is fixed at 415 by 371; the button positions below are worked out from it.
    setFixedSize(415, 371);
    pages = new QTabWidget(this);

    auto* pic = new QWidget(pages);
    auto* pf = new QFormLayout(pic);
    chkAlignGrid = new QCheckBox(Q(u"对齐到网格"), pic);
    pf->addRow(chkAlignGrid);
    edtAlignGridSize = new QLineEdit(pic);
    edtGridSize = new QLineEdit(pic);
    for (QLineEdit* e : {edtAlignGridSize, edtGridSize}) {
        e->setMaxLength(3);
        // Three characters and the validator keep both sizes within 0 to 999.
        e->setValidator(new QIntValidator(0, 999, e));
    }
    edtAlignGridSize->setObjectName(QStringLiteral("edtAlignGridSize"));
    edtGridSize->setObjectName(QStringLiteral("edtGridSize"));
    pf->addRow(Q(u"对齐网格尺寸(像素)"), edtAlignGridSize);
    chkShowGrid = new QCheckBox(Q(u"显示网格"), pic);
    pf->addRow(chkShowGrid);
    pf->addRow(Q(u"显示网格尺寸(像素)"), edtGridSize);
    auto* gridType = new QGroupBox(Q(u"网格类型"), pic);
    auto* gl = new QHBoxLayout(gridType);
    rbDots = new QRadioButton(Q(u"显示为点"), gridType);
    rbLines = new QRadioButton(Q(u"显示为线"), gridType);
    gl->addWidget(rbDots);
    gl->addWidget(rbLines);
    pf->addRow(gridType);
    cbGridColor = ColorCombo(pic);
    pf->addRow(Q(u"网格颜色"), cbGridColor);
    chkKeepRatio = new QCheckBox(Q(u"缩放时保持比例"), pic);
    chkScaleRound = new QCheckBox(Q(u"缩放圆角"), pic);
    pf->addRow(chkKeepRatio);
    pf->addRow(chkScaleRound);
    auto* defaults = new QGroupBox(Q(u"默认值"), pic);
    auto* df = new QFormLayout(defaults);
    cbFillColor = ColorCombo(defaults);
    cbPenColor = ColorCombo(defaults);
    cbPenStyle = new QComboBox(defaults);
    // Items 0 to 10 carry their own number, so the current index is the pen style.
    for (int i = 0; i <= 10; ++i) cbPenStyle->addItem(QString::number(i), i);
    df->addRow(Q(u"填充色"), cbFillColor);
    df->addRow(Q(u"画笔色"), cbPenColor);
    df->addRow(Q(u"线型"), cbPenStyle);
    pf->addRow(defaults);
    pages->addTab(pic, Q(u"画面编辑"));

    auto* sys = new QWidget(pages);
    auto* sl = new QVBoxLayout(sys);
    chkStartEffect = new QCheckBox(Q(u"显示启动窗口特效"), sys);
    sl->addWidget(chkStartEffect);
    const int sysTab = pages->addTab(sys, Q(u"系统"));
    // The system tab is hidden, yet its check box is still loaded and stored with the rest.
    pages->setTabVisible(sysTab, false);

    auto* libs = new QWidget(pages);
    auto* ll = new QVBoxLayout(libs);
    chkSysLib = new QListWidget(libs);
    chkUsrLib = new QListWidget(libs);
    ll->addWidget(new QLabel(Q(u"系统图库："), libs));
    ll->addWidget(chkSysLib);
    ll->addWidget(new QLabel(Q(u"用户图库："), libs));
    ll->addWidget(chkUsrLib);
    pages->addTab(libs, Q(u"自动加载图库"));
    for (QListWidget* l : {chkSysLib, chkUsrLib})
        connect(l, &QListWidget::itemChanged, this, [this] {
            // setCheckState during a fill also emits itemChanged; filling_ keeps those from
            // counting as user changes.
            if (!filling_) libChanged_ = true;
        });

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages);
    // The 44 pixels keep the tab pages clear of the buttons placed below.
    outer->addSpacing(44);
    // Both buttons sit 38 pixels above the bottom edge, at x = 225 and x = 320, that is 190 and 95
    // pixels from the right.
    PlaceButtons(QPoint(415 - 190, 371 - 38), QPoint(415 - 95, 371 - 38));
    SyncEnvOptionsForm();
    // Writing the form back at once makes the main window's grid, align and keep-ratio commands
    // and its style bar follow the loaded options.
    FormToEnvOptions();
}

void TfrmEnvOption::SyncEnvOptionsForm() { EnvOptionsToForm(); }

void TfrmEnvOption::EnvOptionsToForm() {
    const TEnvOption& o = EnvOption();
    edtGridSize->setText(QString::number(o.GridSize));
    edtAlignGridSize->setText(QString::number(o.AlignGridSize));
    chkShowGrid->setChecked(o.isShowGrid);
    chkAlignGrid->setChecked(o.isAlignGrid);
    chkStartEffect->setChecked(o.isStartEffect);
    chkKeepRatio->setChecked(o.isKeepRatio);
    chkScaleRound->setChecked(o.isScaleRound);
    SetBoxColor(cbGridColor, o.GridColor);
    SetBoxColor(cbPenColor, o.PenColor);
    SetBoxColor(cbFillColor, o.FillColor);
    (o.GridType == 1 ? rbLines : rbDots)->setChecked(true);
    // A stored style outside 0 to 10 is clamped: 14 shows as 10, -2 as 0.
    cbPenStyle->setCurrentIndex(std::clamp(o.PenStyle, 0, 10));
}

void TfrmEnvOption::FormToEnvOptions() {
    // Every field is read before anything is stored, so a bad field stores nothing halfway.
    TEnvOption o = EnvOption();
    // An empty box gives 10 and any size under 5 is raised to 5, so 3 is stored as 5; the align
    // grid size has no such floor and may be 0.
    o.GridSize = std::max(SizeOf(edtGridSize, 10), 5);
    o.AlignGridSize = SizeOf(edtAlignGridSize, 5);
    o.isShowGrid = chkShowGrid->isChecked();
    o.isAlignGrid = chkAlignGrid->isChecked();
    o.isStartEffect = chkStartEffect->isChecked();
    o.isKeepRatio = chkKeepRatio->isChecked();
    o.isScaleRound = chkScaleRound->isChecked();
    o.GridColor = BoxColor(cbGridColor);
    o.PenColor = BoxColor(cbPenColor);
    o.FillColor = BoxColor(cbFillColor);
    o.GridType = rbLines->isChecked() ? 1 : 0;
    o.PenStyle = cbPenStyle->currentIndex();
    // All fields are replaced together, then the main window's checked commands and style bar are
    // set to the same values.
    EnvOption() = o;
    main_->Action("actEdtShowGrid")->setChecked(o.isShowGrid);
    main_->Action("actEdtAlignGrid")->setChecked(o.isAlignGrid);
    main_->Action("actPEdKeepRatio")->setChecked(o.isKeepRatio);
    SetBoxColor(main_->cbPenColor, o.PenColor);
    SetBoxColor(main_->cbFillColor, o.FillColor);
    main_->cbPenStyle->setCurrentIndex(std::clamp(o.PenStyle, 0, 10));
}

void TfrmEnvOption::FillAutoLoadLibLists() {
    filling_ = true;
    // With no library manager both lists are left empty.
    if (ILibraryMgr* m = LibraryMgr()) {
        FillLibList(chkSysLib, m->SysLibs(), m->NoAutoLoadSys());
        FillLibList(chkUsrLib, m->UserLibs(), m->NoAutoLoadUsr());
    } else {
        chkSysLib->clear();
        chkUsrLib->clear();
    }
    filling_ = false;
    // Cleared after the fill, so only user changes from here on mark the lists as changed.
    libChanged_ = false;
}

void TfrmEnvOption::StoreAutoLoadLibLists() {
    ILibraryMgr* m = LibraryMgr();
    // Nothing is written when no check changed since the last fill or when there is no library
    // manager.
    if (!libChanged_ || !m) return;
    // The manager's lists are overwritten through the references it returns, then saved together.
    StoreLibList(chkSysLib, m->NoAutoLoadSys());
    StoreLibList(chkUsrLib, m->NoAutoLoadUsr());
    libChanged_ = false;
    m->SaveAutoLoadLists();
}

void TfrmEnvOption::ShowEnvOptions() {
    // The dialog always opens on its first tab.
    pages->setCurrentIndex(0);
    ShowModal();
    // Runs after the dialog closes, whether by OK or not, so an active picture editor redraws with
    // the current options.
    if (ICommandProvider* p = CommandProvider(); p && p->HasActivePicEditor())
        p->Execute("ApplyPicPropsAndRedraw", false);
}

void TfrmEnvOption::showEvent(QShowEvent* e) {
    TfrmCommonDlgBase::showEvent(e);
    // The editor's active window object is deactivated before the form is loaded.
    if (ICommandProvider* p = CommandProvider(); p && p->HasActivePicEditor())
        p->Execute("DeactivateActiveWinObject", false);
    EnvOptionsToForm();
    FillAutoLoadLibLists();
}

void TfrmEnvOption::btnDlgOkClick() {
    FormToEnvOptions();
    StoreAutoLoadLibLists();
    // Both stores run before the dialog reports Accepted.
    SetModalResult(QDialog::Accepted);
}

}  // namespace nd::maker
