// The alarm files as the runtime reads them, the first byte picking the reader: Alarm.Dat
// (0), AlmGroup.dat (1) or AlarmSend.xml (2). Any bytes give a tree whose every group hangs
// on the root, and rules within their widths.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nd/process/AlarmEngine.h"

namespace {

const std::string& Folder() {
    static const std::string dir = [] {
        char t[] = "/tmp/nd_fuzz_alarms_XXXXXX";
        if (!mkdtemp(t)) std::abort();
        return std::string(t) + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int nd_fuzz_rt_alarms(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t which = data[0] % 3;
    ++data, --size;
    nd::rt::CRealDB db;
    nd::rt::CAlarmGroupTree groups;
    nd::rt::CAlarmEngine engine(db, groups);
    if (which == 0) {
        const int r = engine.LoadFromBytes(std::vector<uint8_t>(data, data + size));
        if (r != 0 && r != 13) std::abort();
        if (r == 13 && db.GetAlarmCount() != 0) std::abort();
    } else if (which == 1) {
        const std::string path = Folder() + "AlmGroup.dat";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        const int r = groups.Load(Folder());
        if (r != 0 && r != 6002) std::abort();
        for (int n = 0; n < groups.Size(); ++n) {
            if (!groups.Find(n)) continue;
            if (groups.Contains(0, n) != 1 || groups.FindByName(groups.Name(n)) > n) std::abort();
        }
    } else {
        engine.Sending().LoadFromBuffer(data, size);
        for (const nd::rt::AlarmSendRule& r : engine.Sending().Rules()) {
            if (r.device.size() > 31 || r.target.size() > 15 || r.group > 0) std::abort();
            for (const nd::UString& p : r.prompts)
                if (p.size() > 31) std::abort();
        }
    }
    return 0;
}
