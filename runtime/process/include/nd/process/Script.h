// The script language at run time: the compiler that turns a script or an expression
// into a flat token array, the interpreter that walks it, and the value record that
// flows between them, the built-ins and the picture links. UI thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nd/runtime/ScriptToken.h"
#include "nd/ustring.h"

namespace nd {
class IniFile;
}

namespace nd::rt {

class CRealDB;

enum ScriptKeywordKind : uint16_t {
    tokIf = 8, tokElse = 9, tokWhile = 10, tokReturn = 11, tokContinue = 12, tokBreak = 13,
    tokLong = 18, tokFloat = 19, tokBool = 20, tokStringKw = 21,
};

enum ScriptValueType : int32_t { svNone = 0, svString = 1, svReal = 2, svDiscrete = 4, svInteger = 8 };

// Type, then a double for numbers or an owned zero-terminated text for type 1. Texts are
// made with new[]; the holder frees them with FreeScriptValue.
struct ScriptValue {
    int32_t type;
    uint8_t payload[8];

    double Number() const {
        double v;
        std::memcpy(&v, payload, 8);
        return v;
    }
    void SetNumber(double v) { std::memcpy(payload, &v, 8); }
    char16_t* Text() const {
        char16_t* p;
        std::memcpy(&p, payload, sizeof p);
        return p;
    }
    void SetText(char16_t* p) { std::memcpy(payload, &p, sizeof p); }
};
static_assert(sizeof(ScriptValue) == 12);

void FreeScriptValue(ScriptValue* v);  // frees the text and the record (made by EvalExpr)

// What scripts reach beyond the database: the frame's windows, users, logging, recipes,
// named scripts and the communication manager. Every call is optional.
class IScriptHost {
public:
    virtual ~IScriptHost() = default;
    virtual void Log(const UString& /*text*/, int /*level*/) {}
    virtual void ShowMessage(const UString& /*text*/) {}
    // The rows that only forward their evaluated arguments (windows, pictures, trends,
    // users, sounds, exports, records, alarms): row number and arguments in order.
    virtual void Forward(int /*row*/, const std::vector<UString>& /*texts*/, const std::vector<double>& /*numbers*/) {}
    virtual void AckVarAlarms(int /*var*/) {}
    virtual void AckGroupAlarms(const UString& /*group*/) {}
    virtual void SampleVar(int /*var*/) {}
    virtual void SampleEnd() {}
    virtual void BeginPacket() {}
    virtual void EndPacket() {}
    virtual void RunNamedScript(const UString& /*name*/) {}
    virtual int RecipeLoad(const UString&, const UString&) { return 0; }
    virtual int RecipeSave(const UString&, const UString&) { return 0; }
    virtual int RecipeNext(const UString&, UString& /*name*/) { return 0; }
    virtual int RecipePrev(const UString&, UString& /*name*/) { return 0; }
    virtual int RecipeSelect(const UString&, UString& /*name*/, const UString& /*caption*/) { return 0; }
    virtual int RecipeInsert(const UString&, const UString&, const UString&) { return 0; }
    virtual int RecipeDelete(const UString&, const UString&) { return 0; }
    virtual void SmsSend(const UString&, const UString&, const UString&) {}
    virtual bool SmsRecv(const UString&, UString[3]) { return false; }
    // The exit mode is -1 when the call gives none.
    virtual void Exit(int /*mode*/) {}
    virtual void FrameCommand(int /*command*/) {}
    // 0 success, otherwise errno (EPERM without the privilege).
    virtual int SetLocalTime(int /*y*/, int /*mo*/, int /*d*/, int /*h*/, int /*mi*/, int /*s*/) { return 0; }
    // The file as one argument to the desktop's opener; false when it could not start.
    virtual bool StartApp(const UString& /*file*/) { return true; }
};

// How long one run may loop before it is abandoned: rounds of all its loops together and
// wall time, whichever ends first. 0 switches a limit off.
struct ScriptLimits {
    int64_t maxRounds = 10'000'000;
    int64_t maxMs = 5000;
};

// The database the compiler resolves names against and the interpreter reads and writes,
// the host, and the limits. Process-wide, set once by the frame (and by tests).
void SetScriptEnv(CRealDB* db, IScriptHost* host);
// The limits from the runtime's settings, section "Script": "MaxLoopRounds" and "MaxRunMs"
// (0 switches one off; missing, negative or unreadable keys keep the defaults).
ScriptLimits ReadScriptLimits(const IniFile& settings);
void SetScriptLimits(const ScriptLimits& limits);
ScriptLimits GetScriptLimits();
CRealDB* ScriptDB();
IScriptHost* ScriptHostOf();

// A new token array ending with kind 1; an empty text or a lexical error gives the end
// token alone. `owner` names the script in the log line of a refused text.
ScriptToken* CompileScript(const char16_t* text, const UString& owner = {});
void FreeScript(ScriptToken* tokens);  // the array and its texts
void CollectScriptVars(const ScriptToken* tokens, std::vector<uint16_t>& list);

// 0 when the run ended normally, 1 when it was abandoned (logged).
int RunScript(const ScriptToken* tokens, int trigger);
int CurrentTrigger();
ScriptValue* EvalExpr(const ScriptToken* tokens);
void EvalExprInto(const ScriptToken* tokens, ScriptValue* value);
void AssignExprValue(const ScriptToken* tokens, const ScriptValue* value);

// Attributes of a variable kind (CRealDB's 1 discrete, 2 integer, 3 real, 4 string),
// names ignoring case: false when the kind has no such attribute.
bool FindVarAttr(uint16_t varKind, UStringView name, uint16_t& code, uint16_t& type);
const char16_t* GetVarAttrName(int code);

// Doubles into 32-bit integers, truncated toward zero; NaN and values outside the range
// give INT32_MIN, the value a 32-bit store has always received for them.
int32_t TruncToInt32(double v);
// The number rounded to six decimals as printing it with "%.6f" and reading it back gives.
double RoundSixDecimals(double v);

}  // namespace nd::rt
