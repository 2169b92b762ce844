// The dictionary and IO pages of the main window: the grid frames placed on them, tied to
// the open project's managers once it has opened and let go before they are freed.
#pragma once

#include <functional>

#include "nd/grids/TfraDictTable.h"
#include "nd/grids/TfraIOVarTable.h"

namespace nd::maker {
class TfrmMain;
}

class QPrinter;

namespace nd::dialogs {

// The dictionary grid's rows as the print preview shows them: a title, the heading, one line per row.
void PrintDictRows(QPrinter& printer, const grids::TfraDictTable& table);

class DataPages {
public:
    explicit DataPages(maker::TfrmMain& main);
    ~DataPages();
    // Ties the frames to the managers of the open project (none: empty frames).
    void Sync();
    void Detach();

    void SetDictGroupFilter(const UString& group);
    UString DeviceFilter() const;
    void SetDeviceFilter(const UString& device);

    grids::TfraDictTable* DictTable() const { return dict_; }
    grids::TfraIOVarTable* IOTable() const { return io_; }

    // Where the open project's IO manager is found (it lives in its manager slot).
    static void SetIOManagerSource(std::function<TIOCfgMgr*()> source);
    // The IO manager is about to be freed: the IO page lets go of it first.
    static void ReleaseIOManager(TIOCfgMgr* mgr);

private:
    maker::TfrmMain& main_;
    grids::TfraDictTable* dict_;
    grids::TfraIOVarTable* io_;
};

}  // namespace nd::dialogs
