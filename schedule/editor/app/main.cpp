// NdSchdEditor: edits a project's schedule file. One instance per user; a second start
// raises the first window and ends with 0.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "SchdApp.h"
#include "SchdEditorCore.h"
#include "TfrmSchdMain.h"
#include "nd/ipc/qtchannel.h"
#include "nd/ipc/singleinstance.h"
#include "nd/ui/kit.h"
#include "nd/ui/qtext.h"
#include "nd/ui/stoprequest.h"

int main(int argc, char** argv) {
    nd::schdedit::TSchdApplication app(argc, argv);
    // The schedule exists before any window and lives for the whole run.
    nd::TNdSchdMgr mgr;
    nd::ipc::SingleInstance instance;
    std::string why;
    if (instance.Start(nd::schdedit::kMutexName, nd::schdedit::kWindowClass, nd::ipc::kDefaultSendTimeout, &why) ==
        nd::ipc::SingleInstance::Role::Second)
        return 0;
    if (!why.empty()) std::fprintf(stderr, "NdSchdEditor: %s\n", why.c_str());

    std::vector<nd::UString> args;
    for (const QString& a : app.arguments().mid(1)) args.push_back(nd::ui::FromQ(a));
    nd::schdedit::TfrmSchdMain w(mgr, std::move(args));
    nd::ui::InitDialogKit(&w);
    nd::ui::WatchStopRequests(&w, [&w] { w.close(); });
    nd::ipc::WatchChannel(instance.Channel(), &w, [&w](const nd::ipc::Record& r) { w.HandleRecord(r); });
    w.show();
    QTimer::singleShot(0, &w, [&w] {
        if (!w.FirstActivate()) QCoreApplication::exit(0);
    });
    const int rc = app.exec();
    nd::ui::ShutdownDialogKit();
    return rc;
}
