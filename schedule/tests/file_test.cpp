// The schedule file: round trips, what older and hand-made files hold, damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "nd/CNdObjArBin.h"
#include "nd/ObjArFactory.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "schd_test_util.h"

using namespace schdtest;

namespace {

using Writer = std::function<void(nd::CNdObjAr&)>;

// Writes an archive with whatever keys a test needs, in either encoding.
void WriteArchive(const nd::UString& path, bool xml, const Writer& write) {
    // The callback runs between creating the writer and Close, so every key it writes lands in the
    // one archive at path; xml picks the XML encoding, otherwise the binary one.
    auto ar = nd::CreateObjArForWrite(path, xml ? nd::ObjArXml : nd::ObjArBin);
    write(*ar);
    ar->Close();
}

// One well-formed entry node.
void WriteItem(nd::CNdObjAr& ar, int index, const Writer& extra = {}, bool guid = true) {
    // Writes node ItemN (index 2 gives "Item2") holding every key an entry is loaded from. guid
    // false leaves the GUID key out, so the loader must make one up. extra runs last, after all
    // the fixed keys, so a case can add keys or supply its own GUID; the BadGuid case does this
    // after passing guid false.
    ar.EnterNode(u"Item" + nd::IntToText(index));
    ar.WriteFloat(u"tmStart", D("2011-06-01 08:00"));
    ar.WriteFloat(u"tmEnd", 0.0);
    ar.WriteInt(u"Type", 1);
    ar.WriteInt(u"ParamX", 1);
    ar.WriteInt(u"ParamY", 0);
    ar.WriteInt(u"ParamW", 0);
    ar.WriteInt(u"UseHoliday", 0);
    ar.WriteInt(u"DelayExec", 1);
    ar.WriteString(u"Script", u"Start\r\n");
    if (guid) ar.WriteString(u"GUID", u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    if (extra) extra(ar);
    ar.LeaveNode();
}

// Compares every stored field of two entries. GUIDs are compared through their text and scripts
// through ScriptText, so a mismatch prints readable values.
void ExpectSameItem(const nd::TSchdItem& a, const nd::TSchdItem& b) {
    EXPECT_EQ(a.tmStart, b.tmStart);
    EXPECT_EQ(a.tmEnd, b.tmEnd);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.ParamX, b.ParamX);
    EXPECT_EQ(a.ParamY, b.ParamY);
    EXPECT_EQ(a.ParamW, b.ParamW);
    EXPECT_EQ(a.UseHoliday, b.UseHoliday);
    EXPECT_EQ(a.DelayExec, b.DelayExec);
    EXPECT_EQ(nd::GuidToText(a.GUID), nd::GuidToText(b.GUID));
    EXPECT_EQ(a.ScriptText(), b.ScriptText());
    EXPECT_EQ(a.Except, b.Except);
}

// One round-trip variant. name labels the instance, exceptions adds two exception times to the
// first entry, an empty password means none is set, and holidaysAndScripts adds a holiday and a
// script list.
struct RoundTripCase {
    const char* name;
    bool exceptions;
    std::u16string password;
    bool holidaysAndScripts;
};

// Lets gtest print a case by its name when an assertion fails.
std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, KeepsEverything) {
    const auto& c = GetParam();
    TempDir dir;
    nd::TNdSchdMgr out;
    // Checked after the reload, so the flag has to pass through the file.
    out.IsEmbed = 1;
    AddItem(out, {2, "2011-06-01 10:00", "2012-01-01 00:00", 2, 0x22, 0, 1, "Start\r\nStop\r\n"})->DelayExec = 1;
    AddItem(out, {4, "2011-01-01 00:00", "", 3, 4, 8});
    if (c.exceptions) out.Items[0]->Except = {D("2011-06-06"), D("2011-07-04 10:00")};
    out.SetPassword(c.password);
    if (c.holidaysAndScripts) {
        AddHoliday(out, "2011-10-01", 7, "国庆");
        out.Scripts = {u"Start", u"Stop", u"报警"};
    }
    ASSERT_TRUE(out.SaveToFile(dir.UFile("AppSchedule.schd")));

    // A fresh manager, so every compared value has to come from the file and not from shared
    // memory.
    nd::TNdSchdMgr in;
    ASSERT_TRUE(in.LoadFromFile(dir.UFile("AppSchedule.schd")));
    EXPECT_EQ(in.IsEmbed, 1);
    ASSERT_EQ(in.Items.size(), 2u);
    // Entries are compared by position, so the load must keep the saved order.
    for (size_t i = 0; i < 2; ++i) ExpectSameItem(*in.Items[i], *out.Items[i]);
    EXPECT_EQ(in.Password, out.Password);
    EXPECT_EQ(in.HasPassword(), !c.password.empty());
    // Holds in every case: with no password set, the empty string is expected to pass the check.
    EXPECT_TRUE(in.CheckPassword(c.password));
    if (!c.password.empty()) {
        EXPECT_FALSE(in.CheckPassword(c.password + u"x"));
        // Neither the password nor its old scrambled form is in the file.
        const std::string bytes = ReadBytes(dir.File("AppSchedule.schd"));
        // Each form's UTF-16 code units are taken as raw bytes, two per unit, so "k" becomes a
        // 2-byte pattern. The file must contain neither the clear text nor the scrambled form in
        // that byte order.
        for (const auto& form : {c.password, nd::ScramblePassword(c.password)}) {
            const std::string raw(reinterpret_cast<const char*>(form.data()), 2 * form.size());
            EXPECT_EQ(bytes.find(raw), std::string::npos);
        }
    }
    ASSERT_EQ(in.Holidays.size(), out.Holidays.size());
    for (size_t i = 0; i < in.Holidays.size(); ++i) {
        EXPECT_EQ(in.Holidays[i].Name, out.Holidays[i].Name);
        EXPECT_EQ(in.Holidays[i].tmStart, out.Holidays[i].tmStart);
        EXPECT_EQ(in.Holidays[i].tmLen, out.Holidays[i].tmLen);
    }
    EXPECT_EQ(in.Scripts, out.Scripts);

    // An empty exception list leaves no trace in the entry's node.
    nd::CNdObjArBin ar;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(nd::ReadWholeFile(dir.File("AppSchedule.schd"), raw));
    ASSERT_TRUE(ar.OpenBuffer(raw));
    ar.EnterNode(u"SchdItem");
    ar.EnterNode(u"Item0");
    EXPECT_EQ(ar.HasNode(u"Except"), c.exceptions);
    // ReadInt returns the -1 default when the key is absent. So without exceptions neither the
    // Except node nor ExceptCount may be written, and with the two exceptions the count must be 2.
    EXPECT_EQ(ar.ReadInt(u"ExceptCount", -1), c.exceptions ? 2 : -1);
}

// Four variants. The name generator turns each case name into the test suffix, e.g.
// File/RoundTrip.KeepsEverything/WithPassword. The last password mixes non-ASCII and ASCII units.
INSTANTIATE_TEST_SUITE_P(File, RoundTrip,
                         ::testing::Values(RoundTripCase{"Plain", false, u"", false},
                                           RoundTripCase{"WithExceptions", true, u"", false},
                                           RoundTripCase{"WithPassword", false, u"k", true},
                                           RoundTripCase{"WithEverything", true, u"密码Ab1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No entry in the file has a GUID, so each load must invent them. They must differ between the two
// loads of one file and between the entries of one load, and each must be valid text that parses
// back.
TEST(ScheduleFile, EntryWithoutGuidGetsNewOneUntilSaved) {
    TempDir dir;
    const auto path = dir.UFile("a.schd");
    WriteArchive(path, false, [](nd::CNdObjAr& ar) {
        ar.EnterNode(u"SchdItem");
        ar.WriteInt(u"Count", 2);
        WriteItem(ar, 0, {}, false);
        WriteItem(ar, 1, {}, false);
        ar.LeaveNode();
    });
    nd::TNdSchdMgr a, b;
    ASSERT_TRUE(a.LoadFromFile(path));
    ASSERT_TRUE(b.LoadFromFile(path));
    const auto ga = nd::GuidToText(a.Items[0]->GUID);
    EXPECT_NE(ga, nd::GuidToText(b.Items[0]->GUID));
    EXPECT_NE(ga, nd::GuidToText(a.Items[1]->GUID));
    EXPECT_TRUE(nd::GuidFromText(ga).has_value());
}

// Save writes to the FileName set beforehand. Two separate reloads both get the GUID the saved
// entry had, so a stored GUID is read back, not regenerated.
TEST(ScheduleFile, SavedGuidSurvivesLoads) {
    TempDir dir;
    const auto path = dir.UFile("a.schd");
    nd::TNdSchdMgr a;
    a.FileName = path;
    AddItem(a, {0, "2011-06-01 08:00", ""});
    ASSERT_TRUE(a.Save());
    for (int i = 0; i < 2; ++i) {
        nd::TNdSchdMgr b;
        ASSERT_TRUE(b.LoadFromFile(path));
        EXPECT_EQ(nd::GuidToText(b.Items[0]->GUID), nd::GuidToText(a.Items[0]->GUID));
    }
}

// A hand-made XML file holding isEmbed 5 and one exception. The load is expected to give IsEmbed
// 1, and saving it back must produce the binary encoding.
TEST(ScheduleFile, XmlFileIsReadAndSavedBinary) {
    TempDir dir;
    const auto path = dir.UFile("a.schd");
    WriteArchive(path, true, [](nd::CNdObjAr& ar) {
        ar.WriteInt(u"isEmbed", 5);
        ar.EnterNode(u"SchdItem");
        ar.WriteInt(u"Count", 1);
        WriteItem(ar, 0, [](nd::CNdObjAr& a) {
            a.WriteInt(u"ExceptCount", 1);
            a.EnterNode(u"Except");
            a.WriteFloat(u"Item0", 40700.5);
            a.LeaveNode();
        });
        ar.LeaveNode();
    });
    // The XML archive must not start with the four bytes the saved file is checked for below, so
    // that later check shows the save changed the encoding.
    ASSERT_NE(ReadBytes(dir.File("a.schd")).substr(0, 4), std::string("\xFF\xCC\xFF\xF0", 4));
    nd::TNdSchdMgr m;
    ASSERT_TRUE(m.LoadFromFile(path));
    EXPECT_EQ(m.IsEmbed, 1);
    ASSERT_EQ(m.Items.size(), 1u);
    EXPECT_EQ(m.Items[0]->ScriptText(), u"Start\r\n");
    EXPECT_EQ(m.Items[0]->DelayExec, 1);
    EXPECT_EQ(nd::GuidToText(m.Items[0]->GUID), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(m.Items[0]->Except, std::vector<double>{40700.5});
    // Saving over the same path replaces the XML file with a binary one, which still loads with
    // IsEmbed 1.
    ASSERT_TRUE(m.SaveToFile(path));
    EXPECT_EQ(ReadBytes(dir.File("a.schd")).substr(0, 4), std::string("\xFF\xCC\xFF\xF0", 4));
    nd::TNdSchdMgr again;
    ASSERT_TRUE(again.LoadFromFile(path));
    EXPECT_EQ(again.IsEmbed, 1);
}

// Older files hold the password under psw in scrambled form. Loading must accept the clear
// password and keep only a hash in Password, and the save writes that hash. The reload then still
// accepts the clear text and refuses the empty one. Lengths 1, 2 and 6 include the single-unit
// case, which scrambling leaves unchanged.
TEST(ScheduleFile, ScrambledPasswordOfOlderFilesIsReadAndRewrittenHashed) {
    const struct { std::u16string clear; } cases[] = {{u"a"}, {u"ab"}, {u"802957"}};
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.UFile("a.schd");
        WriteArchive(path, false, [&](nd::CNdObjAr& ar) { ar.WriteString(u"psw", nd::ScramblePassword(c.clear)); });
        nd::TNdSchdMgr m;
        ASSERT_TRUE(m.LoadFromFile(path));
        EXPECT_TRUE(m.CheckPassword(c.clear));
        EXPECT_TRUE(nd::IsPasswordHash(m.Password));
        ASSERT_TRUE(m.SaveToFile(path));
        nd::TNdSchdMgr again;
        ASSERT_TRUE(again.LoadFromFile(path));
        EXPECT_TRUE(again.CheckPassword(c.clear));
        EXPECT_FALSE(again.CheckPassword(u""));
    }
}

// Scrambling keeps the last unit as it is. Empty and one-unit inputs come back unchanged, and "ab"
// keeps its 'b' but not its 'a'. Scrambling that result again gives "ab" back.
TEST(ScheduleFile, ScrambleLeavesTheLastUnit) {
    EXPECT_EQ(nd::ScramblePassword(u""), u"");
    EXPECT_EQ(nd::ScramblePassword(u"a"), u"a");
    const auto two = nd::ScramblePassword(u"ab");
    EXPECT_NE(two[0], u'a');
    EXPECT_EQ(two[1], u'b');
    EXPECT_EQ(nd::ScramblePassword(two), u"ab");
}

// A save is expected to fail, not create folders, when the target folder is missing, and to fail
// on an empty path.
TEST(ScheduleFile, SaveIntoMissingFolderFails) {
    TempDir dir;
    nd::TNdSchdMgr m;
    AddItem(m, {0, "2011-06-01 08:00", ""});
    EXPECT_FALSE(m.SaveToFile(dir.UFile("no/such/folder/a.schd")));
    EXPECT_FALSE(m.SaveToFile(u""));
}

// A named way of damaging a schedule file. make writes the file either through the TempDir's
// narrow path or through the UString path; both name AppSchedule.schd.
struct DamagedCase {
    const char* name;
    std::function<void(const TempDir&, const nd::UString&)> make;
};

std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

// Whatever make left at the path, LoadFromFile must return false; the Missing case leaves nothing
// there at all.
TEST_P(DamagedFile, IsRefused) {
    TempDir dir;
    const auto path = dir.UFile("AppSchedule.schd");
    GetParam().make(dir, path);
    nd::TNdSchdMgr m;
    EXPECT_FALSE(m.LoadFromFile(path));
}

// count is the Count key written and present is the number of Item nodes actually written, so a
// count above present declares entries that are not there. extra and guid are passed on to each
// WriteItem.
void Items(const nd::UString& path, bool xml, int count, int present, const Writer& extra = {}, bool guid = true) {
    WriteArchive(path, xml, [&](nd::CNdObjAr& ar) {
        ar.EnterNode(u"SchdItem");
        ar.WriteInt(u"Count", count);
        for (int i = 0; i < present; ++i) WriteItem(ar, i, extra, guid);
        ar.LeaveNode();
    });
}

// Saves a small but complete schedule to valid.schd: one entry, one holiday and one script name.
// It returns the file's bytes for the byte-level cases to damage; the save result is not checked
// here.
std::string ValidBinary(const TempDir& dir) {
    nd::TNdSchdMgr m;
    AddItem(m, {1, "2011-06-01 08:00", "", 1, 0, 0, 0, "S\r\n"});
    AddHoliday(m, "2011-10-01", 3);
    m.Scripts = {u"S"};
    m.SaveToFile(dir.UFile("valid.schd"));
    return ReadBytes(dir.File("valid.schd"));
}

const DamagedCase kDamaged[] = {
    {"Missing", [](const TempDir&, const nd::UString&) {}},
    {"Empty", [](const TempDir& d, const nd::UString&) { WriteBytes(d.File("AppSchedule.schd"), ""); }},
    {"NotAnArchive", [](const TempDir& d, const nd::UString&) { WriteBytes(d.File("AppSchedule.schd"), "hello"); }},
    {"Truncated",
     [](const TempDir& d, const nd::UString&) {
         // Keeps the first half of a valid file, e.g. 200 bytes of 400.
         const std::string b = ValidBinary(d);
         WriteBytes(d.File("AppSchedule.schd"), b.substr(0, b.size() / 2));
     }},
    {"LengthWordWrong",
     [](const TempDir& d, const nd::UString&) {
         std::string b = ValidBinary(d);
         // Adds 8 to the byte at offset 4 and keeps the rest; the case relies on that byte
         // belonging to the length its name refers to.
         b[4] = char(b[4] + 8);
         WriteBytes(d.File("AppSchedule.schd"), b);
     }},
    {"NodeOffsetOutOfRange",
     [](const TempDir& d, const nd::UString&) {
         std::string b = ValidBinary(d);
         // Sets bytes 20 and 21 to 0xFF; the case relies on them holding a node offset, which then
         // points past the file.
         b[20] = '\xFF';
         b[21] = '\xFF';
         WriteBytes(d.File("AppSchedule.schd"), b);
     }},
    {"BadGuid",
     [](const TempDir&, const nd::UString& p) {
         // guid is false, so the only GUID key is the one written here, whose last group has 5
         // digits instead of 12.
         Items(
             p, false, 1, 1, [](nd::CNdObjAr& ar) { ar.WriteString(u"GUID", u"{0123ABCD-4567-89EF-0123-45678}"); },
             false);
     }},
    {"GuidWithBadDigit",
     [](const TempDir&, const nd::UString& p) {
         // The XML counterpart: the length is right, but G is not a hexadecimal digit.
         Items(
             p, true, 1, 1,
             [](nd::CNdObjAr& ar) { ar.WriteString(u"GUID", u"{0123ABCD-4567-89EF-0123-456789ABCDEG}"); }, false);
     }},
    {"NegativeCount", [](const TempDir&, const nd::UString& p) { Items(p, false, -1, 0); }},
    {"CountBeyondNodes", [](const TempDir&, const nd::UString& p) { Items(p, false, 2000000000, 2); }},
    {"CountBeyondNodesXml", [](const TempDir&, const nd::UString& p) { Items(p, true, 3, 2); }},
    {"NegativeExceptCount",
     [](const TempDir&, const nd::UString& p) {
         // ExceptCount below zero on an otherwise valid entry. The two cases before it set Count
         // to -1 with no entries, and to 2000000000 with two nodes; both must be refused as well.
         Items(p, false, 1, 1, [](nd::CNdObjAr& ar) { ar.WriteInt(u"ExceptCount", -5); });
     }},
    {"ExceptCountBeyondKeys",
     [](const TempDir&, const nd::UString& p) {
         // ExceptCount promises 100 values, but the Except node holds only Item0.
         Items(p, false, 1, 1, [](nd::CNdObjAr& ar) {
             ar.WriteInt(u"ExceptCount", 100);
             ar.EnterNode(u"Except");
             ar.WriteFloat(u"Item0", 1.0);
             ar.LeaveNode();
         });
     }},
    {"ExceptNodeMissing",
     [](const TempDir&, const nd::UString& p) {
         // ExceptCount 1 with no Except node at all.
         Items(p, false, 1, 1, [](nd::CNdObjAr& ar) { ar.WriteInt(u"ExceptCount", 1); });
     }},
    {"HolidaysBeyondNodes",
     [](const TempDir&, const nd::UString& p) {
         // A Holidays count of 1000000 with no holiday nodes under it.
         WriteArchive(p, false, [](nd::CNdObjAr& ar) {
             ar.EnterNode(u"Holidays");
             ar.WriteInt(u"Count", 1000000);
             ar.LeaveNode();
         });
     }},
    {"ScriptsBeyondKeys",
     [](const TempDir&, const nd::UString& p) {
         // An XML file whose Scripts count is 3 but which holds only Item0.
         WriteArchive(p, true, [](nd::CNdObjAr& ar) {
             ar.EnterNode(u"Scripts");
             ar.WriteInt(u"Count", 3);
             ar.WriteString(u"Item0", u"a");
             ar.LeaveNode();
         });
     }},
    {"MalformedXml",
     [](const TempDir& d, const nd::UString&) {
         // UTF-16LE text with a byte order mark, whose elements are never closed.
         WriteBytes(d.File("AppSchedule.schd"), nd::EncodeUtf16LeBom(u"<XML_OBJ_STORE><SchdItem Count=\"1\">"));
     }},
};

// Each case runs as its own test named after the case, e.g. File/DamagedFile.IsRefused/Truncated.
INSTANTIATE_TEST_SUITE_P(File, DamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Count 3 with two Item nodes. The load fails, yet the two entries it read stay in Items, so a
// failed load does not leave the manager empty.
TEST(ScheduleFile, PartlyReadScheduleStaysInMemory) {
    TempDir dir;
    const auto path = dir.UFile("a.schd");
    Items(path, false, 3, 2);
    nd::TNdSchdMgr m;
    EXPECT_FALSE(m.LoadFromFile(path));
    EXPECT_EQ(m.Items.size(), 2u);
}

// The file has only the entry section. The load succeeds and Holidays stays empty, and a script
// list set before the load is kept, since the file has no Scripts section.
TEST(ScheduleFile, MissingSectionsAreNoError) {
    TempDir dir;
    const auto path = dir.UFile("a.schd");
    Items(path, false, 1, 1);
    nd::TNdSchdMgr m;
    m.Scripts = {u"kept"};
    ASSERT_TRUE(m.LoadFromFile(path));
    EXPECT_TRUE(m.Holidays.empty());
    EXPECT_EQ(m.Scripts, std::vector<nd::UString>{u"kept"});
}

// Each row gives the old type and the new type, then the ParamX, ParamY and ParamW expected after
// SetType, and whether tmEnd is cleared.
TEST(SetType, ResetsParameters) {
    const struct {
        int from, to, x, y, w;
        bool endCleared;
    } cases[] = {
        {3, 4, 5, 0, 1, false}, {4, 3, 5, 1, 1, false}, {1, 3, 1, 1, 1, false}, {5, 6, 5, 0, 1, false},
        {3, 5, 1, 1, 1, false}, {2, 0, 1, 1, 1, true},  {1, 4, 1, 0, 1, false}, {3, 3, 5, 7, 9, false},
    };
    // Every entry starts with ParamX 5, ParamY 7, ParamW 9 and tmEnd 41000. So 3->4 gives 5, 0, 1
    // with tmEnd kept, 2->0 gives 1, 1, 1 and clears tmEnd, and 3->3 changes nothing.
    for (const auto& c : cases) {
        nd::TSchdItem e;
        e.Type = c.from;
        e.ParamX = 5;
        e.ParamY = 7;
        e.ParamW = 9;
        e.tmEnd = 41000;
        nd::TNdSchdMgr::SetType(e, c.to);
        EXPECT_EQ(e.Type, c.to);
        EXPECT_EQ(e.ParamX, c.x) << c.from << "->" << c.to;
        EXPECT_EQ(e.ParamY, c.y) << c.from << "->" << c.to;
        EXPECT_EQ(e.ParamW, c.w) << c.from << "->" << c.to;
        EXPECT_EQ(e.tmEnd == 0, c.endCleared) << c.from << "->" << c.to;
    }
}

// DeleteItem refuses an entry the manager does not hold and returns true for one of its own. After
// the middle entry is removed, the former third entry is at index 1.
TEST(Model, DeleteItemFreesOnlyItsOwnEntries) {
    nd::TNdSchdMgr m;
    AddItem(m, {0, "2011-06-01 08:00", ""});
    nd::TSchdItem* second = AddItem(m, {1, "2011-06-01 08:00", "", 1});
    AddItem(m, {2, "2011-06-01 08:00", "", 1, 1});
    nd::TSchdItem stranger;
    EXPECT_FALSE(m.DeleteItem(&stranger));
    EXPECT_TRUE(m.DeleteItem(second));
    ASSERT_EQ(m.Items.size(), 2u);
    EXPECT_EQ(m.Items[1]->Type, 2);
}

TEST(ScriptList, ReadsNamesBesideTheScheduleFile) {
    const struct {
        const char* name;
        std::string content;  // nullptr-like "-" for a missing file
        bool ok;
        std::vector<nd::UString> names;
    } cases[] = {
        {"EmptyLineDropped", "Start\r\n\r\nStop\r\n", true, {u"Start", u"Stop"}},
        {"AnsiText", "\xB1\xA8\xBE\xAF\r\n", true, {u"报警"}},
        {"EmptyFile", "", true, {}},
        {"Missing", "-", false, {u"old"}},
    };
    // Each case writes ScriptList.txt into a fresh folder, or nothing for "-". Empty lines are
    // dropped, and a non-ASCII line is expected to come back as the listed name. An empty file
    // gives an empty list, and a missing file returns false and keeps the old list.
    for (const auto& c : cases) {
        TempDir dir;
        if (c.content != "-") WriteBytes(dir.File("ScriptList.txt"), c.content);
        nd::TNdSchdMgr m;
        // FileName joins folder and name with a backslash, and LoadScriptList is still expected to
        // find ScriptList.txt in that folder.
        m.FileName = nd::FromUtf8(dir.Path() + "\\AppSchedule.schd");
        m.Scripts = {u"old"};
        EXPECT_EQ(m.LoadScriptList(), c.ok) << c.name;
        EXPECT_EQ(m.Scripts, c.names) << c.name;
    }
}

TEST(Guid, TextForms) {
    const struct {
        std::u16string text;
        bool ok;
    } cases[] = {
        {u"{0123ABCD-4567-89EF-0123-456789ABCDEF}", true},  {u"{0123abcd-4567-89ef-0123-456789abcdef}", true},
        {u"0123ABCD-4567-89EF-0123-456789ABCDEF", false},   {u"{0123ABCD-4567-89EF-0123-456789ABCDE}", false},
        {u"{0123ABCD+4567-89EF-0123-456789ABCDEF}", false}, {u"{0123ABCD-4567-89EF-0123-456789ABCDEX}", false},
    };
    // Accepted text has braces and 32 hex digits in groups of 8-4-4-4-12 separated by hyphens, in
    // either case. Missing braces, a short last group, another separator or a non-hex digit are
    // refused.
    for (const auto& c : cases) {
        const auto g = nd::GuidFromText(c.text);
        EXPECT_EQ(g.has_value(), c.ok) << nd::ToUtf8(c.text);
        if (g) {
            // Text made from a parsed GUID is the input in upper case, so lower-case input does
            // not come back unchanged.
            EXPECT_EQ(nd::GuidToText(*g), nd::UpperCase(c.text));
        }
    }
    // Data1 takes the first group and Data2 and Data3 the next two. Data4 holds the eight bytes of
    // the last two groups in order, so Data4[0] is 0x01 from "0123" and Data4[7] is 0xEF from the
    // end.
    const auto g = nd::GuidFromText(u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(g->Data1, 0x0123ABCDu);
    EXPECT_EQ(g->Data2, 0x4567);
    EXPECT_EQ(g->Data3, 0x89EF);
    EXPECT_EQ(g->Data4[0], 0x01);
    EXPECT_EQ(g->Data4[7], 0xEF);
}

}  // namespace
