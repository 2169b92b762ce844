/*
 * Tests the stored password form against hashes computed outside this code and against damaged or
 * clear texts. It also covers the empty-password rule and a fresh salt per hash. Finally, freshly
 * written hashes are recomputed independently by python3 through a shell call.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "nd/crypto/password.h"

using namespace nd;
using nd::crypto::HashPassword;
using nd::crypto::IsPasswordHash;
using nd::crypto::VerifyPassword;

namespace {

// Stored forms made by python3's hashlib from a fixed salt: a file written elsewhere
// (or by an older build) must still verify.
struct Known {
    const char16_t* Stored;
    const char16_t* Right;
    const char16_t* Wrong;
};
// Each wrong password differs from the right one by one digit, a letter's case or a trailing
// space, so a pass shows the whole text is hashed. The third entry uses a single iteration.
const Known kKnown[] = {
    {u"$nds1$10000$00112233445566778899aabbccddeeff$ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",
     u"802957", u"802958"},
    {u"$nds1$10000$00112233445566778899aabbccddeeff$6b701902fe53ace513608e0acb4c6aa6392271a50f5518d3651360780b7237df",
     u"密码 $x", u"密码 $X"},
    {u"$nds1$1$00112233445566778899aabbccddeeff$aa188138e74ddc6994f34ab042e77e4ab9961f7d5476f6e5d12b454540743243",
     u"abc", u"abc "},
};

TEST(Password, KnownHashesVerify) {
    for (const Known& k : kKnown) {
        EXPECT_TRUE(IsPasswordHash(k.Stored));
        EXPECT_TRUE(VerifyPassword(k.Stored, k.Right)) << ToUtf8(k.Right);
        EXPECT_FALSE(VerifyPassword(k.Stored, k.Wrong)) << ToUtf8(k.Wrong);
    }
}

TEST(Password, DamagedOrClearFormsMatchNothing) {
    const char16_t* bad[] = {
        u"802957",                                     // a clear text of an old file
        u"$nds1$",                                     // no fields
        u"$nds1$0$0011$" u"ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",  // no iterations
        u"$nds1$99999999$0011$ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",  // too many
        u"$nds1$10$0011$ddbe",                         // short hash
        u"$nds1$10$00G1$ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",  // bad hex
        u"$nds1$10$$ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",     // no salt
        u"$nds2$10$0011$ddbe7739a3a09ec0c38b4b0aefab9d0ceb051ef979aa046e792cce3d3f6be2b0",  // other scheme
    };
    // Each form must be refused by IsPasswordHash and match neither the old clear value nor its
    // own text, so a stored clear text never verifies, not even against itself.
    for (const char16_t* s : bad) {
        EXPECT_FALSE(IsPasswordHash(s)) << ToUtf8(s);
        EXPECT_FALSE(VerifyPassword(s, u"802957")) << ToUtf8(s);
        EXPECT_FALSE(VerifyPassword(s, s)) << ToUtf8(s);
    }
}

TEST(Password, EmptyStaysEmpty) {
    EXPECT_EQ(HashPassword(u""), u"");
    EXPECT_TRUE(VerifyPassword(u"", u""));
    EXPECT_FALSE(VerifyPassword(u"", u"x"));
    // A hash of a nonempty password never matches the empty password.
    EXPECT_FALSE(VerifyPassword(HashPassword(u"x"), u""));
}

TEST(Password, EachHashHasItsOwnSalt) {
    const UString a = HashPassword(u"same"), b = HashPassword(u"same");
    // The salt is drawn anew on each call, so two hashes of one password differ yet both verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(a, u"same"));
    EXPECT_TRUE(VerifyPassword(b, u"same"));
    // The default iteration count appears in the written text.
    EXPECT_TRUE(StartsWith(a, u"$nds1$10000$"));
}

// What we write, python3's hashlib recomputes from the stored salt and iterations.
TEST(Password, Python3HashlibAgrees) {
    for (const char16_t* pw : {u"802957", u"超级管理员 pass", u"a\"b'c\\d"}) {
        const std::string stored = ToUtf8(HashPassword(pw));
        // The password is passed to python3 as the hex of its UTF-8 bytes, so its quotes and
        // backslashes need no shell escaping. For example, "ab" becomes "6162".
        const std::string hexPw = [&] {
            std::string h;
            for (unsigned char c : ToUtf8(pw)) {
                char buf[3];
                std::snprintf(buf, sizeof buf, "%02x", c);
                h += buf;
            }
            return h;
        }();
        // Python splits on '$' and drops the leading empty field and the scheme name, keeping
        // count, salt hex and hash hex. It exits 0 only when the recomputed hex equals the stored
        // hash. The stored text holds only the prefix, digits, hex and '$', so single quotes are
        // enough for it.
        const std::string cmd = "python3 -c \"import hashlib,sys;_,_,i,s,h=sys.argv[1].split('$');"
                                "sys.exit(0 if hashlib.pbkdf2_hmac('sha256',bytes.fromhex(sys.argv[2]),"
                                "bytes.fromhex(s),int(i)).hex()==h else 1)\" '" + stored + "' " + hexPw;
        // A nonzero status, including the shell's when python3 cannot be run, fails the case.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << stored;
    }
}

}  // namespace
