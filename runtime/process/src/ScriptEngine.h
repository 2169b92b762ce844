// The interpreter's state as the statement runner, the evaluator and the built-ins share it.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "nd/process/Script.h"

namespace nd::rt {

constexpr size_t kMaxText = 127;

// A value inside the engine; ScriptValue is its form at the interfaces.
struct Val {
    int32_t type = svReal;
    double d = 0;
    UString s;
    bool HasText() const { return type == svString; }
    static Val Num(int32_t t, double v) { return {t, v, {}}; }
    static Val Str(UString s) { return {svString, 0, std::move(s)}; }
};

// A number on the fast path of expressions (no text).
struct Num {
    int32_t type;
    double d;
};

// An expression read once into postfix steps over numbers: variables, numeric scalar
// locals, literals and operators. Anything else (texts, built-ins) stays on the token walk.
struct FastExpr {
    enum Code : uint8_t { kNumber, kVar, kLocal, kPrefix, kBinary };
    struct Step {
        Code code;
        Code rhs;        // kBinary: kBinary takes the right operand from the stack, else it is in this step
        uint8_t level;   // kBinary: the operator's level
        uint16_t op;     // kPrefix, kBinary: operator code
        int32_t type;    // kNumber
        uint32_t at;     // kVar: the token's position; kLocal: the slot
        double num;      // kNumber
    };
    static constexpr int kMaxStack = 32;
    std::vector<Step> steps;
    std::vector<uint16_t> locals;  // slots that must hold numeric scalars when it runs
    size_t end = 0;                // the cursor after the expression
    int parens = 0;                // deepest nesting of parentheses
    uint32_t checked = 0;          // the run's declaration count when the locals last passed
};

struct ScriptLocalRec {
    int32_t type = svReal;
    bool array = false;
    std::vector<double> nums;
    std::vector<UString> texts;
    size_t Count() const { return type == svString ? texts.size() : nums.size(); }
};

// Ends a run; the message goes to the log.
struct ScriptAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Interp {
public:
    explicit Interp(const ScriptToken* t) : t_(t), db_(ScriptDB()) {}

    // Expressions.
    Val Expr();
    bool Condition();  // an expression's truth
    Val Binary(int level);
    Val Primary();
    Val Operand();
    // A single evaluation's first try: the same walk over plain numbers, with no text to
    // carry. False (the cursor left anywhere) at what only the full walk can take: a text,
    // a built-in, a local or the nesting limit. Reading variables changes nothing, so the
    // full walk can then start over.
    bool NumberWalk(Num& out);

    // Statements.
    void RunBlock();
    void RunIf();
    void RunWhile();
    void SkipStatement();
    void SkipElse();
    void Declare();

    // Helpers for the built-ins.
    const ScriptToken& Cur() const { return t_[pos_]; }
    const ScriptToken& At(size_t i) const { return t_[i]; }
    size_t Pos() const { return pos_; }
    void SetPos(size_t p) { pos_ = p; }
    void Step() {
        if (t_[pos_].kind != tokEnd) ++pos_;
    }
    // The operator code under the cursor, 0 on any other token.
    uint16_t OpHere() const { return t_[pos_].kind == tokOperator ? t_[pos_].Word(0) : 0; }
    bool IsOp(uint16_t code) const { return t_[pos_].kind == tokOperator && t_[pos_].Word(0) == code; }
    void StepOp(uint16_t code) {
        if (IsOp(code)) ++pos_;
    }
    // The next argument (stepping over a comma before it when one is there).
    Val Arg();
    bool AtCallEnd() const { return IsOp(u')') || t_[pos_].kind == tokEnd; }
    // Stores into the target that the token at `at` names; false when it names none.
    bool StoreNumberToTarget(size_t at, double v);
    bool StoreTextToTarget(size_t at, const UString& s);
    // The position after a target argument (the token and an element index).
    size_t SkipTarget();
    Val CallBuiltin(int row);

    void Deeper() {
        if (++depth_ > kMaxDepth) throw ScriptAbort("nesting too deep");
    }
    void Shallower() { --depth_; }
    void Round();  // one loop round: the watchdog

    bool ret = false;

private:
    static constexpr int kMaxDepth = 256;
    ScriptLocalRec& LocalAt(uint16_t slot);
    ScriptLocalRec* TargetElement(size_t at, int64_t& index);  // none: not a local or out of bounds
    Val ReadVar(const ScriptToken& tk) const;
    Num ReadNumber(const ScriptToken& tk) const;
    Num NumBinary(int level);
    Num NumPrimary();
    Num NumOperand();
    int32_t BuildFast(size_t at);
    bool TryFast(Num& out);  // the expression at the cursor in its fast form, when it has one
    bool RunFast(FastExpr& f, Num& out);
    void StoreVar(const ScriptToken& tk, const Val& v);
    void StoreVarNumber(const ScriptToken& tk, double d);
    void StoreLocal(ScriptLocalRec& l, int64_t index, const Val& v);
    void StoreLocalNumber(ScriptLocalRec& l, int64_t index, double v);
    int64_t ElementIndex(ScriptLocalRec& l, bool& ok);
    size_t MatchingOpen(size_t close) const;
    bool ClosesCondBody(size_t close);

    const ScriptToken* t_;
    CRealDB* db_;  // the environment's, fixed for the run
    size_t pos_ = 0;
    int depth_ = 0;
    bool notNumber_ = false;  // NumberWalk met what it cannot take
    int64_t rounds_ = 0;
    std::chrono::steady_clock::time_point start_{};
    std::vector<std::unique_ptr<ScriptLocalRec>> locals_;
    std::vector<int8_t> closes_;  // per "}" position: 0 not yet known, 1 ends such a body, -1 not
    // Inside loops every expression is met again: per start position 0 not yet read, -1 not
    // readable into the fast form, k > 0 forms[k - 1]. Built per run, so it cannot go stale.
    int loops_ = 0;
    uint32_t declared_ = 1;  // declarations run so far (from 1: 0 is "not checked")
    struct FastForms {
        std::vector<int32_t> at;
        std::vector<FastExpr> forms;
    };
    std::unique_ptr<FastForms> fast_;  // made by the first loop: single evaluations pay nothing
};

UString CutText(UString s);
bool Truth(const Val& v);

}  // namespace nd::rt
