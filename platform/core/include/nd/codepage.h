// Texts in the code pages the system uses on disk. "ANSI" files are code page 936
// (GBK), never silently UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "nd/ustring.h"

namespace nd {

// GBK <-> UTF-16 through iconv. Bytes that are not GBK become U+FFFD; characters
// that GBK cannot hold become "?".
UString AnsiToU(std::string_view gbk);
std::string UToAnsi(UStringView s);

enum class TextEncoding { Utf16Le, Utf8, Ansi };

// A text file's content by its byte-order mark: UTF-16LE (FF FE), UTF-8 (EF BB BF),
// else the ANSI code page. The mark is not part of the text.
UString DecodeText(std::span<const uint8_t> bytes, TextEncoding* found = nullptr);

// UTF-16LE with a byte-order mark, as every text file the system writes.
std::string EncodeUtf16LeBom(UStringView s);

// The lines of a text, split at CR LF, LF or CR.
std::vector<UString> SplitLines(UStringView text);

}  // namespace nd
