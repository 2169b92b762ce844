/*
 * Hooks the picture editor into the Qt main window. Each open picture gets a tab page holding its
 * editor form, plus a checkable entry in the Window menu when that menu exists. The constructor
 * registers PicEditorGui as picture host, editor UI, editor service and command provider, and
 * installs the project manager hook, keeping each previous value for the destructor to restore.
 * Action names reach Execute: names that Mine accepts go to the picture manager or the active
 * controller, and all others go to the previous provider. ActivePicture maps the current tab back
 * to its picture through a property stored on the tab's sheet.
 */
#include "PicEditorGui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ColorBox.h"
#include "TfrmMain.h"
#include "nd/CNdButton.h"
#include "nd/CNdText.h"
#include "nd/ObjTypes.h"
#include "nd/maker/EnvOption.h"
#include "nd/picedit/PicEditor.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::picedit {

namespace {
// Shown when an import or export call returns false.
constexpr const char16_t* kFailed = u"操作失败";
// Property on each tab sheet that holds the TPicUI address as a quintptr; ActivePicture reads it
// back to find the picture for the current tab.
constexpr const char* kPicProp = "ndPicUI";

// Copies the grid, alignment, pen and keep-ratio settings from the environment options into the
// editor options, so Repaint draws with whatever the options hold at that moment.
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
    o.isKeepRatio = e.isKeepRatio;
}

// The editor's commands that take no argument.
struct PlainCommand {
    // Action name, compared by Mine and EditorCommand.
    std::string_view name;
    // Controller member called with no argument once the name matches.
    void (TPicEd::*run)();
};
// Lookups scan these tables in order, and Mine accepts every name in them, so adding a row both
// claims an action and routes it.
constexpr PlainCommand kPlain[] = {
    {"actPEdSendTop", &TPicEd::SendToTop},     {"actPEdSendBott", &TPicEd::SendToBottom},
    {"actPEdSendUp1", &TPicEd::SendUp1},       {"actPEdSendDown1", &TPicEd::SendDown1},
    {"actPEdAlHEqu", &TPicEd::SpaceHEqually},  {"actPEdAlVEqu", &TPicEd::SpaceVEqually},
    {"actPEdMirrorX", &TPicEd::MirrorX},       {"actPEdMirrorY", &TPicEd::MirrorY},
    {"actPEdRot90", &TPicEd::Rotate90},        {"actPEdRot90Rev", &TPicEd::Rotate90Rev},
    {"actPEdUnion", &TPicEd::MakeUnion},       {"actPEdUnUnion", &TPicEd::BreakUnion},
    {"actPEdUnLibItem", &TPicEd::BreakLibItem}, {"actPEdSaveToLib", &TPicEd::SaveToLib},
    {"actPEdBatchSize", &TPicEd::BatchSize},   {"actPEdVertex", &TPicEd::ToggleVertexEdit},
};
// Alignment actions and their edges.
constexpr std::pair<std::string_view, int> kAlign[] = {{"actPEdAlHLeft", 0}, {"actPEdAlHMid", 1}, {"actPEdAlHRight", 2},
                                                       {"actPEdAlVTop", 3},  {"actPEdAlVMid", 4}, {"actPEdAlVBott", 5}};
// The text bar's toggles and their attribute codes; the style bits take the checked state.
constexpr std::pair<std::string_view, int> kTextBar[] = {
    {"txtB", 10},     {"txtI", 11},    {"txtU", 12},      {"txtS", 13},    {"txtLeft", 15},   {"txtMiddle", 16},
    {"txtRight", 17}, {"txtTop", 18},  {"txtVMid", 19},   {"txtBottom", 20}, {"txtWordWarp", 21}};
// The style bar's values, posted by the main window after a picker closed.
constexpr std::string_view kStyleBar[] = {"ApplyPenColor", "ApplyFillColor", "ApplyGrdColor", "ApplyPenStyle",
                                          "ApplyGrdStyle", "ApplyFontName",  "ApplyFontSize", "ApplyText",
                                          "FocusPicEditor"};
}  // namespace

// ---- page ----

PicTabPage::PicTabPage(PicEditorGui& gui, TPicUI& pic) : gui_(gui), pic_(pic) {
    // The sheet is parented to the page control, so Qt frees it with that control if the page
    // object has not already deleted it.
    QTabWidget* pg = gui.Main().pgMain;
    sheet_ = new QWidget(pg);
    sheet_->setObjectName(QStringLiteral("shtPic"));
    // Lets ActivePicture turn the current tab widget back into its picture.
    sheet_->setProperty(kPicProp, QVariant::fromValue(quintptr(&pic)));
    auto* lay = new QVBoxLayout(sheet_);
    lay->setContentsMargins(0, 0, 0, 0);
    // The form is a child of the sheet, so deleting the sheet in the destructor also deletes the
    // form.
    form_ = new TfrmPicEditor(pic, sheet_);
    lay->addWidget(form_);
    pg->addTab(sheet_, ui::ToQ(pic.PicName()));
    // Without a menu named muWindow, menuEntry_ stays null and both SetCaption and the destructor
    // skip it.
    if (QMenu* mu = gui.Main().findChild<QMenu*>(QStringLiteral("muWindow"))) {
        menuEntry_ = mu->addAction(ui::ToQ(pic.PicName()));
        menuEntry_->setCheckable(true);
        const UString name = pic.PicName();
        // The lambda reads the picture's name when triggered, so renames made through SetCaption
        // are followed. The destructor deletes the action, which ends this connection before the
        // page and its picture references go away.
        QObject::connect(menuEntry_, &QAction::triggered, mu, [&gui, &pic] { gui.ShowPicturePage(pic.PicName()); });
    }
    sheet_->show();
    form_->show();
}

// The guarded pointers read null if Qt already deleted the widgets, and deleting null does
// nothing.
PicTabPage::~PicTabPage() {
    delete menuEntry_.data();
    if (!sheet_) return;
    QTabWidget* pg = gui_.Main().pgMain;
    // Taken out of the page control first; the form goes with the sheet.
    const int i = pg->indexOf(sheet_);
    // The tab is removed before the sheet is deleted, so the page control never keeps a tab for a
    // freed widget.
    if (i >= 0) pg->removeTab(i);
    delete sheet_.data();
}

// The tab takes the given text, but the menu entry always shows the picture's own name.
void PicTabPage::SetCaption(const UString& text) {
    QTabWidget* pg = gui_.Main().pgMain;
    if (const int i = sheet_ ? pg->indexOf(sheet_) : -1; i >= 0) pg->setTabText(i, ui::ToQ(text));
    if (menuEntry_) menuEntry_->setText(ui::ToQ(pic_.PicName()));
}

// Focus goes to the form after the switch so keys reach the editor.
void PicTabPage::Activate() {
    if (!sheet_) return;
    gui_.Main().pgMain->setCurrentWidget(sheet_);
    form_->setFocus(Qt::OtherFocusReason);
}

void PicTabPage::LayoutPage() { form_->LayoutPage(); }

// Options are copied first so grid and pen changes show on this repaint.
void PicTabPage::Repaint() {
    SyncOptions();
    form_->RepaintPage();
}

// The callback draws onto the form's XOR overlay.
void PicTabPage::XorDraw(const std::function<void(draw::DC&)>& draw) { form_->XorOverlay(draw); }

// Returns the form's pedtpnl as an untyped pointer.
void* PicTabPage::LivePanel() { return form_->pedtpnl; }

std::unique_ptr<draw::Bitmap> PicTabPage::GrabForm(int w, int h) { return form_->GrabForm(w, h); }

// ---- the active controller as the main window sees it ----

int ActivePicEdView::Mode() const { return Pic && Pic->Editor() ? Pic->Editor()->Mode : 0; }
void ActivePicEdView::SetEditMode(int mode) {
    if (Pic && Pic->Editor()) Pic->Editor()->SetEditMode(mode);
}
int ActivePicEdView::Tool() const { return Pic && Pic->Editor() ? int(Pic->Editor()->ToolType) : 0; }
void ActivePicEdView::SetTool(int tool, int paramIndex) {
    if (!Pic || !Pic->Editor()) return;
    // A parameter control tool with index 3 becomes tool 103; a negative index, or any other tool,
    // passes through unchanged.
    Pic->Editor()->SetTool(tool == maker::kParamControlTool && paramIndex >= 0 ? 100 + paramIndex : tool);
}
void ActivePicEdView::Cancel() {
    // The comma operator runs the cancel and the repaint under the same check.
    if (Pic && Pic->Editor()) Pic->Editor()->Cancel(), RepaintPicEd(Pic->Editor());
}
void ActivePicEdView::Repaint() {
    // Only the picture is checked here; its editor is passed as is.
    if (Pic) RepaintPicEd(Pic->Editor());
}
void ActivePicEdView::OnHandDrawTimer() {
    if (Pic && Pic->Editor()) Pic->Editor()->OnHandDrawTimer();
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
    // The window-control parent is shown once, for the whole lifetime of this object.
    winParent_->show();
    // Each setter returns the previous registration; the destructor puts them back in reverse
    // order.
    prevHost_ = SetPicHost(this);
    prevUi_ = SetPicEdUi(this);
    prevServices_ = Services().editor;
    Services().editor = this;
    prevCmd_ = maker::SetCommandProvider(this);
    prevHook_ = InstallPicUIMgr();
    // Lets the main window recompute its enabled actions now that this provider answers.
    main_.RefreshCommandStates();
}

// The editor service is restored only while it still points here, so a registration made later is
// left in place.
PicEditorGui::~PicEditorGui() {
    shell::SetPrjManagerHook(prevHook_);
    maker::SetCommandProvider(prevCmd_);
    if (Services().editor == this) Services().editor = prevServices_;
    SetPicEdUi(prevUi_);
    SetPicHost(prevHost_);
}

std::unique_ptr<IPicPage> PicEditorGui::CreatePage(TPicUI& pic) { return std::make_unique<PicTabPage>(*this, pic); }

// Returns null when the current tab is not a picture page, when its property is missing, when the
// picture is no longer in the manager, or when its editor is closed. Short-circuiting means
// IsEditorOpen is only called once IndexOf has found the address.
TPicUI* PicEditorGui::ActivePicture() {
    QTabWidget* pg = main_.pgMain;
    if (!main_.IsPicturePage(pg->currentIndex())) return nullptr;
    auto* pic = reinterpret_cast<TPicUI*>(pg->currentWidget()->property(kPicProp).value<quintptr>());
    TPicUIMgr* m = CurPicUIMgr();
    return pic && m && m->IndexOf(pic) >= 0 && pic->IsEditorOpen() ? pic : nullptr;
}

// const_cast is needed because ActivePicture is non-const. A page of any other type yields null.
TfrmPicEditor* PicEditorGui::ActiveForm() const {
    TPicUI* p = const_cast<PicEditorGui*>(this)->ActivePicture();
    auto* page = p ? dynamic_cast<PicTabPage*>(p->EditorPage()) : nullptr;
    return page ? page->Form() : nullptr;
}

// Calls made before the event loop runs collapse into one refresh. Because guard_ is the context
// object, the callback is dropped if guard_ is destroyed first.
void PicEditorGui::RefreshTree() {
    if (!refreshTree_ || refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, &guard_, [this] {
        refreshQueued_ = false;
        refreshTree_();
    });
}

// The index goes straight to the page control.
void PicEditorGui::ShowFixedPage(int index) { main_.pgMain->setCurrentIndex(index); }

// Runs the base version with the same arguments first. The AskPictureName hook replaces the input
// box when set. A mandatory request repeats the prompt until it is accepted; otherwise a cancel
// returns false.
bool PicEditorGui::AskNewPicture(bool mandatory, UString& name, NdRect& page) {
    IPicEditorHost::AskNewPicture(mandatory, name, page);
    for (;;) {
        const bool ok = AskPictureName ? AskPictureName(name) : ui::InputText(u"新建画面", name);
        if (ok || !mandatory) return ok;
    }
}

// Unknown action names are ignored by this and the next three methods.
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
    // Only enabled actions are triggered, so a disabled command never runs from here.
    if (QAction* a = main_.Action(name); a && a->isEnabled()) a->trigger();
}
void PicEditorGui::SetStatus(int panel, const UString& text) { main_.SetStatusText(panel, ui::ToQ(text)); }
// Ids -6, -7, -8, -9 and -22 map to Qt's resize and move cursors; every other id goes through
// maker::ScreenCursor. With no active form nothing changes.
void PicEditorGui::SetScreenCursor(int id) {
    TfrmPicEditor* f = ActiveForm();
    if (!f) return;
    switch (id) {
        case -6: f->pedtpb->setCursor(Qt::SizeBDiagCursor); break;
        case -7: f->pedtpb->setCursor(Qt::SizeVerCursor); break;
        case -8: f->pedtpb->setCursor(Qt::SizeFDiagCursor); break;
        case -9: f->pedtpb->setCursor(Qt::SizeHorCursor); break;
        case -22: f->pedtpb->setCursor(Qt::SizeAllCursor); break;
        default: f->pedtpb->setCursor(maker::ScreenCursor(id)); break;
    }
}

void PicEditorGui::ShowStyle(int32_t penColor, int32_t fillColor, int penStyleIndex) {
    // The blockers keep these programmatic updates from emitting the boxes' change signals until
    // the scope ends.
    const QSignalBlocker b1(main_.cbPenColor), b2(main_.cbFillColor), b3(main_.cbPenStyle);
    if (auto* c = dynamic_cast<maker::TColorBox*>(main_.cbPenColor)) c->SetColor(penColor);
    if (auto* c = dynamic_cast<maker::TColorBox*>(main_.cbFillColor)) c->SetColor(fillColor);
    // An index of 14 becomes 10 and -1 becomes 0.
    main_.cbPenStyle->setCurrentIndex(std::clamp(penStyleIndex, 0, 10));
}

IPicEdUi::TBarStyle PicEditorGui::BarStyle() const {
    TBarStyle s;
    const maker::DrawStyle d = main_.GetDrawStyle();
    s.PenColor = d.PenColor;
    s.FillColor = d.FillColor;
    s.GrdColor = d.GrdColor;
    s.GrdStyle = d.GrdStyle;
    s.PenStyleIndex = d.PenStyle;
    s.FontName = ui::FromQ(main_.cbFontName->currentText());
    s.FontSize = main_.cbFontSize->currentText().toInt();
    // toInt returns 0 for text that is not a number, so that case and any non-positive size give
    // 16.
    if (s.FontSize <= 0) s.FontSize = 16;
    s.Bold = ActionChecked("txtB");
    s.Italic = ActionChecked("txtI");
    s.Strike = ActionChecked("txtS");
    s.Underline = ActionChecked("txtU");
    s.AlignMiddle = ActionChecked("txtMiddle");
    s.AlignRight = ActionChecked("txtRight");
    return s;
}

// Only text and button elements fill the bars; for any other element the method returns with the
// bars untouched.
void PicEditorGui::ShowText(const CNdControl& el) {
    const CNdFont* font = nullptr;
    const std::optional<UString>* text = nullptr;
    const auto* t = dynamic_cast<const CNdText*>(&el);
    if (t) font = &t->Font, text = &t->Text;
    else if (const auto* b = dynamic_cast<const CNdButton*>(&el)) font = &b->Font, text = &b->Text;
    if (!font) return;
    const QSignalBlocker b1(main_.cbFontName), b2(main_.cbFontSize), b3(main_.edtText);
    const UStringView face = font->Desc.Face();
    main_.cbFontName->setCurrentText(ui::ToQ(face.empty() ? UString(kDefaultFace) : UString(face)));
    main_.cbFontSize->setCurrentText(QString::number(std::abs(font->Desc.Height)));
    // Style bits: 1 bold, 2 italic, 8 underline, 4 strike.
    CheckAction("txtB", font->Desc.Style & 1);
    CheckAction("txtI", font->Desc.Style & 2);
    CheckAction("txtU", font->Desc.Style & 8);
    CheckAction("txtS", font->Desc.Style & 4);
    // text is set together with font, so it is non-null here.
    main_.edtText->setText(ui::ToQ(text->value_or(UString())));
    // Alignment and word wrap exist only on text elements, so buttons stop here.
    if (!t) return;
    CheckAction("txtLeft", t->TextAlign == CNdText::kAlignLeft);
    CheckAction("txtMiddle", t->TextAlign == CNdText::kAlignCentre);
    // Any alignment other than left or centre shows as right; likewise any vertical alignment
    // other than top or bottom shows as middle.
    CheckAction("txtRight", t->TextAlign != CNdText::kAlignLeft && t->TextAlign != CNdText::kAlignCentre);
    CheckAction("txtTop", t->VAlign == CNdText::kVAlignTop);
    CheckAction("txtBottom", t->VAlign == CNdText::kVAlignBottom);
    CheckAction("txtVMid", t->VAlign != CNdText::kVAlignTop && t->VAlign != CNdText::kVAlignBottom);
    CheckAction("txtWordWarp", t->WordWrap != 0);
}

// x and y are form-local; the menu opens only when both the menu and an active form exist.
void PicEditorGui::PopupMenu(const char* name, int x, int y) {
    QMenu* m = main_.Popup(name);
    TfrmPicEditor* f = ActiveForm();
    if (m && f) m->popup(f->pedtpb->mapToGlobal(QPoint(x, y)));
}

void PicEditorGui::ShowError(const UString& text) { ui::ShowError(text); }
void PicEditorGui::ShowWarning(const UString& text) { ui::ShowWarning(text); }
// AutoSize needs a graphics context to measure with, and a 4 by 4 white scratch bitmap supplies
// one.
void PicEditorGui::FitText(CNdText& t, bool keepWidth) {
    draw::Bitmap scratch(4, 4, 0xFFFFFF);
    auto g = draw::OpenGraphics(scratch);
    t.AutoSize(keepWidth, *g);
}

bool PicEditorGui::CtrlDown() const { return QApplication::keyboardModifiers() & Qt::ControlModifier; }
void PicEditorGui::SelectNavLink(int tag) { main_.SelectNavLink(tag); }

// The full set of names this class handles, checked by linear scans; Provides and Execute both
// rely on it.
bool PicEditorGui::Mine(std::string_view a) {
    static constexpr std::string_view kMine[] = {
        "actPicNew", "actPicSave", "actPicClose", "actPicCloseAllPic", "actPrjImportPic", "actToolExportPic",
        "actPrjSave", "dxbtnForceSave", "actPEdCancel", "actPEdDel", "actPEdProp", "UpdateSelectionUI"};
    for (std::string_view m : kMine)
        if (m == a) return true;
    for (const PlainCommand& c : kPlain)
        if (c.name == a) return true;
    for (const auto& [n, code] : kAlign)
        if (n == a) return true;
    for (const auto& [n, code] : kTextBar)
        if (n == a) return true;
    for (std::string_view n : kStyleBar)
        if (n == a) return true;
    return a == "actPEdLock" || a == "actPEdLibItem" || a == "actPEdTrans" || a == "actPEdAutoAdjText";
}

// Unclaimed names are answered by the previous provider, if there is one.
bool PicEditorGui::Provides(std::string_view a) const { return Mine(a) || (prevCmd_ && prevCmd_->Provides(a)); }

// Names not in Mine go to the previous provider. With no picture manager, a claimed name does
// nothing.
void PicEditorGui::Execute(std::string_view a, bool checked) {
    if (!Mine(a)) {
        if (prevCmd_) prevCmd_->Execute(a, checked);
        return;
    }
    TPicUIMgr* m = CurPicUIMgr();
    if (!m) return;
    TPicUI* act = ActivePicture();
    TPicEd* ed = act ? act->Editor() : nullptr;
    // Branches that need act or ed are skipped when there is no active picture; the chain then
    // falls through, and because ed is null the last branch does not run either.
    if (a == "actPicNew") m->NewPicture(false);
    else if (a == "actPicSave" && act) act->SaveIfModified();
    else if (a == "actPicClose" && act) act->CloseEditor(true);
    else if (a == "actPicCloseAllPic") {
        // Closes the editor of every picture in the manager.
        for (int i = 0; i < m->GetCount(); ++i) m->GetItem(i)->CloseEditor(true);
    } else if (a == "actPrjImportPic") {
        // The ChooseImportFile hook replaces the file dialog when set; an empty name, as from a
        // cancelled dialog, skips the import.
        const std::string file = ChooseImportFile ? ChooseImportFile()
                                                  : QFileDialog::getOpenFileName(&main_, QString(), QString(), QStringLiteral("*.ndpic"))
                                                        .toStdString();
        if (!file.empty() && !m->ImportPic(file)) ui::ShowError(kFailed);
    } else if (a == "actToolExportPic" && act) {
        // The dialog suggests the picture's name with the .ndpic extension.
        const std::string file =
            ChooseExportFile ? ChooseExportFile(act->PicName())
                             : QFileDialog::getSaveFileName(&main_, QString(), ui::ToQ(act->PicName() + u".ndpic"),
                                                          QStringLiteral("*.ndpic"))
                                   .toStdString();
        if (!file.empty() && !act->ExportXml(file)) ui::ShowError(kFailed);
    } else if (a == "actPrjSave") {
        m->SaveAll();
    } else if (a == "dxbtnForceSave") {
        // ForceSave is true only while this SaveAll runs.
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
        // The controller gets the current selection count.
        ed->UpdateSelectionUI(int(ed->Selection.size()));
    } else if (ed) {
        EditorCommand(*ed, a, checked);
    }
}

void PicEditorGui::EditorCommand(TPicEd& ed, std::string_view a, bool checked) {
    // The controller writes into the bars itself; its own changes are no commands.
    if (ed.UpdatingUI) return;
    // Tables are tried in order: plain commands, then alignments, then text bar toggles, then the
    // named cases below.
    for (const PlainCommand& c : kPlain)
        if (c.name == a) return (ed.*c.run)();
    for (const auto& [n, edge] : kAlign)
        if (n == a) return ed.Align(edge);
    // The checked state becomes 1 or 0 as the attribute value.
    for (const auto& [n, code] : kTextBar)
        if (n == a) return ed.SetSelectionAttr(code, checked ? 1 : 0);
    // The style bar is read once here and used by the Apply branches.
    const maker::DrawStyle d = main_.GetDrawStyle();
    if (a == "actPEdLock") {
        // With exactly one selected element the lock toggles; otherwise the checked state is
        // applied to the whole selection.
        if (ed.Selection.size() == 1) ed.ToggleLock();
        else ed.SetSelectionAttr(4, checked ? 1 : 0);
    } else if (a == "actPEdLibItem") {
        ed.MakeLibItem();
    } else if (a == "actPEdTrans") {
        ed.SetSelectionAttr(5, checked ? 1 : 0);
    } else if (a == "actPEdAutoAdjText") {
        ed.SetSelectionAttr(22, 0);
    } else if (a == "ApplyPenColor") {
        ed.SetSelectionAttr(1, d.PenColor);
    } else if (a == "ApplyFillColor") {
        ed.SetSelectionAttr(2, d.FillColor);
    } else if (a == "ApplyGrdColor") {
        ed.SetSelectionAttr(6, d.GrdColor);
    } else if (a == "ApplyPenStyle") {
        ed.SetSelectionAttr(3, d.PenStyle);
    } else if (a == "ApplyGrdStyle") {
        ed.SetSelectionAttr(7, d.GrdStyle);
    } else if (a == "ApplyFontName") {
        // The font name travels in AttrText, and the numeric value is unused.
        ed.AttrText = ui::FromQ(main_.cbFontName->currentText());
        ed.SetSelectionAttr(8, 0);
    } else if (a == "ApplyFontSize") {
        // Text that is not a number gives size 0.
        ed.SetSelectionAttr(9, main_.cbFontSize->currentText().toInt());
    } else if (a == "ApplyText") {
        ed.AttrText = ui::FromQ(main_.edtText->text());
        // The text also travels through AttrText.
        ed.SetSelectionAttr(14, 0);
    } else if (a == "FocusPicEditor") {
        if (TfrmPicEditor* f = ActiveForm()) f->setFocus(Qt::OtherFocusReason);
    }
}

// The previous provider is used only when no picture editor is active.
void PicEditorGui::PicEditCommand(int code) {
    if (TPicUI* act = ActivePicture(); act && act->Editor()) act->Editor()->EditCommand(code);
    else if (prevCmd_) prevCmd_->PicEditCommand(code);
}

// The Qt key becomes a virtual key sent synchronously to the form as WM_PICED_KEY; the second
// argument is ignored.
void PicEditorGui::PicEditorKey(int qtKey, int) {
    TfrmPicEditor* f = ActiveForm();
    if (!f) return;
    PicMsgEvent e(WM_PICED_KEY, VirtualKeyOf(qtKey), 0);
    QCoreApplication::sendEvent(f, &e);
}

bool PicEditorGui::HasActivePicEditor() const { return const_cast<PicEditorGui*>(this)->ActivePicture() != nullptr; }

// One view object is reused: each call retargets it to the current picture, so a pointer kept from
// an earlier call follows the newest active picture.
maker::IActivePicEd* PicEditorGui::ActivePicEd() {
    view_.Pic = ActivePicture();
    return view_.Pic ? &view_ : nullptr;
}

bool PicEditorGui::PicListBulk() const {
    const TPicUIMgr* m = CurPicUIMgr();
    // True while the manager is loading.
    return m && m->Loading;
}

// An unknown name, or a picture whose editor is closed, does nothing.
void PicEditorGui::ShowPicturePage(const UString& name) {
    if (TPicUIMgr* m = CurPicUIMgr())
        if (TPicUI* p = m->FindByName(name); p && p->IsEditorOpen()) p->Activate();
}

// Defined here, where PicEditorGui is a complete type.
void PicEditorGuiDeleter::operator()(PicEditorGui* g) const { delete g; }

// Destroying the returned pointer runs the destructor, which restores every registration the
// constructor replaced.
PicEditorPtr InstallPicEditor(maker::TfrmMain& main, std::function<void()> refreshTree) {
    return PicEditorPtr(new PicEditorGui(main, std::move(refreshTree)));
}

}  // namespace nd::picedit
