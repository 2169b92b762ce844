// A folder of its own for one test: created with a unique name, removed with everything
// in it when the object goes, and never anything outside it.
#pragma once

#include <string>
#include <string_view>

#include "nd/ustring.h"

namespace nd::test {

class TempDir {
public:
    // Under $TMPDIR (else /tmp), named "<prefix>_XXXXXX". Throws when it cannot be made.
    explicit TempDir(std::string_view prefix = "nd");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // `name` inside the folder (not created).
    std::string File(std::string_view name) const;
    UString UFile(std::string_view name) const;
    // Writes `bytes` as the file `name` inside the folder (replacing it); its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

}  // namespace nd::test
