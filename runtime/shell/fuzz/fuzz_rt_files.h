// The runtime's readers take their files from disk: one scratch file per fuzz process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rtfuzz {

// Makes one mkdtemp folder on the first call and aborts if that fails; later calls return the same
// path, ending in "/". The folder and its contents are removed at exit.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/nd_rtfuzz_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (!d) std::abort();
        // A static, because the atexit callback must be a captureless lambda and cannot hold the
        // path.
        static std::string made;
        made = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return made + "/";
    }();
    return dir;
}

// Each call truncates the file, and zero bytes leave it empty. The path is returned even when the
// open fails.
inline std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace rtfuzz
