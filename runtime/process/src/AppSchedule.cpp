/*
 * Runs today's schedule occurrences, read from a dynamically loaded schedule library, and logs
 * each run in AppSchedule.log so that a restart on the same day skips what already ran. Load
 * clears state, opens the log, binds the library, then enumerates local midnight to midnight
 * through Collect. Collect has no context argument, so it appends to the items_ of the instance
 * held in gCollecting. Items are then sorted by time, and RunDueItems pops those whose time has
 * come, calls run_ for each script and appends a log line. The log is written through
 * CAppSchedule's own Open, ReadString and WriteUnicode members.
 */
#include "nd/process/AppSchedule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/numtext.h"

namespace nd::rt {

namespace {

CAppSchedule* gCollecting = nullptr;  // the enumeration callback has no context argument

// Value of one hex digit, or -1 for any other character.
int Hex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

UString Today(const SYSTEMTIME& st) { return CrtFormat(u"%d-%02d-%02d", st.wYear, st.wMonth, st.wDay); }

}  // namespace

UString ScheduleGuidText(const TNdGuid& g) {
    // Writes the 38-character braced form that ParseScheduleGuid reads back, which is also the
    // prefix of each log line.
    return CrtFormat(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                     g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

bool ParseScheduleGuid(UStringView t, TNdGuid& g) {
    // Requires braces at both ends, dashes at offsets 9, 14, 19 and 24, and 32 hex digits; Data1
    // to Data3 are assembled big-endian, so "{00000001-..." gives Data1 = 1.
    if (t.size() != 38 || t[0] != u'{' || t[37] != u'}') return false;
    uint8_t b[16];
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (t[at] != u'-') return false;
            ++at;
        }
        const int hi = Hex(t[at]), lo = Hex(t[at + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = uint8_t(hi * 16 + lo);
        at += 2;
    }
    g.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    g.Data2 = uint16_t(b[4] << 8 | b[5]);
    g.Data3 = uint16_t(b[6] << 8 | b[7]);
    std::copy(b + 8, b + 16, g.Data4);
    return true;
}

CAppSchedule::CAppSchedule(std::string projectDir, std::string libraryPath, const IClock& clock, RunScript run)
    : dir_(std::move(projectDir)), libPath_(std::move(libraryPath)), clock_(clock), run_(std::move(run)) {}

CAppSchedule::~CAppSchedule() {
    Clear();
    if (lib_) dlclose(lib_);
}

bool CAppSchedule::Bind() {
    // The library is opened once; later calls only report whether all three functions were found.
    if (lib_) return create_ && close_ && enum_;
    lib_ = dlopen(libPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return false;
    // Functions are found by ordinal through the exported name table, which ends at an entry with
    // a null name; without the table all three stay null.
    const auto* table = static_cast<const TNdOrdinalEntry*>(dlsym(lib_, "NdOrdinalTable"));
    auto byOrdinal = [&](int ordinal) -> void* {
        for (const TNdOrdinalEntry* e = table; e && e->name; ++e)
            if (e->ordinal == ordinal) return dlsym(lib_, e->name);
        return nullptr;
    };
    create_ = reinterpret_cast<decltype(create_)>(byOrdinal(1));
    close_ = reinterpret_cast<decltype(close_)>(byOrdinal(2));
    enum_ = reinterpret_cast<decltype(enum_)>(byOrdinal(3));
    return create_ && close_ && enum_;
}

void CAppSchedule::Clear() {
    Close();
    logOpen_ = false;
    items_.clear();
    ran_.clear();
}

// The first log line is a date; when it equals today, the earlier entries fill ran_ and writing
// resumes at the end. Otherwise the file is deleted and recreated holding only today's date.
void CAppSchedule::OpenLog() {
    const UString today = Today(clock_.LocalTime());
    const std::string path = ResolveForCreate(dir_ + "AppSchedule.log");
    if (Open(path, modeReadWrite | modeNoTruncate)) {
        UString first;
        if (ReadString(first) && first == today) {
            UString line;
            while (ReadString(line)) {
                // "{GUID} time": one occurrence; a GUID alone: the item's every occurrence.
                const UString guid = line.substr(0, std::min<size_t>(38, line.size()));
                Ran r{};
                if (!ParseScheduleGuid(guid, r.guid)) continue;
                // Text from offset 39, after the GUID and one space, is the time; with no readable
                // time the entry counts as whole.
                const auto t = line.size() > 39 ? TextToFloat(UStringView(line).substr(39)) : std::nullopt;
                r.whole = !t;
                r.time = t.value_or(0);
                ran_.push_back(r);
            }
            SeekTo(0, SEEK_END);
            logOpen_ = true;
            return;
        }
        Close();
    }
    std::remove(path.c_str());
    if (Open(path, modeReadWrite | modeCreate)) logOpen_ = WriteUnicode(today + u"\n");
}

// Matches an equal GUID that is either whole or has a time within 1e-6 of the given one.
bool CAppSchedule::AlreadyRan(const TNdGuid& g, double time) const {
    for (const Ran& r : ran_)
        if (std::memcmp(&r.guid, &g, sizeof g) == 0 && (r.whole || std::fabs(r.time - time) < 1e-6)) return true;
    return false;
}

void CAppSchedule::Collect(int32_t, double time, const char16_t* script, const TSchdItemRec* item) {
    CAppSchedule* self = gCollecting;
    if (!self || !item) return;
    TNdGuid guid;
    // Fields are copied out of the record by byte offset, 40 for the GUID and 36 for delay, with
    // memcpy, so no alignment is assumed.
    std::memcpy(&guid, reinterpret_cast<const uint8_t*>(item) + 40, sizeof guid);
    int32_t delay;
    std::memcpy(&delay, reinterpret_cast<const uint8_t*>(item) + 36, 4);
    if (self->AlreadyRan(guid, time)) return;
    // Occurrences already past are dropped unless delay is nonzero; those kept run on the first
    // RunDueItems call.
    if (time <= self->now_ && delay == 0) return;
    auto it = std::make_unique<CScheduleItem>();
    it->guid = guid;
    it->time = time;
    UString name;
    // Splits the script text at CR and LF and drops empty pieces, so "A\r\n\r\nB" gives A and B.
    for (const char16_t* p = script ? script : u""; ; ++p) {
        if (*p == 0 || *p == u'\r' || *p == u'\n') {
            if (!name.empty()) it->scripts.push_back(std::move(name));
            name.clear();
            if (!*p) break;
        } else {
            name += *p;
        }
    }
    self->items_.push_back(std::move(it));
}

int CAppSchedule::Load() {
    Clear();
    OpenLog();
    if (!Bind()) return 0;
    const std::string schd = dir_ + "AppSchedule.schd";
    const UString path = FromUtf8(ResolveExisting(schd).value_or(schd));
    NDSCHD_HANDLE h = create_(path.c_str());
    if (!h) return 0;
    SYSTEMTIME st = clock_.LocalTime();
    // now_ must be set before enum_, since Collect compares against it.
    now_ = SystemTimeToDateTime(st).value_or(0);
    // Zeroing the time of day gives local midnight, so the window covers today.
    st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    const double from = SystemTimeToDateTime(st).value_or(0);
    gCollecting = this;
    enum_(h, from, from + 1.0, &CAppSchedule::Collect);
    gCollecting = nullptr;
    // stable_sort keeps enumeration order among equal times.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->time < b->time; });
    close_(h);
    return 0;
}

void CAppSchedule::RunDueItems(double now) {
    // Items are sorted, so the loop stops at the first one not yet due.
    while (!items_.empty() && items_.front()->time <= now) {
        const std::unique_ptr<CScheduleItem> it = std::move(items_.front());
        items_.erase(items_.begin());
        const UString line = ScheduleGuidText(it->guid) + u" " + CrtFormat(u"%.9f", it->time) + u"\n";
        for (const UString& name : it->scripts) {
            if (run_) run_(name);
            // The same GUID-and-time line is written once for each script of the item.
            if (logOpen_) WriteUnicode(line);
        }
    }
}

}  // namespace nd::rt
