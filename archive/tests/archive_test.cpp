// Behaviour shared by both encodings, run against each through one factory.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "nd/numtext.h"

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/test/tempdir.h"

using namespace nd;

// Stores two values as Width and Text and reads them back with the same defaults as its
// initialisers, so a missing attribute leaves the object looking untouched.
class CTestShape : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CTestShape)
public:
    int width = 1;
    UString text = u"none";
    void LoadStore(CNdObjAr& ar) override {
        if (ar.IsStoring()) {
            ar.WriteInt(u"Width", width);
            ar.WriteString(u"Text", text);
        } else {
            width = ar.ReadInt(u"Width", 1);
            text = ar.ReadString(u"Text", u"none");
        }
    }
};
ND_IMPLEMENT_DYNCREATE(CTestShape, CObject, 100)

class CTestCircle : public CTestShape {
    ND_DECLARE_DYNCREATE(CTestCircle)
};
ND_IMPLEMENT_DYNCREATE(CTestCircle, CTestShape, 100)

// Registered but not a load/store class.
class CTestPlain : public CObject {
    ND_DECLARE_DYNCREATE(CTestPlain)
};
ND_IMPLEMENT_DYNCREATE(CTestPlain, CObject, 100)

// Registered without a creation function.
class CTestAbstract : public CTestShape {
    ND_DECLARE_DYNAMIC(CTestAbstract)
};
ND_IMPLEMENT_DYNAMIC(CTestAbstract, CTestShape, 100)

namespace {

// typed is true for the binary encoding, which keeps whether a value was written as an integer, a
// real or text; XML keeps only text, so string reads of numbers differ.
struct Encoding {
    const char* name;
    std::function<std::unique_ptr<CNdObjAr>()> make;
    bool typed;  // keeps the kind of a value
};

// Writes through `write`, then reopens the same file for reading.
class ArchiveTest : public ::testing::TestWithParam<Encoding> {
protected:
    // Registers the four test classes once for the suite, before any case looks one up by name.
    static void SetUpTestSuite() {
        for (auto* c : {RUNTIME_CLASS(CTestShape), RUNTIME_CLASS(CTestCircle), RUNTIME_CLASS(CTestPlain),
                        RUNTIME_CLASS(CTestAbstract)})
            RegisterClassRecord(c);
    }
    // Each encoding writes its own file in the fixture's temporary directory, named after the
    // encoding.
    void SetUp() override { path_ = dir_.File(std::string(GetParam().name) + ".dat"); }
    nd::test::TempDir dir_{"nd_archive"};

    // The writer is closed before the reader opens, since the XML encoding saves its document in
    // Close; the returned reader's cursor sits at the root.
    std::unique_ptr<CNdObjAr> RoundTrip(const std::function<void(CNdObjAr&)>& write) {
        auto w = GetParam().make();
        EXPECT_TRUE(w->Open(FromUtf8(path_), true));
        write(*w);
        EXPECT_TRUE(w->Close());
        auto r = GetParam().make();
        EXPECT_TRUE(r->Open(FromUtf8(path_), false));
        return r;
    }
    std::string path_;
};

TEST_P(ArchiveTest, TypedReadsTable) {
    auto r = RoundTrip([](CNdObjAr& a) {
        a.EnterNode(u"N");
        a.WriteInt(u"I", 7);
        a.WriteInt(u"Neg", -5);
        a.WriteFloat(u"F", 2.5);
        a.WriteString(u"S", u"12");
        a.WriteString(u"Bad", u"12abc");
        a.WriteString(u"Real", u"1.5E-7");
        a.WriteString(u"Empty", u"");
        a.LeaveNode();
    });
    ASSERT_TRUE(r->EnterNode(u"N"));
    const bool typed = GetParam().typed;
    // written as integer, real or text x read as integer, real or text
    EXPECT_EQ(r->ReadInt(u"I", 99), 7);
    EXPECT_EQ(r->ReadFloat(u"I", 99), 7.0);
    // The binary encoding answers a text read of an integer with the default, while XML stored "7"
    // as text and returns it.
    EXPECT_EQ(r->ReadString(u"I", u"d"), typed ? u"d" : u"7");
    EXPECT_EQ(r->ReadInt(u"Neg", 0), -5);
    EXPECT_EQ(r->ReadString(u"Neg", u"d"), typed ? u"d" : u"-5");
    // 2.5 fails integer parsing in both encodings, so the default comes back rather than a
    // truncated 2.
    EXPECT_EQ(r->ReadInt(u"F", 99), 99);
    EXPECT_EQ(r->ReadFloat(u"F", 0), 2.5);
    EXPECT_EQ(r->ReadString(u"F", u"d"), typed ? u"d" : u"2.5");
    EXPECT_EQ(r->ReadInt(u"S", 0), 12);
    EXPECT_EQ(r->ReadFloat(u"S", 0), 12.0);
    EXPECT_EQ(r->ReadString(u"S", u"d"), u"12");
    EXPECT_EQ(r->ReadInt(u"Bad", 5), 5);
    EXPECT_EQ(r->ReadFloat(u"Bad", 0.5), 0.5);
    EXPECT_EQ(r->ReadFloat(u"Real", 0), 1.5e-7);
    EXPECT_EQ(r->ReadString(u"Empty", u"d"), u"");
    // Width was never written under N, so both reads fall back to their defaults.
    EXPECT_EQ(r->ReadInt(u"Width", 5), 5);
    EXPECT_EQ(r->ReadString(u"Width", u"dflt"), u"dflt");
    // ReadStringAlloc gives nullptr both for an empty value and for a missing key.
    EXPECT_EQ(r->ReadStringAlloc(u"Empty"), nullptr);
    EXPECT_EQ(r->ReadStringAlloc(u"Missing"), nullptr);
    auto alloc = r->ReadStringAlloc(u"S");
    ASSERT_NE(alloc, nullptr);
    EXPECT_EQ(UString(alloc.get()), u"12");
    EXPECT_EQ(r->ReadCString(u"S", CString(u"x")), CString(u"12"));
}

TEST_P(ArchiveTest, RealsKeepFifteenDigitsAndIntegersTheirRange) {
    const double reals[] = {0.1, -1.0 / 3, 1e-300, 6.02214076e23, 123456789.123456};
    auto r = RoundTrip([&](CNdObjAr& a) {
        for (size_t i = 0; i < std::size(reals); ++i) a.WriteFloat(u"R" + IntToText(int(i)), reals[i]);
        a.WriteInt(u"Min", INT32_MIN);
        a.WriteInt(u"Max", INT32_MAX);
    });
    for (size_t i = 0; i < std::size(reals); ++i) {
        const double v = r->ReadFloat(u"R" + IntToText(int(i)), 0);
        // The tolerance is 1e-14 of each value, matching the fifteen digits in the test name;
        // 1e-300 checks that tiny exponents survive.
        EXPECT_NEAR(v, reals[i], std::fabs(reals[i]) * 1e-14);
    }
    EXPECT_EQ(r->ReadInt(u"Min", 0), INT32_MIN);
    EXPECT_EQ(r->ReadInt(u"Max", 0), INT32_MAX);
}

// Line breaks, tabs, quotes and XML markup characters in a string must read back unchanged in both
// encodings.
TEST_P(ArchiveTest, TextsSurviveAsWritten) {
    const UString multi = u"第一行\r\n第二行\tx \"q\" <&> '";
    auto r = RoundTrip([&](CNdObjAr& a) {
        a.WriteString(u"M", multi);
        a.WriteString(u"LF", u"a\nb");
        a.WriteWString(u"Null", nullptr);
        a.WriteCString(u"C", CString(u"宋体"));
    });
    EXPECT_EQ(r->ReadString(u"M", u""), multi);
    // LF alone reads back as CR LF in XML, where line ends are not kept as written.
    EXPECT_EQ(r->ReadString(u"LF", u""), GetParam().typed ? u"a\nb" : u"a\r\nb");
    // A null WString is stored as an empty string, not left absent, so the default d is not
    // returned.
    EXPECT_EQ(r->ReadString(u"Null", u"d"), u"");
    EXPECT_EQ(r->ReadString(u"C", u""), u"宋体");
    char16_t buf[8];
    // A buffer of 8 units takes the first 7 characters and a terminating NUL.
    r->ReadString(u"M", buf, 8, u"");
    EXPECT_EQ(UString(buf), multi.substr(0, 7));
}

TEST_P(ArchiveTest, NodesNavigateAndMissingChildrenGiveDefaults) {
    auto r = RoundTrip([](CNdObjAr& a) {
        a.EnterNode(u"A");
        a.WriteInt(u"v", 1);
        a.EnterNode(u"B");
        a.WriteInt(u"v", 2);
        a.LeaveNode();
        a.LeaveNode();
        a.EnterNode(u"A");  // a second child of the same name is never reached by name
        a.WriteInt(u"v", 3);
        a.LeaveNode();
        EXPECT_TRUE(a.HasNode(u"A"));
        EXPECT_FALSE(a.HasNode(u"Z"));
    });
    EXPECT_TRUE(r->HasNode(u"A"));
    EXPECT_FALSE(r->HasNode(u"a"));  // names are case-sensitive
    ASSERT_TRUE(r->EnterNode(u"A"));
    EXPECT_EQ(r->ReadInt(u"v", 0), 1);
    // A missing child: false, an empty node, and the paired LeaveNode restores the cursor.
    EXPECT_FALSE(r->EnterNode(u"Missing"));
    EXPECT_EQ(r->ReadInt(u"v", 42), 42);
    EXPECT_FALSE(r->HasNode(u"B"));
    EXPECT_FALSE(r->EnterNode(u"B"));  // nested below the missing one
    // These two LeaveNode calls pair with the two failed EnterNode calls and leave the cursor on
    // A, as the next read of v = 1 shows.
    EXPECT_TRUE(r->LeaveNode());
    EXPECT_TRUE(r->LeaveNode());
    EXPECT_EQ(r->ReadInt(u"v", 0), 1);
    ASSERT_TRUE(r->EnterNode(u"B"));
    EXPECT_EQ(r->ReadInt(u"v", 0), 2);
    EXPECT_TRUE(r->LeaveNode());
    EXPECT_TRUE(r->LeaveNode());
    EXPECT_FALSE(r->LeaveNode());  // the root has no parent
    // After leaving the first A, entering by name must land on the first A again, not on the
    // second A that follows it.
    ASSERT_TRUE(r->EnterNode(u"A"));
    EXPECT_EQ(r->ReadInt(u"v", 0), 1);
}

TEST_P(ArchiveTest, ManyChildrenStillReachTheFirstOfEachName) {
    auto r = RoundTrip([](CNdObjAr& a) {
        for (int i = 0; i < 200; ++i) {
            a.EnterNode(u"Item" + IntToText(i % 100));  // each name twice
            a.WriteInt(u"v", i);
            a.LeaveNode();
        }
    });
    // Item99 lies past the first 16 children, so the XML reader moves from its linear scan to a
    // name index. Entering 57 twice re-enters a node through that index.
    for (int i : {99, 0, 57, 57, 1}) {
        ASSERT_TRUE(r->EnterNode(u"Item" + IntToText(i)));
        EXPECT_EQ(r->ReadInt(u"v", -1), i);
        r->LeaveNode();
    }
    EXPECT_TRUE(r->HasNode(u"Item42"));
    // Item100 is never written: HasNode is false, and the failed EnterNode still needs its
    // LeaveNode.
    EXPECT_FALSE(r->HasNode(u"Item100"));
    EXPECT_FALSE(r->EnterNode(u"Item100"));
    r->LeaveNode();
    EXPECT_TRUE(r->EnterNode(u"Item3"));
    r->LeaveNode();
    // In the order written, as a loader walks them: the second half repeats the names
    // of the first, and the first of each name is still the one entered.
    for (int i = 0; i < 200; ++i) {
        const UString name = u"Item" + IntToText(i % 100);
        ASSERT_TRUE(r->HasNode(name));
        ASSERT_TRUE(r->EnterNode(name));
        // At i = 100 the XML reader's expected next child is the second Item0, which is shadowed,
        // so the index sends it back to position 0. From there each expected next child is again
        // the first of its name.
        EXPECT_EQ(r->ReadInt(u"v", -1), i % 100) << i;
        r->LeaveNode();
    }
}

TEST_P(ArchiveTest, ObjectsByClassName) {
    auto r = RoundTrip([](CNdObjAr& a) {
        CTestCircle c;
        c.width = 9;
        c.text = u"圆";
        a.StoreObject(u"Obj", &c);
        a.EnterNode(u"Unknown");
        a.WriteClassName(u"CNoSuchClass");
        a.LeaveNode();
        a.EnterNode(u"Plain");
        a.WriteClassName(u"CTestPlain");
        a.LeaveNode();
        a.EnterNode(u"Abstract");
        a.WriteClassName(u"CTestAbstract");
        a.LeaveNode();
        a.EnterNode(u"NoClass");
        a.WriteInt(u"Width", 3);
        a.LeaveNode();
        CTestShape member;
        member.width = 4;
        a.LoadStoreChild(u"Member", member);
        a.WriteInt(u"After", 1);
    });
    // LoadObject rebuilds the stored CTestCircle, not its base, with both fields.
    std::unique_ptr<CNdLoadStoreAble> obj(r->LoadObject(u"Obj"));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRuntimeClass(), RUNTIME_CLASS(CTestCircle));
    EXPECT_EQ(static_cast<CTestShape*>(obj.get())->width, 9);
    EXPECT_EQ(static_cast<CTestShape*>(obj.get())->text, u"圆");
    // With an expected base, only that kind is created.
    std::unique_ptr<CNdLoadStoreAble> typedObj(r->LoadObject(u"Obj", RUNTIME_CLASS(CTestShape)));
    EXPECT_NE(typedObj, nullptr);
    // CTestCircle does not derive from CTestAbstract, so the expected-base check refuses it.
    EXPECT_EQ(r->LoadObject(u"Obj", RUNTIME_CLASS(CTestAbstract)), nullptr);
    // None, with the cursor where it was, for every kind of class that cannot be loaded.
    for (const char16_t* node : {u"Unknown", u"Plain", u"Abstract", u"Absent"}) {
        EXPECT_EQ(r->LoadObject(node), nullptr) << ToUtf8(node);
        // Reading After at the root after each attempt shows that no failed load leaves the cursor
        // inside a child.
        EXPECT_EQ(r->ReadInt(u"After", 0), 1) << ToUtf8(node);
    }
    // A node with no class name at all is an error rather than a null result, and the read below
    // checks that the cursor is still restored.
    try {
        r->LoadObject(u"NoClass");
        ADD_FAILURE() << "no error for a node without a class name";
    } catch (const ArchiveError& e) {
        EXPECT_STREQ(e.what(), "ClassNameNotFind!");
    }
    EXPECT_EQ(r->ReadInt(u"After", 0), 1);
    CTestShape member;
    r->LoadStoreChild(u"Member", member);
    EXPECT_EQ(member.width, 4);
    CTestShape untouched;
    untouched.width = 11;
    // A missing child leaves the object's fields as they were.
    r->LoadStoreChild(u"NoSuchMember", untouched);
    EXPECT_EQ(untouched.width, 11);
    EXPECT_EQ(r->ReadInt(u"After", 0), 1);
}

// Each case runs once per encoding, named bin and xml in the test output.
INSTANTIATE_TEST_SUITE_P(Encodings, ArchiveTest,
                         ::testing::Values(Encoding{"bin", [] { return std::make_unique<CNdObjArBin>(); }, true},
                                           Encoding{"xml", [] { return std::make_unique<CNdObjArXML>(); }, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyTextToBuffer, FillsAndTerminates) {
    char16_t buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // Ten units into 8: seven are copied and the last slot becomes NUL.
    CopyTextToBuffer(buf, u"0123456789", 8);
    EXPECT_EQ(UString(buf, 8), UString(u"0123456\0", 8));
    std::fill(std::begin(buf), std::end(buf), u'#');
    // A short text is followed by NULs to the end of the buffer, not by a single terminator.
    CopyTextToBuffer(buf, u"ab", 8);
    EXPECT_EQ(UString(buf, 8), UString(u"ab\0\0\0\0\0\0", 8));
    CopyTextToBuffer(buf, u"ab", 1);
    EXPECT_EQ(buf[0], 0);
    CopyTextToBuffer(buf, u"ab", 0);  // nothing to write into
}

}  // namespace
