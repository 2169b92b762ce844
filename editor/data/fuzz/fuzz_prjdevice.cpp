// PrjDevice.xml as the editor reads it, with the installed drivers unknown: any bytes load
// or are refused, and what loads is written and read back to the same ports and devices.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "nd/DeviceMgr.h"
#include "nd/files.h"
#include "nd/report.h"

extern "C" int nd_fuzz_prjdevice(const uint8_t* data, size_t size) {
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            char tmpl[] = "/tmp/nd_fuzz_prjdevice_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    static const nd::TProtocolMgr none;
    const std::string in = scratch.path + "/in.xml", out = scratch.path + "/out.xml";
    if (!nd::WriteWholeFile(in, data, size)) return 0;
    nd::TDeviceMgr mgr(none);
    if (!mgr.LoadFromFile(nd::FromUtf8(in))) return 0;
    if (!mgr.SaveToFile(nd::FromUtf8(out))) __builtin_trap();
    nd::TDeviceMgr again(none);
    if (!again.LoadFromFile(nd::FromUtf8(out)) || again.Ports.size() != mgr.Ports.size()) __builtin_trap();
    mgr.RefreshTree();
    again.RefreshTree();
    if (again.DeviceCount() != mgr.DeviceCount()) __builtin_trap();
    for (int i = 0; i < mgr.DeviceCount(); ++i)
        if (again.GetDevice(i)->ParamValues != mgr.GetDevice(i)->ParamValues) __builtin_trap();
    return 0;
}
