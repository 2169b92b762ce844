/*
 * Turns script text into a flat array of ScriptToken that ends with tokEnd. Identifiers are
 * resolved against keywords, built-in functions, declared locals and the database set by
 * SetScriptEnv. CompileScript runs the Lexer twice over the same locals list. The first pass
 * counts tokens, declares locals and stops at the first refusal. The second pass copies each token
 * and gives string tokens their own heap text. A refusal logs a reason through the host and yields
 * an empty program. gDB, gHost and gLimits are module state that the engine reads through the
 * accessors below.
 */
#include <charconv>
#include <memory>

#include "nd/process/RealDB.h"
#include "nd/process/Script.h"
#include "nd/ini.h"
#include "nd/script/builtin_functions.h"

namespace nd::rt {

namespace {

// While this is null, every database lookup fails, so any identifier that is not a keyword,
// built-in or local is refused.
CRealDB* gDB = nullptr;
IScriptHost* gHost = nullptr;
// Fallback host, so Log and ScriptHostOf never go through a null pointer.
IScriptHost gNoHost;
ScriptLimits gLimits;

struct AttrRow {
    const char16_t* name;
    uint16_t code;
    uint8_t type[4];  // by kind: discrete, integer, real, string; 0 none
};
// Value types held in kAttrs and handed back by FindVarAttr as the attribute token's type.
constexpr uint8_t S = 1, R = 2, D = 4, I = 8;
// Searched in order: the first row whose name matches case-insensitively and has a nonzero entry
// for the variable's kind wins.
constexpr AttrRow kAttrs[] = {
    {u"Name", 1, {S, S, S, S}}, {u"Comment", 2, {S, S, S, S}},
    {u"IsAck", 6, {D, D, D, 0}}, {u"IsAlarm", 7, {D, D, D, 0}},
    {u"AlarmGroup", 25, {S, S, S, 0}}, {u"AlarmPri", 26, {I, I, I, 0}},
    {u"AlarmHH", 8, {0, I, R, 0}}, {u"IsAlarmHH", 9, {0, D, D, 0}},
    {u"AlarmH", 10, {0, I, R, 0}}, {u"IsAlarmH", 11, {0, D, D, 0}},
    {u"AlarmL", 12, {0, I, R, 0}}, {u"IsAlarmL", 13, {0, D, D, 0}},
    {u"AlarmLL", 14, {0, I, R, 0}}, {u"IsAlarmLL", 15, {0, D, D, 0}},
    {u"AlarmDevH", 16, {0, R, R, 0}}, {u"IsAlarmDevH", 17, {0, D, D, 0}},
    {u"AlarmDevL", 18, {0, R, R, 0}}, {u"IsAlarmDevL", 19, {0, D, D, 0}},
    {u"AlarmDevTarget", 20, {0, I, R, 0}}, {u"AlarmRoc", 21, {0, R, R, 0}},
    {u"IsAlarmRoc", 22, {0, D, D, 0}}, {u"AlarmDevDeadZone", 23, {0, R, R, 0}},
    {u"AlarmDeadZone", 24, {0, I, R, 0}}, {u"MaxValue", 5, {0, I, R, 0}},
    {u"MinValue", 4, {0, I, R, 0}}, {u"MinRaw", 27, {0, I, R, 0}},
    {u"MaxRaw", 28, {0, I, R, 0}}, {u"AlarmEnable", 31, {D, D, D, 0}},
    {u"AlarmDelay", 32, {I, I, I, 0}}, {u"ReadUpdateFlag", 29, {D, D, D, D}},
    {u"WriteUpdateFlag", 30, {D, D, D, D}}, {u"IODisable", 53, {D, D, D, D}},
    {u"ForceRead", 54, {D, D, D, D}}, {u"ForceWrite", 55, {D, D, D, D}},
};

struct Keyword {
    const char16_t* name;
    uint16_t code;
};
// Marks type words that are recognized but not supported, so Resolve refuses them with
// Refusal::Keyword instead of looking them up as identifiers.
constexpr uint16_t kRefused = 6000;
constexpr Keyword kKeywords[] = {
    {u"if", tokIf}, {u"else", tokElse}, {u"while", tokWhile}, {u"return", tokReturn},
    {u"continue", tokContinue}, {u"break", tokBreak}, {u"long", tokLong}, {u"float", tokFloat},
    {u"bool", tokBool}, {u"string", tokStringKw}, {u"int", kRefused}, {u"char", kRefused},
    {u"byte", kRefused}, {u"double", kRefused},
};

// Length limit for string texts, numbers and identifiers: 131 characters pass, 132 give
// Refusal::TooLong.
constexpr size_t kMaxTokenText = 131;

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// '.' and '"' are not in this set, so a dotted name such as Tank.AlarmHH stays one identifier.
bool EndsIdent(char16_t c) {
    switch (c) {
        case 0: case u' ': case u'\t': case u',': case u';': case u'+': case u'-': case u'*': case u'/': case u'%':
        case u'&': case u'!': case u'~': case u'|': case u'^': case u'<': case u'>': case u'=': case u'{':
        case u'}': case u'(': case u')': case u'[': case u']': case u'\r': case u'\n':
            return true;
        default: return false;
    }
}

// Why a text gives no tokens; the first two are the words that used to end the program.
enum class Refusal { None, Lexical, Unknown, Keyword, TooLong };

struct Local {
    UString name;
    uint16_t type;
};

// Produces one token per Next; declaring is true only in the counting pass, and the caller sets
// prevKind so Resolve can spot a declaration such as "long x".
struct Lexer {
    Lexer(const char16_t* text, bool decl, std::vector<Local>* l) : p(text), declaring(decl), locals(l) {}
    const char16_t* p;
    bool declaring = false;
    std::vector<Local>* locals;
    uint16_t prevKind = 0;
    Refusal refusal = Refusal::None;
    UString word;  // the refused identifier
    ScriptToken tok{};
    UString text;

    // Kind 0 is the error signal that CompileScript checks; the word is kept for LogRefusal.
    void Fail(Refusal r, UString w = {}) {
        refusal = r;
        word = std::move(w);
        tok.kind = 0;
    }

    // One token into `tok` (kind 0 on a lexical error), string texts into `text`.
    void Next() {
        // Reset so the type and words of the previous token never carry over.
        tok = ScriptToken{};
        for (;;) {
            while (Blank(*p)) ++p;
            if (p[0] == u'/' && p[1] == u'*') {
                const char16_t* q = p + 2;
                while (*q && !(q[0] == u'*' && q[1] == u'/')) ++q;
                // An unterminated block comment is a lexical error, which LogRefusal does not
                // report.
                if (!*q) return Fail(Refusal::Lexical);
                p = q + 2;
                continue;
            }
            if (p[0] == u'/' && p[1] == u'/') {
                const char16_t* q = p + 2;
                // Ends at CR LF, CR or LF, as the editor's checker reads it.
                while (*q && *q != u'\r' && *q != u'\n') ++q;
                // For "//a\r\nb" both CR and LF are skipped and lexing resumes at b.
                if (*q == u'\r') ++q;
                if (*q == u'\n') ++q;
                p = q;
                continue;
            }
            break;
        }
        const char16_t c = *p;
        if (!c) {
            tok.kind = tokEnd;
            return;
        }
        // Operator tokens carry their code in word 0: two-character operators get small codes, and
        // most single characters keep their own character code, as "=" alone gives 61 while "=="
        // gives 5.
        auto op = [&](uint16_t code, int len) {
            tok.kind = tokOperator;
            tok.SetWord(0, code);
            p += len;
        };
        switch (c) {
            case u'!': return p[1] == u'=' ? op(6, 2) : op(33, 1);
            case u'&': return p[1] == u'&' ? op(7, 2) : op(9, 1);
            case u'<': return p[1] == u'=' ? op(2, 2) : op(1, 1);
            case u'=': return p[1] == u'=' ? op(5, 2) : op(61, 1);
            case u'>': return p[1] == u'=' ? op(4, 2) : op(3, 1);
            case u'|': return p[1] == u'|' ? op(8, 2) : op(10, 1);
            case u'^': return op(11, 1);
            case u',': case u'+': case u'-': case u'*': case u'/': case u'%': case u';': case u'(': case u')':
            case u'[': case u']': case u'{': case u'}': case u'~':
                return op(c, 1);
            default: break;
        }
        if (c == u'"') {
            const char16_t* q = p + 1;
            while (*q && *q != u'"') ++q;
            // An unterminated string ends the stream without error, so the tokens before it still
            // compile.
            if (!*q) {  // the rest of the text is ignored
                p = q;
                tok.kind = tokEnd;
                return;
            }
            // The length counts only the characters between the quotes.
            if (size_t(q - p - 1) > kMaxTokenText) return Fail(Refusal::TooLong, UString(p + 1, size_t(q - p - 1)));
            text.assign(p + 1, size_t(q - p - 1));
            p = q + 1;
            tok.kind = tokString;
            return;
        }
        // Digits and dots form one token, and a dot anywhere makes it real: "12" is integer 12,
        // "3." is real 3, and in "1.2.3" from_chars reads only "1.2".
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            const char16_t* q = p;
            bool point = false;
            while ((*q >= u'0' && *q <= u'9') || *q == u'.') point |= *q++ == u'.';
            const size_t n = size_t(q - p);
            if (n > kMaxTokenText) return Fail(Refusal::TooLong, UString(p, n));
            char buf[kMaxTokenText + 1] = {};  // zeroed: GCC cannot tell only the n bytes written are read
            for (size_t i = 0; i < n; ++i) buf[i] = char(p[i]);
            double v = 0;
            std::from_chars(buf, buf + n, v);  // the valid start; nothing read leaves 0
            p = q;
            tok.kind = tokNumber;
            tok.type = point ? svReal : svInteger;
            tok.SetNumber(v);
            return;
        }
        const char16_t* q = p;
        while (!EndsIdent(*q)) ++q;
        const UStringView id(p, size_t(q - p));
        if (id.size() > kMaxTokenText) return Fail(Refusal::TooLong, UString(id));
        // Trailing blanks are skipped so that Resolve sees a following "(" even after spaces: "abs
        // (x)" is still a call.
        p = q;
        while (Blank(*p)) ++p;
        Resolve(id);
    }

    // Lookup order: keywords, built-ins (only when "(" follows), locals, then database variables.
    // Dotted names become attribute or variable tokens.
    void Resolve(UStringView id) {
        for (const Keyword& k : kKeywords)
            if (id == k.name) {
                if (k.code == kRefused) return Fail(Refusal::Keyword, UString(id));
                tok.kind = k.code;
                return;
            }
        if (*p == u'(') {
            const int row = script::FindBuiltinFunction(id.data(), id.size());
            if (row >= 0) {
                tok.kind = tokFunction;
                tok.type = script::BuiltinFunctionTable()[size_t(row)].declaredType;
                tok.SetWord(0, uint16_t(row));
                return;
            }
        }
        // kType[prevKind - tokLong] requires tokLong..tokStringKw to be contiguous in the order
        // long, float, bool, string. Only the name right after the type word is declared, so in
        // "long a, b" the b follows "," and is not. Duplicates are ignored, and the cap keeps
        // every slot within a 16-bit word.
        if (declaring && prevKind >= tokLong && prevKind <= tokStringKw) {
            static const uint16_t kType[] = {svInteger, svReal, svDiscrete, svString};
            bool known = false;
            for (const Local& l : *locals) known |= l.name == id;
            if (!known && locals->size() < 0xFFFF) locals->push_back({UString(id), kType[prevKind - tokLong]});
        }
        for (size_t i = 0; i < locals->size(); ++i)
            if ((*locals)[i].name == id) {
                tok.kind = tokLocal;
                tok.type = (*locals)[i].type;
                tok.SetWord(0, uint16_t(i));
                // Word 1 is 3 for locals and whole variables; attribute tokens put the attribute
                // code there instead.
                tok.SetWord(1, 3);
                return;
            }
        int n = 0, type = 0;
        // The variable number must fit in word 0, so larger numbers count as unknown.
        const bool known = gDB && gDB->LookupVarForScript(id, n, type) && n <= 0xFFFF;
        if (id.find(u'.') != UStringView::npos) {
            // The full dotted text must itself be known to the database; otherwise this is a
            // Lexical refusal and nothing is logged.
            if (!known) return Fail(Refusal::Lexical);
            uint16_t code = 3, atype = uint16_t(type);
            const UStringView attr = id.substr(id.rfind(u'.') + 1);
            uint16_t kind = tokVariable;
            // If the text after the last dot names an attribute of the variable's kind, the token
            // becomes tokAttribute with that code and type. For a real-kind variable,
            // "Tank.AlarmHH" gives code 8 with type R. Otherwise it stays a whole-variable token.
            if (FindVarAttr(gDB->Kind(n), attr, code, atype)) kind = tokAttribute;
            else code = 3, atype = uint16_t(type);
            tok.kind = kind;
            tok.type = atype;
            tok.SetWord(0, uint16_t(n));
            tok.SetWord(1, code);
            return;
        }
        if (!known) return Fail(Refusal::Unknown, UString(id));
        tok.kind = tokVariable;
        tok.type = uint16_t(type);
        tok.SetWord(0, uint16_t(n));
        tok.SetWord(1, 3);
    }
};

// Only Unknown, Keyword and TooLong are logged; a TooLong message shows at most the first 32
// characters of the word.
void LogRefusal(const Lexer& lx, const UString& owner) {
    UString line;
    switch (lx.refusal) {
        case Refusal::Unknown: line = u"未定义的标识符:" + lx.word; break;
        case Refusal::Keyword: line = u"不支持的关键字:" + lx.word; break;
        case Refusal::TooLong: line = u"标识符或常量过长:" + lx.word.substr(0, 32) + u"..."; break;
        default: return;
    }
    if (!owner.empty()) line = owner + u": " + line;
    gHost->Log(line, 5);
}

}  // namespace

void SetScriptEnv(CRealDB* db, IScriptHost* host) {
    gDB = db;
    gHost = host ? host : &gNoHost;
}
ScriptLimits ReadScriptLimits(const IniFile& settings) {
    ScriptLimits l;
    // A missing key or a negative value keeps the ScriptLimits default; 0 is accepted.
    const int32_t rounds = settings.ReadInteger(u"Script", u"MaxLoopRounds", -1);
    const int32_t ms = settings.ReadInteger(u"Script", u"MaxRunMs", -1);
    if (rounds >= 0) l.maxRounds = rounds;
    if (ms >= 0) l.maxMs = ms;
    return l;
}
void SetScriptLimits(const ScriptLimits& limits) { gLimits = limits; }
ScriptLimits GetScriptLimits() { return gLimits; }
CRealDB* ScriptDB() { return gDB; }
IScriptHost* ScriptHostOf() { return gHost ? gHost : &gNoHost; }

bool FindVarAttr(uint16_t varKind, UStringView name, uint16_t& code, uint16_t& type) {
    // Kinds 1 to 4 index the type columns of kAttrs; any other kind has no attributes.
    if (varKind < 1 || varKind > 4) return false;
    for (const AttrRow& a : kAttrs)
        if (a.type[varKind - 1] && EqualsNoCase(name, a.name)) {
            code = a.code;
            type = a.type[varKind - 1];
            return true;
        }
    return false;
}

// Returns null for a code that is not in kAttrs.
const char16_t* GetVarAttrName(int code) {
    for (const AttrRow& a : kAttrs)
        if (a.code == code && a.type[2]) return a.name;
    return nullptr;
}

// The caller owns the returned array and releases it with FreeScript; a null text gives an array
// holding only the end token.
ScriptToken* CompileScript(const char16_t* text, const UString& owner) {
    // Lets LogRefusal log even when SetScriptEnv was never called.
    if (!gHost) gHost = &gNoHost;
    std::vector<Local> locals;
    size_t count = 0;
    Lexer lx{text ? text : u"", true, &locals};
    if (text) {
        for (;;) {
            lx.Next();
            if (lx.tok.kind == 0) {
                LogRefusal(lx, owner);
                // Discards every token counted so far, so a refused script compiles to the end
                // token alone.
                count = 0;
                break;
            }
            if (lx.tok.kind == tokEnd) break;
            lx.prevKind = lx.tok.kind;
            ++count;
        }
    }
    // count + 1 value-initialized slots; the last one receives tokEnd.
    std::unique_ptr<ScriptToken[]> out(new ScriptToken[count + 1]());
    // The second pass reuses the filled locals with declaring off, so each local keeps its
    // first-pass slot and the same count tokens come out again.
    lx = Lexer{text ? text : u"", false, &locals};
    size_t made = 0;
    try {
        for (; made < count; ++made) {
            lx.Next();
            // prevKind follows the same sequence as in the first pass, so Resolve sees the same
            // context.
            lx.prevKind = lx.tok.kind;
            out[made] = lx.tok;
            if (lx.tok.kind == tokString) {
                // Each string token gets its own NUL-terminated copy of the text, freed later
                // through FreeScript.
                auto* t = new char16_t[lx.text.size() + 1];
                std::memcpy(t, lx.text.c_str(), (lx.text.size() + 1) * sizeof(char16_t));
                out[made].SetText(t);
            }
        }
    } catch (...) {
        // On an exception such as bad_alloc, the texts of tokens already made are freed here, and
        // the unique_ptr frees the array.
        for (size_t i = 0; i < made; ++i)
            if (out[i].OwnsText()) delete[] out[i].Text();
        throw;
    }
    out[count].kind = tokEnd;
    return out.release();
}

void FreeScript(ScriptToken* tokens) { CopyScriptTokens(tokens, true); }

// Appends each distinct variable number not already in the list. A tokVarRef number below 60000 is
// offset by 60000 (12 becomes 60012), so a reference is listed apart from a direct use of the same
// variable.
void CollectScriptVars(const ScriptToken* tokens, std::vector<uint16_t>& list) {
    if (!tokens) return;
    for (const ScriptToken* t = tokens; t->kind != tokEnd; ++t) {
        uint16_t n;
        if (t->kind == tokVariable || t->kind == tokAttribute) n = t->Word(0);
        else if (t->kind == tokVarRef) n = t->Word(0) < 60000 ? uint16_t(t->Word(0) + 60000) : t->Word(0);
        else continue;
        bool have = false;
        for (uint16_t v : list) have |= v == n;
        if (!have) list.push_back(n);
    }
}

}  // namespace nd::rt
