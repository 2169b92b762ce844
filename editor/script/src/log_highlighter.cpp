/*
 * Colours log lines by level. ScanLogLine splits a line into runs, and a line beginning with "["
 * takes its level from the letter after it. TSynMyLogSyn applies formats indexed by token kind,
 * whose foregrounds are taken from LogAttributes by position, so the order of LogAttributes must
 * match the numeric values of LogTokenKind.
 */
#include "nd/script/log_highlighter.h"

namespace nd::script {

const std::array<LogAttribute, 8>& LogAttributes() {
    static const std::array<LogAttribute, 8> attrs = {{
        {"Fullebug", "Comment", QColor(0, 128, 0)},
        {"ExtDebug", "Comment", QColor(128, 128, 255)},
        {"Debug", "Comment", QColor(192, 192, 0)},
        {"Info", "Comment", QColor(0, 0, 128)},
        {"Warn", "Comment", QColor(128, 0, 128)},
        {"Error", "Comment", QColor(255, 0, 0)},
        {"Sys", "Comment", QColor(0, 0, 0)},
        {"Text", "Text", QColor(128, 128, 128)},
    }};
    return attrs;
}

namespace {

// Case-insensitive; any other letter gives plain text.
LogTokenKind KindOfTagLetter(char16_t c) {
    switch (c) {
    case u'F': case u'f': return ltkFullDebug;
    case u'X': case u'x': return ltkExtDebug;
    case u'D': case u'd': return ltkDebug;
    case u'I': case u'i': return ltkInfo;
    case u'W': case u'w': return ltkWarning;
    case u'E': case u'e': return ltkError;
    case u'S': case u's': return ltkSystem;
    default: return ltkText;
    }
}

bool IsLineEnd(char16_t c) { return c == u'\0' || c == u'\r' || c == u'\n'; }

}  // namespace

std::vector<LogToken> ScanLogLine(UStringView line) {
    std::vector<LogToken> out;
    const int n = int(line.size());
    // For example, "[W] disk full" gives one warning run covering the whole line. Only a run
    // starting at position 0 can take a level, and each line end becomes its own run of length 1,
    // or 2 for CR LF.
    for (int run = 0; run < n;) {
        const char16_t c = line[size_t(run)];
        int len = 1;
        LogTokenKind kind = ltkText;
        if (c == u'\r') {
            if (run + 1 < n && line[size_t(run) + 1] == u'\n') len = 2;
        } else if (!IsLineEnd(c)) {
            // A lone "[" at the end of the line stays plain text.
            if (run == 0 && c == u'[') kind = run + 1 < n ? KindOfTagLetter(line[1]) : ltkText;
            while (run + len < n && !IsLineEnd(line[size_t(run + len)])) ++len;
        }
        out.push_back({run, len, kind});
        run += len;
    }
    return out;
}

TSynMyLogSyn::TSynMyLogSyn(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    const auto& attrs = LogAttributes();
    for (size_t i = 0; i < attrs.size(); ++i) formats_[i].setForeground(attrs[i].foreground);
}

void TSynMyLogSyn::highlightBlock(const QString& text) {
    const UStringView line(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    for (const LogToken& t : ScanLogLine(line)) setFormat(t.start, t.length, formats_[size_t(t.kind)]);
}

}  // namespace nd::script
