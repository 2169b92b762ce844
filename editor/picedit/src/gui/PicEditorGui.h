// The picture editor in the main window: pages for open pictures, the window menu's
// entries, the controller's view of the actions, pickers and status bar, and the picture
// commands claimed ahead of the provider installed before.
#pragma once

#include <QPointer>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

#include "TfrmPicEditor.h"
#include "nd/GraphicServices.h"
#include "nd/maker/Services.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"

namespace nd::maker {
class TfrmMain;
}

namespace nd::picedit {

class PicEditorGui;

// The main window's picture page of one open picture.
class PicTabPage : public IPicPage {
public:
    PicTabPage(PicEditorGui& gui, TPicUI& pic);
    ~PicTabPage() override;
    void SetCaption(const UString& text) override;
    void Activate() override;
    void LayoutPage() override;
    void Repaint() override;
    void XorDraw(const std::function<void(draw::DC&)>& draw) override;
    void* LivePanel() override;
    std::unique_ptr<draw::Bitmap> GrabForm(int w, int h) override;
    QWidget* Sheet() const { return sheet_; }
    TfrmPicEditor* Form() const { return form_; }

private:
    PicEditorGui& gui_;
    TPicUI& pic_;
    QPointer<QWidget> sheet_;
    TfrmPicEditor* form_ = nullptr;
    QPointer<QAction> menuEntry_;
};

// The controller of the active page as the main window drives it.
class ActivePicEdView : public maker::IActivePicEd {
public:
    TPicUI* Pic = nullptr;
    int Mode() const override;
    void SetEditMode(int mode) override;
    int Tool() const override;
    void SetTool(int tool, int paramIndex) override;
    void Cancel() override;
    void Repaint() override;
    bool IsEditorOpen() const override;
    void DeactivateWinObject() override;
    void OnHandDrawTimer() override;
    void SelectTreeNode() override {}
    void Activate() override;
    void CloseEditor() override;
    void SaveIfModified() override;
};

class PicEditorGui : public IPicEditorHost, public IPicEdUi, public maker::ICommandProvider, public PicEditorServices {
public:
    PicEditorGui(maker::TfrmMain& main, std::function<void()> refreshTree);
    ~PicEditorGui() override;

    // IPicEditorHost
    std::unique_ptr<IPicPage> CreatePage(TPicUI& pic) override;
    TPicUI* ActivePicture() override;
    void ShowFixedPage(int index) override;
    // Later, once: the tree may be in the middle of handling a click on the node that goes.
    void RefreshTree() override;
    bool AskNewPicture(bool mandatory, UString& name, NdRect& page) override;

    // IPicEdUi
    void EnableAction(const char* name, bool on) override;
    void CheckAction(const char* name, bool on) override;
    bool ActionChecked(const char* name) const override;
    void RunAction(const char* name) override;
    void SetStatus(int panel, const UString& text) override;
    void SetScreenCursor(int id) override;
    void SelectNavLink(int tag) override;
    void ShowStyle(int32_t penColor, int32_t fillColor, int penStyleIndex) override;
    bool ShowElementProps(CNdControl& el) override { return ElementProps ? ElementProps(el) : false; }
    void ShowPicProperties(TPicUI& pic) override {
        if (PicProps) PicProps(pic);
    }
    TBarStyle BarStyle() const override;
    void ShowText(const CNdControl& el) override;
    void PopupMenu(const char* name, int x, int y) override;
    void ShowError(const UString& text) override;
    void ShowWarning(const UString& text) override;
    bool CtrlDown() const override;
    void FitText(CNdText& t, bool keepWidth) override;
    bool AskBatchSize(int& wMode, int& wValue, int& hMode, int& hValue) override {
        return BatchSizeDialog ? BatchSizeDialog(wMode, wValue, hMode, hValue) : false;
    }
    void SaveToLibrary(const CNdLibItem& item) override {
        if (LibraryStore) LibraryStore(item);
    }
    CNdControl* BuildParamControl(int index, const NdRect& r) override {
        return ParamCatalogue ? ParamCatalogue(index, r) : nullptr;
    }

    // ICommandProvider
    bool Provides(std::string_view action) const override;
    void Execute(std::string_view action, bool checked) override;
    void PicEditCommand(int code) override;
    void PicEditorKey(int qtKey, int modifiers) override;
    bool HasActivePicEditor() const override;
    maker::IActivePicEd* ActivePicEd() override;
    bool PicListBulk() const override;
    void ShowPicturePage(const UString& name) override;

    // PicEditorServices
    void* WinCtrlParent() override { return winParent_ ? winParent_->Panel2 : nullptr; }

    maker::TfrmMain& Main() const { return main_; }
    TfrmPicEditor* ActiveForm() const;
    TfrmWinCtrlParent* WinParent() const { return winParent_.get(); }
    // Replaced by tests: the new picture's name, and the files to import and export.
    std::function<bool(UString&)> AskPictureName;
    std::function<std::string()> ChooseImportFile;
    std::function<std::string(const UString&)> ChooseExportFile;
    // Stand-ins for dialogs and libraries built elsewhere: the element property dialog (true
    // when confirmed), the picture properties, the batch-size dialog, the graphic-object
    // library and the parametrised-control catalogue.
    std::function<bool(CNdControl&)> ElementProps;
    std::function<void(TPicUI&)> PicProps;
    std::function<bool(int&, int&, int&, int&)> BatchSizeDialog;
    std::function<void(const CNdLibItem&)> LibraryStore;
    std::function<CNdControl*(int, const NdRect&)> ParamCatalogue;

private:
    static bool Mine(std::string_view a);
    void EditorCommand(TPicEd& ed, std::string_view a, bool checked);
    maker::TfrmMain& main_;
    std::function<void()> refreshTree_;
    std::unique_ptr<TfrmWinCtrlParent> winParent_;
    maker::ICommandProvider* prevCmd_ = nullptr;
    IPicEditorHost* prevHost_ = nullptr;
    IPicEdUi* prevUi_ = nullptr;
    PicEditorServices* prevServices_ = nullptr;
    shell::PrjManagerHook prevHook_;
    ActivePicEdView view_;
    QObject guard_;
    bool refreshQueued_ = false;
};

}  // namespace nd::picedit
