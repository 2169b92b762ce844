// Helpers shared by the schedule tests: readable times, files, entries.
#pragma once

#include <string>
#include <vector>

#include "nd/schedule/SchdMgr.h"
#include "nd/test/tempdir.h"

namespace schdtest {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" as a day count.
double D(const std::string& text);
// A day count as "YYYY-MM-DD HH:MM" (rounded to the minute).
std::string T(double t);

using nd::test::TempDir;

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// An entry of the given rule, start and parameters.
struct ItemSpec {
    int type;
    std::string start;
    std::string end;  // "" for none
    int x = 0, y = 0, w = 0;
    int useHoliday = 0;
    std::string script = "";
};
nd::TSchdItem* AddItem(nd::TNdSchdMgr& mgr, const ItemSpec& entry);
void AddHoliday(nd::TNdSchdMgr& mgr, const std::string& start, double days, const std::string& name = "h");

}  // namespace schdtest
