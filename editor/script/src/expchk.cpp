/*
 * Checks script text by recursive descent and reports the first error as a code from 201 to 241.
 * Check resets the state, reads the leading declarations of local scalars and arrays, then the
 * statements, and finally compares the brace and parenthesis counters. Next turns the lexer's raw
 * spans into tokens: it cuts over-long tokens, counts parentheses and resolves identifiers through
 * Resolve. Expressions descend from Logical through Bitwise, Comparison, Additive and
 * Multiplicative to Primary, each leaving the type of what it read in exprType_. Fail keeps only
 * the first code, and every step returns once err_ is set. BeginTokens and NextToken use the same
 * tokenizer as a plain token stream that continues past errors.
 */
#include "nd/script/expchk.h"

#include <algorithm>
#include <cmath>

#include "exp_lexer.h"
#include "nd/numtext.h"

namespace nd::script {

namespace {

// Token texts live in a buffer of 132 characters in the runtime's compiler, so
// literals and identifiers stop at 131.
constexpr size_t kMaxTokenText = 132;

// Parentheses, element accesses and calls nested deeper than this are refused, so that
// a pathological text cannot exhaust the stack of the editor.
constexpr int kMaxNesting = 256;

struct Keyword {
    const char16_t* name;
    ExpTokenKind kind;
};
constexpr Keyword kExpKeywordTable[] = {
    {u"if", etkIf},         {u"else", etkElse},        {u"while", etkWhile},   {u"long", etkLong},
    {u"return", etkReturn}, {u"continue", etkContinue}, {u"break", etkBreak},
    {u"float", etkFloat},   {u"bool", etkBool},        {u"string", etkStringType}, {u"int", etkReserved},
    {u"char", etkReserved}, {u"byte", etkReserved},    {u"double", etkReserved},
};

// The length test is a quick filter: every keyword in the table has 2 to 8 characters, from "if"
// to "continue".
ExpTokenKind FindKeyword(UStringView id) {
    if (id.size() < 2 || id.size() > 8) return etkError;
    for (const auto& k : kExpKeywordTable) {
        const UStringView name(k.name);
        if (name.size() != id.size()) continue;
        if (id == name) return k.kind;  // exact case, as the runtime's compiler matches them
    }
    return etkError;
}

// A dictionary kind that is not listed maps to 0, which the checks treat as no type.
int32_t TypeOfVarKind(int32_t kind) {
    switch (kind) {
    case kVarDiscrete: return kValDiscrete;
    case kVarInteger: return kValInteger;
    case kVarReal: return kValReal;
    case kVarString: return kValString;
    default: return 0;
    }
}

// Any letter other than D and S, including unknown ones, maps to real.
int32_t TypeOfPropLetter(char16_t c) {
    switch (c) {
    case u'D': return kValDiscrete;
    case u'S': return kValString;
    default: return kValReal;  // F, I and N
    }
}

// Only the first four characters decide the type, so any identifier with one of these prefixes is
// typed by it; shorter identifiers give 0.
int32_t PseudoVarType(UStringView id) {
    if (id.size() < 4) return 0;
    const UStringView p = id.substr(0, 4);
    if (p == u"$_BV") return kValDiscrete;
    if (p == u"$_LV") return kValInteger;
    if (p == u"$_FV") return kValReal;
    if (p == u"$_SV") return kValString;
    return 0;
}

// Returns 0 for tokens that do not start a declaration, which ends the declaration section.
int32_t DeclType(ExpTokenKind k) {
    switch (k) {
    case etkLong: return kValInteger;
    case etkFloat: return kValReal;
    case etkBool: return kValDiscrete;
    case etkStringType: return kValString;
    default: return 0;
    }
}

// Discrete values are not numeric here, so they are refused by the arithmetic and bitwise checks.
bool IsNumeric(int32_t t) { return t == kValReal || t == kValInteger; }

// Internal kind of an identifier that is nothing known, where a declaration allows it.
constexpr ExpTokenKind etkUnknown = ExpTokenKind(100);

struct ErrorRow {
    int code;
    const char16_t* text;
    bool insertsName;
};
// The table is indexed by code minus 201, so its rows must stay in code order without gaps; the
// static_assert guards the count.
constexpr ErrorRow kExpChkError[] = {
    {201, u"注释错误", false},
    {202, u"比较操作错误", false},
    {203, u"表达式为空", false},
    {204, u"变量属性不存在", true},
    {205, u"浮点溢出", false},
    {206, u"if和else不匹配", false},
    {207, u"浮点非法", false},
    {208, u"需要左括号", false},
    {209, u"开关量表达式错误", false},
    {210, u"缺少操作符", false},
    {211, u"属性错误", true},
    {212, u"模拟量表达式错误", false},
    {213, u"语法错误", false},
    {214, u"需要引号", false},
    {215, u"需要右括号", false},
    {216, u"字符串操作错误", false},
    {217, u"字符串太长", false},
    {218, u"无法识别的符号", true},
    {219, u"类型不匹配", false},
    {220, u"赋值错误", true},
    {221, u"需要逗号“,”", false},
    {222, u"自定义函数返回错误", false},
    {223, u"需要等号", false},
    {224, u"变量属性只读，不可赋值", true},
    {225, u"函数参数错误", false},
    {226, u"函数返回值错误，不应有返回值", false},
    {227, u"函数返回值错误，需要返回值", false},
    {228, u"需要if表达式", false},
    {229, u"需要左大括号", false},
    {230, u"需要右大括号", false},
    {231, u"需要分号“;”", false},
    {232, u"需要变量，但遇到了关键字", false},
    {233, u"需要数字表达式", false},
    {234, u"变量名太长", false},
    {235, u"语法错误", false},
    {236, u"局部变量定义语法错误", false},
    {237, u"变量重复定义", true},
    {238, u"局部变量只能在代码开头部分定义", false},
    {239, u"数组语法错误", false},
    {240, u"数组初始化语法错误", false},
    {241, u"数组初始化太长", false},
};
static_assert(std::size(kExpChkError) == 41);

}  // namespace

// For example, code 204 with the name "Pump.X" gives the row's text, then a comma, then "Pump.X".
// For rows without insertsName, the name is ignored.
UString ExpChkErrorText(int code, UStringView name) {
    if (code < 201 || code > 241) return {};
    const ErrorRow& row = kExpChkError[code - 201];
    UString s(row.text);
    if (row.insertsName && !name.empty()) {
        s += u',';
        s += name;
    }
    return s;
}

// Either pointer may be null: Resolve then skips function or dictionary lookups, and the names
// fail as unknown.
TExpChk::TExpChk(const ScriptDictionary* dict, const TRuntimeFuncMgr* funcs) : dict_(dict), funcs_(funcs) {}

TExpChk::NestingGuard::NestingGuard(TExpChk& c) : chk(c) {
    // Each guard counts one more level of nesting. The 257th level fails with 213, so callers test
    // err_ right after building a guard.
    if (++chk.nesting_ > kMaxNesting) chk.Fail(213);
}

void TExpChk::Reset(UStringView text) {
    BeginTokens(text);
    sectionEndErr_ = false;
    nesting_ = 0;
    ifCount_ = parenDepth_ = braceDepth_ = exprType_ = 0;
    braceLoops_.clear();
    loopHeader_ = false;
}

void TExpChk::Fail(int code, UStringView name) {
    // Only the first error is kept. Marking the token as etkError stops the callers' switches from
    // taking it as valid input.
    if (err_) return;
    err_ = code;
    errName_.assign(name);
    tok_.kind = etkError;
}

void TExpChk::Next(bool allowUnknown) {
    if (err_) return;
    tok_ = {};
    if (!lex::SkipBlanksAndComments(text_, pos_)) {
        // An unterminated block comment leaves pos_ at the end of the text, so resume_ is there
        // too and NextToken goes on at the end.
        resume_ = pos_;
        Fail(201);
        return;
    }
    if (pos_ >= text_.size()) {
        tok_.kind = etkEnd;
        return;
    }
    const lex::Raw r = lex::Scan(text_, pos_);
    // resume_ always points after the whole raw token, even when pos_ stops earlier at a cut, so
    // NextToken can skip the rest of a failed token.
    resume_ = r.end;
    switch (r.kind) {
    case lex::Kind::Op:
        tok_.kind = etkOperator;
        tok_.op = r.op;
        // Only the first character is kept as text, so a two-character operator such as "<="
        // reports a span of one.
        tok_.text = text_.substr(r.begin, 1);
        pos_ = r.end;
        // Parentheses are counted here for every token read, including inside calls, and Check
        // compares the total at the end.
        if (r.op == u'(') ++parenDepth_;
        if (r.op == u')') --parenDepth_;
        return;
    case lex::Kind::String: {
        // The length excludes the quotes. For example, "abc" with begin 0 and end 5 gives 4 - 1 =
        // 3; an unclosed literal runs to the end of the text.
        const size_t len = (r.closed ? r.end - 1 : r.end) - (r.begin + 1);
        if (len >= kMaxTokenText) {
            tok_.text = text_.substr(r.begin + 1, kMaxTokenText);
            // The error span covers the first 132 characters of the literal.
            pos_ = r.begin + 1 + kMaxTokenText;
            Fail(217);
            return;
        }
        tok_.text = text_.substr(r.begin + 1, len);
        pos_ = r.end;
        if (!r.closed) {
            Fail(214);
            return;
        }
        tok_.kind = etkString;
        tok_.type = kValString;
        return;
    }
    case lex::Kind::Number:
        // For example, "1.2.3" fails with the text "1.2.", and pos_ is just after the second dot.
        if (r.secondDot != UStringView::npos) {
            tok_.text = text_.substr(r.begin, r.secondDot + 1 - r.begin);
            pos_ = r.secondDot + 1;
            Fail(207);
            return;
        }
        if (r.end - r.begin >= kMaxTokenText) {
            // No 32-bit float has that many digits before its point.
            tok_.text = text_.substr(r.begin, kMaxTokenText);
            pos_ = r.begin + kMaxTokenText;
            Fail(205);
            return;
        }
        tok_.kind = etkNumber;
        tok_.text = text_.substr(r.begin, r.end - r.begin);
        tok_.hasDot = r.hasDot;
        tok_.type = r.hasDot ? kValReal : kValInteger;
        pos_ = r.end;
        return;
    case lex::Kind::Ident:
        if (r.end - r.begin >= kMaxTokenText) {
            tok_.text = text_.substr(r.begin, kMaxTokenText);
            pos_ = r.begin + kMaxTokenText;
            Fail(234);
            return;
        }
        tok_.text = text_.substr(r.begin, r.end - r.begin);
        pos_ = r.end;
        // An identifier counts as a call only when "(" follows with no blank in between.
        Resolve(tok_.text, r.end < text_.size() && text_[r.end] == u'(', allowUnknown);
        return;
    }
}

void TExpChk::Resolve(UStringView id, bool beforeParen, bool allowUnknown) {
    if (const ExpTokenKind kw = FindKeyword(id); kw != etkError) {
        tok_.kind = kw;
        // if and else are paired while scanning, in text order and regardless of nesting; an else
        // with no unpaired if before it fails with 206.
        if (kw == etkIf) ++ifCount_;
        if (kw == etkElse) {
            if (ifCount_ == 0) return Fail(206);
            --ifCount_;
        }
        return;
    }
    // Function names are tried before variables only when a "(" follows, so a variable may share a
    // function's name.
    if (beforeParen && funcs_) {
        if (const int f = funcs_->IndexOf(id); f >= 0) {
            tok_.kind = etkFunction;
            tok_.index = f;
            tok_.type = int32_t(funcs_->Item(f).RetType);
            return;
        }
    }
    // The last dot splits the name, so "a.b.c" looks for property "c" of variable "a.b".
    if (const size_t dot = id.rfind(u'.'); dot != UStringView::npos) {
        const UStringView var = id.substr(0, dot);
        std::optional<VarPropInfo> prop;
        if (dict_) prop = dict_->FindVarProperty(var, id.substr(dot + 1));
        if (!prop) return Fail(204, id);
        tok_.kind = etkProperty;
        tok_.index = dict_->IndexOfName(var);
        tok_.propNumber = prop->Number;
        tok_.type = TypeOfPropLetter(prop->TypeLetter);
        tok_.writable = prop->Writable;
        return;
    }
    // Locals come before the dictionary, so a declared local hides a dictionary variable of the
    // same name.
    if (auto it = scalars_.find(id); it != scalars_.end()) {
        tok_.kind = etkLocal;
        tok_.type = it->second;
        return;
    }
    if (auto it = arrays_.find(id); it != arrays_.end()) {
        tok_.kind = etkLocalArray;
        tok_.type = it->second;
        return;
    }
    if (dict_) {
        if (const int v = dict_->IndexOfName(id); v >= 0) {
            tok_.kind = etkVariable;
            tok_.index = v;
            tok_.type = TypeOfVarKind(dict_->KindAt(v));
            return;
        }
    }
    if (const int32_t t = PseudoVarType(id)) {
        // A pseudo variable gets its type from the prefix but has no dictionary index.
        tok_.kind = etkVariable;  // index stays -1: no dictionary variable
        tok_.type = t;
        return;
    }
    // Unknown names are accepted only where Declaration asks for a new name or an initial value;
    // elsewhere they fail with 218.
    if (allowUnknown) {
        tok_.kind = etkUnknown;
        return;
    }
    Fail(218, id);
}

int TExpChk::Check(UStringView text) {
    int32_t s = 0, e = 0;
    return Check(text, s, e);
}

int TExpChk::Check(UStringView text, int32_t& start, int32_t& end) {
    if (disabled_) return 0;
    // Reset runs before the empty test, so even an empty text leaves no error or state from the
    // previous check.
    Reset(text);
    if (text.empty()) return 0;
    // Declarations leaves the first token after the declarations in tok_, and Statements starts
    // from that token.
    Declarations();
    if (!err_) Statements();
    if (!err_) {
        if (braceDepth_ > 0) err_ = 230;
        else if (braceDepth_ < 0) err_ = 229;
        // The parenthesis test comes last, so an extra "(" is reported as 215 even when a brace is
        // also unbalanced.
        if (parenDepth_ > 0) err_ = 215;
        else if (parenDepth_ < 0) err_ = 208;
    }
    if (err_) {
        end = int32_t(pos_);
        // The span is the current token: for example, a failed "abc" ending at position 10 gives
        // start 7 and end 10.
        start = end - int32_t(tok_.text.size());
    }
    return err_;
}

int TExpChk::CheckDeclarations(UStringView text) {
    Reset(text);
    Declarations();
    // An error in the token that would start the next declaration belongs to the statements, so it
    // is not reported here.
    return sectionEndErr_ ? 0 : err_;
}

void TExpChk::Declarations() {
    // Locals are rebuilt for each text, so names declared in one check are unknown in the next.
    scalars_.clear();
    arrays_.clear();
    for (;;) {
        Next();
        if (err_) {
            sectionEndErr_ = true;
            return;
        }
        const int32_t type = DeclType(tok_.kind);
        if (!type) return;
        Declaration(type);
        if (err_) return;
    }
}

bool TExpChk::InitValueFits(int32_t type) const {
    const bool isString = tok_.type == kValString;
    switch (tok_.kind) {
    // Only a single literal or name token fits. A number fits any non-string type; any other
    // token, including an operator or a property, gives false.
    case etkNumber: return type != kValString;
    case etkString: return type == kValString;
    case etkLocal:
    case etkVariable: return isString == (type == kValString);
    default: return false;
    }
}

void TExpChk::Declaration(int32_t type) {
    for (;;) {
        Next(true);
        if (err_) return;
        // Declaring a local twice fails with 237, but a dictionary variable's name may be declared
        // and then hides it.
        if (tok_.kind == etkLocal || tok_.kind == etkLocalArray) return Fail(237, tok_.text);
        if (tok_.kind != etkUnknown && tok_.kind != etkVariable) return Fail(236);
        const UString name(tok_.text);
        Next();
        if (err_) return;
        int32_t size = 0;
        if (IsOp(u'[')) {
            Next();
            if (err_) return;
            std::optional<int32_t> n;
            if (tok_.kind == etkNumber && !tok_.hasDot) n = TextToInt(tok_.text);
            // The size must be an integer literal of at least 1, with no dot.
            if (!n || *n < 1) return Fail(239);
            size = *n;
            Next();
            if (err_) return;
            if (!IsOp(u']')) return Fail(239);
            // The name is registered before its initializer is read, so later names in the same
            // declaration see it.
            arrays_.emplace(name, type);
            Next();
            if (err_) return;
        } else if (IsOp(u',') || IsOp(u';') || IsOp(u'=')) {
            scalars_.emplace(name, type);
        } else {
            return Fail(236);
        }
        if (IsOp(u'=')) {
            if (size == 0) {
                Next(true);
                if (err_) return;
                if (!InitValueFits(type)) return Fail(219);
            } else {
                Next();
                if (err_) return;
                if (!IsOp(u'{')) return Fail(240);
                Next(true);
                if (err_) return;
                if (IsOp(u'}')) return Fail(240);
                // The type of each value is checked before the count. For example, in long a[2] =
                // {1,2,3}, the third value fails with 241.
                for (int32_t count = 1;; ++count) {
                    if (!InitValueFits(type)) return Fail(219);
                    if (count > size) return Fail(241);
                    Next();
                    if (err_) return;
                    if (IsOp(u'}')) break;
                    if (!IsOp(u',')) return Fail(240);
                    Next(true);
                    if (err_) return;
                }
            }
            Next();
            if (err_) return;
        }
        if (IsOp(u';')) return;
        if (!IsOp(u',')) return Fail(236);
    }
}

void TExpChk::Statements() {
    while (!err_) {
        // loopHeader_ is true only for the statement right after a while header, and it is cleared
        // at once so that it marks just that statement.
        const bool loopBody = loopHeader_;
        loopHeader_ = false;
        switch (tok_.kind) {
        case etkEnd: return;
        case etkOperator:
            // An empty statement is empty: the check goes on after it.
            if (IsOp(u';')) {
                Next();
            } else if (IsOp(u'{')) {
                ++braceDepth_;
                // Each open brace records whether it opened a while body; continue searches these
                // marks.
                braceLoops_.push_back(loopBody);
                Next();
            } else if (IsOp(u'}')) {
                // A "}" without a matching "{" makes the depth negative, and Check reports that as
                // 229 at the end.
                --braceDepth_;
                if (!braceLoops_.empty()) braceLoops_.pop_back();
                Next();
            } else {
                Fail(213);
            }
            break;
        case etkVariable:
        case etkProperty:
        case etkLocal:
        case etkLocalArray:
            Assignment();
            break;
        case etkFunction:
            CallCheck();
            if (err_) return;
            if (!IsOp(u';')) return Fail(231);
            Next();
            break;
        case etkIf:
        case etkWhile: {
            const ExpTokenKind header = tok_.kind;
            Next();
            if (err_) return;
            if (!IsOp(u'(')) return Fail(208);
            Next();
            if (err_) return;
            if (IsOp(u')')) return Fail(203);
            Logical();
            if (err_) return;
            if (!IsOp(u')')) return Fail(215);
            // The condition may be numeric or discrete, but not a string.
            if (exprType_ == kValString) return Fail(228);
            Next();
            loopHeader_ = header == etkWhile;
            break;
        }
        // The runtime ends the script at "return;" and goes back to the loop's condition at
        // "continue;" inside a while body; it reads "break" as continue and a "continue"
        // outside a loop as the end of the script, so those two are refused.
        case etkContinue:
            // continue is accepted only inside a braced block nested in a while body. An unbraced
            // body such as "while (x) continue;" fails.
            if (std::find(braceLoops_.begin(), braceLoops_.end(), true) == braceLoops_.end()) return Fail(213);
            [[fallthrough]];
        case etkReturn:
            Next();
            if (err_) return;
            if (!IsOp(u';')) return Fail(231);
            Next();
            break;
        case etkBreak:
            return Fail(213);
        case etkElse:
            // else was already paired during scanning, so here it only passes on to the statement
            // that follows.
            Next();
            break;
        case etkLong:
        case etkFloat:
        case etkBool:
        case etkStringType:
            // Declarations are allowed only at the head of the text, before the first statement.
            return Fail(238);
        case etkNumber:
        case etkString:
        case etkReserved:
            return Fail(220, tok_.text);
        default:
            return Fail(213);
        }
    }
}

void TExpChk::Assignment() {
    // The target's type is taken before the token advances; for an array it is the element type.
    const int32_t targetType = tok_.type;
    if (tok_.kind == etkProperty && !tok_.writable) return Fail(224);
    if (tok_.kind == etkLocalArray) ElementAccess();
    else Next();
    if (err_) return;
    if (!IsOp(u'=')) return Fail(223);
    Next();
    if (err_) return;
    Logical();
    if (err_) return;
    // Only the string kind must match: assigning a real to a long passes, and assigning a string
    // to a number fails with 219.
    if ((targetType == kValString) != (exprType_ == kValString)) return Fail(219);
    if (!IsOp(u';')) return Fail(231);
    Next();
}

void TExpChk::Logical() {
    // The end token has empty text, which gives 203; an empty string literal also has empty text,
    // so it is excepted.
    if (tok_.text.empty() && tok_.kind != etkString) return Fail(203);
    Bitwise();
    while (!err_ && (IsOp(opLogAnd) || IsOp(opLogOr))) {
        // For example, "a > 1 && b" passes when b is discrete, while "x && 1" fails with 209.
        if (exprType_ != kValDiscrete) return Fail(209);
        Next();
        Bitwise();
        if (err_) return;
        if (exprType_ != kValDiscrete) return Fail(209);
    }
}

void TExpChk::Bitwise() {
    Comparison();
    while (!err_ && (IsOp(opBitAnd) || IsOp(opBitOr) || IsOp(opBitXor))) {
        if (!IsNumeric(exprType_)) return Fail(212);
        Next();
        if (err_) return;
        if (IsOtherOperatorThanParen()) return Fail(213);
        Comparison();
        if (err_) return;
        if (!IsNumeric(exprType_)) return Fail(212);
    }
}

void TExpChk::Comparison() {
    Additive(false);
    if (err_) return;
    // One comparison is read per call; its result is discrete, so a second comparison operator is
    // left for the caller to check.
    if (IsOp(opLess) || IsOp(opLessEq) || IsOp(opGreater) || IsOp(opGreaterEq)) {
        Next();
        Additive(false);
        if (err_) return;
        if (!IsNumeric(exprType_)) return Fail(202);
        exprType_ = kValDiscrete;
    } else if (IsOp(opEqual) || IsOp(opNotEqual)) {
        const bool leftString = exprType_ == kValString;
        Next();
        Additive(false);
        if (err_) return;
        // Equality needs both sides to be strings or both non-strings.
        if (leftString != (exprType_ == kValString)) return Fail(219);
        exprType_ = kValDiscrete;
    }
}

void TExpChk::Additive(bool shortForm) {
    Multiplicative(shortForm);
    while (!err_ && (IsOp(u'+') || IsOp(u'-'))) {
        const bool minus = IsOp(u'-');
        const bool leftString = exprType_ == kValString;
        Next();
        if (err_) return;
        if (IsOtherOperatorThanParen()) return Fail(213);
        Multiplicative(shortForm);
        if (err_) return;
        const bool rightString = exprType_ == kValString;
        // "+" joins two strings, "-" refuses them, and mixing a string with a number fails. For
        // example, "a" + "b" passes, while "a" - "b" and "a" + 1 both fail with 212.
        if (minus && rightString) return Fail(212);
        if (leftString != rightString) return Fail(212);
    }
}

void TExpChk::Multiplicative(bool shortForm) {
    Primary(shortForm);
    while (!err_ && (IsOp(u'%') || IsOp(u'*') || IsOp(u'/'))) {
        if (exprType_ == kValString) return Fail(212);
        Next();
        if (err_) return;
        if (IsOtherOperatorThanParen()) return Fail(213);
        Primary(shortForm);
        if (err_) return;
        if (exprType_ == kValString) return Fail(212);
    }
}

// This is the short form used for array indexes and call arguments: no "!", "~", comparisons or
// logical operators.
void TExpChk::ShortExpr() {
    if (tok_.text.empty() && tok_.kind != etkString) return Fail(203);
    Additive(true);
}

void TExpChk::Primary(bool shortForm) {
    // A leading "-" is allowed in both forms; "!" and "~" only in the full form.
    if (IsOp(u'-') || (!shortForm && (IsOp(u'!') || IsOp(u'~')))) {
        Next();
        if (err_) return;
        if (tok_.kind == etkString) return Fail(216);
        if (IsOp(u')') || (shortForm && IsOtherOperatorThanParen())) return Fail(213);
    }
    if (IsOp(u'(')) {
        Next();
        if (err_) return;
        if (IsOp(u')')) return Fail(203);
        if (tok_.kind == etkEnd || IsOtherOperatorThanParen()) return Fail(213);
        const NestingGuard guard(*this);
        if (err_) return;
        if (shortForm) Additive(true);
        else Logical();
        if (err_) return;
        if (!IsOp(u')')) return Fail(215);
        Next();
        return;
    }
    switch (tok_.kind) {
    case etkVariable:
    case etkProperty:
    case etkLocal:
        exprType_ = tok_.type;
        Next();
        break;
    case etkNumber: {
        // A number literal is always typed real in expressions, even without a dot.
        exprType_ = kValReal;
        const std::optional<double> v = TextToFloat(tok_.text);
        // A lone "." is no number: report it as a misplaced token.
        if (!v) return Fail(tok_.text == u"." ? 213 : 205);
        const double a = std::fabs(*v);
        // The magnitude must lie in the normal range of a 32-bit float, with 0 allowed. For
        // example, a 40-digit integer exceeds the upper bound and fails with 205.
        if (a != 0 && (a > 3.4028235e38 || a < 1.1754944e-38)) return Fail(205);
        Next();
        break;
    }
    case etkString:
        exprType_ = kValString;
        Next();
        break;
    case etkFunction: {
        const int32_t ret = tok_.type;
        // A function without a return value cannot be used as an operand.
        if (ret == 0) return Fail(219);
        CallCheck();
        exprType_ = ret;
        break;
    }
    case etkLocalArray:
        ElementAccess();
        break;
    case etkLong:
    case etkFloat:
    case etkBool:
        // A type keyword is accepted as an operand with no type and is passed over.
        exprType_ = 0;
        Next();
        break;
    default:
        // A ")" here leaves the value untyped and is not consumed, so the caller sees it.
        if (IsOp(u')')) {
            exprType_ = 0;
            return;
        }
        return Fail(213);
    }
    // After an operand, only the end or an operator allowed in this form may follow. For example,
    // "a b" fails with 210.
    if (err_ || tok_.kind == etkEnd) return;
    bool fits = false;
    if (tok_.kind == etkOperator) {
        const char16_t op = tok_.op;
        if (shortForm) {
            fits = op == u'+' || op == u'-' || op == u'*' || op == u'/' || op == u'%' || op == u')' || op == u']' ||
                   op == u',';
        } else {
            fits = (op >= opLess && op <= opBitXor) || op == u'+' || op == u'-' || op == u'*' || op == u'/' ||
                   op == u'%' || op == u')' || op == u';' || op == u'(';
        }
    }
    if (!fits) Fail(210);
}

void TExpChk::ElementAccess() {
    // The element type is saved before the index expression overwrites exprType_, and it is
    // restored once the "]" is read.
    const int32_t elemType = tok_.type;
    const NestingGuard guard(*this);
    if (err_) return;
    Next();
    if (err_) return;
    if (!IsOp(u'[')) return Fail(239);
    Next();
    if (err_) return;
    ShortExpr();
    if (err_) return;
    if (!IsOp(u']')) return Fail(239);
    Next();
    exprType_ = elemType;
}

void TExpChk::CallCheck() {
    const NestingGuard guard(*this);
    if (err_) return;
    const TFunPropItem& f = funcs_->Item(tok_.index);
    // The declared count is clamped to the size of the ParamTypes array, so a bad count cannot
    // read past it.
    const int n = std::clamp<int>(f.ParamCount, 0, kMaxFuncParams);
    Next();
    if (err_) return;
    if (!IsOp(u'(')) return Fail(208);
    // A free first parameter makes the whole list free-form, checked only loosely by FreeArgList.
    if (n >= 1 && (f.ParamTypes[0] & kTypeFree)) return FreeArgList();
    Next();
    if (err_) return;
    if (n == 0) {
        if (!IsOp(u')')) return Fail(215);
        return Next();
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t p = f.ParamTypes[i];
        int32_t argType = 0;
        // A by-reference argument must be a single variable, property, local or array element,
        // followed directly by "," or ")".
        if (p & kTypeByRef) {
            switch (tok_.kind) {
            case etkVariable:
            case etkProperty:
            case etkLocal:
                argType = tok_.type;
                Next();
                break;
            case etkLocalArray:
                ElementAccess();
                argType = exprType_;
                break;
            default:
                return Fail(225);
            }
            if (err_) return;
            if (!IsOp(u',') && !IsOp(u')')) return Fail(225);
        } else if (tok_.kind == etkString && tok_.text.empty()) {
            argType = kValString;
            Next();
        } else {
            // A missing argument is an empty expression, not an untyped value.
            if (IsOp(u')')) return Fail(203);
            ShortExpr();
            argType = exprType_;
        }
        if (err_) return;
        // A string argument needs the string bit. Any other argument passes when the parameter has
        // one of the real, discrete or integer bits.
        const bool fits = argType == kValString ? (p & kTypeString) != 0
                                                : (p & (kTypeReal | kTypeDiscrete | kTypeInteger)) != 0;
        if (!fits) return Fail(225);
        if (i == n - 1) {
            if (!IsOp(u')')) return Fail(215);
            return Next();
        }
        if (IsOp(u',')) {
            Next();
            if (err_) return;
            continue;
        }
        // Closing early is allowed only when the current parameter is free. For example, with
        // three parameters and the second free, "f(a, b)" is accepted.
        if (IsOp(u')') && (p & kTypeFree)) return Next();
        return Fail(221);
    }
}

void TExpChk::FreeArgList() {
    constexpr int kMaxFreeTokens = 32;
    Next();
    // Nested calls are checked in full, commas are skipped, and other tokens need only be
    // non-string. More than 32 tokens, or the end of the text, fails with 215.
    for (int count = 0; !err_;) {
        if (IsOp(u')')) return Next();
        if (tok_.kind == etkEnd || ++count > kMaxFreeTokens) return Fail(215);
        if (IsOp(u',')) {
            Next();
        } else if (tok_.kind == etkFunction) {
            CallCheck();
        } else {
            if (tok_.type == kValString) return Fail(225);
            Next();
        }
    }
}

void TExpChk::ForgetText() {
    // Drops every view into the last text so the checker holds no span into the caller's buffer;
    // err_ and the token's kind are left as they are.
    text_ = {};
    pos_ = resume_ = 0;
    tok_.text = {};
}

// Only the token state is reset here; Reset also clears the checker's counters and is what Check
// uses.
void TExpChk::BeginTokens(UStringView text) {
    text_ = text;
    pos_ = resume_ = 0;
    tok_ = {};
    err_ = 0;
    errName_.clear();
}

const ExpToken& TExpChk::NextToken() {
    if (err_) {
        // Go on after the failed token.
        err_ = 0;
        // For example, a 200-character identifier fails with pos_ 132 characters in, while resume_
        // is at its end, so the next token starts after all 200.
        pos_ = std::max(pos_, resume_);
    }
    Next();
    return tok_;
}

}  // namespace nd::script
