// NordaluneMaker: the editor. One instance per user; the start dialog comes first.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "nd/GraphicClasses.h"
#include "DataFormsWiring.h"
#include "AlarmEditorInstall.h"
#include "CompileWiring.h"
#include "AlmSMSForms.h"
#include "EditorDialogs.h"
#include "TfrmMain.h"
#include "TfrmStartDlg.h"
#include "nd/appfiles.h"
#include "nd/draw/surface.h"
#include "nd/maker/Startup.h"
#include "nd/picedit/PicEditor.h"
#include "nd/namedmutex.h"
#include "nd/props/ProjectAnswers.h"
#include "nd/props/TablePreview.h"
#include "nd/script/gui/RunCommands.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/filetypes.h"
#include "nd/shell/messages.h"
#include "nd/ui/kit.h"
#include "nd/ui/qtext.h"
#include "nd/ui/stoprequest.h"

int main(int argc, char** argv) {
    using namespace nd::maker;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Held until the process ends.
    nd::NamedMutex instance;
    std::string why;
    // A failed lock counts as a second instance only when the mutex really exists. The editor then
    // shows the error, also prints it to standard error, and returns 0 without starting. A stop
    // request closes the box.
    if (!instance.TryLock(kEditorMutex, &why) && nd::NamedMutexExists(kEditorMutex)) {
        QApplication app(argc, argv);
        const QString text = nd::ui::ToQ(kSecondInstanceText);
        QMessageBox box(QMessageBox::Critical, nd::ui::ToQ(kEditorTitle), text);
        nd::ui::WatchStopRequests(&box, [&box] { box.done(0); });
        std::fprintf(stderr, "NordaluneMaker: %s\n", text.toUtf8().constData());
        box.exec();
        return 0;
    }
    // Here the lock failed but no mutex exists, so the reason is only printed and start-up goes
    // on.
    if (!why.empty()) std::fprintf(stderr, "NordaluneMaker: %s\n", why.c_str());

    nd::shell::InitAppGlobals(nd::ProgramPath());
    const StartupArgs start = ParseCommandLine(args);
    // A register or unregister request writes or removes the file-type registration and then exits
    // without opening the editor.
    if (start.action != StartAction::Normal) {
        QApplication app(argc, argv);
        nd::ui::InitDialogKit();
        nd::shell::RegisterFileTypes(start.action == StartAction::Register);
        nd::ui::ShutdownDialogKit();
        return 0;
    }
    nd::draw::UseFontMap(nd::shell::AppDir());
    RegisterGraphicClasses();

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Nordalune Maker"));
    nd::props::InstallWindowPreviews();
    nd::props::InstallProjectAnswers();
    int rc = 0;
    {
        TfrmMain w;
        nd::ui::InitDialogKit(&w);
        const nd::dialogs::EditorDialogsPtr dialogs = nd::dialogs::InstallEditorDialogs(w);
        const nd::picedit::PicEditorPtr pictures = nd::picedit::InstallPicEditor(w, nd::dialogs::RefreshPictureTree);
        const nd::dialogs::DataFormsWiringPtr dataForms = nd::dialogs::InstallDataForms(w);
        const nd::alarms::AlarmEditorPtr alarms = nd::alarms::InstallAlarmEditor(w);
        const nd::script::RunCommandsPtr run = nd::script::InstallRunCommands(w);
        ConnectProjectCompiler();
        const nd::alarms::AlmSMSEditorPtr alarmSms = nd::alarms::InstallAlmSMSEditor(w);
        // With a terminator installed, fatal errors quit the event loop with their code instead of
        // exiting the process. That code becomes rc.
        nd::shell::SetAppTerminator([](int code) { QApplication::exit(code); });
        // A stop request picks exit in the start dialog while it is visible. Otherwise it posts
        // the exit-editor message to the main window.
        nd::ui::WatchStopRequests(&w, [&w] {
            if (w.StartDlg()->isVisible()) w.StartDlg()->ChooseExit();
            else w.PostMessage(WM_EXIT_EDITOR);
        });
        // Stores the project file named on the command line before the window is shown.
        StartupPrjFile() = start.projectFile;
        w.show();
        rc = app.exec();
        w.WriteSettings();
        nd::ui::ShutdownDialogKit();
    }
    return rc;
}
