// What the history store tests share: a project and a data folder, a clock the test
// moves, the options file, and the sqlite3 command-line program as the independent reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nd/datetime.h"
#include "nd/process/HistoryStore.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace histdb {

class FakeClock final : public nd::rt::IClock {
public:
    double ole = 46157.5;  // 15 May 2026, 12:00
    uint64_t tick = 1000;
    nd::SYSTEMTIME LocalTime() const override { return *nd::DateTimeToSystemTime(ole); }
    int64_t UnixSeconds() const override { return int64_t((ole - 25569.0) * 86400.0); }
    uint64_t TickMs() const override { return tick; }
    void Advance(uint64_t ms) {
        tick += ms;
        ole += double(ms) / 86400000.0;
    }
};

inline double Ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    nd::SYSTEMTIME st{};
    st.wYear = uint16_t(y), st.wMonth = uint16_t(mo), st.wDay = uint16_t(d);
    st.wHour = uint16_t(h), st.wMinute = uint16_t(mi), st.wSecond = uint16_t(s);
    return *nd::SystemTimeToDateTime(st);
}

class Folders {
public:
    nd::test::TempDir dir{"histdb"};
    FakeClock clock;
    std::vector<int> storageFull;
    int freeSpace = 50;

    std::string Project() const { return dir.Path() + "/prj/"; }
    std::string Data() const { return dir.Path() + "/data/"; }
    // project.ndeprj with the two option sections (attribute texts as written).
    void Options(const std::string& alarmOpt, const std::string& alarmInterval, const std::string& logOpt,
                 const std::string& logInterval) const {
        std::filesystem::create_directories(Project());
        dir.Write("prj/project.ndeprj",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_OBJ_STORE>\n"
                  "  <VarLogOpt " + logOpt + "><Store Interval=\"" + logInterval + "\"/></VarLogOpt>\n"
                  "  <AlarmOpt " + alarmOpt + "><Store Interval=\"" + alarmInterval + "\"/><EMailOpt/><SMSOpt/></AlarmOpt>\n"
                  "</XML_OBJ_STORE>\n");
    }
    nd::rt::HistoryEnv Env() {
        nd::rt::HistoryEnv e;
        e.projectDir = Project();
        e.dataDir = Data();
        e.clock = &clock;
        e.freeSpace = [this](const std::string&) { return freeSpace; };
        e.storageFull = [this](int w) { storageFull.push_back(w); };
        return e;
    }
};

// The sqlite3 program's answer to one statement, rows as "a|b" lines.
inline std::string Cli(const std::string& file, const std::string& sql) {
    const nd::test::RunResult r = nd::test::RunChild({"/usr/bin/sqlite3", file, sql});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

inline int CliCount(const std::string& file, const std::string& table, const std::string& where = "1") {
    return std::stoi(Cli(file, "select count(*) from " + table + " where " + where + ";"));
}

}  // namespace histdb
