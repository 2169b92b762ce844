// Passwords are kept in the project's hashed form (nd/crypto/password.h). Files of
// older builds hold the password scrambled by an exclusive or; they are read and
// rewritten in the hashed form.
#include "nd/schedule/SchdMgr.h"

namespace nd {

UString ScramblePassword(UStringView text) {
    UString s(text);
    for (size_t i = 0; i + 1 < s.size(); ++i) s[i] = char16_t(s[i] ^ kPasswordMask);
    return s;
}

void TNdSchdMgr::SetPassword(UStringView clear) { Password = clear.empty() ? UString() : HashPassword(clear); }

bool TNdSchdMgr::CheckPassword(UStringView clear) const {
    if (Password.empty()) return clear.empty();
    return crypto::VerifyPassword(Password, clear);
}

}  // namespace nd
