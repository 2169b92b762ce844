// Installs the recipe, user and data-record managers into each project and answers the
// project tree's commands on them.
#include "nd/alarms/forms/RecpHook.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include "RecpForms.h"
#include "UserForms.h"
#include "VarLogForms.h"
#include "nd/alarms/NltMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/names.h"
#include "nd/ui/qtext.h"

namespace nd::alarms::forms {

namespace {

using dialogs::pbRecipes;
using dialogs::pbUsers;
using dialogs::pbVarLogs;

// Holds the callbacks from InstallRecordManagers; any of them may be empty, so each use checks
// first.
RecordHost& Host() {
    static RecordHost h;
    return h;
}

// Deletes the branch's children and returns it for refilling; null when there is no finder or no
// such branch.
QTreeWidgetItem* EmptiedBranch(int branch) {
    QTreeWidgetItem* b = Host().FindBranch ? Host().FindBranch(branch) : nullptr;
    if (b)
        for (QTreeWidgetItem* c : b->takeChildren()) delete c;
    return b;
}

// The record's address travels as the node's integer data, which the tree commands below cast
// back.
void AddNode(QTreeWidgetItem* parent, const UString& text, int image, const void* data) {
    if (Host().AddNode) Host().AddNode(parent, ui::ToQ(text), image, intptr_t(data));
}

// Each cast yields null when the project slot holds no manager of that type, and the commands
// below then do nothing.
TRecpMgr* Recipes() { return dynamic_cast<TRecpMgr*>(shell::RecpMgr); }
TUserGrpUIMgr* Users() { return dynamic_cast<TUserGrpUIMgr*>(shell::UserGrpUIMgr); }
TVarLogMgr* VarLogs() { return dynamic_cast<TVarLogMgr*>(shell::VarLogMgr); }
TNltMgr* NltTables() { return dynamic_cast<TNltMgr*>(shell::NltMgr); }

// The project's name check finds users, groups, data records, recipes and non-linear
// tables here; tables match in their own case-insensitive collation, as their manager
// refuses names.
class RecordNames : public shell::IUserDataNames {
public:
    explicit RecordNames(shell::IUserDataNames* prev) : prev_(prev) {}
    int FindGroupId(UStringView n) const override { return Users() ? Users()->FindGroupId(n) : -1; }
    int FindUserId(UStringView n) const override { return Users() ? Users()->FindUserId(n) : -1; }
    bool DataRecordExists(UStringView n) const override { return VarLogs() && VarLogs()->Find(n); }
    bool RecipeExists(UStringView n) const override { return Recipes() && Recipes()->Find(n); }
    // Falls back to the previous name source only when there is no non-linear table manager.
    bool NonLinearTableExists(UStringView n) const override {
        if (const TNltMgr* t = NltTables()) return t->IndexOf(n) >= 0;
        return prev_ && prev_->NonLinearTableExists(n);
    }
    shell::IUserDataNames* prev_;
};

// Puts one RecordNames in front of the current name sources, rebuilding it when another source has
// replaced it; turning off unlinks it only while it is still in front.
void RegisterNames(bool on) {
    static RecordNames* mine = nullptr;
    shell::NameSources src = shell::GetNameSources();
    if (on && (!mine || src.users != mine)) {
        delete mine;
        mine = new RecordNames(src.users);
        src.users = mine;
    } else if (!on && src.users == mine && mine) {
        src.users = mine->prev_;
    }
    shell::SetNameSources(src);
}

// The dialogs live with their manager, so no window may own them.
constexpr QWidget* kNoParent = nullptr;

// Loads from the project folder and owns the recipe editor. ShowTree rebuilds the recipes branch
// with one node per recipe, carrying its address.
class ProjectRecipes final : public TRecpMgr {
public:
    explicit ProjectRecipes(shell::TNdPrjClass& prj) : prj_(prj), editor_(Host().SelectVar, kNoParent) {
        SetEditor(&editor_);
        ShowTree = [](const TRecpMgr& m) {
            QTreeWidgetItem* b = EmptiedBranch(pbRecipes);
            if (!b) return;
            for (const auto& r : m.Items()) AddNode(b, r->Name, kRecpTreeImage, r.get());
            b->setExpanded(true);
        };
    }
    bool Load() override {
        SetFolder(prj_.PrjDir);
        const bool ok = TRecpMgr::Load();
        RegisterNames(true);  // after Load, whose Clear drops the names
        return ok;
    }
    // Unregisters names on clear as well; the other managers only re-register them after Load.
    void Clear() override {
        TRecpMgr::Clear();
        RegisterNames(false);
    }

private:
    shell::TNdPrjClass& prj_;
    TfrmRecpEditor editor_;
};

class ProjectUsers final : public TUserGrpUIMgr {
public:
    explicit ProjectUsers(shell::TNdPrjClass& prj) : prj_(prj), dialog_(*this, kNoParent) {
        SetDialogs(&dialog_);
        ShowTree = [](const TUserGrpUIMgr& m) {
            QTreeWidgetItem* b = EmptiedBranch(pbUsers);
            // Host().AddNode is checked here because its returned folder items are used as parents
            // right after.
            if (!b || !Host().AddNode) return;
            QTreeWidgetItem* users = Host().AddNode(b, QStringLiteral("用户"), kUsersFolderImage, 0);
            QTreeWidgetItem* groups = Host().AddNode(b, QStringLiteral("安全组"), kGroupsFolderImage, 0);
            for (const auto& u : m.Users()) AddNode(users, u->Name, kUserTreeImage, u.get());
            for (const auto& g : m.Groups()) AddNode(groups, g->Name, kGroupTreeImage, g.get());
            users->setExpanded(true), groups->setExpanded(true), b->setExpanded(true);
        };
    }
    bool Load() override {
        SetFolder(prj_.PrjDir);
        const bool ok = TUserGrpUIMgr::Load();
        RegisterNames(true);  // after Load, whose Clear drops the names
        return ok;
    }

private:
    shell::TNdPrjClass& prj_;
    TfrmUserMgr dialog_;
};

class ProjectVarLogs final : public TVarLogMgr {
public:
    explicit ProjectVarLogs(shell::TNdPrjClass& prj) : prj_(prj), dialog_(Host().SelectVar, kNoParent) {
        SetDialog(&dialog_);
        ShowTree = [](const TVarLogMgr& m) {
            QTreeWidgetItem* b = EmptiedBranch(pbVarLogs);
            if (!b) return;
            for (const auto& r : m.Items()) AddNode(b, r->Name, kVarLogTreeImage, r.get());
            b->setExpanded(true);
        };
    }
    bool Load() override {
        SetFolder(prj_.PrjDir);
        const bool ok = TVarLogMgr::Load();
        RegisterNames(true);  // after Load, whose Clear drops the names
        return ok;
    }

private:
    shell::TNdPrjClass& prj_;
    TfrmVarLogEdit dialog_;
};

}  // namespace

// The host callbacks are replaced on every call, but the project hook is chained only once. prev
// is filled after SetPrjManagerHook returns, so each new project first runs the earlier hook and
// then replaces the users, data-record and recipe slots.
void InstallRecordManagers(RecordHost host) {
    static bool installed = false;
    Host() = std::move(host);
    if (installed) return;
    installed = true;
    auto prev = std::make_shared<shell::PrjManagerHook>();
    *prev = shell::SetPrjManagerHook([prev](shell::TNdPrjClass& prj) {
        if (*prev) (*prev)(prj);
        prj.ReplaceSlot(shell::psUsers, std::make_unique<ProjectUsers>(prj));
        prj.ReplaceSlot(shell::psVarLogs, std::make_unique<ProjectVarLogs>(prj));
        prj.ReplaceSlot(shell::psRecipes, std::make_unique<ProjectRecipes>(prj));
    });
}

void NewRecipe() {
    if (auto* m = Recipes()) m->New();
}
void EditRecipe(const UString& name) {
    if (auto* m = Recipes()) m->Edit(m->Find(name));
}
void DeleteRecipe(const UString& name) {
    if (auto* m = Recipes()) m->Delete(m->Find(name));
}
// False when there is no manager, no recipe with the old name, or the rename is refused.
bool RenameRecipe(const UString& old, const UString& name) {
    TRecpMgr* m = Recipes();
    TRecpFile* r = m ? m->Find(old) : nullptr;
    return r && r->Rename(name);
}
void NewVarLog() {
    if (auto* m = VarLogs()) m->New();
}
void EditVarLog(intptr_t record) {
    if (auto* m = VarLogs()) m->Edit(reinterpret_cast<CNdLogVar*>(record));
}
void DeleteVarLog(intptr_t record) {
    if (auto* m = VarLogs()) m->Delete(reinterpret_cast<CNdLogVar*>(record));
}
void AddUser() {
    if (auto* m = Users()) m->AddUser();
}
void AddGroup() {
    if (auto* m = Users()) m->AddGroup();
}
void DeleteUser(intptr_t user) {
    if (auto* m = Users()) m->DeleteUser(reinterpret_cast<TNdUser*>(user));
}
void DeleteGroup(intptr_t group) {
    if (auto* m = Users()) m->DeleteGroup(reinterpret_cast<TNdGroup*>(group));
}
void EditUser(intptr_t user) {
    if (auto* m = Users()) m->EditUser(reinterpret_cast<TNdUser*>(user));
}
void EditGroup(intptr_t group) {
    if (auto* m = Users()) m->EditGroup(reinterpret_cast<TNdGroup*>(group));
}
// A null group reads as id 0.
int GroupId(intptr_t group) { return group ? reinterpret_cast<TNdGroup*>(group)->Id : 0; }
// Answers true when there is no user manager; the id is narrowed to 16 bits for the lookup.
bool SecurityGroupExists(int32_t id) {
    TUserGrpUIMgr* m = Users();
    return !m || m->FindGroupById(uint16_t(id)) != nullptr;
}

}  // namespace nd::alarms::forms
