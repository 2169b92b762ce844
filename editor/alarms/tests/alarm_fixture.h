// An alarm manager over a real dictionary and alarm group tree, with a recording
// language table, delayed-call queue, picker and dialog, and compile messages kept.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "dict_fixture.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/files.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/messages.h"

namespace almtest {

using nd::UString;
using namespace nd::alarms;

// Ids from 1 in registration order; an equal text gets its earlier id.
struct RecordingTexts : IAlarmTexts {
    std::vector<UString> texts;
    std::vector<UString> owners;
    void RegisterString(int32_t& id, const UString& text, const UString& owner) override {
        owners.push_back(owner);
        if (text.empty()) {
            id = 0;
            return;
        }
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) {
                id = int32_t(i + 1);
                return;
            }
        texts.push_back(text);
        id = int32_t(texts.size());
    }
};

struct ScriptedUi : IAlarmUi {
    std::deque<UString> picks;                       // answers of the picker, in order
    std::vector<int> filters;                        // filters it was asked with
    std::function<bool(TAlarmItem&)> editor = [](TAlarmItem&) { return true; };
    AlarmListModel shown;
    UString SelectVarName(int filter, bool) override {
        filters.push_back(filter);
        if (picks.empty()) return {};
        UString p = picks.front();
        picks.pop_front();
        return p;
    }
    bool ExecuteEditor(TAlarmItem& item) override { return editor(item); }
    void ShowList(const AlarmListModel& l) override { shown = l; }
};

// Reads a reference file from the golden directory; a failed read adds a test failure but still
// returns the buffer, possibly empty, so callers keep running.
inline std::vector<uint8_t> Golden(const char* name) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(nd::ReadWholeFile(std::string(ND_ALARMS_GOLDEN_DIR "/") + name, b)) << name;
    return b;
}

class AlarmEnv {
public:
    AlarmEnv() {
        groups = std::make_unique<nd::TAlmGroupMgr>(env.dir.Path(), &env.names, nullptr);
        groups->BeginLoad();
        groups->LoadFromText(u"G\r\n\tSub\r\n\t\tDeep\r\nH\r\n", u"test");
        groups->Rebuild();
        AlarmContext c;
        c.projectFolder = env.dir.Path();
        c.dict = env.dict.get();
        c.groups = groups.get();
        c.texts = &texts;
        c.compiler = &compiler;
        c.delayedCall = [this](std::function<void()> f) { queue.push_back(std::move(f)); };
        c.ui = &ui;
        mgr = std::make_unique<TAlarmMgr>(c);
        oldTerm = nd::shell::SetAppTerminator([this](int) { ++fatal; });
    }
    ~AlarmEnv() { nd::shell::SetAppTerminator(oldTerm); }

    nd::DictVar* Var(const UString& name, nd::VarKind kind, double min = 0, double max = 0) {
        nd::DictVar* v = env.Add(name, kind);
        // Sets the integer and the float bounds from the same numbers; the integer ones truncate,
        // so a min of 2.7 becomes Min 2 while FMin stays 2.7.
        v->Min = int32_t(min), v->Max = int32_t(max), v->FMin = min, v->FMax = max;
        return v;
    }
    // The returned pointer stays owned by the manager and is valid only while the manager holds
    // the item.
    TAlarmItem* Alarm(const UString& name, uint16_t type, uint16_t flag, uint16_t pri = 1) {
        auto a = std::make_unique<TAlarmItem>();
        a->SetName(name);
        a->Type = type;
        a->Flag = flag;
        a->Pri = pri;
        TAlarmItem* p = a.get();
        // A refused AddItem is recorded as a failure, but the pointer is still returned.
        EXPECT_TRUE(mgr->AddItem(std::move(a)));
        return p;
    }
    void RunQueue() {
        // The queue is moved out and emptied first, so calls queued by the callbacks themselves
        // land in a fresh queue and wait for the next RunQueue instead of running in this loop.
        auto q = std::move(queue);
        queue.clear();
        for (auto& f : q) f();
    }
    // Keeps only compiler messages whose level equals the argument exactly, in the compiler's
    // order.
    std::vector<UString> Messages(int level) const {
        std::vector<UString> out;
        for (const auto& m : compiler.Messages())
            if (m.Level == level) out.push_back(m.Text);
        return out;
    }
    std::string XmlPath() const { return env.dir.File("Alarm.xml"); }

    // Members are built in declaration order, so env exists before groups, which takes its
    // directory and names in the constructor.
    fake::DictEnv env;   // first: its report catcher sees everything
    std::unique_ptr<nd::TAlmGroupMgr> groups;
    RecordingTexts texts;
    nd::script::TCompileMgr compiler;
    std::vector<std::function<void()>> queue;
    ScriptedUi ui;
    // Declared after everything its context points to, so it is destroyed before them.
    std::unique_ptr<TAlarmMgr> mgr;
    int fatal = 0;
    nd::shell::AppTerminator oldTerm;
};

}  // namespace almtest
