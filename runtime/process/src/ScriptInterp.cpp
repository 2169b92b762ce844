#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ScriptEngine.h"
#include "nd/process/RealDB.h"

namespace nd::rt {

namespace {

int gTrigger = 0;
int gRunDepth = 0;
constexpr int kMaxRunDepth = 32;          // CallScript chains
constexpr int64_t kMaxArray = 1 << 20;    // elements of one local array
const char16_t kBounds[] = u"数组访问越界";

CRealDB* DB() { return ScriptDB(); }

char16_t* NewText(const UString& s) {
    auto* t = new char16_t[s.size() + 1];
    std::memcpy(t, s.c_str(), (s.size() + 1) * sizeof(char16_t));
    return t;
}

ScriptValue ToScriptValue(const Val& v) {
    ScriptValue out{};
    out.type = v.type;
    if (v.type == svString) out.SetText(NewText(v.s));
    else out.SetNumber(v.d);
    return out;
}

Val FromScriptValue(const ScriptValue& v) {
    if (v.type == svString) return Val::Str(v.Text() ? UString(v.Text()) : UString());
    return Val::Num(v.type, v.Number());
}

// Whole numbers come back unchanged; only fractions take the full rounding.
inline double SixDecimals(double v) { return v == std::trunc(v) ? v : RoundSixDecimals(v); }

bool IsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

double RoundSixDecimals(double v) {
    // Integers (and every double from 2^52 up) print exactly and read back unchanged.
    if (!std::isfinite(v) || std::fabs(v) >= 4503599627370496.0 || v == std::trunc(v)) return v;
    const double y = v * 1e6;
    if (std::fabs(y) < 4503599627370496.0) {
        // Away from a half the product's rounding cannot move the sixth decimal, and
        // the quotient of two exact doubles is what reading the digits back gives.
        const double frac = y - std::floor(y);
        if (std::fabs(frac - 0.5) > std::fabs(y) * 1e-15 + 1e-300) return std::round(y) / 1e6;
    }
    char buf[48];  // |v| < 2^52: at most 16 digits, a point, 6 decimals and a sign
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    double out = v;
    std::from_chars(buf, r.ptr, out);
    return out;
}

UString CutText(UString s) {
    if (s.size() > kMaxText) s.resize(kMaxText);
    return s;
}

bool Truth(const Val& v) { return v.type != svString && TruncToInt32(v.d) != 0; }

// ---- values of variables and locals ----

Val Interp::ReadVar(const ScriptToken& tk) const {
    CRealDB* db = DB();
    const int n = tk.Word(0), code = tk.Word(1);
    if (!db || !db->Valid(n)) return tk.type == svString ? Val::Str({}) : Val::Num(tk.type ? int32_t(tk.type) : int32_t(svReal), 0);
    if (code == 3) {  // the value itself: straight from the record when the kinds agree
        const uint16_t kind = db->Kind(n);
        if (tk.type == svInteger && kind == kInt) return Val::Num(svInteger, db->Int(n).value);
        if (tk.type == svReal && kind == kReal) return Val::Num(svReal, db->Real(n).value);
        if (tk.type == svDiscrete && kind == kDisc) return Val::Num(svDiscrete, db->Disc(n).value);
    }
    switch (tk.type) {
        case svString: return Val::Str(db->GetStringAttr(n, code));
        case svDiscrete: return Val::Num(svDiscrete, db->GetBoolAttr(n, code));
        case svInteger: return Val::Num(svInteger, db->GetIntAttr(n, code));
        default: return Val::Num(svReal, db->GetRealAttr(n, code));
    }
}

void Interp::StoreVar(const ScriptToken& tk, const Val& v) {
    CRealDB* db = DB();
    const int n = tk.Word(0), code = tk.Word(1);
    if (!db || !db->Valid(n)) return;
    if (tk.type == svString) {
        if (v.HasText()) db->SetStringValue(n, code, v.s.c_str(), 0);
        return;
    }
    if (v.HasText()) return;
    switch (tk.type) {
        case svReal: db->SetRealValue(n, code, v.d, 0); break;
        case svDiscrete: db->SetDiscreteValue(n, code, v.d != 0 ? 1 : 0, 0); break;
        case svInteger: db->SetIntValue(n, code, TruncToInt32(v.d), 0); break;
        default: break;
    }
}

ScriptLocalRec& Interp::LocalAt(uint16_t slot) {
    if (slot >= locals_.size() || !locals_[slot]) throw ScriptAbort("local used before its declaration");
    return *locals_[slot];
}

void Interp::StoreLocal(ScriptLocalRec& l, int64_t i, const Val& v) {
    if (i < 0 || size_t(i) >= l.Count()) {
        ScriptHostOf()->Log(kBounds, 5);
        return;
    }
    if (l.type == svString) {
        if (v.HasText()) l.texts[size_t(i)] = CutText(v.s);
        return;
    }
    if (v.HasText()) return;
    double& d = l.nums[size_t(i)];
    switch (l.type) {
        case svDiscrete: d = v.d != 0 ? 1 : 0; break;
        case svInteger: d = TruncToInt32(v.d); break;
        default: d = v.d; break;
    }
}

// With the cursor on a local: steps over it and its index; ok false when out of bounds.
int64_t Interp::ElementIndex(ScriptLocalRec& l, bool& ok) {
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
            if (l.type == svString) return Val::Str(ok ? l.texts[size_t(i)] : UString());
            return Val::Num(l.type, ok ? l.nums[size_t(i)] : 0);
        }
        case tokVarRef: case tokText: ++pos_; return {};
        default: return {};
    }
}

Val Interp::Primary() {
    const ScriptToken& tk = Cur();
    if (tk.kind != tokOperator) return Operand();
    const uint16_t prefix = tk.Word(0);
    if (prefix != u'!' && prefix != u'-' && prefix != u'~') return Operand();
    ++pos_;
    Val v = Operand();
    switch (prefix) {
        case u'!': v.d = TruncToInt32(v.d) == 0 ? 1 : 0; break;
        case u'-': v.d = -v.d; break;
        case u'~': v.d = ~TruncToInt32(v.d); break;
        default: break;
    }
    return v;
}

namespace {

// How tightly a binary operator binds, 0 for anything else: "&&" "||", then "&" "|" "^",
// the comparisons, "+" "-", and "*" "/" "%".
constexpr int kCompareLevel = 3;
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

void ApplyTerm(uint16_t op, Val& l, const Val& r) {
    if (op == u'*') l.d *= r.d;
    else if (op == u'/') {
        if (r.d != 0) l.d /= r.d;
    } else {
        const int32_t ri = TruncToInt32(r.d);
        if (ri == -1) l.d = 0;  // INT32_MIN % -1 traps
        else if (ri != 0) l.d = TruncToInt32(l.d) % ri;
    }
}

void ApplyAdditive(uint16_t op, Val& l, const Val& r) {
    const bool plus = op == u'+';
    if (l.HasText()) {
        if (plus && r.HasText() && l.s.size() < kMaxText) l.s = CutText(l.s + r.s);
    } else if (!r.HasText()) {
        l.d = plus ? l.d + r.d : l.d - r.d;
    }
}

Val Comparison(uint16_t op, const Val& l, const Val& r) {
    bool res = false;
    if (r.HasText()) {
        if (op == 5 || op == 6) res = l.HasText() ? (l.s == r.s) == (op == 5) : op == 6;
        else res = op == 2 || op == 4;
    } else {
        const double a = SixDecimals(l.HasText() ? 0 : l.d), b = SixDecimals(r.d);
        switch (op) {
            case 1: res = a < b; break;
            case 2: res = a <= b; break;
            case 3: res = a > b; break;
            case 4: res = a >= b; break;
            case 5: res = l.HasText() ? false : a == b; break;
            default: res = l.HasText() ? true : a != b; break;
        }
    }
    return Val::Num(svDiscrete, res ? 1 : 0);
}

void ApplyBits(uint16_t op, Val& l, const Val& r) {
    const int32_t a = TruncToInt32(l.d), b = TruncToInt32(r.d);
    if (op >= 9) l.d = op == 9 ? (a & b) : op == 10 ? (a | b) : (a ^ b);
    else l.d = (op == 7 ? (a != 0 && b != 0) : (a != 0 || b != 0)) ? 1 : 0;  // both sides always ran
}

}  // namespace

// Operators of `level` and tighter, left to right. A comparison only joins two sums: one
// after a comparison or after a looser operator ends the expression there.
Val Interp::Binary(int level) {
    Val l = Primary();
    int loosest = kCompareLevel + 1;  // the loosest operator applied so far
    for (;;) {
        const uint16_t op = OpHere();
        const int at = Level(op);
        if (at == 0 || at < level || (at == kCompareLevel && loosest <= kCompareLevel)) break;
        loosest = std::min(loosest, at);
        ++pos_;
        const Val r = Binary(at + 1);
        switch (at) {
            case 5: ApplyTerm(op, l, r); break;
            case 4: ApplyAdditive(op, l, r); break;
            case kCompareLevel: l = Comparison(op, l, r); break;
            default: ApplyBits(op, l, r); break;
        }
    }
    return l;
}

Val Interp::Arg() {
    StepOp(u',');
    return Expr();
}

// ---- statements ----

void Interp::Round() {
    const ScriptLimits lim = GetScriptLimits();
    if (rounds_ == 0) start_ = std::chrono::steady_clock::now();
    ++rounds_;
    if (lim.maxRounds > 0 && rounds_ > lim.maxRounds) throw ScriptAbort("loop rounds over the limit");
    if (lim.maxMs > 0 && (rounds_ & 1023) == 0 &&
        std::chrono::steady_clock::now() - start_ > std::chrono::milliseconds(lim.maxMs))
        throw ScriptAbort("loop time over the limit");
}

size_t Interp::MatchingOpen(size_t close) const {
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
    const bool yes = Truth(Expr());
    StepOp(u')');
    Deeper();
    if (yes) {
        StepOp(u'{');
        RunBlock();
        if (!ret) StepOp(u'}');
    } else {
        SkipStatement();
        if (Cur().kind == tokElse) {
            Step();
            RunBlock();
        }
    }
    Shallower();
}

void Interp::RunWhile() {
    const size_t cond = pos_ + 1;
    Deeper();
    while (!ret) {
        pos_ = cond;
        StepOp(u'(');
        const bool yes = Truth(Expr());
        StepOp(u')');
        if (!yes) {
            SkipStatement();
            break;
        }
        Round();
        StepOp(u'{');
        RunBlock();
    }
    Shallower();
}

void Interp::Declare() {
    Step();
    const ScriptToken& name = Cur();
    if (name.kind != tokLocal) throw ScriptAbort("declaration without a name");
    const uint16_t slot = name.Word(0);
    if (slot >= locals_.size()) locals_.resize(size_t(slot) + 1);
    auto l = std::make_unique<ScriptLocalRec>();
    l->type = name.type;
    ScriptLocalRec& rec = *l;
    locals_[slot] = std::move(l);
    auto size = [&](size_t n) {
        if (rec.type == svString) rec.texts.assign(n, UString());
        else rec.nums.assign(n, 0.0);
    };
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
        if (Cur().kind == tokNumber && Cur().type == svInteger) {
            n = int64_t(Cur().Number());
            if (n > kMaxArray) throw ScriptAbort("array too large");
            if (n < 1) n = 1;
        }
        while (Cur().kind != tokEnd && !IsOp(u']')) Step();
        StepOp(u']');
        rec.array = true;
        size(size_t(n));
        if (IsOp(u'=')) {
            Step();
            StepOp(u'{');
            for (int64_t i = 0; i < n && !IsOp(u'}') && Cur().kind != tokEnd; ++i) {
                StoreLocal(rec, i, Expr());
                StepOp(u',');
            }
            while (Cur().kind != tokEnd && !IsOp(u'}')) Step();
            StepOp(u'}');
        }
        StepOp(u';');
    } else {
        ScriptHostOf()->ShowMessage(u"需要一个';'号");
        throw ScriptAbort("declaration not ended");
    }
}

void Interp::RunBlock() {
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
                const Val v = Expr();
                StoreVar(target, v);
                StepOp(u';');
                break;
            }
            case tokLocal: {
                ScriptLocalRec& l = LocalAt(tk.Word(0));
                bool ok;
                const int64_t i = ElementIndex(l, ok);
                Step();
                const Val v = Expr();
                StoreLocal(l, i, v);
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
                if (tk.Word(0) == u'}' && ClosesCondBody(pos_)) return;
                ++pos_;
                break;
            default: return;  // break, continue, literals, stray keywords
        }
    }
}

// ---- entry points ----

int RunScript(const ScriptToken* tokens, int trigger) {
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
    try {
        Interp in(tokens);
        return in.Expr();
    } catch (const ScriptAbort& e) {
        ScriptHostOf()->Log(u"表达式计算中止: " + FromUtf8(e.what()), 5);
        return Val::Num(svReal, 0);
    }
}

}  // namespace

ScriptValue* EvalExpr(const ScriptToken* tokens) {
    auto* out = new ScriptValue{};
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
    const Val v = Evaluate(tokens);
    if (value->type == svString) delete[] value->Text();
    *value = ToScriptValue(v);
}

void FreeScriptValue(ScriptValue* v) {
    if (!v) return;
    if (v->type == svString) delete[] v->Text();
    delete v;
}

void AssignExprValue(const ScriptToken* tokens, const ScriptValue* value) {
    CRealDB* db = DB();
    if (!tokens || !value || !db) return;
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
            if (!v.HasText() && IsInt32(v.d)) db->SetIntValue(n, code, int32_t(v.d), 0);
            break;
        default: break;
    }
}

}  // namespace nd::rt
