// A driver description as the editor reads it: any bytes either load or are refused with
// a message, and what loads keeps its own rules (bounded value lists, sound areas).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "nd/Protocol.h"
#include "nd/files.h"
#include "nd/report.h"

extern "C" int nd_fuzz_protocol(const uint8_t* data, size_t size) {
    static const struct Scratch {
        std::string path;
        Scratch() {
            nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
            char tmpl[] = "/tmp/nd_fuzz_protocol_XXXXXX";
            path = ::mkdtemp(tmpl);
        }
        ~Scratch() { std::filesystem::remove_all(path); }
    } scratch;
    const std::string file = scratch.path + "/Drv.xml";
    if (!nd::WriteWholeFile(file, data, size)) return 0;
    nd::TProtocol p;
    if (!p.LoadFromFile(nd::FromUtf8(file))) return 0;
    for (const auto* list : {&p.ProtocolParams, &p.DeviceParams})
        for (const auto& d : *list)
            if (d->Values.size() > size_t(nd::kMaxParamValues)) __builtin_trap();
    for (const auto& r : p.Ranges) {
        if (!r->UseRegAddr) continue;
        if (r->AddrUnit != 1 && r->AddrUnit != 8 && r->AddrUnit != 16) __builtin_trap();
        // Every listed bound formats and parses back to itself.
        for (const auto& [lo, hi] : r->AddressList)
            for (uint32_t a : {lo, hi}) {
                uint32_t back = 0;
                if (!r->ParseAddr(r->FormatAddr(a), back) || back != a) __builtin_trap();
            }
    }
    return 0;
}
