// The editor's main window: pages, docks, menus, bars, the project life cycle, the
// delayed-call queue and the messages other parts post to it.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "nd/maker/DelayedCalls.h"
#include "nd/maker/HelpList.h"
#include "nd/maker/ToolPalette.h"
#include "nd/shell/PrjServices.h"

class QSyntaxHighlighter;

namespace nd::script {
struct TCompileMsg;
}

namespace nd::maker {

class TfrmStartDlg;
class TfrmNewPrjWiz;
class TfrmEnvOption;

enum MainMsg : int {
    WM_CLOSE_PROJECT = 1025,
    WM_EXIT_EDITOR = 1026,
    WM_SHOW_START_DIALOG = 1027,
    WM_APPLY_BAR_STYLE = 1028,
};

// The styles of the style tool bars, as new elements take them.
struct DrawStyle {
    int PenColor = 0;
    int FillColor = 0;
    int PenStyle = 0;
    int GrdColor = 0;
    int GrdStyle = 0;  // 0 none, else style * 2 - 1, plus 1 when reversed
};

// The cursors the picture editor uses by number: 32 "crPen", 33 "crPencil", 34 "crPaste";
// the arrow for any other number.
QCursor ScreenCursor(int id);

// Cuts a gradient-style box to its first five entries ("(无)" and the four edges/centres).
void TrimGradientStyles(QComboBox* box);

class TfrmMain : public QMainWindow, public shell::IPrjHost {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Messages: posted ones run after the current event, sent ones at once.
    void PostMessage(int msg, int lparam = 0);
    void SendMessage(int msg, int lparam = 0);

    void AddDelayedCall(DelayedFun fun, int32_t value);
    void ShowStartDialogLater() { PostMessage(WM_SHOW_START_DIALOG); }
    std::string ChooseProjectFile();
    void RestoreMainWindow();
    void SetStatusText(int panel, const QString& text);
    DrawStyle GetDrawStyle() const;
    void SetDictPageCaption(const QString& text);
    void SetIOVarPageCaption(const QString& text);
    void ShowIOVarPage();
    void SelectNavLink(int tag);
    // The click handler of the window menu's picture entries: activates the picture
    // named by the entry's caption.
    void ShowPicturePage(QAction* entry);
    // The first page that belongs to a picture (after the fixed pages and the template).
    static constexpr int kFirstPicPage = 4;
    bool IsPicturePage(int index) const { return index >= kFirstPicPage && index < pgMain->count(); }
    const ToolPalette& Palette() const { return palette_; }
    void UpdateEditBars();
    void EnableBarItems(QToolBar* bar, bool on);
    void ClearCompileOutput() override;
    void RebuildRecentMenu();
    void RefreshCommandStates();
    // The file chooser behind ChooseProjectFile (tests replace it).
    void SetFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

    QAction* Action(const char* name) const { return actions_.value(QByteArray(name)); }
    QMenu* Popup(const char* name) const { return popups_.value(QByteArray(name)); }
    TfrmStartDlg* StartDlg() const { return startDlg_; }
    TfrmEnvOption* EnvOptionForm() const { return envForm_; }
    TfrmNewPrjWiz* NewPrjWiz() const { return wizard_; }
    QMenu* RecentMenu() const { return recentMenu_; }
    QMenu* HelpMenu() const { return helpMenu_; }
    const DelayedCallQueue& DelayedCalls() const { return delayed_; }
    QTimer* DelayTimer() const { return tmDelayExec; }
    bool ExitAllowed() const { return allowClose_; }
    int ExitCode() const { return exitCode_; }
    // The settings write of the window's end; false after the failure was reported.
    bool WriteSettings();

    // Project life cycle, as the commands run it.
    void CmdNewProject();
    void CmdOpenProject();
    void OpenRecent(const QString& path);
    void CmdCloseProject();

    QStatusBar* Stb;
    QTabWidget* pgMain;
    QDockWidget* plCompileOut;
    QPlainTextEdit* lstCplOut;
    // The compile message of each line of lstCplOut (null: none), for the jumps.
    std::vector<const script::TCompileMsg*> CplOutMsgs;
    QDockWidget* plProjectMgr;
    QDockWidget* plVarInfo;
    // A view over the variable-reference model the compiler's tree step installs.
    QTreeView* VarInfo;
    QDockWidget* plControls;
    QToolBox* NavBar1;
    QComboBox *cbFontName, *cbFontSize, *cbFillColor, *cbGrdColor, *cbGrdStyle, *cbPenColor, *cbPenStyle;
    QLineEdit* edtText;
    QTimer* tmDelayExec;
    QTimer* tmHandDraw;
    QString SimulatorDir;
    // The first showing brings up the start dialog (tests drive it themselves).
    bool StartDialogOnShow = true;
    // How the window ends the event loop once it may close.
    std::function<void(int)> Quit = [](int code) { QApplication::exit(code); };

    // shell::IPrjHost
    void SetCaption(const UString& text) override;
    void SetWaitCursor(bool on) override;
    void MaximizeMain() override;
    void AddRecentProject(const std::string& path, const UString& name) override;
    std::optional<shell::TNewPrjInfo> RunNewPrjWizard(shell::TNdPrjClass& prj) override;
    void SetNewPicTag(int tag) override;
    bool ApplySkin(const UString& name) override;
    void SyncEnvOptionsForm() override;
    bool SaveEnvOptions() override;
    void CloseMainWindow(int exitCode) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildLayout();
    void BuildPalette();
    void BuildCommands();
    QMenu* BuildMenu(const char* name, const char16_t* title, const std::vector<const char*>& items);
    void FillItems(QWidget* into, const std::vector<const char*>& items);
    void BuildHelpMenu();
    void HandleMessage(int msg, int lparam);
    void StartDialogCycle();
    void CloseProjectMsg(int lparam);
    void RunCommand(const char* name, bool checked);
    void RunDelayed();
    void ApplyBarStyle(int lparam);
    void SetPaletteIconView(bool icon);
    bool ConfirmCloseCurrent();
    void SyncPalette();
    bool PageRulesActive() const;
    void PageChanged(int index);
    bool TabBarEvent(QEvent* e);
    bool VarInfoPress(QEvent* e);

    QHash<QByteArray, QAction*> actions_;
    QHash<QByteArray, QMenu*> popups_;
    QHash<QByteArray, QWidget*> barWidgets_;
    QMenu* recentMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* paletteMenu_ = nullptr;
    QAction* muCtrlAsIcon_ = nullptr;
    QAction* aboutSep_ = nullptr;
    std::vector<QToolBar*> bars_;
    TfrmStartDlg* startDlg_ = nullptr;
    TfrmNewPrjWiz* wizard_ = nullptr;
    TfrmEnvOption* envForm_ = nullptr;
    QSyntaxHighlighter* logSyn_ = nullptr;
    DelayedCallQueue delayed_;
    std::function<QString()> chooser_;
    bool activated_ = false;
    bool allowClose_ = false;
    bool settingsWritten_ = false;
    int exitCode_ = 0;
    int newPicTag_ = 0;
    ToolPalette palette_;
    QMenu* popPage_ = nullptr;
};

extern TfrmMain* frmMain;

}  // namespace nd::maker
