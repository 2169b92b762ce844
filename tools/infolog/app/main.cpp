// NdInfoLog: shows what the runtime and its ports report. One instance per user; a
// second start raises the first window and ends.
#include <QApplication>

#include "TfrmInfoLog.h"
#include "nd/namedmutex.h"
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
    nd::NamedMutex instance;
    if (!instance.TryLock(nd::infolog::kInfoLogMutex) && nd::NamedMutexExists(nd::infolog::kInfoLogMutex)) return 0;
    options.port = nd::InfoLogPort();
    options.bindAddress = nd::InfoLogBindAddress();

    nd::infolog::TfrmInfoLog w(options);
    nd::ui::InitDialogKit(&w);
    nd::ui::WatchStopRequests(&w, [&w] { w.close(); });
    w.show();
    const int rc = app.exec();
    nd::ui::ShutdownDialogKit();
    return rc;
}
