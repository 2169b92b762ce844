// Files as the system expects them: names resolved case-insensitively inside their
// folder, "\" accepted as a separator, whole-file reads and safe whole-file writes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd {

// Paths inside the system are UTF-8 on Linux. "\" becomes "/".
std::string NormalizeSeparators(std::string_view path);
std::string PathFromU(UStringView path);

// The existing path that the given one names, matching every component
// case-insensitively where the exact spelling does not exist; none when absent.
std::optional<std::string> ResolveExisting(std::string_view path);

// The path to create a file at: the folders resolved as above, the last component
// spelled as given unless a file of that name in another case already exists,
// which is then the one replaced (as Windows would).
std::string ResolveForCreate(std::string_view path);

bool FileExists(std::string_view path);    // a regular file, resolved as above
bool FolderExists(std::string_view path);

// Reads a whole file (resolved as above). On failure returns false and a message in err.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, std::string* err = nullptr);

// The bytes of a whole file in a block the read fills without clearing it first: large
// files are read at the speed of the copy alone.
class FileBytes {
public:
    const uint8_t* data() const { return p_.get(); }
    uint8_t* data() { return p_.get(); }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    // n bytes of unspecified content.
    void resize(size_t n) {
        p_.reset(n ? new uint8_t[n] : nullptr);
        n_ = n;
    }
    void clear() { resize(0); }

private:
    std::unique_ptr<uint8_t[]> p_;
    size_t n_ = 0;
};
// As above, into a FileBytes.
bool ReadWholeFile(std::string_view path, FileBytes& out, std::string* err = nullptr);
// Writes a whole file through a temporary file in the same folder and a rename, so a
// crash or a full disk never leaves a half-written file in place of the old one.
bool WriteWholeFile(std::string_view path, const void* data, size_t size, std::string* err = nullptr);
inline bool WriteWholeFile(std::string_view path, const std::vector<uint8_t>& d, std::string* err = nullptr) {
    return WriteWholeFile(path, d.data(), d.size(), err);
}

// Name helpers on normalised paths.
std::string ExtractFileDir(std::string_view path);   // without the trailing separator
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);   // with the dot, "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace nd
