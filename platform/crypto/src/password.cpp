/*
 * Hashes and checks passwords with OpenSSL's PBKDF2-HMAC-SHA256, writing and reading the prefixed,
 * dollar-separated text form. HashPassword draws a salt, derives the hash and joins the count, hex
 * salt and hex hash. VerifyPassword parses that text back through Parse and FromHex, rederives
 * with the stored salt and count, and compares in constant time. Parse is the one check of
 * well-formed stored text, shared with IsPasswordHash.
 */
#include "nd/crypto/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "nd/numtext.h"

namespace nd::crypto {

namespace {

constexpr char16_t kPrefix[] = u"$nds1$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Bounds a stored iteration count, so a damaged file cannot stall a check.
constexpr int kMaxIterations = 1000000;

using Bytes = std::vector<uint8_t>;

// The password is hashed as its UTF-8 bytes. A failed OpenSSL call throws instead of returning the
// zero-filled buffer.
Bytes Derive(UStringView clear, const Bytes& salt, int iterations) {
    const std::string pw = ToUtf8(clear);
    Bytes out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(pw.data(), int(pw.size()), salt.data(), int(salt.size()), iterations, EVP_sha256(),
                          int(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Writes lower-case digits only, the only ones FromHex accepts. For example, byte 0xA5 gives 'a'
// from 0xA5 >> 4 = 10 and '5' from 0xA5 & 15.
UString Hex(const Bytes& b) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    UString s;
    s.reserve(b.size() * 2);
    for (uint8_t v : b) {
        s += kDigits[v >> 4];
        s += kDigits[v & 15];
    }
    return s;
}

std::optional<Bytes> FromHex(UStringView s) {
    // An empty or odd-length text is refused, so an empty salt field makes Parse fail.
    if (s.empty() || s.size() % 2) return std::nullopt;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        // Upper-case and other characters give -1, so text such as "00G1" or "AB" is refused.
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    Bytes out;
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

struct Parsed {
    int Iterations;
    Bytes Salt;
    Bytes Hash;
};

std::optional<Parsed> Parse(UStringView stored) {
    const UStringView prefix(kPrefix);
    if (!StartsWith(stored, prefix)) return std::nullopt;
    // Exactly three fields must follow the prefix; an extra '$' adds a field and the text is
    // refused.
    const auto parts = Split(stored.substr(prefix.size()), u'$');
    if (parts.size() != 3) return std::nullopt;
    const auto it = TextToInt(parts[0]);
    auto salt = FromHex(parts[1]);
    auto hash = FromHex(parts[2]);
    // The salt may be any nonempty whole number of bytes. The hash must be exactly kHashBytes
    // long, which VerifyPassword relies on when it compares that many bytes.
    if (!it || *it < 1 || *it > kMaxIterations || !salt || !hash || hash->size() != kHashBytes) return std::nullopt;
    return Parsed{*it, std::move(*salt), std::move(*hash)};
}

}  // namespace

UString HashPassword(UStringView clear, int iterations) {
    if (clear.empty()) return {};
    // An out-of-range count is replaced by the default rather than refused, so the written text
    // always passes Parse.
    if (iterations < 1 || iterations > kMaxIterations) iterations = kPasswordIterations;
    Bytes salt(kSaltBytes);
    if (RAND_bytes(salt.data(), int(salt.size())) != 1) throw std::runtime_error("no random bytes for a salt");
    return UString(kPrefix) + IntToText(iterations) + u"$" + Hex(salt) + u"$" + Hex(Derive(clear, salt, iterations));
}

bool IsPasswordHash(UStringView stored) { return Parse(stored).has_value(); }

bool VerifyPassword(UStringView stored, UStringView clear) {
    // Handled before Parse, which refuses empty text: an empty stored form matches only an empty
    // password.
    if (stored.empty()) return clear.empty();
    const auto p = Parse(stored);
    if (!p) return false;
    const Bytes h = Derive(clear, p->Salt, p->Iterations);
    // CRYPTO_memcmp's time does not depend on where the bytes first differ.
    return CRYPTO_memcmp(h.data(), p->Hash.data(), kHashBytes) == 0;
}

}  // namespace nd::crypto
