// The built-in functions, by their row in nd_script's table (the checker's and the
// compiler's one list of names and declared types).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>

#include "ScriptEngine.h"
#include "nd/numtext.h"
#include "nd/process/RealDB.h"
#include "nd/runtime/Startup.h"

namespace nd::rt {

namespace {

// The values must match the row order of nd_script's table. Unnamed enumerators follow the one
// before them, so rSin is 19 and rRound is 33. The explicit values at each group's start fix the
// count there.
enum Row {
    rAlarmAckGroup = 0, rAlarmAckVar = 1, rFirstWindow = 2, rLastPicture = 17,
    rAbs = 18, rSin, rCos, rTan, rArcSin, rArcCos, rArcTan, rExp, rLogE, rLogN, rPow, rSqrt, rPI, rSgn, rTrunc, rRound,
    rStrASCII = 34, rStrChar, rStrFromInt, rStrFromReal, rStrFromTime, rStrInStr, rStrLeft, rStrLen, rStrLower,
    rStrMid, rStrReplace, rStrRight, rStrSpace, rStrType, rStrToInt, rStrToReal, rStrTrim, rStrUpper,
    rPrintPicture = 52, rExit, rLogOn, rLogOff, rEditUsers, rChangePassword, rBit, rBitSet,
    rHTScrollLeft = 60, rHTZoomOut = 64,
    rRecipeLoad = 65, rRecipeSave, rRecipeNext, rRecipePrev, rRecipeSelect, rRecipeInsert, rRecipeDelete,
    rMax = 72, rMin, rSum, rAverage, rDate, rTime, rWeekDay,
    rSampleVar = 79, rSampleEnd, rBeginPacket, rEndPacket, rSetLocalTime, rTrace, rPlaySound, rSoundOn, rSoundOff,
    rStartApp = 88, rAlarmRecClear, rDataRecClear, rEventRecClear, rCallScript, rSmsSend, rSmsRecv, rExportRec,
};

// Converts degrees to radians. The trigonometric builtins take and return degrees.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

Val Real(double v) { return Val::Num(svReal, v); }
Val Int(double v) { return Val::Num(svInteger, v); }
Val Disc(bool v) { return Val::Num(svDiscrete, v ? 1 : 0); }
Val None() { return Val::Num(svNone, 0); }

// Only ASCII letters and digits count as word characters in a whole-word replace.
bool AsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
// The caller must ensure at + search.size() <= text.size(). Only ASCII letters are folded when
// case is ignored.
bool SameAt(const UString& text, size_t at, const UString& search, bool matchCase) {
    for (size_t i = 0; i < search.size(); ++i) {
        const char16_t a = text[at + i], b = search[i];
        if (matchCase ? a != b : AsciiLower(a) != AsciiLower(b)) return false;
    }
    return true;
}

// A base outside 2..36 gives empty text. Only base 10 shows a minus sign; other bases show the
// 32-bit pattern, so -1 in base 16 is "FFFFFFFF". Subtracting in unsigned arithmetic also handles
// INT32_MIN. Digits above 9 are uppercase letters.
UString FromInt(double value, double baseArg) {
    const int32_t v = TruncToInt32(value), base = TruncToInt32(baseArg);
    if (base < 2 || base > 36) return {};
    const bool minus = base == 10 && v < 0;
    uint32_t u = minus ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    UString s;
    do {
        const uint32_t d = u % uint32_t(base);
        s.insert(s.begin(), char16_t(d < 10 ? u'0' + d : u'A' + d - 10));
        u /= uint32_t(base);
    } while (u);
    return minus ? u"-" + s : s;
}

// Only the first character of style is used, and digits is clamped to 0..8 so it fits in one
// format character. For example, (3.14159, 2, "f") builds "%.2f" and gives "3.14".
UString FromReal(double value, double digitsArg, const UString& style) {
    if (style.empty()) return {};
    const char16_t conv = style[0];
    if (!(std::u16string_view(u"fFeEgG").find(conv) != std::u16string_view::npos)) return {};  // only the number conversions
    const int digits = std::clamp(TruncToInt32(digitsArg), 0, 8);
    const char16_t fmt[] = {u'%', u'.', char16_t(u'0' + digits), conv, 0};
    return CutText(CrtFormat(fmt, value));
}

// A count of 0 or less, or a search longer than the text, returns the text unchanged. An empty
// search returns the text through CutText. Output stops growing at the first piece that would
// bring it to 128 units; that piece and everything after it are dropped.
UString Replace(const UString& text, const UString& search, const UString& repl, bool matchCase, int32_t count,
                bool wholeWord) {
    if (count <= 0 || search.size() > text.size()) return text;
    if (search.empty()) return CutText(text);
    UString out;
    bool full = false;
    auto append = [&](UStringView piece) {
        if (full) return;
        if (out.size() + piece.size() >= 128) {
            full = true;
            return;
        }
        out += piece;
    };
    size_t from = 0, at = 0;
    int done = 0;
    // Matches are taken left to right without overlapping, up to count replacements.
    while (done < count && at + search.size() <= text.size()) {
        if (!SameAt(text, at, search, matchCase)) {
            ++at;
            continue;
        }
        const size_t end = at + search.size();
        // A match touching an ASCII letter or digit is skipped as a whole. Scanning resumes after
        // it, so matches that start inside it are not tried.
        if (wholeWord && ((at > 0 && AsciiAlnum(text[at - 1])) || (end < text.size() && AsciiAlnum(text[end])))) {
            at = end;
            continue;
        }
        append(UStringView(text).substr(from, at - from));
        append(repl);
        from = at = end;
        ++done;
    }
    append(UStringView(text).substr(from));
    return out;
}

// Mode 1 trims leading spaces only and mode 2 trailing spaces only. Any other mode trims both ends
// and collapses runs of spaces: "  a   b " becomes "a b". Only the ASCII space counts.
UString TrimText(const UString& s, int mode) {
    size_t b = 0, e = s.size();
    if (mode != 2)
        while (b < e && s[b] == u' ') ++b;
    if (mode != 1)
        while (e > b && s[e - 1] == u' ') --e;
    UString t = s.substr(b, e - b);
    if (mode == 1 || mode == 2) return t;
    UString out;
    for (char16_t c : t)
        if (!(c == u' ' && !out.empty() && out.back() == u' ')) out += c;
    return out;
}

// Tests 2 (digit) and 7 (ASCII) look at the code unit directly. The others use the C
// wide-character classes, so their answers depend on the current locale. Any other test number
// gives false.
bool TypeTest(char16_t c, int test) {
    const wint_t w = c;
    switch (test) {
        case 1: return std::iswalnum(w);
        case 2: return c >= u'0' && c <= u'9';
        case 3: return std::iswalpha(w);
        case 4: return std::iswupper(w);
        case 5: return std::iswlower(w);
        case 6: return std::iswpunct(w);
        case 7: return c < 128;
        case 8: return std::iswxdigit(w);
        case 9: return std::iswprint(w);
        case 10: return std::iswcntrl(w);
        case 11: return std::iswspace(w);
        default: return false;
    }
}

// Skips wide whitespace, then takes up to 400 ASCII units. The sign is removed first because
// from_chars rejects a leading '+'. Parsing stops at the first character that cannot belong to the
// number, and a failed parse leaves 0: " -2.5kg" gives -2.5.
double LeadingReal(const UString& s) {
    size_t i = 0;
    while (i < s.size() && std::iswspace(wint_t(s[i]))) ++i;
    std::string a;
    for (; i < s.size() && s[i] < 128 && a.size() < 400; ++i) a += char(s[i]);
    size_t k = (!a.empty() && (a[0] == '+' || a[0] == '-')) ? 1 : 0;
    const bool neg = k && a[0] == '-';
    double v = 0;
    std::from_chars(a.data() + k, a.data() + a.size(), v);
    return neg ? -v : v;
}

// Counts days from 1970-01-01 in the proleptic Gregorian calendar. Years start in March, so a leap
// day falls at the end of its year. Tracing (1970,1,1): y=1969, era 4, yoe 369, doy 306, doe
// 135080, and 584388+135080-719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

UString Pad(int v, int width) { return CrtFormat(width == 4 ? u"%04d" : u"%02d", v); }

// Only the first '%' is converted. Between it and the conversion letter, flag characters are kept,
// digits are kept up to two per run and anything else is dropped, so "%123.4f" becomes "%12.4f".
// With no conversion letter the result is empty. "%s" returns only the value's text, without the
// rest of the format.
UString TraceLine(const UString& format, const Val& value) {
    const size_t pct = format.find(u'%');
    if (pct == UString::npos) return {};
    UString flags;
    size_t i = pct + 1;
    int digitsRun = 0;
    for (; i < format.size(); ++i) {
        const char16_t c = format[i];
        if ((std::u16string_view(u"dDxXeEfFsS").find(c) != std::u16string_view::npos)) break;
        // Flags, a width and a precision of at most two digits each; anything else is dropped.
        if (c >= u'0' && c <= u'9') {
            if (++digitsRun <= 2) flags += c;
        } else if ((std::u16string_view(u"-+ #.").find(c) != std::u16string_view::npos)) {
            digitsRun = 0;
            flags += c;
        }
    }
    if (i >= format.size()) return {};
    const char16_t conv = format[i];
    if (conv == u's' || conv == u'S') return value.HasText() ? value.s : UString();
    // A text value passed to a number conversion prints as 0.
    const double num = value.HasText() ? 0 : value.d;
    UString conversion = u"%" + flags;
    UString out;
    switch (conv) {
        case u'd': case u'D': out = CrtFormat((conversion + u"d").c_str(), int(TruncToInt32(num))); break;
        case u'x': case u'X': out = CrtFormat((conversion + conv).c_str(), unsigned(TruncToInt32(num))); break;
        default: out = CrtFormat((conversion + conv).c_str(), num); break;
    }
    // For example, "T=%5.2f" with 3.14159 gives "T= 3.14".
    return format.substr(0, pct) + out + format.substr(i + 1);
}

}  // namespace

// Steps past one assignable operand and returns the index of its first token. For a subscripted
// local, the index expression is parsed here with Expr, and TargetElement evaluates it again when
// it resolves the element.
size_t Interp::SkipTarget() {
    const ScriptToken& tk = Cur();
    if (tk.kind == tokLocal) {
        const size_t at = pos_;
        Step();
        if (IsOp(u'[')) {
            Step();
            Expr();
            StepOp(u']');
        }
        return at;
    }
    Step();
    return pos_ - 1;
}

// Refuses string-typed database targets. Numbers are stored as real values. Returns whether
// anything was stored.
bool Interp::StoreNumberToTarget(size_t at, double v) {
    const ScriptToken& tk = t_[at];
    if (tk.kind == tokVariable || tk.kind == tokAttribute) {
        if (tk.type == svString) return false;
        StoreVar(tk, Val::Num(svReal, v));
        return true;
    }
    int64_t i;
    ScriptLocalRec* l = TargetElement(at, i);
    if (l) StoreLocal(*l, i, Val::Num(svReal, v));
    return l != nullptr;
}

// Moves pos_ to the target token for a moment so ElementIndex can parse the subscript, then
// restores it. Returns null for tokens that are not locals and for a failed index.
ScriptLocalRec* Interp::TargetElement(size_t at, int64_t& i) {
    if (t_[at].kind != tokLocal) return nullptr;
    const size_t saved = pos_;
    pos_ = at;
    ScriptLocalRec& l = LocalAt(t_[at].Word(0));
    bool ok;
    i = ElementIndex(l, ok);
    pos_ = saved;
    return ok ? &l : nullptr;
}

// A database target is written only when a database exists and the variable is valid, but the
// result is true either way. A local target must be string-typed.
bool Interp::StoreTextToTarget(size_t at, const UString& s) {
    const ScriptToken& tk = t_[at];
    CRealDB* db = ScriptDB();
    if (tk.kind == tokVariable || tk.kind == tokAttribute) {
        if (db && db->Valid(tk.Word(0))) db->SetStringValue(tk.Word(0), tk.Word(1), CutText(s).c_str(), 0);
        return true;
    }
    int64_t i;
    ScriptLocalRec* l = TargetElement(at, i);
    if (!l || l->type != svString) return false;
    StoreLocal(*l, i, Val::Str(s));
    return true;
}

// pos_ is on the first argument. The first one is read with Expr and later ones with Arg. Text
// arguments read through num count as 0.
Val Interp::CallBuiltin(int row) {
    IScriptHost& host = *ScriptHostOf();
    auto text = [&](const Val& v) { return v.HasText() ? v.s : UString(); };
    auto num = [&] {
        const Val v = Arg();
        return v.HasText() ? 0.0 : v.d;
    };
    auto one = [&] { return num(); };
    // Rows in these ranges are handed to the host rather than computed here.
    if ((row >= rFirstWindow && row <= rLastPicture) || row == rPrintPicture ||
        (row >= rHTScrollLeft && row <= rHTZoomOut) || (row >= rPlaySound && row <= rSoundOff) ||
        (row >= rAlarmRecClear && row <= rEventRecClear) || row == rExportRec) {
        // Forwarding rows: every argument evaluated, texts first in the call's order.
        std::vector<UString> texts;
        std::vector<double> nums;
        bool first = true;
        // Texts and numbers go into separate lists, so their relative order is lost. If an
        // argument consumes no tokens the loop stops, so it cannot spin forever.
        while (!AtCallEnd()) {
            const size_t before = pos_;
            const Val v = first ? Expr() : Arg();
            first = false;
            if (v.HasText()) texts.push_back(v.s);
            else nums.push_back(v.d);
            if (pos_ == before) break;
        }
        // Rows that need text return without forwarding when no text argument was given. The
        // sound-on, sound-off, export and clear rows are forwarded anyway.
        const bool wantsText = row != rSoundOn && row != rSoundOff && row != rExportRec &&
                               !(row >= rAlarmRecClear && row <= rEventRecClear);
        if (wantsText && texts.empty()) return None();
        // Only the first two numbers are clamped to 0..100.
        if (row == rPrintPicture)
            for (size_t i = 0; i < nums.size() && i < 2; ++i) nums[i] = std::clamp(nums[i], 0.0, 100.0);
        host.Forward(row, texts, nums);
        return None();
    }
    switch (row) {
        case rAlarmAckGroup: {
            const Val g = Expr();
            if (g.HasText()) host.AckGroupAlarms(g.s);
            return None();
        }
        // These rows take a bare variable token, not an expression. Alarms are acknowledged for
        // SampleVar as well. Any other token is stepped over without effect.
        case rAlarmAckVar: case rSampleVar: {
            const ScriptToken& tk = Cur();
            if (tk.kind == tokVariable) {
                host.AckVarAlarms(tk.Word(0));
                if (row == rSampleVar) host.SampleVar(tk.Word(0));
            }
            Step();
            return None();
        }
        case rAbs: return Real(std::fabs(one()));
        case rSin: return Real(std::sin(one() * kDeg));
        case rCos: return Real(std::cos(one() * kDeg));
        case rTan: return Real(std::tan(one() * kDeg));
        // Arguments outside -1..1 give 0 instead of NaN.
        case rArcSin: { const double x = one(); return Real(x < -1 || x > 1 ? 0 : std::asin(x) / kDeg); }
        case rArcCos: { const double x = one(); return Real(x < -1 || x > 1 ? 0 : std::acos(x) / kDeg); }
        case rArcTan: return Real(std::atan(one()) / kDeg);
        case rExp: return Real(std::exp(one()));
        // A non-positive argument is returned unchanged, so LogE(-2) is -2.
        case rLogE: { const double x = one(); return Real(x > 0 ? std::log(x) : x); }
        case rLogN: {
            const double x = num(), b = num();
            // The base must be above 1: LogN(8,2) is 3, while LogN(8,1) returns 8 unchanged.
            return Real(x > 0 && b > 1 ? std::log(x) / std::log(b) : x);
        }
        case rPow: { const double x = num(), y = num(); return Real(std::pow(x, y)); }
        case rSqrt: { const double x = one(); return Real(x > 0 ? std::sqrt(x) : x); }
        case rPI: return Real(3.14159265359);
        case rSgn: { const double x = one(); return Int(x > 0 ? 1 : x < 0 ? -1 : 0); }
        case rTrunc: return Int(std::trunc(one()));
        case rRound: return Int(std::round(one()));
        // Returns the first UTF-16 code unit, or 0 for empty text.
        case rStrASCII: { const UString s = text(Expr()); return Int(s.empty() ? 0 : s[0]); }
        case rStrChar: {
            const int32_t c = TruncToInt32(one());
            // Code 0 gives empty text; other codes are cut to 16 bits by the char16_t conversion.
            return Val::Str(c ? UString(1, char16_t(c)) : UString());
        }
        case rStrFromInt: { const double v = num(), b = num(); return Val::Str(FromInt(v, b)); }
        case rStrFromReal: {
            const double v = num(), d = num();
            const UString style = text(Arg());
            return Val::Str(FromReal(v, d, style));
        }
        // No arguments are parsed here.
        case rStrFromTime: return None();
        case rStrInStr: {
            const UString s = text(Expr()), search = text(Arg());
            int32_t start = TruncToInt32(num());
            const bool matchCase = TruncToInt32(num()) != 0;
            if (start <= 0) start = 1;
            // start is 1-based, and so is the result; 0 means not found. For "abcabc", "c" and
            // start 4, the scan begins at index 3 and finds index 5, so the result is 6.
            if (s.size() < search.size() + size_t(start) - 1) return Int(0);
            for (size_t at = size_t(start) - 1; at + search.size() <= s.size(); ++at)
                if (SameAt(s, at, search, matchCase)) return Int(double(at + 1));
            return Int(0);
        }
        case rStrLeft: case rStrRight: {
            const UString s = text(Expr());
            const int32_t n = TruncToInt32(num());
            // A negative n, or one longer than the text, returns the whole text.
            if (n < 0 || size_t(n) > s.size()) return Val::Str(s);
            return Val::Str(row == rStrLeft ? s.substr(0, size_t(n)) : s.substr(s.size() - size_t(n)));
        }
        case rStrLen: return Int(double(text(Expr()).size()));
        case rStrLower: return Val::Str(LowerCase(text(Expr())));
        case rStrUpper: return Val::Str(UpperCase(text(Expr())));
        case rStrMid: {
            const UString s = text(Expr());
            const int64_t start = TruncToInt32(num()), count = TruncToInt32(num());
            if (s.empty()) return Val::Str({});
            // start is clamped into 1..length and count to the remaining units:
            // StrMid("hello",0,99) gives "hello" and StrMid("hello",4,10) gives "lo".
            const int64_t b = std::clamp<int64_t>(start, 1, int64_t(s.size())) - 1;
            const int64_t c = std::clamp<int64_t>(count, 0, int64_t(s.size()) - b);
            return Val::Str(s.substr(size_t(b), size_t(c)));
        }
        case rStrReplace: {
            const UString s = text(Expr()), search = text(Arg()), repl = text(Arg());
            const bool matchCase = TruncToInt32(num()) != 0;
            const int32_t count = TruncToInt32(num());
            const bool whole = TruncToInt32(num()) != 0;
            return Val::Str(Replace(s, search, repl, matchCase, count, whole));
        }
        // Returns 0 to 127 spaces.
        case rStrSpace: return Val::Str(UString(size_t(std::clamp(TruncToInt32(one()), 0, 127)), u' '));
        case rStrType: {
            const UString s = text(Expr());
            const int test = TruncToInt32(num());
            // Only the first character is tested; the result is integer 1 or 0.
            return Int(!s.empty() && TypeTest(s[0], test));
        }
        case rStrToInt: return Real(WToI(text(Expr())));
        case rStrToReal: return Real(LeadingReal(text(Expr())));
        case rStrTrim: {
            const UString s = text(Expr());
            return Val::Str(TrimText(s, TruncToInt32(num())));
        }
        case rExit:
            // With no argument, -1 is passed to the host.
            host.Exit(AtCallEnd() ? -1 : TruncToInt32(one()));
            return None();
        case rLogOn: host.FrameCommand(11); return None();
        case rLogOff: host.FrameCommand(12); return None();
        case rEditUsers: host.FrameCommand(13); return None();
        case rChangePassword: host.FrameCommand(10); return None();
        case rBit: {
            const int32_t v = TruncToInt32(num());
            // The bit number is clamped to 1..16, where 1 is the lowest bit: Bit(6,2) shifts 110b
            // right once to 11b and gives true.
            const int n = std::clamp(TruncToInt32(num()), 1, 16);
            return Disc((uint32_t(v) >> (n - 1)) & 1u);
        }
        case rBitSet: {
            const size_t at = pos_;
            const ScriptToken& tk = Cur();
            // The result is written back only when the first argument is a plain variable, or a
            // local that is not an array, followed directly by a comma. Otherwise the value is
            // only computed. For example, cur 5, bit 2, on gives 5|2 = 7.
            bool target = t_[at + 1].kind == tokOperator && t_[at + 1].Word(0) == u',' &&
                          (tk.kind == tokVariable || tk.kind == tokLocal);
            if (target && tk.kind == tokLocal) target = !LocalAt(tk.Word(0)).array;
            const int32_t cur = TruncToInt32(Expr().d);
            const int n = std::clamp(TruncToInt32(num()), 1, 16);
            const bool on = TruncToInt32(num()) != 0;
            if (target) {
                const uint32_t bit = 1u << (n - 1);
                StoreNumberToTarget(at, double(int32_t(on ? uint32_t(cur) | bit : uint32_t(cur) & ~bit)));
            }
            return None();
        }
        // Arguments that are not text give false without calling the host. Load returns true only
        // when the host returns 1, while Save and Delete always give false to the script.
        case rRecipeLoad: case rRecipeSave: case rRecipeDelete: {
            const Val f = Expr(), item = Arg();
            if (!f.HasText() || !item.HasText()) return Disc(false);
            if (row == rRecipeLoad) return Disc(host.RecipeLoad(f.s, item.s) == 1);
            if (row == rRecipeSave) host.RecipeSave(f.s, item.s);
            else host.RecipeDelete(f.s, item.s);
            return Disc(false);
        }
        case rRecipeInsert: {
            const Val f = Expr(), item = Arg(), before = Arg();
            if (f.HasText() && item.HasText()) host.RecipeInsert(f.s, item.s, text(before));
            return Disc(false);
        }
        // The comma is stepped explicitly so the second argument's token position can be saved.
        // The name found is written back there only when the host returns 1.
        case rRecipeNext: case rRecipePrev: {
            const Val f = Expr();
            StepOp(u',');
            const size_t at = pos_;
            UString name = text(Expr());
            if (!f.HasText()) return Disc(false);
            const int rc = row == rRecipeNext ? host.RecipeNext(f.s, name) : host.RecipePrev(f.s, name);
            if (rc == 1) StoreTextToTarget(at, name);
            return Disc(rc == 1);
        }
        case rRecipeSelect: {
            const Val f = Expr();
            StepOp(u',');
            const size_t at = pos_;
            // The target must be a single variable or local token followed by a comma. When
            // selection fails it is set to empty text.
            const bool target = (Cur().kind == tokVariable || Cur().kind == tokLocal) &&
                                t_[at + 1].kind == tokOperator && t_[at + 1].Word(0) == u',';
            Expr();
            const Val caption = Arg();
            UString name;
            const int rc = f.HasText() ? host.RecipeSelect(f.s, name, text(caption)) : 0;
            if (rc != 1) name.clear();
            if (target) StoreTextToTarget(at, name);
            return Disc(rc == 1);
        }
        // Text arguments count as 0, and the first value seeds acc. With no arguments the result
        // is 0. Average divides by the count: Average(2,4,9) is 5.
        case rMax: case rMin: case rSum: case rAverage: {
            double acc = 0;
            int n = 0;
            while (!AtCallEnd()) {
                const size_t before = pos_;
                const Val v = n ? Arg() : Expr();
                const double x = v.HasText() ? 0 : v.d;
                if (n == 0) acc = x;
                else if (row == rMax) acc = x > acc ? x : acc;
                else if (row == rMin) acc = x < acc ? x : acc;
                else acc += x;
                ++n;
                if (pos_ == before) break;
            }
            return Real(row == rAverage && n ? acc / n : acc);
        }
        case rDate: {
            const int32_t y = TruncToInt32(num()), m = TruncToInt32(num()), d = TruncToInt32(num());
            // The year is clamped to 0..9999. Month and day wrap by remainder, and C++ remainder
            // keeps the sign: month 14 becomes 2, but month 0 becomes 0.
            const int yy = std::clamp(y, 0, 9999), mm = int((int64_t(m) - 1) % 12 + 1), dd = int((int64_t(d) - 1) % 31 + 1);
            return Val::Str(Pad(yy, 4) + u"/" + Pad(mm, 2) + u"/" + Pad(dd, 2));
        }
        case rTime: {
            const int32_t h = TruncToInt32(num()), mi = TruncToInt32(num()), s = TruncToInt32(num());
            // Only remainders are taken, so negative parts stay negative.
            return Val::Str(Pad(h % 24, 2) + u":" + Pad(mi % 60, 2) + u":" + Pad(s % 60, 2));
        }
        case rWeekDay: {
            const int32_t y = TruncToInt32(num()), m = TruncToInt32(num()), d = TruncToInt32(num());
            // ScriptAbort stops the script instead of returning a value.
            if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) throw ScriptAbort("WeekDay: invalid date");
            const int64_t days = DaysFromCivil(y, m, 1) + d - 1;  // a day past the month's end rolls over
            if (days < 0 || days > DaysFromCivil(3000, 12, 31)) throw ScriptAbort("WeekDay: date out of range");
            return Int(double((days + 3) % 7 + 1));  // 1970-01-01 was a Thursday
        }
        case rSampleEnd: host.SampleEnd(); return None();
        case rBeginPacket: host.BeginPacket(); return None();
        case rEndPacket: host.EndPacket(); return None();
        case rSetLocalTime: {
            int v[6];
            // Each part is cut to 16 bits. A nonzero host result is taken as an errno value and
            // logged as its text at level 5.
            for (int& x : v) x = int16_t(TruncToInt32(num()));
            if (const int err = host.SetLocalTime(v[0], v[1], v[2], v[3], v[4], v[5]))
                host.Log(u"SetLocalTime: " + FromUtf8(std::strerror(err)), 5);
            return None();
        }
        case rTrace: {
            const UString format = text(Expr());
            UString line;
            // With only a format, it is logged as is, without substitution.
            if (AtCallEnd()) line = format;
            else line = TraceLine(format, Arg());
            // An empty line logs nothing.
            if (!line.empty()) host.Log(CutText(line), 3);
            return None();
        }
        case rStartApp: {
            const Val f = Expr();
            if (f.HasText() && !host.StartApp(f.s)) host.Log(u"StartApp: " + f.s, 5);
            return None();
        }
        case rCallScript: {
            const Val n = Expr();
            if (n.HasText()) host.RunNamedScript(n.s);
            return None();
        }
        case rSmsSend: {
            const Val dev = Expr(), to = Arg(), msg = Arg();
            if (dev.HasText() && to.HasText() && msg.HasText()) host.SmsSend(dev.s, to.s, msg.s);
            return None();
        }
        case rSmsRecv: {
            const Val dev = Expr();
            // Each of the three targets is a single token that is stepped over without being
            // evaluated. All three are written only when the host reports a message.
            size_t at[3];
            for (size_t& a : at) {
                StepOp(u',');
                a = pos_;
                Step();
            }
            UString got[3];
            if (dev.HasText() && host.SmsRecv(dev.s, got))
                for (int i = 0; i < 3; ++i) StoreTextToTarget(at[i], got[i]);
            return None();
        }
        // Unknown rows parse no arguments and give no value.
        default: return None();
    }
}

}  // namespace nd::rt
