/*
 * Wraps a byte payload in a scrambled container and unwraps it. The payload is padded to 16-byte
 * blocks, its 32-bit words are chained by running XOR from a per-file seed and masked by a fixed
 * 16-word table. A 20-byte header of total size, checksum, tag, payload length and seed goes in
 * front. EncFileSave writes a CArchive's buffer this way; EncFileLoad checks the header, reverses
 * the steps and serves the payload through its own CArchive.
 */
#include "nd/ScrambledDataFile.h"

#include <cstring>
#include <random>

#include "nd/bytes.h"
#include "nd/files.h"

namespace nd {

namespace {

constexpr uint32_t kTag = 1000;
constexpr size_t kHeader = 20;

// Fixed words shared by every writer and reader of the system.
constexpr uint32_t kTable[16] = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
};

uint32_t RandomSeed() {
    static std::mt19937 gen{std::random_device{}()};
    return uint32_t(gen());
}

}  // namespace

std::vector<uint8_t> ScrambleContainer(const std::vector<uint8_t>& payload, uint32_t seed) {
    // A 5-byte payload pads to 16 bytes, giving n = 4 words and a 36-byte file; the padding starts
    // as zero words before chaining.
    const size_t padded = (payload.size() + 15) / 16 * 16;
    const size_t n = padded / 4;
    std::vector<uint32_t> w(n, 0);
    if (!payload.empty()) std::memcpy(w.data(), payload.data(), payload.size());
    if (n > 0) w[0] ^= seed;
    for (size_t i = 1; i < n; ++i) w[i] ^= w[i - 1];
    uint32_t checksum = seed;
    for (size_t i = 0; i < n; ++i) {
        w[i] ^= kTable[i % 16];
        checksum += w[i];
    }
    ByteWriter out;
    out.U32(uint32_t(kHeader + padded));
    out.U32(checksum);
    out.U32(kTag);
    out.U32(uint32_t(payload.size()));
    out.U32(seed);
    out.Bytes(w.data(), padded);
    return out.take();
}

EncFileSave::EncFileSave(const UString& path) : path_(path), archive_(std::make_unique<CArchive>()) {}
EncFileSave::~EncFileSave() = default;

void EncFileSave::DetachBuffer() {
    if (detached_) return;
    payload_ = archive_->TakeBuffer();
    archive_.reset();
    detached_ = true;
}

bool EncFileSave::Save() {
    DetachBuffer();
    // Padding adds at most 15 bytes, so this bound keeps kHeader + padded within the 32-bit total
    // written into the header.
    if (payload_.size() > 0xFFFFFFFFu - kHeader - 16) {
        error_ = "payload too large";
        return false;
    }
    const std::vector<uint8_t> file = ScrambleContainer(payload_, RandomSeed());
    std::vector<uint8_t>().swap(payload_);
    return WriteWholeFile(PathFromU(path_), file, &error_);
}

EncFileLoad::EncFileLoad(const UString& path) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(PathFromU(path), file)) {
        state_ = CannotOpen;
        return;
    }
    Decode(std::move(file));
}

EncFileLoad::EncFileLoad(std::vector<uint8_t> file) { Decode(std::move(file)); }

EncFileLoad::~EncFileLoad() { Close(); }

void EncFileLoad::Decode(std::vector<uint8_t> file) {
    const size_t size = file.size();
    if (size < kHeader || size % 4 != 0) {
        state_ = BadSize;
        return;
    }
    const uint8_t* f = file.data();
    const uint32_t total = LoadU32(f), checksum = LoadU32(f + 4), tag = LoadU32(f + 8);
    const uint32_t length = LoadU32(f + 12), seed = LoadU32(f + 16);
    if (tag != kTag) {
        state_ = BadTag;
        return;
    }
    const size_t n = (size - kHeader) / 4;
    // total must equal the real file size and length may not exceed the word area, so the payload
    // copy below stays inside w.
    if (total != size || n == 0 || length > n * 4) {
        state_ = BadSize;
        return;
    }
    std::vector<uint32_t> w(n);
    std::memcpy(w.data(), f + kHeader, n * 4);
    // The sum runs over the stored words before the table is removed, matching the sum
    // ScrambleContainer took after applying it.
    uint32_t sum = seed;
    for (size_t i = 0; i < n; ++i) {
        sum += w[i];
        w[i] ^= kTable[i % 16];
    }
    if (sum != checksum) {
        state_ = BadChecksum;
        return;
    }
    // Undoes the chain from the end: each step needs its predecessor still chained, so a forward
    // pass would XOR against words already restored.
    for (size_t k = n - 1; k >= 1; --k) w[k] ^= w[k - 1];
    w[0] ^= seed;
    payload_.resize(length);
    if (length > 0) std::memcpy(payload_.data(), w.data(), length);
    state_ = Ok;
}

CArchive* EncFileLoad::AttachMemFile() {
    if (state_ != Ok) return nullptr;
    // The archive reads payload_ in place, which is why Close resets it before releasing the
    // buffer.
    archive_ = std::make_unique<CArchive>(std::span<const uint8_t>(payload_));
    return archive_.get();
}

void EncFileLoad::Close() {
    archive_.reset();
    std::vector<uint8_t>().swap(payload_);
}

}  // namespace nd
