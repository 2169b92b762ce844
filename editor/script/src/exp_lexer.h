// Lexical shape of the script language, shared by the checker and the renaming of
// names: blanks, comments, operators, literals and identifiers as spans of the text.
#pragma once

#include <cstddef>

#include "nd/ustring.h"

namespace nd::script::lex {

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

inline bool IsIdentStop(char16_t c) {
    switch (c) {
    case u' ': case u'\t': case u'\r': case u'\n':
    case u',': case u';': case u'+': case u'-': case u'*': case u'/': case u'%': case u'&': case u'!':
    case u'~': case u'|': case u'^': case u'<': case u'>': case u'=': case u'{': case u'}': case u'(':
    case u')': case u'[': case u']':
        return true;
    default:
        return false;
    }
}

// Skips blanks and comments. A line comment ends at LF, CR LF or CR. Returns false when
// a block comment has no "*/" (pos is then the end of the text).
inline bool SkipBlanksAndComments(UStringView t, size_t& pos) {
    const size_t n = t.size();
    for (;;) {
        while (pos < n && IsBlank(t[pos])) ++pos;
        if (pos + 1 >= n || t[pos] != u'/') return true;
        if (t[pos + 1] == u'*') {
            const size_t close = t.find(u"*/", pos + 2);
            if (close == UStringView::npos) {
                pos = n;
                return false;
            }
            pos = close + 2;
        } else if (t[pos + 1] == u'/') {
            pos += 2;
            while (pos < n && t[pos] != u'\r' && t[pos] != u'\n') ++pos;
            if (pos < n && t[pos] == u'\r') ++pos;
            if (pos < n && t[pos] == u'\n') ++pos;
        } else {
            return true;
        }
    }
}

enum class Kind { Op, String, Number, Ident };

struct Raw {
    Kind kind = Kind::Op;
    size_t begin = 0;
    size_t end = 0;         // just after the token
    char16_t op = 0;        // operator code
    bool closed = true;     // a string literal has its closing quote
    size_t secondDot = UStringView::npos;  // a numeric literal's second "."
    bool hasDot = false;
};

// One token at pos, which must not be at the end nor at a blank or comment.
inline Raw Scan(UStringView t, size_t pos) {
    const size_t n = t.size();
    Raw r;
    r.begin = pos;
    const char16_t c = t[pos];
    const char16_t d = pos + 1 < n ? t[pos + 1] : u'\0';
    auto op = [&](char16_t code, size_t len) {
        r.kind = Kind::Op;
        r.op = code;
        r.end = pos + len;
        return r;
    };
    switch (c) {
    case u'=': return d == u'=' ? op(5, 2) : op(u'=', 1);
    case u'!': return d == u'=' ? op(6, 2) : op(u'!', 1);
    case u'<': return d == u'=' ? op(2, 2) : op(1, 1);
    case u'>': return d == u'=' ? op(4, 2) : op(3, 1);
    case u'&': return d == u'&' ? op(7, 2) : op(9, 1);
    case u'|': return d == u'|' ? op(8, 2) : op(10, 1);
    case u'^': return op(11, 1);
    case u',': case u'+': case u'-': case u'*': case u'/': case u'%': case u';': case u'(': case u')':
    case u'{': case u'}': case u'[': case u']': case u'~':
        return op(c, 1);
    case u'"': {
        r.kind = Kind::String;
        const size_t close = t.find(u'"', pos + 1);
        r.closed = close != UStringView::npos;
        r.end = r.closed ? close + 1 : n;
        return r;
    }
    default: break;
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') {
        r.kind = Kind::Number;
        size_t i = pos;
        for (; i < n && ((t[i] >= u'0' && t[i] <= u'9') || t[i] == u'.'); ++i) {
            if (t[i] != u'.') continue;
            if (r.hasDot && r.secondDot == UStringView::npos) r.secondDot = i;
            r.hasDot = true;
        }
        r.end = i;
        return r;
    }
    r.kind = Kind::Ident;
    size_t i = pos;
    while (i < n && !IsIdentStop(t[i])) ++i;
    r.end = i;
    return r;
}

}  // namespace nd::script::lex
