// The script editor's highlighter: five word lists with colours of their own, C and C++
// comments (or the other styles), strings, numbers and symbols. A comment left open at
// a line's end carries its state (1 "(*", 2 "{", 3 "/*"; 4 normal) to the next line,
// kept as the text block's state.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <vector>

#include "nd/ustring.h"

namespace nd::script {

class CompileSettings;

enum LangTokenKind : int {
    ltComment = 0, ltIdentifier = 1, ltKey = 2, ltKey2 = 3, ltKey3 = 4, ltKey4 = 5, ltKey5 = 6, ltNull = 7,
    ltNumber = 8, ltPreprocessor = 9, ltSpace = 10, ltString = 11, ltSymbol = 12, ltUnknown = 13,
};
enum LangCommentStyle : int { csAnsiStyle = 1, csPasStyle = 2, csCStyle = 4, csAsmStyle = 8, csCPPStyle = 16 };
enum LangRange : int { rsAnsi = 1, rsPasStyle = 2, rsCStyle = 3, rsUnKnown = 4 };

struct LangToken {
    int start;
    int length;
    LangTokenKind kind;
};

// The settings and word lists; scanning needs no widgets.
class LangSynRules {
public:
    bool CaseSensitive = true;
    int CommentStyle = csCStyle | csCPPStyle;
    char16_t StringDelim = u'"';
    bool SharpAsPreprocessor = false;
    bool DollarAsHex = false;

    // Lists 1..5 (KeyWords .. Key5Words): sorted, duplicates dropped.
    void SetList(int list, std::vector<UString> words);
    const std::vector<UString>& List(int list) const { return lists_[size_t(list - 1)]; }
    // The kind of a word: the first list that holds it, else an identifier.
    LangTokenKind WordKind(UStringView word) const;
    static bool IsIdentChar(char16_t c);

    // One line's tokens from the state the previous line left; state is updated.
    std::vector<LangToken> ScanLine(UStringView line, int& state) const;

private:
    std::array<std::vector<UString>, 5> lists_;
    std::array<std::vector<UString>, 5> upper_;  // for CaseSensitive false
};

class TSynCustomLangSyn : public QSyntaxHighlighter {
public:
    explicit TSynCustomLangSyn(QTextDocument* doc);
    static QString GetLanguageName() { return QStringLiteral("General"); }
    LangSynRules& Rules() { return rules_; }
    // Sets a list and re-colours the document.
    void SetList(int list, std::vector<UString> words);
    QTextCharFormat& Attribute(LangTokenKind k) { return formats_[size_t(k)]; }
    // Storage names by kind ("Comment", "Identifier", ...); "" for the line end.
    static const char* StorageName(LangTokenKind k);
    // The script editor's settings: not italic comments, plain reserved words, black identifiers.
    void UseScriptEditorStyle();

    // Kept in a settings file: "KeyWords" (comma-separated) in the section, then each
    // attribute in "<section>\<storage name>" as Foreground and Background (COLORREF,
    // 0x1FFFFFFF for none) and Style (1 bold, 2 italic, 4 underline, 8 strike-out). The
    // other four lists are not kept. A missing or unreadable value keeps what is set.
    void LoadFromSettings(CompileSettings& ini, UStringView section);
    void SaveToSettings(CompileSettings& ini, UStringView section) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    LangSynRules rules_;
    std::array<QTextCharFormat, 14> formats_;
};

}  // namespace nd::script
