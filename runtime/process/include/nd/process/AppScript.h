// The project's system scripts at run time, read from AppScript.dat: start and exit,
// timers, data changes, events over conditions, hot keys and user scripts by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/process/Script.h"
#include "nd/runtime/RtInterfaces.h"

class CArchive;

namespace nd::rt {

class CRealDB;

// A compiled script; the tokens are freed with it.
class ScriptLink {
public:
    ScriptLink() = default;
    ScriptLink(ScriptLink&& o) noexcept : tokens_(o.tokens_) { o.tokens_ = nullptr; }
    ScriptLink& operator=(ScriptLink&& o) noexcept {
        std::swap(tokens_, o.tokens_);
        return *this;
    }
    ~ScriptLink() { FreeScript(tokens_); }
    void Reset(ScriptToken* t) {
        FreeScript(tokens_);
        tokens_ = t;
    }
    const ScriptToken* Tokens() const { return tokens_; }
    bool Compiled() const { return tokens_ != nullptr; }

private:
    ScriptToken* tokens_ = nullptr;
};

// A link's serialised form: its expression text; precompiled tokens are refused.
UString ReadLinkText(CArchive& ar);

// Compiles a script and sets a use flag on every dictionary variable it reads: 0x01 for
// picture scripts (triggers 9, 10, 11), 0x20 for 15, 0x10 for any other trigger.
ScriptToken* CompileAndMarkScript(CRealDB& db, const UString& text, int trigger, const UString& owner);

enum ScrTriggerKind : uint16_t { trgTrue = 1, trgFalse = 2, trgKeepTrue = 3, trgKeepFalse = 4, trgChange = 5 };

// Hot-key bits as the editor stores them beside the key code.
enum HotKeyBits : uint16_t { hkShift = 0x2000, hkCtrl = 0x4000, hkAlt = 0x8000 };

class CScript {
public:
    struct Timer {
        int32_t period = 0, elapsed = 0;
        ScriptLink script;
    };
    struct HotKey {
        uint16_t key = 0, group = 0;
        ScriptLink script;
    };
    struct VarChange {
        uint16_t var = 0, attr = 0;  // var 0: the name gave no variable, never runs
        int32_t busy = 0;
        ScriptLink script;
    };
    struct Event {
        uint16_t kind = 0;
        int32_t period = 0, elapsed = 0;
        ScriptLink condition, script;
        std::vector<uint16_t> vars;
        int32_t lastTruth = 0, busy = 0;
    };
    struct User {
        UString name;
        ScriptLink script;
    };

    CScript(CRealDB& db, const IClock& clock) : db_(db), clock_(clock) {}
    ~CScript() { Clear(); }

    // 0 success or no file, 1 the file could not be read (the tables read so far stay).
    int Load(const std::string& projectDir);
    void RunStartScript();
    void RunExitScript();
    void OnTimer();
    void OnVarChanged(int var, int attr);
    void RunNamedScript(const UString& name);
    // A released key with its modifiers: the first record whose key matches runs when the
    // user may use its security group. True when a record matched.
    bool OnHotKey(uint16_t keyCode, bool shift, bool ctrl, bool alt, const std::function<bool(uint16_t)>& access);
    void Clear();

    bool Enabled() const { return enabled_ != 0; }
    void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
    const std::vector<HotKey>& HotKeys() const { return hotKeys_; }
    const std::vector<Timer>& Timers() const { return timers_; }
    const std::vector<VarChange>& VarChanges() const { return varChanges_; }
    const std::vector<Event>& Events() const { return events_; }
    const std::vector<User>& Users() const { return users_; }

private:
    bool Read(const std::vector<uint8_t>& bytes);
    ScriptToken* Compile(const UString& text, int trigger, const UString& owner);
    static int Truth(const ScriptToken* condition, bool& isText);

    CRealDB& db_;
    const IClock& clock_;
    int32_t enabled_ = 0;
    ScriptLink start_, exit_;
    std::vector<Timer> timers_;
    std::vector<HotKey> hotKeys_;
    std::vector<VarChange> varChanges_;
    std::vector<Event> events_;
    std::vector<User> users_;
    uint64_t lastTick_ = 0;
    bool ticked_ = false;
};

}  // namespace nd::rt
