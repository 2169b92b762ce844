/*
 * Tests IniFile, which reads a settings file into memory. Sections and keys ignore case, the first
 * match wins, and an index serves lookups. Saving writes UTF-16LE with a BOM and keeps comments,
 * blank lines and order; reading also accepts UTF-8 with a BOM and bytes from UToAnsi. Saves go
 * through a temporary file named ".<name>.tmp…" beside the target, which is found by following
 * links. A killed save leaves the old or the new file whole, and the next save clears stale
 * temporaries. SettingsReader records every key that fell back to its default, and Report says
 * them once. IniTest gives each test its own folder plus helpers for paths, raw bytes, decoded
 * text and counting temporaries.
 */
#include "nd/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "nd/codepage.h"
#include "nd/test/tempdir.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

class IniTest : public ::testing::Test {
 protected:
    nd::test::TempDir tmp_{"nd_ini"};
    fs::path dir_ = tmp_.Path();
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // DecodeText works out the encoding from the bytes, so a UTF-16 file compares as UTF-8 text.
    // The result is "<unreadable>" when the read fails.
    std::string Text(const std::string& name) const {
        std::vector<uint8_t> bytes;
        return nd::ReadWholeFile(File(name), bytes) ? nd::ToUtf8(nd::DecodeText(bytes)) : "<unreadable>";
    }
    // Temporary files of saves of `name` in the folder.
    int Temps(const std::string& name) const {
        int n = 0;
        // Counts names that start with ".<name>.tmp", such as ".s.ini.tmpAAAAAA" for "s.ini"; each
        // match adds 1.
        for (const auto& e : fs::directory_iterator(dir_))
            n += e.path().filename().string().rfind("." + name + ".tmp", 0) == 0;
        return n;
    }
};

TEST_F(IniTest, MissingFileReadsAsEmpty) {
    nd::IniFile ini(File("none.ini"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString(u"Sys", u"Key", u"dflt"), u"dflt");
    EXPECT_EQ(ini.ReadInteger(u"Sys", u"Key", 42), 42);
    EXPECT_FALSE(ini.SectionExists(u"Sys"));
}

TEST_F(IniTest, SectionsAndKeysIgnoreCaseAndFirstMatchWins) {
    nd::IniFile ini(File("a.ini"));
    // " Blue " is trimmed to "Blue". The later "name=Red" and the whole second section [SKIN] are
    // shadowed by the first matches.
    ini.LoadFromText(u"[Skin]\r\nName = Blue \r\nname=Red\r\n[SKIN]\r\nName=Green\r\n[Sim]\r\nPort=\"502\"\r\n");
    EXPECT_EQ(ini.ReadString(u"skin", u"NAME", u""), u"Blue");
    EXPECT_EQ(ini.ReadInteger(u"SIM", u"port", 0), 502);  // quotes around a value are dropped
    // [SKIN] is not listed again: same-named sections appear once, under the first spelling.
    EXPECT_EQ(ini.ReadSections(), (std::vector<nd::UString>{u"Skin", u"Sim"}));
    // Keys come from the first Skin section only, duplicates of one name included.
    EXPECT_EQ(ini.ReadSection(u"skin"), (std::vector<nd::UString>{u"Name", u"name"}));
}

TEST_F(IniTest, NumbersAndFlagsReadWithDefaults) {
    nd::IniFile ini(File("n.ini"));
    ini.LoadFromText(u"[S]\nHex=0x1F\nBad=12a\nF=2.5\nOn=1\nOff=0\nNeg=-7\n");
    // "0x1F" is hex for 31. "12a" has trailing characters and falls back to the default -1.
    EXPECT_EQ(ini.ReadInteger(u"S", u"Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"S", u"Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger(u"S", u"Neg", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"S", u"F", 0), 2.5);
    EXPECT_TRUE(ini.ReadBool(u"S", u"On", false));
    EXPECT_FALSE(ini.ReadBool(u"S", u"Off", true));
    // A missing key returns the default passed in.
    EXPECT_TRUE(ini.ReadBool(u"S", u"Missing", true));
}

TEST_F(IniTest, WritesKeepOrderAndCommentsAndGoToDiskAsUtf16) {
    const std::string path = File("w.ini");
    // The starting file uses CRLF and contains a comment and a blank line; all of them must
    // survive the edits.
    WriteBytes("w.ini", "; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    {
        nd::IniFile ini(path);
        ASSERT_TRUE(ini.WriteString(u"a", u"X", u"10"));   // replaced in place, spelling kept
        ASSERT_TRUE(ini.WriteString(u"A", u"z", u"画面"));  // appended after the last key
        ASSERT_TRUE(ini.WriteInteger(u"New", u"n", 5));
        // B loses its only key but its header stays.
        ASSERT_TRUE(ini.DeleteKey(u"b", u"Y"));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::ReadWholeFile(path, bytes));
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    // z goes after x but before the blank line. The new section is appended at the very end.
    EXPECT_EQ(nd::DecodeText(bytes), u"; comment\r\n[A]\r\nx=10\r\nz=画面\r\n\r\n[B]\r\n[New]\r\nn=5\r\n");
    nd::IniFile again(path);
    EXPECT_EQ(again.ReadString(u"A", u"Z", u""), u"画面");
    // Erasing ignores case too, and the new IniFile on the next line shows the erase was saved.
    ASSERT_TRUE(again.EraseSection(u"a"));
    EXPECT_FALSE(nd::IniFile(path).SectionExists(u"A"));
}

TEST_F(IniTest, ReadsUtf8WithBomAndGbk) {
    WriteBytes("u8.ini", "\xEF\xBB\xBF[Sys]\nName=\xE7\x94\xBB\xE9\x9D\xA2\n");
    WriteBytes("gbk.ini", "[Sys]\nName=" + nd::UToAnsi(u"画面") + "\n");
    EXPECT_EQ(nd::IniFile(File("u8.ini")).ReadString(u"Sys", u"Name", u""), u"画面");
    EXPECT_EQ(nd::IniFile(File("gbk.ini")).ReadString(u"Sys", u"Name", u""), u"画面");
}

TEST_F(IniTest, FileNameResolvedIgnoringCase) {
    // The file exists only as Editor.INI and is opened under a lower-case name.
    WriteBytes("Editor.INI", "[Sys]\nA=1\n");
    nd::IniFile ini(File("editor.ini"));
    EXPECT_EQ(ini.ReadInteger(u"Sys", u"A", 0), 1);
    ASSERT_TRUE(ini.WriteInteger(u"Sys", u"A", 2));
    // The write went to Editor.INI; no second file spelled editor.ini was created.
    EXPECT_FALSE(fs::exists(File("editor.ini")));  // the existing file was written
    EXPECT_EQ(nd::IniFile(File("Editor.INI")).ReadInteger(u"Sys", u"A", 0), 2);
}

TEST_F(IniTest, WritesThatWouldBreakTheFileAreRefused) {
    const std::string path = File("safe.ini");
    nd::IniFile ini(path);
    // Each entry would break the file's structure: a value with line breaks adding a section, a
    // key that looks like a header, a key with '=', a key starting with ';', a section containing
    // ']' or a newline, and a blank key.
    const struct { const char16_t *section, *key, *value; } bad[] = {
        {u"S", u"k", u"v\r\n[Evil]\r\nx=1"}, {u"S", u"[Evil]", u"1"}, {u"S", u"a=b", u"1"},
        {u"S", u";c", u"1"},                   {u"S]x", u"k", u"1"},   {u"S\n", u"k", u"1"},
        {u"S", u"  ", u"1"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ini.WriteString(b.section, b.key, b.value)) << nd::ToUtf8(b.key);
        EXPECT_FALSE(ini.LastError().empty());
    }
    // The refused writes left no section behind.
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_TRUE(ini.WriteString(u"S", u"k", u"a=b;[c]"));  // inside a value these are plain text
    EXPECT_EQ(nd::IniFile(path).ReadString(u"S", u"k", u""), u"a=b;[c]");
}

TEST_F(IniTest, WriteFailureIsReported) {
    // The folder does not exist, so the save fails and LastError is filled.
    nd::IniFile ini(File("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.WriteString(u"S", u"k", u"v"));
    EXPECT_FALSE(ini.LastError().empty());
}

// Lookups go through an index of sections and keys; every change must leave it right,
// with the first of several same-named sections or keys still the one that is read.
TEST_F(IniTest, EditsKeepFirstMatchLookupsRight) {
    nd::UString manyKeys = u"[Big]\r\n";
    // The section holds k0 to k11 and then a later K3. Deleting k3 must make K3, with "second",
    // the key that is read.
    for (int i = 0; i < 12; ++i) manyKeys += u"k" + nd::IntToText(i) + u"=" + nd::IntToText(i) + u"\r\n";
    manyKeys += u"K3=second\r\n";
    const struct {
        const char* what;
        nd::UString text;
        std::function<void(nd::IniFile&)> edit;
        std::vector<std::array<const char16_t*, 3>> reads;  // section, key, expected ("-" absent)
    } cases[] = {
        {"erasing a section moves the later ones", u"[A]\nx=1\n[B]\ny=2\n[a]\nx=3\n[C]\nz=4\n",
         [](nd::IniFile& i) { i.EraseSection(u"A"); }, {{u"B", u"y", u"2"}, {u"C", u"z", u"4"}, {u"A", u"x", u"-"}}},
        {"a deleted key uncovers the next of its name", u"[S]\nk=1\nK=2\n", [](nd::IniFile& i) { i.DeleteKey(u"s", u"k"); },
         {{u"S", u"k", u"2"}}},
        {"the same in a long section", manyKeys, [](nd::IniFile& i) { i.DeleteKey(u"big", u"k3"); },
         {{u"Big", u"k3", u"second"}, {u"Big", u"k11", u"11"}, {u"Big", u"k0", u"0"}}},
        {"keys added to a long section", manyKeys,
         [](nd::IniFile& i) {
             i.WriteString(u"Big", u"New", u"n");
             i.WriteString(u"big", u"k0", u"zero");
         },
         {{u"Big", u"new", u"n"}, {u"Big", u"K0", u"zero"}, {u"Big", u"k11", u"11"}}},
        {"a new section after duplicates", u"[S]\nk=1\n[s]\nk=2\n",
         [](nd::IniFile& i) { i.WriteString(u"T", u"k", u"3"); }, {{u"S", u"k", u"1"}, {u"t", u"K", u"3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nd::IniFile ini(File("edit.ini"));
        ini.LoadFromText(c.text);
        c.edit(ini);
        // Pass 0 reads the edited object. Pass 1 opens a fresh IniFile on the same file, so each
        // edit must already be on disk.
        for (int pass = 0; pass < 2; ++pass) {  // in memory, then as saved and read again
            nd::IniFile again(File("edit.ini"));
            const nd::IniFile& r = pass == 0 ? ini : again;
            for (const auto& [section, key, want] : c.reads)
                EXPECT_EQ(nd::ToUtf8(r.ReadString(section, key, u"-")), nd::ToUtf8(want))
                    << nd::ToUtf8(section) << "/" << nd::ToUtf8(key) << " pass " << pass;
        }
    }
}

// A settings file that is a link (to a file beside it, in another folder, through a
// second link, or to a file not yet there) is saved into the file it names; the link stays.
TEST_F(IniTest, SaveThroughALinkWritesItsTarget) {
    fs::create_directories(dir_ / "real");
    const struct {
        const char* what;
        // link is the text stored in the symlink, to is its target as written, and target is the
        // file that must receive the save.
        std::string link, to, target;  // the link's text and the file that must receive the save
    } cases[] = {
        {"relative", "rel.ini", "real/r.ini", "real/r.ini"},
        {"absolute", "abs.ini", File("real/a.ini"), "real/a.ini"},
        {"chain", "chain.ini", "rel.ini", "real/r.ini"},
        {"dangling", "new.ini", "real/n.ini", "real/n.ini"},
    };
    WriteBytes("real/r.ini", "[S]\nk=old\n");
    WriteBytes("real/a.ini", "[S]\nk=old\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The chain case points at rel.ini, which the relative case made, so the order of the
        // cases matters.
        fs::create_symlink(c.to, dir_ / c.link);
        nd::IniFile ini(File(c.link));
        ASSERT_TRUE(ini.WriteString(u"S", u"k", nd::FromUtf8(c.what))) << ini.LastError();
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
        EXPECT_EQ(nd::IniFile(File(c.target)).ReadString(u"S", u"k", u""), nd::FromUtf8(c.what));
        // No temporary file remains beside the real target.
        EXPECT_EQ(Temps(fs::path(c.target).filename().string()), 0);
    }
}

// Saves that were killed leave their temporary file; the next save of the same file
// removes it, but not the one of a save still running or of another file.
TEST_F(IniTest, NextSaveRemovesOnlyStaleTemporaryFiles) {
    WriteBytes("s.ini", "[S]\nk=1\n");
    WriteBytes(".s.ini.tmpAAAAAA", "cut");
    WriteBytes(".other.ini.tmpBBBBBB", "cut");
    WriteBytes(".s.ini.tmpCCCCCC", "running");
    const int held = ::open(File(".s.ini.tmpCCCCCC").c_str(), O_RDONLY | O_CLOEXEC);
    // An exclusive flock on CCCCCC marks it as a temporary that another save still holds.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as a save in progress holds it

    nd::IniFile ini(File("s.ini"));
    ASSERT_TRUE(ini.WriteString(u"S", u"k", u"2"));
    EXPECT_FALSE(fs::exists(File(".s.ini.tmpAAAAAA")));
    EXPECT_TRUE(fs::exists(File(".s.ini.tmpCCCCCC")));
    EXPECT_TRUE(fs::exists(File(".other.ini.tmpBBBBBB")));
    ::close(held);
    // The lock is released now, so this save removes CCCCCC as well.
    ASSERT_TRUE(ini.WriteString(u"S", u"k", u"3"));
    EXPECT_EQ(Temps("s.ini"), 0);
    EXPECT_EQ(nd::IniFile(File("s.ini")).ReadInteger(u"S", u"k", 0), 3);
}

// A program saving in a loop is killed at different moments: the file is always the old
// or the new one, whole, and the next save leaves no temporary file behind.
TEST_F(IniTest, KilledSavesLeaveOldOrNewFileWhole) {
    // Each value is 60000 characters, about 120 KB in UTF-16, so a kill can land in the middle of
    // a save.
    const nd::UString a(60000, u'a'), b(60000, u'b');
    const std::string textA = "[S]\r\nv=" + nd::ToUtf8(a) + "\r\n", textB = "[S]\r\nv=" + nd::ToUtf8(b) + "\r\n";
    // Kill delays are spread over the child's saves; 0 kills almost at once.
    for (const int delayMs : {0, 10, 25, 45, 70, 100, 140, 190, 250}) {
        SCOPED_TRACE(delayMs);
        fs::remove(File("k.ini"));
        {
            nd::IniFile first(File("k.ini"));
            // The block creates the file with a, so a whole file exists before any child saves.
            ASSERT_TRUE(first.WriteString(u"S", u"v", a));
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            nd::IniFile ini(File("k.ini"));
            // The child says it is ready only after opening the file, so the parent's delay counts
            // from the start of the save loop.
            if (::write(ready[1], "1", 1) != 1) ::_exit(2);
            // The loop alternates b (when i is even) and a, and ends only when the child is
            // killed.
            for (int i = 0;; ++i) ini.WriteString(u"S", u"v", i % 2 ? a : b);
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string now = Text("k.ini");
        // The file must hold exactly one of the two texts, never a cut or mixed one.
        EXPECT_TRUE(now == textA || now == textB) << now.size() << " bytes";
        nd::IniFile next(File("k.ini"));
        // This save must also remove the temporary file the killed child left behind.
        ASSERT_TRUE(next.WriteString(u"S", u"w", u"1"));
        EXPECT_EQ(Temps("k.ini"), 0);
    }
}

// Settings that fall back to their defaults are said once, naming the file and the keys;
// a file that reads whole with every key present says nothing.
TEST_F(IniTest, DefaultedSettingsAreReportedOnce) {
    // A folder named folder.ini cannot be read as a file, which gives the Unreadable state.
    fs::create_directories(dir_ / "folder.ini");
    const struct {
        const char* what;
        std::string_view file;  // written as bytes; none: no file
        const char* name;
        nd::IniFile::LoadState state;
        int port;
        nd::ReportKind kind;
        std::vector<const char*> inText;  // empty: no report at all
    } cases[] = {
        {"missing", {}, "none.ini", nd::IniFile::LoadState::Missing, 7, nd::ReportKind::Warning,
         {"none.ini", "not found", "Sim/Port", "Sim/Rate", "Sim/Name", "Sim/On"}},
        {"unreadable", {}, "folder.ini", nd::IniFile::LoadState::Unreadable, 7, nd::ReportKind::Warning,
         {"folder.ini", "Sim/Port", "Sim/On"}},
        {"binary", "\x01\x00\x02\x00\xFF\x7F\x00\x00"sv, "bin.ini", nd::IniFile::LoadState::Garbage, 7,
         nd::ReportKind::Warning, {"bin.ini", "holds no settings", "Sim/Port"}},
        {"lines but no section", "Port=5\nRate=2\n", "flat.ini", nd::IniFile::LoadState::Garbage, 7,
         nd::ReportKind::Warning, {"flat.ini", "holds no settings", "Sim/Port"}},
        {"a value that is no number", "[Sim]\nPort=12x\nRate=1.5\nName=n\nOn=1\n", "bad.ini",
         nd::IniFile::LoadState::Read, 7, nd::ReportKind::Warning, {"bad.ini", "Sim/Port (not a number)"}},
        {"a key absent", "[Sim]\nPort=12\nName=n\nOn=1\n", "part.ini", nd::IniFile::LoadState::Read, 12,
         nd::ReportKind::Info, {"part.ini", "Sim/Rate"}},
        {"all present", "[Sim]\nPort=12\nRate=1.5\nName=n\nOn=0\n", "good.ini", nd::IniFile::LoadState::Read, 12,
         nd::ReportKind::Info, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.data()) WriteBytes(c.name, std::string(c.file));
        std::vector<std::pair<nd::ReportKind, std::string>> reports;
        auto previous = nd::SetReportSink(
            [&](nd::ReportKind k, const nd::UString& t) { reports.emplace_back(k, nd::ToUtf8(t)); });
        const nd::IniFile ini(File(c.name));
        EXPECT_EQ(ini.State(), c.state);
        {
            nd::SettingsReader r(ini);
            EXPECT_EQ(r.ReadInteger(u"Sim", u"Port", 7), c.port);
            r.ReadFloat(u"Sim", u"Rate", 1.0);
            r.ReadString(u"Sim", u"Name", u"x");
            r.ReadBool(u"Sim", u"On", true);
            // The second call must add nothing; neither may the reader's destruction at the end of
            // the block.
            r.Report();
            r.Report();
        }  // and not again when it goes
        nd::SetReportSink(previous);
        if (c.inText.empty()) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        // Exactly one report whenever any key fell back. Absent keys in a readable file give Info;
        // a bad number or an unusable file gives Warning.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, c.kind);
        for (const char* want : c.inText) EXPECT_NE(reports[0].second.find(want), std::string::npos) << reports[0].second;
    }
}

}  // namespace
