/*
 * Checks CArchive against hand-written bytes, using three classes. CTestLine holds an int16 count
 * and its CTestLink objects, CTestLink holds one int16, and CTestOld has schema 99 and no fields.
 * The Registered object at namespace scope registers all three during static initialization,
 * before any test reads a class by name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "nd/mfc_archive.h"

// A line with links, and a link: enough to show the tags and the shared index counter.
class CTestLink : public CObject {
    ND_DECLARE_DYNCREATE(CTestLink)
public:
    int16_t value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << value;
        else ar >> value;
    }
};
ND_IMPLEMENT_DYNCREATE(CTestLink, CObject, 100)

class CTestLine : public CObject {
    ND_DECLARE_DYNCREATE(CTestLine)
public:
    std::vector<std::unique_ptr<CTestLink>> links;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << int16_t(links.size());
            for (const auto& l : links) ar.WriteObject(l.get());
        } else {
            int16_t n;
            ar >> n;
            // Raised here because the archive itself cannot know that this count is signed.
            if (n < 0) throw CArchiveException(CArchiveException::generic, "negative count");
            // Two bytes per link, the size of the shortest tag.
            ar.RequireRemaining(uint64_t(n), 2);
            for (int i = 0; i < n; ++i) links.emplace_back(ar.ReadObjectOf<CTestLink>());
        }
    }
};
ND_IMPLEMENT_DYNCREATE(CTestLine, CObject, 100)

class CTestOld : public CObject {
    ND_DECLARE_DYNCREATE(CTestOld)
};
ND_IMPLEMENT_DYNCREATE(CTestOld, CObject, 99)

namespace {

struct Registered {
    Registered() {
        for (auto* c : {RUNTIME_CLASS(CTestLink), RUNTIME_CLASS(CTestLine), RUNTIME_CLASS(CTestOld)})
            RegisterClassRecord(c);
    }
};
const Registered registered;

std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<uint8_t> v;
    for (int x : b) v.push_back(uint8_t(x));
    return v;
}

}  // namespace

TEST(MfcArchive, TagsAndIndicesAreByteExact) {
    CTestLine first, second;
    first.links.push_back(std::make_unique<CTestLink>());
    first.links[0]->value = 7;
    CArchive ar;
    ar.WriteObject(&first);   // class CTestLine 1, the line 2, class CTestLink 3, the link 4
    ar.WriteObject(&second);  // 0x8001: the class of index 1
    ar.WriteObject(nullptr);
    // The first line is FF FF, schema 100, length 9, name, then its count of 1. Its link follows
    // with the new CTestLink class and the value 7. The second line is 01 80, a reference to class
    // index 1, then count 0. A null tag ends the stream.
    const auto expected = Bytes({
        0xFF, 0xFF, 100, 0, 9, 0, 'C', 'T', 'e', 's', 't', 'L', 'i', 'n', 'e', 1, 0,
        0xFF, 0xFF, 100, 0, 9, 0, 'C', 'T', 'e', 's', 't', 'L', 'i', 'n', 'k', 7, 0,
        0x01, 0x80, 0, 0,
        0, 0});
    EXPECT_EQ(ar.Buffer(), expected);

    CArchive in(ar.Buffer());
    std::unique_ptr<CTestLine> a(in.ReadObjectOf<CTestLine>());
    std::unique_ptr<CTestLine> b(in.ReadObjectOf<CTestLine>());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->links.size(), 1u);
    EXPECT_EQ(a->links[0]->value, 7);
    EXPECT_TRUE(b->links.empty());
    // The null tag reads as no object and uses the last bytes.
    EXPECT_EQ(in.ReadObject(nullptr), nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(MfcArchive, BadStreamsFailCleanly) {
    struct Case { const char* what; std::vector<uint8_t> bytes; CArchiveException::Cause cause; };
    // Each case fails at a different check. A schema of 101 is not the 100 that CTestLink has, and
    // a name of 64 exceeds 63. CTestLink is not a CTestLine. Class index 5 was never read, and
    // object index 2 is a back-reference. 0x7FFF is followed by only one byte. A count of 10000
    // needs 20000 bytes where none remain.
    const Case cases[] = {
        {"empty", {}, CArchiveException::endOfFile},
        {"unknown class", Bytes({0xFF, 0xFF, 100, 0, 4, 0, 'C', 'N', 'o', 'x'}), CArchiveException::badClass},
        {"wrong schema", Bytes({0xFF, 0xFF, 101, 0, 9, 0, 'C', 'T', 'e', 's', 't', 'L', 'i', 'n', 'k', 0, 0}),
         CArchiveException::badSchema},
        {"name of 64", [] { auto v = Bytes({0xFF, 0xFF, 100, 0, 64, 0}); v.resize(6 + 64, 'A'); return v; }(),
         CArchiveException::badClass},
        {"name cut short", Bytes({0xFF, 0xFF, 100, 0, 9, 0, 'C', 'T'}), CArchiveException::endOfFile},
        {"wrong kind", Bytes({0xFF, 0xFF, 100, 0, 9, 0, 'C', 'T', 'e', 's', 't', 'L', 'i', 'n', 'k', 0, 0}),
         CArchiveException::badClass},
        {"reference to no class", Bytes({0x05, 0x80}), CArchiveException::badIndex},
        {"object back-reference", Bytes({0x02, 0x00}), CArchiveException::badIndex},
        {"big tag cut short", Bytes({0xFF, 0x7F, 1}), CArchiveException::endOfFile},
        {"count past the end", Bytes({0xFF, 0xFF, 100, 0, 9, 0, 'C', 'T', 'e', 's', 't', 'L', 'i', 'n', 'e', 0x10, 0x27}),
         CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        CArchive in(c.bytes);
        try {
            std::unique_ptr<CObject> obj(in.ReadObject(RUNTIME_CLASS(CTestLine)));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what << ": " << e.what();
        }
    }
}

TEST(MfcArchive, StringForms) {
    // 300 units need the word form of the length.
    const nd::UString longText(300, u'文');
    CArchive ar;
    ar.WriteCString(u"宋体");
    ar.WriteCString(longText);
    ar.WriteShortString(u"ab");
    ar.WriteExprString(u"x+1");
    ar.WriteFixedText(u"画面一", 21);
    ar.WriteFixedText(nd::UString(30, u'x'), 21);
    const auto& b = ar.Buffer();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), Bytes({0xFF, 0xFE, 0xFF, 2}));
    // The first string takes 8 bytes, the marker, a length byte of 2 and two units, so the second
    // starts at offset 8.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 14), Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
    CArchive in(ar.Buffer());
    EXPECT_EQ(in.ReadCString(), u"宋体");
    EXPECT_EQ(in.ReadCString(), longText);
    EXPECT_EQ(in.ReadShortString(), u"ab");
    EXPECT_EQ(in.ReadExprString(), u"x+1");
    EXPECT_EQ(in.ReadFixedText(21), u"画面一");
    // The 30 units were cut to 20, leaving room for the terminator.
    EXPECT_EQ(in.ReadFixedText(21), nd::UString(20, u'x'));
    EXPECT_EQ(in.Remaining(), 0u);
    // A narrow string of a non-Unicode writer is in the ANSI code page.
    const auto narrow = Bytes({4, 0xCB, 0xCE, 0xCC, 0xE5});
    CArchive n(narrow);
    EXPECT_EQ(n.ReadCString(), u"宋体");
    // Read as an int32, this is 0x40000000 units, with no bytes left.
    const auto lying = Bytes({0, 0, 0, 0x40});  // an expression length far past the end
    CArchive l(lying);
    EXPECT_THROW(l.ReadExprString(), CArchiveException);
}

// A reader given a class table creates only the table's classes, by their exact names.
TEST(MfcArchive, ClassTableReplacesTheClassList) {
    CTestLink link;
    CArchive out;
    out.WriteObject(&link);
    const auto bytes = out.TakeBuffer();
    {
        const CRuntimeClass* const only[] = {RUNTIME_CLASS(CTestLine)};
        CArchive in(bytes);
        in.SetClassTable(only);
        // Fails with badClass even though CTestLink is registered, because only the table is
        // searched.
        EXPECT_THROW(in.ReadObject(nullptr), CArchiveException);  // registered, but not in the table
    }
    {
        const CRuntimeClass* const table[] = {RUNTIME_CLASS(CTestLink)};
        CArchive in(bytes);
        in.SetClassTable(table);
        std::unique_ptr<CObject> o(in.ReadObject(nullptr));
        EXPECT_EQ(o->GetRuntimeClass(), RUNTIME_CLASS(CTestLink));
    }
}
