#include "nd/alarms/RecpFiles.h"

#include <vector>

#include "nd/files.h"

namespace nd::alarms {

bool IsSafeFileName(UStringView name) {
    if (name.empty() || name == u"." || name.find(u"..") != UStringView::npos) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || UStringView(u"\\/<>:\"|?*").find(c) != UStringView::npos) return false;
    // Blanks or dots at the end vanish from file names on some systems, so another name
    // would be written than the one kept.
    return name.back() != u' ' && name.back() != u'.';
}

std::string CopyAside(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return {};
    for (int i = 0; i < 1000; ++i) {
        const std::string aside = path + ".bad" + (i ? std::to_string(i) : std::string());
        if (FileExists(aside)) continue;
        return WriteWholeFile(ResolveForCreate(aside), bytes) ? aside : std::string();
    }
    return {};
}

}  // namespace nd::alarms
