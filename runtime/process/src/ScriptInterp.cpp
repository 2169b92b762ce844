/*
 * Runs a script language held as a token array: RunBlock executes statements, and expressions go
 * through a precedence-climbing walk of Binary, Primary and Operand. Variables and attributes are
 * read and written through the real-time database, and each Interp keeps its own typed locals,
 * single values or arrays. Inside while loops, an expression that only uses numbers is compiled
 * once per token position into postfix steps (FastBuilder, TryFast, RunFast), and those steps must
 * give the same result as the walk. RunScript and the expression entry points catch ScriptAbort,
 * log it and return a fallback value. RunScript shares global trigger and depth state, which it
 * restores after each run, and EvalExpr takes its result records from a pool kept per thread.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ScriptEngine.h"

#if defined(__SANITIZE_ADDRESS__)
// 1 when AddressSanitizer is on, found either through the GCC macro or through Clang's feature
// test, and 0 otherwise; it decides whether ValuePool really poisons the records it keeps.
#define ND_SCRIPT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ND_SCRIPT_ASAN 1
#endif
#endif
#ifndef ND_SCRIPT_ASAN
#define ND_SCRIPT_ASAN 0
#endif
#if ND_SCRIPT_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include "nd/process/RealDB.h"

namespace nd::rt {

namespace {

// Trigger of the innermost RunScript still running; each run saves it and puts it back, so after a
// nested call returns, CurrentTrigger reports the outer run's trigger again.
int gTrigger = 0;
// Nesting count of RunScript calls, checked against kMaxRunDepth before a run starts; unlike
// gValues it is shared by all threads.
int gRunDepth = 0;
constexpr int kMaxRunDepth = 32;          // CallScript chains
// Declare aborts when an array literal size is above this, that is above 1048576 elements.
constexpr int64_t kMaxArray = 1 << 20;    // elements of one local array
// Logged when a local element index is out of range; a store is then dropped and a read gives zero
// or empty text.
const char16_t kBounds[] = u"数组访问越界";

// Only AssignExprValue uses this; an Interp reads the database through its own db_.
CRealDB* DB() { return ScriptDB(); }

char16_t* NewText(const UString& s) {
    // The copy includes the terminating zero; the caller owns the new[] buffer, which EvalExprInto
    // and FreeScriptValue release with delete[].
    auto* t = new char16_t[s.size() + 1];
    std::memcpy(t, s.c_str(), (s.size() + 1) * sizeof(char16_t));
    return t;
}

ScriptValue ToScriptValue(const Val& v) {
    // A text is duplicated, so the record owns its buffer apart from v.
    ScriptValue out{};
    out.type = v.type;
    if (v.type == svString) out.SetText(NewText(v.s));
    else out.SetNumber(v.d);
    return out;
}

Val FromScriptValue(const ScriptValue& v) {
    // A record with no text buffer turns into an empty string.
    if (v.type == svString) return Val::Str(v.Text() ? UString(v.Text()) : UString());
    return Val::Num(v.type, v.Number());
}

// Whole numbers (and every double from 2^52 up, infinities and NaN) come back unchanged;
// only fractions take the full rounding.
inline double SixDecimals(double v) {
    // The int64_t cast only runs once |v| < 2^52 is known, so it cannot overflow. For example 3.0
    // comes back as is, while 0.1234567 goes to RoundSixDecimals and comes back as 0.123457.
    return !(std::fabs(v) < 4503599627370496.0) || double(int64_t(v)) == v ? v : RoundSixDecimals(v);
}

// Inclusive range test with no truncation; unlike TruncToInt32, 2147483647.5 fails here.
bool IsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

int32_t TruncToInt32(double v) {
    // Values out of range map to INT32_MIN, and so does NaN, because every comparison with it is
    // false. Values in range truncate toward zero: 3.7 gives 3 and -2147483648.9 gives
    // -2147483648.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

double RoundSixDecimals(double v) {
    // Integers (and every double from 2^52 up) print exactly and read back unchanged.
    if (!std::isfinite(v) || std::fabs(v) >= 4503599627370496.0 || v == std::trunc(v)) return v;
    // Example: v = 0.1234567 gives y ≈ 123456.7. The fraction 0.7 is far from a half, so the
    // result is round(y)/1e6 = 0.123457.
    const double y = v * 1e6;
    if (std::fabs(y) < 4503599627370496.0) {
        // Away from a half the product's rounding cannot move the sixth decimal, and
        // the quotient of two exact doubles is what reading the digits back gives.
        const double frac = y - std::floor(y);
        // The tolerance grows with |y|. Within about one part in 10^15 of a half, the rounding of
        // the product could decide the direction, so those cases fall through to printing the
        // decimal digits.
        if (std::fabs(frac - 0.5) > std::fabs(y) * 1e-15 + 1e-300) return std::round(y) / 1e6;
    }
    char buf[48];  // |v| < 2^52: at most 16 digits, a point, 6 decimals and a sign
    // Fixed format with 6 decimals rounds the exact binary value of v, so a near-half case is
    // decided by v's own digits and not by the rounded product.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    double out = v;
    // If parsing fails, out is left as v.
    std::from_chars(buf, r.ptr, out);
    return out;
}

UString CutText(UString s) {
    // Cuts to kMaxText UTF-16 code units; shorter text is returned unchanged.
    if (s.size() > kMaxText) s.resize(kMaxText);
    return s;
}

// A text is always false. A number is truncated first, so 0.5 is false, while NaN and values out
// of range become INT32_MIN and so are true.
bool Truth(const Val& v) { return v.type != svString && TruncToInt32(v.d) != 0; }

// ---- values of variables and locals ----

// A variable or attribute token of any type but text.
inline Num Interp::ReadNumber(const ScriptToken& tk) const {
    // Word(0) selects the record and Word(1) the attribute code. With no database or an invalid
    // record, the result is zero carrying the token's type, or real when that type is 0. Apart
    // from the matched code-3 cases, discrete tokens read the bool getter, integer tokens the int
    // getter, and every other type the real getter, typed svReal.
    CRealDB* db = db_;
    const int n = tk.Word(0), code = tk.Word(1);
    if (!db || !db->Valid(n)) return {tk.type ? int32_t(tk.type) : int32_t(svReal), 0};
    if (code == 3) {  // the value itself: straight from the record when the kinds agree
        const uint16_t kind = db->Kind(n);
        if (tk.type == svInteger && kind == kInt) return {svInteger, double(db->Int(n).value)};
        if (tk.type == svReal && kind == kReal) return {svReal, db->Real(n).value};
        if (tk.type == svDiscrete && kind == kDisc) return {svDiscrete, double(db->Disc(n).value)};
    }
    switch (tk.type) {
        case svDiscrete: return {svDiscrete, double(db->GetBoolAttr(n, code))};
        case svInteger: return {svInteger, double(db->GetIntAttr(n, code))};
        default: return {svReal, db->GetRealAttr(n, code)};
    }
}

Val Interp::ReadVar(const ScriptToken& tk) const {
    // Text tokens go through GetStringAttr below, and an invalid record gives empty text.
    if (tk.type != svString) {
        const Num v = ReadNumber(tk);
        return Val::Num(v.type, v.d);
    }
    CRealDB* db = db_;
    if (!db || !db->Valid(tk.Word(0))) return Val::Str({});
    return Val::Str(db->GetStringAttr(tk.Word(0), tk.Word(1)));
}

void Interp::StoreVar(const ScriptToken& tk, const Val& v) {
    // A number goes to StoreVarNumber; a text is only written into a text variable and is ignored
    // for any other type.
    if (!v.HasText()) return StoreVarNumber(tk, v.d);
    CRealDB* db = db_;
    if (tk.type == svString && db && db->Valid(tk.Word(0))) db->SetStringValue(tk.Word(0), tk.Word(1), v.s.c_str(), 0);
}

// A number into a text variable stores nothing.
void Interp::StoreVarNumber(const ScriptToken& tk, double d) {
    // Discrete stores 1 for any nonzero value, NaN included. Integer truncates through
    // TruncToInt32, so 1e10 is stored as INT32_MIN.
    CRealDB* db = db_;
    const int n = tk.Word(0), code = tk.Word(1);
    if (!db || !db->Valid(n)) return;
    switch (tk.type) {
        case svReal: db->SetRealValue(n, code, d, 0); break;
        case svDiscrete: db->SetDiscreteValue(n, code, d != 0 ? 1 : 0, 0); break;
        case svInteger: db->SetIntValue(n, code, TruncToInt32(d), 0); break;
        default: break;
    }
}

ScriptLocalRec& Interp::LocalAt(uint16_t slot) {
    // Only Declare fills a slot; the throw ends the whole run or evaluation, where RunScript or
    // Evaluate catches it.
    if (slot >= locals_.size() || !locals_[slot]) throw ScriptAbort("local used before its declaration");
    return *locals_[slot];
}

void Interp::StoreLocal(ScriptLocalRec& l, int64_t i, const Val& v) {
    if (!v.HasText()) return StoreLocalNumber(l, i, v.d);
    // The index is checked before the type, so a text store with a bad index logs even when the
    // local is numeric; a text into a numeric local is then dropped silently.
    if (i < 0 || size_t(i) >= l.Count()) {
        ScriptHostOf()->Log(kBounds, 5);
        return;
    }
    if (l.type == svString) l.texts[size_t(i)] = CutText(v.s);
}

// A number into a text local stores nothing.
void Interp::StoreLocalNumber(ScriptLocalRec& l, int64_t i, double v) {
    // The conversions are the same as in StoreVarNumber: discrete becomes 1 or 0 and integer is
    // truncated to int32.
    if (i < 0 || size_t(i) >= l.Count()) {
        ScriptHostOf()->Log(kBounds, 5);
        return;
    }
    if (l.type == svString) return;
    double& d = l.nums[size_t(i)];
    switch (l.type) {
        case svDiscrete: d = v != 0 ? 1 : 0; break;
        case svInteger: d = TruncToInt32(v); break;
        default: d = v; break;
    }
}

// With the cursor on a local: steps over it and its index; ok false when out of bounds.
int64_t Interp::ElementIndex(ScriptLocalRec& l, bool& ok) {
    // The cursor ends past the name, or past "]" for an array, even when ok comes back false. A
    // scalar always uses index 0, which is in range because Declare gives it one element. An array
    // index is truncated, so -0.5 becomes 0, and 1e12 becomes INT32_MIN, which is out of range.
    Step();
    int64_t i = 0;
    if (l.array) {
        StepOp(u'[');
        i = TruncToInt32(Expr().d);
        StepOp(u']');
    }
    ok = i >= 0 && size_t(i) < l.Count();
    return i;
}

// ---- expressions ----

// One operand without its prefix; each case builds its value in place.
Val Interp::Operand() {
    // Deeper and Shallower bracket parentheses and builtin calls so the nesting depth is checked.
    // An operator other than "(" gives a default value without moving the cursor.
    const ScriptToken& tk = Cur();
    switch (tk.kind) {
        case tokOperator:
            if (tk.Word(0) == u'(') {
                ++pos_;
                Deeper();
                Val v = Expr();
                Shallower();
                StepOp(u')');
                return v;
            }
            return {};
        case tokNumber: ++pos_; return Val::Num(tk.type, tk.Number());
        case tokString: ++pos_; return Val::Str(tk.Text() ? UString(tk.Text()) : UString());
        case tokVariable: case tokAttribute: ++pos_; return ReadVar(tk);
        case tokFunction: {
            const int row = tk.Word(0);
            ++pos_;
            StepOp(u'(');
            Deeper();
            Val v = CallBuiltin(row);
            Shallower();
            StepOp(u')');
            return v;
        }
        case tokLocal: {
            ScriptLocalRec& l = LocalAt(tk.Word(0));
            bool ok;
            const int64_t i = ElementIndex(l, ok);
            if (!ok) ScriptHostOf()->Log(kBounds, 5);
            // An out-of-range read logs and gives empty text or zero, but keeps the local's type.
            if (l.type == svString) return Val::Str(ok ? l.texts[size_t(i)] : UString());
            return Val::Num(l.type, ok ? l.nums[size_t(i)] : 0);
        }
        case tokVarRef: case tokText: ++pos_; return {};
        default: return {};
    }
}

namespace {

inline bool IsPrefix(uint16_t op) { return op == u'!' || op == u'-' || op == u'~'; }

inline double PrefixNum(uint16_t prefix, double d) {
    switch (prefix) {
        // "!" gives 1 or 0 after truncation; "~" works on the truncated int, so ~2.7 becomes ~2,
        // which is -3.
        case u'!': return TruncToInt32(d) == 0 ? 1 : 0;
        case u'-': return -d;
        case u'~': return ~TruncToInt32(d);
        default: return d;
    }
}

}  // namespace

Val Interp::Primary() {
    const ScriptToken& tk = Cur();
    if (tk.kind != tokOperator) return Operand();
    const uint16_t prefix = tk.Word(0);
    if (!IsPrefix(prefix)) return Operand();
    ++pos_;
    // The prefix takes a single operand, so it binds tighter than any binary operator: -a*b is
    // (-a)*b.
    Val v = Operand();
    // Only the number changes; a text value keeps its text.
    v.d = PrefixNum(prefix, v.d);
    return v;
}

namespace {

// How tightly a binary operator binds, 0 for anything else: "&&" "||", then "&" "|" "^",
// the comparisons, "+" "-", and "*" "/" "%".
constexpr int kCompareLevel = 3;
// Codes 1 to 6 are the comparisons < <= > >= == != as CompareNum reads them, 7 and 8 are && and
// ||, and 9 to 11 are & | ^ as BitsNum reads them.
inline int Level(uint16_t op) {
    switch (op) {
        case 7: case 8: return 1;
        case 9: case 10: case 11: return 2;
        case 1: case 2: case 3: case 4: case 5: case 6: return kCompareLevel;
        case u'+': case u'-': return 4;
        case u'*': case u'/': case u'%': return 5;
        default: return 0;
    }
}

double TermNum(uint16_t op, double l, double r) {
    if (op == u'*') return l * r;
    // Dividing by zero returns the left side: 7/0 gives 7.
    if (op == u'/') return r != 0 ? l / r : l;
    const int32_t ri = TruncToInt32(r);
    if (ri == -1) return 0;  // INT32_MIN % -1 traps
    // Both sides are truncated, so 7.9 % 2.5 is 7 % 2, which is 1; a remainder by 0 returns l
    // unchanged.
    return ri != 0 ? TruncToInt32(l) % ri : l;
}

bool CompareNum(uint16_t op, double l, double r) {
    // Both sides are rounded to six decimals first, so 0.1+0.2 == 0.3 holds, because
    // 0.30000000000000004 rounds to 0.3.
    const double a = SixDecimals(l), b = SixDecimals(r);
    switch (op) {
        case 1: return a < b;
        case 2: return a <= b;
        case 3: return a > b;
        case 4: return a >= b;
        case 5: return a == b;
        default: return a != b;
    }
}

double BitsNum(uint16_t op, double l, double r) {
    const int32_t a = TruncToInt32(l), b = TruncToInt32(r);
    if (op >= 9) return op == 9 ? (a & b) : op == 10 ? (a | b) : (a ^ b);
    // The logical operators give 1 or 0 from the truncated values.
    return (op == 7 ? (a != 0 && b != 0) : (a != 0 || b != 0)) ? 1 : 0;  // both sides always ran
}

void ApplyAdditive(uint16_t op, Val& l, const Val& r) {
    const bool plus = op == u'+';
    // Text plus text concatenates and is capped at kMaxText; once the left text is at the cap,
    // nothing more is added. A text mixed with a number, or a text minus a text, leaves l
    // unchanged.
    if (l.HasText()) {
        if (plus && r.HasText() && l.s.size() < kMaxText) l.s = CutText(l.s + r.s);
    } else if (!r.HasText()) {
        l.d = plus ? l.d + r.d : l.d - r.d;
    }
}

Val Comparison(uint16_t op, const Val& l, const Val& r) {
    bool res = false;
    if (r.HasText()) {
        // Between two texts only equality tests look at the content. An order test with a text on
        // the right is true only for <= and >=, and a number compared == with a text is false
        // while != is true.
        if (op == 5 || op == 6) res = l.HasText() ? (l.s == r.s) == (op == 5) : op == 6;
        else res = op == 2 || op == 4;
    } else if (l.HasText() && (op == 5 || op == 6)) {
        res = op == 6;
    } else {
        // A text on the left facing a number is ordered as 0, so "abc" < 5 compares 0 < 5 and
        // gives 1.
        res = CompareNum(op, l.HasText() ? 0 : l.d, r.d);
    }
    return Val::Num(svDiscrete, res ? 1 : 0);
}

}  // namespace

// Operators of `level` and tighter, left to right. A comparison only joins two sums: one
// after a comparison or after a looser operator ends the expression there.
Val Interp::Binary(int level) {
    Val l = Primary();
    // Starting above the comparison level lets one comparison through. After "a + b < c", loosest
    // is 3, so a second "<" ends the loop and is left to the caller.
    int loosest = kCompareLevel + 1;  // the loosest operator applied so far
    for (;;) {
        const uint16_t op = OpHere();
        const int at = Level(op);
        if (at == 0 || at < level || (at == kCompareLevel && loosest <= kCompareLevel)) break;
        loosest = std::min(loosest, at);
        ++pos_;
        // The right side is parsed at the next level, so operators of one level group to the left:
        // 8-3-2 is (8-3)-2, which is 3.
        const Val r = Binary(at + 1);
        switch (at) {
            case 5: l.d = TermNum(op, l.d, r.d); break;
            case 4: ApplyAdditive(op, l, r); break;
            case kCompareLevel: l = Comparison(op, l, r); break;
            default: l.d = BitsNum(op, l.d, r.d); break;
        }
    }
    return l;
}

// Binary, Primary and Operand again over numbers alone: a text never comes into being,
// so neither does a value that could hold one.
Num Interp::NumBinary(int level) {
    // Once notNumber_ is set the loop stops and the partial value is meaningless; Evaluate then
    // starts over in a fresh Interp.
    Num l = NumPrimary();
    int loosest = kCompareLevel + 1;
    while (!notNumber_) {
        const uint16_t op = OpHere();
        const int at = Level(op);
        if (at == 0 || at < level || (at == kCompareLevel && loosest <= kCompareLevel)) break;
        loosest = std::min(loosest, at);
        ++pos_;
        const Num r = NumBinary(at + 1);
        switch (at) {
            case 5: l.d = TermNum(op, l.d, r.d); break;
            // No text can reach here, so "+" is plain addition.
            case 4: l.d = op == u'+' ? l.d + r.d : l.d - r.d; break;
            case kCompareLevel: l = {svDiscrete, CompareNum(op, l.d, r.d) ? 1.0 : 0.0}; break;
            default: l.d = BitsNum(op, l.d, r.d); break;
        }
    }
    return l;
}

Num Interp::NumPrimary() {
    const uint16_t prefix = OpHere();
    if (!IsPrefix(prefix)) return NumOperand();
    ++pos_;
    Num v = NumOperand();
    v.d = PrefixNum(prefix, v.d);
    return v;
}

Num Interp::NumOperand() {
    const ScriptToken& tk = Cur();
    switch (tk.kind) {
        case tokOperator:
            if (tk.Word(0) == u'(') {
                ++pos_;
                // Going over the limit breaks out to set notNumber_, which hands the expression to
                // the full walk; this Interp is thrown away with depth_ still raised.
                if (++depth_ > kMaxDepth) break;  // the full walk reports it
                const Num v = NumBinary(1);
                --depth_;
                StepOp(u')');
                return v;
            }
            return {svReal, 0};
        case tokNumber: ++pos_; return {int32_t(tk.type), tk.Number()};
        case tokVariable: case tokAttribute:
            // Text variables, text literals, builtin calls and locals all end the numeric walk
            // through notNumber_.
            if (tk.type == svString) break;
            ++pos_;
            return ReadNumber(tk);
        case tokVarRef: case tokText: ++pos_; return {svReal, 0};
        case tokString: case tokFunction: case tokLocal: break;
        default: return {svReal, 0};
    }
    notNumber_ = true;
    return {svReal, 0};
}

bool Interp::NumberWalk(Num& out) {
    // True only when the whole expression used no text, no builtin call and no local.
    out = NumBinary(1);
    return !notNumber_;
}

namespace {

// Reads an expression the way Binary, Primary and Operand walk it, into postfix steps; stops
// (ok false) at anything that is not a number.
class FastBuilder {
public:
    // Steps hold, in order, code, rhs, level, op, type, at and num. sp_ follows the stack depth
    // the steps will need so RunFast's fixed arrays are enough.
    FastBuilder(const ScriptToken* t, size_t at, FastExpr& f) : t_(t), pos_(at), f_(f) {}
    bool Build() {
        Binary(1);
        // end is where the expression stops, so RunFast can move the cursor there just as the walk
        // would.
        f_.end = pos_;
        return ok_;
    }

private:
    uint16_t OpAt() const { return t_[pos_].kind == tokOperator ? t_[pos_].Word(0) : 0; }
    // push is +1 for a leaf, 0 for a prefix or a fused operator, and -1 for an operator that pops
    // two values and pushes one.
    void Add(FastExpr::Step s, int push) {
        f_.steps.push_back(s);
        sp_ += push;
        if (sp_ > FastExpr::kMaxStack) ok_ = false;
    }
    void Number(int32_t type, double v) { Add({FastExpr::kNumber, FastExpr::kNumber, 0, 0, type, 0, v}, 1); }
    void Binary(int level) {
        Primary();
        int loosest = kCompareLevel + 1;
        while (ok_) {
            const uint16_t op = OpAt();
            const int at = Level(op);
            if (at == 0 || at < level || (at == kCompareLevel && loosest <= kCompareLevel)) break;
            loosest = std::min(loosest, at);
            ++pos_;
            Binary(at + 1);
            FastExpr::Step s{FastExpr::kBinary, FastExpr::kBinary, uint8_t(at), op, 0, 0, 0};
            // A right side of one operand is the last step: it moves into the operator's.
            const FastExpr::Step last = f_.steps.back();
            // Example: for "a*2", the step for 2 is removed and folded into one Binary step with
            // rhs kNumber and num 2, so the stack never holds more than one value.
            if (last.code == FastExpr::kNumber || last.code == FastExpr::kVar || last.code == FastExpr::kLocal) {
                f_.steps.pop_back();
                s.rhs = last.code, s.type = last.type, s.at = last.at, s.num = last.num;
                // Undoes the push that the folded operand made.
                --sp_;
                Add(s, 0);
            } else {
                Add(s, -1);
            }
        }
    }
    void Primary() {
        const uint16_t prefix = OpAt();
        if (!IsPrefix(prefix)) return Operand();
        ++pos_;
        Operand();
        // The prefix step rewrites the top of the stack in place.
        Add({FastExpr::kPrefix, FastExpr::kPrefix, 0, prefix, 0, 0, 0}, 0);
    }
    void Operand() {
        const ScriptToken& tk = t_[pos_];
        switch (tk.kind) {
            case tokOperator:
                // Any other operator gives zero without moving the cursor, as NumOperand does.
                if (tk.Word(0) != u'(') return Number(svReal, 0);
                ++pos_;
                // Nesting is capped at kMaxStack while building; parens keeps the deepest level so
                // RunFast can test it against kMaxDepth on each run.
                if (++depth_ > FastExpr::kMaxStack) {
                    ok_ = false;
                    return;
                }
                f_.parens = std::max(f_.parens, depth_);
                Binary(1);
                --depth_;
                // The ")" is stepped over only when it is there.
                if (OpAt() == u')') ++pos_;
                return;
            case tokNumber: ++pos_; return Number(tk.type, tk.Number());
            case tokVariable: case tokAttribute:
                if (tk.type == svString) break;
                // The token index is stored rather than a value, so each run reads the database
                // again.
                Add({FastExpr::kVar, FastExpr::kVar, 0, 0, 0, uint32_t(pos_), 0}, 1);
                ++pos_;
                return;
            case tokLocal:
                if (tk.type == svString) break;
                Add({FastExpr::kLocal, FastExpr::kLocal, 0, 0, 0, tk.Word(0), 0}, 1);
                // Listed so RunFast can check that each one is a declared numeric scalar before it
                // runs the steps.
                f_.locals.push_back(tk.Word(0));
                ++pos_;
                return;
            case tokVarRef: case tokText: ++pos_; return Number(svReal, 0);
            case tokString: case tokFunction: break;
            default: return Number(svReal, 0);
        }
        ok_ = false;
    }

    const ScriptToken* t_;
    size_t pos_;
    FastExpr& f_;
    int sp_ = 0, depth_ = 0;
    bool ok_ = true;
};

}  // namespace

int32_t Interp::BuildFast(size_t at) {
    // Token positions must fit the uint32_t at field of a step.
    if (at > std::numeric_limits<uint32_t>::max()) return -1;
    FastExpr f;
    if (!FastBuilder(t_, at, f).Build()) return -1;
    fast_->forms.push_back(std::move(f));
    // The index is 1-based, so TryFast can keep 0 for untried and -1 for cannot build.
    return int32_t(fast_->forms.size());
}

// False when the run would differ from the token walk: a local that is not a numeric scalar
// (or not there yet, which the walk reports), or parentheses reaching the nesting limit.
bool Interp::RunFast(FastExpr& f, Num& out) {
    // If the walk would have gone past kMaxDepth and thrown, the run declines so the walk still
    // reports it.
    if (depth_ + f.parens > kMaxDepth) return false;
    // declared_ goes up on each Declare, twice for an array, so a passed check stays valid until
    // the next declaration.
    if (f.checked != declared_) {  // only a declaration changes a local's shape
        for (const uint16_t slot : f.locals) {
            if (slot >= locals_.size()) return false;
            const ScriptLocalRec* l = locals_[slot].get();
            if (!l || l->array || l->type == svString) return false;
        }
        f.checked = declared_;
    }
    // Types and numbers apart: copying whole records through the stack stalls on loads that
    // span two stores.
    int32_t ty[FastExpr::kMaxStack];
    double st[FastExpr::kMaxStack];
    int sp = 0;
    for (const FastExpr::Step& s : f.steps) {
        switch (s.code) {
            // The build kept the depth within kMaxStack, so these pushes stay inside the arrays.
            case FastExpr::kNumber: ty[sp] = s.type, st[sp++] = s.num; break;
            case FastExpr::kVar: {
                const Num v = ReadNumber(t_[s.at]);
                ty[sp] = v.type, st[sp++] = v.d;
                break;
            }
            case FastExpr::kLocal: {
                const ScriptLocalRec& l = *locals_[s.at];
                // A scalar local keeps its value in nums[0].
                ty[sp] = l.type, st[sp++] = l.nums[0];
                break;
            }
            // The prefix leaves the type as it is, the same as Primary.
            case FastExpr::kPrefix: st[sp - 1] = PrefixNum(s.op, st[sp - 1]); break;
            case FastExpr::kBinary: {
                double r;
                switch (s.rhs) {
                    case FastExpr::kNumber: r = s.num; break;
                    case FastExpr::kVar: r = ReadNumber(t_[s.at]).d; break;
                    case FastExpr::kLocal: r = locals_[s.at]->nums[0]; break;
                    // With no folded operand, the right side is the value on top of the stack.
                    default: r = st[--sp]; break;
                }
                double& l = st[sp - 1];
                switch (s.level) {
                    case 5: l = TermNum(s.op, l, r); break;
                    case 4: l = s.op == u'+' ? l + r : l - r; break;
                    case kCompareLevel:
                        l = CompareNum(s.op, l, r) ? 1.0 : 0.0;
                        // Comparisons change the type to discrete; every other operator keeps the
                        // left operand's type, as the walk does.
                        ty[sp - 1] = svDiscrete;
                        break;
                    default: l = BitsNum(s.op, l, r); break;
                }
                break;
            }
        }
    }
    // A complete expression leaves one value at the bottom of the stack.
    out.type = ty[0];
    out.d = st[0];
    pos_ = f.end;
    return true;
}

bool Interp::TryFast(Num& out) {
    // Fast forms only apply inside a while loop, where RunWhile has created fast_ and the same
    // positions are evaluated again and again.
    if (loops_ == 0) return false;
    const size_t at = pos_;
    std::vector<int32_t>& known = fast_->at;
    // The table is indexed by token position: 0 is untried, -1 cannot be built, and k > 0 means
    // forms[k-1].
    if (at >= known.size()) known.resize(at + 1, 0);
    if (known[at] == 0) known[at] = BuildFast(at);  // BuildFast leaves `at` alone
    const int32_t k = known[at];
    return k > 0 && RunFast(fast_->forms[size_t(k - 1)], out);
}

Val Interp::Expr() {
    Num v;
    // If the fast form cannot run, the full walk starts from the same position.
    if (TryFast(v)) return Val::Num(v.type, v.d);
    return Binary(1);
}

bool Interp::Condition() {
    Num v;
    // Truncation makes this the same test Truth applies to a number.
    if (TryFast(v)) return TruncToInt32(v.d) != 0;
    return Truth(Binary(1));
}

Val Interp::Arg() {
    // Builtins read every argument after the first with a leading ",".
    StepOp(u',');
    return Expr();
}

// ---- statements ----

void Interp::Round() {
    // Counts loop rounds for the life of this Interp. The clock is read only when the count is a
    // multiple of 1024, so a run can go up to 1023 rounds past the time limit; a limit of zero
    // turns that check off.
    const ScriptLimits lim = GetScriptLimits();
    if (rounds_ == 0) start_ = std::chrono::steady_clock::now();
    ++rounds_;
    if (lim.maxRounds > 0 && rounds_ > lim.maxRounds) throw ScriptAbort("loop rounds over the limit");
    if (lim.maxMs > 0 && (rounds_ & 1023) == 0 &&
        std::chrono::steady_clock::now() - start_ > std::chrono::milliseconds(lim.maxMs))
        throw ScriptAbort("loop time over the limit");
}

size_t Interp::MatchingOpen(size_t close) const {
    // The scan goes back from close and includes it, so that brace raises depth to 1 and its own
    // "{" brings it back to 0. The i-- > 0 form reaches index 0 without wrapping around, and
    // size_t(-1) means no match.
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        const ScriptToken& k = t_[i];
        if (k.kind != tokOperator) continue;
        if (k.Word(0) == u'}') ++depth;
        else if (k.Word(0) == u'{' && --depth == 0) return i;
    }
    return size_t(-1);
}

// Whether the brace at `close` ends a body opened right after a ")". Loop bodies reach the
// same brace every round, so the backward scan is done once per brace.
bool Interp::ClosesCondBody(size_t close) {
    // The cache holds 0 for unknown, 1 for yes and -1 for no, one entry per token position.
    if (close >= closes_.size()) closes_.resize(close + 1, 0);
    int8_t& known = closes_[close];
    if (known == 0) {
        const size_t open = MatchingOpen(close);
        const bool yes = open != size_t(-1) && open > 0 && t_[open - 1].kind == tokOperator &&
                         t_[open - 1].Word(0) == u')';
        known = yes ? 1 : -1;
    }
    return known > 0;
}

void Interp::SkipStatement() {
    // A braced statement is skipped through its matching "}" with nesting counted; any other
    // statement is skipped through its ";". Reaching tokEnd stops either one.
    if (IsOp(u'{')) {
        int depth = 0;
        while (Cur().kind != tokEnd) {
            if (IsOp(u'{')) ++depth;
            else if (IsOp(u'}') && --depth == 0) {
                ++pos_;
                return;
            }
            ++pos_;
        }
        return;
    }
    while (Cur().kind != tokEnd && !IsOp(u';')) ++pos_;
    StepOp(u';');
}

void Interp::SkipElse() {
    // Reached when an else follows an if body that ran. An "else if" condition is skipped by
    // balancing parentheses, and then its statement is skipped.
    Step();  // else
    if (Cur().kind == tokIf) {
        Step();
        int depth = 0;
        while (Cur().kind != tokEnd) {
            if (IsOp(u'(')) ++depth;
            else if (IsOp(u')') && --depth <= 0) {
                ++pos_;
                break;
            }
            ++pos_;
        }
    }
    SkipStatement();
}

void Interp::RunIf() {
    Step();
    StepOp(u'(');
    const bool yes = Condition();
    StepOp(u')');
    Deeper();
    if (yes) {
        StepOp(u'{');
        RunBlock();
        // A taken body's RunBlock stops on its "}" because that brace follows the condition's ")".
        // After a return, the cursor is not there, so nothing is stepped over.
        if (!ret) StepOp(u'}');
    } else {
        SkipStatement();
        if (Cur().kind == tokElse) {
            Step();
            // The else branch runs in a nested RunBlock, which returns at the next brace that
            // closes a conditional body, or at the end.
            RunBlock();
        }
    }
    Shallower();
}

void Interp::RunWhile() {
    // The position after "while", which is "(". Each round sets the cursor back there, so the "}"
    // where the body's RunBlock stopped is never stepped over. When the condition fails, the body
    // is skipped as one statement.
    const size_t cond = pos_ + 1;
    Deeper();
    if (!fast_) fast_ = std::make_unique<FastForms>();
    // While loops_ is nonzero, every expression in this loop and in loops nested inside it may use
    // a fast form.
    ++loops_;
    while (!ret) {
        pos_ = cond;
        StepOp(u'(');
        const bool yes = Condition();
        StepOp(u')');
        if (!yes) {
            SkipStatement();
            break;
        }
        Round();
        StepOp(u'{');
        RunBlock();
    }
    --loops_;
    Shallower();
}

void Interp::Declare() {
    // A new record always replaces what the slot held, so a declaration inside a loop resets the
    // local each round.
    Step();
    const ScriptToken& name = Cur();
    if (name.kind != tokLocal) throw ScriptAbort("declaration without a name");
    const uint16_t slot = name.Word(0);
    ++declared_;
    if (slot >= locals_.size()) locals_.resize(size_t(slot) + 1);
    auto l = std::make_unique<ScriptLocalRec>();
    l->type = name.type;
    ScriptLocalRec& rec = *l;
    locals_[slot] = std::move(l);
    // Resets the contents: a text local gets n empty texts, and any other local gets n zeros.
    auto size = [&](size_t n) {
        if (rec.type == svString) rec.texts.assign(n, UString());
        else rec.nums.assign(n, 0.0);
    };
    // A scalar gets one element, which ElementIndex and RunFast rely on.
    size(1);
    Step();
    if (IsOp(u';')) {
        Step();
    } else if (IsOp(u'=')) {
        Step();
        StoreLocal(rec, 0, Expr());
        StepOp(u';');
    } else if (IsOp(u'[')) {
        Step();
        int64_t n = 1;
        // Only an integer literal sets the size; anything else keeps one element. For example,
        // long a[0]; still gets one element.
        if (Cur().kind == tokNumber && Cur().type == svInteger) {
            n = int64_t(Cur().Number());
            if (n > kMaxArray) throw ScriptAbort("array too large");
            if (n < 1) n = 1;
        }
        while (Cur().kind != tokEnd && !IsOp(u']')) Step();
        StepOp(u']');
        rec.array = true;
        ++declared_;
        size(size_t(n));
        if (IsOp(u'=')) {
            Step();
            StepOp(u'{');
            // Values past n are skipped by the loop below, and missing values stay zero or empty.
            for (int64_t i = 0; i < n && !IsOp(u'}') && Cur().kind != tokEnd; ++i) {
                StoreLocal(rec, i, Expr());
                StepOp(u',');
            }
            while (Cur().kind != tokEnd && !IsOp(u'}')) Step();
            StepOp(u'}');
        }
        StepOp(u';');
    } else {
        // The message is shown to the user before the run is aborted.
        ScriptHostOf()->ShowMessage(u"需要一个';'号");
        throw ScriptAbort("declaration not ended");
    }
}

void Interp::RunBlock() {
    // Returns at a brace that closes a conditional body, at a token it does not handle, or with
    // ret set. tokEnd also sets ret, so every enclosing loop and block stops as well.
    while (!ret) {
        const ScriptToken& tk = Cur();
        switch (tk.kind) {
            case tokEnd: ret = true; return;
            case tokReturn:
                Step();
                StepOp(u';');
                ret = true;
                return;
            case tokVariable: case tokAttribute: {
                const ScriptToken& target = tk;
                Step();
                Step();  // "=", not checked
                // A fast result goes through the number store, which drops it for a text variable,
                // as StoreVar would drop a number there.
                if (Num v; TryFast(v)) StoreVarNumber(target, v.d);
                else StoreVar(target, Binary(1));
                StepOp(u';');
                break;
            }
            case tokLocal: {
                ScriptLocalRec& l = LocalAt(tk.Word(0));
                bool ok;
                const int64_t i = ElementIndex(l, ok);
                Step();
                // For an out-of-range index, the store logs the bounds message and writes nothing.
                if (Num v; TryFast(v)) StoreLocalNumber(l, i, v.d);
                else StoreLocal(l, i, Binary(1));
                StepOp(u';');
                break;
            }
            case tokFunction: {
                const int row = tk.Word(0);
                Step();
                StepOp(u'(');
                Deeper();
                CallBuiltin(row);
                Shallower();
                StepOp(u')');
                StepOp(u';');
                break;
            }
            case tokLong: case tokFloat: case tokBool: case tokStringKw: Declare(); break;
            case tokIf: RunIf(); break;
            case tokElse: SkipElse(); break;
            case tokWhile: RunWhile(); break;
            case tokOperator:
                // The brace is left under the cursor for the if or while that owns it. Any other
                // brace, such as one closing an else body, is stepped over.
                if (tk.Word(0) == u'}' && ClosesCondBody(pos_)) return;
                ++pos_;
                break;
            default: return;  // break, continue, literals, stray keywords
        }
    }
}

// ---- entry points ----

int RunScript(const ScriptToken* tokens, int trigger) {
    // Returns 0 after a normal run or when tokens is null, and 1 when the run is aborted or nested
    // too deep. The depth is checked before the trigger is changed.
    if (!tokens) return 0;
    if (gRunDepth >= kMaxRunDepth) {
        ScriptHostOf()->Log(u"脚本调用层数超限", 5);
        return 1;
    }
    const int savedTrigger = gTrigger;
    gTrigger = trigger;
    ++gRunDepth;
    int rc = 0;
    try {
        Interp in(tokens);
        in.RunBlock();
    } catch (const ScriptAbort& e) {
        ScriptHostOf()->Log(u"脚本运行中止: " + FromUtf8(e.what()), 5);
        rc = 1;
    }
    --gRunDepth;
    gTrigger = savedTrigger;
    return rc;
}

int CurrentTrigger() { return gTrigger; }

namespace {

Val Evaluate(const ScriptToken* tokens) {
    // The numeric walk runs in its own scope; if it meets text, a builtin or a local, a fresh
    // Interp walks the tokens again from the start. An abort logs and gives real zero.
    try {
        {
            Interp in(tokens);
            Num n;
            if (in.NumberWalk(n)) return Val::Num(n.type, n.d);
        }
        Interp in(tokens);
        return in.Binary(1);  // no loop: the fast form never applies
    } catch (const ScriptAbort& e) {
        ScriptHostOf()->Log(u"表达式计算中止: " + FromUtf8(e.what()), 5);
        return Val::Num(svReal, 0);
    }
}

}  // namespace

namespace {

// EvalExpr's result records. Links take one per evaluation, every scan, so freed records
// wait here for the next call instead of going back to the allocator. A waiting record is
// poisoned, so AddressSanitizer still reports its use after FreeScriptValue.
class ValuePool {
public:
    // Keeps at most kKeep freed records; past that, Give deletes them.
    ValuePool() = default;
    ValuePool(const ValuePool&) = delete;
    ValuePool& operator=(const ValuePool&) = delete;
    ~ValuePool() {
        // Each kept record is unpoisoned before it is deleted.
        while (count_ > 0) {
            ScriptValue* v = kept_[--count_];
            Unpoison(v);
            delete v;
        }
    }
    ScriptValue* Take() {
        if (count_ == 0) return new ScriptValue{};
        ScriptValue* v = kept_[--count_];
        Unpoison(v);
        *v = ScriptValue{};
        return v;
    }
    void Give(ScriptValue* v) {
        // The caller must already have released the record's text, as FreeScriptValue does.
        if (count_ == kKeep) {
            delete v;
            return;
        }
        Poison(v);
        kept_[count_++] = v;
    }

private:
    static constexpr int kKeep = 64;
#if ND_SCRIPT_ASAN
    static void Poison(ScriptValue* v) { ASAN_POISON_MEMORY_REGION(v, sizeof *v); }
    static void Unpoison(ScriptValue* v) { ASAN_UNPOISON_MEMORY_REGION(v, sizeof *v); }
#else
    static void Poison(ScriptValue*) {}
    static void Unpoison(ScriptValue*) {}
#endif
    ScriptValue* kept_[kKeep];
    int count_ = 0;
};

// Each thread has its own pool, so a record freed on another thread joins that thread's pool.
thread_local ValuePool gValues;

}  // namespace

ScriptValue* EvalExpr(const ScriptToken* tokens) {
    // The caller owns the result and gives it back with FreeScriptValue. Null tokens give real
    // zero.
    ScriptValue* out = gValues.Take();
    if (!tokens) {
        out->type = svReal;
        out->SetNumber(0);
        return out;
    }
    *out = ToScriptValue(Evaluate(tokens));
    return out;
}

void EvalExprInto(const ScriptToken* tokens, ScriptValue* value) {
    if (!tokens || !value) return;
    // The expression is evaluated before the old text is released, and the new text then replaces
    // it.
    const Val v = Evaluate(tokens);
    if (value->type == svString) delete[] value->Text();
    *value = ToScriptValue(v);
}

void FreeScriptValue(ScriptValue* v) {
    if (!v) return;
    // Releases the text first, because Give only keeps the record itself.
    if (v->type == svString) delete[] v->Text();
    gValues.Give(v);
}

void AssignExprValue(const ScriptToken* tokens, const ScriptValue* value) {
    CRealDB* db = DB();
    if (!tokens || !value || !db) return;
    // Only the first token is used, and it must be a variable or an attribute.
    const ScriptToken& tk = tokens[0];
    if (tk.kind != tokVariable && tk.kind != tokAttribute) return;
    const int n = tk.Word(0), code = tk.Word(1);
    if (!db->Valid(n)) return;
    const Val v = FromScriptValue(*value);
    switch (tk.type) {
        case svString:
            if (v.HasText()) db->SetStringValue(n, code, v.s.c_str(), 0);
            break;
        case svReal: if (!v.HasText()) db->SetRealValue(n, code, v.d, 0); break;
        case svDiscrete: if (!v.HasText()) db->SetDiscreteValue(n, code, v.d != 0 ? 1 : 0, 0); break;
        case svInteger:
            // A value in range is truncated, so 3.9 stores 3, and 3e9 stores nothing;
            // StoreVarNumber, by contrast, would store INT32_MIN for a value out of range.
            if (!v.HasText() && IsInt32(v.d)) db->SetIntValue(n, code, int32_t(v.d), 0);
            break;
        default: break;
    }
}

}  // namespace nd::rt
