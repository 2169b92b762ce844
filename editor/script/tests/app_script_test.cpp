// System scripts: AppScript.dat as the runtime reads it, AppScript.xml in both layouts,
// ScriptList.txt's bytes, the commands with their answers and messages, and the compile
// step's messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>

#include "appscript_reader.h"
#include "nd/ObjArFactory.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/script/app_script.h"
#include "nd/script/hotkey.h"
#include "nd/shell/convert.h"
#include "nd/shell/messages.h"
#include "nd/test/tempdir.h"
#include "nd/ui/msgbox.h"
#include "test_dict.h"

namespace nd::script {
namespace {

// Returns whatever ReadWholeFile left in the vector; tests compare it byte for byte, and an
// existing empty file gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
}

// Answers the manager's windows from queues and records the messages shown.
class FakeUi final : public AppScriptUi {
public:
    // Each InputText or InputNewText call takes one answer; an empty optional, or an empty queue,
    // acts as the user cancelling.
    std::deque<std::optional<UString>> inputs;  // none: cancel
    std::deque<UString> picks;
    // An empty queue yields a null pointer, which the manager takes as a cancelled hot-key or
    // event dialog.
    std::deque<CNdAppScrptItem*> dialogItems;  // what the next hot-key or event dialog returns
    std::deque<std::optional<UString>> edits;  // the script editor's answers
    // Every title passed to EditScriptText is kept in order, including cancelled ones, so tests
    // can see which script's code was opened.
    std::vector<UString> titles;

    bool InputText(const UString&, UString& value) override {
        auto a = Pop(inputs);
        if (!a) return false;
        value = *a;
        return true;
    }
    // Answering with the unchanged initial text counts as no edit, so renaming a script to its own
    // name does nothing and shows no message.
    bool InputNewText(const UString&, const UString& initial, UString& result) override {
        auto a = Pop(inputs);
        if (!a || *a == initial) return false;
        result = *a;
        return true;
    }
    // With no queued pick, an empty name is returned, which acts as a cancelled variable
    // selection.
    UString SelectVarName(int, int, const UString&) override { return picks.empty() ? UString() : PopV(picks); }
    CNdAppScrptItem* EditHotkeyScriptItem(CNdAppScrptItem*) override { return PopV(dialogItems); }
    CNdAppScrptItem* EditEventScriptItem(CNdAppScrptItem*) override { return PopV(dialogItems); }
    bool EditScriptText(const UString& title, UString& text) override {
        titles.push_back(title);
        auto a = edits.empty() ? std::nullopt : Pop(edits);
        if (!a) return false;
        text = *a;
        return true;
    }

private:
    // An empty queue returns a value-initialised T: an empty optional, an empty string or a null
    // pointer. Each of these is the fake's way of cancelling.
    template <class T>
    static T Pop(std::deque<T>& q) {
        if (q.empty()) return T{};
        T v = q.front();
        q.pop_front();
        return v;
    }
    template <class T>
    static T PopV(std::deque<T>& q) { return Pop(q); }
};

// Keeps only the last node list passed in, and counts how many times the tree was shown.
class FakeTree final : public AppScriptTree {
public:
    void ShowSystemScripts(const std::vector<AppScriptTreeNode>& n) override { nodes = n; ++shown; }
    std::vector<AppScriptTreeNode> nodes;
    int shown = 0;
};

class AppScriptTest : public ::testing::Test {
protected:
    // Installs a message-box handler that records each kind and text and returns the unasked
    // answer, and an app terminator that only counts calls, so fatal paths neither block nor end
    // the process. The previous handlers are kept for TearDown. The context points the manager at
    // the temporary folder, with a trailing slash, and at the fakes and checker below.
    void SetUp() override {
        old_ = ui::SetMsgBoxHandler([this](int kind, const UString& text) {
            messages.push_back({kind, text});
            return ui::UnaskedAnswer(kind);
        });
        oldTerm_ = shell::SetAppTerminator([this](int) { ++fatal; });
        AppScriptContext c;
        c.ProjectFolder = dir.Path() + "/";
        c.Ui = &fakeUi;
        c.Tree = &tree;
        c.Dict = &dict;
        c.Checker = &chk;
        c.Compiler = &compiler;
        // Only an empty name is rejected, with -1; every other name passes with 0.
        c.CheckPrjName = [](UStringView n) { return n.empty() ? -1 : 0; };
        mgr = std::make_unique<TAppScriptMgr>(c);
        compiler.SetDictionary(&dict);
    }
    // Restores the handlers saved in SetUp, because the installed lambdas capture this fixture and
    // must not outlive it.
    void TearDown() override {
        ui::SetMsgBoxHandler(old_);
        shell::SetAppTerminator(oldTerm_);
    }
    // The list holds unique_ptrs, so the returned reference stays valid when later Add calls grow
    // the list. The reference stays valid until the item is deleted or the list is cleared.
    CNdAppScrptItem& Add(int32_t kind, UString code, UString prop = {}, int32_t time = 0, int32_t pint = 0) {
        auto item = std::make_unique<CNdAppScrptItem>();
        item->ScrType = kind;
        item->Exp = std::move(code);
        item->PropStr = std::move(prop);
        item->PropTime = time;
        item->PropInt = pint;
        auto* raw = item.get();
        mgr->List(kind)->push_back(std::move(item));
        return *raw;
    }
    // Collects, in emission order, the texts of the compiler's messages that have the given level.
    std::vector<UString> Texts(int level) const {
        std::vector<UString> out;
        for (const auto& m : compiler.Messages())
            if (m.Level == level) out.push_back(m.Text);
        return out;
    }
    std::string File(const char* name) const { return dir.File(name); }

    test::TempDir dir{"appscript"};
    testing::TestDict dict;
    TRuntimeFuncMgr funcs = testing::TestCatalogue();
    // The checker takes pointers to dict and funcs, so both must stay declared above it to be
    // built first.
    TExpChk chk{&dict, &funcs};
    TCompileMgr compiler;
    FakeUi fakeUi;
    FakeTree tree;
    std::unique_ptr<TAppScriptMgr> mgr;
    // Every message box shown, as a pair of its kind and its text.
    std::vector<std::pair<int, UString>> messages;
    // The number of times the app terminator was called.
    int fatal = 0;

private:
    ui::MsgBoxHandler old_;
    shell::AppTerminator oldTerm_;
};

// ---- AppScript.dat ----

TEST_F(AppScriptTest, EmptyProjectCompilesToThirtySixZeroBytes) {
    // Five int32 counts (20 bytes) are followed by the start and stop links. Each link is a length
    // of 0 and a token count of 0 (8 bytes), so 20 + 8 + 8 = 36.
    const auto bytes = mgr->CompiledBytes();
    EXPECT_EQ(bytes, std::vector<uint8_t>(36, 0));
}

// A user script's name is written as archive text, which is what the reader's Text expects.
TEST_F(AppScriptTest, UserScriptNameIsAnArchiveStringOfUnits) {
    Add(SCR_USER, u"", u"启动");
    const auto bytes = mgr->CompiledBytes();
    // Counts: user count is the fifth.
    ASSERT_GE(bytes.size(), 36u + 8u);
    // The five counts sit at offsets 0, 4, 8, 12 and 16, so offset 16 is the user count.
    EXPECT_EQ(bytes[16], 1);
    const std::vector<uint8_t> name(bytes.begin() + 36, bytes.begin() + 36 + 8);
    // The bytes are a 0xFF marker, 0xFFFE, a one-byte length of 2, then the name's two UTF-16 code
    // units.
    EXPECT_EQ(name, (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0x02, 0x2F, 0x54, 0xA8, 0x52}));
    // 36 header bytes, 8 bytes of name, then 8 bytes for the empty script's link.
    EXPECT_EQ(bytes.size(), 36u + 8u + 8u);
}

// One item of every kind is passed through the test reader, which walks the records in the
// runtime's order. A second timer is disabled to show that its period is kept while its script is
// written empty.
TEST_F(AppScriptTest, EveryRecordKindReadsBackInTheRuntimesOrder) {
    mgr->StartItem().Exp = u"n=1;";
    mgr->StopItem().Exp = u"n=2;";
    Add(SCR_TIMER, u"n=3;", {}, 1000);
    Add(SCR_VARCHANGE, u"n=4;", u"r.AlarmHH");
    CNdAppScrptItem& hk = Add(SCR_HOTKEY, u"n=5;", u"Ctrl + A");
    hk.HotKey = int16_t(0x4041);
    hk.Group = 7;
    Add(SCR_EVENT, u"n=6;", u"n>1", 2000, strKeepTrue);
    Add(SCR_USER, u"n=7;", u"U1");
    CNdAppScrptItem& off = Add(SCR_TIMER, u"n=8;", {}, 20);
    off.Enabled = 0;

    const auto read = rtreader::ReadAppScripts(mgr->CompiledBytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Start, u"n=1;");
    EXPECT_EQ(read->Exit, u"n=2;");
    ASSERT_EQ(read->Timers.size(), 2u);
    EXPECT_EQ(read->Timers[0].Period, 1000);
    EXPECT_EQ(read->Timers[0].Script, u"n=3;");
    EXPECT_EQ(read->Timers[1].Period, 20);
    EXPECT_EQ(read->Timers[1].Script, u"") << "a disabled item has length 0";
    ASSERT_EQ(read->VarChanges.size(), 1u);
    EXPECT_EQ(read->VarChanges[0].Var, u"r.AlarmHH");
    ASSERT_EQ(read->HotKeys.size(), 1u);
    EXPECT_EQ(read->HotKeys[0].Key, 0x4041);
    EXPECT_EQ(read->HotKeys[0].Group, 7);
    ASSERT_EQ(read->Events.size(), 1u);
    EXPECT_EQ(read->Events[0].Kind, strKeepTrue);
    EXPECT_EQ(read->Events[0].Period, 2000);
    EXPECT_EQ(read->Events[0].Condition, u"n>1");
    ASSERT_EQ(read->Users.size(), 1u);
    EXPECT_EQ(read->Users[0].Name, u"U1");
    EXPECT_EQ(read->Users[0].Script, u"n=7;");
}

// ---- AppScript.xml ----

std::string XPath(const std::string& file, const std::string& expr) {
    const std::string cmd = "xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Writes a file of the older layout: plain event links, no kinds and no event scripts.
void WriteLegacy(const std::string& path, const UString& timer1Msg) {
    // Writes through the same XML object archive that the manager reads.
    auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
    ar->EnterNode(u"AppScript");
    CNdEvent start;
    start.Exp = u"n=1;";
    ar->LoadStoreChild(u"AppStart", start);
    CNdEvent stop;
    ar->LoadStoreChild(u"AppStop", stop);
    ar->WriteInt(u"TimerCount", 2);
    CNdEvent t0;
    t0.Msg = u"1000";
    ar->LoadStoreChild(u"Timer0", t0);
    CNdEvent t1;
    // The caller picks Timer1's interval text: an empty text exercises the fallback to Group
    // (250), and a non-integer exercises refusal.
    t1.Msg = timer1Msg;
    t1.Group = 250;
    ar->LoadStoreChild(u"Timer1", t1);
    ar->WriteInt(u"HotkeyCount", 1);
    CNdEvent h;
    h.HotKey = int16_t(0x4041);
    h.Group = 3;
    ar->LoadStoreChild(u"Hotkey0", h);
    ar->WriteInt(u"UserScrCount", 1);
    CNdEvent u;
    u.Msg = u"U1";
    ar->LoadStoreChild(u"UserScr0", u);
    ar->LeaveNode();
    ar->Close();
}

// The legacy file must load with values derived from the old fields. The hot key's text comes from
// its code, and the empty timer Msg falls back to Group. The file is then re-saved in the current
// layout, with ScrType, PropTime and an EventScrCount of 0.
TEST_F(AppScriptTest, LegacyLayoutLoadsAndIsSavedCurrent) {
    const std::string path = File("AppScript.xml");
    WriteLegacy(path, u"");
    ASSERT_TRUE(mgr->LoadFromProject());
    ASSERT_EQ(mgr->List(SCR_TIMER)->size(), 2u);
    EXPECT_EQ((*mgr->List(SCR_TIMER))[0]->PropTime, 1000);
    EXPECT_EQ((*mgr->List(SCR_TIMER))[1]->PropTime, 250) << "from Group when Msg is empty";
    EXPECT_EQ((*mgr->List(SCR_HOTKEY))[0]->PropStr, u"Ctrl + A");
    EXPECT_EQ((*mgr->List(SCR_USER))[0]->PropStr, u"U1");
    EXPECT_EQ(mgr->StartItem().Exp, u"n=1;");

    ASSERT_TRUE(mgr->SaveToProject());
    EXPECT_EQ(XPath(path, "/XML_OBJ_STORE/AppScript/AppStart/@ScrType"), "1");
    EXPECT_EQ(XPath(path, "/XML_OBJ_STORE/AppScript/Timer1/@PropTime"), "250");
    EXPECT_EQ(XPath(path, "/XML_OBJ_STORE/AppScript/Timer1/@Msg"), "250") << "Msg mirrors the interval";
    EXPECT_EQ(XPath(path, "/XML_OBJ_STORE/AppScript/UserScr0/@Msg"), "U1");
    EXPECT_EQ(XPath(path, "/XML_OBJ_STORE/AppScript/@EventScrCount"), "0");

    // A second manager on the same context reads only the file just saved, proving that the
    // current layout keeps the hot key's code and group.
    TAppScriptMgr again(mgr->Context());
    ASSERT_TRUE(again.LoadFromProject());
    EXPECT_EQ((*again.List(SCR_TIMER))[1]->PropTime, 250);
    EXPECT_EQ((*again.List(SCR_HOTKEY))[0]->HotKey, int16_t(0x4041));
    EXPECT_EQ((*again.List(SCR_HOTKEY))[0]->Group, 3);
}

// A non-integer timer interval fails the load, calls the terminator exactly once, leaves no timers
// behind, and shows the conversion message first.
TEST_F(AppScriptTest, LegacyTimerWithNonIntegerMsgRefusesTheProject) {
    WriteLegacy(File("AppScript.xml"), u"fast");
    EXPECT_FALSE(mgr->LoadFromProject());
    EXPECT_EQ(fatal, 1);
    EXPECT_TRUE(mgr->List(SCR_TIMER)->empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().second, u"fast不是合法整数");
}

// Round trip through the current layout, including CR LF inside code and every event property:
// condition, period and kind.
TEST_F(AppScriptTest, CurrentLayoutRoundTripsEveryKind) {
    mgr->StartItem().Exp = u"n=1;\r\nn=2;";
    Add(SCR_TIMER, u"a=1;", {}, 1500);
    Add(SCR_VARCHANGE, u"", u"r");
    Add(SCR_EVENT, u"b=1;", u"n>2", 700, strChange);
    Add(SCR_USER, u"", u"启动");
    ASSERT_TRUE(mgr->SaveToProject());
    TAppScriptMgr again(mgr->Context());
    ASSERT_TRUE(again.LoadFromProject());
    EXPECT_EQ(again.StartItem().Exp, u"n=1;\r\nn=2;");
    EXPECT_EQ((*again.List(SCR_TIMER))[0]->PropTime, 1500);
    EXPECT_EQ((*again.List(SCR_VARCHANGE))[0]->PropStr, u"r");
    const auto& ev = *(*again.List(SCR_EVENT))[0];
    EXPECT_EQ(ev.PropStr, u"n>2");
    EXPECT_EQ(ev.PropTime, 700);
    EXPECT_EQ(ev.PropInt, strChange);
    EXPECT_EQ(ev.ScrType, SCR_EVENT);
    EXPECT_EQ((*again.List(SCR_USER))[0]->PropStr, u"启动");
}

// The timer added first is dropped, because loading with no file clears the lists and succeeds.
// That load shows one warning and does not call the terminator.
TEST_F(AppScriptTest, MissingFileMeansNoScriptsDamagedFileRefusesTheProject) {
    Add(SCR_TIMER, u"", {}, 100);
    EXPECT_TRUE(mgr->LoadFromProject());
    EXPECT_TRUE(mgr->List(SCR_TIMER)->empty());
    EXPECT_EQ(fatal, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, ui::kMsgWarning);

    struct Damaged {
        const char* what;
        const char* bytes;
    };
    const Damaged damaged[] = {
        {"cut short", "<XML_OBJ_STORE><AppScript TimerCount="},
        {"a count no project has",
         "<XML_OBJ_STORE><AppScript TimerCount=\"2000000000\"><AppStart ScrType=\"1\"/></AppScript></XML_OBJ_STORE>"},
        {"no AppScript node", "<XML_OBJ_STORE><Other/></XML_OBJ_STORE>"},
    };
    // fatal is reset for each case so that each damaged file must call the terminator exactly
    // once. Each case must also leave the timer list empty.
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.what);
        fatal = 0;
        dir.Write("AppScript.xml", d.bytes);
        EXPECT_FALSE(mgr->LoadFromProject());
        EXPECT_EQ(fatal, 1);
        EXPECT_TRUE(mgr->List(SCR_TIMER)->empty());
    }
}

// ---- ScriptList.txt ----

TEST_F(AppScriptTest, ScriptListIsGbkWithCrLfAndEmptyWithoutUserScripts) {
    // Only user scripts are listed; the timer contributes no line.
    Add(SCR_USER, u"", u"启动");
    Add(SCR_USER, u"", u"Fill");
    Add(SCR_TIMER, u"", {}, 100);
    ASSERT_TRUE(mgr->SaveToProject());
    const auto bytes = ReadBytes(File("ScriptList.txt"));
    // Each name is converted with UToAnsi and followed by CR LF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), UToAnsi(u"启动") + "\r\nFill\r\n");
    // The file starts directly with the first name's first encoded byte, not a byte-order mark.
    EXPECT_EQ(bytes[0], 0xC6) << "no byte-order mark";
    // Index 1 is deleted before index 0, because deleting 0 first would leave only one item and
    // make index 1 out of range. Each deletion rewrites the list file, which ends up empty but
    // still present.
    mgr->DeleteScript((*mgr->List(SCR_USER))[1].get());
    mgr->DeleteScript((*mgr->List(SCR_USER))[0].get());
    EXPECT_TRUE(ReadBytes(File("ScriptList.txt")).empty());
    EXPECT_TRUE(FileExists(File("ScriptList.txt")));
}

// ---- commands ----

TEST_F(AppScriptTest, NewTimerAnswers) {
    struct Case {
        const char16_t* answer;
        bool made;
        int32_t interval;
    };
    // A trailing "ms" is accepted in any case. The range is 15 to 86400000 (one day in ms): 14 and
    // 86400001 are refused with the range message, and 15 and 86400000 are accepted.
    const Case cases[] = {{u"1000ms", true, 1000}, {u"1000MS", true, 1000}, {u"1000", true, 1000},
                          {u"14", false, 0},       {u"15", true, 15},       {u"86400000", true, 86400000},
                          {u"86400001", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.answer));
        // Each case starts from empty lists and no messages, so size and message checks see only
        // this answer.
        mgr->ClearAll();
        messages.clear();
        fakeUi.inputs = {UString(c.answer)};
        mgr->NewScript(SCR_TIMER);
        ASSERT_EQ(mgr->List(SCR_TIMER)->size(), c.made ? 1u : 0u);
        if (c.made) {
            EXPECT_EQ((*mgr->List(SCR_TIMER))[0]->PropTime, c.interval);
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].second, u"最小间隔15mS，最大间隔1天");
        }
    }
    fakeUi.inputs = {UString(u"12a")};
    // A non-numeric answer such as "12a" makes the conversion throw out of NewScript, and nothing
    // is added.
    EXPECT_THROW(mgr->NewScript(SCR_TIMER), shell::ConvertError);
    EXPECT_TRUE(mgr->List(SCR_TIMER)->empty());
    // Equal intervals are allowed.
    fakeUi.inputs = {UString(u"500"), UString(u"500")};
    mgr->NewScript(SCR_TIMER);
    mgr->NewScript(SCR_TIMER);
    EXPECT_EQ(mgr->List(SCR_TIMER)->size(), 2u);
}

// Creating a timer opens its code editor titled with the interval. The LF text is stored with CR
// LF, the XML is saved, and the tree is redrawn. The tree has seven top nodes; the third holds the
// timers.
TEST_F(AppScriptTest, NewScriptOpensTheCodeSavesAndShowsTheTree) {
    fakeUi.inputs = {UString(u"200")};
    fakeUi.edits = {UString(u"n=1;\nn=2;")};
    mgr->NewScript(SCR_TIMER);
    ASSERT_EQ(mgr->List(SCR_TIMER)->size(), 1u);
    EXPECT_EQ(fakeUi.titles, std::vector<UString>{u"200mS"});
    EXPECT_EQ((*mgr->List(SCR_TIMER))[0]->Exp, u"n=1;\r\nn=2;") << "stored with CR LF";
    EXPECT_TRUE(FileExists(File("AppScript.xml")));
    ASSERT_EQ(tree.nodes.size(), 7u);
    EXPECT_EQ(tree.nodes[2].Text, u"定时脚本");
    EXPECT_EQ(tree.nodes[2].Image, 20);
    ASSERT_EQ(tree.nodes[2].Children.size(), 1u);
    EXPECT_EQ(tree.nodes[2].Children[0].Text, u"200mS");
}

TEST_F(AppScriptTest, DuplicatesAndUnlistableNamesAreRefused) {
    struct Case {
        int32_t kind;
        const char16_t* name;
        const char16_t* message;
    };
    // These existing names are what the first two cases collide with.
    Add(SCR_VARCHANGE, u"", u"n");
    Add(SCR_USER, u"", u"U1");
    const Case cases[] = {
        {SCR_VARCHANGE, u"n", u"[n]脚本已经存在"},
        {SCR_USER, u"U1", u"[U1]脚本已经存在"},
        {SCR_USER, u"한글", u"[한글]含有计划任务脚本列表(GBK)不能保存的字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        messages.clear();
        // Data-change names come from the variable picker, and all other names come from text
        // input.
        if (c.kind == SCR_VARCHANGE) fakeUi.picks = {UString(c.name)};
        else fakeUi.inputs = {UString(c.name)};
        mgr->NewScript(c.kind);
        // Every refused name leaves its list at the single pre-added item and shows exactly one
        // message.
        EXPECT_EQ(mgr->List(c.kind)->size(), 1u);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].second, c.message);
    }
    // Renaming to a name GBK cannot hold is refused too; its own name changes nothing.
    CNdAppScrptItem& u1 = *(*mgr->List(SCR_USER))[0];
    // Hangul cannot be encoded in GBK, so the rename is refused and the name stays U1.
    fakeUi.inputs = {UString(u"한")};
    mgr->EditScriptProps(&u1);
    EXPECT_EQ(u1.PropStr, u"U1");
    fakeUi.inputs = {UString(u"U1")};
    messages.clear();
    mgr->EditScriptProps(&u1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FindAppScriptByName(*mgr, u"U1"), &u1);
    // Name lookup is case-sensitive.
    EXPECT_EQ(FindAppScriptByName(*mgr, u"u1"), nullptr);
}

TEST_F(AppScriptTest, CancelledDialogsAddNothing) {
    // All queues are empty, so every dialog cancels. Nothing is added, and the XML file is never
    // written.
    for (int32_t kind : {SCR_TIMER, SCR_VARCHANGE, SCR_HOTKEY, SCR_EVENT, SCR_USER}) {
        mgr->NewScript(kind);
        EXPECT_TRUE(mgr->List(kind)->empty()) << kind;
    }
    EXPECT_FALSE(FileExists(File("AppScript.xml")));
}

TEST_F(AppScriptTest, RenamingAVariableOnlyAHotKeyScriptUses) {
    Add(SCR_TIMER, u"x=1;", {}, 100);
    Add(SCR_HOTKEY, u"n=n+1;", u"F5");
    // The result counts the changed texts. Only the hot-key code mentions n, so the count is 1,
    // and the change is saved.
    EXPECT_EQ(mgr->RenameVar(u"n", u"m"), 1);
    EXPECT_EQ((*mgr->List(SCR_HOTKEY))[0]->Exp, u"m=m+1;");
    EXPECT_TRUE(FileExists(File("AppScript.xml")));
    EXPECT_EQ(mgr->RenameVar(u"zz", u"m"), 0);
    // Data-change and event properties count as texts of their own.
    Add(SCR_VARCHANGE, u"x=2;", u"x");
    Add(SCR_EVENT, u"", u"x>1", 500, strTrue);
    // For x, four texts change: the timer code, the data-change code, the data-change variable and
    // the event condition. The empty event code does not count, so 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(mgr->RenameVar(u"x", u"y"), 4);
    EXPECT_EQ((*mgr->List(SCR_VARCHANGE))[0]->PropStr, u"y");
    EXPECT_EQ((*mgr->List(SCR_EVENT))[0]->PropStr, u"y>1");
}

TEST_F(AppScriptTest, JumpsOpenTheCodeOrTheProperties) {
    Add(SCR_TIMER, u"", {}, 100);
    Add(SCR_USER, u"", u"U1");
    // Index 1 is past the end, -1 is negative and kind 9 is unknown, so none of those three calls
    // opens anything. Only the first timer and the start script open their code.
    mgr->JumpToScript(0, SCR_TIMER);
    mgr->JumpToScript(1, SCR_TIMER);  // past the end
    mgr->JumpToScript(-1, SCR_TIMER);
    mgr->JumpToScript(0, 9);
    mgr->JumpToScript(0, SCR_START);
    EXPECT_EQ(fakeUi.titles, (std::vector<UString>{u"100mS", u"程序启动脚本"}));
    fakeUi.inputs = {UString(u"U2")};
    // Adding 4096 to the kind opens the item's properties instead of its code; here that is the
    // rename input, answered with U2.
    mgr->JumpToScript(0, 4096 + SCR_USER);
    EXPECT_EQ((*mgr->List(SCR_USER))[0]->PropStr, u"U2");
}

TEST_F(AppScriptTest, HotKeyLookupComparesCodes) {
    // Two keys outside the name table both show only "Ctrl + ".
    Add(SCR_HOTKEY, u"", HotkeyToText(0x4000 | 0x97)).HotKey = int16_t(0x4000 | 0x97);
    EXPECT_EQ(mgr->IndexOfHotKey(0x4000 | 0x98), -1);
    EXPECT_EQ(mgr->IndexOfHotKey(0x4000 | 0x97), 0);
}

// ---- compiling ----

TEST_F(AppScriptTest, CompileMessages) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::vector<UString> errors;
        std::vector<UString> infos;
    };
    // Compile returns true exactly when no error is emitted. In these cases a kind's completion
    // info appears only when it has items and no errors. The final system-scripts info appears in
    // every case shown.
    const std::vector<Case> cases = {
        {"nothing", [] {}, {}, {u"系统脚本编译完成"}},
        {"bad start", [&] { mgr->StartItem().Exp = u"n=;"; }, {u"程序启动脚本出错"}, {u"系统脚本编译完成"}},
        {"bad condition, good code", [&] { Add(SCR_EVENT, u"n=1;", u"n+", 500, strTrue); },
         {u"事件脚本表达式"}, {u"系统脚本编译完成"}},
        {"good event", [&] { Add(SCR_EVENT, u"n=1;", u"n>1", 500, strTrue); }, {},
         {u"事件脚本编译完成", u"系统脚本编译完成"}},
        {"variable gone", [&] { Add(SCR_VARCHANGE, u"n=1;", u"gone"); }, {u"找不到变量: gone"},
         {u"系统脚本编译完成"}},
        {"property not allowed", [&] { Add(SCR_VARCHANGE, u"n=1;", u"s.AlarmHH"); },
         {u"变量属性不存在: s.AlarmHH"}, {u"系统脚本编译完成"}},
        {"property allowed", [&] { Add(SCR_VARCHANGE, u"n=1;", u"r.AlarmHH"); }, {},
         {u"数据变化脚本编译完成", u"系统脚本编译完成"}},
        {"deleted security group", [&] { Add(SCR_HOTKEY, u"n=1;", u"F5").Group = 9; }, {u"找不到安全组: 9"},
         {u"系统脚本编译完成"}},
        {"timer and user", [&] { Add(SCR_TIMER, u"n=1;", {}, 100); Add(SCR_USER, u"b=1;", u"U"); }, {},
         {u"定时脚本编译完成", u"用户自定义脚本编译完成", u"系统脚本编译完成"}},
    };
    // Only security group 1 exists, so the hot key's group 9 is reported.
    mgr->Context().SecurityGroupExists = [](int32_t id) { return id == 1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists, the start code and the compiler messages are reset so that each case's
        // messages stand alone.
        mgr->ClearAll();
        mgr->StartItem().Exp.clear();
        compiler.ClearMessages();
        c.setup();
        EXPECT_EQ(mgr->Compile(dir.Path()), c.errors.empty());
        EXPECT_EQ(Texts(clError), c.errors);
        EXPECT_EQ(Texts(clInfo), c.infos);
        if (!c.errors.empty()) {
            // A failed compile records no variable usages.
            EXPECT_TRUE(compiler.Usages().empty());
        }
    }
    // A successful compile writes AppScript.dat into the folder that was passed in.
    EXPECT_TRUE(FileExists(File("AppScript.dat")));
}

TEST_F(AppScriptTest, CompileUsagesLeadBackToTheProperties) {
    Add(SCR_VARCHANGE, u"n=1;", u"r");
    Add(SCR_EVENT, u"s=\"a\";", u"b", 500, strTrue);
    ASSERT_TRUE(mgr->Compile(dir.Path()));
    std::vector<std::tuple<UString, uint16_t, UString>> got;
    // The code usages are listed before the property usages. A property usage has its code usage's
    // Sub plus 4096 and a detail text: 4 + 4096 = 4100 and 6 + 4096 = 4102, the same offset
    // JumpToScript uses to open properties.
    for (const auto& u : compiler.Usages()) got.push_back({dict.NameAt(u.Var), u.Sub, u.Detail});
    const std::vector<std::tuple<UString, uint16_t, UString>> want = {
        {u"n", 4, u""}, {u"r", 4100, u"控制变量"}, {u"s", 6, u""}, {u"b", 4102, u"控制表达式"}};
    EXPECT_EQ(got, want);
}

TEST_F(AppScriptTest, AnUnwritableOutputIsAnErrorNotCompleted) {
    dir.Write("plainfile", "x");
    // A plain file given as the output folder cannot hold AppScript.dat. The compile fails with
    // one error and no info messages, not even the final completion info.
    EXPECT_FALSE(mgr->Compile(File("plainfile")));
    ASSERT_EQ(Texts(clError).size(), 1u);
    EXPECT_TRUE(StartsWith(Texts(clError)[0], u"无法创建系统脚本文件: "));
    EXPECT_TRUE(Texts(clInfo).empty());
}

}  // namespace
}  // namespace nd::script
