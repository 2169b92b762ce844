// A database with one variable of each kind for scripts to read and write, and a host
// that records what the scripts hand on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "nd/process/Script.h"

namespace rtp {

// Turns each host callback into a record that tests can compare. Log goes to logs with its level,
// ShowMessage goes to messages, and every other call becomes one string in calls. Forward builds
// "row" plus the row number, then each text in single quotes, then each number through
// FloatToText, all separated by blanks.
struct RecordingHost : nd::rt::IScriptHost {
    std::vector<std::pair<std::string, int>> logs;  // text, level
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    void Log(const nd::UString& t, int level) override { logs.emplace_back(nd::ToUtf8(t), level); }
    void ShowMessage(const nd::UString& t) override { messages.push_back(nd::ToUtf8(t)); }
    void Forward(int row, const std::vector<nd::UString>& texts, const std::vector<double>& nums) override {
        std::string c = "row" + std::to_string(row);
        for (const auto& t : texts) c += " '" + nd::ToUtf8(t) + "'";
        for (double n : nums) c += " " + nd::ToUtf8(nd::FloatToText(n));
        calls.push_back(c);
    }
    void Add(const std::string& c) { calls.push_back(c); }
    void AckVarAlarms(int v) override { Add("ack " + std::to_string(v)); }
    void AckGroupAlarms(const nd::UString& g) override { Add("ackgroup " + nd::ToUtf8(g)); }
    void SampleVar(int v) override { Add("sample " + std::to_string(v)); }
    void SampleEnd() override { Add("sampleend"); }
    void BeginPacket() override { Add("begin"); }
    void EndPacket() override { Add("end"); }
    void RunNamedScript(const nd::UString& n) override { Add("call " + nd::ToUtf8(n)); }
    void Exit(int mode) override { Add("exit " + std::to_string(mode)); }
    void FrameCommand(int c) override { Add("command " + std::to_string(c)); }
    // Returned by SetLocalTime, so a test can make setting the clock fail.
    int setTimeResult = 0;
    int SetLocalTime(int y, int mo, int d, int h, int mi, int s) override {
        Add("settime " + std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " +
            std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s));
        return setTimeResult;
    }
    // Returned by StartApp, so a test can make starting an application fail.
    bool startResult = true;
    bool StartApp(const nd::UString& f) override {
        Add("start " + nd::ToUtf8(f));
        return startResult;
    }
    std::vector<nd::UString> recipeItems;  // for the name steps
    // Always reports 1 after recording the file and item.
    int RecipeLoad(const nd::UString& f, const nd::UString& i) override {
        Add("rload " + nd::ToUtf8(f) + " " + nd::ToUtf8(i));
        return 1;
    }
    // Records the name as it was passed in, then replaces it with "Next", so a test can see both
    // the incoming and the outgoing name.
    int RecipeNext(const nd::UString& f, nd::UString& name) override {
        Add("rnext " + nd::ToUtf8(f) + " " + nd::ToUtf8(name));
        name = u"Next";
        return 1;
    }
    // The first argument is not recorded; only the caption is. The name always comes back as
    // "Chosen".
    int RecipeSelect(const nd::UString&, nd::UString& name, const nd::UString& caption) override {
        Add("rselect " + nd::ToUtf8(caption));
        name = u"Chosen";
        return 1;
    }
};

// Variables 18 I (integer), 19 R (real), 20 D (discrete), 21 S (string), 22 J (integer).
struct ScriptDb : ::testing::Test {
    Project p;
    std::unique_ptr<LoadedDb> l;
    RecordingHost host;
    int I = 0, R = 0, D = 0, S = 0, J = 0;
    void SetUp() override {
        p.Int(u"I", 0, -2000000000, 2000000000);
        p.Real(u"R", 0, -1e300, 1e300);
        p.Disc(u"D", 0);
        p.Str(u"S", u"");
        p.Int(u"J", 0, -2000000000, 2000000000);
        l = std::make_unique<LoadedDb>(p.Write());
        ASSERT_EQ(l->Load(), 0);
        I = db().FindVarByName(u"I"), R = db().FindVarByName(u"R"), D = db().FindVarByName(u"D");
        S = db().FindVarByName(u"S"), J = db().FindVarByName(u"J");
        ASSERT_EQ(I, 18);
        nd::rt::SetScriptEnv(&db(), &host);
        nd::rt::SetScriptLimits({});
    }
    // Clears the script environment so that no later code reaches this fixture's database or host
    // after they are destroyed.
    void TearDown() override { nd::rt::SetScriptEnv(nullptr, nullptr); }
    nd::rt::CRealDB& db() { return l->db; }

    // Owns a compiled token array and releases it with FreeScript on destruction. Copying is
    // deleted so the array is freed once only. Count walks to the tokEnd entry, so t must point at
    // an array that has one.
    struct Tokens {
        nd::rt::ScriptToken* t;
        explicit Tokens(nd::rt::ScriptToken* x) : t(x) {}
        ~Tokens() { nd::rt::FreeScript(t); }
        Tokens(const Tokens&) = delete;
        size_t Count() const {
            size_t n = 0;
            while (t[n].kind != nd::rt::tokEnd) ++n;
            return n;
        }
    };
    // The owner name becomes the prefix of any compile log line, for example "Timer1: ...".
    static Tokens Compile(const char16_t* text, const nd::UString& owner = {}) {
        return Tokens(nd::rt::CompileScript(text, owner));
    }
    // Returns RunScript's result; the tests treat 0 as a run that finished normally.
    int Run(const char16_t* text) {
        Tokens t = Compile(text);
        return nd::rt::RunScript(t.t, 1);
    }
    struct Result {
        int type;
        double number;
        std::string text;
    };
    // A string result keeps number 0, and its text only when Text() is non-null. A numeric result
    // keeps an empty text. The value is freed before returning, so Result holds only copies.
    static Result Eval(const char16_t* text) {
        Tokens t = Compile(text);
        nd::rt::ScriptValue* v = nd::rt::EvalExpr(t.t);
        Result r{v->type, v->type == nd::rt::svString ? 0 : v->Number(),
                 v->type == nd::rt::svString && v->Text() ? nd::ToUtf8(v->Text()) : ""};
        nd::rt::FreeScriptValue(v);
        return r;
    }
    // Matches a substring of any log entry, whatever its level.
    bool Logged(const std::string& part) const {
        for (const auto& [t, lv] : host.logs)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace rtp
