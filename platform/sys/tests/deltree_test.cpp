/*
 * Checks DeleteTreeBounded, which removes a folder tree only when it lies inside an owner folder.
 * It must refuse the root, the HOME folder, folders above HOME, paths that leave the owner through
 * ".." or a link, and an empty path, filling the error text each time. A missing path inside the
 * owner counts as done. Each test starts with a prj tree to delete and a keep folder whose file
 * must survive.
 */
#include "nd/deltree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nd/test/tempdir.h"

namespace fs = std::filesystem;

namespace {

class DeleteTree : public ::testing::Test {
 protected:
    void SetUp() override {
        fs::create_directories(base_ / "prj" / "sub" / "deeper");
        fs::create_directories(base_ / "keep");
        std::ofstream(base_ / "prj" / "sub" / "a.ndpic") << "x";
        std::ofstream(base_ / "keep" / "precious") << "y";
    }
    // tmp_ is declared before base_ so it is built first; base_ is initialised from its path.
    nd::test::TempDir tmp_{"nd_del"};
    fs::path base_ = tmp_.Path();
};

TEST_F(DeleteTree, DeletesInsideTheOwnedFolder) {
    std::string err;
    EXPECT_TRUE(nd::DeleteTreeBounded((base_ / "prj" / "sub").string(), (base_ / "prj").string(), &err)) << err;
    EXPECT_FALSE(fs::exists(base_ / "prj" / "sub"));
    EXPECT_TRUE(fs::exists(base_ / "prj"));
    // The path does not exist, yet the call succeeds.
    EXPECT_TRUE(nd::DeleteTreeBounded((base_ / "prj" / "never").string(), (base_ / "prj").string()));
}

TEST_F(DeleteTree, LinksAreRemovedNotFollowed) {
    fs::create_directory_symlink(base_ / "keep", base_ / "prj" / "link");
    // The owner itself may be deleted. The link inside it is removed without reaching
    // keep/precious.
    EXPECT_TRUE(nd::DeleteTreeBounded((base_ / "prj").string(), (base_ / "prj").string()));
    EXPECT_TRUE(fs::exists(base_ / "keep" / "precious"));
}

TEST_F(DeleteTree, RefusesRootsHomesAndOutsiders) {
    const std::string prj = (base_ / "prj").string();
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", (base_ / "keep").c_str(), 1);
    struct Case { std::string path, owner; } cases[] = {
        {"/", "/"},
        {(base_ / "keep").string(), base_.string()},             // a home folder
        {base_.string(), base_.parent_path().string()},          // above a home folder
        {(base_ / "keep").string(), prj},                        // outside the owner
        {prj + "/../keep", prj},                                 // outside through ".."
        {"", prj},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(nd::DeleteTreeBounded(c.path, c.owner, &err)) << c.path;
        EXPECT_FALSE(err.empty());
    }
    EXPECT_TRUE(fs::exists(base_ / "keep" / "precious"));
    fs::create_directory_symlink(base_ / "keep", base_ / "prj" / "escape");
    // The path is inside prj by name but reaches keep through the escape link, so it is refused
    // and the file stays.
    EXPECT_FALSE(nd::DeleteTreeBounded((base_ / "prj" / "escape" / "precious").string(), prj));
    EXPECT_TRUE(fs::exists(base_ / "keep" / "precious"));
    // The folder of the fixture lies above this home: it could not be removed otherwise.
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
