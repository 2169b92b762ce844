// Data logging groups read from VarLogs.dat as the editor's own writer compiles it, run
// against a loaded dictionary into the data-record store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "db_fixture.h"
#include "histdb_fixture.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/process/AppScriptStores.h"
#include "nd/process/DataRecDB.h"
#include "nd/process/FrameOperator.h"
#include "nd/process/HistorySteps.h"
#include "nd/process/ProcessStores.h"
#include "nd/process/LogGroup.h"
#include "nd/process/Script.h"
#include "rt_fixture.h"

namespace {

using namespace nd::rt;
using nd::UString;

// Builds one group record as the editor would hold it before compiling. VarNum is taken from the
// member list, so the count always matches Vars; DeadBands may be shorter or empty, and an empty
// condition leaves Ctrl without a compiled expression, as g[1] shows.
std::unique_ptr<nd::alarms::CNdLogVar> Group(UString name, int onChange, int seconds, std::vector<UString> vars,
                                     std::vector<double> bands = {}, UString condition = {}) {
    auto r = std::make_unique<nd::alarms::CNdLogVar>();
    r->Name = std::move(name);
    r->isChangeLog = onChange;
    r->LogInterval = seconds;
    r->Vars = std::move(vars);
    r->DeadBands = std::move(bands);
    r->VarNum = int32_t(r->Vars.size());
    r->Ctrl.SetExpression(condition);
    return r;
}

// Passes the database's change hook on to the groups together with the store. groups is set in
// SetUp, but store is set only by Load, so changes are forwarded only once a test has loaded its
// groups.
struct ToGroups : rtp::Hooks {
    CLogGroups* groups = nullptr;
    CDataRecDB* store = nullptr;
    void RecordOnChange(uint32_t link, double v) override { groups->RecordOnChange(link, v, *store); }
};

class LogGroups : public ::testing::Test, public histdb::Folders {
protected:
    rtp::Project p;
    std::unique_ptr<rtp::LoadedDb> l;
    std::string prj;
    ToGroups hooks;
    std::unique_ptr<CLogGroups> groups;
    std::unique_ptr<CDataRecDB> store;
    // Dictionary numbers of the five variables, looked up by name after the project loads.
    int T1 = 0, T2 = 0, Run = 0, Name = 0, Logged = 0;

    void SetUp() override {
        p.Real(u"T1", 10.0, 0, 100);
        p.Int(u"T2", 5, 0, 1000);
        p.Disc(u"Run", 1);
        p.Str(u"Name", u"x");
        // Only Logged carries kKeepLogEvents; the frame test writes to it and expects type-4
        // events.
        p.Real(u"Logged", 1.0, 0, 100, 0, kKeepLogEvents);
        prj = p.Write();
        l = std::make_unique<rtp::LoadedDb>(prj);
        ASSERT_EQ(l->Load(), 0);
        T1 = db().FindVarByName(u"T1"), T2 = db().FindVarByName(u"T2");
        Run = db().FindVarByName(u"Run"), Name = db().FindVarByName(u"Name");
        Logged = db().FindVarByName(u"Logged");
        SetScriptEnv(&db(), nullptr);
        Options("", "", "SaveToFile=\"1\"", "1");
        // The groups share the fixture's clock, so tests can move tick and ole and see due times
        // and record ages follow.
        groups = std::make_unique<CLogGroups>(db(), clock);
        hooks.groups = groups.get();
        db().SetHooks(&hooks);
    }
    void TearDown() override {
        db().SetHooks(nullptr);
        SetScriptEnv(nullptr, nullptr);
    }
    CRealDB& db() { return l->db; }
    // Compiles the groups with the editor's writer and loads them; the store opens after.
    void Load(std::vector<std::unique_ptr<nd::alarms::CNdLogVar>> list) {
        // Writes the compiled file into the project directory that LoadVarLogs then reads, so the
        // test goes through the same bytes the editor would produce.
        nd::alarms::TVarLogMgr m(prj);
        for (auto& g : list) m.Append(std::move(g));
        ASSERT_TRUE(m.WriteCompiled(prj + "VarLogs.dat"));
        ASSERT_EQ(groups->LoadVarLogs(prj), 0);
        // The store asks the groups for their count through this callback, so it must be built
        // after LoadVarLogs has filled them.
        store = std::make_unique<CDataRecDB>(Env(), [this] { return groups->GetDataGroupCount(); });
        hooks.store = store.get();
        ASSERT_EQ(store->Open(), 0);
        // Recording starts switched on; ChangesBeyondTheDeadBandAreRecorded turns it off for one
        // step to show nothing is queued.
        store->SetRecording(true);
    }
    std::string Stored() {
        // Closing writes out the queued rows before the CLI reads the file; ordering by AUTO_ID
        // returns them in the order they were queued.
        store->Close();
        return histdb::Cli(Data() + "nddatarec.db", "select VAR_ID, VAR_VALUE from TABVARREC order by AUTO_ID;");
    }
};

TEST_F(LogGroups, TheEditorsFileLoadsWithLinksAndUseFlags) {
    std::vector<std::unique_ptr<nd::alarms::CNdLogVar>> list;
    list.push_back(Group(u"快", 1, 30, {u"T1", u"Missing", u"Name", u"T2"}, {0.5, 1, 1, 2}, u"Run==1"));
    list.push_back(Group(u"慢", 0, 60, {u"T1", u"T2"}));
    list.push_back(Group(u"后", 1, 5, {u"T2"}, {0.25}));
    Load(std::move(list));
    const auto& g = groups->Groups();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].name, u"快");
    EXPECT_EQ(g[0].changeMode, 1);
    EXPECT_EQ(g[0].intervalMs, 30000);
    // An unknown member name becomes link 0 but keeps its slot, so later members and their dead
    // bands stay aligned by index.
    EXPECT_EQ(g[0].vars, (std::vector<uint16_t>{uint16_t(T1), 0, uint16_t(Name), uint16_t(T2)}));
    EXPECT_EQ(g[0].deadBands, (std::vector<double>{0.5, 1, 1, 2}));
    // The reference value starts at the member's current value, T1's initial 10.0.
    EXPECT_EQ(g[0].last[0], 10.0);
    EXPECT_TRUE(g[0].condition.Compiled());
    EXPECT_EQ(g[1].intervalMs, 60000);
    EXPECT_TRUE(g[1].deadBands.empty());
    EXPECT_FALSE(g[1].condition.Compiled());
    // A periodic group is first due one whole interval after loading, not at once.
    EXPECT_EQ(g[1].nextDue, clock.tick + 60000);
    // The expected link is group index times 65536 plus member index plus one; T1 is member 0 of
    // group 0, so the link is 1.
    EXPECT_EQ(db().Real(T1).dataRecLink, 0u * 65536 + 0 + 1);
    // T2 is member 3 of group 0, member 1 of group 1 and member 0 of group 2, so 2 * 65536 + 0 + 1
    // = 131073 wins.
    EXPECT_EQ(db().Int(T2).dataRecLink, 2u * 65536 + 0 + 1) << "the group loaded last links a shared member";
    // Run is in no member list, only in the condition "Run==1", yet it gets kUseDataRec too;
    // Missing has no entry to flag.
    for (int n : {T1, T2, Run, Name}) EXPECT_TRUE(db().Entry(n).useFlags & kUseDataRec) << n;
    EXPECT_EQ(groups->GetDataGroupCount(), 3);
}

TEST_F(LogGroups, ChangesBeyondTheDeadBandAreRecorded) {
    std::vector<std::unique_ptr<nd::alarms::CNdLogVar>> list;
    // The changes below are checked against the 0.5 band from T1's starting reference of 10.0.
    list.push_back(Group(u"G", 1, 30, {u"T1"}, {0.5}, u"Run==1"));
    Load(std::move(list));
    struct Step {
        int run, recording;
        double value;
        size_t queued;
        double reference;
    };
    // 10.3 and 10.4 differ from 10.0 by less than 0.5; 10.6 differs by 0.6 and is queued. The last
    // step differs from 11.5 by exactly 0.5 and is queued, so a change equal to the band counts.
    const Step steps[] = {
        {1, 1, 10.3, 0, 10.0}, {1, 1, 10.4, 0, 10.0}, {1, 1, 10.6, 1, 10.6},  // 10.6 is the new reference
        {1, 1, 10.2, 1, 10.6},
        {0, 1, 11.5, 1, 11.5},  // condition 0: nothing recorded, the reference still moves
        {1, 0, 13.0, 1, 11.5},  // recording off: neither
        {1, 1, 12.0, 2, 12.0},
    };
    for (const Step& s : steps) {
        db().SetDiscreteValue(Run, 3, s.run, 1);
        store->SetRecording(s.recording != 0);
        db().SetRealValue(T1, 3, s.value, 1);
        EXPECT_EQ(store->Queued(), s.queued) << s.value;
        EXPECT_EQ(groups->Groups()[0].last[0], s.reference) << s.value;
    }
    EXPECT_EQ(Stored(), std::to_string(T1) + "|10.6\n" + std::to_string(T1) + "|12.0\n");
}

TEST_F(LogGroups, PeriodicGroupsKeepTimeAcrossA32BitTickWrap) {
    // 0xFFFF'F000 is 4096 ms short of 2^32, so the first five seconds of steps carry tick across
    // zero.
    clock.tick = 0xFFFF'F000u;  // 4 s before a 32-bit millisecond count wraps
    std::vector<std::unique_ptr<nd::alarms::CNdLogVar>> list;
    // P's members include the string Name, which is never recorded; T1, T2 and Run make the three
    // rows per period.
    list.push_back(Group(u"P", 0, 60, {u"T1", u"T2", u"Name", u"Run"}));
    list.push_back(Group(u"Q", 0, 60, {u"T2"}, {}, u"Run==0"));
    Load(std::move(list));
    struct Step {
        uint64_t advanceMs;
        int run;
        size_t queued;
    };
    // Advances add up to 60000 ms at the fifth step, 120000 at the seventh and 180000 at the
    // eighth. Queued counts grow by P's 3 rows at each, plus Q's single row only when Run is 0.
    const Step steps[] = {
        {1000, 1, 0},  {3000, 1, 0}, {1000, 1, 0},  // across the wrap
        {54999, 1, 0}, {1, 1, 3},                   // due at 60 s: three members (no string)
        {1000, 1, 3},                               // and not again until 60 s later
        {59000, 0, 7},                              // Q's condition holds now, P records again
        {60000, 1, 10},                             // Q's condition 0: Q waits another minute
    };
    for (const Step& s : steps) {
        clock.Advance(s.advanceMs);
        db().SetDiscreteValue(Run, 3, s.run, 1);
        groups->RecordDataGroups(*store);
        EXPECT_EQ(store->Queued(), s.queued) << "at tick " << clock.tick;
    }
}

TEST_F(LogGroups, AMissingFileIsNoGroupsAndABrokenOneIsRefused) {
    // With no VarLogs.dat yet the load succeeds with zero groups.
    EXPECT_EQ(groups->LoadVarLogs(prj), 0);
    EXPECT_EQ(groups->GetDataGroupCount(), 0);
    // Each of these contents makes LoadVarLogs return 3 and leaves the group count at 0.
    const std::string bad[] = {"", "not a container", std::string(20, '\0')};
    for (const std::string& bytes : bad) {
        p.Dir().Write("VarLogs.dat", bytes);
        EXPECT_EQ(groups->LoadVarLogs(prj), 3) << bytes.size();
        EXPECT_EQ(groups->GetDataGroupCount(), 0);
    }
    // Payloads that claim more than they hold.
    const std::vector<std::vector<uint8_t>> payloads = {
        {0xFF, 0xFF, 0xFF, 0x7F}, {0x01, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    // Read is given the payloads directly and must refuse each one.
    for (const auto& bytes : payloads) EXPECT_FALSE(groups->Read(bytes));
}

TEST_F(LogGroups, OnlyOperatorChangesBecomeValueEvents) {
    struct Op : IOperatorState {
        bool command = false;
        int action = 0;
        bool UserCommandActive() const override { return command; }
        int ActionCode() const override { return action; }
        int CurrentUser() const override { return 7; }
    } op;
    struct Case {
        bool command;
        int action, var, logged;
    };
    // The same variable and values are logged for some action codes and not others. Variable 17 is
    // never logged, and during a user command 0x08 is refused while 0x02 is still logged.
    const Case cases[] = {
        {false, 0x02, T1, 1}, {false, 0x01, T1, 1}, {false, 0x08, T1, 1}, {false, 0x20, T1, 1},
        {false, 0x00, T1, 0},  // a timer script's change
        {false, 0x04, T1, 0}, {false, 0x02, 17, 0},  // a system variable
        {true, 0x08, T1, 0},                          // a button script during a user command
        {true, 0x02, T1, 1},
    };
    auto s = MakeHistoryStores(db(), [] { return 0; }, Env());
    s->SetOperatorState(&op);
    ASSERT_TRUE(s->OpenEventDB());
    int expected = 0;
    for (const Case& c : cases) {
        op.command = c.command, op.action = c.action;
        // LogValueChange returns 1 when it logs and 0 when it does not, so the returns are summed
        // into expected to compare with the row count.
        EXPECT_EQ(s->LogValueChange(c.var, 5, 4, 3), c.logged) << c.action << " " << c.var;
        expected += c.logged;
    }
    s->CloseEventDB();
    const std::string f = Data() + "ndevent.db";
    EXPECT_EQ(histdb::CliCount(f, "TABEVENT"), expected);
    // One distinct row shows every logged event is identical: type 4, T1, the operator's
    // CurrentUser 7, and the arguments 3, 5 and 4 as field type, value and old value.
    EXPECT_EQ(histdb::Cli(f, "select distinct EVENT_TYPE, VAR_ID, OPERATE_ID, FIELD_TYPE, VAR_VALUE, OLD_VALUE from TABEVENT;"),
              "4|" + std::to_string(T1) + "|7|3|5.0|4.0\n");
}

// The frame's operator action reaches the event log: a value the operator writes through
// an input is a type-4 event with the logged-on user, one a script writes is not.
TEST_F(LogGroups, TheFramesOperatorWritesBecomeValueEvents) {
    rtt::Rig frame;
    frame.stores.user = 5;
    CFrameOperator op(*frame.core);
    auto s = MakeHistoryStores(db(), [] { return 0; }, Env());
    s->SetOperatorState(&op);
    FrameHooks toStore;
    toStore.histories = s.get();
    db().SetHooks(&toStore);
    ASSERT_TRUE(s->OpenEventDB());
    // The old value 1.0 in the first event is Logged's initial value.
    frame.core->RunOperatorWrite(2, [&] { db().SetRealValue(Logged, 3, 7.5, 1); });  // numeric input
    // Not logged, but it still becomes the old value: the slider's event that follows records 8.5
    // as OLD_VALUE.
    db().SetRealValue(Logged, 3, 8.5, 1);                                              // afterwards: a script's
    frame.core->SetActionCode(32);                                                     // a slider's drag
    db().SetRealValue(Logged, 3, 9.5, 1);
    frame.core->EndPress();
    db().SetRealValue(Logged, 3, 10.5, 1);
    // Puts the fixture's hooks back so the database no longer points at the local toStore when the
    // body ends.
    db().SetHooks(&hooks);
    s->CloseEventDB();
    EXPECT_EQ(histdb::Cli(Data() + "ndevent.db",
                          "select EVENT_TYPE, VAR_ID, OPERATE_ID, VAR_VALUE, OLD_VALUE from TABEVENT order by AUTO_ID;"),
              "4|" + std::to_string(Logged) + "|5|7.5|1.0\n4|" + std::to_string(Logged) + "|5|9.5|8.5\n");
}

// The scripts' record clears reach their own store through the runtime's host, queued
// rows included.
TEST_F(LogGroups, ScriptsClearTheirStoresRecordsOlderThanTheirDays) {
    const struct {
        const char16_t* text;
        int eventsLeft;
    } cases[] = {
        {u"EventRecClear(3);", 2},   // the events of 10 days ago go
        {u"EventRecClear(0);", 0},   // up to today's end
        {u"EventRecClear(-1);", 3},  // nothing
        {u"EventRecClear();", 3},
        {u"AlarmRecClear(0); DataRecClear(0);", 3},  // other stores
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh event file, so the three events below are the only ones.
        std::filesystem::remove(Data() + "ndevent.db");
        auto s = MakeHistoryStores(db(), [] { return 0; }, Env());
        ASSERT_TRUE(s->OpenEventDB());
        // Three events with the same type, one ten days before the clock's ole, one at it and one
        // 0.1 day after.
        s->AddEvent(16, 1, clock.ole - 10);
        s->AddEvent(16, 1, clock.ole);
        s->AddEvent(16, 1, clock.ole + 0.1);  // still queued: the clear reaches it too
        RuntimeScriptHost host;
        host.histories = s.get();
        SetScriptEnv(&db(), &host);
        ScriptToken* t = CompileScript(c.text);
        // The clear runs inside the script through the host's histories pointer, before the store
        // is closed.
        RunScript(t, 1);
        FreeScript(t);
        SetScriptEnv(nullptr, nullptr);
        s->CloseEventDB();
        // Counts after the close, so queued rows the clear removed are not written back.
        EXPECT_EQ(histdb::CliCount(Data() + "ndevent.db", "TABEVENT"), c.eventsLeft) << nd::ToUtf8(c.text);
    }
}

}  // namespace
