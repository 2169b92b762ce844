// VarLogs.xml reader: any bytes (either encoding) are read or refused, and the records
// read write and read back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "nd/alarms/VarLogMgr.h"
#include "nd/files.h"

extern "C" int nd_fuzz_varlogs_xml(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/nd_varlogs_fuzz_XXXXXX";
        return std::string(mkdtemp(tmpl)) + "/";
    }();
    const std::string path = dir + "VarLogs.xml";
    if (!nd::WriteWholeFile(path, data, size)) return 0;
    nd::alarms::TVarLogMgr m(dir);
    if (!m.ReadFile(path)) return 0;
    const auto bytes = m.PayloadBytes();
    if (!m.WriteFile(path)) std::abort();
    nd::alarms::TVarLogMgr back(dir);
    if (!back.ReadFile(path) || back.PayloadBytes() != bytes) std::abort();
    return 0;
}
