// The dictionary workbook at its largest: 60,000 variables, 30,000 IO variables and 10,000
// alarms exported to a four-sheet workbook, and that workbook imported back over them
// ("覆盖已有变量": every row checked, every variable and IO variable replaced).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/forms/DictWorkbook.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace fs = std::filesystem;
using nd::UString;

namespace {

// Only the first kIO variables are Int and get an IO item; the alarms are named v30000 to v39999
// (kIO + i), so every alarm lies on a Real variable that has no IO link.
constexpr int kVars = 60'000, kIO = 30'000, kAlarms = 10'000;

// Holds one project's whole dictionary graph, built once in the constructor. The dictionary is
// made first because the group, IO and alarm managers each receive its pointer, and it is given
// each of them back through its Set calls.
struct Project {
    // The process id in the folder name keeps two benchmark processes from sharing one project
    // folder.
    fs::path root = fs::temp_directory_path() / ("nd_workbook_bench_" + std::to_string(::getpid()));
    std::unique_ptr<nd::TDictMgr> dict;
    std::unique_ptr<nd::TVarGroupMgr> groups;
    nd::TDeviceMgr devices;
    std::unique_ptr<nd::TIOCfgMgr> io;
    std::unique_ptr<nd::alarms::TAlarmMgr> alarms;
    nd::forms::WorkbookData data;

    Project() {
        // The sink ignores every report kind and text, so nothing is printed while loading,
        // exporting or importing.
        nd::SetReportSink([](nd::ReportKind, const UString&) {});
        fs::create_directories(root);
        nd::ProtocolMgr.Load(nd::FromUtf8(ND_INSTALLDATA_DIR));
        nd::DictContext c;
        c.projectFolder = root.string();
        dict = std::make_unique<nd::TDictMgr>(c);
        groups = std::make_unique<nd::TVarGroupMgr>(root.string(), nullptr, dict.get());
        dict->SetGroups(groups.get());
        groups->BeginLoad();
        groups->Rebuild();
        // One port using the protocol found under the driver name RtuBus, with one device named
        // RTU; GetDevice(0) below returns that device.
        auto port = std::make_unique<nd::TDevicePort>();
        port->Catalogue = &nd::ProtocolMgr;
        port->SetProtocol(nd::ProtocolMgr.FindByDrvName(u"RtuBus"));
        port->Devices.push_back(std::make_unique<nd::TDeviceItem>(port.get()));
        port->Devices.back()->Name = u"RTU";
        devices.Ports.push_back(std::move(port));
        devices.RefreshTree();
        nd::IOContext ic;
        ic.devices = &devices;
        ic.dict = dict.get();
        io = std::make_unique<nd::TIOCfgMgr>(ic);
        dict->SetIOLinks(io.get());
        nd::alarms::AlarmContext ac;
        ac.projectFolder = root.string();
        ac.dict = dict.get();
        alarms = std::make_unique<nd::alarms::TAlarmMgr>(ac);
        dict->SetAlarms(&alarms->Service());
        nd::TDeviceItem* dev = devices.GetDevice(0);
        // Every IO item uses this single range, looked up by name and then by ID.
        nd::TAddrRange* area = dev->Protocol->FindRangeByID(dev->Protocol->GetRangeIDByName(u"4X"));
        for (int i = 0; i < kVars; ++i) {
            auto v = std::make_unique<nd::DictVar>();
            v->Name = u"v" + nd::IntToText(i);
            v->Type = i < kIO ? nd::VarKind::Int : nd::VarKind::Real;
            v->Comment = u"变量说明" + nd::IntToText(i);
            v->Max = 1000, v->FMax = 1000;
            dict->Append(std::move(v));
        }
        for (int i = 0; i < kIO; ++i) {
            auto item = std::make_unique<nd::DictIOCfg>();
            item->Device = dev;
            item->Range = area;
            item->RType = int16_t(area->ID);
            item->DType = int16_t(nd::DataTypeFromName(u"INT16"));
            // Addresses start at 1, so the items cover 1 to 30000 with no address used twice.
            item->Addr = uint32_t(i + 1);
            item->GUID = nd::TIOCfgMgr::NewGuid();
            // Names v0 to v29999 match the Int variables one for one.
            item->VarName = u"v" + nd::IntToText(i);
            io->Append(std::move(item));
        }
        for (int i = 0; i < kAlarms; ++i) {
            auto a = std::make_unique<nd::alarms::TAlarmItem>();
            // For example, i = 0 names the alarm v30000, the first Real variable.
            a->SetName(u"v" + nd::IntToText(kIO + i));
            a->Type = nd::alarms::kAlmReal;
            a->Flag = nd::alarms::AF_Hi | nd::alarms::AF_Lo;
            a->Num.vHi = 900, a->Num.vLo = 10;
            a->sHi = u"高", a->sLo = u"低";
            alarms->AddItem(std::move(a));
        }
        // Bundles the managers handed to export and import; the last member is left null.
        data = {dict.get(), groups.get(), io.get(), alarms.get(), nullptr};
    }
    ~Project() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Book() const { return (root / "dict.xls").string(); }
};

// The function-local static is built on the first call, from whichever benchmark runs first, so
// the setup cost falls outside the timed loops; both benchmarks then share it.
Project& P() {
    static Project p;
    return p;
}

void BM_ExportWorkbook(benchmark::State& state) {
    Project& p = P();
    for (auto _ : state) {
        UString err;
        // Each iteration writes the workbook again to the same path, using default options.
        if (!nd::forms::ExportWorkbook(p.data, {}, p.Book(), err)) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportWorkbook(benchmark::State& state) {
    Project& p = P();
    UString err;
    // Exporting first gives the import a file to read even if the export benchmark was not run.
    if (!nd::forms::ExportWorkbook(p.data, {}, p.Book(), err)) state.SkipWithError("export failed");
    nd::forms::ImportOptions o;
    o.overwrite = true;
    for (auto _ : state) {
        const auto r = nd::forms::ImportWorkbook(p.data, o, p.Book());
        // A run counts as failed unless all three counts equal the numbers built in Project.
        if (!r.ok || r.dictCount != kVars || r.ioCount != kIO || r.alarmCount != kAlarms)
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
