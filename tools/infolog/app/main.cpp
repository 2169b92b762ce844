// NdInfoLog: shows what the runtime and its ports report. One instance per user; a
// second start raises the first window and ends.
#include "TfrmInfoLog.h"

#include <QApplication>

#include <cstdio>

#include "nd/ipc/qtchannel.h"
#include "nd/ipc/singleinstance.h"
#include "nd/netsettings.h"
#include "nd/ui/kit.h"
#include "nd/ui/stoprequest.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    nd::infolog::InfoLogOptions options;
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1) {
        const QString a = args.front();
        options.debugFilters = a.compare(QStringLiteral("-D"), Qt::CaseInsensitive) == 0 ||
                               a.compare(QStringLiteral("/D"), Qt::CaseInsensitive) == 0;
    }
    // A second start raises the first window and ends.
    nd::ipc::SingleInstance instance;
    std::string why;
    if (instance.Start(nd::infolog::kInfoLogMutex, nd::infolog::kInfoLogWindowClass, nd::ipc::kDefaultSendTimeout,
                       &why) == nd::ipc::SingleInstance::Role::Second)
        return 0;
    if (!why.empty()) std::fprintf(stderr, "NdInfoLog: %s\n", why.c_str());
    options.port = nd::InfoLogPort();
    options.bindAddress = nd::InfoLogBindAddress();

    nd::infolog::TfrmInfoLog w(options);
    nd::ui::InitDialogKit(&w);
    nd::ui::WatchStopRequests(&w, [&w] { w.close(); });
    nd::ipc::WatchChannel(instance.Channel(), &w, [](const nd::ipc::Record&) {});
    w.show();
    const int rc = app.exec();
    nd::ui::ShutdownDialogKit();
    return rc;
}
