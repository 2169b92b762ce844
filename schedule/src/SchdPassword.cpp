// Passwords are kept as PBKDF2-HMAC-SHA256 with a random salt, in the text form
// "$nds1$<iterations>$<salt hex>$<hash hex>". Files of older builds hold the password
// scrambled by an exclusive or; they are read and rewritten in the hashed form.
#include <sys/random.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "nd/numtext.h"
#include "nd/schedule/SchdMgr.h"

namespace nd {

namespace {

constexpr char16_t kPrefix[] = u"$nds1$";
constexpr int kIterations = 10000;
constexpr size_t kSaltBytes = 16;

class Sha256 {
public:
    Sha256() { Reset(); }
    void Reset() {
        static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        std::memcpy(h_, kInit, sizeof h_);
        len_ = 0;
        used_ = 0;
    }
    void Update(const uint8_t* p, size_t n) {
        len_ += n;
        while (n > 0) {
            const size_t take = std::min(n, size_t(64) - used_);
            std::memcpy(buf_ + used_, p, take);
            used_ += take;
            p += take;
            n -= take;
            if (used_ == 64) {
                Block(buf_);
                used_ = 0;
            }
        }
    }
    std::array<uint8_t, 32> Final() {
        const uint64_t bits = len_ * 8;
        const uint8_t pad = 0x80;
        Update(&pad, 1);
        const uint8_t zero = 0;
        while (used_ != 56) Update(&zero, 1);
        uint8_t lenBytes[8];
        for (int i = 0; i < 8; ++i) lenBytes[i] = uint8_t(bits >> (56 - 8 * i));
        Update(lenBytes, 8);
        std::array<uint8_t, 32> out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) out[size_t(4 * i + j)] = uint8_t(h_[i] >> (24 - 8 * j));
        return out;
    }

private:
    static uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void Block(const uint8_t* b) {
        static const uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(b[4 * i]) << 24 | uint32_t(b[4 * i + 1]) << 16 | uint32_t(b[4 * i + 2]) << 8 | b[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h_[0], bb = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = bb;
            bb = a;
            a = t1 + t2;
        }
        h_[0] += a;
        h_[1] += bb;
        h_[2] += c;
        h_[3] += d;
        h_[4] += e;
        h_[5] += f;
        h_[6] += g;
        h_[7] += h;
    }

    uint32_t h_[8];
    uint8_t buf_[64];
    uint64_t len_;
    size_t used_;
};

using Bytes = std::vector<uint8_t>;

std::array<uint8_t, 32> HmacSha256(const Bytes& key, const uint8_t* msg, size_t n) {
    uint8_t k[64] = {};
    if (key.size() > 64) {
        Sha256 s;
        s.Update(key.data(), key.size());
        const auto d = s.Final();
        std::memcpy(k, d.data(), 32);
    } else if (!key.empty()) {
        std::memcpy(k, key.data(), key.size());
    }
    uint8_t ipad[64], opad[64];
    for (int i = 0; i < 64; ++i) {
        ipad[i] = k[i] ^ 0x36;
        opad[i] = k[i] ^ 0x5c;
    }
    Sha256 inner;
    inner.Update(ipad, 64);
    inner.Update(msg, n);
    const auto ih = inner.Final();
    Sha256 outer;
    outer.Update(opad, 64);
    outer.Update(ih.data(), 32);
    return outer.Final();
}

// One block of PBKDF2: 32 bytes are all the stored hash needs.
std::array<uint8_t, 32> Pbkdf2(const Bytes& password, const Bytes& salt, int iterations) {
    Bytes first = salt;
    first.insert(first.end(), {0, 0, 0, 1});
    auto u = HmacSha256(password, first.data(), first.size());
    auto out = u;
    for (int i = 1; i < iterations; ++i) {
        u = HmacSha256(password, u.data(), u.size());
        for (size_t j = 0; j < 32; ++j) out[j] ^= u[j];
    }
    return out;
}

Bytes Utf8Bytes(UStringView s) {
    const std::string u = ToUtf8(s);
    return Bytes(u.begin(), u.end());
}

UString Hex(const uint8_t* p, size_t n) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    UString s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

std::optional<Bytes> FromHex(UStringView s) {
    if (s.size() % 2) return std::nullopt;
    Bytes out;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

struct ParsedHash {
    int iterations;
    Bytes salt;
    Bytes hash;
};

std::optional<ParsedHash> ParseHash(UStringView stored) {
    const UStringView prefix(kPrefix);
    if (!StartsWith(stored, prefix)) return std::nullopt;
    const auto parts = Split(stored.substr(prefix.size()), u'$');
    if (parts.size() != 3) return std::nullopt;
    const auto iterations = TextToInt(parts[0]);
    auto salt = FromHex(parts[1]);
    auto hash = FromHex(parts[2]);
    if (!iterations || *iterations < 1 || *iterations > 1000000 || !salt || salt->empty() || !hash ||
        hash->size() != 32)
        return std::nullopt;
    return ParsedHash{*iterations, std::move(*salt), std::move(*hash)};
}

}  // namespace

UString ScramblePassword(UStringView text) {
    UString s(text);
    for (size_t i = 0; i + 1 < s.size(); ++i) s[i] = char16_t(s[i] ^ kPasswordMask);
    return s;
}

UString HashPassword(UStringView clear) {
    uint8_t salt[kSaltBytes];
    size_t got = 0;
    while (got < kSaltBytes) {
        const ssize_t n = getrandom(salt + got, kSaltBytes - got, 0);
        if (n > 0) got += size_t(n);
    }
    const Bytes saltBytes(salt, salt + kSaltBytes);
    const auto hash = Pbkdf2(Utf8Bytes(clear), saltBytes, kIterations);
    return UString(kPrefix) + IntToText(kIterations) + u"$" + Hex(salt, kSaltBytes) + u"$" + Hex(hash.data(), 32);
}

bool IsPasswordHash(UStringView stored) { return ParseHash(stored).has_value(); }

bool VerifyPasswordHash(UStringView stored, UStringView clear) {
    const auto parsed = ParseHash(stored);
    if (!parsed) return false;
    const auto hash = Pbkdf2(Utf8Bytes(clear), parsed->salt, parsed->iterations);
    uint8_t diff = 0;
    for (size_t i = 0; i < 32; ++i) diff |= uint8_t(hash[i] ^ parsed->hash[i]);
    return diff == 0;
}

void TNdSchdMgr::SetPassword(UStringView clear) { Password = clear.empty() ? UString() : HashPassword(clear); }

bool TNdSchdMgr::CheckPassword(UStringView clear) const {
    if (Password.empty()) return clear.empty();
    return VerifyPasswordHash(Password, clear);
}

}  // namespace nd
