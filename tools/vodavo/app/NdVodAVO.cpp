// NdVodAVO: the simulated PLC with its window. One simulated PLC per user, shared with
// NdVodAVOd: a second start asks the first to show itself and ends.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

#include "TfrmVodAVOMain.h"
#include "nd/appfiles.h"
#include "nd/draw/surface.h"
#include "nd/ipc/singleinstance.h"
#include "nd/ui/stoprequest.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/Settings.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

namespace {

// Standard error always; a box as well where a person watches the screen.
void Say(const QString& box, const std::string& line, QMessageBox::Icon icon) {
    std::fprintf(stderr, "NdVodAVO: %s\n", line.c_str());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QMessageBox m(icon, QStringLiteral("Nordalune 仿真 PLC"), box, QMessageBox::Ok);
    m.exec();
}

}  // namespace

int main(int argc, char** argv) {
    nd::draw::UseFontMap(nd::ProgramDir());
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // hidden in the tray it still runs

    nd::ipc::SingleInstance instance;
    std::string why;
    if (instance.Start(kVodAVOMutex, kVodAVOWindowClass, nd::ipc::kDefaultSendTimeout, &why) ==
        nd::ipc::SingleInstance::Role::Second) {
        // The lock is held and nobody takes the show request: NdVodAVOd serves without a
        // window. Ending silently would look as if the start had failed.
        if (instance.RaiseResult() == nd::ipc::SendResult::NoReceiver)
            Say(QStringLiteral("仿真 PLC 已在运行（NdVodAVOd，没有窗口）。\n请先结束 NdVodAVOd，再启动本程序。"),
                "the simulated PLC already runs without a window (NdVodAVOd); end it to start the window",
                QMessageBox::Information);
        else if (instance.RaiseResult() != nd::ipc::SendResult::Sent)
            std::fprintf(stderr, "NdVodAVO: the running simulated PLC was not reached: %s\n", why.c_str());
        return 0;
    }
    if (!why.empty()) std::fprintf(stderr, "NdVodAVO: %s\n", why.c_str());

    std::vector<std::string> args;
    for (const QString& a : app.arguments().mid(1)) args.push_back(a.toStdString());
    const WindowStart start = ParseWindowCommandLine(args);
    if (start.exitNow) return 0;

    VodAVOSettings settings;
    std::vector<std::string> problems;
    ApplySettingsFile(nd::SettingsFilePath(nd::ProgramPath()), settings, problems);
    for (const std::string& p : problems) std::fprintf(stderr, "NdVodAVO: %s\n", p.c_str());

    TNdVodAVO plc;
    VodAVOWindowOptions options;
    options.startHidden = start.hidden;
    TfrmVodAVOMain w(plc, options);
    ModbusTcpServer server(plc);  // stops before the window goes
    std::string error;
    if (!server.Start(MakeServerOptions(settings), &error)) {
        Say(QStringLiteral("无法在端口 %1 上提供 Modbus TCP 服务：%2")
                .arg(settings.port)
                .arg(QString::fromStdString(error)),
            "cannot serve Modbus TCP: " + error, QMessageBox::Critical);
        return 1;
    }
    std::printf("NdVodAVO: serving Modbus TCP on %s:%u\n", settings.bindAddress.c_str(), server.Port());
    std::fflush(stdout);

    nd::ui::WatchStopRequests(&w, [&w] { w.close(); });
    w.WatchShowRequests(instance.Channel());
    if (!start.hidden) w.show();
    const int rc = app.exec();
    server.Stop();
    return rc;
}
