/*
 * Runs the shell's startup lookups: clock readings, trace-level and integer parsing, finding the
 * project folder from the settings file, and reading run options and auto-open pictures from the
 * project XML. LocateProject fills all three folder paths before it checks anything, and reports
 * problems through the message interface. The XML readers go through IntAttr, which falls back to
 * a default when an attribute is missing or empty.
 */
#include "nd/runtime/Startup.h"

#include <time.h>

#include "nd/appfiles.h"
#include "nd/files.h"
#include "nd/ini.h"
#include "nd/numtext.h"
#include "nd/xml.h"

namespace nd::rt {

const char16_t* const kAppCaption = u"Nordalune";
const char16_t* const kAppSource = u"Nordalune";

SYSTEMTIME SystemClock::LocalTime() const { return LocalSystemTime(); }
int64_t SystemClock::UnixSeconds() const { return int64_t(::time(nullptr)); }
// Uses the monotonic clock, so the value does not follow wall-clock changes; 3 s and 250,000,000
// ns give 3250 ms.
uint64_t SystemClock::TickMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Only leading blanks are trimmed, and the rest must equal a name ignoring case, which yields its
// index 0 to 6. For example, "  INFOWARN" gives 4, while anything else, including a name with
// trailing text, gives 3.
int ReadTraceLevel(UStringView commandLine) {
    static const char16_t* const kNames[] = {u"infoFullDebug", u"infoExtDebug", u"infoDebug", u"infoHint",
                                             u"infoWarn",      u"infoError",    u"infoSys"};
    const UString line = TrimLeft(commandLine);
    for (int i = 0; i < 7; ++i)
        if (EqualsNoCase(line, kNames[i])) return i;
    return 3;
}

// Skips leading whitespace (space and codes 9 to 13), takes an optional sign, then reads digits up
// to the first non-digit; no digits gives 0. Once the value passes 2147483647 it is held at
// 2147483648, so "-9999999999" gives -2147483648 and "9999999999" gives 2147483647.
int WToI(UStringView s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= 9 && s[i] <= 13))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = v * 10 + (s[i] - u'0');
        if (v > 0x7FFFFFFFLL) v = 0x80000000LL;  // saturate; the sign below keeps it in range
    }
    if (neg) return int(-v);
    return int(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
}

namespace {

// Drops trailing slashes and spaces, so "proj/ /" becomes "proj".
std::string StripFolderEnd(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

// Without a settings file the folder is Runtime beside the program. Otherwise [Project] Dir, cut
// to 256 characters, is taken relative to the program folder unless it starts with '/'. The data
// folder is RuntimeData next to the project folder. For example, program /opt/nd/rt with Dir
// "proj/" gives project /opt/nd/proj/ and data /opt/nd/RuntimeData/.
bool LocateProject(const std::string& programPath, const ResLibrary& res, IRtMessages& ui, RtFolders& out) {
    const std::string programDir = ExtractFileDir(NormalizeSeparators(programPath)) + "/";
    const std::string settings = SettingsFilePath(programPath);
    std::string folder;
    if (!FileExists(settings)) {
        folder = programDir + "Runtime";
    } else {
        IniFile ini(settings);
        UString dir = ini.ReadString(u"Project", u"Dir", u"");
        if (dir.size() > 256) dir.resize(256);
        folder = NormalizeSeparators(ToUtf8(dir));
        // The emptiness test uses the stripped text, so a Dir made only of slashes or spaces is
        // not prefixed, ends up empty and leads to message 40.
        if (!StripFolderEnd(folder).empty() && folder[0] != '/') folder = programDir + folder;
    }
    folder = StripFolderEnd(folder);
    const bool empty = folder.empty();
    // The editor may spell the folder in another case than the disk does.
    if (!empty) folder = ResolveExisting(folder).value_or(folder);
    out.program = programDir;
    out.project = folder + "/";
    const std::string parent = ExtractFileDir(folder);
    out.data = ResolveExisting(parent + "/RuntimeData").value_or(parent + "/RuntimeData") + "/";
    // The messages are 40 for no folder, 41 without an icon for a folder that is not on disk, and
    // 42 when project.ndeprj or vardb.dat is missing.
    if (empty) {
        ui.Message(kAppCaption, res.String(40), BoxIcon::Error);
        return false;
    }
    const UString shown = FromUtf8(out.project);
    if (!FolderExists(folder)) {
        ui.Message(kAppCaption, CrtFormat(res.String(41).c_str(), shown.c_str()), BoxIcon::None);
        return false;
    }
    if (!FileExists(out.project + "project.ndeprj") || !FileExists(out.project + "vardb.dat")) {
        ui.Message(kAppCaption, CrtFormat(res.String(42).c_str(), shown.c_str()), BoxIcon::Error);
        return false;
    }
    return true;
}

namespace {

// Any non-empty text goes through WToI, so "abc" gives 0, not def.
int IntAttr(const xml::Element& e, UStringView name, int def) {
    const auto v = e.Attr(name);
    return v && !v->empty() ? WToI(*v) : def;
}

}  // namespace

// Returns false only when the file cannot be found or loaded. Screen size comes from the root's
// first child whatever its name, and the rest from RunTimeOpt and MultiLangOpt, with TimeBase
// defaulting to 500.
bool ReadRtOptions(const std::string& projectFile, RtOptions& out) {
    const auto path = ResolveExisting(projectFile);
    xml::Document doc;
    if (!path || !doc.Load(*path)) return false;
    const xml::Element root = doc.Root();
    const xml::Element first = root.FirstChild();
    out.ScrWidth = IntAttr(first, u"ScrWidth", 0);
    out.ScrHeight = IntAttr(first, u"ScrHeight", 0);
    const xml::Element rt = root.FirstChild(u"RunTimeOpt");
    out.TimeBase = IntAttr(rt, u"TimeBase", 500);
    out.Title = rt.AttrOr(u"Title", u"");
    out.UseSound = IntAttr(rt, u"UseSound", 0) != 0;
    out.UseIntKeyBoard = IntAttr(rt, u"UseIntKeyBoard", 0) != 0;
    out.UseInfoLog = IntAttr(rt, u"UseInfoLog", 0) != 0;
    out.ForbidExitRuntime = IntAttr(rt, u"ForbidExitRuntime", 0) != 0;
    out.ForbidTaskSwitch = IntAttr(rt, u"ForbidTaskSwitch", 0) != 0;
    out.RunDefLang = IntAttr(root.FirstChild(u"MultiLangOpt"), u"RunDefLang", 0);
    return true;
}

// Looks for Pic0, Pic1 and so on below PicCount, in document order, passing over other siblings.
// The search only moves forward and stops at the first index it cannot find. Only RunAutoOpen
// exactly "1" counts, so "true" does not.
std::vector<UString> ReadStartPictures(const std::string& projectFile) {
    std::vector<UString> names;
    const auto path = ResolveExisting(projectFile);
    xml::Document doc;
    if (!path || !doc.Load(*path)) return names;
    const xml::Element mgr = doc.Root().FirstChild(u"PicMgr");
    const int count = IntAttr(mgr, u"PicCount", 0);
    xml::Element at = mgr.FirstChild();
    for (int i = 0; i < count && at; ++i) {
        const UString want = CrtFormat(u"Pic%d", i);
        while (at && at.Name() != want) at = at.NextSibling();
        if (!at) break;
        if (at.AttrOr(u"RunAutoOpen", u"") == u"1") names.push_back(at.AttrOr(u"Name", u""));
        at = at.NextSibling();
    }
    return names;
}

}  // namespace nd::rt
