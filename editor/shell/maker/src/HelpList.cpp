/*
 * Reads the help entries listed in IDATA/HelpList.INIT under the application folder and keeps only
 * those whose file exists in its Help folder. Found records whether the list file could be read at
 * all.
 */
#include "nd/maker/HelpList.h"

#include "nd/files.h"
#include "nd/ini.h"

namespace nd::maker {

HelpList ReadHelpList(const std::string& appDir) {
    HelpList r;
    const std::string path = JoinPath(appDir, "IDATA/HelpList.INIT");
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return r;
    r.Found = true;
    // name=value lines without a section: read them as one.
    IniFile ini("");
    std::string text(bytes.begin(), bytes.end());
    // A UTF-8 byte-order mark is stripped so it does not become part of the first key.
    if (text.size() >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
        text.erase(0, 3);
    // The file has no section, so a "[H]" header is prepended and its lines are read as that
    // section.
    ini.LoadFromText(u"[H]\n" + FromUtf8(text));
    // Counts from 1 and stops at the first missing or blank pair. Example: with File1, File2 and
    // File4 present, File4 is never read.
    for (int n = 1;; ++n) {
        const UString num = FromUtf8(std::to_string(n));
        const UString file = Trim(ini.ReadString(u"H", u"File" + num, u""));
        const UString name = Trim(ini.ReadString(u"H", u"Name" + num, u""));
        if (file.empty() || name.empty()) break;
        const std::string f = ToUtf8(file);
        // Names containing a separator, or equal to "..", are skipped, so every entry is a plain
        // file directly inside Help.
        if (f.find('/') != std::string::npos || f.find('\\') != std::string::npos || f == "..") continue;
        if (FileExists(JoinPath(JoinPath(appDir, "Help"), f))) r.Entries.push_back({f, name});
    }
    return r;
}

}  // namespace nd::maker
