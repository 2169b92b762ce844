// Passwords are never stored in the clear: the stored form is
// "$nds1$<iterations>$<salt hex>$<hash hex>", PBKDF2-HMAC-SHA256 of the password's
// UTF-8 bytes with a random 16-byte salt and a 32-byte result. An empty password is
// stored as the empty text.
#pragma once

#include "nd/ustring.h"

namespace nd::crypto {

inline constexpr int kPasswordIterations = 10000;

// The stored form of a password, with a new random salt; the empty text for an empty one.
UString HashPassword(UStringView clear, int iterations = kPasswordIterations);
// True when the stored text is a well-formed hash (not a clear or legacy text).
bool IsPasswordHash(UStringView stored);
// True when the typed password matches a stored hash; an empty stored text matches only
// an empty password; any other text that is not a hash matches nothing.
bool VerifyPassword(UStringView stored, UStringView clear);

}  // namespace nd::crypto
