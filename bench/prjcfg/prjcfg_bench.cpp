/*
 * Times loading and backing up and saving a large project device file, and opening the
 * configuration window on it. BigFile writes that file once per process into a per-process
 * temporary folder and returns its path, and all three benchmarks read it. App creates one
 * offscreen QApplication on first use, and the window benchmark calls it first.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <string>

#include "PrjCfgModel.h"
#include "TfrmPrjCfgTool.h"

namespace fs = std::filesystem;
using namespace nd::prjcfg;

namespace {

QApplication& App() {
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "prjcfg_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// 256 ports (serial and network in turn) of 32 devices, written as the editor writes it.
const std::string& BigFile() {
    // The text is built once. It is written after the FF FE byte order mark, with its UTF-16 code
    // units copied as they lie in memory.
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("nd_prjcfg_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::u16string x = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Root><DeviceMgr PortCount=\"256\">\n";
        auto n = [](int v) { return nd::FromUtf8(std::to_string(v)); };
        for (int p = 0; p < 256; ++p) {
            // Even ports are COM and odd ports are NET. ComNumber is p / 2 + 1, so port 5 gets COM
            // 3, and port 255 gets IpAddr 10.0.1.5.
            const bool com = p % 2 == 0;
            x += u"<Port" + n(p) + (com ? u" PortKind=\"COM\"" : u" PortKind=\"NET\"") + u" Name=\"P" + n(p) +
                 u"\" DriverFile=\"RtuBus\" DeviceCount=\"32\" AutoRetry=\"1\" RetryInterval=\"5\" MaxRetryTime=\"2\""
                 u" TimeOut=\"1000\" FailTimes=\"3\" ComDelay=\"0\" ParamCount=\"4\" Param0=\"1\" Param1=\"10\""
                 u" Param2=\"40\" Param3=\"1234\" ComNumber=\"" + n(p / 2 + 1) +
                 u"\" BaudRate=\"9600\" DataBits=\"8\" StopBits=\"1\" Parity=\"0\" ComKind=\"RS485\" IpAddr=\"10.0." +
                 n(p / 250) + u"." + n(p % 250) + u"\" HostPort=\"502\">\n";
            for (int d = 0; d < 32; ++d)
                x += u"<Device" + n(d) + u" Name=\"D" + n(d) + u"\" DevID=\"" + n(p * 32 + d + 1) +
                     u"\" ParamCount=\"2\" Param0=\"" + n(d + 1) + u"\" Param1=\"0\"/>\n";
            x += u"</Port" + n(p) + u">\n";
        }
        x += u"</DeviceMgr></Root>\n";
        const std::string file = (dir / "PrjDevice.xml").string();
        std::ofstream out(file, std::ios::binary);
        out.write("\xFF\xFE", 2);
        out.write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * 2));
        return file;
    }();
    return path;
}

void BM_LoadFile(benchmark::State& state) {
    for (auto _ : state) {
        PrjDeviceFile f;
        std::string error;
        // A failed load ends the benchmark with the loader's own error text.
        if (!f.Load(BigFile(), error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(f.Ports().size());
    }
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State& state) {
    App();
    for (auto _ : state) {
        TfrmPrjCfgTool w(BigFile());
        // When the window did not load, its error text is reported.
        if (!w.Loaded()) state.SkipWithError(w.Error().c_str());
        benchmark::DoNotOptimize(w.Tree());
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_SaveWithBackup(benchmark::State& state) {
    PrjDeviceFile f;
    std::string error;
    // The file is loaded once before timing. Each pass backs it up and saves it again.
    if (!f.Load(BigFile(), error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        // Because of the ||, Save is not attempted when Backup fails.
        if (!f.Backup(error) || !f.Save(error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_SaveWithBackup)->Unit(benchmark::kMillisecond);

}  // namespace
