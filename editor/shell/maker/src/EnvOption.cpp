/*
 * Keeps the editor's environment options and the recent-project list in memory and moves them to
 * and from the editor's INI file. Every scalar option goes through one Rw helper, so Load and Save
 * walk the same key list. The recent projects are stored as two parallel sections keyed "0", "1",
 * …, one for names and one for paths. AddRecentProject and DropRecentProject change both vectors
 * together and store the resulting count back into RecentPRJNum, which the next Save uses to
 * decide how many pairs to write.
 */
#include "nd/maker/EnvOption.h"

#include <algorithm>

#include "nd/shell/EditorIni.h"

namespace nd::maker {

namespace {

constexpr char16_t kSec[] = u"EnvOption";
constexpr char16_t kNames[] = u"RecentPRJ_Name";
constexpr char16_t kDirs[] = u"RecentPRJ_Dir";

// Called after AddRecentProject has changed the list; DropRecentProject does not call it.
void (*gRecentListener)() = nullptr;

// One routine for both directions, so the keys cannot drift apart.
struct Rw {
    IniFile& ini;
    bool read;
    // Used only when writing: once a write fails it stays false, and because each write is
    // evaluated before "&& ok", the keys after a failure are still written.
    bool ok = true;
    void Int(const char16_t* key, int32_t& v) {
        // The current value is passed as the default, so a key missing from the file keeps the
        // value that ReadWrite reset it to.
        if (read) v = ini.ReadInteger(kSec, key, v);
        else ok = ini.WriteInteger(kSec, key, v) && ok;
    }
    void Bool(const char16_t* key, bool& v) {
        if (read) v = ini.ReadBool(kSec, key, v);
        else ok = ini.WriteBool(kSec, key, v) && ok;
    }
};

}  // namespace

bool TEnvOption::ReadWrite(IniFile& ini, bool read, std::string* error) {
    // Resets first, so every key absent from the file falls back to the struct's defaults instead
    // of keeping values from an earlier load.
    if (read) *this = TEnvOption{};
    Rw rw{ini, read};
    rw.Int(u"GridSize", GridSize);
    rw.Int(u"AlignGridSize", AlignGridSize);
    rw.Int(u"GridColor", GridColor);
    rw.Int(u"PenColor", PenColor);
    rw.Int(u"FillColor", FillColor);
    rw.Int(u"PenStyle", PenStyle);
    rw.Int(u"RecentPRJNum", RecentPRJNum);
    rw.Int(u"GridType", GridType);
    rw.Bool(u"isShowGrid", isShowGrid);
    rw.Bool(u"isAlignGrid", isAlignGrid);
    rw.Bool(u"isStartEffect", isStartEffect);
    rw.Bool(u"isTrans", isTrans);
    rw.Bool(u"isKeepRatio", isKeepRatio);
    rw.Bool(u"isScaleRound", isScaleRound);
    auto& files = RecentPrjFiles();
    auto& names = RecentPrjNames();
    if (read) {
        files.clear();
        names.clear();
        // RecentPRJNum was read a few lines above, so the count stored in the file decides how
        // many pairs are loaded; a missing key yields an empty string.
        for (int i = 0; i < RecentPRJNum; ++i) {
            const UString key = FromUtf8(std::to_string(i));
            names.push_back(ini.ReadString(kNames, key, u""));
            files.push_back(ini.ReadString(kDirs, key, u""));
        }
    } else {
        // Writes no more pairs than either vector holds. Example: RecentPRJNum 12 with 9 files and
        // 9 names writes keys 0 to 8, provided kMaxRecentWritten is at least 9.
        const int n = std::min({RecentPRJNum, kMaxRecentWritten, int(files.size()), int(names.size())});
        for (int i = 0; i < n; ++i) {
            const UString key = FromUtf8(std::to_string(i));
            rw.ok = ini.WriteString(kNames, key, names[size_t(i)]) && rw.ok;
            rw.ok = ini.WriteString(kDirs, key, files[size_t(i)]) && rw.ok;
        }
    }
    // The error text is taken from the INI object's LastError.
    if (!rw.ok && error) *error = ini.LastError();
    return rw.ok;
}

void TEnvOption::Load() { ReadWrite(shell::EditorIni(), true); }
bool TEnvOption::Save(std::string* error) { return ReadWrite(shell::EditorIni(), false, error); }

TEnvOption& EnvOption() {
    static TEnvOption o;
    return o;
}
std::vector<UString>& RecentPrjFiles() {
    static std::vector<UString> v;
    return v;
}
std::vector<UString>& RecentPrjNames() {
    static std::vector<UString> v;
    return v;
}

void AddRecentProject(const UString& path, const UString& name) {
    auto& files = RecentPrjFiles();
    auto& names = RecentPrjNames();
    // Exact: on Linux two paths that differ in case are two projects.
    auto it = std::find(files.begin(), files.end(), path);
    // An existing entry with the same path is removed first, so adding it again moves it to the
    // front instead of listing it twice.
    if (it != files.end()) DropRecentProject(int(it - files.begin()));
    files.insert(files.begin(), path);
    names.insert(names.begin(), name);
    // There is no upper bound here; only Save limits the count, through kMaxRecentWritten.
    EnvOption().RecentPRJNum = int32_t(files.size());
    if (gRecentListener) gRecentListener();
}

void DropRecentProject(int i) {
    auto& files = RecentPrjFiles();
    auto& names = RecentPrjNames();
    // A negative index is ignored, and an index past the end of either vector leaves that vector
    // unchanged.
    if (i < 0) return;
    if (size_t(i) < files.size()) files.erase(files.begin() + i);
    if (size_t(i) < names.size()) names.erase(names.begin() + i);
    // Takes the shorter vector's length in case the two differ in size.
    EnvOption().RecentPRJNum = int32_t(std::min(files.size(), names.size()));
}

void SetRecentListener(void (*onChange)()) { gRecentListener = onChange; }

}  // namespace nd::maker
