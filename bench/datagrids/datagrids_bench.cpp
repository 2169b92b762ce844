// The dictionary grid at 100,000 variables: fill, sort by name, group filter, one paint of
// the visible rows, and a batch edit and a delete of 1,000 checked rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <string>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/numtext.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"

namespace fs = std::filesystem;
using nd::UString;
using namespace nd::grids;

namespace {

constexpr int kVars = 100'000;
constexpr int kGroups = 100;

struct Setup {
    // The process id in the path keeps concurrent runs from sharing a directory.
    fs::path root = fs::temp_directory_path() / ("nd_datagrids_bench_" + std::to_string(::getpid()));
    Setup() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps referring to argc and argv, so both are static and outlive it.
        static int argc = 1;
        static char name[] = "datagrids_bench";
        static char* argv[] = {name, nullptr};
        // Never deleted; the application object lives for the whole process.
        new QApplication(argc, argv);
        // Every question is answered Yes or OK.
        nd::ui::SetMsgBoxHandler([](int kind, const UString&) {
            return kind == nd::ui::kMsgYesNo ? int(nd::ui::mrYes) : int(nd::ui::mrOk);
        });
        fs::remove_all(root);
        fs::create_directories(root);
        // Settings go to a file under root, which the destructor removes.
        nd::shell::SetIniFileName((root / "NordaluneMaker.ini").string());
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
Setup& S() {
    // Created on first use; its destructor runs at exit and deletes root.
    static Setup s;
    return s;
}

UString Numbered(const char16_t* prefix, int64_t n) {
    UString s(prefix);
    s += nd::IntToText(n);
    return s;
}
// A permutation of the numbers, so that the fill order is not the name order.
UString Name(int i) { return Numbered(u"Var", (int64_t(i) * 7919) % kVars); }
UString Group(int g) { return Numbered(u"G", g); }

// A dictionary of kVars variables spread over kGroups groups, and its page frame.
struct Big {
    Big() {
        // S() runs first so the QApplication exists before any widget is made.
        S();
        dict = std::make_unique<nd::TDictMgr>(nd::DictContext{});
        groups = std::make_unique<nd::TVarGroupMgr>(S().root.string(), nullptr, dict.get());
        dict->SetGroups(groups.get());
        UString text;
        for (int g = 0; g < kGroups; ++g) text += Group(g) + u"\r\n";
        // The groups are loaded from CRLF-separated text between BeginLoad and Rebuild, before any
        // variable names one.
        groups->BeginLoad();
        groups->LoadFromText(text, u"bench");
        groups->Rebuild();
        for (int i = 0; i < kVars; ++i) {
            auto v = std::make_unique<nd::DictVar>();
            v->Name = Name(i);
            v->Type = nd::VarKind(1 + i % 4);
            v->Max = 1000;
            v->FMax = 1000;
            v->Comment = u"comment";
            // i % 100 puts 1,000 variables in each group.
            v->VarGrpName = Group(i % kGroups);
            dict->Append(std::move(v));
        }
        frame = std::make_unique<TfraDictTable>();
        frame->resize(1200, 800);
        frame->show();
        // The frame is shown and sized before it is attached, so painting uses an 1200 × 800
        // window.
        frame->Attach(dict.get(), groups.get());
    }
    std::unique_ptr<nd::TDictMgr> dict;
    std::unique_ptr<nd::TVarGroupMgr> groups;
    std::unique_ptr<TfraDictTable> frame;
};

Big& B() {
    // Shared by all the grid benchmarks, so each one first resets the filter that an earlier one
    // may have left.
    static Big b;
    return b;
}

void ModelReset100k(benchmark::State& state) {
    Big& b = B();
    b.frame->SetGroupFilter(u"");
    for (auto _ : state) b.frame->RefreshGrid();
    state.counters["rows"] = double(b.frame->Rows().size());
}
BENCHMARK(ModelReset100k)->Unit(benchmark::kMillisecond);

void SortByName100k(benchmark::State& state) {
    Big& b = B();
    b.frame->SetGroupFilter(u"");
    for (auto _ : state) b.frame->SortBy(dcName);   // ascending and descending in turn
}
BENCHMARK(SortByName100k)->Unit(benchmark::kMillisecond);

void GroupFilter100k(benchmark::State& state) {
    Big& b = B();
    int g = 0;
    // Cycles through G0 to G99; the row count is the last filter's, and the filter is cleared
    // afterwards.
    for (auto _ : state) b.frame->SetGroupFilter(Group(g++ % kGroups));
    state.counters["rows"] = double(b.frame->Rows().size());
    b.frame->SetGroupFilter(u"");
}
BENCHMARK(GroupFilter100k)->Unit(benchmark::kMillisecond);

void PaintVisibleRows(benchmark::State& state) {
    Big& b = B();
    b.frame->SetGroupFilter(u"");
    // The pixmap matches the viewport, so one render paints only the visible rows.
    QPixmap pm(b.frame->grid->viewport()->size());
    for (auto _ : state) b.frame->grid->viewport()->render(&pm);
}
BENCHMARK(PaintVisibleRows)->Unit(benchmark::kMillisecond);

// 1,000 checked rows of one kind, the comment of one edited and answered Yes.
void BatchEdit1000(benchmark::State& state) {
    Big& b = B();
    b.frame->SetGroupFilter(u"");
    b.frame->actDictBatMode->setChecked(true);
    const auto& rows = b.frame->Rows();
    int edited = -1, checked = 0;
    // System variables are skipped; the first checked row is the one edited.
    for (size_t i = 0; i < rows.size() && checked < 1000; ++i) {
        if (b.dict->IsSystemVar(rows[i].Var)) continue;
        rows[i].Var->Checked = true;
        if (edited < 0) edited = int(i);
        ++checked;
    }
    int n = 0;
    for (auto _ : state)
        if (!b.frame->StoreEdit(edited, dcComment, nd::FromUtf8("batch" + std::to_string(n++))))
            state.SkipWithError("the edit was refused");
    b.frame->actDictBatMode->setChecked(false);
}
BENCHMARK(BatchEdit1000)->Unit(benchmark::kMillisecond);

void DeleteChecked1000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Big& b = B();
        b.frame->SetGroupFilter(u"");
        b.frame->actDictBatMode->setChecked(true);
        const auto& rows = b.frame->Rows();
        // Every 50th row up to index 49,950, which needs at least 49,951 rows.
        for (size_t i = 0; i < 1000; ++i) rows[i * 50].Var->Checked = true;
        state.ResumeTiming();
        b.frame->actDictDelChecked->trigger();
        state.PauseTiming();
        // Put the deleted back so that every round starts from 100,000.
        while (b.dict->GetCount() < kVars) {
            auto v = std::make_unique<nd::DictVar>();
            v->Name = nd::FromUtf8("Re" + std::to_string(b.dict->GetCount()));
            v->Type = nd::VarKind::Int;
            b.dict->Append(std::move(v));
        }
        b.frame->actDictBatMode->setChecked(false);
        state.ResumeTiming();
    }
}
// Each round deletes and refills 1,000 variables, so three rounds are run.
BENCHMARK(DeleteChecked1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
