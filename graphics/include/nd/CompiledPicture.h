// The compiled picture file: the document record as a class-tagged stream, inside
// the scrambled container. The editor writes it when it compiles a project; the
// runtime reads the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nd/CNdPicDoc.h"
#include "nd/ustring.h"

// Messages of the compiled picture writer and reader (%s: the picture name or path,
// then the cause).
inline constexpr const char16_t* Str_CompileWriteFailed = u"画面[%s]编译文件写入失败: %S";
inline constexpr const char16_t* Str_CompileReadFailed = u"画面文件[%s]读取失败: %S";

namespace nd {

// The stream of a document (the container's payload). Throws PictureLimitError when
// the document exceeds a field of the format, CArchiveException on a stream error.
std::vector<uint8_t> WriteDocStream(CNdPicDoc& doc);
// Reads a document from a stream into a fresh document; throws CArchiveException.
void ReadDocStream(std::span<const uint8_t> stream, CNdPicDoc& doc);

// A document from the bytes of a whole compiled picture file; false with the cause
// in error when the container or the stream is bad.
bool ReadDocFromContainer(std::vector<uint8_t> file, CNdPicDoc& doc, std::string& error);

}  // namespace nd

// Writes the compiled picture to path; true only when the container was saved.
// Any failure is reported with the picture's name and the cause.
bool SaveDocRunFile(CNdPicDoc& doc, const nd::UString& path);
// Reads a compiled picture; a bad file is reported and gives false.
bool LoadDocRunFile(CNdPicDoc& doc, const nd::UString& path);
