// The schedule library as its callers load it: dlopen, bound through the ordinal
// table like the runtime or by name like the editor, both builds side by side.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "NdSchdEx.h"
#include "nd/ObjArFactory.h"
#include "nd/bstr.h"
#include "nd/numtext.h"
#include "nd/datetime.h"
#include "nd/process.h"
#include "nd/test/child.h"
#include "schd_test_util.h"

using namespace schdtest;

namespace {

using CreateFn = NDSCHD_HANDLE (*)(const char16_t*);
using CloseFn = void (*)(NDSCHD_HANDLE);
using EnumFn = void (*)(NDSCHD_HANDLE, double, double, NdSchdEnumProc);
using CompileFn = char16_t* (*)(NDSCHD_HANDLE);
using ChangePassFn = int32_t (*)(NDSCHD_HANDLE, double, const char16_t*);

// ND_BIN_DIR, when set, overrides the build-time default ND_SCHEDULE_BIN_DIR.
std::string BinDir() {
    const char* dir = std::getenv("ND_BIN_DIR");
    return dir ? dir : ND_SCHEDULE_BIN_DIR;
}

// The desktop build sits directly in the bin folder and the compact build in its compact
// subfolder, under the same file name.
std::string DesktopPath() { return BinDir() + "/libNdSchdEx.so"; }
std::string CompactPath() { return BinDir() + "/compact/libNdSchdEx.so"; }

// One loaded build, its enumeration entry points bound by ordinal.
class Library {
public:
    // RTLD_NOW resolves every symbol at load, so a build with an unresolved symbol fails here with
    // the dlerror text. RTLD_LOCAL keeps the two builds, which export the same names, from binding
    // to each other's symbols. The create and close ordinals are passed in because the builds
    // number them differently; enumeration is ordinal 3 in both.
    Library(const std::string& path, int createOrdinal, int closeOrdinal) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(dlerror());
        table_ = static_cast<const TNdOrdinalEntry*>(dlsym(handle_, "NdOrdinalTable"));
        create = reinterpret_cast<CreateFn>(ByOrdinal(createOrdinal));
        close = reinterpret_cast<CloseFn>(ByOrdinal(closeOrdinal));
        enumerate = reinterpret_cast<EnumFn>(ByOrdinal(3));
    }
    // Unloads the build when the fixture or object is destroyed.
    ~Library() { dlclose(handle_); }
    // Walks the table up to the entry with a null name, which ends it, and resolves the matching
    // entry's name with dlsym. Returns null for an unknown ordinal or when NdOrdinalTable was not
    // found.
    void* ByOrdinal(int ordinal) const {
        for (const TNdOrdinalEntry* e = table_; e && e->name; ++e)
            if (e->ordinal == ordinal) return dlsym(handle_, e->name);
        return nullptr;
    }
    // Looks the symbol up by exported name; null if the build does not export it.
    void* ByName(const char* name) const { return dlsym(handle_, name); }
    const TNdOrdinalEntry* table() const { return table_; }

    // Bound once in the constructor; each is null if its ordinal is not in the table.
    CreateFn create;
    CloseFn close;
    EnumFn enumerate;

private:
    void* handle_;
    const TNdOrdinalEntry* table_;
};

// What the callback saw, read from the record the way the runtime reads it.
struct Seen {
    // One callback call: the position index, the occurrence time as text, the script argument, and
    // fields copied from the record at fixed byte offsets.
    int32_t index;
    std::string time;
    std::u16string script;
    int32_t delayExec;
    std::u16string guid;
    // True when the record's own script pointer is null, whatever the script argument holds.
    bool scriptPointerNull;
    int32_t day;  // ParamY
};
// The enumeration callback takes no user pointer, so Enumerate points this at its vector for the
// duration of one call.
std::vector<Seen>* g_seen = nullptr;

// extern "C" to match the callback type. The record is read by byte offset: the 4-byte DelayExec
// at 36, the 16-byte GUID at 40, the script pointer at 56 and ParamY at 24. Each is copied with
// memcpy, so no alignment is assumed. When the record's pointer is set, its text must equal the
// script argument.
extern "C" void Collect(int32_t index, double time, const char16_t* script, const TSchdItemRec* item) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(item);
    Seen s{index, T(time), script, 0, {}, false, 0};
    std::memcpy(&s.delayExec, bytes + 36, 4);
    TNdGuid g;
    std::memcpy(&g, bytes + 40, 16);
    s.guid = nd::GuidToText(g);
    const char16_t* p;
    std::memcpy(&p, bytes + 56, sizeof p);
    s.scriptPointerNull = p == nullptr;
    if (p) {
        EXPECT_EQ(std::u16string(p), std::u16string(script));
    }
    std::memcpy(&s.day, bytes + 24, 4);
    g_seen->push_back(s);
}

// The callback runs within lib.enumerate, so the vector is complete when it returns, and g_seen is
// cleared afterwards. The from and to dates are given as text and converted with D.
std::vector<Seen> Enumerate(const Library& lib, NDSCHD_HANDLE h, const std::string& from, const std::string& to) {
    std::vector<Seen> seen;
    g_seen = &seen;
    lib.enumerate(h, D(from), D(to), Collect);
    g_seen = nullptr;
    return seen;
}

// Only the occurrence times, so a whole enumeration can be compared at once.
std::vector<std::string> Times(const std::vector<Seen>& seen) {
    std::vector<std::string> t;
    for (const auto& s : seen) t.push_back(s.time);
    return t;
}

// Each test loads both builds afresh: desktop binds create and close by ordinals 1 and 2, compact
// by 2 and 1. Compile and change-password are bound by name from the desktop build only, since
// compact exports neither. Members initialize in declaration order, so desktop comes before the
// functions taken from it and dir before path.
class LibraryTest : public ::testing::Test {
protected:
    Library desktop{DesktopPath(), 1, 2};
    Library compact{CompactPath(), 2, 1};
    CompileFn compile = reinterpret_cast<CompileFn>(desktop.ByName("NdSchdCompile"));
    ChangePassFn changePass = reinterpret_cast<ChangePassFn>(desktop.ByName("NdSchdChangePass"));
    TempDir dir;
    nd::UString path = dir.UFile("AppSchedule.schd");
};

// Runs nm -D --defined-only on the library and keeps the third field of each line that has
// address, kind and name. If nm cannot be found, the set is empty and the comparison in the test
// fails.
std::set<std::string> DefinedDynamicSymbols(const std::string& lib) {
    std::set<std::string> names;
    const auto nm = nd::FindProgram("nm");
    if (!nm) return names;
    std::istringstream out(nd::test::RunChild({*nm, "-D", "--defined-only", lib}).out);
    std::string line;
    while (std::getline(out, line)) {
        char addr[64], kind[8], name[256];
        if (std::sscanf(line.c_str(), "%63s %7s %255s", addr, kind, name) == 3) names.insert(name);
    }
    return names;
}

// Each build exports exactly its interface names and the ordinal table, nothing more: six for
// desktop, four for compact.
TEST(LibraryExports, OnlyTheInterface) {
    EXPECT_EQ(DefinedDynamicSymbols(DesktopPath()),
              (std::set<std::string>{"NdSchdCreate", "NdSchdClose", "NdSchdEnumItem", "NdSchdCompile",
                                     "NdSchdChangePass", "NdOrdinalTable"}));
    EXPECT_EQ(DefinedDynamicSymbols(CompactPath()),
              (std::set<std::string>{"NdSchdCreate", "NdSchdClose", "NdSchdEnumItem", "NdOrdinalTable"}));
}

// Tables list their entries in this order, with a gap before ordinal 8 in desktop and with create
// and close swapped in compact. Every ordinal must resolve to the same address as its name.
TEST_F(LibraryTest, OrdinalTables) {
    const struct {
        const Library* lib;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {&desktop,
         {{1, "NdSchdCreate"},
          {2, "NdSchdClose"},
          {3, "NdSchdEnumItem"},
          {4, "NdSchdCompile"},
          {8, "NdSchdChangePass"}}},
        {&compact, {{1, "NdSchdClose"}, {2, "NdSchdCreate"}, {3, "NdSchdEnumItem"}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, std::string>> got;
        // Stops at the entry whose name is null.
        for (const TNdOrdinalEntry* e = c.lib->table(); e->name; ++e) got.emplace_back(e->ordinal, e->name);
        EXPECT_EQ(got, c.expected);
        for (const auto& [ordinal, name] : got) EXPECT_EQ(c.lib->ByOrdinal(ordinal), c.lib->ByName(name.c_str()));
    }
    EXPECT_EQ(compact.ByName("NdSchdCompile"), nullptr);
    EXPECT_EQ(compact.ByName("NdSchdChangePass"), nullptr);
}

// Three entries, a password and a ScriptList.txt beside the file; one handle serves enumeration,
// compile and password change before close.
TEST_F(LibraryTest, CreateEnumerateCompileChangePasswordClose) {
    nd::TNdSchdMgr m;
    nd::TSchdItem* daily = AddItem(m, {1, "2011-06-01 08:30", "", 1, 0, 0, 0, "Start\r\nStop\r\n"});
    daily->DelayExec = 1;
    AddItem(m, {0, "2011-06-05 12:00", "", 0, 0, 0, 0, ""});
    AddItem(m, {2, "2011-06-01 09:00", "", 1, 0x01, 0, 0, "Missing\r\n"});
    m.SetPassword(u"old");
    ASSERT_TRUE(m.SaveToFile(path));
    WriteBytes(dir.File("ScriptList.txt"), "stop\r\n\r\nStart\r\nalarm\r\n");

    NDSCHD_HANDLE h = desktop.create(path.c_str());
    ASSERT_NE(h, nullptr);
    // 2011-06-05 is a Sunday.
    const auto day = Enumerate(desktop, h, "2011-06-05", "2011-06-06");
    ASSERT_EQ(day.size(), 3u);
    // Occurrences come in entry order, not time order: 09:00 follows 12:00, and index is the
    // entry's position.
    EXPECT_EQ(Times(day), (std::vector<std::string>{"2011-06-05 08:30", "2011-06-05 12:00", "2011-06-05 09:00"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(day[size_t(i)].index, i);
    EXPECT_EQ(day[0].script, u"Start\r\nStop\r\n");
    EXPECT_EQ(day[0].delayExec, 1);
    EXPECT_EQ(day[0].guid, nd::GuidToText(daily->GUID));
    EXPECT_EQ(day[1].script, u"");
    // The entry with an empty script gets an empty string argument and a null pointer in its
    // record.
    EXPECT_TRUE(day[1].scriptPointerNull);
    // The same handle enumerated again gives the same.
    EXPECT_EQ(Times(Enumerate(desktop, h, "2011-06-05", "2011-06-06")), Times(day));

    // Compile reports problems by 1-based entry position: the second entry, whose script is empty,
    // and the third, whose script name Missing is not in ScriptList.txt.
    char16_t* text = compile(h);
    ASSERT_NE(text, nullptr);
    const std::u16string expected = u"排程项2,脚本不可为空\r\n排程项3,脚本[Missing]不存在\r\n";
    // The returned string's length comes from NdSysStringLen, and the caller frees it with
    // NdSysFreeString.
    EXPECT_EQ(std::u16string(text, NdSysStringLen(text)), expected);
    NdSysFreeString(text);

    // With the current time as stamp, an empty password clears the password and returns 1.
    EXPECT_EQ(changePass(h, nd::NowDateTime(), u""), 1);
    desktop.close(h);

    nd::TNdSchdMgr back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_FALSE(back.HasPassword());
    // The reloaded file holds the names from ScriptList.txt, with the empty line dropped, in an
    // order other than the file's.
    EXPECT_EQ(back.Scripts, (std::vector<nd::UString>{u"alarm", u"Start", u"stop"}));
    // Closing a null handle is expected to do nothing in either build.
    desktop.close(nullptr);
    compact.close(nullptr);
}

// With no entries, compile returns null but still writes the file, which was removed after create;
// enumeration then reports nothing.
TEST_F(LibraryTest, CompileWithoutEntriesReturnsNullAndSaves) {
    nd::TNdSchdMgr m;
    m.IsEmbed = 1;
    ASSERT_TRUE(m.SaveToFile(path));
    NDSCHD_HANDLE h = desktop.create(path.c_str());
    ASSERT_NE(h, nullptr);
    std::filesystem::remove(dir.File("AppSchedule.schd"));
    EXPECT_EQ(compile(h), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("AppSchedule.schd")));
    std::vector<Seen> none = Enumerate(desktop, h, "2011-01-01", "2012-01-01");
    EXPECT_TRUE(none.empty());
    desktop.close(h);
}

// After create, a folder takes the file's place, so the save inside compile fails. Compile returns
// the failure message with the path, and changePass returns 0.
TEST_F(LibraryTest, FailedSaveIsReported) {
    nd::TNdSchdMgr m;
    AddItem(m, {0, "2011-06-05 12:00", "", 0, 0, 0, 0, "Start\r\n"});
    m.Scripts = {u"Start"};
    ASSERT_TRUE(m.SaveToFile(path));
    NDSCHD_HANDLE h = desktop.create(path.c_str());
    ASSERT_NE(h, nullptr);
    // A folder where the file was: nothing can be written there.
    std::filesystem::remove(dir.File("AppSchedule.schd"));
    std::filesystem::create_directory(dir.File("AppSchedule.schd"));
    char16_t* text = compile(h);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), nd::CrtFormat(u"排程文件保存失败:[%s]\r\n", path.c_str()));
    NdSysFreeString(text);
    EXPECT_EQ(changePass(h, nd::NowDateTime(), u"new"), 0);
    desktop.close(h);
}

TEST_F(LibraryTest, ChangePassChecksTheStamp) {
    const struct {
        const char* name;
        double offsetSeconds;
        int32_t result;
    } cases[] = {
        {"Now", 0, 1},
        {"SlightlyOld", -5, 1},
        {"Later", 60, 0},
        {"TooOld", -3600, 0},
    };
    for (const auto& c : cases) {
        nd::TNdSchdMgr m;
        m.SetPassword(u"old");
        ASSERT_TRUE(m.SaveToFile(path));
        const std::string before = ReadBytes(dir.File("AppSchedule.schd"));
        NDSCHD_HANDLE h = desktop.create(path.c_str());
        ASSERT_NE(h, nullptr);
        // The stamp is a date value in days, so offsets in seconds are divided by 86400; e.g. -5 s
        // is about -0.0000579. Now and 5 s ago are accepted, while 60 s ahead and an hour ago are
        // refused, and a refusal leaves the file byte for byte as before.
        EXPECT_EQ(changePass(h, nd::NowDateTime() + c.offsetSeconds / 86400.0, u"新"), c.result) << c.name;
        desktop.close(h);
        nd::TNdSchdMgr back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_EQ(back.CheckPassword(u"新"), c.result == 1) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(ReadBytes(dir.File("AppSchedule.schd")), before) << c.name;
        }
    }
}

// Both builds return null for a null path, an empty path, a missing file and 40 bytes of junk.
TEST_F(LibraryTest, CreateRefusesWhatItCannotRead) {
    WriteBytes(dir.File("junk.schd"), std::string(40, 'x'));
    const nd::UString junk = dir.UFile("junk.schd"), missing = dir.UFile("none.schd");
    for (const Library* lib : {&desktop, &compact}) {
        EXPECT_EQ(lib->create(nullptr), nullptr);
        EXPECT_EQ(lib->create(u""), nullptr);
        EXPECT_EQ(lib->create(missing.c_str()), nullptr);
        EXPECT_EQ(lib->create(junk.c_str()), nullptr);
    }
}

// Each handle carries its own holidays: closing the newest leaves the older intact.
TEST_F(LibraryTest, HandlesAreIndependent) {
    // a.schd has one entry and a holiday on 2011-08-01, while b.schd has no holiday. b is created
    // after a and closed first, and a's enumeration must still give the single 2011-08-02 00:00
    // occurrence.
    nd::TNdSchdMgr withHoliday;
    AddItem(withHoliday, {4, "2011-08-01 09:00", "", 1, 0, 7, 1, "S\r\n"});
    AddHoliday(withHoliday, "2011-08-01", 1);
    ASSERT_TRUE(withHoliday.SaveToFile(dir.UFile("a.schd")));
    nd::TNdSchdMgr plain;
    AddItem(plain, {0, "2011-08-01 10:00", "", 0, 0, 0, 0, "S\r\n"});
    ASSERT_TRUE(plain.SaveToFile(dir.UFile("b.schd")));
    for (const Library* lib : {&desktop, &compact}) {
        NDSCHD_HANDLE a = lib->create(dir.UFile("a.schd").c_str());
        NDSCHD_HANDLE b = lib->create(dir.UFile("b.schd").c_str());
        ASSERT_TRUE(a && b);
        lib->close(b);
        EXPECT_EQ(Times(Enumerate(*lib, a, "2011-08-01", "2011-09-01")), std::vector<std::string>{"2011-08-02 00:00"});
        lib->close(a);
    }
}

// Entries whose stored start is aligned give the same occurrences in both builds.
TEST_F(LibraryTest, BuildsAgreeOnAlignedEntries) {
    // Each case saves one entry, and both builds must enumerate it to the same list. For example,
    // the last Fridays of June to August 2011 are the 24th, 29th and 26th.
    const struct {
        const char* name;
        ItemSpec entry;
        std::string from, to;
        std::vector<std::string> expected;
    } cases[] = {
        {"WeeklySundayOnly",
         {2, "2011-06-01 07:00", "", 1, 0x01},
         "2011-06-01",
         "2011-06-20",
         {"2011-06-05 07:00", "2011-06-12 07:00", "2011-06-19 07:00"}},
        {"MonthlyLastFriday",
         {4, "2011-06-01 00:00", "", 1, 4, 5},
         "2011-06-01",
         "2011-09-01",
         {"2011-06-24 00:00", "2011-07-29 00:00", "2011-08-26 00:00"}},
        {"MonthlyAcrossTheYear",
         {3, "2011-11-10 06:00", "", 1, 10},
         "2011-11-01",
         "2012-02-01",
         {"2011-11-10 06:00", "2011-12-10 06:00", "2012-01-10 06:00"}},
        {"YearlyDate",
         {5, "2011-03-08 06:00", "", 3, 8},
         "2011-01-01",
         "2014-01-01",
         {"2011-03-08 06:00", "2012-03-08 06:00", "2013-03-08 06:00"}},
    };
    for (const auto& c : cases) {
        nd::TNdSchdMgr m;
        AddItem(m, c.entry);
        ASSERT_TRUE(m.SaveToFile(path));
        for (const Library* lib : {&desktop, &compact}) {
            NDSCHD_HANDLE h = lib->create(path.c_str());
            ASSERT_NE(h, nullptr) << c.name;
            EXPECT_EQ(Times(Enumerate(*lib, h, c.from, c.to)), c.expected) << c.name;
            lib->close(h);
        }
    }
}

TEST_F(LibraryTest, CompactDifferences) {
    // Stored start not aligned to its day: the compact build recurs on the stored day.
    nd::TNdSchdMgr m;
    // ParamX 20 differs from the stored start's day, the 10th. Desktop gives 2011-02-20 and
    // compact 2011-02-10.
    AddItem(m, {3, "2011-01-10 08:00", "", 1, 20, 0, 0, ""});
    ASSERT_TRUE(m.SaveToFile(path));
    NDSCHD_HANDLE d = desktop.create(path.c_str());
    NDSCHD_HANDLE c = compact.create(path.c_str());
    ASSERT_TRUE(d && c);
    EXPECT_EQ(Times(Enumerate(desktop, d, "2011-02-01", "2011-03-01")), std::vector<std::string>{"2011-02-20 08:00"});
    const auto seen = Enumerate(compact, c, "2011-02-01", "2011-03-01");
    EXPECT_EQ(Times(seen), std::vector<std::string>{"2011-02-10 08:00"});
    // The compact record's script pointer is never null.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].scriptPointerNull);
    EXPECT_EQ(seen[0].script, u"");
    desktop.close(d);
    compact.close(c);

    // An XML schedule file, which the desktop build reads, is refused.
    {
        auto xml = nd::CreateObjArForWrite(dir.UFile("x.schd"), nd::ObjArXml);
        xml->WriteInt(u"isEmbed", 0);
        xml->Close();
    }
    NDSCHD_HANDLE x = desktop.create(dir.UFile("x.schd").c_str());
    EXPECT_NE(x, nullptr);
    desktop.close(x);
    EXPECT_EQ(compact.create(dir.UFile("x.schd").c_str()), nullptr);

    // A numeric key stored as text, entries without a GUID or with one that is not a GUID.
    auto write = [&](bool badGuid) {
        // Writes two type-4 entries by hand, without tmEnd, script or DelayExec and with ParamW as
        // the text "5". badGuid adds an invalid GUID to the second entry only, and each call
        // overwrites the file at path.
        auto ar = nd::CreateObjArForWrite(path, nd::ObjArBin);
        ar->EnterNode(u"SchdItem");
        ar->WriteInt(u"Count", 2);
        for (int i = 0; i < 2; ++i) {
            ar->EnterNode(u"Item" + nd::IntToText(i));
            ar->WriteFloat(u"tmStart", D("2011-06-01 08:00"));
            ar->WriteInt(u"Type", 4);
            ar->WriteInt(u"ParamX", 1);
            ar->WriteInt(u"ParamY", 0);
            ar->WriteString(u"ParamW", u"5");
            if (badGuid && i == 1) ar->WriteString(u"GUID", u"not a guid");
            ar->LeaveNode();
        }
        ar->LeaveNode();
        ar->Close();
    };
    write(false);
    d = desktop.create(path.c_str());
    c = compact.create(path.c_str());
    ASSERT_TRUE(d && c);
    // The desktop build converts "5" (Friday); the compact one reads 0 (Sunday).
    EXPECT_EQ(Times(Enumerate(desktop, d, "2011-06-01", "2011-07-01")),
              (std::vector<std::string>{"2011-06-03 00:00", "2011-06-03 00:00"}));
    const auto sundays = Enumerate(compact, c, "2011-06-01", "2011-07-01");
    EXPECT_EQ(Times(sundays), (std::vector<std::string>{"2011-06-05 00:00", "2011-06-05 00:00"}));
    ASSERT_EQ(sundays.size(), 2u);
    // Neither entry has a GUID, and the compact build still gives them different ones.
    EXPECT_NE(sundays[0].guid, sundays[1].guid);
    desktop.close(d);
    compact.close(c);
    write(true);
    // The invalid GUID makes the desktop build refuse the file, while the compact build loads it
    // and enumerates both entries.
    EXPECT_EQ(desktop.create(path.c_str()), nullptr);
    c = compact.create(path.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Enumerate(compact, c, "2011-06-01", "2011-07-01").size(), 2u);
    compact.close(c);
}

}  // namespace
