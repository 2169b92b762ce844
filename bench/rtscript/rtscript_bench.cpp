// The script engine's costs beside Lua 5.4 doing the same work: one expression over three
// process variables, a loop body over them, and compiling many link expressions.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "bench_dictionary.h"
#include "nd/numtext.h"
#include "nd/process/RealDB.h"
#include "nd/process/Script.h"

namespace {

using namespace nd::rt;

// 17 system variables and V17.. as integers; A, B, C, X, Y are V20..V24.
struct Engine {
    bench::Dictionary dict{1000, 0};
    CRealDB db;
    Engine() {
        db.SetProjectDir(dict.Path());
        db.LoadVarDB(0);
        // The script engine is pointed at this database, and its limits are set, through free
        // functions. The destructor undoes both calls, so each benchmark frees its compiled
        // scripts before its Engine goes out of scope.
        SetScriptEnv(&db, nullptr);
        SetScriptLimits({0, 0});
        // V20, V21 and V22 get 180, 40 and 90, matching Lua's a, b and c. The expression then
        // gives 180 × 1.5 + 40 / 2 − 90 = 270 + 20 − 90 = 200 in both engines.
        db.SetIntValue(20, 3, 180, 1);
        db.SetIntValue(21, 3, 40, 1);
        db.SetIntValue(22, 3, 90, 1);
    }
    ~Engine() {
        SetScriptLimits({});
        SetScriptEnv(nullptr, nullptr);
    }
};

struct Lua {
    // The state is created in the member initialiser, so it exists before the constructor body
    // opens the standard libraries into it.
    lua_State* L = luaL_newstate();
    Lua() {
        luaL_openlibs(L);
        lua_pushnumber(L, 180), lua_setglobal(L, "a");
        lua_pushnumber(L, 40), lua_setglobal(L, "b");
        lua_pushnumber(L, 90), lua_setglobal(L, "c");
        lua_pushnumber(L, 0), lua_setglobal(L, "x");
        lua_pushnumber(L, 0), lua_setglobal(L, "y");
    }
    ~Lua() { lua_close(L); }
    // A precompiled chunk left in the registry.
    int Load(const char* text) {
        // luaL_loadstring compiles the text without running it. luaL_ref pops the compiled
        // function into the registry and returns its reference, so the chunk is parsed only once.
        // A syntax error gives LUA_NOREF.
        if (luaL_loadstring(L, text) != LUA_OK) return LUA_NOREF;
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

constexpr char16_t kExpr[] = u"V20*1.5 + V21/2 - V22";

void BM_Expr_EvalExpr(benchmark::State& state) {
    Engine e;
    ScriptToken* t = CompileScript(kExpr);
    for (auto _ : state) {
        ScriptValue* v = EvalExpr(t);
        benchmark::DoNotOptimize(v);
        FreeScriptValue(v);
    }
    FreeScript(t);
}
BENCHMARK(BM_Expr_EvalExpr);

void BM_Expr_EvalExprInto(benchmark::State& state) {
    Engine e;
    ScriptToken* t = CompileScript(kExpr);
    ScriptValue v{};
    for (auto _ : state) {
        EvalExprInto(t, &v);
        benchmark::DoNotOptimize(v);
    }
    FreeScript(t);
}
BENCHMARK(BM_Expr_EvalExprInto);

void BM_Expr_Lua(benchmark::State& state) {
    Lua lua;
    const int chunk = lua.Load("return a*1.5 + b/2 - c");
    // Skipping with an error before the loop means Google Benchmark never enters the timed loop.
    if (chunk == LUA_NOREF) state.SkipWithError("Lua refused the chunk");
    for (auto _ : state) {
        // lua_pcall pops the function it calls, so the chunk is pushed again from the registry on
        // every iteration.
        lua_rawgeti(lua.L, LUA_REGISTRYINDEX, chunk);
        // The call takes no arguments and returns one result. The result is popped below, so the
        // stack stays the same size across iterations.
        if (lua_pcall(lua.L, 0, 1, 0) != LUA_OK) state.SkipWithError("Lua call failed");
        benchmark::DoNotOptimize(lua_tonumber(lua.L, -1));
        lua_pop(lua.L, 1);
    }
}
BENCHMARK(BM_Expr_Lua);

constexpr int kLoop = 1000;

void BM_Loop_Script(benchmark::State& state) {
    Engine e;
    const std::u16string text = u"long i = 0; while (i < " + nd::IntToText(kLoop) +
                                u") { V23 = V20*1.5 + V21/2 - V22; if (V23 > 100) { V24 = V24 + 1; } i = i + 1; }";
    ScriptToken* t = CompileScript(text.c_str());
    for (auto _ : state)
        if (RunScript(t, 1) != 0) state.SkipWithError("the loop was abandoned");
    // The database is read after timing. A zero here shows that no increment of V24 happened.
    if (e.db.GetIntAttr(24, 3) == 0) state.SkipWithError("the loop body never ran");
    // Counting one item per loop round makes the rate comparable with the two Lua loops, which
    // report the same way.
    state.SetItemsProcessed(state.iterations() * kLoop);
    FreeScript(t);
}
BENCHMARK(BM_Loop_Script)->Unit(benchmark::kMicrosecond);

// One precompiled Lua chunk of kLoop rounds per iteration: the text with kLoop between its parts.
void RunLuaLoop(benchmark::State& state, const char* head, const char* tail) {
    // For example, the head "for i = 1, " becomes "for i = 1, 1000 do ..." once the tail is
    // appended.
    std::string text = head;
    text += std::to_string(kLoop);
    text += tail;
    Lua lua;
    const int chunk = lua.Load(text.c_str());
    if (chunk == LUA_NOREF) state.SkipWithError("Lua refused the chunk");
    for (auto _ : state) {
        lua_rawgeti(lua.L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(lua.L, 0, 0, 0) != LUA_OK) state.SkipWithError("Lua call failed");
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_Loop_Lua(benchmark::State& state) {
    RunLuaLoop(state, "for i = 1, ", " do x = a*1.5 + b/2 - c; if x > 100 then y = y + 1 end end");
}
BENCHMARK(BM_Loop_Lua)->Unit(benchmark::kMicrosecond);

// The script loop's own shape: a while over a global counter.
void BM_Loop_LuaWhile(benchmark::State& state) {
    // Here i is a global, unlike the local control variable of a numeric for, so this matches the
    // script's while over its own counter.
    RunLuaLoop(state, "i = 0 while i < ", " do x = a*1.5 + b/2 - c if x > 100 then y = y + 1 end i = i + 1 end");
}
BENCHMARK(BM_Loop_LuaWhile)->Unit(benchmark::kMicrosecond);

void BM_Compile50kLinkExpressions(benchmark::State& state) {
    Engine e;
    std::vector<std::u16string> texts;
    for (int i = 0; i < 50000; ++i) {
        // Variable numbers run from 17 to 1016. For example, i = 1 gives the text "V18*1.5 + V24/2
        // - V30".
        const int a = 17 + i % 1000, b = 17 + (i * 7) % 1000, c = 17 + (i * 13) % 1000;
        texts.push_back(u"V" + nd::IntToText(a) + u"*1.5 + V" + nd::IntToText(b) + u"/2 - V" + nd::IntToText(c));
    }
    // The compiled pointers are kept so they can be freed with timing paused. Only the 50,000
    // compiles are measured.
    std::vector<ScriptToken*> compiled(texts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) compiled[i] = CompileScript(texts[i].c_str());
        state.PauseTiming();
        for (ScriptToken* t : compiled) FreeScript(t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Compile50kLinkExpressions)->Unit(benchmark::kMillisecond);

}  // namespace
