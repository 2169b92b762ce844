// Damaged and crafted binary archives are refused cleanly, never read out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

#include "nd/CNdObjArBin.h"
#include "nd/bytes.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

using namespace nd;

namespace {

// Root with one child "Pen" holding an integer and a text.
std::vector<uint8_t> ValidFile() {
    CNdObjArBin a;
    a.Open(u"unused", true);
    a.EnterNode(u"Pen");
    a.WriteInt(u"Width", 1);
    a.WriteString(u"Name", u"ab");
    a.LeaveNode();
    return a.BuildFile();
}

// Payload offsets of the two blocks in ValidFile().
constexpr size_t kRoot = 16 + 12;
constexpr size_t kPen = kRoot + 56;

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }
void FixLength(std::vector<uint8_t>& f) { Put32(f, 4, uint32_t(f.size())); }

struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

}  // namespace

TEST(BinaryCorruption, EveryDamageIsRefused) {
    const Damage cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"header only", [](auto& f) { f.resize(16); Put32(f, 4, 16); }},
        {"wrong magic", [](auto& f) { f[0] = 0; }},
        {"length one more than the file", [](auto& f) { Put32(f, 4, uint32_t(f.size() + 1)); }},
        {"length one less than the file", [](auto& f) { Put32(f, 4, uint32_t(f.size() - 1)); }},
        {"truncated in the table", [](auto& f) { f.resize(22); FixLength(f); }},
        {"truncated in a block", [](auto& f) { f.resize(f.size() - 9); FixLength(f); }},
        {"node count zero", [](auto& f) { Put32(f, 16, 0); }},
        {"node count huge", [](auto& f) { Put32(f, 16, 0x40000000); }},
        {"offset past the end", [](auto& f) { Put32(f, 24, 0xFFFFFF00); }},
        {"offset into the table", [](auto& f) { Put32(f, 24, 4); }},
        {"block length past the end", [](auto& f) { Put32(f, kPen, 0x1000); }},
        {"block length too small", [](auto& f) { Put32(f, kPen, 8); }},
        {"own id differs", [](auto& f) { Put32(f, kPen + 8, 1); }},
        {"root with a parent", [](auto& f) { Put32(f, kRoot + 4, 2); }},
        {"parent out of range", [](auto& f) { Put32(f, kPen + 4, 7); }},
        {"parent is itself", [](auto& f) { Put32(f, kPen + 4, 2); }},
        {"child id out of range", [](auto& f) { Put32(f, kRoot + 24, 9); }},
        {"child is the root", [](auto& f) { Put32(f, kRoot + 24, 1); }},
        {"child count too big for the block", [](auto& f) { Put32(f, kRoot + 12, 1000); }},
        {"value count too big for the block", [](auto& f) { Put32(f, kPen + 16, 0x20000000); }},
        {"name length past the block", [](auto& f) { Put32(f, kPen + 20, 500); }},
        {"name not terminated", [](auto& f) { Put32(f, kPen + 20, 2); }},
        {"key offset past the block", [](auto& f) { Put32(f, kPen + 24, 0x7FFFFFF0); }},
        {"text value past the block", [](auto& f) { Put32(f, kPen + 24 + 12 + 4, 0xFFFFFFF0); }},
        {"integer value at the block end", [](auto& f) { Put32(f, kPen + 24 + 4, LoadU32(f.data() + kPen) - 2); }},
        {"key not terminated", [](auto& f) {
             // fill the rest of the Pen block with 'x' from the first key on
             const uint32_t blen = LoadU32(f.data() + kPen);
             for (size_t p = kPen + LoadU32(f.data() + kPen + 24); p + 1 < kPen + blen; p += 2) { f[p] = 'x'; f[p + 1] = 0; }
         }},
        {"last text not terminated, the texts before it are", [](auto& f) {
             const uint32_t blen = LoadU32(f.data() + kPen);
             for (size_t p = kPen + LoadU32(f.data() + kPen + 24 + 12 + 4); p + 1 < kPen + blen; p += 2) { f[p] = 'x'; f[p + 1] = 0; }
         }},
        {"second key at an odd offset, NUL units only at the even ones", [](auto& f) {
             // 00 00 'x' 'x' repeated: every unit at an even offset from here on is NUL or
             // "xx", every unit at an odd one is half of each and never NUL. The first key,
             // at an even offset, is checked before it.
             const uint32_t blen = LoadU32(f.data() + kPen);
             const uint32_t key = LoadU32(f.data() + kPen + 24 + 12);
             for (size_t p = kPen + key; p < kPen + blen; ++p) f[p] = (p - kPen - key) % 4 < 2 ? 0 : 'x';
             Put32(f, kPen + 24 + 12, key + 1);
         }},
    };
    for (const auto& c : cases) {
        auto f = ValidFile();
        c.apply(f);
        CNdObjArBin r;
        EXPECT_FALSE(r.OpenBuffer(f)) << c.what;
        EXPECT_FALSE(r.LastError().empty()) << c.what;
        // A refused archive holds nothing and every call on it is harmless.
        EXPECT_EQ(r.ReadInt(u"Width", 3), 3) << c.what;
        EXPECT_FALSE(r.EnterNode(u"Pen")) << c.what;
        EXPECT_TRUE(r.LeaveNode()) << c.what;
    }
}

TEST(BinaryCorruption, IdCyclesAreRefused) {
    // Three nodes: root -> A -> B; then make A's parent B (a cycle A <-> B, unreachable from the root).
    CNdObjArBin a;
    a.Open(u"unused", true);
    a.EnterNode(u"A");
    a.EnterNode(u"B");
    a.LeaveNode();
    a.LeaveNode();
    auto f = a.BuildFile();
    const uint32_t offA = LoadU32(f.data() + 16 + 8);
    Put32(f, 16 + offA + 4, 3);
    CNdObjArBin r;
    EXPECT_FALSE(r.OpenBuffer(f));
    EXPECT_NE(r.LastError().find("parent"), std::string::npos) << r.LastError();
}

TEST(BinaryCorruption, OpenReportsTheFileError) {
    const nd::test::TempDir dir("nd_bad");
    const std::string tmpl = dir.Write("bad.bin", "0123456789abcdef");  // exactly 16 bytes
    std::vector<UString> shown;
    auto old = SetReportSink([&](ReportKind k, const UString& t) {
        EXPECT_EQ(k, ReportKind::Error);
        shown.push_back(t);
    });
    CNdObjArBin r;
    EXPECT_FALSE(r.Open(FromUtf8(tmpl), false));
    EXPECT_FALSE(r.Open(u"/tmp/nd_no_such_archive.bin", false));
    SetReportSink(old);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"文件错误:[" + FromUtf8(tmpl) + u"]");
    EXPECT_EQ(shown[1], u"文件错误:[/tmp/nd_no_such_archive.bin]");
}

TEST(BinaryCorruption, ChildrenListedByAnotherNodeAreRefused) {
    // root(1) -> A(2) -> C(3), root -> B(4): the parent links alone still reach the root,
    // only the child tables disagree with them.
    CNdObjArBin a;
    a.Open(u"unused", true);
    a.EnterNode(u"A");
    a.EnterNode(u"C");
    a.LeaveNode();
    a.LeaveNode();
    a.EnterNode(u"B");
    a.LeaveNode();
    const auto valid = a.BuildFile();
    auto block = [](const std::vector<uint8_t>& f, uint32_t id) { return 16 + LoadU32(f.data() + 16 + 4 * id); };
    const Damage cases[] = {
        {"listed by A, names B", [&](auto& f) { Put32(f, block(f, 3) + 4, 4); }},
        {"listed by A and by the root", [&](auto& f) { Put32(f, block(f, 1) + 24 + 4, 3); }},
    };
    for (const auto& c : cases) {
        auto f = valid;
        c.apply(f);
        CNdObjArBin r;
        EXPECT_FALSE(r.OpenBuffer(f)) << c.what;
        EXPECT_NE(r.LastError().find("parent"), std::string::npos) << c.what << ": " << r.LastError();
    }
    CNdObjArBin r;
    EXPECT_TRUE(r.OpenBuffer(valid)) << r.LastError();
}
