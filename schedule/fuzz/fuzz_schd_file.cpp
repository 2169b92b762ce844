// Any bytes as a schedule file, read by both builds and enumerated over a year.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "nd/schedule/SchdMgr.h"

// Writes the input to a temporary file, then has each build load it, enumerate a 366-day window
// with no callback and check every entry's script.
extern "C" int nd_fuzz_schd_file(const uint8_t* data, size_t size) {
    // Static, so the path is built once per process; the process id keeps parallel runs apart.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_schd_" + std::to_string(getpid()) + ".schd")).string();
    {
        // Scoped so the stream closes and flushes before Load reads the file; trunc drops the
        // previous input's bytes.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (const auto build : {nd::SchdBuild::Desktop, nd::SchdBuild::Compact}) {
        nd::TNdSchdMgr mgr(build);
        mgr.FileName = nd::FromUtf8(path);
        mgr.Load();
        mgr.EnumItem(40000.0, 40366.0, nullptr);
        mgr.CheckAllScripts();
    }
    return 0;
}
