/*
 * Implements a configurable syntax highlighter. LangSynRules keeps five keyword lists and
 * comment-style flags and splits one line into tokens, carrying an open multi-line comment to the
 * next line through an int state. TSynCustomLangSyn, a QSyntaxHighlighter, holds one text format
 * per token kind, scans each block starting from the previous block's state and stores the state
 * it ends in for the following block. Keyword list 1 and every named format are loaded from and
 * saved to a settings section, with colours stored as integers whose low byte is red. Changing
 * lists or styles triggers a rehighlight.
 */
#include "nd/script/lang_highlighter.h"

#include <algorithm>

#include "nd/numtext.h"
#include "nd/script/compile_msg.h"

namespace nd::script {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Marks "no brush"; it lies above every 24-bit colour value, so it cannot clash with a real
// colour.
constexpr int32_t kNoColour = 0x1FFFFFFF;
enum : int32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

// Packs red into the low byte, then green and blue; (255, 128, 0) gives 0x80FF. Alpha is dropped.
int32_t ToColorRef(const QBrush& b) {
    if (b.style() == Qt::NoBrush) return kNoColour;
    const QColor c = b.color();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Inverse of ToColorRef: 0x80FF gives red 255, green 128, blue 0.
QBrush FromColorRef(int32_t v) {
    if (v == kNoColour) return QBrush();
    return QBrush(QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
}

}  // namespace

bool LangSynRules::IsIdentChar(char16_t c) {
    // Every character at or above 256 counts as part of a word, so non-Latin names scan as
    // identifiers; digits belong to words but ScanLine never starts a word with one.
    return c == u'_' || c == u'$' || IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 256;
}

// Lists are numbered 1 to 5 and stored at list - 1. A sorted, unique original-case list is kept
// beside a separately sorted upper-case copy; the copy is re-sorted because upper-casing can
// change the order.
void LangSynRules::SetList(int list, std::vector<UString> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::vector<UString> up;
    up.reserve(words.size());
    for (const auto& w : words) up.push_back(UpperCase(w));
    std::sort(up.begin(), up.end());
    lists_[size_t(list - 1)] = std::move(words);
    upper_[size_t(list - 1)] = std::move(up);
}

// Lists are tried in order 1 to 5 and the first one holding the word decides its kind, list i
// giving ltKey + i; without case sensitivity the upper-cased word is looked up in the upper-case
// copies.
LangTokenKind LangSynRules::WordKind(UStringView word) const {
    const UString up = CaseSensitive ? UString() : UpperCase(word);
    for (size_t i = 0; i < 5; ++i) {
        const auto& l = CaseSensitive ? lists_[i] : upper_[i];
        const UStringView w = CaseSensitive ? word : UStringView(up);
        if (std::binary_search(l.begin(), l.end(), w, [](UStringView a, UStringView b) { return a < b; }))
            return LangTokenKind(ltKey + int(i));
    }
    return ltIdentifier;
}

// state is both input and output: rsUnKnown means outside a comment, any other value names the
// comment style whose closing mark is still awaited.
std::vector<LangToken> LangSynRules::ScanLine(UStringView s, int& state) const {
    std::vector<LangToken> out;
    const int n = int(s.size());
    auto at = [&](int i) { return i < n ? s[size_t(i)] : u'\0'; };
    int i = 0;
    // Runs a comment from i to its closing mark; true when it closed.
    auto comment = [&](UStringView close) {
        const size_t end = s.find(close, size_t(i));
        if (end == UStringView::npos) {
            i = n;
            return false;
        }
        i = int(end + close.size());
        return true;
    };
    while (i < n) {
        const int start = i;
        const char16_t c = s[size_t(i)];
        LangTokenKind kind = ltSymbol;
        // A line that begins inside a comment yields one comment token up to the closing mark, or
        // the whole line when the mark is absent.
        if (state != rsUnKnown) {
            const UStringView close = state == rsAnsi ? u"*)" : state == rsPasStyle ? u"}" : u"*/";
            if (comment(close)) state = rsUnKnown;
            kind = ltComment;
        } else if (c == StringDelim) {
            int j = i + 1;
            // Stepping over the two extra delimiters keeps them from ending the string at once;
            // the string then ends at the next single delimiter, and an unclosed string runs to
            // the end of the line without carrying state.
            if (at(j) == c && at(j + 1) == c) j += 2;  // three delimiters open the string
            while (j < n && s[size_t(j)] != c) ++j;
            i = j < n ? j + 1 : n;
            kind = ltString;
        } else if (IsIdentChar(c) && !IsDigit(c) && !(c == u'$' && DollarAsHex)) {
            while (i < n && IsIdentChar(s[size_t(i)])) ++i;
            kind = WordKind(s.substr(size_t(start), size_t(i - start)));
        } else if (c == u'$' && DollarAsHex) {
            ++i;
            while (i < n && IsHexDigit(s[size_t(i)])) ++i;
            kind = ltNumber;
        } else if (c == u'\0') {
            ++i;
            kind = ltNull;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is taken as a single token of length 2.
            i += (c == u'\r' && at(i + 1) == u'\n') ? 2 : 1;
            kind = ltSpace;
        } else if (c <= 32) {
            while (i < n && s[size_t(i)] <= 32 && s[size_t(i)] != u'\0' && s[size_t(i)] != u'\r' && s[size_t(i)] != u'\n') ++i;
            // Runs together blanks and control characters, stopping at NUL and line ends, which
            // get tokens of their own.
            kind = ltSpace;
        } else if (c == u'/' && at(i + 1) == u'*' && (CommentStyle & csCStyle)) {
            // state is set before searching so that an unclosed comment leaves rsCStyle for the
            // next line.
            i += 2;
            state = rsCStyle;
            if (comment(u"*/")) state = rsUnKnown;
            kind = ltComment;
        } else if (c == u'/' && at(i + 1) == u'/' && (CommentStyle & csCPPStyle)) {
            // Line comments take the rest of the line and leave state untouched.
            i = n;
            kind = ltComment;
        } else if (c == u'(' && at(i + 1) == u'*' && (CommentStyle & csAnsiStyle)) {
            i += 2;
            state = rsAnsi;
            if (comment(u"*)")) state = rsUnKnown;
            kind = ltComment;
        } else if (c == u'{' && (CommentStyle & csPasStyle)) {
            i += 1;
            state = rsPasStyle;
            if (comment(u"}")) state = rsUnKnown;
            kind = ltComment;
        } else if (c == u';' && (CommentStyle & csAsmStyle)) {
            i = n;
            kind = ltComment;
        } else if (c == u'#' && SharpAsPreprocessor) {
            i = n;
            kind = ltPreprocessor;
        } else if (c == u'#' && IsDigit(at(i + 1))) {
            // '#' followed by digits, such as "#13", is coloured as a string.
            ++i;
            while (i < n && IsDigit(s[size_t(i)])) ++i;
            kind = ltString;
        } else if (IsDigit(c)) {
            bool hex = false;
            ++i;
            while (i < n) {
                const char16_t d = s[size_t(i)];
                // Stops before "..", so "1..5" scans as number, symbol, symbol, number instead of
                // one number.
                if (d == u'.' && at(i + 1) == u'.') break;
                // An 'x' turns on hex digits, so "0x1F" is one number; 'e' and 'E' are always
                // accepted, so "1e5" is one too.
                if (d == u'x') hex = true;
                else if (!(IsDigit(d) || d == u'.' || d == u'e' || d == u'E' || (hex && IsHexDigit(d)))) break;
                ++i;
            }
            kind = ltNumber;
        } else if (c == u'#' || c == u'(' || c == u'/' || c == u';' || c == u'{' || (c < 128 && !IsIdentChar(c))) {
            // Comment openers whose style is switched off land here as single-character symbols.
            ++i;
            kind = ltSymbol;
        } else {
            ++i;
            // Only characters from 128 to 255 reach this branch, since higher ones count as
            // identifier characters.
            kind = ltUnknown;
        }
        // Tokens cover the line end to end with no gaps.
        out.push_back({start, i - start, kind});
    }
    return out;
}

// ---- the highlighter ----

const char* TSynCustomLangSyn::StorageName(LangTokenKind k) {
    // Indexed by token kind; the kind with an empty name is neither loaded nor saved, and the last
    // two kinds share the "Symbol" key.
    static const char* const names[14] = {"Comment", "Identifier", "ReservedWord", "Property", "Function",
                                          "Key4Word", "Key5Word",  "",            "Number",   "Preprocessor",
                                          "Space",    "String",    "Symbol",      "Symbol"};
    return names[size_t(k)];
}

TSynCustomLangSyn::TSynCustomLangSyn(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    auto& f = formats_;
    f[ltComment].setFontItalic(true);
    f[ltComment].setForeground(QColor(128, 128, 0));
    f[ltIdentifier].setForeground(QColor(0, 0, 255));
    f[ltKey].setFontWeight(QFont::Bold);
    f[ltKey].setForeground(QColor(0, 0, 255));
    f[ltKey2].setForeground(QColor(128, 0, 0));
    f[ltKey3].setForeground(QColor(0, 128, 0));
    f[ltKey4].setForeground(QColor(0, 128, 128));
    f[ltKey5].setForeground(QColor(128, 64, 0));
    f[ltNumber].setForeground(QColor(255, 0, 0));
    f[ltString].setForeground(QColor(128, 128, 128));
    f[ltSymbol].setForeground(QColor(255, 0, 255));
    // This is a copy, so later changes to the symbol format reach ltUnknown only when it is copied
    // again.
    f[ltUnknown] = f[ltSymbol];
}

// Changes only the listed formats; all others keep their current settings.
void TSynCustomLangSyn::UseScriptEditorStyle() {
    auto& f = formats_;
    f[ltComment].setFontItalic(false);
    f[ltKey].setFontWeight(QFont::Normal);
    f[ltIdentifier].setForeground(QColor(0, 0, 0));
    f[ltKey2].setForeground(QColor(0, 128, 0));   // local names
    f[ltKey3].setForeground(QColor(128, 0, 0));   // variable properties
    f[ltKey4].setForeground(QColor(0, 128, 0));   // dictionary variables
    f[ltKey5].setForeground(QColor(255, 127, 0));  // system functions
    rehighlight();
}

void TSynCustomLangSyn::LoadFromSettings(CompileSettings& ini, UStringView section) {
    const UString words = ini.ReadString(section, u"KeyWords", u"");
    // A missing or empty KeyWords value leaves list 1 unchanged; empty items between commas are
    // dropped.
    if (!words.empty()) {
        std::vector<UString> list;
        for (UString& w : Split(words, u','))
            if (!w.empty()) list.push_back(std::move(w));
        rules_.SetList(1, std::move(list));
    }
    for (int k = ltComment; k <= ltSymbol; ++k) {
        const UString name = FromUtf8(StorageName(LangTokenKind(k)));
        if (name.empty()) continue;
        const UString sub = UString(section) + u"\\" + name;
        QTextCharFormat& f = formats_[size_t(k)];
        // Each value is applied only when it parses as an integer; otherwise the current setting
        // stays.
        if (const auto v = TextToInt(ini.ReadString(sub, u"Foreground", u""))) f.setForeground(FromColorRef(*v));
        if (const auto v = TextToInt(ini.ReadString(sub, u"Background", u""))) f.setBackground(FromColorRef(*v));
        if (const auto v = TextToInt(ini.ReadString(sub, u"Style", u""))) {
            // Style is a bit set; 5, for example, means bold and underline.
            f.setFontWeight(*v & kBold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(*v & kItalic);
            f.setFontUnderline(*v & kUnderline);
            f.setFontStrikeOut(*v & kStrikeOut);
        }
    }
    // Copied again so unknown tokens follow the symbol format just loaded.
    formats_[ltUnknown] = formats_[ltSymbol];
    rehighlight();
}

void TSynCustomLangSyn::SaveToSettings(CompileSettings& ini, UStringView section) const {
    // The editor saves on every close; only what changed is written.
    auto put = [&ini](UStringView s, UStringView k, const UString& v) {
        if (ini.ReadString(s, k, u"") != v) ini.WriteString(s, k, v);
    };
    UString words;
    // Joined with commas, for example {"BEGIN", "END"} gives "BEGIN,END"; an empty list writes "".
    for (const UString& w : rules_.List(1)) words += (words.empty() ? u"" : u",") + w;
    put(section, u"KeyWords", words);
    for (int k = ltComment; k <= ltSymbol; ++k) {
        const UString name = FromUtf8(StorageName(LangTokenKind(k)));
        if (name.empty()) continue;
        const UString sub = UString(section) + u"\\" + name;
        const QTextCharFormat& f = formats_[size_t(k)];
        // Any weight at or above Bold is saved as bold.
        const int32_t style = (f.fontWeight() >= QFont::Bold ? kBold : 0) | (f.fontItalic() ? kItalic : 0) |
                              (f.fontUnderline() ? kUnderline : 0) | (f.fontStrikeOut() ? kStrikeOut : 0);
        put(sub, u"Foreground", IntToText(ToColorRef(f.foreground())));
        put(sub, u"Background", IntToText(ToColorRef(f.background())));
        put(sub, u"Style", IntToText(style));
    }
}

void TSynCustomLangSyn::SetList(int list, std::vector<UString> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // Sorting and deduplicating first makes this comparison match the stored sorted list, so an
    // unchanged list costs no rehighlight.
    if (words == rules_.List(list)) return;  // the local names are set on every pause in typing
    rules_.SetList(list, std::move(words));
    rehighlight();
}

void TSynCustomLangSyn::highlightBlock(const QString& text) {
    int state = previousBlockState();
    // Any value outside rsAnsi to rsUnKnown, such as Qt's -1 for a block never given a state,
    // starts outside a comment.
    if (state < rsAnsi || state > rsUnKnown) state = rsUnKnown;
    // A view over the QString's UTF-16 buffer, valid only while text lives, which covers this
    // call.
    const UStringView line(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    for (const LangToken& t : rules_.ScanLine(line, state))
        if (t.kind != ltNull && t.kind != ltSpace) setFormat(t.start, t.length, formats_[size_t(t.kind)]);
    setCurrentBlockState(state);
}

}  // namespace nd::script
