/*
 * Turns a picture document into a byte stream and back, and saves or loads it as a run file
 * through the container classes. Container reads check the loader's state before the payload is
 * parsed, and turn a bad state or an archive exception into an error text. The run-file functions
 * report any failure through ReportError and return false.
 */
#include "nd/CompiledPicture.h"

#include <exception>

#include "nd/CompiledRecord.h"
#include "nd/ScrambledDataFile.h"
#include "nd/files.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

namespace {

// States without their own text get the general one.
const char* ContainerStateText(int state) {
    switch (state) {
        case EncFileLoad::CannotOpen: return "the file cannot be opened";
        case EncFileLoad::BadSize: return "the file's length does not match its header";
        case EncFileLoad::BadChecksum: return "the file's checksum does not match";
        case EncFileLoad::BadTag: return "the file is not a compiled picture";
        default: return "the file cannot be read";
    }
}

bool ReadFromLoader(EncFileLoad& loader, CNdPicDoc& doc, std::string& error) {
    // The payload is parsed only when the loader reports Ok.
    if (loader.GetState() != EncFileLoad::Ok) {
        error = ContainerStateText(loader.GetState());
        return false;
    }
    // Only archive exceptions become an error text here; any other exception leaves the function.
    try {
        ReadDocStream(loader.Payload(), doc);
    } catch (const CArchiveException& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> WriteDocStream(CNdPicDoc& doc) {
    CArchive ar;
    doc.Serialize(ar);
    return ar.TakeBuffer();
}

void ReadDocStream(std::span<const uint8_t> stream, CNdPicDoc& doc) {
    CArchive ar(stream);
    doc.Serialize(ar);
}

bool ReadDocFromContainer(std::vector<uint8_t> file, CNdPicDoc& doc, std::string& error) {
    EncFileLoad loader(std::move(file));
    return ReadFromLoader(loader, doc, error);
}

}  // namespace nd

bool SaveDocRunFile(CNdPicDoc& doc, const nd::UString& path) {
    std::string cause;
    try {
        nd::EncFileSave file(path);
        doc.Serialize(file.Archive());
        file.DetachBuffer();
        if (file.Save()) return true;
        // A failed save without its own message gets the general text.
        cause = file.LastError().empty() ? "the file cannot be written" : file.LastError();
    } catch (const std::exception& e) {
        // Limits of the format and stream errors alike: nothing half-written is kept.
        cause = e.what();
    }
    // A failed save names the document, while a failed load below names the path.
    nd::ReportError(nd::CrtFormat(Str_CompileWriteFailed, nd::UString(doc.GetName()).c_str(), cause.c_str()));
    return false;
}

bool LoadDocRunFile(CNdPicDoc& doc, const nd::UString& path) {
    nd::EncFileLoad loader(path);
    std::string cause;
    if (nd::ReadFromLoader(loader, doc, cause)) return true;
    nd::ReportError(nd::CrtFormat(Str_CompileReadFailed, path.c_str(), cause.c_str()));
    return false;
}
