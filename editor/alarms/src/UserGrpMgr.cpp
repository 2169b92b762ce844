/*
 * Keeps the project's users and groups, read from an encoded archive file. Each user lists its
 * groups and each group its members; both are written, but only the users' group ids are read
 * back. So after a load or a user edit the members are rebuilt from the users, and after a group
 * edit the users' groups are rebuilt from the members. Each add, edit or delete that takes effect
 * refreshes the tree through ShowTree and then calls Save. Passwords are held hashed.
 */
#include "nd/alarms/UserGrpMgr.h"

#include <algorithm>

#include "nd/ScrambledDataFile.h"
#include "nd/alarms/RecpFiles.h"
#include "nd/crypto/password.h"
#include "nd/files.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/EditorIni.h"
#include "nd/ui/msgbox.h"

namespace nd::alarms {

namespace {

// Smallest records, so a count cannot announce more than the bytes can hold.
constexpr uint64_t kMinGroupBytes = 2 + 4 + 2;
// Both sizes count an empty text as 4 bytes. A user is a 2-byte id, two texts, a 4-byte time-out
// and a 2-byte group count, so 1000 users need at least 16000 bytes.
constexpr uint64_t kMinUserBytes = 2 + 4 + 4 + 4 + 2;

// Writes a 16-bit count and then the Id of each pointed-to element; ReadPayload reads these ids as
// 16-bit values.
void WriteIds(CArchive& ar, const auto& list) {
    ar << uint16_t(list.size());
    for (const auto* p : list) ar << p->Id;
}

template <class T>
void Erase(std::vector<T*>& v, const T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

// Only storing writes anything: ReadPayload reads these fields itself, in this same order of id,
// name, password hash, time-out and group ids.
void TNdUser::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) return;
    ar << Id;
    ar.WriteCString(Name);
    ar.WriteCString(Password);
    ar << TimeOut;
    WriteIds(ar, Groups);
}

void TNdUser::SetPassword(UStringView clear) { Password = crypto::HashPassword(clear); }

bool TNdUser::CheckPassword(UStringView clear) const { return crypto::VerifyPassword(Password, clear); }

void TNdGroup::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) return;
    ar << Id;
    ar.WriteCString(Name);
    WriteIds(ar, Members);
}

TUserGrpUIMgr::TUserGrpUIMgr(std::string folder) : folder_(std::move(folder)) {}
TUserGrpUIMgr::~TUserGrpUIMgr() = default;

bool TUserGrpUIMgr::Load() {
    const std::string path = FilePath();
    // A missing file is first written from the defaults, so the read below has something to open.
    if (!FileExists(path)) {
        CreateDefaults();
        Save();
    }
    if (!ReadFile(path)) {
        // The next change would write empty lists over it: keep a copy and say so.
        const std::string aside = CopyAside(path);
        ui::ShowError(u"用户文件无法读取:" + FromUtf8(path) +
                      (aside.empty() ? UString() : u"\n已另存为:" + FromUtf8(aside)));
        return false;
    }
    // The installation's template holds no lists: a new project starts from the defaults,
    // whose administrator password is the editor's setting. (The built-in group cannot be
    // deleted, so no project of the editor's own comes to empty lists.)
    if (groups_.empty() && users_.empty()) {
        CreateDefaults();
        // Reading back what was saved also sets the id maxima. CreateDefaults leaves maxUserId_ at
        // the 0 of the empty read, so without this the next added user would get id 1, the
        // administrator's.
        if (!Save() || !ReadFile(path)) return false;
    }
    // ReadPayload skips the groups' member ids, so Members are filled here from each user's
    // Groups.
    RebuildGroupMembers();
    RefreshTree();
    // Clear passwords of an old file are written back hashed at once.
    if (hadClear_) Save();
    return true;
}

void TUserGrpUIMgr::Clear() {
    users_.clear();
    groups_.clear();
}

bool TUserGrpUIMgr::ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return ReadBytes(bytes);
}

bool TUserGrpUIMgr::ReadBytes(const std::vector<uint8_t>& file) {
    EncFileLoad enc{std::vector<uint8_t>(file)};
    // Any state but Ok yields no archive, and the read fails before the lists are cleared.
    CArchive* ar = enc.GetState() == EncFileLoad::Ok ? enc.AttachMemFile() : nullptr;
    if (!ar) return false;
    try {
        ReadPayload(*ar);
    } catch (const CArchiveException&) {
        // A payload cut short: what was read stays, the caller learns of the damage.
        return false;
    }
    return true;
}

void TUserGrpUIMgr::ReadPayload(CArchive& ar) {
    // Fields come in the order PayloadBytes writes them: version, group count and groups, user
    // count and users.
    Clear();
    hadClear_ = false;
    int32_t version = 0, count = 0;
    ar >> version;
    maxGroupId_ = 0;
    ar >> count;
    // A negative count counts as zero here, and the loop below then runs no times; 1000 groups
    // need at least 8000 bytes left.
    ar.RequireRemaining(uint64_t(std::max(count, 0)), kMinGroupBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto g = std::make_unique<TNdGroup>();
        ar >> g->Id;
        // AppendGroup numbers new groups from the highest id seen: ids 1 and 5 make the next group
        // 6.
        maxGroupId_ = std::max<int32_t>(maxGroupId_, g->Id);
        g->Name = ar.ReadCString();
        uint16_t members = 0;
        ar >> members;
        // Member ids are rebuilt from the users.
        ar.RequireRemaining(members, 2);
        for (uint16_t k = 0; k < members; ++k) {
            uint16_t skip;
            ar >> skip;
        }
        groups_.push_back(std::move(g));
    }
    maxUserId_ = 0;
    ar >> count;
    ar.RequireRemaining(uint64_t(std::max(count, 0)), kMinUserBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto u = std::make_unique<TNdUser>();
        ar >> u->Id;
        maxUserId_ = std::max<int32_t>(maxUserId_, u->Id);
        u->Name = ar.ReadCString();
        u->Password = ar.ReadCString();
        // Text not in hash form is a clear password from an older file. It is hashed here, and
        // hadClear_ makes Load save at once; an empty password stays empty.
        if (!u->Password.empty() && !crypto::IsPasswordHash(u->Password)) {
            u->Password = crypto::HashPassword(u->Password);
            hadClear_ = true;
        }
        ar >> u->TimeOut;
        uint16_t n = 0;
        ar >> n;
        ar.RequireRemaining(n, 2);
        for (uint16_t k = 0; k < n; ++k) {
            uint16_t id;
            ar >> id;
            // Groups precede users in the file, so ids resolve against groups already read. An
            // unknown id is dropped and a repeated one is kept once.
            TNdGroup* g = FindGroupById(id);
            if (g && std::find(u->Groups.begin(), u->Groups.end(), g) == u->Groups.end()) u->Groups.push_back(g);
        }
        users_.push_back(std::move(u));
    }
}

std::vector<uint8_t> TUserGrpUIMgr::PayloadBytes() const {
    CArchive ar;
    ar << kUsersFileVersion << int32_t(groups_.size());
    for (const auto& g : groups_) g->Serialize(ar);
    ar << int32_t(users_.size());
    for (const auto& u : users_) u->Serialize(ar);
    return ar.TakeBuffer();
}

// The payload goes through EncFileSave, and the result is that of its Save.
bool TUserGrpUIMgr::WriteCompiled(const std::string& path) {
    EncFileSave file(FromUtf8(ResolveForCreate(path)));
    const std::vector<uint8_t> payload = PayloadBytes();
    file.Archive().Write(payload.data(), payload.size());
    return file.Save();
}

void TUserGrpUIMgr::CreateDefaults() {
    Clear();
    // A set AdminPassword callback wins; otherwise the editor's ini setting is used, with
    // kDefaultAdminPassword when it is absent.
    const UString pw = AdminPassword ? AdminPassword()
                                     : shell::EditorIni().ReadString(u"Sys", u"DefaultAdminPassword", kDefaultAdminPassword);
    auto g = std::make_unique<TNdGroup>();
    g->Id = kSuperGroupId;
    g->Name = u"超级管理员组";
    auto admin = std::make_unique<TNdUser>();
    // Fixed ids 1 and 2; maxUserId_ is not touched, which is why Load reads the saved file back.
    admin->Id = 1;
    admin->Name = u"超级管理员";
    admin->SetPassword(pw);
    admin->Groups.push_back(g.get());
    g->Members.push_back(admin.get());
    auto user = std::make_unique<TNdUser>();
    user->Id = 2;
    user->Name = u"用户1";
    groups_.push_back(std::move(g));
    users_.push_back(std::move(admin));
    users_.push_back(std::move(user));
}

TNdUser* TUserGrpUIMgr::AppendUser(std::unique_ptr<TNdUser> user) {
    // Takes ownership and numbers the user one above the highest id so far, kept in 16 bits.
    user->Id = uint16_t(++maxUserId_);
    users_.push_back(std::move(user));
    return users_.back().get();
}

TNdGroup* TUserGrpUIMgr::AppendGroup(std::unique_ptr<TNdGroup> group) {
    group->Id = uint16_t(++maxGroupId_);
    groups_.push_back(std::move(group));
    return groups_.back().get();
}

void TUserGrpUIMgr::AddUser() {
    TNdUser* u = dialogs_ ? dialogs_->ExecuteUser(nullptr) : nullptr;
    if (!u) return;
    AppendUser(std::unique_ptr<TNdUser>(u));
    // The user's groups come from the dialog, so the members follow from them.
    RebuildGroupMembers();
    RefreshTree();
    Save();
}

void TUserGrpUIMgr::EditUser(TNdUser* user) {
    if (!user || !dialogs_ || !dialogs_->ExecuteUser(user)) return;
    RebuildGroupMembers();
    RefreshTree();
    Save();
}

void TUserGrpUIMgr::DeleteUser(TNdUser* user) {
    auto it = std::find_if(users_.begin(), users_.end(), [&](const auto& p) { return p.get() == user; });
    if (it == users_.end()) return;
    // The user leaves every group's members before it is freed, so no group points at it
    // afterwards.
    for (auto& g : groups_) Erase(g->Members, user);
    users_.erase(it);
    RefreshTree();
    Save();
}

void TUserGrpUIMgr::AddGroup() {
    TNdGroup* g = dialogs_ ? dialogs_->ExecuteGroup(nullptr) : nullptr;
    if (!g) return;
    AppendGroup(std::unique_ptr<TNdGroup>(g));
    // The group's members come from the dialog, so the users' groups are rebuilt from them.
    RebuildUserGroups();
    RefreshTree();
    Save();
}

void TUserGrpUIMgr::EditGroup(TNdGroup* group) {
    if (!group || !dialogs_ || !dialogs_->ExecuteGroup(group)) return;
    RebuildUserGroups();
    RefreshTree();
    Save();
}

void TUserGrpUIMgr::DeleteGroup(TNdGroup* group) {
    // The group with kSuperGroupId is never deleted, so Check keeps passing; null and unknown
    // groups are ignored.
    if (!group || group->Id == kSuperGroupId) return;
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const auto& p) { return p.get() == group; });
    if (it == groups_.end()) return;
    for (auto& u : users_) Erase(u->Groups, group);
    groups_.erase(it);
    RefreshTree();
    Save();
}

TNdGroup* TUserGrpUIMgr::FindGroupById(uint16_t id) const {
    for (const auto& g : groups_)
        if (g->Id == id) return g.get();
    return nullptr;
}

void TUserGrpUIMgr::GetGroupNames(std::vector<UString>& out) const {
    out.clear();
    // A fixed first entry, so index i + 1 names groups_[i].
    out.push_back(u"(无)");
    for (const auto& g : groups_) out.push_back(g->Name);
}

// The first exact match wins; -1 when no group has that name.
int TUserGrpUIMgr::FindGroupId(UStringView name) const {
    for (const auto& g : groups_)
        if (g->Name == name) return g->Id;
    return -1;
}

int TUserGrpUIMgr::FindUserId(UStringView name) const {
    for (const auto& u : users_)
        if (u->Name == name) return u->Id;
    return -1;
}

void TUserGrpUIMgr::RebuildGroupMembers() {
    for (auto& g : groups_) g->Members.clear();
    for (auto& g : groups_)
        for (auto& u : users_)
            if (std::find(u->Groups.begin(), u->Groups.end(), g.get()) != u->Groups.end()) g->Members.push_back(u.get());
}

void TUserGrpUIMgr::RebuildUserGroups() {
    for (auto& u : users_) u->Groups.clear();
    for (auto& u : users_)
        for (auto& g : groups_)
            if (std::find(g->Members.begin(), g->Members.end(), u.get()) != g->Members.end()) u->Groups.push_back(g.get());
}

void TUserGrpUIMgr::RefreshTree() {
    if (ShowTree) ShowTree(*this);
}

bool TUserGrpUIMgr::Check() const {
    // True only when a group with kSuperGroupId exists; otherwise one error compile message and
    // false.
    if (FindGroupById(kSuperGroupId)) return true;
    script::TCompileMsg m;
    m.Level = script::clError;
    m.Category = script::ccCompiler;
    m.Text = u"用户文件中没有超级管理员组(编号1)";
    script::AddCompileMsg(m);
    return false;
}

}  // namespace nd::alarms
