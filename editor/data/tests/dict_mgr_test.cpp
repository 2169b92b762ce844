// The dictionary: lookups, system variables, changes and their follow-ups, VarDB.xml.
#include <gtest/gtest.h>

#include <fstream>

#include "dict_fixture.h"
#include "nd/CNdObjAr.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/script/expchk.h"

using namespace nd;
using fake::DictEnv;

namespace {

// Google Test cases for TDictMgr: exact name lookup and its index, the MaxSysVar setting and which
// variables it protects, and rename, delete and copy with the calls they make into the fake alarm,
// IO and view neighbours. They also cover the modified flag, property lists, editor-driven adds,
// VarDB.xml in both encodings, and the view the script checker gets. Most cases use DictTest,
// whose SetUp leaves 21 variables, an unmodified dictionary and an empty call log, so each
// log.calls expectation holds only the test's own calls. Cases that need another setting or a
// fresh dictionary build their own DictEnv or TDictMgr from a context. WriteRaw writes archives by
// hand to probe how loading treats input the dictionary never wrote.
class DictTest : public ::testing::Test, public DictEnv {
protected:
    void SetUp() override {
        AddSystemVars();
        // The system variables fill indexes 0 to 16, so these land at Temp 17, ABC 18, Pump 19 and
        // Msg 20.
        Add(u"Temp", VarKind::Real);
        Add(u"ABC", VarKind::Int);
        Add(u"Pump", VarKind::Disc);
        Add(u"Msg", VarKind::Str);
        dict->SetModified(false);
        log.calls.clear();
    }
};

TEST_F(DictTest, LookupsAreExactAndAgreeInBulkMode) {
    // Lookups are case-sensitive: abc misses although ABC is at 18; empty and unknown names miss
    // as well.
    const struct { const char16_t* name; int index; } cases[] = {
        {u"ABC", 18}, {u"abc", -1}, {u"Temp", 17}, {u"$Year", 0}, {u"", -1}, {u"Nope", -1},
    };
    // Each lookup must give the same answer with bulk mode off and on.
    for (bool bulk : {false, true}) {
        dict->SetBulkMode(bulk);
        for (const auto& c : cases) {
            DictVar* v = dict->FindItem(c.name);
            // A miss is expected to equal GetItem(-1), which the last checks pin to null.
            EXPECT_EQ(v, dict->GetItem(c.index)) << ToUtf8(c.name) << " bulk " << bulk;
            // The empty name is only tried through FindItem, never through IndexOfName.
            if (c.index >= 0 || *c.name) {
                EXPECT_EQ(dict->IndexOfName(c.name), c.index);
            }
        }
    }
    EXPECT_EQ(dict->GetItem(-1), nullptr);
    EXPECT_EQ(dict->GetItem(dict->GetCount()), nullptr);
}

TEST_F(DictTest, NameIndexFollowsChanges) {
    ASSERT_NE(dict->FindItem(u"ABC"), nullptr);   // index built
    DictVar* v = dict->FindItem(u"ABC");
    ASSERT_TRUE(dict->RenameItem(*v, u"Level"));
    EXPECT_EQ(dict->FindItem(u"ABC"), nullptr);
    EXPECT_EQ(dict->FindItem(u"Level"), v);
    EXPECT_EQ(dict->IndexOfName(u"ABC"), -1);
    EXPECT_EQ(dict->IndexOfName(u"Level"), 18);
    Add(u"Late", VarKind::Int);
    EXPECT_NE(dict->FindItem(u"Late"), nullptr);
    // Late is appended after Msg, taking index 21.
    EXPECT_EQ(dict->IndexOfName(u"Late"), 21);
    // Level sits at 18, so after this Pump, Msg and Late shift to 18, 19 and 20.
    dict->DeleteByName(u"Level");
    EXPECT_EQ(dict->FindItem(u"Level"), nullptr);
    // The variables after a deleted one move up.
    EXPECT_EQ(dict->IndexOfName(u"Late"), 20);
    EXPECT_EQ(dict->IndexOfName(u"Msg"), 19);
    // A repeated name answers its first variable.
    Add(u"Late", VarKind::Real);
    EXPECT_EQ(dict->IndexOfName(u"Late"), 20);
    // The second Late went to 21; deleting the first one at 20 shifts it down, so the name now
    // finds the Real variable at 20.
    dict->DeleteItem(20);
    EXPECT_EQ(dict->IndexOfName(u"Late"), 20);
    EXPECT_EQ(dict->FindItem(u"Late")->Type, VarKind::Real);
    dict->Clear();
    EXPECT_EQ(dict->IndexOfName(u"Temp"), -1);
    EXPECT_EQ(dict->FindItem(u"Temp"), nullptr);
    // Clear must also leave bulk mode off.
    EXPECT_FALSE(dict->GetBulkMode());
}

TEST(DictSettings, MaxSysVarIsValidated) {
    // Empty text and well-formed integers, surrounding spaces allowed, are taken silently;
    // anything else, including 99999, falls back to 17 with exactly one warning.
    const struct { const char16_t* text; int expect; bool warned; } cases[] = {
        {u"", 17, false}, {u"17", 17, false}, {u"5", 5, false}, {u"0", 0, false}, {u" 20 ", 20, false},
        {u"abc", 17, true}, {u"-1", 17, true}, {u"99999", 17, true}, {u"3.5", 17, true},
    };
    for (const auto& c : cases) {
        DictEnv env(c.text);
        EXPECT_EQ(env.dict->MaxSysVar(), c.expect) << ToUtf8(c.text);
        EXPECT_EQ(env.reports.Count(ReportKind::Warning), c.warned ? 1u : 0u) << ToUtf8(c.text);
    }
}

TEST(DictSettings, SystemVariablesFollowMaxSysVar) {
    const struct { const char16_t* setting; int sysCount; } cases[] = {{u"", 17}, {u"5", 5}, {u"0", 0}};
    for (const auto& c : cases) {
        DictEnv env(c.setting);
        env.AddSystemVars();
        env.Add(u"Own", VarKind::Int);
        for (int i = 0; i < env.dict->GetCount(); ++i) {
            const DictVar* v = env.dict->GetItem(i);
            // Being a system variable depends on position below MaxSysVar: with 5, $Second at
            // index 5 counts as ordinary although it is in the system group.
            const bool sys = i < c.sysCount;
            EXPECT_EQ(env.dict->IsSystemVar(v), sys) << i;
            // Reports are cleared per variable so the warning count belongs to this one
            // RefuseSystemVar call.
            env.reports.got.clear();
            EXPECT_EQ(env.dict->RefuseSystemVar(v->Name), sys) << i;
            EXPECT_EQ(env.reports.Count(ReportKind::Warning), sys ? 1u : 0u);
            if (sys) {
                EXPECT_EQ(env.reports.got[0].second, u"不可编辑系统内置变量!");
            }
        }
        const int before = env.dict->GetCount();
        env.dict->DeleteItem(c.sysCount - 1);   // the last system variable, or -1
        EXPECT_EQ(env.dict->GetCount(), before);
        // Index sysCount is the first unprotected variable ($Year for 0, $Second for 5, Own for
        // 17), and deleting it shrinks the count by one.
        env.dict->DeleteItem(c.sysCount);
        EXPECT_EQ(env.dict->GetCount(), before - 1);
    }
}

// Rename and delete follow-ups as the neighbours see them, by alarm and IO link.
TEST_F(DictTest, RenameFollowUps) {
    // The alarm rename is logged whether or not the variable has an alarm. With an IO link, item 7
    // is unlinked first and relinked to the new name after the alarm rename, then IO is marked
    // modified and repainted, and the caption gains its asterisk last.
    const struct { bool alarm; bool io; std::vector<std::string> calls; } cases[] = {
        {false, false, {"alarm.rename ABC->Level", "view.caption 数据词典*"}},
        {true, false, {"alarm.rename ABC->Level", "view.caption 数据词典*"}},
        {false, true, {"io.link 7 ", "alarm.rename ABC->Level", "io.link 7 Level", "io.modified", "io.repaint",
                       "view.caption 数据词典*"}},
    };
    for (const auto& c : cases) {
        DictEnv env;
        env.AddSystemVars();
        DictVar* v = env.Add(u"ABC", VarKind::Int);
        if (c.alarm) env.alarms.withAlarm.insert(u"ABC");
        if (c.io) env.io.items[7] = u"ABC";
        ASSERT_TRUE(env.dict->RenameItem(*v, u"Level"));
        EXPECT_EQ(env.log.calls, c.calls);
        EXPECT_EQ(v->Name, u"Level");
        // The alarm set only gains Level when ABC had an alarm.
        EXPECT_EQ(env.alarms.withAlarm.count(u"Level"), c.alarm ? 1u : 0u);
        EXPECT_TRUE(env.dict->IsModified());
    }
}

TEST_F(DictTest, RenameRefusesOverlongNamesAndIgnoresTheOwnName) {
    DictVar* v = dict->FindItem(u"ABC");
    // Renaming to the current name succeeds without touching the flag or any neighbour.
    EXPECT_TRUE(dict->RenameItem(*v, u"ABC"));
    EXPECT_FALSE(dict->IsModified());
    EXPECT_TRUE(log.calls.empty());
    // Names may hold at most 31 UTF-16 units: 31 passes, 32 is refused.
    const UString u31(31, u'n'), u32(32, u'n');
    // 30 units and a surrogate pair: 32 units, never cut in the middle of the pair.
    const UString pair = UString(30, u'p') + u"\U0001F600";
    for (const UString& bad : {u32, pair}) {
        EXPECT_FALSE(dict->RenameItem(*v, bad));
        EXPECT_EQ(v->Name, u"ABC");
    }
    // One warning per refused rename.
    EXPECT_EQ(reports.Count(ReportKind::Warning), 2u);
    EXPECT_TRUE(dict->RenameItem(*v, u31));
    EXPECT_EQ(v->Name, u31);
}

TEST_F(DictTest, DeleteFollowUps) {
    alarms.withAlarm.insert(u"ABC");
    io.items[3] = u"ABC";
    const int before = dict->GetCount();
    dict->DeleteByName(u"ABC");
    EXPECT_EQ(dict->GetCount(), before - 1);
    // Deleting ABC first removes its alarm, refills and saves the alarm list, then unlinks IO item
    // 3, marks IO modified and repaints it, and finally marks the page modified.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"alarm.delete ABC", "alarm.fill", "alarm.save", "io.link 3 ",
                                                   "io.modified", "io.repaint", "view.caption 数据词典*"}));
    EXPECT_EQ(io.items[3], u"");   // the IO variable stays, unlinked
    log.calls.clear();
    // An unknown name and an index one past the end change nothing and call no neighbour.
    dict->DeleteByName(u"Nope");
    dict->DeleteItem(dict->GetCount());
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(dict->GetCount(), before - 1);
}

TEST_F(DictTest, CopyNewMakesAFreeNameOrRefuses) {
    // With Temp and Temp1 taken, the copy of Temp is expected as Temp11.
    names.taken = {u"Temp", u"Temp1"};
    DictVar* src = dict->FindItem(u"Temp");
    src->Comment = u"炉温";
    src->FValue = 3.5;
    src->Checked = true;
    DictVar* copy = dict->CopyNew(*src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name, u"Temp11");
    EXPECT_EQ(copy->Comment, u"炉温");
    EXPECT_EQ(copy->FValue, 3.5);
    // Values and comment are copied, the check mark is not.
    EXPECT_FALSE(copy->Checked);
    EXPECT_EQ(dict->FindItem(u"Temp11"), copy);
    // The free name would need 32 units: refused, not cut back onto a name in use.
    DictVar* longVar = Add(UString(31, u'x'), VarKind::Int);
    // Marking the 31-unit name taken forces CopyNew to look for a longer one.
    names.taken.insert(longVar->Name);
    const int before = dict->GetCount();
    EXPECT_EQ(dict->CopyNew(*longVar), nullptr);
    EXPECT_EQ(dict->GetCount(), before);
    EXPECT_EQ(reports.Count(ReportKind::Warning), 1u);
}

TEST_F(DictTest, ModifiedFlagDrivesThePageCaption) {
    dict->SetModified(true);
    // The repeated SetModified(true) logs no caption, so the caption is only set when the flag
    // changes.
    dict->SetModified(true);
    dict->SetModified(false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"view.caption 数据词典*", "view.caption 数据词典"}));
}

TEST_F(DictTest, BatchModeOffClearsCheckMarks) {
    dict->SetBatchMode(true);
    for (int i = 0; i < dict->GetCount(); ++i) dict->GetItem(i)->Checked = true;
    // Leaving batch mode clears every check mark without marking the dictionary modified; each of
    // the two switches refreshes the view once.
    dict->SetBatchMode(false);
    for (int i = 0; i < dict->GetCount(); ++i) EXPECT_FALSE(dict->GetItem(i)->Checked) << i;
    EXPECT_FALSE(dict->IsModified());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"view.refresh", "view.refresh"}));
}

TEST_F(DictTest, PropertiesOfAVariable) {
    // Linking Pump to IO item 1 gives it the IO properties; the list pairs each property name with
    // its id.
    io.items[1] = u"Pump";
    std::vector<std::pair<UString, int>> list;
    EXPECT_EQ(dict->ListVarProperties(u"Pump", list), 6);
    const std::vector<std::pair<UString, int>> expect = {
        {u"Name", 1}, {u"Comment", 2}, {u"IODisable", 32}, {u"ForceWrite", 33}, {u"ReadUpdateFlag", 3},
        {u"WriteUpdateFlag", 4}};
    EXPECT_EQ(list, expect);
    // An empty name, a system variable and an unknown name give 0 and leave the list as it was,
    // still six entries.
    for (const char16_t* none : {u"", u"$Year", u"Nope"}) EXPECT_EQ(dict->ListVarProperties(none, list), 0);
    EXPECT_EQ(list.size(), 6u);

    // Temp is expected to offer AlarmHH once it is in the alarm set; property keys are
    // case-sensitive, so name misses.
    alarms.withAlarm.insert(u"Temp");
    const struct { const char16_t* var; const char16_t* key; int id; } find[] = {
        {u"Temp", u"AlarmHH", 18}, {u"Temp", u"MaxRaw", -1}, {u"Temp", u"name", -1}, {u"Pump", u"ForceWrite", 33},
        {u"Pump", u"AlarmPri", -1}, {u"Nope", u"Name", -1}, {u"Msg", u"Comment", 2},
    };
    for (const auto& f : find) {
        const TVarPropInfo* p = dict->FindVarProperty(f.var, f.key);
        EXPECT_EQ(p ? p->id : -1, f.id) << ToUtf8(f.var) << "." << ToUtf8(f.key);
    }
}

TEST_F(DictTest, AddNewAndEditGoThroughTheEditor) {
    struct Editor : IVarEditor {
        UString name;
        bool ok = true;
        // Fills in the new variable as an edit dialog would and returns ok as the dialog result.
        bool EditNew(DictVar& v, const UString& group) override {
            v.Name = name;
            v.Type = VarKind::Int;
            v.VarGrpName = group;
            return ok;
        }
        // Edit reports false, as a cancelled dialog would.
        bool Edit(DictVar&) override { return false; }
    } editor;
    ctx.editor = &editor;
    // A separate manager is built from the fixture's context after the editor is set, so it starts
    // empty and uses this editor.
    TDictMgr d(ctx);
    editor.name = u"N1";
    EXPECT_TRUE(d.AddNew(u"A"));
    // AddNew keeps the group it was given as the default group.
    EXPECT_EQ(d.DefaultGroup(), u"A");
    ASSERT_NE(d.FindItem(u"N1"), nullptr);
    EXPECT_EQ(d.FindItem(u"N1")->VarGrpName, u"A");
    editor.ok = false;
    editor.name = u"N2";
    EXPECT_FALSE(d.AddNew(u""));
    editor.ok = true;
    editor.name = UString(32, u'z');
    // A 32-unit name is refused even when the editor accepts, leaving only N1.
    EXPECT_FALSE(d.AddNew(u""));
    EXPECT_EQ(d.GetCount(), 1);
    d.SetModified(false);
    EXPECT_TRUE(d.EditItem(u"N1"));      // Cancel still counts as an edit
    EXPECT_TRUE(d.IsModified());
    EXPECT_FALSE(d.EditItem(u"nope"));
}

// ---- VarDB.xml ----

class VarDbXmlTest : public DictTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VarDbXmlTest, RoundTripKeepsEveryField) {
    // ObjArDefaultBin is a global that picks the archive encoding; it is set from the parameter
    // and put back at the end.
    const bool oldDefault = ObjArDefaultBin;
    ObjArDefaultBin = GetParam();
    DictVar* t = dict->FindItem(u"Temp");
    // Edge values follow: a tiny negative, a very large bound, a quoted comment, a CRLF string, a
    // name with a surrogate pair and both ends of the int32 range.
    t->FValue = -1.25e-7; t->FMin = -50; t->FMax = 1e20; t->FSensi = 0.1;
    t->Comment = u"炉温 \"一号\""; t->CommentSID = 12; t->RefCNT = 3; t->SaveVP = 7;
    t->VarGrpName = u"A"; t->VarGrp = 2;
    DictVar* a = dict->FindItem(u"ABC");
    a->Value = INT32_MIN; a->Min = -5; a->Max = INT32_MAX; a->Sensi = 4;
    dict->FindItem(u"Pump")->Value = 1;
    DictVar* m = dict->FindItem(u"Msg");
    m->StrValue = u"第一行\r\n第二行"; m->SID_Value = 44;
    Add(u"\U0001F600名", VarKind::Int);
    const std::string path = dir.File("VarDB.xml");
    ASSERT_TRUE(dict->SaveToFile(path));

    // A fresh DictEnv loads the file, so nothing carries over but the file contents.
    DictEnv other;
    ASSERT_TRUE(other.dict->LoadFromFile(path));
    ASSERT_EQ(other.dict->GetCount(), dict->GetCount());
    for (int i = 0; i < dict->GetCount(); ++i) {
        const DictVar& x = *dict->GetItem(i);
        const DictVar& y = *other.dict->GetItem(i);
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.Type, x.Type);
        EXPECT_EQ(y.Comment, x.Comment);
        EXPECT_EQ(y.CommentSID, x.CommentSID);
        EXPECT_EQ(y.RefCNT, x.RefCNT);
        EXPECT_EQ(y.VarGrp, x.VarGrp);
        EXPECT_EQ(y.VarGrpName, x.VarGrpName);
        EXPECT_EQ(y.SaveVP, x.SaveVP);
        EXPECT_EQ(y.Value, x.Value);
        EXPECT_EQ(y.Min, x.Min);
        EXPECT_EQ(y.Max, x.Max);
        EXPECT_EQ(y.Sensi, x.Sensi);
        EXPECT_EQ(y.FValue, x.FValue);
        EXPECT_EQ(y.FMin, x.FMin);
        EXPECT_EQ(y.FMax, x.FMax);
        EXPECT_EQ(y.FSensi, x.FSensi);
        EXPECT_EQ(y.StrValue, x.StrValue);
        EXPECT_EQ(y.SID_Value, x.SID_Value);
        // UsageCount is not kept in the file and loads as -1; the check mark loads cleared.
        EXPECT_EQ(y.UsageCount, -1);
        EXPECT_FALSE(y.Checked);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // The test takes these four leading bytes as the mark of the binary encoding.
    const bool binary = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xCC && bytes[2] == 0xFF && bytes[3] == 0xF0;
    EXPECT_EQ(binary, GetParam());
    ObjArDefaultBin = oldDefault;
}

// Instances are named Binary and Xml after the parameter.
INSTANTIATE_TEST_SUITE_P(Encodings, VarDbXmlTest, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "Binary" : "Xml"; });

// Writes a VarDB.xml archive by hand, one node per entry of vars (a null entry leaves
// its node out), to see how the loader reads what it did not write itself.
struct RawVar {
    // A null type leaves the Type entry out, to see how loading treats a record without a kind.
    const char16_t* type;
    const char16_t* name;
    int varGrp;
    const char16_t* grpName;
    // A null value leaves the Value entry out.
    const char16_t* value;
};

void WriteRaw(const std::string& path, int count, const std::vector<const RawVar*>& vars) {
    auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
    ar->EnterNode(u"VarDB");
    // Count is written as given, independent of the nodes, so it may claim nodes that are absent.
    ar->WriteInt(u"Count", count);
    for (size_t i = 0; i < vars.size(); ++i) {
        if (!vars[i]) continue;
        // Nodes are named by their position in vars, so a null entry leaves a gap, such as Var4 in
        // the loading test.
        ar->EnterNode(u"Var" + FromUtf8(std::to_string(i)));
        if (vars[i]->type) ar->WriteString(u"Type", vars[i]->type);
        ar->WriteString(u"Name", vars[i]->name);
        ar->WriteInt(u"VarGrp", vars[i]->varGrp);
        ar->WriteString(u"VarGrpName", vars[i]->grpName);
        if (vars[i]->value) ar->WriteString(u"Value", vars[i]->value);
        ar->LeaveNode();
    }
    ar->LeaveNode();
    ar->Close();
}

TEST_F(DictTest, LoadingReadsWhatTheRulesSay) {
    // Kinds load as the expected table shows: d and xD as Disc, L as Int, S as Str, while the
    // spelled-out Disc loads as kind None.
    const RawVar d1{u"d", u"A", 0, u"", u"1"}, d2{u"xD", u"B", 1, u"", u"0"}, disc{u"Disc", u"C", 3, u"", u"7"},
        grp{u"L", u"D", 5, u"G", u"42"}, longName{u"S", u"0123456789012345678901234567890\U0001F600", 0, u"", u"v"},
        pair{u"S", u"012345678901234567890123456789\U0001F600", 0, u"", u"v"};
    const std::string path = dir.File("raw.xml");
    // Count claims 7 while Var4 is never written; loading still yields 7 entries, the missing one
    // zero-filled.
    WriteRaw(path, 7, {&d1, &d2, &disc, &grp, nullptr, &longName, &pair});
    DictEnv env;
    ASSERT_TRUE(env.dict->LoadFromFile(path));
    ASSERT_EQ(env.dict->GetCount(), 7);
    // B, stored with VarGrp 1 and an empty group name, loads with the system group name; the
    // kind-None record C loses its group number 3 and its value.
    const struct { VarKind kind; const char16_t* name; int grp; const char16_t* grpName; int value; } expect[] = {
        {VarKind::Disc, u"A", 0, u"", 1},
        {VarKind::Disc, u"B", 1, u"系统变量组", 0},
        {VarKind::None, u"C", 0, u"", 0},          // no value read for kind 0
        {VarKind::Int, u"D", 5, u"G", 42},
        {VarKind::None, u"", 0, u"", 0},           // node missing: zero-filled
        {VarKind::Str, u"0123456789012345678901234567890", 0, u"", 0},
        {VarKind::Str, u"012345678901234567890123456789", 0, u"", 0},   // the pair is not split
    };
    // Names over 31 units are cut to 31: 31 digits and an emoji keep the 31 digits, while 30
    // digits and an emoji keep only the 30, since the pair would end at unit 32.
    for (int i = 0; i < 7; ++i) {
        const DictVar& v = *env.dict->GetItem(i);
        EXPECT_EQ(v.Type, expect[i].kind) << i;
        EXPECT_EQ(v.Name, expect[i].name) << i;
        EXPECT_EQ(v.VarGrp, expect[i].grp) << i;
        EXPECT_EQ(v.VarGrpName, expect[i].grpName) << i;
        EXPECT_EQ(v.Value, expect[i].value) << i;
        EXPECT_EQ(v.UsageCount, -1) << i;
    }
    // A record without a kind is written so that it loads again.
    ASSERT_TRUE(env.dict->SaveToFile(dir.File("again.xml")));
    DictEnv again;
    ASSERT_TRUE(again.dict->LoadFromFile(dir.File("again.xml")));
    EXPECT_EQ(again.dict->GetCount(), 7);
}

TEST_F(DictTest, BadFilesAreReportedAndRefusedWithoutChangingTheDictionary) {
    // Four inputs each fail with one error and leave the 21 variables untouched: a record without
    // Type, a negative Count, an unterminated tag and a file that is not there.
    const RawVar ok{u"L", u"A", 0, u"", u"1"}, noType{nullptr, u"B", 0, u"", u"1"};
    const std::string emptyType = dir.File("notype.xml"), negative = dir.File("neg.xml"), garbage = dir.File("garbage.xml");
    WriteRaw(emptyType, 2, {&ok, &noType});
    WriteRaw(negative, -3, {});
    std::ofstream(garbage) << "<VarDB Count=\"2\"";
    const int before = dict->GetCount();
    for (const std::string& path : {emptyType, negative, garbage, dir.File("missing.xml")}) {
        reports.got.clear();
        EXPECT_FALSE(dict->LoadFromFile(path)) << path;
        EXPECT_EQ(dict->GetCount(), before) << path;
        EXPECT_EQ(reports.Count(ReportKind::Error), 1u) << path;
    }
}

TEST_F(DictTest, LoadAndSaveOfTheProjectFile) {
    dict->SetModified(true);
    ASSERT_TRUE(dict->Save());
    EXPECT_FALSE(dict->IsModified());
    // Removing the file shows whether the unmodified Save below writes anything.
    std::filesystem::remove(dir.File("VarDB.xml"));
    EXPECT_TRUE(dict->Save());                      // not modified: nothing written
    EXPECT_FALSE(FileExists(dir.File("VarDB.xml")));
    dict->SetModified(true);
    // The file was removed and the last Save skipped it, so the Load below can only succeed if
    // Close wrote VarDB.xml for the modified dictionary.
    dict->Close();
    EXPECT_EQ(dict->GetCount(), 0);
    ASSERT_TRUE(dict->Load());
    // The 17 system variables and the four of SetUp.
    EXPECT_EQ(dict->GetCount(), 21);
    EXPECT_FALSE(dict->IsModified());
    // A project folder that cannot be written: the save is reported and the flag stays.
    DictEnv ro;
    // A subfolder that does not exist under the temporary directory.
    ro.ctx.projectFolder = ro.dir.File("no/such/folder");
    TDictMgr d(ro.ctx);
    d.SetModified(true);
    EXPECT_FALSE(d.Save());
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(ro.reports.Count(ReportKind::Error), 1u);
    // Load fails too, as there is no file there.
    EXPECT_FALSE(d.Load());
}

// The script checker reads the dictionary through its interface: names (exactly as
// spelt), kinds, the properties each variable allows with their types and whether a
// script may assign them, and the use counts the compiler keeps.
TEST_F(DictTest, ScriptCheckerReadsTheDictionary) {
    Add(u"Feed", VarKind::Int);
    Add(u"Gate", VarKind::Disc);
    Add(u"Note", VarKind::Str);
    // The checker sees the dictionary only through this interface.
    script::ScriptDictionary& sd = dict->AsScriptDictionary();
    script::TExpChk chk(&sd);
    const struct { const char16_t* text; bool ok; } cases[] = {
        {u"Feed = 5;", true},
        {u"Feed.MaxValue = 10;", true},            // an allowed, assignable property
        {u"Feed.Name = \"x\";", false},           // allowed but read-only
        {u"Feed.AlarmHH = 1;", false},             // only with an alarm
        {u"Gate = Feed > 3;", true},
        {u"Note = \"n: \" + Feed.Comment;", true},
        {u"feed = 1;", false},                     // names are exact
        {u"Nobody = 1;", false},
        {u"$Year = $Year;", true},
    };
    // Check returns 0 when the script passes.
    for (const auto& c : cases) EXPECT_EQ(chk.Check(c.text) == 0, c.ok) << ToUtf8(c.text);

    std::vector<script::VAR_NameType> used;
    // Names come back in order of appearance in the text, each with the number shown in the
    // expectation.
    script::TExpChk::CollectVarNames(chk, u"Gate = Feed > 3 && Note == \"a\";", used);
    EXPECT_EQ(used, (std::vector<script::VAR_NameType>{{1, u"Gate"}, {2, u"Feed"}, {4, u"Note"}}));

    // Script-side indexes match the dictionary's, so a count set here lands on the dictionary's
    // Feed.
    const int feed = sd.IndexOfName(u"Feed");
    ASSERT_EQ(feed, dict->IndexOfName(u"Feed"));
    EXPECT_EQ(sd.NameAt(feed), u"Feed");
    sd.SetRefCount(feed, 12);
    EXPECT_EQ(sd.RefCount(feed), 12);
    sd.SetRefCount(feed, 65535);  // beyond what the record holds: the largest count it does
    EXPECT_EQ(sd.RefCount(feed), 0x7FFF);
    // The script view counts the same variables as the dictionary.
    EXPECT_EQ(sd.Count(), dict->GetCount());
}

}  // namespace
