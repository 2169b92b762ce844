// The script dialogs: the script editor TfrmScrEdit (EditScriptText), the event-script
// and hot-key dialogs, the special-function editor, and the system-script manager's
// windows over them. Each form is made once and reused; every one is modal through the
// dialog kit.
#pragma once

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>

#include "nd/script/app_script.h"
#include "nd/script/compile_msg.h"
#include "nd/script/func_catalogue.h"
#include "nd/script/lang_highlighter.h"
#include "nd/script/spec_func.h"
#include "nd/ui/dlgbase.h"

class QAction;
class QPushButton;
class QLabel;

namespace nd {
class TDictMgr;
class TVarGroupMgr;
}  // namespace nd
namespace nd::grids {
class TfraDictSimple;
}

namespace nd::script {

// Security groups as the hot-key dialog lists them.
class SecurityGroupNames {
public:
    virtual ~SecurityGroupNames() = default;
    virtual std::vector<UString> GetGroupNames() const = 0;
    virtual UString FindGroupById(int32_t id) const = 0;  // "" when none
    virtual int32_t FindGroupId(UStringView name) const = 0;  // -1 when none
};

// The names the special-function editor offers for Q and T parameters by sub type.
class ProjectObjectNames {
public:
    virtual ~ProjectObjectNames() = default;
    virtual std::vector<UString> Names(int32_t subType) const = 0;
};

// What the dialogs need around them; absent parts offer nothing.
struct ScriptFormsContext {
    const ScriptDictionary* Dict = nullptr;
    // The dictionary and its groups the variable page lists; none: an empty page.
    TDictMgr* DictMgr = nullptr;
    TVarGroupMgr* VarGroups = nullptr;
    TExpChk* Checker = nullptr;  // none: the global checker
    const TRuntimeFuncMgr* Funcs = nullptr;
    TSpecFunMgr* SpecFuns = nullptr;
    CompileSettings* Settings = nullptr;
    const SecurityGroupNames* Groups = nullptr;
    const ProjectObjectNames* Objects = nullptr;
    // The properties a variable allows, in list order; none: asked of Dict for every key.
    std::function<std::vector<UString>(const UString& var)> ListVarProperties;
    // The variable picker: the picked name or "" (type filter 0 any .. 4 string).
    std::function<UString(int typeFilter, const UString& initial)> SelectVarName;
};
ScriptFormsContext& FormsContext();

// The default grid layout of the variable page.
inline constexpr const char16_t* kScrEditDictGridDefault =
    u"12#40,0,121,48,121,107,64,64,64,64,64,64#0,1,2,3,4,5,6,7,8,9,10,11#1,1,1,1,1,1,0,0,0,0,0,0";

class TfrmScrEdit : public ui::TfrmCommonDlgBase {
    friend bool RefreshSpecialFunctions(const std::string& appDir);

public:
    explicit TfrmScrEdit(QWidget* parent = nullptr);

    // Shows the dialog modally; true on OK with the edited text (CR LF line ends).
    bool Execute(const UString& title, UString& text);

    QPlainTextEdit* SynEdit1;
    TSynCustomLangSyn* myNdLangSyn;
    QTabWidget* pages;
    grids::TfraDictSimple* fraDict;  // the compact dictionary frame
    QTableView* sgDict;              // its grid
    QTreeWidget* TreeView1;
    QTreeWidget* treeKey;
    QPushButton* cxButton3;
    QTimer* tmUpdateLocal;
    QCompleter* scpDemo;
    std::map<QString, QAction*> actions;  // by object name ("actCheck" ...)

    UString Text() const;  // CR LF line ends
    void SetText(UStringView text);
    // At the caret through the editor; the clipboard is not touched.
    void InsertText(const QString& text);
    bool SyntaxCheck();
    int ErrorLine() const { return errorLine_; }  // 1-based; 0 when none is marked
    bool ErrorMarked() const { return errorMarked_; }
    void UnmarkError();
    // The checker's local names into the second list; repaint: colour the text again.
    void RefreshLocalNames(bool repaint = true);
    // The properties offered after the name before the caret; empty when none.
    QStringList CompletionList() const;
    void ShowCompletion();
    bool ImportFile(const QString& path);
    bool ExportFile(const QString& path);
    void InsertKeyword(QTreeWidgetItem* node);
    void InsertSpecialFunction(QTreeWidgetItem* node, bool defaults);
    // The grid layout "count#widths#order#visible"; false when it cannot be applied.
    bool ApplyGridLayout(const UString& layout);
    UString GridLayout() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void btnDlgOkClick() override;
    void done(int r) override;

private:
    void FillDictionary();
    void FillSpecialFunctions();
    void MarkLine(int line);
    bool firstShow_ = true;
    bool specFunsFilled_ = false;
    int errorLine_ = 0;
    bool errorMarked_ = false;
    int lastKey_ = 0;
    Qt::KeyboardModifiers lastMods_;
    QStringListModel* completions_;
};

// The one script editor and the calls of the other parts of the editor.
TfrmScrEdit& ScrEditForm();
bool EditScriptText(const UString& title, UString& text);
// "RefreshSpecFun": reloads the context's special-function catalogue from the
// installation folder and refills the script editor's tree at once, since its nodes
// point into the catalogue. False when there is no catalogue or it could not be read.
bool RefreshSpecialFunctions(const std::string& appDir);

class TfrmEventScrEdit : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmEventScrEdit(QWidget* parent = nullptr);
    // The item on OK (a new one, owned by the caller, when none was given), none on cancel.
    CNdAppScrptItem* Edit(CNdAppScrptItem* item);

    QLineEdit* edtExp;
    QPushButton* btnVar;
    QRadioButton* rdType[5];
    QLineEdit* edtTime;

protected:
    void btnDlgOkClick() override;

private:
    void FollowTrigger();
    CNdAppScrptItem* item_ = nullptr;
};

class TfrmHotkeyEdit : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmHotkeyEdit(QWidget* parent = nullptr);
    CNdAppScrptItem* Edit(TAppScriptMgr* mgr, CNdAppScrptItem* item);
    uint16_t Code() const { return code_; }
    // One key press, as the dialog takes every key before its controls.
    void TakeKey(int vk, Qt::KeyboardModifiers mods);

    QLineEdit* edtHotKey;
    QPushButton* btnClear;
    QComboBox* cbGroup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void btnDlgOkClick() override;

private:
    TAppScriptMgr* mgr_ = nullptr;
    CNdAppScrptItem* item_ = nullptr;
    uint16_t code_ = 0;
    int16_t staleGroup_ = 0;  // a deleted group the item keeps until another is chosen
};

class TfrmSpecFunEditor : public ui::TfrmCommonDlgBase, public SpecFunEditor {
public:
    explicit TfrmSpecFunEditor(QWidget* parent = nullptr);
    bool Execute(TSFDataItem& item) override;

    QPlainTextEdit* memComment;
    QTableWidget* sg1;

protected:
    void btnDlgOkClick() override;

private:
    void LoadGrid();
    QWidget* MakeEditor(int row);
    void Validate(int row);
    TSFDataItem* item_ = nullptr;
    QString titleBase_;
};
TfrmSpecFunEditor& SpecFunEditorForm();
TfrmEventScrEdit& EventScrEditForm();
TfrmHotkeyEdit& HotkeyEditForm();

// The system-script manager's windows: the input box, the picker and the dialogs above.
class AppScriptForms final : public AppScriptUi {
public:
    explicit AppScriptForms(TAppScriptMgr*& mgr) : mgr_(mgr) {}
    bool InputText(const UString& prompt, UString& value) override;
    bool InputNewText(const UString& prompt, const UString& initial, UString& result) override;
    UString SelectVarName(int typeFilter, int option, const UString& initial) override;
    CNdAppScrptItem* EditHotkeyScriptItem(CNdAppScrptItem* item) override;
    CNdAppScrptItem* EditEventScriptItem(CNdAppScrptItem* item) override;
    bool EditScriptText(const UString& title, UString& text) override;

private:
    TAppScriptMgr*& mgr_;
};

// A script file's text: UTF-16LE or UTF-8 by their byte-order marks, else UTF-8 when the
// bytes are valid UTF-8, else GBK.
UString DecodeScriptFile(const std::vector<uint8_t>& bytes);

}  // namespace nd::script
