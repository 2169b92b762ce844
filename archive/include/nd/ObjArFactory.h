// The one place where archives are created for callers: the encoding by mode or by
// content, the ".XBIN" twin, and the report of unreadable files.
#pragma once

#include <memory>

#include "nd/CNdObjAr.h"

namespace nd {

// How an archive is opened.
enum TObjArMode : int {
    ObjArByContent = 0,  // reading: binary when the file starts with the binary magic, else XML;
                         // writing: binary while ObjArDefaultBin is set, else XML
    ObjArXml = 1,        // reading: XML, or the ".XBIN" twin as binary when the file is absent
    ObjArBin = 2,
};

// The process-wide default encoding for mode 0 writes; initially set (binary).
extern bool ObjArDefaultBin;

// An archive opened for reading, or none: a missing file in modes 1 and 2 silently,
// an unreadable or damaged one after reporting "文件错误:[path]".
std::unique_ptr<CNdObjAr> OpenObjArForRead(const UString& path, int mode);
// An archive opened for writing; never none. Close writes the file.
std::unique_ptr<CNdObjAr> CreateObjArForWrite(const UString& path, int mode);
// Converts an XML archive file into a binary one (every value as text); false on any
// failure, without a message.
bool ConvertObjArXmlToBin(const UString& xmlPath, const UString& binPath);

}  // namespace nd
