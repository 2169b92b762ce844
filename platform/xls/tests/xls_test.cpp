// Our workbook writer and reader: each other's files, Debian's xlrd reading ours, files
// written by Debian's xlwt read by ours, and what is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "nd/files.h"
#include "nd/test/command.h"
#include "nd/test/tempdir.h"
#include "nd/xls.h"

using nd::UString;
using nd::xls::Table;

namespace {

const char* const kPython = "/usr/bin/python3";

// A table with CJK text, numbers that stay numbers and ones that must stay text, line
// breaks, quotes, an empty cell and a text long enough to cross a record.
Table Sample() {
    Table t = {
        {u"ID", u"原始字符串", u"禁止合并", u"使用数目", u"ENG-English", u"信息"},
        {u"1", u"启动", u"0", u"3", u"Start", u"画面1"},
        {u"2", u"停止\n第二行", u"1", u"", u"Stop \"now\", please", u""},
        {u"007", u"-1.5", u"1e5", u"3.25", u"0.1", u" 12"},
    };
    // The 9000-character row is added after the list so its length can be built with UString's
    // count constructor.
    t.push_back({u"4", UString(9000, u'长'), u"0", u"1", UString(5000, u'x'), u"end"});
    // Pads any shorter row to six cells, so the table stays rectangular like the tables a reader
    // gives back.
    for (auto& r : t) r.resize(6);
    return t;
}

// Runs a command and returns its output. Callers add 2>&1, so Python errors appear in the text
// that is compared.
std::string Shell(const std::string& cmd) { return nd::test::CommandOutput(cmd); }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    // A failed read is reported with the path, and the test goes on with whatever bytes were read.
    EXPECT_TRUE(nd::ReadWholeFile(path, b)) << path;
    return b;
}

TEST(Xls, OurFilesReadBackCellForCell) {
    // Besides the sample, an empty table and a single-cell table must also survive the round trip
    // unchanged.
    for (const Table& t : {Sample(), Table{}, Table{{u"only"}}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(nd::xls::WriteWorkbook(t, bytes));
        Table back;
        std::string err;
        ASSERT_TRUE(nd::xls::ReadWorkbook(bytes, back, &err)) << err;
        EXPECT_EQ(back, t);
    }
}

TEST(Xls, ManyStringsCrossTheSharedStringRecords) {
    Table t;
    // 3000 rows give 6000 distinct strings, so the shared string list must span several records to
    // hold them all.
    for (int r = 0; r < 3000; ++r) t.push_back({nd::FromUtf8("文字" + std::to_string(r)), nd::FromUtf8("v" + std::to_string(r * 7))});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteWorkbook(t, bytes));
    Table back;
    ASSERT_TRUE(nd::xls::ReadWorkbook(bytes, back));
    EXPECT_EQ(back, t);
}

TEST(Xls, DebiansReaderReadsOurFile) {
    nd::test::TempDir dir;
    const std::string file = dir.Path() + "/ours.xls", script = dir.Path() + "/read.py";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteWorkbook(Sample(), bytes));
    ASSERT_TRUE(nd::WriteWholeFile(file, bytes.data(), bytes.size()));
    // Each cell as "row,col,kind,value" with the value's characters as code points.
    WriteText(script,
              "import sys, xlrd\n"
              "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
              "print(s.nrows, s.ncols)\n"
              "for r in range(s.nrows):\n"
              "  for c in range(s.ncols):\n"
              "    v = s.cell(r, c)\n"
              "    t = v.value if v.ctype == 1 else repr(v.value)\n"
              "    print(r, c, v.ctype, ' '.join(str(ord(ch)) for ch in t))\n");
    // xlrd's ctype is 0 for empty, 1 for text and 2 for a number. Non-text values are printed
    // through repr, so an empty cell shows as two quote characters.
    std::istringstream out(Shell(std::string(kPython) + " " + script + " " + file + " 2>&1"));
    size_t rows = 0, cols = 0;
    out >> rows >> cols;
    const Table t = Sample();
    ASSERT_EQ(rows, t.size()) << out.str();
    ASSERT_EQ(cols, 6u);
    std::string line;
    // Drops the rest of the first line left over after the two counts were read with >>.
    std::getline(out, line);
    int numbers = 0;
    while (std::getline(out, line)) {
        std::istringstream l(line);
        size_t r, c;
        int ctype;
        l >> r >> c >> ctype;
        UString v;
        for (unsigned cp; l >> cp;) v.push_back(char16_t(cp));
        SCOPED_TRACE(line.substr(0, 40));
        if (ctype == 2) {
            ++numbers;
            // Cells that xlrd reads as numbers are compared by value, not by text. For example the
            // text 3.25 must read back as the number 3.25.
            EXPECT_DOUBLE_EQ(std::stod(nd::ToUtf8(v)), std::stod(nd::ToUtf8(t[r][c])));
        } else {
            // Any cell that is not a number must be empty in xlrd exactly when it is empty in the
            // table, and text otherwise.
            EXPECT_EQ(ctype, t[r][c].empty() ? 0 : 1);
            EXPECT_EQ(v, ctype == 0 ? UString(u"''") : t[r][c]);
        }
    }
    // Requires more than ten numeric cells, so a writer that stored every cell as text would fail
    // here.
    EXPECT_GT(numbers, 10);
}

TEST(Xls, FilesOfDebiansWriterAreRead) {
    nd::test::TempDir dir;
    const std::string file = dir.Path() + "/theirs.xls", script = dir.Path() + "/write.py";
    WriteText(script,
              "import sys, xlwt\n"
              "b = xlwt.Workbook(encoding='utf-8')\n"
              "s = b.add_sheet('Tabelle')\n"
              "rows = [['ID', '原始字符串', 'ENG'], [1, '启动', 'Start'], [2.5, '停止', True], [-7, '', 'x' * 300]]\n"
              "for r, row in enumerate(rows):\n"
              "  for c, v in enumerate(row):\n"
              "    if v != '': s.write(r, c, v)\n"
              "s.write(6, 1, '末尾')\n"
              "b.add_sheet('Second').write(0, 0, 'not read')\n"
              "b.save(sys.argv[1])\n");
    // The script merges stderr into stdout, so empty output means it wrote the file without errors
    // or warnings.
    ASSERT_EQ(Shell(std::string(kPython) + " " + script + " " + file + " 2>&1"), "");
    Table back;
    std::string err;
    ASSERT_TRUE(nd::xls::ReadWorkbook(Bytes(file), back, &err)) << err;
    // Numbers come back as text ("2.5", "-7"), and the boolean True comes back as "1". The gaps at
    // rows 4 and 5 come back as empty rows. Only the first sheet is read, and every row is padded
    // to three cells.
    Table want = {{u"ID", u"原始字符串", u"ENG"}, {u"1", u"启动", u"Start"}, {u"2.5", u"停止", u"1"},
                  {u"-7", u"", UString(300, u'x')}, {u"", u"", u""}, {u"", u"", u""}, {u"", u"末尾", u""}};
    EXPECT_EQ(back, want);
}

TEST(Xls, WhatDoesNotFitOrIsNoWorkbookIsRefused) {
    std::vector<uint8_t> bytes;
    // 257 columns is one more than a sheet may have, and the failed write must leave the output
    // empty.
    EXPECT_FALSE(nd::xls::WriteWorkbook(Table{std::vector<UString>(257, u"a")}, bytes));
    EXPECT_TRUE(bytes.empty());
    // Likewise 65537 rows is one more than the 65536 a sheet holds.
    EXPECT_FALSE(nd::xls::WriteWorkbook(Table(65537, std::vector<UString>{u"a"}), bytes));
    ASSERT_TRUE(nd::xls::WriteWorkbook(Sample(), bytes));
    Table back;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600),    // cut after the header
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1024),     // the stream's end missing
        std::vector<uint8_t>(4096, 0),
    };
    // Each truncated, empty or all-zero buffer must be refused, not read as a partial table.
    for (const auto& b : bad) EXPECT_FALSE(nd::xls::ReadWorkbook(b, back)) << b.size();
    // A damaged allocation table: the stream's chain loops on itself.
    std::vector<uint8_t> loop = bytes;
    const size_t fatAt = 512;
    // Writes the little-endian 32-bit value 3 into entry 3 of the allocation table at offset 512,
    // so sector 3 names itself as its successor and a chain reaching it would never end.
    for (size_t i = 0; i < 4; ++i) loop[fatAt + 4 * 3 + i] = i == 0 ? 3 : 0;
    EXPECT_FALSE(nd::xls::ReadWorkbook(loop, back));
}

// Named sheets: ours read by xlrd with their names and every cell as text, and ours
// read back sheet for sheet.
TEST(Xls, NamedSheetsAreReadByDebiansReaderAndOurs) {
    nd::test::TempDir dir;
    const std::string file = dir.Path() + "/sheets.xls", script = dir.Path() + "/read.py";
    std::vector<nd::xls::Sheet> sheets = {
        {u"数据词典", {{u"ID", u"", u"名称"}, {u"1", u"", u"温度"}, {u"2", u"", u"$Year"}}, true},
        {u"IO变量", {{u"ID", u"变量名"}}, true},
        {u"变量组", {{u"组1"}, {u"", u"子组"}}, true},
        {u"报警配置", {{u"序号", u"优先级"}, {u"1", u"0.5"}}, true},
    };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteSheets(sheets, bytes));
    ASSERT_TRUE(nd::WriteWholeFile(file, bytes.data(), bytes.size()));
    WriteText(script,
              "import sys, xlrd\n"
              "b = xlrd.open_workbook(sys.argv[1])\n"
              "for s in b.sheets():\n"
              "  print('S', ' '.join(str(ord(ch)) for ch in s.name))\n"
              "  for r in range(s.nrows):\n"
              "    for c in range(s.ncols):\n"
              "      v = s.cell(r, c)\n"
              "      print(r, c, v.ctype, ' '.join(str(ord(ch)) for ch in str(v.value)))\n");
    std::istringstream out(Shell(std::string(kPython) + " " + script + " " + file + " 2>&1"));
    std::vector<nd::xls::Sheet> seen;
    for (std::string line; std::getline(out, line);) {
        std::istringstream l(line);
        // A line starting with S opens a new sheet and carries its name as code points. Cell lines
        // start with a digit, so they never match.
        if (line.rfind("S", 0) == 0) {
            std::string tag;
            l >> tag;
            seen.emplace_back();
            for (unsigned cp; l >> cp;) seen.back().name.push_back(char16_t(cp));
            continue;
        }
        ASSERT_FALSE(seen.empty()) << out.str();
        size_t r, c;
        int ctype;
        l >> r >> c >> ctype;
        UString v;
        for (unsigned cp; l >> cp;) v.push_back(char16_t(cp));
        // Every cell, including values that look numeric such as 1 and 0.5, must reach xlrd as
        // text or empty.
        EXPECT_NE(ctype, 2) << "a text cell became a number: " << line;
        auto& rows = seen.back().rows;
        if (rows.size() <= r) rows.resize(r + 1);
        if (rows[r].size() <= c) rows[r].resize(c + 1);
        rows[r][c] = v;
    }
    ASSERT_EQ(seen.size(), sheets.size()) << out.str();
    std::vector<nd::xls::Sheet> back;
    ASSERT_TRUE(nd::xls::ReadSheets(bytes, back));
    ASSERT_EQ(back.size(), sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Each expected sheet is padded to its widest row, because xlrd reports rectangular sheets
        // and ReadSheets is expected to return the same shape.
        size_t w = 0;
        for (auto& r : sheets[i].rows) w = std::max(w, r.size());
        for (auto& r : sheets[i].rows) r.resize(w);
        EXPECT_EQ(seen[i].name, sheets[i].name);
        EXPECT_EQ(seen[i].rows, sheets[i].rows);
        EXPECT_EQ(back[i].name, sheets[i].name);
        EXPECT_EQ(back[i].rows, sheets[i].rows);
    }
}

// A workbook past the header's 109 allocation sectors (about 7 MB) needs the DIFAT chain.
TEST(Xls, LargeWorkbooksUseTheAllocationTableExtension) {
    nd::test::TempDir dir;
    const std::string file = dir.Path() + "/large.xls", script = dir.Path() + "/count.py";
    // 65536 rows of 10 cells hold the numbers 0 to 655359, and the last of them is what the script
    // prints.
    Table t(65536, std::vector<UString>(10));
    for (size_t r = 0; r < t.size(); ++r)
        for (size_t c = 0; c < 10; ++c) t[r][c] = nd::FromUtf8(std::to_string(r * 10 + c));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteSheets({{u"A", t}}, bytes));
    // 109 header entries × 128 entries per 512-byte allocation sector × 512 bytes is 7,135,232
    // bytes. A larger file needs allocation sectors beyond those the header can list.
    ASSERT_GT(bytes.size(), size_t(109 * 128 * 512));
    ASSERT_TRUE(nd::WriteWholeFile(file, bytes.data(), bytes.size()));
    WriteText(script,
              "import sys, xlrd\n"
              "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
              "print(s.nrows, s.ncols, int(s.cell_value(65535, 9)))\n");
    EXPECT_EQ(Shell(std::string(kPython) + " " + script + " " + file + " 2>&1"), "65536 10 655359\n");
    std::vector<nd::xls::Sheet> back;
    ASSERT_TRUE(nd::xls::ReadSheets(bytes, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].rows, t);
}

TEST(Xls, SheetsThatCannotBeNamedOrDoNotFitAreRefused) {
    const struct {
        std::vector<UString> names;
        size_t rows;
        bool ok;
    } cases[] = {
        {{u"a", u"b"}, 1, true},
        {{u"a", u"A"}, 1, false},           // names repeat regardless of case
        {{u""}, 1, false},
        {{UString(32, u'x')}, 1, false},
        {{UString(31, u'x')}, 1, true},
        {{u"a/b"}, 1, false},
        {{u"a"}, 65536, true},
        {{u"a", u"b"}, 65537, false},
        {{}, 1, false},
    };
    for (const auto& c : cases) {
        std::vector<nd::xls::Sheet> sheets;
        for (const auto& n : c.names) sheets.push_back({n, Table(c.rows, std::vector<UString>{u"v"})});
        std::vector<uint8_t> bytes;
        std::string err;
        EXPECT_EQ(nd::xls::WriteSheets(sheets, bytes, &err), c.ok) << nd::ToUtf8(c.names.empty() ? u"" : c.names[0]) << c.rows;
        // Output bytes exist exactly when the write succeeds.
        EXPECT_EQ(bytes.empty(), !c.ok);
    }
}

// Damage that would make a small file claim huge tables: an allocation count beyond
// the file, and a cell far out that would pad a sheet to millions of cells.
TEST(Xls, DamagedCountsAreRefusedNotFollowed) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::xls::WriteWorkbook(Sample(), bytes));
    std::vector<uint8_t> fat = bytes;
    // Sets a count in the header to about 268 million, far beyond what the file can contain.
    fat[44] = 0xFF, fat[45] = 0xFF, fat[46] = 0xFF, fat[47] = 0x0F;
    Table back;
    EXPECT_FALSE(nd::xls::ReadWorkbook(fat, back));
    Table far(2, std::vector<UString>(256));
    far[0][0] = u"a";
    far[1][255] = u"b";
    Table wide(65536, std::vector<UString>{});
    wide[0] = {u"a"};
    // A last row of 256 cells would pad all 65536 rows to 256 columns, 16,777,216 cells, so the
    // reader must refuse it. Only two rows reaching column 255 are still read.
    wide[65535] = std::vector<UString>(256, u"z");
    ASSERT_TRUE(nd::xls::WriteWorkbook(wide, bytes));
    EXPECT_FALSE(nd::xls::ReadWorkbook(bytes, back));
    ASSERT_TRUE(nd::xls::WriteWorkbook(far, bytes));
    EXPECT_TRUE(nd::xls::ReadWorkbook(bytes, back));
}

TEST(Xls, NumberTexts) {
    const struct {
        double v;
        const char16_t* text;
    } cases[] = {{1, u"1"}, {-7, u"-7"}, {2.5, u"2.5"}, {0.1, u"0.1"}, {1e20, u"1e+20"}, {-0.0, u"0"}, {123456789012, u"123456789012"}};
    for (const auto& c : cases) EXPECT_EQ(nd::xls::NumberText(c.v), c.text) << c.v;
}

}  // namespace
