// The project compiler over a real project made from the installation's templates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include "nd/CNdRndRect.h"
#include "nd/CompiledPicture.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/alarms/NltMgr.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectManagers.h"
#include "nd/files.h"
#include "nd/ndriver.h"
#include "nd/picedit/PicUI.h"
#include "nd/process/VarFileLayout.h"
#include "nd/runtime/NltMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace {

namespace fs = std::filesystem;
using namespace nd;
using nd::compile::CompileContext;
using nd::compile::ScheduleResult;

// Counts messages whose text contains the given piece. With level left at -1 any level counts,
// otherwise only that level. Callers expect exactly one match, so a duplicated message fails a
// check as surely as a missing one.
int CountMsgs(const script::TCompileMgr& m, const UString& text, int level = -1) {
    int n = 0;
    for (const auto& x : m.Messages())
        if (x.Text.find(text) != UString::npos && (level < 0 || x.Level == level)) ++n;
    return n;
}

// A new project from the templates, opened with the windowless managers.
class CompileProject : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. The application folder must be set and the
    // windowless managers installed before any SetUp copies templates or opens a project.
    static void SetUpTestSuite() {
        shell::SetAppDir(ND_BIN_DIR);
        compile::InstallProjectManagers();
    }
    // The project the folder starts from: the templates, or a copy of a kept project.
    virtual fs::path Source() const { return {}; }
    // A failed ASSERT here ends SetUp early and leaves ctx_ unfilled, which is why the IO fixture
    // checks HasFatalFailure. The hooks make the compile see no running runtime and add each wait
    // to slept_ instead of sleeping, so retry delays cost no time and can be counted.
    void SetUp() override {
        // Each test gets its own folder, such as ND_TEST_DIR/compile_IdsRunAcrossPictures. A
        // parameterised test's name holds a slash, so its folder nests one level deeper. Clearing
        // it first removes whatever an aborted earlier run left behind.
        dir_ = fs::path(ND_TEST_DIR) / ("compile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An empty Source means the templates; otherwise the kept project is copied into the fresh
        // folder.
        if (Source().empty()) ASSERT_TRUE(shell::CopyPrjTemplates(ND_BIN_DIR, dir_.string()));
        else fs::copy(Source(), dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ASSERT_TRUE(shell::OpenProject((dir_ / "Project.ndeprj").string()));
        // The sources come from the open project, so tests that add variables, IO items or
        // pictures through ctx_.src change what the compile sees.
        ctx_.src = compile::SourcesOf(*shell::CurPrj);
        ctx_.hooks.runtimeRunning = [] { return false; };
        ctx_.hooks.sleepMs = [this](int ms) { slept_ += ms; };
    }
    // Discarding changes keeps the close from saving test edits. The project is closed before it
    // is deleted and the global is reset to null, so the next OpenProject starts with no current
    // project. Only after that is the folder removed.
    void TearDown() override {
        if (shell::CurPrj) {
            shell::CurPrj->DiscardChanges = true;
            shell::CloseProjectNow();
            delete std::exchange(shell::CurPrj, nullptr);
        }
        fs::remove_all(dir_);
    }
    // The compiler belongs to the current project, so this is valid only between SetUp and
    // TearDown. Its message list is what the checks read.
    script::TCompileMgr& Mgr() { return shell::CurPrj->Compiler(); }
    bool Run() { return compile::Compile(Mgr(), ctx_); }
    // The folder the compile writes and, as the driver cases show, removes again when the compile
    // fails.
    fs::path Out() const { return dir_ / "RunTime"; }

    fs::path dir_;
    CompileContext ctx_;
    // Sum of every wait asked of sleepMs during the test.
    int slept_ = 0;
};

// On the untouched template project every listed runtime file must exist. The picture index must
// be 16 bytes long and start with the 8 bytes of "BMIDX10" including its terminating zero, and the
// picture library file must be empty.
TEST_F(CompileProject, EmptyProjectWritesTheRuntimeFolder) {
    ASSERT_TRUE(Run());
    for (const char* f : {"PrjDevice.xml", "VarIO.dat", "LinearTable.dat", "Alarm.dat", "AlmGroup.dat", "AppScript.dat",
                          "VarLogs.dat", "users.dat", "Project.ndeprj", "BmpIndex.dat", "BmpLib.dat", "VarDB.dat"})
        EXPECT_TRUE(fs::exists(Out() / f)) << f;
    std::vector<uint8_t> idx;
    ASSERT_TRUE(ReadWholeFile((Out() / "BmpIndex.dat").string(), idx));
    ASSERT_EQ(idx.size(), 16u);
    EXPECT_EQ(std::memcmp(idx.data(), "BMIDX10", 8), 0);
    EXPECT_EQ(fs::file_size(Out() / "BmpLib.dat"), 0u);
    EXPECT_TRUE(fs::is_directory(dir_ / "RunTimeData"));
    // Exactly one success message at system level, so a second summary would fail the test as
    // well.
    EXPECT_EQ(CountMsgs(Mgr(), u"编译成功！", script::clSystem), 1);
}

// What the neighbours do, and what the driver must make of it.
struct DriverCase {
    const char* name;
    // Installs the case's hooks over the defaults that SetUp put in ctx_.
    std::function<void(compile::CompileHooks&)> setUp;
    bool ok;
    // Whether the RunTime folder must still exist after the run.
    bool folderKept;
    const char16_t* expected;  // a message that must be there
    // Level the expected message must carry; CountMsgs must find exactly one match.
    int expectedLevel;
};

class CompileDriver : public CompileProject, public ::testing::WithParamInterface<DriverCase> {};

// Adds one message at the given level to the manager, the way a step reports a warning or error,
// so the driver's counts and final summary include it.
void PostFrom(script::TCompileMgr& m, int level) {
    script::TCompileMsg msg;
    msg.Level = level;
    msg.Text = u"fake";
    m.AddMsg(msg);
}

// A warning leaves the compile successful and keeps the folder. An error fails the compile and
// deletes the folder, yet the later language-extraction step still reports. A step throwing a
// std::exception is named in a fatal message together with what(). A thrown non-exception value
// still lets later steps such as the user manager run. An unreadable schedule is an error, and the
// clock case checks the elapsed-time text.
const DriverCase kDriverCases[] = {
    {"WarningKeepsTheFolder", [](auto& h) { h.buildVarRefTree = [](auto& m) { PostFrom(m, script::clWarning); }; },
     true, true, u"总计0个错误, 1个警告", script::clSystem},
    {"ErrorDeletesTheFolderAfterEveryStep",
     [](auto& h) { h.buildVarRefTree = [](auto& m) { PostFrom(m, script::clError); }; }, false, false,
     u"多语言提取完毕", script::clInfo},
    {"ThrowingStepIsNamedAndTheRestRuns",
     [](auto& h) { h.compileSchedule = [](const std::string&) -> ScheduleResult { throw std::runtime_error("boom"); }; },
     false, false, u"编译步骤[排程]发生异常: boom", script::clFatal},
    {"ThrowingStepLetsLaterStepsRun",
     [](auto& h) { h.compileSchedule = [](const std::string&) -> ScheduleResult { throw 7; }; }, false, false,
     u"用户管理器编译完成", script::clInfo},
    {"UnreadableScheduleIsAnError",
     [](auto& h) { h.compileSchedule = [](const std::string&) { return ScheduleResult{ScheduleResult::Unreadable, {}}; }; },
     false, false, u"排程文件无法读取", script::clError},
    {"ElapsedTimeOnTheClock",
     [](auto& h) {
         // std::exchange hands back the old value and stores 65200, so the first read gives 0 and
         // every later read 65200. That is an elapsed 65200 ms, shown as 01分06秒. The shared_ptr
         // makes every copy of the std::function read and write the same counter.
         auto t = std::make_shared<int64_t>(0);
         h.clockMs = [t] { return std::exchange(*t, 65200); };
     },
     true, true, u"耗时01分06秒", script::clSystem},
};

// The case's hooks are applied after SetUp, so they replace its defaults. Whatever the case,
// exactly one final success or failure message at system level must appear.
TEST_P(CompileDriver, Outcome) {
    const DriverCase& c = GetParam();
    c.setUp(ctx_.hooks);
    EXPECT_EQ(Run(), c.ok);
    EXPECT_EQ(fs::exists(Out()), c.folderKept);
    EXPECT_EQ(CountMsgs(Mgr(), c.expected, c.expectedLevel), 1) << ToUtf8(c.expected);
    EXPECT_EQ(CountMsgs(Mgr(), c.ok ? u"编译成功！" : u"编译失败！", script::clSystem), 1);
}

// Each case's name becomes the test-name suffix, so names must be unique and made only of letters,
// digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Cases, CompileDriver, ::testing::ValuesIn(kDriverCases),
                         [](const auto& i) { return std::string(i.param.name); });

// With the runtime reported as running, the compile only passes the checked text to showInfo. It
// returns false, posts no message and creates no RunTime folder.
TEST_F(CompileProject, RunningRuntimeGivesTheBoxOnly) {
    UString shown;
    ctx_.hooks.runtimeRunning = [] { return true; };
    ctx_.hooks.showInfo = [&](const UString& t) { shown = t; };
    EXPECT_FALSE(Run());
    EXPECT_NE(shown.find(u"请检查运行系统是否已经关闭"), UString::npos);
    EXPECT_TRUE(Mgr().Messages().empty());
    EXPECT_FALSE(fs::exists(Out()));
}

// The delete hook always fails, so the compile gives up after three attempts with 400 ms of waits
// in total. It then posts one fatal message about the output files and the failure summary.
TEST_F(CompileProject, UndeletableFolderFailsAfterThreeTries) {
    int tries = 0;
    // The comma operator counts the attempt and then yields false.
    ctx_.hooks.deleteDirectory = [&](const std::string&, const std::string&) { return ++tries, false; };
    EXPECT_FALSE(Run());
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(slept_, 400);
    EXPECT_EQ(CountMsgs(Mgr(), u"无法生成编译输出文件", script::clFatal), 1);
    EXPECT_EQ(CountMsgs(Mgr(), u"编译失败！", script::clSystem), 1);
}

// A three-byte schedule file sits in the project folder. For each result kind the test checks
// whether the file is copied to RunTime, how many error lines carry the schedule owner and whether
// the editor hook fires. A Failed result's text holds two CRLF-separated lines and must give two
// messages. The per-row counts rely on each Run starting from an empty message list.
TEST_F(CompileProject, ScheduleResultsAndTheCopy) {
    ASSERT_TRUE(WriteWholeFile((dir_ / "AppSchedule.schd").string(), {1, 2, 3}));
    struct Row {
        ScheduleResult result;
        bool copied;
        int errorLines;
        bool editorShown;
    };
    const Row rows[] = {
        {{ScheduleResult::Compiled, {}}, true, 0, false},
        {{ScheduleResult::Failed, u"第1项: 找不到脚本A\r\n第2项: 找不到脚本B"}, false, 2, true},
        {{ScheduleResult::Unreadable, {}}, false, 0, false},
        {{ScheduleResult::NotAvailable, {}}, false, 0, false},
    };
    for (const Row& r : rows) {
        bool shown = false;
        ctx_.hooks.compileSchedule = [&](const std::string& prj) {
            // The project folder reaches the hook with a trailing separator.
            EXPECT_EQ(prj, dir_.string() + "/");
            return r.result;
        };
        ctx_.hooks.showScheduleErrors = [&] { shown = true; };
        // Keeps the folder whatever the schedule did, to look at the copy.
        ctx_.hooks.deleteDirectory = [](const std::string& f, const std::string&) {
            // A missing folder counts as deleted; an existing one is removed and reported as
            // deleted.
            return !fs::exists(f) || (fs::remove_all(f), true);
        };
        Run();
        // The kind is printed as a number so a failure shows which row it was.
        EXPECT_EQ(fs::exists(Out() / "AppSchedule.schd"), r.copied) << int(r.result.kind);
        int lines = 0;
        for (const auto& m : Mgr().Messages()) lines += m.Owner == u"排程错误信息" && m.Level == script::clError;
        EXPECT_EQ(lines, r.errorLines);
        EXPECT_EQ(shown, r.editorShown);
    }
}

// A compiled file that cannot be written is an error of its step, not a silent success.
TEST_F(CompileProject, FilesThatCannotBeWrittenAreErrors) {
    // users.dat and Project.ndeprj are blocked in turn. The .unused entry blocks nothing, so its
    // run must succeed with no write error.
    for (const char* name : {"users.dat", "Project.ndeprj", "VarLogs.dat.unused"}) {
        const bool blocked = std::string(name).find(".unused") == std::string::npos;
        // The schedule step runs before both: a folder in the file's place blocks the write.
        ctx_.hooks.compileSchedule = [&](const std::string& prj) {
            // The blocking folder gets a child folder x, so it is not empty. The path is RunTime
            // under the project folder the hook receives.
            if (blocked) fs::create_directories(fs::path(prj) / "RunTime" / name / "x");
            return ScheduleResult{};
        };
        const bool ok = Run();
        EXPECT_EQ(ok, !blocked) << name;
        int failed = 0;
        // Only an error-level message that names this file counts as the write failure.
        for (const auto& m : Mgr().Messages())
            failed += m.Level == script::clError && m.Text.find(u"写入文件失败") != UString::npos &&
                      m.Text.find(FromUtf8(name)) != UString::npos;
        EXPECT_EQ(failed, blocked ? 1 : 0) << name;
        // When users.dat cannot be written, the user manager must not report that it finished.
        if (std::string(name) == "users.dat") {
            EXPECT_EQ(CountMsgs(Mgr(), u"用户管理器编译完成"), 0);
        }
    }
}

// The text shows whole seconds plus one, as minutes and seconds. 65200 ms gives 65 + 1 = 66 s,
// shown as 01分06秒; 58999 gives 58 + 1 = 59 s; 59000 gives 60 s, shown as 01分00秒. Both 0 and -5
// give 00分01秒.
TEST(CompileTime, MinutesAndSecondsWithOneAdded) {
    const std::pair<int64_t, const char16_t*> rows[] = {
        {0, u"00分01秒"}, {65200, u"01分06秒"}, {58999, u"00分59秒"}, {59000, u"01分00秒"}, {-5, u"00分01秒"}};
    for (auto [ms, text] : rows) EXPECT_EQ(compile::FormatCompileTime(ms), text) << ms;
}

// The IO step over a port on the simulated PLC.
class CompileIO : public CompileProject {
protected:
    // Adds three Int variables a, b and c, and one port on the protocol found by its driver name,
    // with a single device that the IO items point at.
    void SetUp() override {
        CompileProject::SetUp();
        // The base SetUp may have stopped on a failed assertion, leaving ctx_ without sources to
        // use.
        if (HasFatalFailure()) return;
        TDictMgr& dict = *ctx_.src.dict;
        for (const char16_t* n : {u"a", u"b", u"c"}) {
            auto v = std::make_unique<DictVar>();
            v->Type = VarKind::Int;
            v->Name = n;
            dict.Append(std::move(v));
        }
        prot_ = ProtocolMgr.FindByDrvName(u"VodAVO");
        // A fatal failure here keeps the test body from running.
        ASSERT_NE(prot_, nullptr);
        auto port = std::make_unique<TDevicePort>();
        port->SetProtocol(prot_);
        port->Name = u"Plc";
        port->Devices.push_back(std::make_unique<TDeviceItem>(port.get()));
        port->Devices.back()->Name = u"Plc1";
        ctx_.src.devices->Ports.push_back(std::move(port));
    }
    // Adds an IO item for var on the single device, in range 4 at addr, as a 16-bit integer with
    // RW 3 and Freq 500. It returns the stored item so a test can change fields after the item is
    // already in the list.
    DictIOCfg& Add(const char16_t* var, uint32_t addr) {
        auto i = std::make_unique<DictIOCfg>();
        i->Device = ctx_.src.devices->Ports[0]->Devices[0].get();
        i->RType = 4;
        i->Range = prot_->FindRangeByID(4);
        i->Addr = addr;
        i->DType = ND_INT16;
        i->RW = 3;
        i->Freq = 500;
        i->VarName = var;
        return *ctx_.src.io->Append(std::move(i));
    }
    // Owned by ProtocolMgr, not by the fixture.
    const TProtocol* prot_ = nullptr;
};

// Items a, b and c on one address of an addressed area, b with a register name left over
// from a named area: all three share the register, though no two neighbours in the list's
// order look alike to a check of every field.
TEST_F(CompileIO, ARegisterIsTheFieldsItsAreaUses) {
    // Three items on one register must give two reports, one for each item after the first.
    Add(u"a", 1);
    Add(u"b", 1).RegName = u"D100";
    Add(u"c", 1);
    compile::CompileIOVars(Mgr(), ctx_);
    EXPECT_EQ(CountMsgs(Mgr(), u"IO地址重复", script::clError), 2);
}

// c is appended at address 3 and then moved to 1, so the list is no longer in order and the
// duplicate sits two places from a. It must still be reported once, and the dictionary step must
// fail.
TEST_F(CompileIO, EveryDuplicateAddressIsReportedNotOnlyNeighbours) {
    Add(u"a", 1);
    Add(u"b", 2);
    // An edit after the list was put in order: c now shares a's address two places on.
    Add(u"c", 3).Addr = 1;
    compile::CompileIOVars(Mgr(), ctx_);
    EXPECT_EQ(CountMsgs(Mgr(), u"IO地址重复", script::clError), 1);
    EXPECT_EQ(CountMsgs(Mgr(), u"数据词典管理器编译失败", script::clError), 1);
}

// The table is named Curve and the item asks for CURVE, so the lookup must ignore case as the
// table list does. The step must succeed and write VarIO.dat.
TEST_F(CompileIO, TableNamesMatchWithTheTablesCollation) {
    auto t = std::make_unique<alarms::TNonLinerTable>();
    t->Name = u"Curve";
    t->isBidir = true;
    t->Points = {{0, 0}, {10, 100}};
    ASSERT_TRUE(ctx_.src.nlt->Add(std::move(t)));
    DictIOCfg& i = Add(u"a", 1);
    i.Conv = 2;
    i.NltName = u"CURVE";
    // Created in the test, so the step writes into an existing folder.
    Mgr().Options().OutputDir = FromUtf8(Out().string());
    fs::create_directories(Out());
    EXPECT_TRUE(compile::CompileIOVars(Mgr(), ctx_));
    std::vector<uint8_t> dat;
    ASSERT_TRUE(ReadWholeFile((Out() / "VarIO.dat").string(), dat));
    ASSERT_GE(dat.size(), 128u);
    IOCfgRecord r;
    // The record is copied out of the byte buffer rather than read in place, which avoids any
    // alignment demand. It starts at byte 64, and the size check above requires at least 128
    // bytes.
    std::memcpy(&r, dat.data() + 64, sizeof r);
    EXPECT_EQ(r.conv, 100);
}

// OneWay is not bidirectional. Item a names a missing table, b reaches OneWay through a lower-case
// name but is read-write, and c is read-only. Exactly one message for the missing table and one
// for the one-way link are expected, so c must pass.
TEST_F(CompileIO, TableChecks) {
    auto t = std::make_unique<alarms::TNonLinerTable>();
    t->Name = u"OneWay";
    t->Points = {{0, 0}, {10, 100}};
    ASSERT_TRUE(ctx_.src.nlt->Add(std::move(t)));
    DictIOCfg& a = Add(u"a", 1);
    a.Conv = 2, a.NltName = u"Missing";
    DictIOCfg& b = Add(u"b", 2);
    b.Conv = 2, b.NltName = u"oneway";  // read and write
    DictIOCfg& c = Add(u"c", 3);
    c.Conv = 2, c.NltName = u"OneWay", c.RW = 1;  // read-only: sound
    compile::CompileIOVars(Mgr(), ctx_);
    EXPECT_EQ(CountMsgs(Mgr(), u"找不到关联的非线性表:Missing", script::clError), 1);
    EXPECT_EQ(CountMsgs(Mgr(), u"只有只读变量才能关联单向转换的非线性表", script::clError), 1);
}

// Pictures: compiled ids across pictures, the cycle script without a period, and a picture
// that could not be read.
class CompilePictures : public CompileProject {
protected:
    // Adds a picture holding the given number of rounded rectangles. The reference is taken before
    // the unique_ptr moves into the list and stays valid because the list then owns that same
    // object.
    picedit::TPicUI& AddPic(const char16_t* name, int elements) {
        auto p = std::make_unique<picedit::TPicUI>(*ctx_.src.pictures, name);
        for (int i = 0; i < elements; ++i) p->GetPicture().AddObject(new CNdRndRect(0, 0, 10.5, 3.49));
        picedit::TPicUI& ref = *p;
        ctx_.src.pictures->Add(std::move(p));
        return ref;
    }
};

// P1 has two elements, P2 none and P3 three. The compiled ids must run 1 to 5 across the pictures
// in order, with the empty picture taking no id, and every picture must write its .frm file.
TEST_F(CompilePictures, IdsRunAcrossPictures) {
    picedit::TPicUI& p1 = AddPic(u"P1", 2);
    AddPic(u"P2", 0);
    picedit::TPicUI& p3 = AddPic(u"P3", 3);
    EXPECT_TRUE(Run());
    std::vector<int32_t> ids;
    for (auto* p : {&p1, &p3})
        for (CNdControl* c : p->GetPicture().Objects()) ids.push_back(c->CID);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    for (const char* f : {"P1.frm", "P2.frm", "P3.frm"}) EXPECT_TRUE(fs::exists(Out() / f)) << f;
}

// A cycle script with Interval 0 gives one warning owned by the picture with Sub 3, the number
// also used for cycle-script errors. The compiled file is read back to check that the script was
// left out.
TEST_F(CompilePictures, CycleScriptWithoutPeriodIsDroppedWithAWarning) {
    picedit::TPicUI& p = AddPic(u"Cyc", 0);
    p.SCycle.SetExpression(u"$Second = 1;");
    p.Interval = 0;
    EXPECT_TRUE(Run());
    int warnings = 0;
    for (const auto& m : Mgr().Messages()) warnings += m.Level == script::clWarning && m.Owner == u"Cyc" && m.Sub == 3;
    EXPECT_EQ(warnings, 1);
    CNdPicDoc back;
    ASSERT_TRUE(LoadDocRunFile(back, FromUtf8((Out() / "Cyc.frm").string())));
    EXPECT_TRUE(back.SCycle.GetExpression().empty());
    EXPECT_EQ(p.SCycle.GetExpression(), u"$Second = 1;");  // the engineer's picture keeps it
}

// The demo project kept in the repository, compiled and read back as the runtime reads it.
class CompileDemoProject : public CompileProject {
protected:
    // The kept project is copied into the test folder, so the compile never writes into the
    // repository.
    fs::path Source() const override { return fs::path(ND_SOURCE_DIR) / "runtime/shell/demo/project"; }
    // EXPECT rather than ASSERT: a missing file fails the test but returns an empty buffer, and
    // the later checks still run.
    std::vector<uint8_t> Read(const char* name) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(ReadWholeFile((Out() / name).string(), b)) << name;
        return b;
    }
};

// Each output is parsed with the runtime's own readers, a return of 0 meaning success. TankLevel
// must be in the variable image with a comment id. Four IO records must exist, one pointing at
// TankLevel's index. The table file must hold one table, and the remaining files must not be
// empty.
TEST_F(CompileDemoProject, CompilesAndTheRuntimeReadsEveryFile) {
    ASSERT_TRUE(Run());
    EXPECT_EQ(Mgr().ErrorCount(), 0);

    const std::vector<uint8_t> db = Read("VarDB.dat");
    rt::VarDbImage image;
    ASSERT_EQ(rt::ParseVarDb(db.data(), db.size(), image), 0);
    int tank = -1;
    for (size_t i = 0; i < image.records.size(); ++i)
        if (image.records[i].name == u"TankLevel") tank = int(i);
    ASSERT_GE(tank, 0);
    // Comments get their ids from the language table.
    EXPECT_NE(image.records[size_t(tank)].commentId, 0u);

    const std::vector<uint8_t> io = Read("VarIO.dat");
    std::vector<rt::VarIORecord> ios;
    ASSERT_EQ(rt::ParseVarIO(io.data(), io.size(), ios), 0);
    ASSERT_EQ(ios.size(), 4u);
    bool linked = false;
    for (const auto& r : ios) linked |= r.varIndex == tank;
    EXPECT_TRUE(linked);

    const std::vector<uint8_t> nlt = Read("LinearTable.dat");
    rt::CNltMgr tables;
    tables.LoadBytes(nlt.data(), nlt.size());
    ASSERT_EQ(tables.Count(), 1u);
    EXPECT_EQ(tables.RawToEng(100, 1000), 40.0);

    for (const char* f : {"PrjDevice.xml", "AppScript.dat", "MultiLang.dat", "Project.ndeprj", "users.dat"})
        EXPECT_FALSE(Read(f).empty()) << f;
}

// The three picture scripts each have a syntax error. Each must give exactly one error in the
// pictures category owned by the picture: Sub 1 for open, 2 for close and 3 for cycle. The compile
// must fail.
TEST_F(CompilePictures, PictureScriptErrorsCarryTheirNumber) {
    picedit::TPicUI& p = AddPic(u"Scr", 0);
    p.SOpen.SetExpression(u"a = ;");
    p.SClose.SetExpression(u"b = ;");
    p.SCycle.SetExpression(u"c = ;");
    EXPECT_FALSE(Run());
    const std::pair<uint16_t, const char16_t*> rows[] = {
        {1, u"画面启动脚本出错"}, {2, u"画面停止脚本出错"}, {3, u"画面持续执行脚本出错"}};
    for (auto [sub, text] : rows) {
        int n = 0;
        for (const auto& m : Mgr().Messages())
            n += m.Level == script::clError && m.Owner == u"Scr" && m.Sub == sub && m.Text == text &&
                 m.Category == script::ccPictures;
        EXPECT_EQ(n, 1) << sub;
    }
}

// Bytes that are not a picture are written over the picture's file, and reloading marks the
// picture unreadable. The compile must fail with one error and leave the file byte for byte as it
// was.
TEST_F(CompilePictures, UnreadablePictureIsNeverWrittenOver) {
    picedit::TPicUI& p = AddPic(u"Bad", 0);
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    ASSERT_TRUE(WriteWholeFile(p.GetFileName(), garbage));
    p.Load();
    ASSERT_TRUE(p.Unreadable());
    EXPECT_FALSE(Run());
    EXPECT_EQ(CountMsgs(Mgr(), u"画面文件无法读取", script::clError), 1);
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(p.GetFileName(), after));
    EXPECT_EQ(after, garbage);
}

}  // namespace
