// The grid file service: the extension decides, a .txt name writes nothing, workbook and
// CSV files read back cell for cell, and Python's csv module reads our CSV as we wrote it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "nd/dialogs/GridFile.h"
#include "nd/files.h"
#include "nd/test/tempdir.h"

using namespace nd::dialogs;
using nd::UString;

namespace {

// Covers a comma, embedded quotes, a newline, a leading zero in "007", an empty cell and CJK text,
// so both round trips and the CSV test check quoting and encoding.
TStrGrid Sample() {
    TStrGrid g;
    g.SetSize(3, 3);
    const char16_t* cells[3][3] = {{u"ID", u"原始字符串", u"信息"},
                                   {u"1", u"a, \"quoted\"", u"two\nlines"},
                                   {u"007", u"", u"12.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) g.Cell(r, c) = cells[r][c];
    return g;
}

TEST(GridFile, TheExtensionDecides) {
    const struct {
        const char* path;
        GridFileKind kind;
    } cases[] = {{"a.xls", GridFileKind::Xls}, {"dir/A.XLS", GridFileKind::Xls}, {"b.Csv", GridFileKind::Csv},
                 {"c.txt", GridFileKind::None}, {"noext", GridFileKind::None}, {"dir.xls/file", GridFileKind::None},
                 {"x.xlsx", GridFileKind::None}};
    // Only the last path component's extension counts, in any case. Neither .xlsx nor a directory
    // named .xls is taken as a workbook.
    for (const auto& c : cases) EXPECT_EQ(GridFileKindOf(c.path), c.kind) << c.path;
}

TEST(GridFile, WorkbooksAndCsvReadBackAndOtherNamesWriteNothing) {
    nd::test::TempDir dir;
    for (const char* name : {"t.xls", "t.csv", "T.CSV"}) {
        const std::string path = dir.Path() + "/" + name;
        // Both extension cases are written and read back equal to the sample, cell for cell.
        ASSERT_TRUE(WriteGridFile(path, Sample())) << name;
        TStrGrid back;
        ASSERT_TRUE(ReadGridFile(path, back)) << name;
        EXPECT_EQ(back, Sample()) << name;
    }
    const std::string txt = dir.Path() + "/t.txt";
    // A .txt name is refused and no file is created.
    EXPECT_FALSE(WriteGridFile(txt, Sample()));
    EXPECT_FALSE(std::filesystem::exists(txt));
    TStrGrid g;
    EXPECT_FALSE(ReadGridFile(dir.Path() + "/missing.xls", g));
    // After a failed read the grid is left at one row and one column.
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.ColCount(), 1);
    // A CSV file that is no workbook.
    EXPECT_FALSE(ReadGridFile(dir.Path() + "/t.xls.csv", g));
    // CSV content under an .xls name is refused as well.
    std::filesystem::copy_file(dir.Path() + "/t.csv", dir.Path() + "/fake.xls");
    EXPECT_FALSE(ReadGridFile(dir.Path() + "/fake.xls", g));
}

TEST(GridFile, PythonsCsvModuleReadsOurCsv) {
    nd::test::TempDir dir;
    const std::string path = dir.Path() + "/t.csv", script = dir.Path() + "/read.py";
    ASSERT_TRUE(WriteGridFile(path, Sample()));
    // Each cell is printed as its code points separated by spaces, with '|' between cells. An
    // embedded newline therefore prints as 10 and does not split the row. utf-8-sig also accepts a
    // leading BOM.
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "  for row in csv.reader(f):\n"
                             "    print('|'.join(' '.join(str(ord(ch)) for ch in cell) for cell in row))\n";
    // popen runs a fixed interpreter path and reads its standard output.
    FILE* p = popen(("/usr/bin/python3 " + script + " " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    TStrGrid read;
    // Zero rows of three columns. Each printed line adds one row through AppendRow.
    read.SetSize(0, 3);
    size_t at = 0;
    while (at < out.size()) {
        const size_t eol = out.find('\n', at);
        const std::string line = out.substr(at, eol - at);
        // A trailing newline moves at to the end, so no empty extra row is added.
        at = eol == std::string::npos ? out.size() : eol + 1;
        read.AppendRow();
        int col = 0;
        UString cell;
        std::string num;
        auto flushNum = [&] {
            // Each number is one code point, stored as one char16_t. All of the sample's
            // characters fit in a single unit.
            if (!num.empty()) cell.push_back(char16_t(std::stoi(num)));
            num.clear();
        };
        for (char ch : line) {
            if (ch == '|') {
                flushNum();
                // A '|' closes the current cell and moves to the next column.
                read.Cell(read.RowCount() - 1, col++) = cell;
                cell.clear();
            } else if (ch == ' ') {
                flushNum();
            } else {
                num.push_back(ch);
            }
        }
        flushNum();
        // The last cell of a line has no '|' after it and is stored here.
        read.Cell(read.RowCount() - 1, col) = cell;
    }
    EXPECT_EQ(read, Sample());
}

}  // namespace
