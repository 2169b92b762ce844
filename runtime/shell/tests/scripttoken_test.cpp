// Copies of compiled scripts: each kind keeps exactly its payload, texts are the copy's
// own, and freeing takes the texts with the array.
#include <gtest/gtest.h>

#include <cstring>

#include "nd/runtime/ScriptToken.h"

namespace {

using namespace nd::rt;

char16_t* NewText(const char16_t* s) {
    size_t n = std::char_traits<char16_t>::length(s);
    auto* t = new char16_t[n + 1];
    std::memcpy(t, s, (n + 1) * sizeof(char16_t));
    return t;
}

struct KindCase {
    uint16_t kind;
    int words;     // leading 16-bit payload words the copy keeps
    bool number;   // the payload is a double
    bool text;     // the payload is an owned text
};

// Every payload byte of the original is set, so a copy that keeps more than its kind's
// payload, or less, shows.
TEST(ScriptTokens, EachKindKeepsItsPayloadAndOwnsItsTexts) {
    const KindCase cases[] = {
        {tokOperator, 1, false, false}, {tokFunction, 1, false, false}, {tokLocal, 1, false, false},
        {tokVariable, 3, false, false}, {tokAttribute, 3, false, false}, {tokVarRef, 3, false, false},
        {tokNumber, 0, true, false},    {tokString, 0, false, true},     {tokText, 0, false, true},
        {8, 0, false, false},           {21, 0, false, false},
    };
    const size_t n = std::size(cases);
    auto* src = new ScriptToken[n + 1]();
    for (size_t i = 0; i < n; ++i) {
        ScriptToken& t = src[i];
        t.kind = cases[i].kind;
        t.type = uint16_t(i + 1);
        std::memset(t.payload, 0xA5, sizeof t.payload);
        if (cases[i].number) t.SetNumber(-12.75);
        if (cases[i].text) t.SetText(NewText(u"报警 text"));
    }
    src[n].kind = tokEnd;
    src[n].type = 77;

    ScriptToken* copy = CopyScriptTokens(src, false);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, src);
    for (size_t i = 0; i < n; ++i) {
        const KindCase& c = cases[i];
        const ScriptToken& t = copy[i];
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.type, i + 1);
        if (!c.number && !c.text) {
            for (int w = 0; w < 4; ++w) EXPECT_EQ(t.Word(w), w < c.words ? 0xA5A5 : 0) << w;
        }
        if (c.number) {
            EXPECT_EQ(t.Number(), -12.75);
        }
        if (c.text) {
            ASSERT_NE(t.Text(), nullptr);
            EXPECT_NE(t.Text(), src[i].Text());
            EXPECT_EQ(std::u16string(t.Text()), u"报警 text");
        }
    }
    EXPECT_EQ(copy[n].kind, tokEnd);
    EXPECT_EQ(copy[n].type, 77);

    // The original goes first: the copy's texts must still be there.
    EXPECT_EQ(CopyScriptTokens(src, true), nullptr);
    EXPECT_EQ(std::u16string(copy[7].Text()), u"报警 text");
    EXPECT_EQ(CopyScriptTokens(copy, true), nullptr);
}

TEST(ScriptTokens, EdgeArrays) {
    EXPECT_EQ(CopyScriptTokens(nullptr, false), nullptr);
    EXPECT_EQ(CopyScriptTokens(nullptr, true), nullptr);

    auto* endOnly = new ScriptToken[1]();
    endOnly[0].kind = tokEnd;
    ScriptToken* copy = CopyScriptTokens(endOnly, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, endOnly);
    EXPECT_EQ(copy[0].kind, tokEnd);
    CopyScriptTokens(copy, true);
    CopyScriptTokens(endOnly, true);

    // A string token without its text copies and frees as one without.
    auto* noText = new ScriptToken[2]();
    noText[0].kind = tokString;
    noText[1].kind = tokEnd;
    copy = CopyScriptTokens(noText, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0].Text(), nullptr);
    CopyScriptTokens(copy, true);
    CopyScriptTokens(noText, true);
}

}  // namespace
