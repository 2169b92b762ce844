// The dialogs around the process data: the variable editor, the global rename and the
// replacement of variables, the device dialog with its wizard and the device picker.
// Each is one form made on first use and reused; the functions below are how the grids,
// the project tree and the main window's commands reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "nd/DeviceMgr.h"
#include "nd/DictVar.h"
#include "nd/Protocol.h"
#include "nd/ustring.h"

class QWidget;

namespace nd {
class TDictMgr;
class TVarGroupMgr;
class TIOCfgMgr;
class INltNames;
struct DictIOCfg;
}  // namespace nd

namespace nd::forms {

// Everything that names a variable besides the dictionary. Each answers how many uses it
// changed; the defaults change nothing, until the owner of those uses is built.
class IVarUses {
public:
    virtual ~IVarUses() = default;
    virtual int RenameInPictures(const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
    virtual int RenameInScripts(const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
    virtual int RenameInAlarms(const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
    virtual int RenameInRecipes(const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
    virtual int RenameInRecords(const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
    // Scopes: 0 the selection, 1 the active picture, 2 open pictures, 3 all pictures, 4 the project.
    virtual int ReplaceVar(int /*scope*/, const UString& /*oldName*/, const UString& /*newName*/) { return 0; }
};

// The neighbours of the dialogs; the editor sets them when a project opens.
struct FormsContext {
    TDictMgr* dict = nullptr;
    TVarGroupMgr* groups = nullptr;
    TDeviceMgr* devices = nullptr;
    TIOCfgMgr* io = nullptr;
    const INltNames* nlt = nullptr;
    IVarUses* uses = nullptr;
    const TProtocolMgr* protocols = &ProtocolMgr;
    // The variable picker: type filter and option bits, the chosen name or "" on Cancel.
    std::function<UString(int filter, uint16_t flags)> selectVar;
    // The active picture editor's selection count; none while no picture editor is active.
    std::function<std::optional<int>()> activeSelection;
    // The project's name check (0: the name may be used); none takes the shell's.
    std::function<int(const UString&)> checkName;
    // The OPC item browser (none: BrowseOpcItem).
    std::function<UString(const UString& progId, const UString& host)> browseOpc;
    // The IO grid is repainted after a device check.
    std::function<void()> repaintIOGrid;
    // The parent of the forms.
    QWidget* parent = nullptr;
};
FormsContext& Context();

// ---- rules without windows --------------------------------------------------------------

// Renames the variable in the dictionary (which relinks its alarm and IO variable) and
// in every use; the number of uses changed, -1 when the dictionary refused.
int RenameVarEverywhere(TDictMgr& dict, IVarUses* uses, const UString& oldName, const UString& newName);

// The range rule of integer and real variables, shared with the grid: max above min,
// the value between them, and the span no smaller than the absolute sensitivity.
bool VarRangeFits(double min, double max, double value, double sensi);

// A parameter cell's check; none when the value is fine, else the message.
std::optional<UString> CheckParamValue(const TCustomParam& def, const UString& value);

// Another port of the manager with this port's port text: the message, none when free.
std::optional<UString> PortClash(const TDeviceMgr& mgr, const TDevicePort& port);
// The device checks of OK: the name taken by another device anywhere, then (checkAddress)
// the first parameter shared with another device of the same port. Messages in order.
std::vector<UString> DeviceClashes(const TDeviceMgr& mgr, const TDevicePort& port, const TDeviceItem* self,
                                   const UString& name, const std::vector<UString>& params, bool checkAddress);

// ---- dialogs ------------------------------------------------------------------------------

// The variable editor on a variable of the dictionary; false on Cancel (the variable is
// back as it was).
bool EditDictVar(DictVar& var);
// The variable editor on a new zero-filled record; false on Cancel.
bool NewDictVar(DictVar& var, const UString& defaultGroup);

// The global rename; true when the rename was done.
bool ShowRenameVarDialog(const UString& name);
// The replacement; true when the replacement was done.
bool ShowReplaceVarDialog();

// The OPC item browser on a server (host empty: this computer); the chosen leaf's item
// id, "" on Cancel. The tree stays between calls for the same server and host.
UString BrowseOpcItem(const UString& progId, const UString& host);

// The IO variable editor; false on Cancel (the IO variable is back as it was).
bool EditIOVar(DictIOCfg& item);
// The variable picker's type filter for an area: the kinds the area accepts.
int VarFilterForArea(const TAddrRange* area);

// The device dialog: mode 0 the wizard on a new empty port (the device it creates comes
// back in `device`), 1 the port's parameters, 2 the device. True on OK.
bool RunDeviceWizard(int mode, TDevicePort& port, TDeviceItem*& device);
// The device picker over every device of the project; none on Cancel.
TDeviceItem* GetDevice();

// The project tree's commands on ports and devices; each saves and refreshes the tree.
void NewPortWizard(TDeviceMgr& mgr);
void AddDevice(TDeviceMgr& mgr, TDevicePort& port);
void EditPort(TDeviceMgr& mgr, TDevicePort& port);
void EditDevice(TDeviceMgr& mgr, TDeviceItem& device);
// The dialog side of the device manager (EditDevice and EditPort).
IDeviceDialog& DeviceDialog();

}  // namespace nd::forms
