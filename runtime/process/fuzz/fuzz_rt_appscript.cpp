// AppScript.dat as the runtime loads it: any bytes give tables or a refusal, never a read
// past the file, and every script compiled from it is freed once.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nd/process/AppScript.h"
#include "nd/process/RealDB.h"
#include "nd/process/Script.h"
#include "nd/runtime/RtInterfaces.h"

extern "C" int nd_fuzz_rt_appscript(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/nd_fuzz_appscript_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (!d) std::abort();
        nd::rt::SetScriptLimits({20000, 200});
        return std::string(d) + "/";
    }();
    FILE* f = std::fopen((dir + "AppScript.dat").c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    static nd::rt::CRealDB db;
    static nd::rt::SystemClock clock;
    nd::rt::SetScriptEnv(&db, nullptr);
    nd::rt::CScript scripts(db, clock);
    scripts.Load(dir);
    scripts.Clear();
    return 0;
}
