#include "PicEditorGui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "TfrmMain.h"
#include "nd/maker/EnvOption.h"
#include "nd/picedit/PicEditor.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::picedit {

namespace {
constexpr const char16_t* kFailed = u"操作失败";
constexpr const char* kPicProp = "ndPicUI";

void SyncOptions() {
    const maker::TEnvOption& e = maker::EnvOption();
    TPicEdOptions& o = PicEdOptions();
    o.isShowGrid = e.isShowGrid;
    o.GridSize = e.GridSize;
    o.GridType = e.GridType;
    o.GridColor = e.GridColor;
    o.isAlignGrid = e.isAlignGrid;
    o.AlignGridSize = e.AlignGridSize;
    o.PenColor = e.PenColor;
    o.PenStyle = e.PenStyle;
}
}  // namespace

// ---- page ----

PicTabPage::PicTabPage(PicEditorGui& gui, TPicUI& pic) : gui_(gui), pic_(pic) {
    QTabWidget* pg = gui.Main().pgMain;
    sheet_ = new QWidget(pg);
    sheet_->setObjectName(QStringLiteral("shtPic"));
    sheet_->setProperty(kPicProp, QVariant::fromValue(quintptr(&pic)));
    auto* lay = new QVBoxLayout(sheet_);
    lay->setContentsMargins(0, 0, 0, 0);
    form_ = new TfrmPicEditor(pic, sheet_);
    lay->addWidget(form_);
    pg->addTab(sheet_, ui::ToQ(pic.PicName()));
    if (QMenu* mu = gui.Main().findChild<QMenu*>(QStringLiteral("muWindow"))) {
        menuEntry_ = mu->addAction(ui::ToQ(pic.PicName()));
        menuEntry_->setCheckable(true);
        const UString name = pic.PicName();
        QObject::connect(menuEntry_, &QAction::triggered, mu, [&gui, &pic] { gui.ShowPicturePage(pic.PicName()); });
    }
    sheet_->show();
    form_->show();
}

PicTabPage::~PicTabPage() {
    delete menuEntry_.data();
    if (!sheet_) return;
    QTabWidget* pg = gui_.Main().pgMain;
    // Taken out of the page control first; the form goes with the sheet.
    const int i = pg->indexOf(sheet_);
    if (i >= 0) pg->removeTab(i);
    delete sheet_.data();
}

void PicTabPage::SetCaption(const UString& text) {
    QTabWidget* pg = gui_.Main().pgMain;
    if (const int i = sheet_ ? pg->indexOf(sheet_) : -1; i >= 0) pg->setTabText(i, ui::ToQ(text));
    if (menuEntry_) menuEntry_->setText(ui::ToQ(pic_.PicName()));
}

void PicTabPage::Activate() {
    if (!sheet_) return;
    gui_.Main().pgMain->setCurrentWidget(sheet_);
    form_->setFocus(Qt::OtherFocusReason);
}

void PicTabPage::LayoutPage() { form_->LayoutPage(); }

void PicTabPage::Repaint() {
    SyncOptions();
    form_->RepaintPage();
}

// ---- the active controller as the main window sees it ----

int ActivePicEdView::Mode() const { return Pic && Pic->Editor() ? Pic->Editor()->Mode : 0; }
void ActivePicEdView::SetEditMode(int mode) {
    if (Pic && Pic->Editor()) Pic->Editor()->SetEditMode(mode);
}
int ActivePicEdView::Tool() const { return Pic && Pic->Editor() ? int(Pic->Editor()->ToolType) : 0; }
void ActivePicEdView::SetTool(int tool, int paramIndex) {
    if (!Pic || !Pic->Editor()) return;
    Pic->Editor()->SetTool(tool == maker::kParamControlTool && paramIndex >= 0 ? 100 + paramIndex : tool);
}
void ActivePicEdView::Cancel() {
    if (Pic && Pic->Editor()) Pic->Editor()->Cancel(), RepaintPicEd(Pic->Editor());
}
void ActivePicEdView::Repaint() {
    if (Pic) RepaintPicEd(Pic->Editor());
}
bool ActivePicEdView::IsEditorOpen() const { return Pic && Pic->IsEditorOpen(); }
void ActivePicEdView::DeactivateWinObject() {
    if (Pic && Pic->Editor()) Pic->Editor()->DeactivateWinObject();
}
void ActivePicEdView::Activate() {
    if (Pic) Pic->Activate();
}
void ActivePicEdView::CloseEditor() {
    if (Pic) Pic->CloseEditor(true);
}
void ActivePicEdView::SaveIfModified() {
    if (Pic) Pic->SaveIfModified();
}

// ---- the editor in the main window ----

PicEditorGui::PicEditorGui(maker::TfrmMain& main, std::function<void()> refreshTree)
    : main_(main), refreshTree_(std::move(refreshTree)), winParent_(std::make_unique<TfrmWinCtrlParent>()) {
    winParent_->show();
    prevHost_ = SetPicHost(this);
    prevUi_ = SetPicEdUi(this);
    prevServices_ = Services().editor;
    Services().editor = this;
    prevCmd_ = maker::SetCommandProvider(this);
    prevHook_ = InstallPicUIMgr();
    main_.RefreshCommandStates();
}

PicEditorGui::~PicEditorGui() {
    shell::SetPrjManagerHook(prevHook_);
    maker::SetCommandProvider(prevCmd_);
    if (Services().editor == this) Services().editor = prevServices_;
    SetPicEdUi(prevUi_);
    SetPicHost(prevHost_);
}

std::unique_ptr<IPicPage> PicEditorGui::CreatePage(TPicUI& pic) { return std::make_unique<PicTabPage>(*this, pic); }

TPicUI* PicEditorGui::ActivePicture() {
    QTabWidget* pg = main_.pgMain;
    if (!main_.IsPicturePage(pg->currentIndex())) return nullptr;
    auto* pic = reinterpret_cast<TPicUI*>(pg->currentWidget()->property(kPicProp).value<quintptr>());
    TPicUIMgr* m = CurPicUIMgr();
    return pic && m && m->IndexOf(pic) >= 0 && pic->IsEditorOpen() ? pic : nullptr;
}

TfrmPicEditor* PicEditorGui::ActiveForm() const {
    TPicUI* p = const_cast<PicEditorGui*>(this)->ActivePicture();
    auto* page = p ? dynamic_cast<PicTabPage*>(p->EditorPage()) : nullptr;
    return page ? page->Form() : nullptr;
}

void PicEditorGui::RefreshTree() {
    if (!refreshTree_ || refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, &guard_, [this] {
        refreshQueued_ = false;
        refreshTree_();
    });
}

void PicEditorGui::ShowFixedPage(int index) { main_.pgMain->setCurrentIndex(index); }

bool PicEditorGui::AskNewPicture(bool mandatory, UString& name, NdRect& page) {
    IPicEditorHost::AskNewPicture(mandatory, name, page);
    for (;;) {
        const bool ok = AskPictureName ? AskPictureName(name) : ui::InputText(u"新建画面", name);
        if (ok || !mandatory) return ok;
    }
}

void PicEditorGui::EnableAction(const char* name, bool on) {
    if (QAction* a = main_.Action(name)) a->setEnabled(on);
}
void PicEditorGui::CheckAction(const char* name, bool on) {
    if (QAction* a = main_.Action(name)) a->setChecked(on);
}
bool PicEditorGui::ActionChecked(const char* name) const {
    QAction* a = main_.Action(name);
    return a && a->isChecked();
}
void PicEditorGui::RunAction(const char* name) {
    if (QAction* a = main_.Action(name); a && a->isEnabled()) a->trigger();
}
void PicEditorGui::SetStatus(int panel, const UString& text) { main_.SetStatusText(panel, ui::ToQ(text)); }
void PicEditorGui::SetScreenCursor(int id) {
    if (TfrmPicEditor* f = ActiveForm()) f->pedtpb->setCursor(maker::ScreenCursor(id));
}
void PicEditorGui::SelectNavLink(int tag) { main_.SelectNavLink(tag); }

bool PicEditorGui::Mine(std::string_view a) {
    static constexpr std::string_view kMine[] = {
        "actPicNew", "actPicSave", "actPicClose", "actPicCloseAllPic", "actPrjImportPic", "actToolExportPic",
        "actPrjSave", "dxbtnForceSave", "actPEdCancel", "actPEdDel", "actPEdProp", "UpdateSelectionUI"};
    for (std::string_view m : kMine)
        if (m == a) return true;
    return false;
}

bool PicEditorGui::Provides(std::string_view a) const { return Mine(a) || (prevCmd_ && prevCmd_->Provides(a)); }

void PicEditorGui::Execute(std::string_view a, bool checked) {
    if (!Mine(a)) {
        if (prevCmd_) prevCmd_->Execute(a, checked);
        return;
    }
    TPicUIMgr* m = CurPicUIMgr();
    if (!m) return;
    TPicUI* act = ActivePicture();
    TPicEd* ed = act ? act->Editor() : nullptr;
    if (a == "actPicNew") m->NewPicture(false);
    else if (a == "actPicSave" && act) act->SaveIfModified();
    else if (a == "actPicClose" && act) act->CloseEditor(true);
    else if (a == "actPicCloseAllPic") {
        for (int i = 0; i < m->GetCount(); ++i) m->GetItem(i)->CloseEditor(true);
    } else if (a == "actPrjImportPic") {
        const std::string file = ChooseImportFile ? ChooseImportFile()
                                                  : QFileDialog::getOpenFileName(&main_, QString(), QString(), QStringLiteral("*.ndpic"))
                                                        .toStdString();
        if (!file.empty() && !m->ImportPic(file)) ui::ShowError(kFailed);
    } else if (a == "actToolExportPic" && act) {
        const std::string file =
            ChooseExportFile ? ChooseExportFile(act->PicName())
                             : QFileDialog::getSaveFileName(&main_, QString(), ui::ToQ(act->PicName() + u".ndpic"),
                                                          QStringLiteral("*.ndpic"))
                                   .toStdString();
        if (!file.empty() && !act->ExportXml(file)) ui::ShowError(kFailed);
    } else if (a == "actPrjSave") {
        m->SaveAll();
    } else if (a == "dxbtnForceSave") {
        m->ForceSave = true;
        m->SaveAll();
        m->ForceSave = false;
    } else if (ed && a == "actPEdCancel") {
        ed->Cancel();
        RepaintPicEd(ed);
    } else if (ed && a == "actPEdDel") {
        ed->DeleteSelection();
    } else if (ed && a == "actPEdProp") {
        ed->ShowSelectionProperties();
    } else if (ed && a == "UpdateSelectionUI") {
        ed->UpdateSelectionUI(int(ed->Selection.size()));
    }
}

void PicEditorGui::PicEditCommand(int code) {
    if (TPicUI* act = ActivePicture(); act && act->Editor()) act->Editor()->EditCommand(code);
    else if (prevCmd_) prevCmd_->PicEditCommand(code);
}

void PicEditorGui::PicEditorKey(int qtKey, int) {
    TfrmPicEditor* f = ActiveForm();
    if (!f) return;
    PicMsgEvent e(WM_PICED_KEY, VirtualKeyOf(qtKey), 0);
    QCoreApplication::sendEvent(f, &e);
}

bool PicEditorGui::HasActivePicEditor() const { return const_cast<PicEditorGui*>(this)->ActivePicture() != nullptr; }

maker::IActivePicEd* PicEditorGui::ActivePicEd() {
    view_.Pic = ActivePicture();
    return view_.Pic ? &view_ : nullptr;
}

bool PicEditorGui::PicListBulk() const {
    const TPicUIMgr* m = CurPicUIMgr();
    return m && m->Loading;
}

void PicEditorGui::ShowPicturePage(const UString& name) {
    if (TPicUIMgr* m = CurPicUIMgr())
        if (TPicUI* p = m->FindByName(name); p && p->IsEditorOpen()) p->Activate();
}

void PicEditorGuiDeleter::operator()(PicEditorGui* g) const { delete g; }

PicEditorPtr InstallPicEditor(maker::TfrmMain& main, std::function<void()> refreshTree) {
    return PicEditorPtr(new PicEditorGui(main, std::move(refreshTree)));
}

}  // namespace nd::picedit
