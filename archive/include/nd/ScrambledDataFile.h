// The scrambled container of compiled pictures, the users file, the logged-variable
// file and the image library: a 20-byte header (total length, checksum, tag 1000,
// payload length, seed) and the payload as chained, scrambled 32-bit words.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nd/mfc_archive.h"
#include "nd/ustring.h"

namespace nd {

// Builds a container from a payload. Pure, for both the writer and tests.
std::vector<uint8_t> ScrambleContainer(const std::vector<uint8_t>& payload, uint32_t seed);

class EncFileSave {
public:
    explicit EncFileSave(const UString& path);
    ~EncFileSave();

    // The storing archive over the memory file that collects the payload.
    CArchive& Archive() { return *archive_; }
    // Takes the payload out of the memory file.
    void DetachBuffer();
    // Writes the container with a new random seed; false when the file cannot be written.
    bool Save();
    const std::string& LastError() const { return error_; }

private:
    UString path_;
    std::unique_ptr<CArchive> archive_;
    std::vector<uint8_t> payload_;
    bool detached_ = false;
    std::string error_;
};

class EncFileLoad {
public:
    enum State : int {
        Ok = 0,
        CannotOpen = 1,
        BadSize = 2,  // also: a payload length beyond the stored words, or no payload words
        BadChecksum = 3,
        BadTag = 4,
    };

    // Opens, checks and unscrambles the whole file.
    explicit EncFileLoad(const UString& path);
    // The same from bytes in memory.
    explicit EncFileLoad(std::vector<uint8_t> file);
    ~EncFileLoad();

    int GetState() const { return state_; }
    // A loading archive over the payload (state 0 only; none otherwise).
    CArchive* AttachMemFile();
    const std::vector<uint8_t>& Payload() const { return payload_; }
    void Close();

private:
    void Decode(std::vector<uint8_t> file);
    int state_ = CannotOpen;
    std::vector<uint8_t> payload_;
    std::unique_ptr<CArchive> archive_;
};

}  // namespace nd
