/*
 * Tests path lookup that ignores case and accepts backslashes, run against a real directory tree,
 * plus the choice of path for creating a file. It checks that whole-file writes replace an
 * existing file under its stored spelling, that errors name the file, and that the pure file-name
 * helpers work. Each test gets a fresh temporary directory holding RunTime/Pics/Main.FRM.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nd/files.h"
#include "nd/test/tempdir.h"

using namespace nd;
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ + "/RunTime/Pics");
        std::ofstream(dir_ + "/RunTime/Pics/Main.FRM") << "x";
    }
    // tmp_ is declared before dir_, so it is built first and dir_ can read its path.
    nd::test::TempDir tmp_{"nd_files"};
    std::string dir_ = tmp_.Path();
};

TEST_F(FilesTest, ResolvesCaseInsensitivelyWithBackslashes) {
    const std::string want = dir_ + "/RunTime/Pics/Main.FRM";
    EXPECT_EQ(ResolveExisting(dir_ + "/runtime/PICS/main.frm"), want);
    EXPECT_EQ(ResolveExisting(dir_ + "\\RUNTIME\\pics\\Main.frm"), want);
    EXPECT_EQ(ResolveExisting(dir_ + "/RunTime/Pics/Other.frm"), std::nullopt);
    EXPECT_EQ(ResolveExisting(dir_ + "/Missing/Main.frm"), std::nullopt);
    EXPECT_TRUE(FileExists(dir_ + "/runtime/pics/MAIN.frm"));
    EXPECT_TRUE(FolderExists(dir_ + "/RUNTIME"));
    EXPECT_FALSE(FileExists(dir_ + "/RUNTIME"));
}

TEST_F(FilesTest, CreateKeepsGivenSpellingOrReplacesTheExistingFile) {
    // Existing folders take their stored spelling while a new file name keeps the given one; a
    // name that matches an existing file resolves to that file's own spelling.
    EXPECT_EQ(ResolveForCreate(dir_ + "/runtime/pics/New.Frm"), dir_ + "/RunTime/Pics/New.Frm");
    EXPECT_EQ(ResolveForCreate(dir_ + "/runtime/pics/MAIN.frm"), dir_ + "/RunTime/Pics/Main.FRM");
    // Writing through a different spelling overwrites Main.FRM, and the count below checks that
    // the folder still holds one entry.
    ASSERT_TRUE(WriteWholeFile(dir_ + "/runtime/pics/main.frm", std::vector<uint8_t>{1, 2, 3}));
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(dir_ + "/RunTime/Pics/Main.FRM", back));
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/RunTime/Pics"), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ErrorsNameTheFile) {
    std::vector<uint8_t> d;
    std::string err;
    EXPECT_FALSE(ReadWholeFile(dir_ + "/nope.bin", d, &err));
    EXPECT_NE(err.find("nope.bin"), std::string::npos);
    EXPECT_FALSE(WriteWholeFile(dir_ + "/NoFolder/x.bin", d, &err));
    EXPECT_NE(err.find("x.bin"), std::string::npos);
}

TEST(FileNames, Helpers) {
    EXPECT_EQ(ExtractFileDir("a\\b\\c.txt"), "a/b");
    EXPECT_EQ(ExtractFileName("a/b/c.txt"), "c.txt");
    // A dot in a folder name is not an extension.
    EXPECT_EQ(ExtractFileExt("a/b.d/c"), "");
    EXPECT_EQ(ChangeFileExt("dir.x/Data.xml", ".XBIN"), "dir.x/Data.XBIN");
    // With no extension present, the new one is appended.
    EXPECT_EQ(ChangeFileExt("dir.x/Data", ".XBIN"), "dir.x/Data.XBIN");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
}
