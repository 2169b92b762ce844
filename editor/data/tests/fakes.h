// Recording stand-ins for the dictionary's neighbours, and a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nd/DataServices.h"
#include <gtest/gtest.h>

#include "nd/GroupMgr.h"
#include "nd/files.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

namespace fake {

using nd::UString;

// Every call of every fake lands in one log, in order.
struct Log {
    // One list shared by every object given the same Log. Tests compare the whole sequence or only
    // its last entry, so the order of entries matters.
    std::vector<std::string> calls;
    void Add(const std::string& s) { calls.push_back(s); }
};

// Short form for the UTF-8 text that goes into log entries and failure messages.
inline std::string U8(const UString& s) { return nd::ToUtf8(s); }

// withAlarm is the set of variable names for which HasAlarm answers true. Tests fill it directly.
struct Alarms : nd::IAlarmService {
    explicit Alarms(Log& l) : log(l) {}
    Log& log;
    std::set<UString> withAlarm;
    bool HasAlarm(const UString& n) override { return withAlarm.count(n) > 0; }
    void RenameVar(const UString& o, const UString& n) override {
        log.Add("alarm.rename " + U8(o) + "->" + U8(n));
        // erase returns how many names it removed. So the new name is added only when the old name
        // had an alarm: renaming a name without an alarm leaves the set as it was.
        if (withAlarm.erase(o)) withAlarm.insert(n);
    }
    void DeleteAlarm(const UString& n) override { log.Add("alarm.delete " + U8(n)); withAlarm.erase(n); }
    void FillGrid() override { log.Add("alarm.fill"); }
    void Save() override { log.Add("alarm.save"); }
    void ReplaceGroup(const UString& o, const UString& n) override {
        log.Add("alarm.group " + U8(o) + "->" + U8(n));
    }
};

// items maps an IO id to its linked variable name. std::map keeps ids in ascending order, so
// FindByVarName returns the lowest id linked to a name, or -1 when none is.
struct IO : nd::IIOLinks {
    explicit IO(Log& l) : log(l) {}
    Log& log;
    std::map<int, UString> items;   // id -> linked variable name
    int FindByVarName(const UString& n) override {
        for (auto& [id, name] : items)
            if (name == n) return id;
        return -1;
    }
    void LinkDictVar(int id, const UString& n) override {
        log.Add("io.link " + std::to_string(id) + " " + U8(n));
        // Creates the entry or overwrites it. A later FindByVarName of the old name then no longer
        // finds this id.
        items[id] = n;
    }
    void SetModified() override { log.Add("io.modified"); }
    void RepaintGrid() override { log.Add("io.repaint"); }
};

struct View : nd::IDictView {
    explicit View(Log& l) : log(l) {}
    Log& log;
    UString filter;
    UString caption;
    void RefreshGrid() override { log.Add("view.refresh"); }
    // Records nothing, so InvalidateGrid calls never show up in the log.
    void InvalidateGrid() override {}
    void SetPageCaption(const UString& c) override { caption = c; log.Add("view.caption " + U8(c)); }
    // Tests write filter directly to set a group filter, then read it back to see what rename and
    // delete did to it.
    UString GroupFilter() const override { return filter; }
    void SetGroupFilter(const UString& f) override { filter = f; }
};

struct Settings : nd::IDataSettings {
    UString text;
    UString MaxSysVarText() const override { return text; }
};

struct Names : nd::IPrjNames {
    std::set<UString> taken;
    // Answers 1 for an empty name or a name in taken, and 0 otherwise.
    int CheckPrjName(const UString& n) override { return n.empty() || taken.count(n) ? 1 : 0; }
    UString MakeUniqueName(const UString& n) override {
        UString c = n;
        while (taken.count(c)) c += u"1";
        return c;
    }
};

// Ids from 1 in registration order; an equal text gets its earlier id.
struct Lang : nd::ILanguageTable {
    std::vector<UString> texts;
    // The second argument is ignored. An empty text always gets 0 and is never stored, so ids stay
    // dense from 1.
    int32_t RegisterString(const UString& t, const UString&) override {
        if (t.empty()) return 0;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == t) return int32_t(i + 1);
        texts.push_back(t);
        return int32_t(texts.size());
    }
    // Id 0 and ids past the end answer an empty text.
    UString Text(uint32_t id) const { return id >= 1 && id <= texts.size() ? texts[id - 1] : UString(); }
};

struct Msgs : nd::ICompileMsgs {
    std::vector<nd::TCompileMsg> all;
    void AddCompileMsg(const nd::TCompileMsg& m) override { all.push_back(m); }
    // Counts the messages whose level equals the argument exactly.
    int Count(int level) const {
        int n = 0;
        for (auto& m : all) n += m.level == level;
        return n;
    }
};

// Catches what the managers report instead of showing it.
struct Reports {
    std::vector<std::pair<nd::ReportKind, UString>> got;
    nd::ReportSink old;
    // The constructor installs a sink that appends each report and keeps the previous sink. The
    // destructor puts the previous sink back, so reports are caught only while this object lives.
    Reports() { old = nd::SetReportSink([this](nd::ReportKind k, const UString& t) { got.emplace_back(k, t); }); }
    ~Reports() { nd::SetReportSink(old); }
    size_t Count(nd::ReportKind k) const {
        size_t n = 0;
        for (auto& g : got) n += g.first == k;
        return n;
    }
};

using nd::test::TempDir;

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> b;
    // A read failure is recorded as a non-fatal test failure and returns an empty vector. Any
    // comparison against that vector then fails as well.
    if (!nd::ReadWholeFile(path, b)) ADD_FAILURE() << "cannot read " << path;
    return b;
}

// The path is joined by string literal concatenation, so ND_DATA_GOLDEN_DIR must expand to a
// string literal.
inline std::string Golden(const std::string& name) { return std::string(ND_DATA_GOLDEN_DIR "/") + name; }

}  // namespace fake
