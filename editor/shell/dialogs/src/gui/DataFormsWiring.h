// The process-data dialogs in the editor: the device and IO variable managers in the
// project's slots, the device branch of the project tree, the variable dialogs behind the
// main window's commands, and the tree's port and device commands.
#pragma once

#include <cstdint>
#include <memory>

namespace nd::maker {
class TfrmMain;
}

namespace nd::dialogs {

class DataFormsWiring;

struct DataFormsWiringDeleter {
    void operator()(DataFormsWiring* w) const;
};
using DataFormsWiringPtr = std::unique_ptr<DataFormsWiring, DataFormsWiringDeleter>;

// Installs them on the main window; the result uninstalls them when it goes.
DataFormsWiringPtr InstallDataForms(maker::TfrmMain& main);

// The project tree's commands on ports and devices (node data: the port or the device).
void TreeNewPortWizard();
void TreeAddDevice(intptr_t port);
intptr_t TreePortOfDevice(intptr_t device);
void TreeDeletePort(intptr_t port);
void TreeDeleteDevice(intptr_t device);
void TreeEditPort(intptr_t port);
void TreeEditDevice(intptr_t device);

}  // namespace nd::dialogs
