// The project's users and security groups: the two record classes, the manager with
// its default lists, ids and membership rebuilds, and the users file (Users.dat in the
// project folder, users.dat in the runtime folder: the same bytes). Passwords are kept
// only in their hashed form (nd/crypto/password.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/mfc_object.h"
#include "nd/shell/PrjServices.h"

namespace nd::alarms {

class TNdGroup;

inline constexpr uint16_t kSuperGroupId = 1;
inline constexpr int32_t kUsersFileVersion = 100;
inline constexpr const char16_t* kDefaultAdminPassword = u"802957";
inline constexpr int kUserTreeImage = 16, kGroupTreeImage = 17, kUsersFolderImage = 18, kGroupsFolderImage = 19;

class TNdUser : public CObject {
public:
    // Stores the record; loading goes through TUserGrpUIMgr, which resolves the groups.
    void Serialize(CArchive& ar) override;
    // The password as the dialog took it: hashed (the empty one stays empty).
    void SetPassword(UStringView clear);
    bool CheckPassword(UStringView clear) const;

    uint16_t Id = 0;
    UString Name;
    UString Password;  // the stored form, never the clear text
    int32_t TimeOut = 0;
    std::vector<TNdGroup*> Groups;
};

class TNdGroup : public CObject {
public:
    void Serialize(CArchive& ar) override;

    uint16_t Id = 0;
    UString Name;
    std::vector<TNdUser*> Members;
};

// The user and group dialog as the manager runs it. Each answers the object when the
// dialog closed with OK (a new one made by the dialog), none otherwise.
class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    virtual TNdUser* ExecuteUser(TNdUser* user) = 0;
    virtual TNdGroup* ExecuteGroup(TNdGroup* group) = 0;
};

class TUserGrpUIMgr : public shell::IPrjManager {
public:
    explicit TUserGrpUIMgr(std::string folder = {});
    ~TUserGrpUIMgr() override;

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    void SetDialogs(IUserDialogs* d) { dialogs_ = d; }
    // Refills the users branch of the project tree.
    std::function<void(const TUserGrpUIMgr&)> ShowTree;
    // The password of the default super-administrator; none: the editor setting
    // Sys/DefaultAdminPassword, "802957" when missing.
    std::function<UString()> AdminPassword;

    // IPrjManager: every change is written as it is made.
    bool Load() override;
    bool Save() override { return WriteCompiled(FilePath()); }
    void Clear() override;
    bool Close(bool) override {
        Clear();
        return true;
    }

    bool ReadFile(const std::string& path);
    bool ReadBytes(const std::vector<uint8_t>& file);
    // Reads a payload (the container's content); raises CArchiveException when it ends early.
    void ReadPayload(CArchive& ar);
    bool WriteCompiled(const std::string& path);
    std::vector<uint8_t> PayloadBytes() const;
    void CreateDefaults();

    void AddUser();
    void EditUser(TNdUser* user);
    void DeleteUser(TNdUser* user);
    void AddGroup();
    void EditGroup(TNdGroup* group);
    void DeleteGroup(TNdGroup* group);
    // Takes a user or group made by a dialog, with the next id.
    TNdUser* AppendUser(std::unique_ptr<TNdUser> user);
    TNdGroup* AppendGroup(std::unique_ptr<TNdGroup> group);

    TNdGroup* FindGroupById(uint16_t id) const;
    void GetGroupNames(std::vector<UString>& out) const;
    void RebuildUserGroups();
    void RebuildGroupMembers();
    void RefreshTree();
    // The check the compile step runs: a missing super-administrator group is an error.
    bool Check() const;

    // Ids by exact name, -1 when none.
    int FindGroupId(UStringView name) const;
    int FindUserId(UStringView name) const;

    const std::vector<std::unique_ptr<TNdUser>>& Users() const { return users_; }
    const std::vector<std::unique_ptr<TNdGroup>>& Groups() const { return groups_; }
    int32_t MaxUserId() const { return maxUserId_; }
    int32_t MaxGroupId() const { return maxGroupId_; }
    std::string FilePath() const { return folder_ + "Users.dat"; }
    // True after a read that found clear passwords (they are hashed in memory).
    bool HadClearPasswords() const { return hadClear_; }

private:
    std::string folder_;
    IUserDialogs* dialogs_ = nullptr;
    std::vector<std::unique_ptr<TNdGroup>> groups_;
    std::vector<std::unique_ptr<TNdUser>> users_;
    int32_t maxGroupId_ = 0, maxUserId_ = 0;
    bool hadClear_ = false;
};

}  // namespace nd::alarms
