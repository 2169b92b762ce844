// A UTF-16 string with the operations and names of MFC's CString, for the
// graphic object model and the runtime, which were written against it.
#pragma once

#include <cstdarg>

#include "nd/ustring.h"

namespace nd {

class CString {
public:
    CString() = default;
    CString(const char16_t* s) : s_(s ? s : u"") {}
    CString(UStringView s) : s_(s) {}
    CString(const UString& s) : s_(s) {}
    CString(UString&& s) : s_(std::move(s)) {}
    CString(char16_t c, int repeat = 1) : s_(repeat > 0 ? size_t(repeat) : 0, c) {}

    int GetLength() const { return int(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char16_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[size_t(i)] : 0; }
    void SetAt(int i, char16_t c) { if (i >= 0 && i < GetLength()) s_[size_t(i)] = c; }
    char16_t operator[](int i) const { return GetAt(i); }

    const char16_t* GetString() const { return s_.c_str(); }
    operator const char16_t*() const { return s_.c_str(); }
    const UString& str() const { return s_; }
    UString& str() { return s_; }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;

    int Find(char16_t c, int start = 0) const;
    int Find(UStringView sub, int start = 0) const;
    int ReverseFind(char16_t c) const;
    int Replace(UStringView from, UStringView to);
    int Replace(char16_t from, char16_t to);
    int Remove(char16_t c);
    int Insert(int index, UStringView s);
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& MakeUpper();
    CString& MakeLower();

    int Compare(UStringView other) const;
    int CompareNoCase(UStringView other) const;

    // printf-style formatting with the conventions of the Windows C runtime:
    // %s takes a UTF-16 text (const char16_t*), %S a narrow UTF-8 text.
    void Format(const char16_t* fmt, ...);
    void FormatV(const char16_t* fmt, va_list args);
    void AppendFormat(const char16_t* fmt, ...);

    CString& operator+=(const CString& o) { s_ += o.s_; return *this; }
    CString& operator+=(const char16_t* o) { if (o) s_ += o; return *this; }
    CString& operator+=(char16_t c) { s_ += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

private:
    UString s_;
};

}  // namespace nd
