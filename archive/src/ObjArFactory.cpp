/*
 * Picks and opens an archive encoding for a path. Reading chooses binary or XML by mode: either by
 * whether the file exists, with an .XBIN twin as the XML fallback, or by the first four bytes of
 * the file. Writing chooses by mode, and ObjArDefaultBin decides the content-based case. Read
 * failures come back as nullptr, and an ArchiveError from Open is reported against the path
 * actually tried.
 */
#include "nd/ObjArFactory.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/bytes.h"
#include "nd/files.h"

namespace nd {

// Consulted only by CreateObjArForWrite, and there only for ObjArByContent.
bool ObjArDefaultBin = true;

namespace {

bool StartsWithBinaryMagic(const std::string& path) {
    const auto p = ResolveExisting(path);
    if (!p) return false;
    const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[16] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A path that cannot be resolved, a file that cannot be opened, or one holding fewer than four
    // bytes all count as not binary, so ObjArByContent goes on to try XML.
    return n >= 4 && LoadU32(head) == CNdObjArBin::kMagic;
}

}  // namespace

std::unique_ptr<CNdObjAr> OpenObjArForRead(const UString& path, int mode) {
    UString chosen = path;
    bool binary;
    const std::string p = PathFromU(path);
    switch (mode) {
    case ObjArXml:
        if (FileExists(p)) {
            binary = false;
        } else {
            // An XML request for a missing file falls back to the same name with the extension
            // .XBIN, which is then read as binary.
            const std::string twin = ChangeFileExt(p, ".XBIN");
            if (!FileExists(twin)) return nullptr;
            chosen = FromUtf8(twin);
            binary = true;
        }
        break;
    case ObjArBin:
        if (!FileExists(p)) return nullptr;
        binary = true;
        break;
    case ObjArByContent:
        binary = StartsWithBinaryMagic(p);
        break;
    default:
        return nullptr;
    }
    std::unique_ptr<CNdObjAr> ar;
    if (binary) ar = std::make_unique<CNdObjArBin>();
    else ar = std::make_unique<CNdObjArXML>();
    try {
        if (!ar->Open(chosen, false)) return nullptr;  // the binary encoding has reported it
    } catch (const ArchiveError&) {
        ReportFileError(chosen);
        return nullptr;
    }
    return ar;
}

std::unique_ptr<CNdObjAr> CreateObjArForWrite(const UString& path, int mode) {
    const bool binary = mode == ObjArBin || (mode == ObjArByContent && ObjArDefaultBin);
    std::unique_ptr<CNdObjAr> ar;
    if (binary) ar = std::make_unique<CNdObjArBin>();
    else ar = std::make_unique<CNdObjArXML>();
    ar->Open(path, true);
    return ar;
}

bool ConvertObjArXmlToBin(const UString& xmlPath, const UString& binPath) {
    try {
        CNdObjArXML xml;
        CNdObjArBin bin;
        if (!xml.Open(xmlPath, false)) return false;
        bin.Open(binPath, true);
        xml.CopyTreeTo(bin);
        bin.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nd
