/*
 * Wires the process-data dialogs into the editor. The installed project hook puts a DeviceSlot and
 * an IOSlot into each project; on Load these publish the device and IO managers to forms::Context,
 * gDevices and the dictionary. DataFormsWiring sits in front of the previous command provider and
 * project-manager hook. It handles four dictionary commands itself and passes everything else on.
 * When it goes, it puts both back and resets the forms context. The tree command functions at the
 * end act on gDevices through the port or device address stored as node data.
 */
#include "DataFormsWiring.h"

#include "DataPages.h"
#include "TfrmGetVarName.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/forms/DataForms.h"
#include "nd/forms/TfrmDictExport.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/NltMgr.h"
#include "nd/maker/Services.h"
#include "nd/script/app_script.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/names.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {

// Set by a device slot's Load and cleared by its destructor; while it is null the tree commands do
// nothing.
TDeviceMgr* gDevices = nullptr;

// The device branch of the project tree.
class DeviceBranch final : public IDeviceTree {
public:
    // Nothing happens without the project window or its device node. Otherwise the old children
    // are deleted and one node per port is added, labelled "Name(port text)", with a child per
    // device. Each node holds its object's address, which the tree commands cast back.
    void Rebuild(const std::vector<std::unique_ptr<TDevicePort>>& ports) override {
        QTreeWidgetItem* b = frmPrjMgr ? frmPrjMgr->FindPrjTreeNode(pbDevices) : nullptr;
        if (!b) return;
        for (QTreeWidgetItem* c : b->takeChildren()) delete c;
        for (const auto& p : ports) {
            // The image is chosen by port kind: serial, OPC, or the generic image for any other
            // kind.
            const int image = p->PortKind == PK_COM ? piSerialPort : p->PortKind == PK_OPC ? piOpcPort : piOtherPort;
            QTreeWidgetItem* pn =
                frmPrjMgr->AddNode(b, ui::ToQ(p->Name + u"(" + p->GetPortText() + u")"), image, intptr_t(p.get()));
            for (const auto& d : p->Devices) frmPrjMgr->AddNode(pn, ui::ToQ(d->Name), piDevice, intptr_t(d.get()));
            pn->setExpanded(true);
        }
        b->setExpanded(true);
    }
};

// Names of the open project's variables and groups, for the project-wide name check.
class ProjectDataNames final : public shell::IDataNames {
public:
    // Each lookup answers -1 or false while its manager is absent, so the name check also runs
    // without a project.
    int AlarmGroupIndexOf(UStringView n) const override {
        return shell::AlmGroupMgr ? shell::AlmGroupMgr->IndexOf(UString(n)) : -1;
    }
    int VarGroupIndexOf(UStringView n) const override {
        return shell::VarGroupMgr ? shell::VarGroupMgr->IndexOf(UString(n)) : -1;
    }
    bool DictVariableExists(UStringView n) const override {
        return shell::DictMgr && shell::DictMgr->FindItem(UString(n)) != nullptr;
    }
};

// The installation's protocols, read once: a project's ports find their drivers in them.
void EnsureProtocols() {
    // loaded blocks a second attempt even when the first Load left the list empty, and a list
    // already filled by other code also skips the load.
    static bool loaded = false;
    if (loaded || !ProtocolMgr.Protocols.empty()) return;
    loaded = true;
    ProtocolMgr.Load(FromUtf8(shell::AppDir()) + u"/");
}

// The manager's tree and dialog are set at construction, but the manager is only published to
// gDevices and the forms context by Load. IOManager is null here because the IO manager belongs to
// IOSlot.
class DeviceSlot final : public shell::IPrjManager, public IIODataSlot {
public:
    explicit DeviceSlot(shell::TNdPrjClass& prj) : prj_(prj) {
        mgr_.Tree = &tree_;
        mgr_.Dialog = &forms::DeviceDialog();
    }
    ~DeviceSlot() override {
        // Only clears the globals that still point at this manager, so the manager of a slot
        // loaded later stays published.
        if (gDevices == &mgr_) gDevices = nullptr, forms::Context().devices = nullptr;
    }
    bool Load() override {
        EnsureProtocols();
        gDevices = &mgr_;
        forms::Context().devices = &mgr_;
        return mgr_.Load(FromUtf8(prj_.PrjDir));
    }
    bool Save() override { return mgr_.Save(); }
    void Clear() override { mgr_.Clear(); }
    TDeviceMgr& Mgr() { return mgr_; }
    TDeviceMgr* DeviceManager() override { return &mgr_; }
    TIOCfgMgr* IOManager() override { return nullptr; }

private:
    shell::TNdPrjClass& prj_;
    TDeviceMgr mgr_;
    DeviceBranch tree_;
};

// The dictionary as the dialogs edit it.
class DictEditor final : public IVarEditor {
public:
    bool EditNew(DictVar& v, const UString& group) override { return forms::NewDictVar(v, group); }
    bool Edit(DictVar& v) override { return forms::EditDictVar(v); }
};

// The dialogs work on the open project's dictionary, which opens its editor through them.
void BindDict() {
    // The editor is static, so the pointer given to SetEditor outlives every dictionary. BindDict
    // is called on each IO load and before each own command, so the forms context follows the
    // current dictionary.
    static DictEditor editor;
    if (shell::DictMgr) shell::DictMgr->SetEditor(&editor);
    forms::Context().dict = shell::DictMgr;
    forms::Context().groups = shell::VarGroupMgr;
}

// The dialogs of the IO variables; the IO grid's view takes over the rest of the view.
class IOViewDialogs final : public IIOView {
public:
    bool EditItem(DictIOCfg& item) override { return forms::EditIOVar(item); }
    TDeviceItem* SelectDevice() override { return forms::GetDevice(); }
};

// The IO variables need the dictionary and the devices, both loaded before them.
class IOSlot final : public shell::IPrjManager, public IIODataSlot {
public:
    // The project hook creates this slot together with the DeviceSlot it refers to.
    IOSlot(shell::TNdPrjClass& prj, DeviceSlot& devices) : prj_(prj), devices_(devices) {}
    // The device slot may be gone by now: only what this slot owns is let go.
    ~IOSlot() override {
        DropNames();
        DataPages::ReleaseIOManager(io_.get());
        if (io_ && shell::DictMgr) shell::DictMgr->SetIOLinks(nullptr);
        if (forms::Context().io == io_.get()) forms::Context().io = nullptr;
    }
    // The IO manager is built on the device manager, the dictionary and the dialog view. It is
    // then published to the forms context, to the device manager's Users and to the dictionary's
    // IO links, and names_ becomes the data name source while the other sources are kept. Only
    // after that is the project's IO file read, so a false return still leaves everything wired
    // until Clear.
    bool Load() override {
        IOContext c;
        c.devices = &devices_.Mgr();
        c.dict = shell::DictMgr;
        c.view = &view_;
        io_ = std::make_unique<TIOCfgMgr>(c);
        forms::Context().io = io_.get();
        devices_.Mgr().Users = io_.get();
        if (shell::DictMgr) shell::DictMgr->SetIOLinks(io_.get());
        shell::NameSources src = shell::GetNameSources();
        src.data = &names_;
        shell::SetNameSources(src);
        BindDict();
        return io_->Load(FromUtf8(prj_.PrjDir));
    }
    // With no IO manager there is nothing to save, which counts as success, and nothing counts as
    // modified.
    bool Save() override { return !io_ || io_->Save(); }
    bool IsModified() const override { return io_ && io_->IsModified(); }
    TDeviceMgr* DeviceManager() override { return &devices_.Mgr(); }
    TIOCfgMgr* IOManager() override { return io_.get(); }
    // Undoes Load: the name source, the dictionary's IO links and editor, the device users, the
    // grid's hold on the manager, and then the manager and the context pointers. A second call
    // only repeats DropNames.
    void Clear() override {
        DropNames();
        if (!io_) return;
        if (shell::DictMgr) shell::DictMgr->SetIOLinks(nullptr), shell::DictMgr->SetEditor(nullptr);
        devices_.Mgr().Users = nullptr;
        DataPages::ReleaseIOManager(io_.get());
        io_.reset();
        forms::Context().io = nullptr;
        forms::Context().dict = nullptr;
        forms::Context().groups = nullptr;
    }

private:
    // Leaves a data name source that some other code set in place.
    void DropNames() {
        shell::NameSources src = shell::GetNameSources();
        if (src.data == &names_) src.data = nullptr, shell::SetNameSources(src);
    }
    shell::TNdPrjClass& prj_;
    DeviceSlot& devices_;
    IOViewDialogs view_;
    std::unique_ptr<TIOCfgMgr> io_;
    ProjectDataNames names_;
};

// Scripts rename through the project's script manager; pictures, alarms, recipes and
// records keep the defaults until their managers are built.
class EditorVarUses final : public forms::IVarUses {
public:
    int RenameInScripts(const UString& o, const UString& n) override {
        // The count from RenameVar is returned; when the script manager is null or of another
        // type, the result is 0.
        auto* m = dynamic_cast<script::TAppScriptMgr*>(shell::AppScriptMgr);
        return m ? m->RenameVar(o, n) : 0;
    }
};


}  // namespace

// Registered as both the command provider and the project-manager hook, it keeps the previous of
// each to delegate to and to restore.
class DataFormsWiring final : public maker::ICommandProvider {
public:
    explicit DataFormsWiring(maker::TfrmMain& m) : main_(m) {
        forms::FormsContext& c = forms::Context();
        c.parent = &m;
        c.uses = &uses_;
        // Variable pickers opened from the forms go through SelectVarName with the caller's filter
        // and flags.
        c.selectVar = [](int filter, uint16_t flags) { return SelectVarName(filter, flags); };
        c.activeSelection = [this]() -> std::optional<int> {
            // The picture editor does not tell its selection yet: the active picture is the scope.
            if (prevCmd_ && prevCmd_->HasActivePicEditor()) return 0;
            return std::nullopt;
        };
        // The provider is swapped before the command states are refreshed at the end, so the main
        // window's actions see the four commands.
        prevCmd_ = maker::SetCommandProvider(this);
        prevHook_ = shell::SetPrjManagerHook([this](shell::TNdPrjClass& prj) {
            // The previous hook runs first, so its slots are then replaced. The IO slot takes a
            // reference to the device slot before the project takes ownership of both.
            if (prevHook_) prevHook_(prj);
            auto devices = std::make_unique<DeviceSlot>(prj);
            auto io = std::make_unique<IOSlot>(prj, *devices);
            prj.ReplaceSlot(shell::psDevices, std::move(devices));
            prj.ReplaceSlot(shell::psIOCfg, std::move(io));
        });
        main_.RefreshCommandStates();
    }
    ~DataFormsWiring() override {
        // The hook and the provider are restored in the reverse of the order they were installed
        // in, and the context goes back to its default values.
        shell::SetPrjManagerHook(prevHook_);
        maker::SetCommandProvider(prevCmd_);
        forms::Context() = {};
    }

    // Own commands are answered here; any other command is asked of the previous provider, and
    // without one the answer is false.
    bool Provides(std::string_view a) const override { return Mine(a) || (prevCmd_ && prevCmd_->Provides(a)); }
    void Execute(std::string_view a, bool checked) override {
        if (!Mine(a)) {
            if (prevCmd_) prevCmd_->Execute(a, checked);
            return;
        }
        // Without an open project and dictionary, own commands do nothing. BindDict runs first so
        // the dialogs see the current dictionary.
        if (!shell::CurPrj || !shell::DictMgr) return;
        BindDict();
        if (a == "actGlobalRename") forms::ShowRenameVarDialog({});
        else if (a == "actReplaceVar") forms::ShowReplaceVarDialog();
        else DictWorkbookCommand(a == "actExportDict");
    }
    // The picture editor calls below pass straight through; without a previous provider they do
    // nothing or answer false or null.
    void PicEditCommand(int code) override {
        if (prevCmd_) prevCmd_->PicEditCommand(code);
    }
    void PicEditorKey(int key, int mods) override {
        if (prevCmd_) prevCmd_->PicEditorKey(key, mods);
    }
    bool HasActivePicEditor() const override { return prevCmd_ && prevCmd_->HasActivePicEditor(); }
    maker::IActivePicEd* ActivePicEd() override { return prevCmd_ ? prevCmd_->ActivePicEd() : nullptr; }
    bool PicListBulk() const override { return prevCmd_ && prevCmd_->PicListBulk(); }
    void ShowPicturePage(const UString& name) override {
        if (prevCmd_) prevCmd_->ShowPicturePage(name);
    }

private:
    static bool Mine(std::string_view a) {
        return a == "actGlobalRename" || a == "actReplaceVar" || a == "actExportDict" || a == "actImportDict";
    }
    // The workbook form over the open project's managers.
    void DictWorkbookCommand(bool exporting) {
        forms::DictExportContext& c = forms::DictExportCtx();
        // The alarm and NLT managers are passed only when they have the expected types, and null
        // otherwise.
        c.data = {shell::DictMgr, shell::VarGroupMgr, forms::Context().io, dynamic_cast<alarms::TAlarmMgr*>(shell::AlarmMgr),
                  dynamic_cast<const INltNames*>(shell::NltMgr)};
        c.projectFolder = shell::CurPrj->PrjDir;
        c.parent = &main_;
        if (exporting) forms::ShowDictExport();
        else forms::ShowDictImport();
    }
    maker::TfrmMain& main_;
    EditorVarUses uses_;
    maker::ICommandProvider* prevCmd_ = nullptr;
    shell::PrjManagerHook prevHook_;
};

// Defined here, where DataFormsWiring is complete, so the header's unique_ptr can delete it.
void DataFormsWiringDeleter::operator()(DataFormsWiring* w) const { delete w; }

DataFormsWiringPtr InstallDataForms(maker::TfrmMain& main) { return DataFormsWiringPtr(new DataFormsWiring(main)); }

namespace {

// Node data holds the address that DeviceBranch::Rebuild stored; these casts turn it back into the
// object.
TDevicePort* Port(intptr_t p) { return reinterpret_cast<TDevicePort*>(p); }
TDeviceItem* Device(intptr_t d) { return reinterpret_cast<TDeviceItem*>(d); }

}  // namespace

// Each tree command does nothing while no device manager is loaded or when the node data is 0.
void TreeNewPortWizard() {
    if (gDevices) forms::NewPortWizard(*gDevices);
}
void TreeAddDevice(intptr_t port) {
    if (gDevices && port) forms::AddDevice(*gDevices, *Port(port));
}
// Reads the device's port address without checking gDevices; a device of 0 gives 0.
intptr_t TreePortOfDevice(intptr_t device) { return device ? intptr_t(Device(device)->Port) : 0; }
void TreeDeletePort(intptr_t port) {
    if (gDevices && port) gDevices->DeletePort(*Port(port));
}
void TreeDeleteDevice(intptr_t device) {
    if (gDevices && device) gDevices->DeleteDevice(*Device(device));
}
void TreeEditPort(intptr_t port) {
    if (gDevices && port) forms::EditPort(*gDevices, *Port(port));
}
void TreeEditDevice(intptr_t device) {
    if (gDevices && device) forms::EditDevice(*gDevices, *Device(device));
}

}  // namespace nd::dialogs
