// NdPrjCfg: changes the ports and device addresses of a deployed project in place.
#include <QApplication>
#include <QMessageBox>

#include "PrjCfgModel.h"
#include "TfrmPrjCfgTool.h"
#include "nd/appfiles.h"
#include "nd/ui/kit.h"
#include "nd/ui/stoprequest.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string dir = nd::prjcfg::FindRuntimeProjectDir(nd::ProgramDir());
    if (dir.empty()) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("找不到运行系统的工程目录"));
        return 1;
    }
    // The window reads PrjDevice.xml from that folder as it is built; on failure its error is
    // shown and the tool exits with 1.
    nd::prjcfg::TfrmPrjCfgTool w(dir + "PrjDevice.xml");
    if (!w.Loaded()) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QString::fromStdString(w.Error()));
        return 1;
    }
    nd::ui::InitDialogKit(&w);
    // A stop request closes the window as the close button would, so unsaved edits still bring the
    // save question.
    nd::ui::WatchStopRequests(&w, [&w] { w.close(); });
    w.show();
    const int rc = app.exec();
    nd::ui::ShutdownDialogKit();
    return rc;
}
