/*
 * Converts between readable times and the fractional day counts the schedule uses, reads and
 * writes whole files as raw bytes, and fills a schedule manager with entries and holidays from
 * readable text. AddItem and AddHoliday parse their times through D, so a malformed or nonexistent
 * date throws std::invalid_argument out of them; AddItem has already added its entry to the
 * manager when that happens.
 */
#include "schd_test_util.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "nd/datetime.h"

namespace schdtest {

// Only a bare date (three fields read) or a date with hours and minutes (five) is accepted; the
// time becomes a fraction of a day, e.g. "2011-06-01 08:00" adds 480 / 1440 = 0.333 to that day's
// count.
double D(const std::string& text) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &hh, &mm);
    if (n != 3 && n != 5) throw std::invalid_argument("bad time " + text);
    const auto date = nd::EncodeDate(y, m, d);
    if (!date) throw std::invalid_argument("no such day " + text);
    return *date + (hh * 60 + mm) / 1440.0;
}

// Rounding to whole minutes before splitting keeps a value just under midnight from printing as
// 23:59 of the previous day, and floor keeps the minute part from going negative before day zero.
std::string T(double t) {
    const double minutes = std::round(t * 1440.0);
    const double day = std::floor(minutes / 1440.0);
    const int rest = int(minutes - day * 1440.0);
    const auto ymd = nd::DecodeDate(day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", ymd.year, ymd.month, ymd.day, rest / 60, rest % 60);
    return buf;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

nd::TSchdItem* AddItem(nd::TNdSchdMgr& mgr, const ItemSpec& entry) {
    nd::TSchdItem* e = mgr.AddItem();
    e->Type = entry.type;
    e->tmStart = D(entry.start);
    e->tmEnd = entry.end.empty() ? 0.0 : D(entry.end);
    e->ParamX = entry.x;
    e->ParamY = entry.y;
    e->ParamW = entry.w;
    e->UseHoliday = entry.useHoliday;
    e->SetScript(nd::FromUtf8(entry.script));
    return e;
}

void AddHoliday(nd::TNdSchdMgr& mgr, const std::string& start, double days, const std::string& name) {
    mgr.Holidays.push_back(nd::THolidayItem{nd::FromUtf8(name), D(start), days});
}

}  // namespace schdtest
