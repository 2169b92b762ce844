/*
 * Builds, opens and closes the editor's current project. TNdPrjClass owns one IPrjManager per
 * slot: the dictionary, the two group trees, the compiler, the languages and the picture list get
 * their own adapters, and the other slots keep a base IPrjManager until ReplaceSlot or the hook
 * from SetPrjManagerHook swaps them. The constructor publishes every manager through the
 * namespace-scope globals, and the destructor clears them. Open reads the project file, then loads
 * the slots in a fixed order, and a fatal exit raised meanwhile refuses the project. OpenProject
 * and NewProject create CurPrj and delete it on failure; CloseProject closes the slots in another
 * fixed order, and AskAndCloseProject first offers to save.
 */
#include "nd/shell/NdPrjClass.h"

#include <cstdlib>

#include "nd/CNdPicDoc.h"
#include "nd/DictMgr.h"
#include "nd/GraphicClasses.h"
#include "nd/GraphicStore.h"
#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/convert.h"
#include "nd/shell/messages.h"
#include "nd/shell/names.h"
#include "nd/shell/routines.h"
#include "nd/ui/msgbox.h"
#include "steps.h"
#include "nd/ui/msgtext.h"

namespace nd::shell {

// Created with new by OpenProject and NewProject, and deleted only through DropCurPrj, which also
// resets it to null.
TNdPrjClass* CurPrj = nullptr;
// Set by the constructor of the latest TNdPrjClass and reset to null by its destructor.
TNdPrjClass* PrjInstance = nullptr;
TLangDateFmt* PrjLangDateFmt = nullptr;
TLanguageMgr* LanguageMgr = nullptr;
IPicList* PicUIMgr = nullptr;
// Each points at a slot of the current project; SetGlobals re-points them after construction and
// after every ReplaceSlot.
IPrjManager *IOCfgMgr = nullptr, *AlarmMgr = nullptr, *DeviceMgr = nullptr, *AlmSMSMgr = nullptr,
            *AppScriptMgr = nullptr, *BitmapMgr = nullptr, *UserGrpUIMgr = nullptr, *VarLogMgr = nullptr,
            *RecpMgr = nullptr, *NltMgr = nullptr;
script::TCompileMgr* CompileMgr = nullptr;
// These three are set by Data::Ensure rather than SetGlobals, so they stay null until a dictionary
// or group slot has loaded.
TDictMgr* DictMgr = nullptr;
TVarGroupMgr* VarGroupMgr = nullptr;
TAlmGroupMgr* AlmGroupMgr = nullptr;

namespace {

constexpr const char16_t* kOpenFailed = u"工程打开失败!";
constexpr const char16_t* kCloseFailed = u"工程关闭失败!";
constexpr const char16_t* kWriteFailed = u"写入文件失败:[%s]";

// A function-local static, so the hook can be set before any project exists, whatever the order of
// static initialisation.
PrjManagerHook& Hook() {
    static PrjManagerHook h;
    return h;
}

// The path is converted from UTF-8 and formatted into the write-failure text.
void ReportWriteFailed(const std::string& path) { ui::ShowError(CrtFormat(kWriteFailed, FromUtf8(path).c_str())); }

// ---- what the data managers need of the editor ----

class IniDataSettings : public IDataSettings {
public:
    UString MaxSysVarText() const override { return EditorIni().ReadString(u"Sys", u"MaxSysVar", u""); }
};

class ShellNames : public IPrjNames {
public:
    int CheckPrjName(const UString& name) override { return shell::CheckPrjName(name); }
    UString MakeUniqueName(const UString& name) override { return shell::MakeUniqueName(name); }
};

// A failed write becomes std::runtime_error carrying the ini's LastError, which
// CompilerSlot::Close catches and reports.
class IniCompileSettings : public script::CompileSettings {
public:
    UString ReadString(UStringView s, UStringView k, UStringView d) override { return EditorIni().ReadString(s, k, d); }
    void WriteString(UStringView s, UStringView k, UStringView v) override {
        if (!EditorIni().WriteString(s, k, v)) throw std::runtime_error(EditorIni().LastError());
    }
    void Flush() override {}
};

// File-scope objects, because Data hands their addresses to the dictionary and group managers,
// which keep them for as long as they live.
IniDataSettings gIniSettings;
ShellNames gNames;

}  // namespace

// The dictionary and the two group trees, made when the project folder is known.
struct TNdPrjClass::Data {
    std::unique_ptr<TDictMgr> dict;
    std::unique_ptr<TVarGroupMgr> varGroups;
    std::unique_ptr<TAlmGroupMgr> almGroups;
    // Only the first call creates anything; later calls return early. The alarm groups get no
    // dictionary, while the variable groups get one and are also handed back to the dictionary
    // through SetGroups.
    void Ensure(const std::string& dir) {
        if (dict) return;
        DictContext ctx;
        ctx.projectFolder = dir;
        ctx.settings = &gIniSettings;
        ctx.names = &gNames;
        dict = std::make_unique<TDictMgr>(ctx);
        varGroups = std::make_unique<TVarGroupMgr>(dir, &gNames, dict.get());
        almGroups = std::make_unique<TAlmGroupMgr>(dir, &gNames, nullptr);
        dict->SetGroups(varGroups.get());
        DictMgr = dict.get();
        VarGroupMgr = varGroups.get();
        AlmGroupMgr = almGroups.get();
    }
};


namespace {

class DictSlot : public IPrjManager {
public:
    DictSlot(TNdPrjClass& p, TNdPrjClass::Data& d) : prj_(p), d_(d) {}
    bool Load() override {
        // Ensure comes first because this may be the first slot to load, before any dictionary
        // exists.
        d_.Ensure(prj_.PrjDir);
        return d_.dict->Load();
    }
    bool Save() override {
        // Returns true with nothing to do when there is no dictionary or it is unmodified; only a
        // failed save reports the VarDB.xml path.
        if (!d_.dict || !d_.dict->IsModified() || d_.dict->Save()) return true;
        ReportWriteFailed(prj_.PrjDir + "VarDB.xml");
        return false;
    }
    bool IsModified() const override { return d_.dict && d_.dict->IsModified(); }
    void Clear() override {
        if (d_.dict) d_.dict->Clear();
    }

private:
    TNdPrjClass& prj_;
    TNdPrjClass::Data& d_;
};

// The group trees write their files on every change; closing only frees them.
template <class Mgr>
class GroupSlot : public IPrjManager {
public:
    // m selects which Data member this slot drives, e.g. &Data::varGroups, so one template serves
    // both trees.
    GroupSlot(TNdPrjClass& p, TNdPrjClass::Data& d, std::unique_ptr<Mgr> TNdPrjClass::Data::*m) : prj_(p), d_(d), m_(m) {}
    bool Load() override {
        d_.Ensure(prj_.PrjDir);
        return (d_.*m_)->Load();
    }
    void Clear() override {
        if (d_.*m_) (d_.*m_)->Clear();
    }

private:
    TNdPrjClass& prj_;
    TNdPrjClass::Data& d_;
    std::unique_ptr<Mgr> TNdPrjClass::Data::*m_;
};

class CompilerSlot : public IPrjManager {
public:
    explicit CompilerSlot(script::TCompileMgr& c) : c_(c) {}
    // Options are read from the editor's ini, and the load never fails the opening.
    bool Load() override {
        IniCompileSettings ini;
        c_.LoadOptions(ini);
        return true;
    }
    // The options go to the editor's settings file, and only when the changes are kept.
    bool Close(bool discard) override {
        // Discarding only clears the compile messages; the options stay unsaved.
        if (discard) {
            c_.ClearMessages();
            return true;
        }
        try {
            IniCompileSettings ini;
            c_.SaveOptions(ini);
            return true;
        } catch (const std::exception&) {
            ReportWriteFailed(IniFileName());
            return false;
        }
    }

private:
    script::TCompileMgr& c_;
};

class LanguageSlot : public IPrjManager {
public:
    explicit LanguageSlot(TLanguageMgr& l) : l_(l) {}
    bool Load() override {
        l_.Init();  // an unloaded table does not stop the opening
        return true;
    }
    bool Save() override { return l_.Save(); }
    void Clear() override { l_.Clear(); }

private:
    TLanguageMgr& l_;
};

// Until the picture editor's manager exists: the list of Project.ndeprj, and every
// picture file loaded into the graphic model. It never writes a picture.
class PicListStandIn : public IPicList {
public:
    explicit PicListStandIn(TNdPrjClass& p) : prj_(p) {}
    // One routine both writes and reads the list. When storing, the count is the item count. When
    // loading, both lists are emptied first. Reading stops at the first missing node, so a
    // PicCount of 5 with only Pic0 to Pic2 present gives three items; the emplace before the index
    // keeps items_[i] valid.
    void LoadStore(CNdObjAr& ar) override {
        int32_t count = int32_t(items_.size());
        if (ar.IsStoring()) {
            ar.WriteInt(u"PicCount", count);
        } else {
            count = ReadCount(ar, u"PicCount", 0, false);
            items_.clear();
            docs_.clear();
        }
        // Entries are made as they are found, never on the count alone.
        for (int i = 0; i < count; ++i) {
            const UString node = NumberedKey(u"Pic", i);
            if (!ar.IsStoring() && !ar.HasNode(node)) break;
            if (!ar.IsStoring()) items_.emplace_back();
            ar.EnterNode(node);
            StoreText(ar, u"Name", items_[size_t(i)].name, u"");
            StoreBool(ar, u"RunAutoOpen", items_[size_t(i)].autoOpen, false);
            ar.LeaveNode();
        }
    }
    // Builds one docs_ entry per item, in the same order, so Picture(i) matches item i. The entry
    // is null when the .ndpic file cannot be opened or throws. Errors are reported file by file,
    // and the result is always true.
    bool LoadPictures() override {
        RegisterGraphicClasses();
        docs_.clear();
        for (const Item& it : items_) {
            std::unique_ptr<CNdPicDoc> doc;
            try {
                auto ar = OpenObjArForRead(FromUtf8(prj_.PrjDir) + it.name + u".ndpic", ObjArByContent);
                if (ar) {
                    doc = std::make_unique<CNdPicDoc>();
                    ar->EnterNode(u"Pic");
                    doc->LoadStore(*ar);
                    ar->LeaveNode();
                }
            } catch (const std::exception&) {
                ReportFileError(FromUtf8(prj_.PrjDir) + it.name + u".ndpic");
                doc.reset();
            }
            docs_.push_back(std::move(doc));
        }
        return true;
    }
    // Null for an index out of range and for a picture that failed to load.
    CNdPicDoc* Picture(int i) override { return i >= 0 && size_t(i) < docs_.size() ? docs_[size_t(i)].get() : nullptr; }
    // Counts the items and not the loaded documents, which stay empty until LoadPictures runs.
    int Count() const override { return int(items_.size()); }
    void SetRunAutoOpen(int i, bool on) override { items_[size_t(i)].autoOpen = on; }
    bool RunAutoOpen(int i) const override { return items_[size_t(i)].autoOpen; }
    void Clear() override {
        items_.clear();
        docs_.clear();
    }
private:
    struct Item {
        UString name;
        bool autoOpen = false;
    };
    TNdPrjClass& prj_;
    std::vector<Item> items_;
    std::vector<std::unique_ptr<CNdPicDoc>> docs_;
};

// Records a manager's FatalPrjError or FatalAppError while the project opens, so that
// a damaged file refuses the project instead of ending the editor.
class FatalScope {
public:
    // Swaps in a terminator that only sets hit_ and keeps the previous one; the destructor puts it
    // back when Open's block ends.
    FatalScope() {
        old_ = SetAppTerminator([this](int) { hit_ = true; });
    }
    ~FatalScope() { SetAppTerminator(std::move(old_)); }
    // Reading resets the flag, so each step is judged by its own fatal exit only.
    bool Take() {
        const bool h = hit_;
        hit_ = false;
        return h;
    }

private:
    AppTerminator old_;
    bool hit_ = false;
};

}  // namespace

// Indexed by slot number, so the names follow the slot numbering; an out-of-range slot gives an
// empty string.
const char* PrjSlotName(int slot) {
    static const char* const names[psSlotCount] = {
        "PicUIMgr", "IOCfgMgr", "DictMgr", "AlarmMgr", "VarGroupMgr", "AlmGroupMgr", "DeviceMgr", "CompileMgr",
        "AlmSMSMgr", "AppScriptMgr", "BitmapMgr", "LanguageMgr", "UserGrpUIMgr", "VarLogMgr", "RecpMgr", "NltMgr"};
    return slot >= 0 && slot < psSlotCount ? names[slot] : "";
}

// Returns the previous hook so the caller can restore it. The hook runs near the end of every
// TNdPrjClass constructor.
PrjManagerHook SetPrjManagerHook(PrjManagerHook hook) {
    PrjManagerHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

// Trailing slashes collapse to exactly one, e.g. "/data/prj//" becomes "/data/prj/", while "/"
// stays "/".
std::string MakePrjDir(std::string_view folder) {
    std::string d = NormalizeSeparators(folder);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d != "/") d += '/';
    return d;
}

// ---- the project object ----

TNdPrjClass::TNdPrjClass() : data_(std::make_unique<Data>()), compiler_(std::make_unique<script::TCompileMgr>()) {
    // Every slot first gets a base IPrjManager, so Slot(s) always has an object; the specific
    // adapters then replace theirs. pics_ keeps the IPicList view of the picture slot.
    for (auto& s : slots_) s = std::make_unique<IPrjManager>();
    auto pics = std::make_unique<PicListStandIn>(*this);
    pics_ = pics.get();
    slots_[psPictures] = std::move(pics);
    slots_[psDict] = std::make_unique<DictSlot>(*this, *data_);
    slots_[psVarGroups] = std::make_unique<GroupSlot<TVarGroupMgr>>(*this, *data_, &Data::varGroups);
    slots_[psAlmGroups] = std::make_unique<GroupSlot<TAlmGroupMgr>>(*this, *data_, &Data::almGroups);
    slots_[psCompiler] = std::make_unique<CompilerSlot>(*compiler_);
    slots_[psLanguages] = std::make_unique<LanguageSlot>(lang_);
    // Bound with no folder here; Open binds it again with PrjDir before the language slot loads.
    lang_.Bind(&MultiLangOpt, {});
    // Language messages are forwarded into the compile message list.
    lang_.SetMsgSink([](int level, int category, const UString& text) {
        script::TCompileMsg m;
        m.Level = level;
        m.Category = category;
        m.Text = text;
        script::AddCompileMsg(m);
    });
    // Globals are published before the hook runs, so the hook already sees them, and ReplaceSlot
    // republishes after each swap.
    SetGlobals(true);
    if (Hook()) Hook()(*this);
    PrjHost().CreatePrjMgrWindow();
}

// SetGlobals does not touch the dictionary and group globals, so they are cleared here by hand.
TNdPrjClass::~TNdPrjClass() {
    PrjHost().DestroyPrjMgrWindow();
    SetGlobals(false);
    DictMgr = nullptr;
    VarGroupMgr = nullptr;
    AlmGroupMgr = nullptr;
}

void TNdPrjClass::SetGlobals(bool on) {
    PicUIMgr = on ? pics_ : nullptr;
    PrjLangDateFmt = on ? &LangDateFmt : nullptr;
    PrjInstance = on ? this : nullptr;
    IOCfgMgr = on ? slots_[psIOCfg].get() : nullptr;
    AlarmMgr = on ? slots_[psAlarms].get() : nullptr;
    DeviceMgr = on ? slots_[psDevices].get() : nullptr;
    CompileMgr = on ? compiler_.get() : nullptr;
    script::SetCurrentCompileMgr(on ? compiler_.get() : nullptr);
    AlmSMSMgr = on ? slots_[psAlmSMS].get() : nullptr;
    AppScriptMgr = on ? slots_[psAppScripts].get() : nullptr;
    BitmapMgr = on ? slots_[psBitmaps].get() : nullptr;
    LanguageMgr = on ? &lang_ : nullptr;
    UserGrpUIMgr = on ? slots_[psUsers].get() : nullptr;
    VarLogMgr = on ? slots_[psVarLogs].get() : nullptr;
    RecpMgr = on ? slots_[psRecipes].get() : nullptr;
    NltMgr = on ? slots_[psNlt].get() : nullptr;
}

void TNdPrjClass::ReplaceSlot(int slot, std::unique_ptr<IPrjManager> mgr) {
    // The picture slot takes only an IPicList; anything else is ignored and the old slot kept, so
    // pics_ never dangles.
    if (slot == psPictures) {
        auto* pics = dynamic_cast<IPicList*>(mgr.get());
        if (!pics) return;
        pics_ = pics;
    }
    slots_[size_t(slot)] = std::move(mgr);
    SetGlobals(true);
}

// Null until a dictionary or group slot has loaded.
TDictMgr* TNdPrjClass::Dict() const { return data_->dict.get(); }
TVarGroupMgr* TNdPrjClass::VarGroups() const { return data_->varGroups.get(); }
TAlmGroupMgr* TNdPrjClass::AlmGroups() const { return data_->almGroups.get(); }

// The order of the children is the file layout. On reading, an absent PicMgr node leaves the
// picture list as it was.
void TNdPrjClass::LoadStorePrjFile(CNdObjAr& ar) {
    ar.LoadStoreChild(u"PrjOpt", BasicOpt);
    if (ar.IsStoring() || ar.HasNode(u"PicMgr")) {
        ar.EnterNode(u"PicMgr");
        pics_->LoadStore(ar);
        ar.LeaveNode();
    }
    ar.LoadStoreChild(u"RunTimeOpt", RuntimeOpt);
    ar.LoadStoreChild(u"VarLogOpt", VarLogOpt);
    ar.LoadStoreChild(u"AlarmOpt", AlarmOpt);
    ar.LoadStoreChild(u"EventOpt", EventOpt);
    ar.LoadStoreChild(u"MultiLangOpt", MultiLangOpt);
    ar.LoadStoreChild(u"LangDateFmt", LangDateFmt);
}

bool TNdPrjClass::LoadPrjFile() {
    // Reset so that each opening starts out keeping changes.
    DiscardChanges = false;
    try {
        auto ar = OpenObjArForRead(FromUtf8(PrjFilePath()), ObjArByContent);
        if (!ar) return false;
        LoadStorePrjFile(*ar);
        ar->Close();
        return true;
    } catch (const PrjRefused&) {
        return false;
    } catch (const std::exception&) {
        ReportFileError(FromUtf8(PrjFilePath()));
        return false;
    }
}

bool TNdPrjClass::SavePrjFile() {
    try {
        auto ar = CreateObjArForWrite(FromUtf8(ResolveForCreate(PrjFilePath())), ObjArXml);
        LoadStorePrjFile(*ar);
        // An exception and a failed Close both fall through to the single write-failure report.
        if (ar->Close()) return true;
    } catch (const std::exception&) {
    }
    ReportWriteFailed(PrjFilePath());
    return false;
}

bool TNdPrjClass::Open() {
    struct Step {
        std::function<bool()> run;
        // A step with a message stops the opening when it returns false. A step without one stops
        // only on a fatal exit.
        const char16_t* msg;  // null: the result is not used
    };
    IPrjHost& host = PrjHost();
    host.SetWaitCursor(true);
    host.LoadParamControls();  // read again; its result is not used
    Opening = true;
    OptPagesBuilt = false;
    lang_.Bind(&MultiLangOpt, PrjDir);
    const Step steps[] = {
        {[this] { return RuntimeOpt.LoadFlagItems(AppDir()); }, u"系统安装错误!"},
        {[this] { return LoadPrjFile(); }, u"工程文件错误!"},
        {[this] { return Slot(psBitmaps).Load(); }, u"位图管理器打开错误!"},
        {[this] { return Slot(psLanguages).Load(); }, nullptr},
        {[this] { return Slot(psVarGroups).Load(); }, u"变量组管理器打开错误!"},
        {[this] { return Slot(psAlmGroups).Load(); }, u"报警组管理器打开错误!"},
        {[this] { return Slot(psDevices).Load(); }, u"设备管理器打开错误!"},
        {[this] { return Slot(psDict).Load(); }, u"数据词典管理器打开错误!"},
        {[this] { return Slot(psIOCfg).Load(); }, u"IO变量管理器打开错误!"},
        {[this] { return Slot(psAppScripts).Load(); }, nullptr},
        {[this] { return Slot(psUsers).Load(); }, nullptr},
        {[this] { return Slot(psVarLogs).Load(); }, nullptr},
        {[this] { return Slot(psRecipes).Load(); }, nullptr},
        {[this] { return Slot(psAlarms).Load(); }, nullptr},
        {[this] { return Slot(psCompiler).Load(); }, nullptr},
        {[this] { return Slot(psNlt).Load(); }, nullptr},
        {[this] { return Slot(psAlmSMS).Load(); }, nullptr},
    };
    bool ok = true;
    {
        FatalScope fatal;
        try {
            for (const Step& s : steps) {
                const bool r = s.run();
                // A damaged file reported through the fatal exit refuses the project.
                if (fatal.Take() || (s.msg && !r)) {
                    if (s.msg) ui::ShowError(s.msg);
                    ok = false;
                    break;
                }
            }
            // Opening is cleared before the pictures load, and a fatal exit during that load still
            // refuses the project.
            if (ok) {
                SetMainCaption();
                host.MaximizeMain();
                Opening = false;
                pics_->LoadPictures();
                if (fatal.Take()) ok = false;
                host.UpdateEditBars();
            }
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Shown after any step's own message as well.
    if (!ok) ui::ShowError(kOpenFailed);
    Opening = false;
    host.SetWaitCursor(false);
    return ok;
}

// ---- opening, creating and closing ----

namespace {

void DropCurPrj() {
    // Deleting runs the destructor, which clears the published globals.
    delete CurPrj;
    CurPrj = nullptr;
}

}  // namespace

// On a missing file or a failed Open the project is deleted and CurPrj is left null. On success,
// the recent list gets the file and the name read from it.
bool OpenProject(const std::string& prjFile) {
    CurPrj = new TNdPrjClass();
    const std::string file = NormalizeSeparators(prjFile);
    if (!FileExists(file)) {
        DropCurPrj();
        return false;
    }
    // Set before Open, because the slots and Data::Ensure build their paths from PrjDir.
    CurPrj->PrjDir = MakePrjDir(ExtractFileDir(file));
    if (!CurPrj->Open()) {
        DropCurPrj();
        return false;
    }
    PrjHost().AddRecentProject(file, CurPrj->BasicOpt.PrjName);
    return true;
}

bool NewProject() {
    CurPrj = new TNdPrjClass();
    IPrjHost& host = PrjHost();
    // The wizard works on *CurPrj and sets its PrjDir, which is normalised next.
    const std::optional<TNewPrjInfo> info = host.RunNewPrjWizard(*CurPrj);
    if (!info) {
        DropCurPrj();
        return false;
    }
    CurPrj->PrjDir = MakePrjDir(CurPrj->PrjDir);
    host.AddRecentProject(CurPrj->PrjFilePath(), info->Name);
    if (!CurPrj->Open()) {
        DropCurPrj();
        return false;
    }
    // Applied after Open, because LoadPrjFile has just filled BasicOpt from the copied project
    // file.
    TPrjBasicOpt& b = CurPrj->BasicOpt;
    b.PrjName = info->Name;
    b.PrjComment = info->Comment;
    // Height is set before width is parsed, so a bad width keeps the new height; a bad value shows
    // the converter's message and keeps the file's value.
    try {
        b.ScrHeight = StrToIntChecked(info->Height);
        b.ScrWidth = StrToIntChecked(info->Width);
    } catch (const ConvertError& e) {
        ui::ShowError(e.Message());
    }
    // Saved at once: a cancelled first picture must not leave the template's values.
    CurPrj->SavePrjFile();
    host.SetCaption(u"Nordalune Maker --" + b.PrjName);
    ui::ShowInfo(u"新建工程完成，下面新建该工程的第一个画面");
    // The tag is 1 only around NewPic and goes back to 0 straight after.
    host.SetNewPicTag(1);
    CurPrj->Pictures().NewPic(1);
    host.SetNewPicTag(0);
    // Only when NewPic made a picture does the first one open at run time, and a second save
    // records that.
    if (CurPrj->Pictures().Count() > 0) {
        CurPrj->Pictures().SetRunAutoOpen(0, true);
        CurPrj->SavePrjFile();
    }
    return true;
}

bool CloseProject() {
    // Closes the slots but does not delete CurPrj; AskAndCloseProject does that.
    TNdPrjClass* prj = CurPrj;
    if (!prj) return true;
    IPrjHost& host = PrjHost();
    StepRunner step;
    step([&] {
        host.SetWaitCursor(true);
        return true;
    });
    prj->Closing = true;
    // Read once and passed to every Close; AskAndCloseProject sets it when the user declines to
    // save.
    const bool discard = prj->DiscardChanges;
    // Lists each of the sixteen slots once: the pictures first, the dictionary before the group
    // trees.
    static constexpr int kOrder[] = {psPictures, psAlarms, psAppScripts, psCompiler, psRecipes, psNlt,
                                     psVarLogs,  psLanguages, psIOCfg, psDict, psVarGroups, psAlmGroups,
                                     psDevices,  psBitmaps, psUsers, psAlmSMS};
    for (int s : kOrder) step([&] { return prj->Slot(s).Close(discard); });
    step([&] {
        host.SetCaption(ui::Sc(ui::ScId::APP_Name));
        host.SetWaitCursor(false);
        return true;
    });
    step([&] {
        host.ClearCompileOutput();
        return true;
    });
    if (!step.ok()) ui::ShowError(kCloseFailed);
    return step.ok();
}

bool CloseProjectNow() { return CloseProject(); }

// No prompt when nothing is modified. Without cancel, the yes/no answer maps onto mrYes or mrNo.
CloseResult AskAndCloseProject(bool allowCancel) {
    if (!CurPrj) return CloseResult::Closed;
    if (IsProjectModified()) {
        static constexpr const char16_t* kAsk = u"关闭工程，是否要保存所作的修改?";
        const int answer = allowCancel ? ui::AskYesNoCancel(kAsk) : (ui::AskYesNo(kAsk) ? ui::mrYes : ui::mrNo);
        if (answer == ui::mrCancel) return CloseResult::Cancelled;
        if (answer == ui::mrYes) {
            // Only these four are saved here; the compiler slot writes its options in
            // Close(false).
            CurPrj->Pictures().SaveAll();
            CurPrj->Slot(psIOCfg).Save();
            CurPrj->Slot(psDict).Save();
            CurPrj->Slot(psDevices).Save();
        } else {
            CurPrj->DiscardChanges = true;
        }
    }
    const bool ok = CloseProjectNow();
    // The project is deleted even when closing failed.
    DropCurPrj();
    return ok ? CloseResult::Closed : CloseResult::Failed;
}

void FillDefaultDateFmts() {
    // Does nothing when no project is published.
    if (PrjLangDateFmt) PrjLangDateFmt->FillDefaults();
}

const std::vector<TPrjTemplate>& PrjTemplates() {
    // Each pair is a template under the application folder and the file name it gets in the
    // project folder.
    static const std::vector<TPrjTemplate> t = {
        {"IDATA/VarDB.INIT", "VarDB.xml"},         {"IDATA/HMIPRJ.INIT", "Project.ndeprj"},
        {"IDATA/MultiLang.INIT", "MultiLang.CSV"}, {"IDATA/VarGroup.INIT", "VarGroup.dat"},
        {"IDATA/AlmGroup.INIT", "AlmGroup.dat"},   {"IDATA/PrjDevice.INIT", "PrjDevice.xml"},
        {"IDATA/Alarm.INIT", "Alarm.xml"},         {"IDATA/AppScript.INIT", "AppScript.xml"},
        {"IDATA/Recps.INIT", "Recps.xml"},         {"IDATA/VarLogs.INIT", "VarLogs.xml"},
        {"IDATA/Users.INIT", "Users.dat"},         {"IDATA/IMPLIB.INIT", "IMPLIB.xml"},
        {"IDATA/BmpIndex.INIT", "BmpIndex.dat"},   {"IDATA/BmpLib.INIT", "BmpLib.dat"},
    };
    return t;
}

// A failed pair does not stop the rest; the result is false if any read or write failed.
bool CopyPrjTemplates(const std::string& appDir, const std::string& folder) {
    bool ok = true;
    for (const TPrjTemplate& t : PrjTemplates()) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(JoinPath(appDir, t.Template), bytes) ||
            !WriteWholeFile(ResolveForCreate(JoinPath(folder, t.File)), bytes))
            ok = false;
    }
    return ok;
}

}  // namespace nd::shell
