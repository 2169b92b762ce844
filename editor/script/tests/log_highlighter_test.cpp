/*
 * Tests the log highlighter. ScanLogLine splits a line into tokens whose kind comes from a
 * bracketed level tag at the line's start, and TSynMyLogSyn gives each document block one colour.
 * The main function creates the Qt GUI application that QTextDocument layouts need, and runs it
 * offscreen when no platform is set.
 */
#include "nd/script/log_highlighter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace nd::script {
namespace {

struct LineCase {
    const char16_t* line;
    std::vector<LogToken> tokens;
};

// The tag is read without regard to case and only at position 0: a leading space or an unknown
// letter makes the whole line text. A "\r\n" pair is one text token of length 2, a lone "\r" or
// "\n" is one of length 1, and text after a break is never tagged.
TEST(ScanLogLine, OneTokenPerLineColouredByItsTag) {
    const LineCase rows[] = {
        {u"[E]错误: (画面管理器): t", {{0, 17, ltkError}}},
        {u"[e]lower case", {{0, 13, ltkError}}},
        {u"[FD]full", {{0, 8, ltkFullDebug}}},
        {u"[XD]ext", {{0, 7, ltkExtDebug}}},
        {u"[D]d", {{0, 4, ltkDebug}}},
        {u"[I]i", {{0, 4, ltkInfo}}},
        {u"[W]w", {{0, 4, ltkWarning}}},
        {u"[S]s", {{0, 4, ltkSystem}}},
        {u" [E]late tag", {{0, 12, ltkText}}},
        {u"[Q]unknown", {{0, 10, ltkText}}},
        {u"[", {{0, 1, ltkText}}},
        {u"", {}},
        {u"[W]a\r\nb", {{0, 4, ltkWarning}, {4, 2, ltkText}, {6, 1, ltkText}}},
        {u"x\ry\n", {{0, 1, ltkText}, {1, 1, ltkText}, {2, 1, ltkText}, {3, 1, ltkText}}},
    };
    for (const LineCase& r : rows) {
        SCOPED_TRACE(ToUtf8(r.line));
        const auto got = ScanLogLine(r.line);
        ASSERT_EQ(got.size(), r.tokens.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, r.tokens[i].start);
            EXPECT_EQ(got[i].length, r.tokens[i].length);
            EXPECT_EQ(got[i].kind, r.tokens[i].kind);
        }
    }
}

// The explicit length keeps the NUL inside the view. "[E" still counts as an error tag without its
// closing bracket, the NUL is a one-character token, and the "x" after it is plain text.
TEST(ScanLogLine, NulIsATokenOfItsOwn) {
    const char16_t text[] = {u'[', u'E', u'\0', u'x'};
    const auto got = ScanLogLine(UStringView(text, 4));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, ltkError);
    EXPECT_EQ(got[0].length, 2);
    EXPECT_EQ(got[1].length, 1);
    EXPECT_EQ(got[2].kind, ltkText);
}

TEST(TSynMyLogSyn, ColoursTheDocumentsLines) {
    QTextDocument doc;
    TSynMyLogSyn hl(&doc);
    doc.setPlainText(QString::fromUtf16(u"[E]错误\n[FD]调试\n[XD]x\n平常\n[W]w"));
    hl.rehighlight();
    const QColor expected[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(128, 128, 255), QColor(128, 128, 128),
                               QColor(128, 0, 128)};
    QTextBlock block = doc.begin();
    for (const QColor& c : expected) {
        ASSERT_TRUE(block.isValid());
        const auto formats = block.layout()->formats();
        ASSERT_EQ(formats.size(), 1);
        EXPECT_EQ(formats[0].start, 0);
        // block.length() counts the block separator, so the single format covers exactly the
        // visible text.
        EXPECT_EQ(formats[0].length, block.length() - 1);
        EXPECT_EQ(formats[0].format.foreground().color(), c) << block.text().toStdString();
        block = block.next();
    }
    EXPECT_EQ(TSynMyLogSyn::GetLanguageName(), "SynHighlighterMyLog");
    EXPECT_STREQ(LogAttributes()[0].storageName, "Fullebug");
    EXPECT_STREQ(LogAttributes()[7].displayName, "Text");
}

}  // namespace
}  // namespace nd::script

int main(int argc, char** argv) {
    // Test discovery runs without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
