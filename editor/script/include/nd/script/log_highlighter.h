// Colours message-log lines by the tag at their start: the compile output ("[D]",
// "[I]", "[W]", "[E]", "[S]") and the information log's tags ("[FD]", "[XD]", ...).
// A line is one token; a line without a tag at its very start is grey text.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <vector>

#include "nd/ustring.h"

namespace nd::script {

enum LogTokenKind : int {
    ltkFullDebug = 0, ltkExtDebug = 1, ltkDebug = 2, ltkInfo = 3,
    ltkWarning = 4, ltkError = 5, ltkSystem = 6, ltkText = 7,
};

struct LogAttribute {
    const char* storageName;
    const char* displayName;
    QColor foreground;
};

// The eight attributes, by token kind.
const std::array<LogAttribute, 8>& LogAttributes();

struct LogToken {
    int start;
    int length;
    LogTokenKind kind;
};

// The tokens of one line: a NUL, an LF or a CR (with the LF after it) is a text
// token of its own; a tag at the line's first character colours the run to the end
// of the line; anything else is text up to the end of the line.
std::vector<LogToken> ScanLogLine(UStringView line);

class TSynMyLogSyn : public QSyntaxHighlighter {
public:
    explicit TSynMyLogSyn(QTextDocument* doc);
    static QString GetLanguageName() { return QStringLiteral("SynHighlighterMyLog"); }
    static QString GetFriendlyLanguageName() { return GetLanguageName(); }
    const QTextCharFormat& GetTokenAttribute(LogTokenKind k) const { return formats_[size_t(k)]; }

protected:
    void highlightBlock(const QString& text) override;

private:
    std::array<QTextCharFormat, 8> formats_;
};

}  // namespace nd::script
