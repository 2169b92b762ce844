// The multi-language table: registration with its sharing and no-merge rules, ids and
// their generations, language columns, interrupted compilations, the display table, the
// three files, and the runtime reading what was written.
#include <gtest/gtest.h>

#include <filesystem>

#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/PrjOptions.h"
#include "project_fixture.h"
#include "runtime_reader.h"

namespace {

using namespace nd::shell;
using nd::UString;
namespace fs = std::filesystem;

// Sets up a scratch project with a language manager bound to options whose used mask starts at 1
// and is then set to mask. Compile runs one full compilation. ids keeps each object's id between
// compilations, as the object itself would.
class LangEnv {
public:
    explicit LangEnv(int mask = 1) {
        opt.UsedLang = 1;
        // The options are bound by pointer, so SetUsedLang later changes opt.UsedLang, as a test
        // below checks.
        mgr.Bind(&opt, nd::shell::MakePrjDir(s.Prj()));
        EXPECT_TRUE(mgr.Init());
        mgr.SetUsedLang(mask);
    }
    std::string Out() const { return s.Prj(); }
    std::string Dat() const { return s.Prj() + "/MultiLang.dat"; }
    // One compilation: every object registers its text (objects keep their ids).
    void Compile(const std::vector<std::pair<int, UString>>& regs) {
        mgr.CompileBegin();
        for (const auto& [obj, text] : regs) {
            // ids grows with zeros, so an object seen for the first time registers with id 0.
            if (ids.size() <= size_t(obj)) ids.resize(size_t(obj) + 1, 0);
            // The object's id slot is handed over, so the manager can assign or change it. The
            // owner label is o plus the object number and shows up in the info column.
            mgr.RegisterString(ids[size_t(obj)], text, nd::FromUtf8("o" + std::to_string(obj)));
        }
        // An ASSERT in a helper returns only from the helper, so the test body goes on after a
        // failed CompileEnd.
        ASSERT_TRUE(mgr.CompileEnd(Out()));
    }
    // nth counts only rows whose text matches, so nth 1 finds the second such row. Returns -1 when
    // the text is absent.
    int RowOf(const UString& text, int nth = 0) const {
        const TStrGrid& t = mgr.Table();
        for (int r = kFirstStringRow; r < t.RowCount(); ++r)
            if (t.Cell(r, lcText) == text && nth-- == 0) return r;
        return -1;
    }
    int RowOfId(int32_t id) const {
        const TStrGrid& t = mgr.Table();
        // Ids are stored as nine-digit zero-padded decimal text; 33554433 appears as 033554433.
        for (int r = kFirstStringRow; r < t.RowCount(); ++r)
            if (t.Cell(r, lcID) == nd::CrtFormat(u"%09d", id)) return r;
        return -1;
    }
    prjtest::Scratch s;
    prjtest::Messages m;
    TMultiLangOpt opt;
    TLanguageMgr mgr;
    std::vector<int32_t> ids;
};

// Rows after the second of two compilations: source text, no-merge, use count, owners, English.
struct RowWant {
    UString text, noMerge, uses, info, en;
};
// first is compiled, then between runs, then second is compiled. rows and sameId describe the
// state after second.
struct SharingCase {
    const char* name;
    std::vector<std::pair<int, UString>> first;
    std::function<void(LangEnv&)> between;
    std::vector<std::pair<int, UString>> second;
    std::vector<RowWant> rows;        // in table order
    std::vector<std::vector<int>> sameId;  // objects that share one id
};

// Sets the no-merge cell and the column after the first language, which holds English under mask
// 1|4.
void SetCells(LangEnv& e, const UString& text, const UString& noMerge, const UString& en) {
    const int r = e.RowOf(text);
    ASSERT_GE(r, 0);
    e.mgr.Table().Cell(r, lcNoMerge) = noMerge;
    e.mgr.Table().Cell(r, lcFirstLang + 1) = en;
}

TEST(LanguageTable, SharingAndNoMergeRules) {
    const SharingCase cases[] = {
        {"one text, two objects share a row", {{0, u"启动"}, {1, u"启动"}}, nullptr, {{0, u"启动"}, {1, u"启动"}},
         {{u"启动", u"0", u"2", u"o0;o1", u""}}, {{0, 1}}},
        {"a changed text takes the row of the new text; the old one goes",
         {{0, u"启动"}, {1, u"停止"}}, [](LangEnv& e) { SetCells(e, u"停止", u"0", u"Stop"); },
         {{0, u"停止"}}, {{u"停止", u"0", u"1", u"o0", u"Stop"}}, {}},
        {"a no-merge row gives each object its own row with the old translations",
         {{0, u"阀门"}, {1, u"阀门"}},
         [](LangEnv& e) {
             e.Compile({{0, u"阀门"}, {1, u"阀门"}});  // now they share one row
             SetCells(e, u"阀门", u"1", u"Valve");
         },
         {{0, u"阀门"}, {1, u"阀门"}},
         {{u"阀门", u"1", u"1", u"o0", u"Valve"}, {u"阀门", u"1", u"1", u"o1", u"Valve"}}, {}},
        {"an object without an id gets a new row of its own",
         {{0, u"泵"}}, [](LangEnv& e) { SetCells(e, u"泵", u"1", u"Pump"); }, {{5, u"泵"}},
         {{u"泵", u"0", u"1", u"o5", u""}}, {}},
        {"an object that moved to a no-merge text gets a row of its own with its translations",
         {{0, u"泵"}, {1, u"阀"}}, [](LangEnv& e) { SetCells(e, u"泵", u"1", u"Pump"); }, {{1, u"泵"}},
         {{u"泵", u"0", u"1", u"o1", u"Pump"}}, {}},
        {"blank and empty texts get id 0 and no row", {}, nullptr, {{0, u""}, {1, u"   "}}, {}, {}},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Mask 1|4 gives two language columns, the first language and English.
        LangEnv e(1 | 4);
        if (!c.first.empty()) e.Compile(c.first);
        if (c.between) c.between(e);
        e.Compile(c.second);
        const TStrGrid& t = e.mgr.Table();
        // The count of string rows must match exactly, so rows left over from the first
        // compilation count as failures.
        ASSERT_EQ(t.RowCount() - kFirstStringRow, int(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const auto& row = t.Row(int(i) + kFirstStringRow);
            const RowWant& w = c.rows[i];
            EXPECT_EQ(row[lcText], w.text) << i;
            EXPECT_EQ(row[lcNoMerge], w.noMerge) << i;
            EXPECT_EQ(row[lcUseCount], w.uses) << i;
            EXPECT_EQ(row[lcInfo], w.info) << i;
            EXPECT_EQ(row[lcFirstLang + 1], w.en) << i;
            // Every row after a compilation carries the flag N.
            EXPECT_EQ(row[lcFlag], u"N");
        }
        // Objects in one group must end up with the same id.
        for (const auto& group : c.sameId)
            for (int obj : group) EXPECT_EQ(e.ids[size_t(obj)], e.ids[size_t(group[0])]);
        // Blank texts must leave id 0, and every other id must name an existing row.
        for (const auto& [obj, text] : c.second)
            if (nd::Trim(text).empty()) EXPECT_EQ(e.ids[size_t(obj)], 0);
            else EXPECT_GE(e.RowOfId(e.ids[size_t(obj)]), 0) << "object " << obj << " points at no row";
    }
}

TEST(LanguageTable, IdsAreDenseAndTheBaseWrapsAfterTheLastGeneration) {
    LangEnv e(1 | 4);
    std::vector<std::pair<int, UString>> regs;
    // i % 25 makes objects 25 to 39 repeat texts 0 to 14, so each compilation has at most 25 rows.
    for (int i = 0; i < 40; ++i) regs.emplace_back(i, nd::FromUtf8("text " + std::to_string(i % 25)));
    // The first compilation's base is expected to be 0x2000000.
    uint32_t want = 0x2000000;
    for (int round = 0; round < 32; ++round) {
        SCOPED_TRACE(round);
        if (round == 5) regs.erase(regs.begin() + 3);  // a text some compilations later no one uses
        e.Compile(regs);
        // The base moves on every compilation even when the texts do not change.
        EXPECT_EQ(e.mgr.IdBase(), want);
        const TStrGrid& t = e.mgr.Table();
        for (int r = kFirstStringRow; r < t.RowCount(); ++r)
            EXPECT_EQ(t.Cell(r, lcID), nd::CrtFormat(u"%09d", int32_t(want) + r - kFirstStringRow + 1));
        // The base steps by 0x1000000 and returns to 0x1000000 after 0x1F000000. Over 32 rounds
        // from 0x2000000 it wraps once, at round 30.
        want = want == 0x1F000000 ? 0x1000000 : want + 0x1000000;
    }
}

TEST(LanguageTable, UsedLanguageColumnsFollowTheMask) {
    LangEnv e(1);
    e.Compile({{0, u"启动"}});
    // The translation for the first language sits in column lcFirstLang.
    e.mgr.Table().Cell(kFirstStringRow, lcFirstLang) = u"开始";
    e.mgr.SetUsedLang(1 | 4 | 8);
    const TStrGrid& t = e.mgr.Table();
    // Three mask bits give three language columns.
    ASSERT_EQ(t.ColCount(), lcFirstLang + 3);
    // Header rows 0 and 1 carry the labels of each language column.
    EXPECT_EQ(t.Cell(0, lcFirstLang + 1), u"EN-英语");
    EXPECT_EQ(t.Cell(1, lcFirstLang + 2), u"FR");
    EXPECT_EQ(t.Cell(kFirstStringRow, lcFirstLang), u"开始");
    e.mgr.Table().Cell(kFirstStringRow, lcFirstLang + 2) = u"Démarrer";
    e.mgr.SetUsedLang(4 | 8);  // Chinese goes, with its translations
    ASSERT_EQ(t.ColCount(), lcFirstLang + 2);
    EXPECT_EQ(t.Cell(1, lcFirstLang), u"EN");
    // The French text moves one column left and keeps its value when the first column is removed.
    EXPECT_EQ(t.Cell(kFirstStringRow, lcFirstLang + 1), u"Démarrer");
    e.mgr.SetUsedLang(0);  // none means simplified Chinese alone
    EXPECT_EQ(e.opt.UsedLang, 1);
    EXPECT_EQ(t.ColCount(), lcFirstLang + 1);
    // Re-adding the first language does not bring back its removed translation.
    EXPECT_EQ(t.Cell(kFirstStringRow, lcFirstLang), u"");
}

TEST(LanguageTable, AnInterruptedCompilationKeepsEveryIdAndTranslation) {
    LangEnv e(1 | 4);
    e.Compile({{0, u"启动"}, {1, u"停止"}});
    SetCells(e, u"停止", u"0", u"Stop");
    // A copy of the table taken before the unfinished compilation.
    const TStrGrid before = e.mgr.Table();
    e.mgr.CompileBegin();
    int32_t id = e.ids[1];
    e.mgr.RegisterString(id, u"停止", u"o1");  // and then the compilation stops
    // Registering during a compilation leaves the table as it was until CompileEnd.
    EXPECT_EQ(e.mgr.Table(), before);
    // Saving in the middle of a compilation writes the old table, and a fresh manager loading the
    // files sees exactly that.
    ASSERT_TRUE(e.mgr.Save());
    TLanguageMgr again;
    again.Bind(&e.opt, MakePrjDir(e.s.Prj()));
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(again.Table(), before);
    // The next full compilation still finds the English translation.
    e.Compile({{0, u"启动"}, {1, u"停止"}});
    EXPECT_EQ(e.mgr.Table().Cell(e.RowOf(u"停止"), lcFirstLang + 1), u"Stop");
}

TEST(LanguageTable, AnUnloadedTableIsNeverSaved) {
    prjtest::Scratch s;
    const std::string grid = s.Prj() + "/MultiLang.GRID", csv = s.Prj() + "/MultiLang.CSV";
    ASSERT_TRUE(nd::WriteWholeFile(grid, "old grid", 8));
    ASSERT_TRUE(nd::WriteWholeFile(csv, "old,csv\r\n", 9));
    // Each pass makes one option invalid with -1, so Init fails. Save and SetUsedLang must then
    // leave the files on disk untouched.
    for (int which = 0; which < 3; ++which) {
        TMultiLangOpt opt;
        (which == 0 ? opt.UsedLang : which == 1 ? opt.DevDefLang : opt.RunDefLang) = -1;
        TLanguageMgr mgr;
        mgr.Bind(&opt, MakePrjDir(s.Prj()));
        EXPECT_FALSE(mgr.Init());
        mgr.Save();
        mgr.SetUsedLang(4);
    }
    {
        // A damaged MultiLang.GRID with no CSV behind it is not a loaded table either.
        prjtest::Messages m;
        // The CSV is moved aside for this block and put back at its end.
        ASSERT_TRUE(nd::WriteWholeFile(csv + ".keep", "old,csv\r\n", 9));
        std::filesystem::remove(csv);
        TMultiLangOpt opt;
        TLanguageMgr mgr;
        mgr.Bind(&opt, MakePrjDir(s.Prj()));
        EXPECT_TRUE(mgr.Init());
        EXPECT_FALSE(mgr.IsLoaded());
        mgr.SetUsedLang(4);
        // Changing the languages of an unloaded table writes no CSV.
        EXPECT_FALSE(nd::FileExists(csv));
        std::filesystem::rename(csv + ".keep", csv);
    }
    std::vector<uint8_t> b;
    ASSERT_TRUE(nd::ReadWholeFile(grid, b));
    // After all attempts, both files hold their original bytes.
    EXPECT_EQ(std::string(b.begin(), b.end()), "old grid");
    ASSERT_TRUE(nd::ReadWholeFile(csv, b));
    EXPECT_EQ(std::string(b.begin(), b.end()), "old,csv\r\n");
}

TEST(LanguageTable, DisplayTableJoinsByTheWholeTopByteOfTheId) {
    LangEnv e(1 | 4);
    for (int i = 0; i < 2; ++i) e.Compile({{0, u"启动"}, {1, u"12.5"}, {2, u"停止"}});  // base 0x03000000
    ASSERT_EQ(e.mgr.IdBase(), 0x3000000u);
    e.mgr.FillDisplayGrid();
    TStrGrid& d = e.mgr.Display();
    // A header row plus the two texts; 12.5 is left out.
    ASSERT_EQ(d.RowCount(), 3) << "numbers are not offered for translation";
    EXPECT_EQ(d.Cell(1, 1), u"停止");  // sorted by source text
    // Column 0 holds the id's top byte, 3 here, which joins the display row back to the table.
    EXPECT_EQ(d.Cell(1, 0), u"3");
    // In the display layout, column 5 is English and column 2 is the no-merge flag, as the checks
    // below read them back.
    d.Cell(1, 5) = u"Stop";
    d.Cell(1, 2) = u"1";
    // The base is cleared first, yet it comes back as 0x3000000 after the display grid is applied.
    e.mgr.SetIdBase(0);
    ASSERT_TRUE(e.mgr.ApplyDisplayGrid());
    EXPECT_EQ(e.mgr.IdBase(), 0x3000000u);
    const int r = e.RowOf(u"停止");
    EXPECT_EQ(e.mgr.Table().Cell(r, lcFirstLang + 1), u"Stop");
    EXPECT_EQ(e.mgr.Table().Cell(r, lcNoMerge), u"1");
}

TEST(LanguageFiles, CsvQuotesByRfc4180AndKeepsEveryCharacter) {
    TStrGrid g;
    g.SetSize(3, 4);
    const UString cells[3][4] = {
        {u"ID", u"a,b", u"say \"hi\"", u"two\r\nlines"},
        {u"", u" padded ", u"Русский текст", u"مرحبا ไทย 😀"},
        {u"000000001", u"plain", u"\"", u"last\n"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) g.Cell(r, c) = cells[r][c];
    // The file starts with the UTF-8 byte-order mark.
    const std::vector<uint8_t> bytes = CsvFileBytes(g);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
    TStrGrid back;
    ParseCsvFile(bytes, back);
    // Commas, quotes, CR LF, a lone LF, padding spaces and characters beyond 16 bits survive the
    // round trip.
    EXPECT_EQ(back, g);
    // The same text read from UTF-16 in either byte order.
    const UString text = nd::FromUtf8(std::string(bytes.begin() + 3, bytes.end()));
    for (bool be : {false, true}) {
        // The same UTF-16 units, written after a mark in each byte order, must parse to the same
        // grid. Surrogate pairs are written as two separate units.
        std::vector<uint8_t> u16 = be ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
        for (char16_t ch : text) {
            const uint8_t lo = uint8_t(ch & 0xFF), hi = uint8_t(ch >> 8);
            u16.push_back(be ? hi : lo);
            u16.push_back(be ? lo : hi);
        }
        TStrGrid b2;
        ParseCsvFile(u16, b2);
        EXPECT_EQ(b2, g) << be;
    }
}

TEST(LanguageFiles, CsvWithoutAMarkIsReadAsGbk) {
    // Without any mark, the bytes are read in the code page UToAnsi writes, and a quoted comma
    // stays inside its cell.
    const std::string gbk = nd::UToAnsi(u"原始字符串,\"中文, 逗号\"\r\n");
    TStrGrid g;
    ParseCsvFile(std::vector<uint8_t>(gbk.begin(), gbk.end()), g);
    ASSERT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Cell(0, 0), u"原始字符串");
    EXPECT_EQ(g.Cell(0, 1), u"中文, 逗号");
}

TEST(LanguageFiles, GridKeepsEveryCellAndRefusesDamage) {
    TStrGrid g;
    g.SetSize(3, 12);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 12; ++c) g.Cell(r, c) = (r + c) % 3 ? nd::FromUtf8("v" + std::to_string(r * c)) : UString();
    g.Cell(2, 11) = u"多行\r\n😀";
    const std::vector<uint8_t> bytes = GridFileBytes(g);
    TStrGrid back;
    ASSERT_TRUE(ParseGridFile(bytes, back));
    EXPECT_EQ(back, g);
    TStrGrid untouched = g;
    // Every shorter prefix of the file must be refused, and a refused parse leaves the target grid
    // as it was, which is checked at the end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ASSERT_FALSE(ParseGridFile(std::span(bytes.data(), cut), untouched)) << cut;
    }
    std::vector<uint8_t> longer = bytes;
    // One extra trailing byte is refused as well.
    longer.push_back(0);
    EXPECT_FALSE(ParseGridFile(longer, untouched));
    EXPECT_EQ(untouched, g);
}

// Reads an expected file from the golden folder. A missing file fails the test and gives empty
// bytes.
std::vector<uint8_t> Golden(const char* name) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(nd::ReadWholeFile(std::string(ND_SHELL_GOLDEN_DIR) + "/" + name, b)) << name;
    return b;
}

TEST(CompiledTable, MatchesTheGoldenBytesAndTheRuntimeResolvesEveryId) {
    struct Case {
        int mask;
        const char* golden;
    };
    const UString src[3] = {u"启动", u"停止", u"Pump, \"A\"\r\nline 2"};
    for (const Case& c : {Case{0x1 | 0x4, "multilang_2.dat"}, Case{0x1 | 0x4 | 0x8, "multilang_3.dat"}}) {
        SCOPED_TRACE(c.golden);
        LangEnv e(c.mask);
        e.Compile({{0, src[0]}, {1, src[1]}, {2, src[2]}});
        TStrGrid& t = e.mgr.Table();
        // With masks 1|4 and 1|4|8, English is the second language column and French the third.
        const int en = lcFirstLang + 1, fr = lcFirstLang + 2;
        t.Cell(e.RowOf(src[0]), en) = u"Start";
        t.Cell(e.RowOf(src[1]), en) = u"Stop";
        if (c.mask & 8) {
            t.Cell(e.RowOf(src[0]), fr) = u"Démarrer";
            t.Cell(e.RowOf(src[2]), fr) = u"Pompe «A»";
        }
        // The second compilation writes MultiLang.dat with the translations just entered.
        e.Compile({{0, src[0]}, {1, src[1]}, {2, src[2]}});
        std::vector<uint8_t> written;
        ASSERT_TRUE(nd::ReadWholeFile(e.Dat(), written));
        // The comparison is byte for byte, so any change to the file layout must update both
        // golden files.
        EXPECT_EQ(written, Golden(c.golden));

        rtreader::Languages rt(e.Dat());
        for (int lang = 0; lang < 30; ++lang) {
            if (!(c.mask & (1 << lang))) continue;
            ASSERT_EQ(rt.SelectLanguage(lang), 0);
            for (int obj = 0; obj < 3; ++obj) {
                const int row = e.RowOfId(e.ids[size_t(obj)]);
                // The column of language lang is lcFirstLang plus the number of mask bits below
                // it. For mask 1|4|8 and lang 3, bits 1 and 4 lie below, giving lcFirstLang + 2.
                const int col = lcFirstLang + __builtin_popcount(unsigned(c.mask) & ((1u << lang) - 1));
                const UString tr = t.Cell(row, col);
                // An empty translation falls back to the source text.
                EXPECT_EQ(rt.GetText(uint32_t(e.ids[size_t(obj)])), tr.empty() ? src[obj] : tr) << lang << " " << obj;
            }
        }
        // The number of reads so far, compared after reselecting below.
        const int reads = rt.Reads();
        // A language number far past the mask is also accepted with 0.
        EXPECT_EQ(rt.SelectLanguage(3 + 100), 0);
        if (!(c.mask & 8)) {
            ASSERT_EQ(rt.SelectLanguage(3), 0);  // French is not in the file: the texts stay
            EXPECT_EQ(rt.GetText(uint32_t(e.ids[0])), u"Start");
        }
        EXPECT_EQ(rt.SelectLanguage(rt.Current()), 0);
        // Reselecting the current language reads the file at most once more.
        EXPECT_LE(rt.Reads(), reads + 1);
    }
}

TEST(CompiledTable, NothingIsWrittenWithoutTexts) {
    LangEnv e(1);
    // An empty text gets no row, and with no rows no .dat file is written.
    e.Compile({{0, u""}});
    EXPECT_FALSE(nd::FileExists(e.Dat()));
}

TEST(RuntimeReader, ReadsTheOptionsTheEditorWrote) {
    prjtest::Messages m;
    prjtest::Scratch s;
    // Builds a project from the template and opens it, which makes it CurPrj.
    s.MakeTemplateProject();
    ASSERT_TRUE(OpenProject(s.PrjFile()));
    TNdPrjClass& p = *CurPrj;
    p.BasicOpt.ScrWidth = 1366;
    p.RuntimeOpt.TimeBase = 40;
    p.RuntimeOpt.Title = u"厂区";
    p.RuntimeOpt.FindItem(u"ForbidTaskSwitch")->Value = true;
    p.MultiLangOpt.RunDefLang = 2;
    p.AlarmOpt.AlmGroupName = u"锅炉";
    p.AlarmOpt.Store.Interval = 15;
    p.VarLogOpt.KeepTime = 3;
    FillDefaultDateFmts();
    ASSERT_TRUE(p.SavePrjFile());
    const rtreader::ProjectOptions o = rtreader::ReadProject(p.PrjFilePath());
    ASSERT_TRUE(o.Found);
    EXPECT_EQ(o.ScrWidth, 1366);
    // The screen height was not set, so it keeps 768.
    EXPECT_EQ(o.ScrHeight, 768);
    EXPECT_EQ(o.TimeBase, 40);
    EXPECT_EQ(o.Title, u"厂区");
    EXPECT_EQ(o.ForbidTaskSwitch, 1);
    // The other four switches were not set and must all read back as 0.
    EXPECT_EQ(o.UseSound + o.UseIntKeyBoard + o.UseInfoLog + o.ForbidExitRuntime, 0);
    EXPECT_EQ(o.RunDefLang, 2);
    EXPECT_EQ(o.PicCount, 0);
    // FillDefaultDateFmts gives 30 date formats, and entry 5 is checked by name and short time.
    ASSERT_EQ(o.DateFmts.size(), 30u);
    EXPECT_EQ(o.DateFmts[5].Name, u"RU");
    EXPECT_EQ(o.DateFmts[5].ShortTime, u"HH:mm");
    EXPECT_EQ(o.AlmGroupName, u"锅炉");
    EXPECT_EQ(o.AlarmInterval, 15);
    // The alarm buffer count was not set and keeps 100.
    EXPECT_EQ(o.AlarmRTBufCount, 100);
    EXPECT_EQ(o.LogKeepTime, 3);
    AskAndCloseProject(false);
}

}  // namespace
