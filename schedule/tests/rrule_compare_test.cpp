// Random daily, weekly, monthly and yearly entries over decades, compared with
// python3-dateutil's rrule (Debian's /usr/bin/python3), holidays as exclusions.
//
// Deliberate differences from a plain rrule, expressed in the oracle's mapping:
// - Occurrences come entry by entry and, for weekly entries, weekday by weekday;
//   they are not sorted, so both lists are sorted before comparing.
// - Weekly entries count their weeks from the start's own weekday (wkst = that day).
// - Monthly and yearly entries count from the start's month (year): the start is
//   aligned to the rule's day and month in that month (year), which may lie before the
//   stored start; rrule starts at the first of that month (1 January of that year).
// - Monthly by day 29 to 31 falls on the last day of a month that lacks the day.
// - Entries by day kind (types 4 and 6) fall at 00:00 whatever the start's time.
// - Holidays drop occurrences of types 1, 2, 3 and 5 only; with types 4 and 6 they
//   change which day is a workday or rest day, which rrule cannot say, so the random
//   entries combine holidays with those types only for the weekday kinds, where
//   holidays play no part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "nd/datetime.h"
#include "nd/test/child.h"
#include "schd_test_util.h"

using namespace schdtest;
using namespace std::chrono_literals;

namespace {

std::string Iso(double t) {
    std::string s = T(t);
    s[10] = 'T';
    return s;
}

struct Case {
    nd::TSchdItem item;
    double from, to;
};

TEST(RruleComparison, RandomEntriesOverDecades) {
    const char* src = std::getenv("ND_SOURCE_DIR");
    const std::string oracle = src ? std::string(src) + "/schedule/tests/rrule_oracle.py"
                                   : std::string(ND_SCHEDULE_TEST_DIR) + "/rrule_oracle.py";
    std::mt19937 rng(20110601);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double first = D("1995-01-01"), last = D("2040-01-01");

    nd::TNdSchdMgr holidays;
    for (int i = 0; i < 60; ++i)
        holidays.Holidays.push_back({u"h", first + uniform(0, int(last - first)), double(uniform(1, 10))});

    std::vector<Case> cases;
    for (int n = 0; n < 240; ++n) {
        nd::TSchdItem e;
        e.Type = 1 + n % 6;
        e.tmStart = first + uniform(0, 30 * 365) + uniform(0, 1439) / 1440.0;
        if (uniform(0, 9) < 3) e.tmEnd = e.tmStart + uniform(0, 3650) + uniform(0, 1439) / 1440.0;
        const bool small = uniform(0, 9) < 8;
        switch (e.Type) {
            case 1:
                e.ParamX = small ? uniform(1, 10) : uniform(11, 999);
                break;
            case 2:
                e.ParamX = small ? uniform(1, 4) : uniform(5, 999);
                e.ParamY = uniform(0, 127);
                break;
            case 3:
                e.ParamX = small ? uniform(1, 12) : uniform(13, 99);
                e.ParamY = uniform(1, 31);
                break;
            case 4:
                e.ParamX = small ? uniform(1, 12) : uniform(13, 99);
                e.ParamY = uniform(0, 4);
                e.ParamW = uniform(0, 8);
                break;
            case 5:
                e.ParamX = uniform(1, 12);
                e.ParamY = uniform(1, nd::DaysInMonth(2000, e.ParamX));
                break;
            case 6:
                e.ParamX = uniform(1, 12);
                e.ParamY = uniform(0, 4);
                e.ParamW = uniform(0, 8);
                break;
        }
        const bool holidaysApply = (e.Type != 4 && e.Type != 6) || e.ParamW <= 6;
        e.UseHoliday = holidaysApply && uniform(0, 1);
        // The whole span, and windows of a day to a few years starting at midnight.
        cases.push_back({e, first, last});
        for (int k = 0; k < 3; ++k) {
            const double from = first + uniform(0, int(last - first));
            cases.push_back({e, from, from + uniform(1, 1200)});
        }
    }

    TempDir dir;
    {
        std::ofstream in(dir.File("in.txt"));
        for (const auto& h : holidays.Holidays) in << "H " << T(h.tmStart).substr(0, 10) << " " << h.tmLen << "\n";
        for (const auto& c : cases) {
            const auto& e = c.item;
            in << "E " << e.Type << " " << Iso(e.tmStart) << " " << (e.tmEnd ? Iso(e.tmEnd) : "-") << " " << e.ParamX
               << " " << e.ParamY << " " << e.ParamW << " " << e.UseHoliday << " " << Iso(c.from) << " " << Iso(c.to)
               << "\n";
        }
    }
    const nd::test::RunResult oracleRun =
        nd::test::RunChild({"/usr/bin/python3", oracle, dir.File("in.txt"), dir.File("out.txt")}, {}, 600s);
    ASSERT_EQ(oracleRun.status, 0) << oracle << oracleRun.err;

    std::vector<std::vector<std::string>> expected;
    {
        std::ifstream out(dir.File("out.txt"));
        std::string line;
        while (std::getline(out, line)) {
            if (line.empty()) continue;
            if (line[0] == 'E')
                expected.emplace_back();
            else
                expected.back().push_back(line);
        }
    }
    ASSERT_EQ(expected.size(), cases.size());

    size_t total = 0, failures = 0;
    for (size_t i = 0; i < cases.size() && failures < 10; ++i) {
        nd::TNdSchdMgr mgr;
        mgr.Holidays = holidays.Holidays;
        mgr.Items.push_back(std::make_unique<nd::TSchdItem>(cases[i].item));
        std::vector<std::string> got;
        mgr.EnumItem(cases[i].from, cases[i].to,
                     [&](int32_t, double t, const char16_t*, nd::TSchdItem*) { got.push_back(T(t)); });
        std::sort(got.begin(), got.end());
        total += got.size();
        if (got != expected[i]) {
            ++failures;
            const auto& e = cases[i].item;
            ADD_FAILURE() << "case " << i << ": type " << e.Type << " start " << T(e.tmStart) << " end "
                          << (e.tmEnd ? T(e.tmEnd) : "-") << " X " << e.ParamX << " Y " << e.ParamY << " W " << e.ParamW
                          << " holidays " << e.UseHoliday << " window " << T(cases[i].from) << " .. " << T(cases[i].to)
                          << ": " << got.size() << " occurrences, rrule " << expected[i].size()
                          << (got.empty() ? "" : ", first " + got.front())
                          << (expected[i].empty() ? "" : ", rrule first " + expected[i].front());
        }
    }
    EXPECT_GT(total, 10000u);
}

}  // namespace
