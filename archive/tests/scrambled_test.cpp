/*
 * Tests the scrambled container. ScrambleContainer wraps a payload behind a 20-byte header,
 * EncFileLoad checks and unscrambles such bytes from memory or a file and reports a state, and
 * EncFileSave writes what was streamed into its archive. The header words seen here are the total
 * size at 0, the checksum at 4, tag 1000 at 8, the payload length at 12 and the seed at 16. The
 * payload area grows in 16-byte steps, and each tamper case maps to one load state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "nd/ScrambledDataFile.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/test/tempdir.h"

using namespace nd;

namespace {

// Deterministic bytes i*7+1 wrapped to 8 bits, so a round trip can be compared byte for byte.
std::vector<uint8_t> Payload(size_t n) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 7 + 1);
    return p;
}

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

}  // namespace

TEST(Scrambled, SizesAndRoundTrip) {
    // The payload is padded up to a multiple of 16 and follows the 20-byte header: 17 bytes give
    // 32 + 20 = 52, and 100 bytes give 112 + 20 = 132.
    const std::pair<size_t, size_t> sizes[] = {{1, 36}, {16, 36}, {17, 52}, {100, 132}};
    for (auto [payload, file] : sizes) {
        const auto c = ScrambleContainer(Payload(payload), 0x12345678);
        EXPECT_EQ(c.size(), file) << payload;
        EXPECT_EQ(LoadU32(c.data()), file);
        EXPECT_EQ(LoadU32(c.data() + 8), 1000u);
        EXPECT_EQ(LoadU32(c.data() + 12), payload);
        EXPECT_EQ(LoadU32(c.data() + 16), 0x12345678u);
        EncFileLoad in(c);
        ASSERT_EQ(in.GetState(), EncFileLoad::Ok) << payload;
        EXPECT_EQ(in.Payload(), Payload(payload));
    }
}

TEST(Scrambled, TwoSavesDifferAndBothLoad) {
    const nd::test::TempDir tmp("nd_scr");
    const std::string dir = tmp.Path();
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < 2; ++i) {
        const UString path = FromUtf8(dir + "/Main" + std::to_string(i) + ".frm");
        EncFileSave save(path);
        save.Archive() << int32_t(42) << 2.5;
        save.Archive().WriteShortString(u"画面");
        save.DetachBuffer();
        ASSERT_TRUE(save.Save()) << save.LastError();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(PathFromU(path), bytes));
        files.push_back(bytes);
        EncFileLoad load(path);
        ASSERT_EQ(load.GetState(), EncFileLoad::Ok);
        CArchive* ar = load.AttachMemFile();
        ASSERT_NE(ar, nullptr);
        int32_t v;
        double d;
        *ar >> v >> d;
        EXPECT_EQ(v, 42);
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(ar->ReadShortString(), u"画面");
    }
    // Two saves of identical content yield different bytes, yet each one loaded back correctly
    // above.
    EXPECT_NE(files[0], files[1]);
    EncFileSave bad(FromUtf8(dir + "/NoFolder/x.frm"));
    bad.Archive() << int32_t(1);
    EXPECT_FALSE(bad.Save());
    EXPECT_EQ(EncFileLoad(FromUtf8(dir + "/absent.frm")).GetState(), EncFileLoad::CannotOpen);
}

TEST(Scrambled, TamperTableGivesEachState) {
    // 40 payload bytes pad to 48, so the file is 68 bytes long and byte 25 lies in the body.
    const auto good = ScrambleContainer(Payload(40), 99);
    struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> apply; int state; };
    const Case cases[] = {
        {"a payload byte", [](auto& f) { f[25] ^= 1; }, EncFileLoad::BadChecksum},
        {"the last byte", [](auto& f) { f.back() ^= 0x80; }, EncFileLoad::BadChecksum},
        {"the checksum", [](auto& f) { f[4] ^= 1; }, EncFileLoad::BadChecksum},
        {"the seed", [](auto& f) { f[16] ^= 1; }, EncFileLoad::BadChecksum},
        {"the tag", [](auto& f) { Put32(f, 8, 1001); }, EncFileLoad::BadTag},
        {"one byte appended", [](auto& f) { f.push_back(0); }, EncFileLoad::BadSize},
        {"total 16 more", [](auto& f) { Put32(f, 0, uint32_t(f.size() + 16)); }, EncFileLoad::BadSize},
        {"shorter than a header", [](auto& f) { f.resize(19); }, EncFileLoad::BadSize},
        {"header only", [](auto& f) { f.resize(20); Put32(f, 0, 20); }, EncFileLoad::BadSize},
        {"payload length past the words", [](auto& f) { Put32(f, 12, 49); }, EncFileLoad::BadSize},
        {"payload length huge", [](auto& f) { Put32(f, 12, 0xFFFFFFFF); }, EncFileLoad::BadSize},
    };
    for (const auto& c : cases) {
        auto f = good;
        SCOPED_TRACE(c.what);
        c.apply(f);
        EncFileLoad in(f);
        EXPECT_EQ(in.GetState(), c.state) << c.what;
        // AttachMemFile returns null exactly when the state is not Ok.
        EXPECT_EQ(in.AttachMemFile() == nullptr, c.state != EncFileLoad::Ok) << c.what;
    }
    // A header that declares no payload reads as an empty payload.
    auto empty = good;
    // Declaring zero payload bytes while 48 bytes of body remain is still accepted.
    Put32(empty, 12, 0);
    EncFileLoad e(empty);
    EXPECT_EQ(e.GetState(), EncFileLoad::Ok);
    EXPECT_TRUE(e.Payload().empty());
    EXPECT_EQ(ScrambleContainer({}, 1).size(), 20u);
}
