/*
 * CString methods over the UTF-16 member s_, indexed by int. Out-of-range arguments are clamped or
 * give empty text or -1 instead of throwing. Case mapping, trimming and formatting are handed to
 * the ustring and numtext helpers.
 */
#include "nd/cstring.h"

#include "nd/numtext.h"

namespace nd {

CString CString::Left(int n) const {
    if (n <= 0) return {};
    // substr clamps the count to the length, so Left(10) of "abc" is "abc".
    return CString(s_.substr(0, size_t(n)));
}

CString CString::Right(int n) const {
    if (n <= 0) return {};
    if (n >= GetLength()) return *this;
    return CString(s_.substr(s_.size() - size_t(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int n) const {
    if (first < 0) first = 0;
    if (n <= 0 || first >= GetLength()) return {};
    // Mid(1, 100) of "abc" gives "bc" because substr clamps the count; Mid(first) passes the full
    // length as the count.
    return CString(s_.substr(size_t(first), size_t(n)));
}

int CString::Find(char16_t c, int start) const {
    // For a character, a start equal to the length gives -1. The substring form below allows it,
    // so an empty sub is found at the end.
    if (start < 0 || start >= GetLength()) return -1;
    const size_t f = s_.find(c, size_t(start));
    return f == UString::npos ? -1 : int(f);
}

int CString::Find(UStringView sub, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t f = s_.find(sub, size_t(start));
    return f == UString::npos ? -1 : int(f);
}

int CString::ReverseFind(char16_t c) const {
    const size_t f = s_.rfind(c);
    return f == UString::npos ? -1 : int(f);
}

int CString::Replace(UStringView from, UStringView to) {
    if (from.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = s_.find(from, pos)) != UString::npos) {
        s_.replace(pos, from.size(), to);
        // Stepping past the inserted text keeps a "to" that contains "from" from being replaced
        // again: "aa" with "a" replaced by "aa" gives "aaaa" and returns 2.
        pos += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(char16_t from, char16_t to) {
    int count = 0;
    for (auto& c : s_)
        if (c == from) { c = to; ++count; }
    return count;
}

int CString::Remove(char16_t c) {
    const size_t before = s_.size();
    std::erase(s_, c);
    return int(before - s_.size());
}

int CString::Insert(int index, UStringView s) {
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    s_.insert(size_t(index), s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // erase clamps the count at the end, so Delete(1, 100) of "abc" leaves "a".
    if (count > 0 && index < GetLength()) s_.erase(size_t(index), size_t(count));
    return GetLength();
}

CString& CString::Trim() { s_ = nd::Trim(s_); return *this; }
CString& CString::TrimLeft() { s_ = nd::TrimLeft(s_); return *this; }
CString& CString::TrimRight() { s_ = nd::TrimRight(s_); return *this; }
CString& CString::MakeUpper() { s_ = UpperCase(s_); return *this; }
CString& CString::MakeLower() { s_ = LowerCase(s_); return *this; }

int CString::Compare(UStringView other) const {
    const int c = UStringView(s_).compare(other);
    // Ordinal comparison by UTF-16 code unit, reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(UStringView other) const { return nd::CompareNoCase(s_, other); }

void CString::FormatV(const char16_t* fmt, va_list args) { s_ = CrtFormatV(fmt, args); }

void CString::Format(const char16_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const char16_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    s_ += CrtFormatV(fmt, ap);
    va_end(ap);
}

}  // namespace nd
