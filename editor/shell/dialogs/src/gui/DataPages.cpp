/*
 * Puts the dictionary grid and the IO variable grid on the main window's first two tabs, connects
 * their hooks to the main window and the data dialogs, and prints the dictionary. The live
 * instance is kept in gPages so ReleaseIOManager can detach an IO manager that is being destroyed.
 * The IO manager comes from a replaceable source that defaults to forms::Context().io. Sync
 * reattaches a grid only when the project's dictionary or IO manager differs from the one it
 * shows; it runs before filters are set and whenever the IO tab is shown.
 */
#include "DataPages.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/forms/DataForms.h"
#include "nd/forms/TfrmDictExport.h"
#include "nd/alarms/AlarmEditorActions.h"
#include "nd/script/run/var_ref_tree.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {

// Empty until SetIOManagerSource or the constructor fills it; Sync calls it only while a project
// is open.
std::function<TIOCfgMgr*()>& IOSource() {
    static std::function<TIOCfgMgr*()> s;
    return s;
}

// Uses the page's own layout or gives the page a vertical one, sets the margins to zero, and adds
// a new frame parented to the page.
template <class Frame>
Frame* PlaceOn(QWidget* page) {
    auto* lay = page->layout() ? page->layout() : new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* f = new Frame(page);
    lay->addWidget(f);
    return f;
}

DataPages* gPages = nullptr;

}  // namespace

// Nothing is printed if the painter fails to start, and without a dictionary only the title and
// header are printed. Rows without a variable are skipped.
void PrintDictRows(QPrinter& printer, const grids::TfraDictTable& table) {
    QPainter p(&printer);
    if (!p.isActive()) return;
    static const int cols[] = {grids::dcId,  grids::dcName, grids::dcKind, grids::dcComment, grids::dcGroup,
                               grids::dcValue, grids::dcMax, grids::dcMin,  grids::dcSensi,   grids::dcOptions};
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect page(0, 0, area.width(), area.height());
    const int line = p.fontMetrics().height() + 4;
    // The ten columns share the width equally: a 1000 px page gives 100 px columns, each with text
    // clipped to 96 px.
    const int width = page.width() / int(std::size(cols));
    int y = 0;
    auto row = [&](auto text) {
        // A row that would pass the bottom of the page starts a new page instead.
        if (y + line > page.height()) {
            printer.newPage();
            y = 0;
        }
        for (size_t i = 0; i < std::size(cols); ++i)
            p.drawText(QRect(int(i) * width, y, width - 4, line), Qt::AlignLeft | Qt::AlignVCenter, text(cols[i]));
        y += line;
    };
    p.drawText(QRect(0, y, page.width(), line), Qt::AlignHCenter, ui::ToQ(u"数据词典"));
    // The title uses the space of two lines.
    y += 2 * line;
    row([](int c) { return ui::ToQ(grids::DictHeader(c)); });
    const TDictMgr* dict = table.Dict();
    if (!dict) return;
    for (const auto& r : table.Rows())
        if (r.Var) row([&](int c) { return ui::ToQ(grids::DictCellText(*dict, r, c)); });
}

void DataPages::SetIOManagerSource(std::function<TIOCfgMgr*()> source) { IOSource() = std::move(source); }

void DataPages::ReleaseIOManager(TIOCfgMgr* mgr) {
    // Only detaches the IO grid when it currently shows that manager; other managers are ignored.
    if (mgr && gPages && gPages->io_->Manager() == mgr) gPages->io_->Attach(nullptr);
}

// The dictionary grid goes on tab 0 and the IO grid on tab 1.
DataPages::DataPages(maker::TfrmMain& main)
    : main_(main),
      dict_(PlaceOn<grids::TfraDictTable>(main.pgMain->widget(0))),
      io_(PlaceOn<grids::TfraIOVarTable>(main.pgMain->widget(1))) {
    grids::fraDictTable = dict_;
    gPages = this;
    // The reference tree's first step: the table unfiltered and sorted by name (column 2).
    script::SetVarRefTreePrepare([t = dict_] { t->ShowAllSortedBy(2); });
    dict_->Hooks.setPageCaption = [this](const UString& c) { main_.SetDictPageCaption(ui::ToQ(c)); };
    dict_->Hooks.pageActive = [this] { return main_.pgMain->currentIndex() == 0; };
    io_->Hooks.setPageCaption = [this](const UString& c) { main_.SetIOVarPageCaption(ui::ToQ(c)); };
    io_->Hooks.showPage = [this] { main_.ShowIOVarPage(); };
    // The data dialogs behind the grids: a name edited in the grid is renamed everywhere,
    // IO items are edited and their devices picked in the dialogs.
    dict_->Hooks.renameVar = [](DictVar& v, const UString& name) {
        TDictMgr* d = shell::CurPrj ? shell::CurPrj->Dict() : nullptr;
        // Fails without a project; succeeds when RenameVarEverywhere returns a count of zero or
        // more.
        return d && forms::RenameVarEverywhere(*d, forms::Context().uses, v.Name, name) >= 0;
    };
    dict_->Hooks.newAlarmFromVar = [](const UString& name) {
        alarms::RunAction(alarms::EditorActions().NewAlarmFromVar, name);
    };
    // "新建变量" without a group filter proposes the group selected in the project tree.
    dict_->Hooks.selectedTreeGroup = [] {
        if (!frmPrjMgr) return UString();
        const PrjNode n = frmPrjMgr->Describe(frmPrjMgr->PrjTree->currentItem());
        // Only a variable-group node gives a name; any other node, or none, gives an empty group.
        return n.Image == piVarGroup ? n.Text : UString();
    };
    // The IO variables may have changed behind the page (devices, imports): refilled when shown.
    QObject::connect(main.pgMain, &QTabWidget::currentChanged, io_, [this](int index) {
        // Changes to other tabs are ignored.
        if (main_.pgMain->widget(index) != io_->parentWidget()) return;
        Sync();
        if (TIOCfgMgr* m = io_->Manager()) m->RefreshGrid();
    });
    dict_->Hooks.printPreview = [this] {
        QPrinter printer;
        printer.setDocName(ui::ToQ(u"数据词典"));
        QPrintPreviewDialog dlg(&printer, &main_);
        dlg.setWindowTitle(ui::ToQ(u"打印预览"));
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* pr) { PrintDictRows(*pr, *dict_); });
        ui::ExecModal(dlg);
    };
    io_->Hooks.editItem = [](DictIOCfg& item) { return forms::EditIOVar(item); };
    io_->Hooks.selectDevice = [] { return forms::GetDevice(); };
    // The default source is set only when none was given earlier, so a source set before
    // construction wins.
    if (!IOSource()) IOSource() = [] { return forms::Context().io; };
    // "只导出当前过滤显示的内容" exports what the grids show.
    forms::DictExportCtx().groupFilter = [this] { return dict_->GroupFilter(); };
    forms::DictExportCtx().deviceFilter = [this] { return DeviceFilter(); };
}

DataPages::~DataPages() {
    Detach();
    // The global hooks are cleared only when this instance is still the registered one.
    if (gPages == this) {
        gPages = nullptr;
        script::SetVarRefTreePrepare(nullptr);
        forms::DictExportCtx().groupFilter = nullptr;
        forms::DictExportCtx().deviceFilter = nullptr;
    }
    if (grids::fraDictTable == dict_) grids::fraDictTable = nullptr;
    // The frames are deleted here, after the grids are detached and the global table pointer is
    // cleared.
    delete dict_;
    delete io_;
}

void DataPages::Sync() {
    // With no project both grids are detached; each grid is reattached only when its manager
    // differs.
    TDictMgr* dict = shell::CurPrj ? shell::CurPrj->Dict() : nullptr;
    if (dict != dict_->Dict()) dict_->Attach(dict, shell::CurPrj ? shell::CurPrj->VarGroups() : nullptr);
    TIOCfgMgr* io = shell::CurPrj && IOSource() ? IOSource()() : nullptr;
    if (io != io_->Manager()) io_->Attach(io);
}

void DataPages::Detach() {
    dict_->Attach(nullptr, nullptr);
    io_->Attach(nullptr);
}

void DataPages::SetDictGroupFilter(const UString& group) {
    // Sync runs first, so the filter applies to the current project's dictionary; SetDeviceFilter
    // does the same for the IO grid.
    Sync();
    dict_->SetGroupFilter(group);
}

// Gives an empty filter while no IO manager is attached.
UString DataPages::DeviceFilter() const { return io_->Manager() ? io_->Manager()->DeviceFilter() : UString(); }

void DataPages::SetDeviceFilter(const UString& device) {
    Sync();
    io_->SetDeviceFilter(device);
}

}  // namespace nd::dialogs
