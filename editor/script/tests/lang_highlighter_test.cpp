// The script highlighter: list precedence, case, identifier characters, open comments
// across lines, numbers, strings and the colours the document receives.
#include "nd/script/lang_highlighter.h"

#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "nd/script/compile_msg.h"

namespace nd::script {
namespace {

// Builds one rule set shared by the scan tests: list n gives kind ltKeyN, and list 1 gives ltKey.
// "if" is listed twice in list 1, and "tmp" and "温度" sit in both list 2 and list 4, so the cases
// below can show which list wins.
LangSynRules ScriptRules() {
    LangSynRules r;
    r.SetList(1, {u"while", u"if", u"else", u"long", u"if"});
    r.SetList(2, {u"tmp", u"温度"});
    r.SetList(3, {u"AlarmHH"});
    r.SetList(4, {u"tmp", u"温度", u"pump"});
    r.SetList(5, {u"Sin"});
    return r;
}

// One scanned line holds the comment state it starts in, the expected tokens as start, length and
// kind, and the state the scan must leave. In these cases 4 is the state of a line outside any
// comment and 3 the state an unclosed block comment leaves, as the comment cases show.
struct ScanCase {
    const char16_t* line;
    int stateIn;
    std::vector<LangToken> tokens;
    int stateOut;
};

TEST(LangSynRules, ScansLines) {
    const LangSynRules r = ScriptRules();
    const ScanCase cases[] = {
        // A name in two lists takes the earlier list's kind: a local named like a variable.
        {u"tmp=pump;", 4, {{0, 3, ltKey2}, {3, 1, ltSymbol}, {4, 4, ltKey4}, {8, 1, ltSymbol}}, 4},
        // Case-sensitive: "IF" is an identifier.
        {u"IF if", 4, {{0, 2, ltIdentifier}, {2, 1, ltSpace}, {3, 2, ltKey}}, 4},
        // Characters from 256 up are identifier characters.
        {u"温度.AlarmHH", 4, {{0, 2, ltKey2}, {2, 1, ltSymbol}, {3, 7, ltKey3}}, 4},
        {u"温度计", 4, {{0, 3, ltIdentifier}}, 4},
        // An open comment carries over the line end and closes on a later line.
        {u"a /* open", 4, {{0, 1, ltIdentifier}, {1, 1, ltSpace}, {2, 7, ltComment}}, 3},
        {u"still", 3, {{0, 5, ltComment}}, 3},
        {u"x */ Sin", 3, {{0, 4, ltComment}, {4, 1, ltSpace}, {5, 3, ltKey5}}, 4},
        {u"// all of it", 4, {{0, 12, ltComment}}, 4},
        // A number stops at the first letter that is not part of it.
        {u"12abc", 4, {{0, 2, ltNumber}, {2, 3, ltIdentifier}}, 4},
        {u"1.5e3 0x1F 1..2", 4,
         {{0, 5, ltNumber}, {5, 1, ltSpace}, {6, 4, ltNumber}, {10, 1, ltSpace}, {11, 1, ltNumber},
          {12, 1, ltSymbol}, {13, 1, ltSymbol}, {14, 1, ltNumber}}, 4},
        {u"s=\"a b\"+\"open", 4, {{0, 1, ltIdentifier}, {1, 1, ltSymbol}, {2, 5, ltString}, {7, 1, ltSymbol},
                                   {8, 5, ltString}}, 4},
        {u"{x}", 4, {{0, 1, ltSymbol}, {1, 1, ltIdentifier}, {2, 1, ltSymbol}}, 4},
    };
    // Each case starts from its own stateIn, not from the previous case's output; the three
    // comment lines form a chain only because their states are written to match.
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.line));
        int state = c.stateIn;
        // ScanLine takes the state by reference: it reads the state at the line start and
        // overwrites it with the state at the line end.
        const auto got = r.ScanLine(c.line, state);
        // A size mismatch ends the whole test here, so later cases go unchecked, and the index
        // loop below never reads past either list.
        ASSERT_EQ(got.size(), c.tokens.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.tokens[i].start) << i;
            EXPECT_EQ(got[i].length, c.tokens[i].length) << i;
            EXPECT_EQ(got[i].kind, c.tokens[i].kind) << i;
        }
        EXPECT_EQ(state, c.stateOut);
    }
}

// With CaseSensitive off, list words match in any case. The comment-style flags combine, and each
// line below is scanned from a fresh rsUnKnown state.
TEST(LangSynRules, CaseInsensitiveListsAndOtherCommentStyles) {
    LangSynRules r = ScriptRules();
    r.CaseSensitive = false;
    EXPECT_EQ(r.WordKind(u"IF"), ltKey);
    EXPECT_EQ(r.WordKind(u"PUMP"), ltKey4);
    r.CommentStyle = csPasStyle | csAnsiStyle | csAsmStyle;
    int state = rsUnKnown;
    // With the brace style on, "{" opens a comment that runs to the line end, so the whole line is
    // a single token.
    auto t = r.ScanLine(u"{a (* b", state);
    EXPECT_EQ(state, rsPasStyle) << "the brace comment stays open; the \"(*\" inside it opens nothing";
    EXPECT_EQ(t.size(), 1u);
    state = rsUnKnown;
    t = r.ScanLine(u"(* b", state);
    EXPECT_EQ(state, rsAnsi);
    state = rsUnKnown;
    // The assembler style makes ";" start a comment that runs to the end of the line, so the last
    // token is a comment.
    t = r.ScanLine(u"x ; rest", state);
    EXPECT_EQ(t.back().kind, ltComment);
}

// The block state left after each line is where the next line's scan starts, so a comment opened
// on line one colours line two and closes on line three.
TEST(TSynCustomLangSyn, ColoursTheDocumentWithBlockStates) {
    QTextDocument doc;
    TSynCustomLangSyn hl(&doc);
    hl.UseScriptEditorStyle();
    hl.SetList(1, {u"if"});
    hl.SetList(4, {u"pump"});
    doc.setPlainText(QString::fromUtf16(u"if /* a\nb\n*/ pump"));
    hl.rehighlight();
    QTextBlock b = doc.begin();
    EXPECT_EQ(b.userState(), rsCStyle);
    EXPECT_EQ(b.next().userState(), rsCStyle);
    EXPECT_EQ(b.next().next().userState(), rsUnKnown);
    const auto last = b.next().next().layout()->formats();
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last[0].format.foreground().color(), QColor(128, 128, 0));
    EXPECT_EQ(last[1].format.foreground().color(), QColor(0, 128, 0));
    EXPECT_FALSE(last[0].format.fontItalic());
    EXPECT_STREQ(TSynCustomLangSyn::StorageName(ltKey5), "Key5Word");
}

// ---- the settings kept between runs ----

class MapSettings : public CompileSettings {
public:
    // Stands in for the settings store. Each value is keyed by section and key joined with "|",
    // and a missing key returns the given default.
    UString ReadString(UStringView s, UStringView k, UStringView d) override {
        const auto it = values.find(UString(s) + u"|" + UString(k));
        return it == values.end() ? UString(d) : it->second;
    }
    // Counts every write, so a test can tell whether a save wrote anything at all.
    void WriteString(UStringView s, UStringView k, UStringView v) override {
        values[UString(s) + u"|" + UString(k)] = UString(v);
        ++writes;
    }
    void Flush() override {}
    std::map<UString, UString> values;
    int writes = 0;
};

// Each case loads from a store that holds only the given values. Attributes keep their built-in
// values where nothing, or nothing readable, is stored.
TEST(LangHighlighterSettings, StoredValuesReplaceTheSetOnes) {
    struct Case {
        const char* what;
        std::map<UString, UString> stored;
        LangTokenKind kind;
        QColor foreground;  // invalid: no colour
        bool bold, italic;
    };
    // Colours are stored as COLORREF numbers 0x00BBGGRR. "255" is red, and "16711680" is 0xFF0000,
    // which is blue 255; that is why the unknown-character case expects QColor(0, 0, 255).
    const QColor olive(128, 128, 0), red(255, 0, 0);
    const Case cases[] = {
        {"nothing stored", {}, ltComment, olive, false, true},
        {"a colour and a style", {{u"S\\Comment|Foreground", u"255"}, {u"S\\Comment|Style", u"1"}}, ltComment, red,
         true, false},
        {"unreadable values", {{u"S\\Comment|Foreground", u"olive"}, {u"S\\Comment|Style", u"x"}}, ltComment, olive,
         false, true},
        {"no colour", {{u"S\\Number|Foreground", u"536870911"}}, ltNumber, QColor(), false, false},
        {"the unknown character follows the symbol", {{u"S\\Symbol|Foreground", u"16711680"}}, ltUnknown,
         QColor(0, 0, 255), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        TSynCustomLangSyn h(&doc);
        MapSettings ini;
        ini.values = c.stored;
        h.LoadFromSettings(ini, u"S");
        const QTextCharFormat& f = h.Attribute(c.kind);
        // A stored "536870911" reads as no colour, and the foreground brush is then NoBrush.
        if (c.foreground.isValid()) {
            EXPECT_EQ(f.foreground().color(), c.foreground);
        } else {
            EXPECT_EQ(f.foreground().style(), Qt::NoBrush);
        }
        // Style "1" gives bold and clears the default italic, so a stored style replaces the whole
        // set of style bits.
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
    }
}

TEST(LangHighlighterSettings, OnlyTheFirstListIsKeptAndASecondRunReadsWhatTheFirstSaved) {
    QTextDocument doc;
    TSynCustomLangSyn first(&doc);
    first.Rules().SetList(1, {u"if", u"while"});
    first.Rules().SetList(4, {u"pump"});
    first.Attribute(ltString).setForeground(QColor(1, 2, 3));
    first.Attribute(ltKey).setFontUnderline(true);
    MapSettings ini;
    // A save writes only list 1, as "KeyWords" joined by commas. List 4 is not written, so the
    // second highlighter loads with list 4 empty.
    first.SaveToSettings(ini, u"S");
    EXPECT_EQ(ini.values[u"S|KeyWords"], u"if,while");
    // RGB(1, 2, 3) in 0x00BBGGRR is 0x030201, which is 197121.
    EXPECT_EQ(ini.values[u"S\\String|Foreground"], u"197121") << "COLORREF 0x00BBGGRR";
    // The ltKey attribute is saved under "ReservedWord". The value 5 holds bit 1, which the
    // colour-and-style case reads as bold, plus the bit for the underline set above.
    EXPECT_EQ(ini.values[u"S\\ReservedWord|Style"], u"5");
    EXPECT_EQ(ini.values.count(u"S|Key4Words"), 0u);
    const int writes = ini.writes;
    // A second save with the same values must leave the write count unchanged.
    first.SaveToSettings(ini, u"S");
    EXPECT_EQ(ini.writes, writes) << "nothing changed, nothing written";

    QTextDocument doc2;
    TSynCustomLangSyn second(&doc2);
    second.LoadFromSettings(ini, u"S");
    EXPECT_EQ(second.Rules().List(1), (std::vector<UString>{u"if", u"while"}));
    EXPECT_TRUE(second.Rules().List(4).empty());
    // What a stored attribute holds: colours (or none), and the four style bits.
    auto kept = [](const QTextCharFormat& f) {
        auto colour = [](const QBrush& b) { return b.style() == Qt::NoBrush ? QString() : b.color().name(); };
        return std::tuple(colour(f.foreground()), colour(f.background()), f.fontWeight() >= QFont::Bold,
                          f.fontItalic(), f.fontUnderline(), f.fontStrikeOut());
    };
    // Walks every kind by value from ltComment to ltUnknown, skipping ltNull, and checks that each
    // attribute survives the save and load round trip.
    for (int k = ltComment; k <= ltUnknown; ++k) {
        SCOPED_TRACE(k);
        if (k == ltNull) continue;
        EXPECT_EQ(kept(second.Attribute(LangTokenKind(k))), kept(first.Attribute(LangTokenKind(k))));
    }
}

}  // namespace
}  // namespace nd::script
