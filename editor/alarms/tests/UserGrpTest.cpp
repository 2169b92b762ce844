/*
 * Tests the user and group manager. Its file is a scrambled container around a payload that holds
 * a version, then the groups with their member ids, then the users with name, password, timeout
 * and group ids. Reading drops group ids that no group has, and RebuildGroupMembers derives each
 * group's members from the users' lists, in user order. RuntimeUsers reads the compiled file the
 * way the runtime does, so a test can log on, change a password, write the file back and have the
 * editor read the result.
 */
#include <gtest/gtest.h>

#include "RecordsTestKit.h"
#include "nd/ScrambledDataFile.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/bytes.h"
#include "nd/crypto/password.h"
#include "nd/files.h"
#include "nd/mfc_archive.h"

using namespace nd;
using namespace nd::alarms;

namespace {

using testkit::Payload;

// Wraps a payload in the scrambled container, using the given seed.
std::vector<uint8_t> File(const Payload& p, uint32_t seed = 7) { return ScrambleContainer(p.Bytes(), seed); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
}

const UString kHash1 = crypto::HashPassword(u"802957");

// Group layout: id, name, member count and member ids. User layout: id, name, password, timeout,
// group count and group ids.
Payload Golden() {
    Payload p;
    p.I32(100).I32(2);
    p.U16(1).Text(u"超级管理员组").U16(1).U16(1);
    p.U16(5).Text(u"操作员组").U16(0);  // member ids are rebuilt from the users
    p.I32(2);
    p.U16(1).Text(u"超级管理员").Text(kHash1).I32(0).U16(1).U16(1);
    // This user lists groups 5, 9 and 1. No group has id 9, so only {5, 1} remain after reading.
    p.U16(4).Text(u"张三").Text(u"").I32(15).U16(3).U16(5).U16(9).U16(1);  // group 9 does not exist
    return p;
}

class UsersTest : public ::testing::Test, public testkit::RecordsFixture {
protected:
    // AdminPassword supplies the password that the default super-administrator is created with,
    // and the tests check against it.
    UsersTest() : mgr(Folder()) { mgr.AdminPassword = [] { return UString(u"802957"); }; }
    TNdUser* User(UStringView name) {
        for (auto& u : mgr.Users())
            if (u->Name == name) return u.get();
        return nullptr;
    }
    TNdGroup* Group(UStringView name) {
        for (auto& g : mgr.Groups())
            if (g->Name == name) return g.get();
        return nullptr;
    }
    static std::vector<uint16_t> Ids(const auto& list) {
        std::vector<uint16_t> out;
        for (const auto* p : list) out.push_back(p->Id);
        return out;
    }
    TUserGrpUIMgr mgr;
};

TEST_F(UsersTest, GoldenPayloadReadsThroughTheContainer) {
    ASSERT_TRUE(mgr.ReadBytes(File(Golden())));
    mgr.RebuildGroupMembers();
    ASSERT_EQ(mgr.Groups().size(), 2u);
    ASSERT_EQ(mgr.Users().size(), 2u);
    EXPECT_EQ(mgr.MaxGroupId(), 5);
    EXPECT_EQ(mgr.MaxUserId(), 4);
    TNdUser* z = User(u"张三");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->TimeOut, 15);
    EXPECT_EQ(Ids(z->Groups), (std::vector<uint16_t>{5, 1}));  // the unknown id dropped
    // Members come from the users, in user order.
    EXPECT_EQ(Ids(Group(u"超级管理员组")->Members), (std::vector<uint16_t>{1, 4}));
    EXPECT_EQ(Ids(Group(u"操作员组")->Members), (std::vector<uint16_t>{4}));
    EXPECT_TRUE(User(u"超级管理员")->CheckPassword(u"802957"));
    // Written back: the same payload, members as rebuilt.
    Payload expect;
    expect.I32(100).I32(2);
    expect.U16(1).Text(u"超级管理员组").U16(2).U16(1).U16(4);
    expect.U16(5).Text(u"操作员组").U16(1).U16(4);
    expect.I32(2);
    expect.U16(1).Text(u"超级管理员").Text(kHash1).I32(0).U16(1).U16(1);
    expect.U16(4).Text(u"张三").Text(u"").I32(15).U16(2).U16(5).U16(1);
    // The members now come from the rebuild: group 1 holds users 1 and 4 and group 5 holds user 4.
    // The list of user 4 has lost group 9.
    EXPECT_EQ(mgr.PayloadBytes(), expect.Bytes());
}

TEST_F(UsersTest, NewProjectGetsTheDefaults) {
    EXPECT_TRUE(mgr.Load());
    EXPECT_TRUE(FileExists(mgr.FilePath()));
    // A new project uses user ids up to 2 and group id 1, so the next ids handed out are 3 and 2.
    EXPECT_EQ(mgr.MaxUserId(), 2);
    EXPECT_EQ(mgr.MaxGroupId(), 1);
    ASSERT_TRUE(User(u"超级管理员") && User(u"用户1") && Group(u"超级管理员组"));
    EXPECT_TRUE(User(u"超级管理员")->CheckPassword(u"802957"));
    EXPECT_TRUE(User(u"用户1")->Password.empty());
    EXPECT_EQ(Ids(Group(u"超级管理员组")->Members), std::vector<uint16_t>{1});
    EXPECT_EQ(mgr.AppendUser(std::make_unique<TNdUser>())->Id, 3);
    EXPECT_EQ(mgr.AppendGroup(std::make_unique<TNdGroup>())->Id, 2);
    // No password stands in the file in the clear.
    EncFileLoad enc(ReadFileBytes(mgr.FilePath()));
    const auto& p = enc.Payload();
    const std::u16string needle = u"802957";
    const std::string raw(reinterpret_cast<const char*>(needle.data()), needle.size() * 2);
    EXPECT_EQ(std::string(p.begin(), p.end()).find(raw), std::string::npos);
}

TEST_F(UsersTest, DeletionsKeepBothSidesEqual) {
    ASSERT_TRUE(mgr.Load());
    auto ops = mgr.AppendGroup(std::make_unique<TNdGroup>());
    ops->Name = u"ops";
    ops->Members = {User(u"超级管理员"), User(u"用户1")};
    // The members were set on the group side, so RebuildUserGroups copies them into each user's
    // group list.
    mgr.RebuildUserGroups();
    EXPECT_EQ(Ids(User(u"用户1")->Groups), std::vector<uint16_t>{2});

    mgr.DeleteGroup(Group(u"超级管理员组"));  // the built-in group stays
    ASSERT_TRUE(Group(u"超级管理员组"));
    mgr.DeleteGroup(ops);
    EXPECT_EQ(Ids(User(u"超级管理员")->Groups), std::vector<uint16_t>{1});
    EXPECT_TRUE(User(u"用户1")->Groups.empty());
    // Deleting a user also removes it from the group's members.
    mgr.DeleteUser(User(u"超级管理员"));
    EXPECT_TRUE(Group(u"超级管理员组")->Members.empty());
    mgr.DeleteUser(User(u"用户1"));
    TUserGrpUIMgr back(Folder());
    ASSERT_TRUE(back.ReadFile(mgr.FilePath()));
    EXPECT_TRUE(back.Users().empty());
    EXPECT_EQ(back.Groups().size(), 1u);
    // The highest id is handed out again after reopening.
    EXPECT_EQ(back.MaxUserId(), 0);
}

// This older file keeps the password in the clear. Load replaces it with a hash that still
// verifies and writes the file back, so a second reader finds no clear password.
TEST_F(UsersTest, ClearPasswordsOfOldFilesAreRewrittenHashed) {
    Payload p;
    p.I32(100).I32(1).U16(1).Text(u"超级管理员组").U16(0);
    p.I32(1).U16(1).Text(u"admin").Text(u"Secret 1").I32(0).U16(1).U16(1);
    ASSERT_TRUE(WriteWholeFile(mgr.FilePath(), File(p)));
    ASSERT_TRUE(mgr.Load());
    EXPECT_TRUE(crypto::IsPasswordHash(User(u"admin")->Password));
    EXPECT_TRUE(User(u"admin")->CheckPassword(u"Secret 1"));
    TUserGrpUIMgr back(Folder());
    ASSERT_TRUE(back.ReadFile(mgr.FilePath()));
    EXPECT_FALSE(back.HadClearPasswords());
    EXPECT_EQ(back.Users()[0]->Password, User(u"admin")->Password);
}

TEST_F(UsersTest, UnreadableFileIsReportedAndKept) {
    // Builds three damaged files: three stray bytes, a good file with one byte of its scrambled
    // form changed, and a payload cut short by five bytes that is then scrambled correctly.
    const auto cut = [] {
        auto b = Golden().Bytes();
        b.resize(b.size() - 5);
        return ScrambleContainer(b, 3);
    }();
    auto flipped = File(Golden());
    flipped[30] ^= 0x55;
    const std::vector<std::vector<uint8_t>> damaged = {{1, 2, 3}, flipped, cut};
    // For each file, Load fails with one message box and copies the bytes beside the file with
    // ".bad" appended. The file itself is left as it was.
    for (const auto& bytes : damaged) {
        testkit::RecordsFixture f;
        TUserGrpUIMgr m(f.Folder());
        ASSERT_TRUE(WriteWholeFile(m.FilePath(), bytes));
        EXPECT_FALSE(m.Load());
        ASSERT_EQ(f.Boxes.size(), 1u);
        EXPECT_EQ(ReadFileBytes(m.FilePath() + ".bad"), bytes);
        EXPECT_EQ(ReadFileBytes(m.FilePath()), bytes);  // nothing wrote over it
    }
    // With nothing loaded, Check fails with exactly one error message.
    TUserGrpUIMgr none(Folder());
    EXPECT_FALSE(none.Check());
    EXPECT_EQ(Messages(script::clError).size(), 1u);
    ASSERT_TRUE(mgr.Load());
    EXPECT_TRUE(mgr.Check());
}

// users.dat as the runtime uses it: the users after its own empty user, a log-on that
// hashes what the operator types with the stored salt, a password change written back.
class RuntimeUsers {
public:
    // Minutes is read as unsigned, while the editor's payload holds the timeout as an I32.
    struct User {
        uint16_t Id;
        UString Name, Password;
        uint32_t Minutes;
        std::vector<uint16_t> Groups;
    };
    // Unscrambles the file and reads the groups and users in payload order. users_ starts with an
    // empty user of id 0, which Save never writes back.
    bool Load(const std::string& path) {
        std::vector<uint8_t> file;
        if (!ReadWholeFile(path, file)) return false;
        EncFileLoad enc(std::move(file));
        CArchive* ar = enc.AttachMemFile();
        if (!ar) return false;
        users_ = {User{0, {}, {}, 0, {}}};
        groups_.clear();
        int32_t version, n;
        *ar >> version >> n;
        for (int32_t i = 0; i < n; ++i) {
            Group g;
            *ar >> g.Id;
            g.Name = ar->ReadCString();
            uint16_t k;
            *ar >> k;
            for (uint16_t j = 0; j < k; ++j) g.Ids.push_back(0), *ar >> g.Ids.back();
            groups_.push_back(g);
        }
        *ar >> n;
        for (int32_t i = 0; i < n; ++i) {
            User u;
            *ar >> u.Id;
            u.Name = ar->ReadCString();
            u.Password = ar->ReadCString();
            uint16_t k;
            *ar >> u.Minutes >> k;
            for (uint16_t j = 0; j < k; ++j) u.Groups.push_back(0), *ar >> u.Groups.back();
            users_.push_back(u);
        }
        return true;
    }
    // Logs on the first user with that name. current_ is set only when the typed text verifies
    // against the stored password.
    bool LogOn(UStringView name, UStringView typed) {
        for (User& u : users_)
            if (u.Name == name) return crypto::VerifyPassword(u.Password, typed) ? (current_ = &u, true) : false;
        return false;
    }
    // Needs a logged-on user other than the id-0 slot and the correct old password. The new
    // password is stored as a hash.
    bool ChangePassword(UStringView old, UStringView typed) {
        if (!current_ || current_->Id == 0 || !crypto::VerifyPassword(current_->Password, old)) return false;
        current_->Password = crypto::HashPassword(typed);
        return true;
    }
    // Group 0 is open to anyone. Any other group needs a logged-on user who belongs to that group
    // or to group 1, which passes every check.
    bool CheckAccess(uint16_t group) const {
        if (group == 0) return true;
        if (!current_) return false;
        for (uint16_t g : current_->Groups)
            if (g == 1 || g == group) return true;
        return false;
    }
    // Writes the same layout as the editor's payload, with version 100, and skips the id-0 slot,
    // so the user count is users_.size() - 1.
    bool Save(const std::string& path) const {
        EncFileSave f(FromUtf8(path));
        CArchive& ar = f.Archive();
        ar << int32_t(100) << int32_t(groups_.size());
        for (const Group& g : groups_) {
            ar << g.Id;
            ar.WriteCString(g.Name);
            ar << uint16_t(g.Ids.size());
            for (uint16_t id : g.Ids) ar << id;
        }
        ar << int32_t(users_.size() - 1);
        for (size_t i = 1; i < users_.size(); ++i) {
            const User& u = users_[i];
            ar << u.Id;
            ar.WriteCString(u.Name);
            ar.WriteCString(u.Password);
            ar << u.Minutes << uint16_t(u.Groups.size());
            for (uint16_t id : u.Groups) ar << id;
        }
        return f.Save();
    }

private:
    struct Group {
        uint16_t Id;
        UString Name;
        std::vector<uint16_t> Ids;
    };
    std::vector<User> users_;
    std::vector<Group> groups_;
    User* current_ = nullptr;
};

TEST_F(UsersTest, RuntimeLogsOnChangesAPasswordAndTheEditorReadsIt) {
    ASSERT_TRUE(mgr.Load());
    const std::string compiled = Folder() + "users.dat";
    ASSERT_TRUE(mgr.WriteCompiled(compiled));
    RuntimeUsers rt;
    ASSERT_TRUE(rt.Load(compiled));
    // A wrong password leaves no one logged on, so access to group 7 is refused.
    EXPECT_FALSE(rt.LogOn(u"超级管理员", u"802956"));
    EXPECT_FALSE(rt.CheckAccess(7));
    ASSERT_TRUE(rt.LogOn(u"超级管理员", u"802957"));
    EXPECT_TRUE(rt.CheckAccess(7));  // the super-administrator group passes every group
    // The second default user has an empty password and belongs to no group, so group 1 is
    // refused.
    EXPECT_TRUE(rt.LogOn(u"用户1", u""));
    EXPECT_FALSE(rt.CheckAccess(1));
    ASSERT_TRUE(rt.LogOn(u"超级管理员", u"802957"));
    ASSERT_TRUE(rt.ChangePassword(u"802957", u"新口令9"));
    ASSERT_TRUE(rt.Save(compiled));

    // The editor reads the file the runtime wrote. It finds the changed password stored as a hash,
    // and the old password no longer verifies.
    TUserGrpUIMgr editor(Folder());
    ASSERT_TRUE(editor.ReadFile(compiled));
    EXPECT_FALSE(editor.HadClearPasswords());
    ASSERT_EQ(editor.Users().size(), 2u);
    EXPECT_TRUE(editor.Users()[0]->CheckPassword(u"新口令9"));
    EXPECT_FALSE(editor.Users()[0]->CheckPassword(u"802957"));
    EXPECT_EQ(Ids(editor.Users()[0]->Groups), std::vector<uint16_t>{1});
}

}  // namespace

namespace {

// The installation's template of a new project holds empty lists.
TEST_F(UsersTest, TheEmptyTemplateGivesTheDefaults) {
    // Version 100 with zero groups and zero users.
    Payload p;
    p.I32(100).I32(0).I32(0);
    ASSERT_TRUE(WriteWholeFile(mgr.FilePath(), File(p)));
    // Load fills the empty template with the default users and group, and the result passes Check.
    ASSERT_TRUE(mgr.Load());
    ASSERT_TRUE(User(u"超级管理员"));
    EXPECT_TRUE(User(u"超级管理员")->CheckPassword(u"802957"));
    EXPECT_TRUE(mgr.Check());
}

}  // namespace
