// The open project: its option records, its managers, its folder and its flags, the
// globals through which the editor reaches them, and opening, creating and closing.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/shell/LanguageMgr.h"
#include "nd/shell/PrjOptions.h"
#include "nd/shell/PrjServices.h"

namespace nd {
class TDictMgr;
class TVarGroupMgr;
class TAlmGroupMgr;
namespace script {
class TCompileMgr;
}
}  // namespace nd

namespace nd::shell {

// The manager slots in member order.
enum PrjSlot : int {
    psPictures, psIOCfg, psDict, psAlarms, psVarGroups, psAlmGroups, psDevices, psCompiler,
    psAlmSMS, psAppScripts, psBitmaps, psLanguages, psUsers, psVarLogs, psRecipes, psNlt,
    psSlotCount
};
const char* PrjSlotName(int slot);

// Replaces managers of a freshly built project (later subsystems and tests); runs at
// the end of the constructor, after the built-in managers exist.
using PrjManagerHook = std::function<void(TNdPrjClass&)>;
PrjManagerHook SetPrjManagerHook(PrjManagerHook hook);

// The project file's name and the folder form every project file name is appended to.
inline constexpr const char* kPrjFileName = "Project.ndeprj";
// The folder with any trailing separators removed and exactly one "/" appended.
std::string MakePrjDir(std::string_view folder);

class TNdPrjClass {
public:
    TNdPrjClass();
    ~TNdPrjClass();
    TNdPrjClass(const TNdPrjClass&) = delete;
    TNdPrjClass& operator=(const TNdPrjClass&) = delete;

    bool Open();
    bool LoadPrjFile();
    // Writes Project.ndeprj as XML; a failure is reported with the file's name.
    bool SavePrjFile();
    void LoadStorePrjFile(CNdObjAr& ar);
    std::string PrjFilePath() const { return PrjDir + kPrjFileName; }

    TPrjBasicOpt BasicOpt;
    TRuntimeOpt RuntimeOpt;
    TAlarmOpt AlarmOpt;
    TVarLogOpt VarLogOpt;
    TEventRecOpt EventOpt;
    TMultiLangOpt MultiLangOpt;
    TLangDateFmt LangDateFmt;

    IPrjManager& Slot(int slot) { return *slots_[size_t(slot)]; }
    IPicList& Pictures() { return *pics_; }
    // Puts another manager in a slot (before Open); the picture slot takes an IPicList.
    void ReplaceSlot(int slot, std::unique_ptr<IPrjManager> mgr);

    TLanguageMgr& Languages() { return lang_; }
    script::TCompileMgr& Compiler() { return *compiler_; }
    // The real data managers, none until the project has been opened.
    TDictMgr* Dict() const;
    TVarGroupMgr* VarGroups() const;
    TAlmGroupMgr* AlmGroups() const;

    bool OptPagesBuilt = false;
    bool DiscardChanges = false;
    std::string PrjDir;
    bool Opening = false;
    bool Closing = false;

    struct Data;  // the data managers, made when the folder is known

private:
    void SetGlobals(bool on);
    std::unique_ptr<Data> data_;
    TLanguageMgr lang_;
    std::unique_ptr<script::TCompileMgr> compiler_;
    std::array<std::unique_ptr<IPrjManager>, psSlotCount> slots_;
    IPicList* pics_ = nullptr;
};

// Globals: the open project and the members of the project object.
extern TNdPrjClass* CurPrj;
extern TNdPrjClass* PrjInstance;
extern TLangDateFmt* PrjLangDateFmt;
extern TLanguageMgr* LanguageMgr;
extern IPicList* PicUIMgr;
extern IPrjManager *IOCfgMgr, *AlarmMgr, *DeviceMgr, *AlmSMSMgr, *AppScriptMgr, *BitmapMgr, *UserGrpUIMgr,
    *VarLogMgr, *RecpMgr, *NltMgr;
extern script::TCompileMgr* CompileMgr;
// Set once the project has read them.
extern TDictMgr* DictMgr;
extern TVarGroupMgr* VarGroupMgr;
extern TAlmGroupMgr* AlmGroupMgr;

// Opens the project file; false (no project left) when it is missing or the opening failed.
bool OpenProject(const std::string& prjFile);
// Runs the wizard and opens the new project; false (no project left) on cancel or failure.
bool NewProject();
// Closes the managers of CurPrj in their fixed order; every step runs even when one
// fails. False, after "工程关闭失败!", when a step failed.
bool CloseProject();
bool CloseProjectNow();

enum class CloseResult { Closed, Cancelled, Failed };
// What the main window does to close: asks about unsaved changes (Cancel only when
// allowed), saves or discards, closes, deletes the project and clears CurPrj.
CloseResult AskAndCloseProject(bool allowCancel);

// Fills the empty date and time patterns of the open project.
void FillDefaultDateFmts();

// The installation templates of a new project, in copy order: (template below AppDir,
// project file name).
struct TPrjTemplate {
    const char* Template;
    const char* File;
};
const std::vector<TPrjTemplate>& PrjTemplates();
// Copies every template into the folder; false when one copy failed (the others still run).
bool CopyPrjTemplates(const std::string& appDir, const std::string& folder);

}  // namespace nd::shell
