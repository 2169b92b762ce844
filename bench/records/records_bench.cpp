/*
 * Benchmarks compiling a recipe of 1,000 variables × 100 items, filling and executing the recipe
 * editor, and pasting a 100 × 100 block into it. It also times reading 1,000 users from a
 * scrambled container, hashing and verifying a password, and saving 200 variable logs. BigRecipe
 * builds a dictionary and the matching table, and each recipe benchmark creates its own.
 * Benchmarks that build editor widgets call App() first so that a QApplication exists on the
 * offscreen platform.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include "RecpForms.h"
#include "nd/DictMgr.h"
#include "nd/ScrambledDataFile.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/crypto/password.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

using namespace nd;
using namespace nd::alarms;

namespace {

// kVars is the number of table rows after the header, and kItems the number of item columns after
// the two leading columns.
constexpr int kVars = 1000, kItems = 100;

// argc and argv are static because QApplication needs them for its whole life. qputenv replaces
// any platform already set. The application is created once and never deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "records_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Variables of every non-text kind in turn, and a table of them.
struct BigRecipe {
    // The table is 1001 × 102. Row 0 holds the headers, column 0 the variable names, and column 1
    // is left empty in data rows. Item headers start at 1, so column 2 is item 1.
    BigRecipe() : dict(DictContext{}) {
        table.SetSize(kVars + 1, kItems + 2);
        table.Cell(0, 0) = kRecpVarHeader, table.Cell(0, 1) = kRecpTypeHeader;
        for (int c = 2; c < kItems + 2; ++c) table.Cell(0, c) = u"配方项" + IntToText(c - 1);
        for (int r = 1; r <= kVars; ++r) {
            auto v = std::make_unique<DictVar>();
            v->Name = u"Var" + IntToText(r);
            // Kinds cycle with r: r = 1 gives kind 2, and r = 4 gives kind 1. Disc cells get "1",
            // Str cells get text, and the others get their column number, so column 2 holds "2".
            v->Type = VarKind(1 + r % 4);
            v->Max = 1000, v->FMax = 1000;
            table.Cell(r, 0) = v->Name;
            for (int c = 2; c < kItems + 2; ++c)
                table.Cell(r, c) = v->Type == VarKind::Disc ? u"1" : v->Type == VarKind::Str ? u"文本" : IntToText(c);
            dict.Append(std::move(v));
        }
    }
    TDictMgr dict;
    TStrGrid table;
};

void BM_RecipeCompile(benchmark::State& state) {
    BigRecipe big;
    test::TempDir dir("nd_records_bench");
    // The path needs the trailing separator added here.
    TRecpMgr mgr(dir.Path() + "/");
    mgr.SetDictionary(&big.dict);
    mgr.Append(u"Big");
    // The CSV is written once, so every iteration compiles the same file.
    TRecpMgr::WriteCsv(mgr.CsvPath(u"Big"), big.table);
    for (auto _ : state) benchmark::DoNotOptimize(mgr.Compile());
}
BENCHMARK(BM_RecipeCompile)->Unit(benchmark::kMillisecond);

void BM_RecipeEditorOpen(benchmark::State& state) {
    App();
    BigRecipe big;
    forms::TfrmRecpEditor editor(nullptr);
    // Each pass refills the same editor from the same table.
    for (auto _ : state) editor.SetTable(big.table);
}
BENCHMARK(BM_RecipeEditorOpen)->Unit(benchmark::kMillisecond);

// The whole opening an engineer waits for: the CSV read, the grid filled, the types refreshed
// and the dialog painted once (goal 500 ms).
void BM_RecipeEditorExecute(benchmark::State& state) {
    App();
    BigRecipe big;
    test::TempDir dir("nd_records_bench");
    TRecpMgr mgr(dir.Path() + "/");
    mgr.SetDictionary(&big.dict);
    TRecpFile* recipe = mgr.Append(u"Big");
    TRecpMgr::WriteCsv(mgr.CsvPath(u"Big"), big.table);
    forms::TfrmRecpEditor editor(nullptr);
    for (auto _ : state) {
        // The zero-delay timer fires from the event loop after Execute starts. It grabs the
        // painted dialog and closes it, ending that pass. A false return marks an error.
        QTimer::singleShot(0, &editor, [&editor] {
            benchmark::DoNotOptimize(editor.grab());
            editor.close();
        });
        if (!editor.Execute(mgr, recipe)) state.SkipWithError("the recipe did not open");
    }
}
BENCHMARK(BM_RecipeEditorExecute)->Unit(benchmark::kMillisecond);

void BM_PasteNormalise(benchmark::State& state) {
    App();
    BigRecipe big;
    forms::TfrmRecpEditor editor(nullptr);
    editor.SetTable(big.table);
    QString text;
    // The block has 100 rows of 100 tab-separated values r × c, each row ended by a newline; row
    // 3, column 4 holds 12.
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c) text += (c ? "\t" : "") + QString::number(r * c);
        text += "\n";
    }
    for (auto _ : state) {
        // The current cell is reset to the first data row and first item column, so each paste
        // covers the same cells.
        editor.sg1->setCurrentCell(1, 2);
        editor.PasteText(text);
    }
}
BENCHMARK(BM_PasteNormalise)->Unit(benchmark::kMillisecond);

void BM_UsersRead(benchmark::State& state) {
    // The 1000 users added to the defaults share one hash, computed once, and the first group.
    // Their names start at 用户10.
    TUserGrpUIMgr m;
    m.AdminPassword = [] { return UString(u"802957"); };
    m.CreateDefaults();
    const UString hash = crypto::HashPassword(u"pw");
    for (int i = 0; i < 1000; ++i) {
        auto u = std::make_unique<TNdUser>();
        u->Name = u"用户" + IntToText(i + 10);
        u->Password = hash;
        u->Groups.push_back(m.Groups()[0].get());
        m.AppendUser(std::move(u));
    }
    // The users are serialised and scrambled once. Each pass reads them into a fresh manager and
    // then rebuilds group membership.
    const std::vector<uint8_t> file = ScrambleContainer(m.PayloadBytes(), 1);
    for (auto _ : state) {
        TUserGrpUIMgr r;
        benchmark::DoNotOptimize(r.ReadBytes(file));
        r.RebuildGroupMembers();
    }
}
BENCHMARK(BM_UsersRead)->Unit(benchmark::kMillisecond);

void BM_PasswordSet(benchmark::State& state) {
    // Measures hashing alone, with no store or lookup around it.
    for (auto _ : state) benchmark::DoNotOptimize(crypto::HashPassword(u"802957"));
}
BENCHMARK(BM_PasswordSet)->Unit(benchmark::kMillisecond);

void BM_PasswordCheck(benchmark::State& state) {
    const UString stored = crypto::HashPassword(u"802957");
    // The stored hash is made before the loop, so only verification of the matching password is
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(crypto::VerifyPassword(stored, u"802957"));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

void BM_VarLogSave(benchmark::State& state) {
    test::TempDir dir("nd_records_bench");
    TVarLogMgr m(dir.Path() + "/");
    // There are 200 logs, the odd-numbered ones change logs, each with 100 variables at dead band
    // 0.5: 20,000 entries for every Save.
    for (int i = 0; i < 200; ++i) {
        auto r = std::make_unique<CNdLogVar>();
        r->Name = u"记录" + IntToText(i);
        r->isChangeLog = i % 2;
        for (int v = 0; v < 100; ++v) r->Vars.push_back(u"Var" + IntToText(v)), r->DeadBands.push_back(0.5);
        m.Append(std::move(r));
    }
    for (auto _ : state) benchmark::DoNotOptimize(m.Save());
}
BENCHMARK(BM_VarLogSave)->Unit(benchmark::kMillisecond);

}  // namespace
