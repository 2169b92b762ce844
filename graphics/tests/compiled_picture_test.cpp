// Compiled pictures: every class read back as written, the whole file through the
// container, the writer's refusal of what its fields cannot carry, bad streams
// refused cleanly, and the reader's classification of links.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniDiscOut.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniPipe.h"
#include "nd/CAniRotate.h"
#include "nd/CAniSize.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledLinks.h"
#include "nd/CompiledPicture.h"
#include "nd/CompiledRecord.h"
#include "nd/ScrambledDataFile.h"
#include "nd/test/tempdir.h"

namespace {

using ndtest::Dump;
using ndtest::Expect;
using ndtest::Stored;

// Allocates a link of class T with its expression already set and returns the raw pointer; the
// caller takes ownership, either through a unique_ptr or by handing the link to SetLink.
template <class T>
T* Linked(const char16_t* exp) {
    auto* l = new T;
    l->Exp = exp;
    return l;
}

// Every link class with its compiled fields away from their defaults.
struct LinkSample {
    // Must equal the runtime class name read back, and also names the parameterised test instance.
    const char* name;
    // Builds a fresh heap link on every call, so each test run owns its own object.
    std::function<CNdLink*()> make;
};

// Edge values sit at the ends of what the compiled fields take: 32767 for the blink interval and
// the rotation centre, where the limit cases below refuse 32768 and -40000.
const LinkSample kLinks[] = {
    {"CNdLink", [] { return Linked<CNdLink>(u"a+b"); }},
    {"CAniFill", [] {
         auto* l = Linked<CAniFill>(u"Level");
         // A negative minimum and a direction other than zero, so sign and direction both have to
         // survive the round trip.
         l->minVal = -5.5; l->maxVal = 250; l->minPer = 10; l->maxPer = 90; l->Dir = 4;
         l->Brush = CNdBrush(0x00FF00, BS_Hatched, 2);
         // Set after the brush is assigned, so the gradient fields are also away from their
         // defaults.
         l->Brush.SetGradient(3, 1, 2);
         return l;
     }},
    {"CAniPen", [] {
         auto* l = Linked<CAniPen>(u"P");
         l->Entries.push_back({CNdPen(PS_Dash, 2, 0x123), 55.5});
         // A second entry with a null pen and a negative value checks the table count and signed
         // values.
         l->Entries.push_back({CNdPen(PS_Null, 7, 0x456), -1});
         return l;
     }},
    {"CAniBrush", [] {
         auto* l = Linked<CAniBrush>(u"B");
         CNdBrush b(0x321, BS_Hatched, 4);
         b.SetGradient(2, 0x10, 0x20);
         l->Entries.push_back({b, 3.25});
         return l;
     }},
    {"CAniVShift", [] {
         auto* l = Linked<CAniVShift>(u"Y");
         l->SetValueRange(1, 2); l->SetPositions(-30, 300);
         return l;
     }},
    {"CAniHShift", [] {
         auto* l = Linked<CAniHShift>(u"X");
         l->SetValueRange(-1, 1e6); l->SetPositions(5, -5);
         return l;
     }},
    {"CAniHide", [] { auto* l = Linked<CAniHide>(u"H"); l->ShowTrue = 0; return l; }},
    {"CAniEnable", [] { auto* l = Linked<CAniEnable>(u"E"); l->EnableTrue = 0; return l; }},
    {"CAniBlink", [] { auto* l = Linked<CAniBlink>(u"B"); l->Interval = 32767; return l; }},
    {"CAniSize", [] {
         auto* l = Linked<CAniSize>(u"S");
         l->Dir = 7; l->minVal = 1; l->maxVal = 2; l->minPer = 20; l->maxPer = 200;
         return l;
     }},
    {"CAniRotate", [] {
         auto* l = Linked<CAniRotate>(u"R");
         l->SetValueRange(-10, 10); l->SetAngles(-90, 720); l->SetCenter(-4, 32767);
         return l;
     }},
    {"CAniNumOut", [] { auto* l = Linked<CAniNumOut>(u"N"); l->SetFormat(8, 3, true); return l; }},
    {"CAniTextOut", [] { return Linked<CAniTextOut>(u"T"); }},
    {"CAniPipe", [] { return Linked<CAniPipe>(u"F"); }},
    {"CAniDiscOut", [] { auto* l = Linked<CAniDiscOut>(u"D"); l->ON_SID = 7; l->OFF_SID = 0xFFFFFF; return l; }},
    {"CAniMultiTextOut", [] {
         auto* l = Linked<CAniMultiTextOut>(u"M");
         TextContext e;
         // A height of -70000 does not fit in 16 bits, so this round trip only passes if the font
         // height field holds wider values.
         e.Font.Style = FS_Underline; e.Font.Height = -70000; e.Font.Width = 3; e.Font.Weight = 900;
         e.Font.Charset = 0; e.Font.SetFace(u"Courier");
         e.Color = 0x0A0B0C; e.Align = 2; e.Value = 4.5; e.SID = 99;
         l->Entries.push_back(e);
         l->Entries.push_back(TextContext{});
         // A default entry with a non-ASCII face name checks that UTF-16 text survives.
         l->Entries.back().Font.SetFace(u"宋体");
         return l;
     }},
    {"CAniMultiGraphicOut", [] {
         auto* l = Linked<CAniMultiGraphicOut>(u"G");
         l->Entries.push_back({1.5, 12});
         l->Entries.push_back({-2, -1});
         return l;
     }},
    {"CNdEvent", [] {
         auto* l = Linked<CNdEvent>(u"V");
         // The control flag and the key are combined and then cast to int16_t, which is the width
         // the hot key is set as.
         l->Group = -3; l->SID = 0xABCDEF; l->HotKey = int16_t(HK_Ctrl | 'A');
         return l;
     }},
    {"CEvtNum", [] { auto* l = Linked<CEvtNum>(u"Level"); l->minVal = -1e9; l->maxVal = 0.125; return l; }},
    {"CEvtText", [] { auto* l = Linked<CEvtText>(u"Txt"); l->isPass = 1; return l; }},
    {"CEvtDisc", [] { auto* l = Linked<CEvtDisc>(u"Sw"); l->ON_SID = 1; l->OFF_SID = 2; return l; }},
    {"CEvtBtn", [] {
         auto* l = Linked<CEvtBtn>(u"Up");
         // The down and press sub-expressions and a negative interval all have to be carried along
         // with the main expression.
         l->Down.Exp = u"Dn"; l->Press.Exp = u"Pr"; l->Interval = -5; l->Group = 4;
         return l;
     }},
    {"CEvtShift", [] { auto* l = Linked<CEvtShift>(u"Sh"); l->IsContinue = 0; return l; }},
};

class CompiledLinkRoundTrip : public ::testing::TestWithParam<LinkSample> {
protected:
    // Registers the classes once per suite so that ReadObjectOf can create each one from the class
    // name in the stream.
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

// The compiled form carries every field of these samples, so the read link stores
// the same keys as the written one, and writes the same bytes again.
TEST_P(CompiledLinkRoundTrip, ReadsBackAsWritten) {
    std::unique_ptr<CNdLink> link(GetParam().make());
    // Stored runs the writer into a fresh storing archive and returns its buffer.
    const std::vector<uint8_t> bytes = Stored([&](CArchive& ar) { ar.WriteObject(link.get()); });
    CArchive in(bytes);
    std::unique_ptr<CNdLink> read(in.ReadObjectOf<CNdLink>());
    ASSERT_TRUE(read);
    // No bytes left over proves that the reader took exactly what the writer produced.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_STREQ(read->GetRuntimeClass()->m_lpszClassName, GetParam().name);
    EXPECT_EQ(Dump(*read), Dump(*link));
    // Writing the read link again must give identical bytes, which also catches a field that was
    // read but then defaulted differently.
    EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteObject(read.get()); }), bytes);
}

// The parameter's class name is used as the instance name, so a failure reports which class broke.
INSTANTIATE_TEST_SUITE_P(Links, CompiledLinkRoundTrip, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a 30 by 38 control at the given left edge with a gradient brush, a name and three links
// (one input, one hide and one multi-text output); the caller owns it.
CNdControl* FullControl(double left, const char16_t* name) {
    auto* c = new CNdControl(left, 2, left + 30, 40);
    c->SetName(name);
    c->Pen = CNdPen(PS_DashDot, 3, 0x01000004);
    c->Brush = CNdBrush(0x112233, BS_Hatched, 5);
    c->Brush.SetGradient(6, 0x445566, 0x778899);
    c->SetLink(Linked<CEvtNum>(u"Level"));
    c->SetLink(Linked<CAniHide>(u"Alarm"));
    c->SetLink(Linked<CAniMultiTextOut>(u"State"));
    return c;
}

// Stores the document under a "Pic" node in an XML archive, so two documents can be compared as
// text.
std::string DocDump(CNdPicDoc& d) {
    return ndtest::WriteArchive(ndtest::Enc::Xml, [&](nd::CNdObjAr& a) {
        a.EnterNode(u"Pic");
        d.LoadStore(a);
        a.LeaveNode();
    });
}

// A non-ASCII title, a negative page edge, a nested group holding a full control and a plain one,
// and a control at ±32767, which is the widest extent the writer accepts.
void FillDocument(CNdPicDoc& doc) {
    doc.SetInfo(u"主画面", u"注释", nd::NdRect{-5, 0, 1024, 768});
    doc.Prop.Style = PIC_Overlay;
    doc.Prop.BkColor = 0x00C0C0C0;
    doc.Prop.hasTitle = 1;
    doc.Prop.BorderWidth = 3;
    doc.Prop.BdFromColor = 1;
    doc.Prop.BdToColor = 2;
    doc.Prop.TitleSID = 17;
    doc.Interval = 250;
    doc.SOpen.Exp = u"Open()";
    doc.SCycle.Exp = u"Cycle()";
    doc.SClose.Exp = u"Close()";
    doc.Picture.SetRect(0, 0, 1024, 768);
    doc.Picture.AppendObject(FullControl(1, u"泵1"));
    auto* group = new CNdPicture;
    group->SetRect(100, 100, 200, 200);
    group->AppendObject(FullControl(110, u"阀"));
    group->AppendObject(new CNdControl(120, 130, 140, 150));
    doc.Picture.AppendObject(group);
    doc.Picture.AppendObject(new CNdControl(-32767, -32767, 32767, 32767));
}

class CompiledPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    nd::UString PathOf(const char* name) const { return tmp_.UFile(name); }
    // Declared before dir_ because members are initialised in declaration order, and dir_ reads
    // the temporary directory's path.
    nd::test::TempDir tmp_{"nd_compiled"};
    std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(CompiledPictureTest, DocumentRoundTripsThroughTheFile) {
    CNdPicDoc doc;
    FillDocument(doc);
    const nd::UString path = PathOf("主画面.frm");
    // SaveDocRunFile goes through the container, so this test covers the compiled stream and its
    // wrapping together.
    ASSERT_TRUE(SaveDocRunFile(doc, path));

    CNdPicDoc read;
    ASSERT_TRUE(LoadDocRunFile(read, path));
    EXPECT_EQ(DocDump(read), DocDump(doc));
    ASSERT_EQ(read.Picture.GetObjectCount(), 3);
    // The nested group must come back as a CNdPicture and not as a plain control.
    EXPECT_EQ(read.Picture.GetObject(1)->GetRuntimeClass(), RUNTIME_CLASS(CNdPicture));
}

TEST_F(CompiledPictureTest, ReaderNormalizesRectanglesAndDropsWhatIsNotWritten) {
    CNdPicDoc doc;
    auto* c = new CNdControl(50, 60, 10, 20);  // written as drawn, right of left and above top
    c->CID = 9;
    c->isLock = 1;
    auto* off = Linked<CAniBlink>(u"B");
    off->Enabled = 0;
    c->SetLink(off);
    doc.Picture.AppendObject(c);
    CNdPicDoc read;
    // Goes straight from stream to stream with no container, so only the compiled format is under
    // test.
    nd::ReadDocStream(nd::WriteDocStream(doc), read);
    const CNdControl* r = read.Picture.GetObject(0);
    // The reversed rectangle comes back ordered: left and top take the smaller coordinates.
    EXPECT_EQ(r->Left, 10);
    EXPECT_EQ(r->Top, 20);
    EXPECT_EQ(r->Right, 50);
    EXPECT_EQ(r->Bottom, 60);
    // CID, the lock flag, disabled links and the name are not part of the compiled form, so they
    // read back as defaults or as absent.
    EXPECT_EQ(r->CID, 0);
    EXPECT_EQ(r->isLock, 0);
    EXPECT_EQ(r->GetLinkCount(), 0);
    EXPECT_FALSE(r->GetName().has_value());
}

// What the format's fields cannot carry fails the picture with a message; nothing
// wraps, and no file is left behind.
struct LimitCase {
    const char* name;
    std::function<void(CNdPicDoc&)> build;
};

const LimitCase kLimits[] = {
    {"65536 objects", [](CNdPicDoc& d) { for (int i = 0; i < 65536; ++i) d.Picture.AppendObject(new CNdControl); }},
    {"edge beyond 32767", [](CNdPicDoc& d) { d.Picture.AppendObject(new CNdControl(0, 0, 32767.5, 10)); }},
    {"edge below -32767", [](CNdPicDoc& d) { d.Picture.AppendObject(new CNdControl(-32768, 0, 10, 10)); }},
    {"page beyond 32767", [](CNdPicDoc& d) { d.Page = nd::NdRect{0, 0, 40000, 10}; }},
    {"group edge", [](CNdPicDoc& d) {
         auto* g = new CNdPicture;
         g->AppendObject(new CNdControl(0, 0, 10, 1e9));
         d.Picture.AppendObject(g);
     }},
    {"blink interval 32768", [](CNdPicDoc& d) {
         auto* c = new CNdControl;
         auto* b = Linked<CAniBlink>(u"B");
         b->Interval = 32768;
         c->SetLink(b);
         d.Picture.AppendObject(c);
     }},
    {"rotation centre", [](CNdPicDoc& d) {
         auto* c = new CNdControl;
         auto* r = Linked<CAniRotate>(u"R");
         r->SetCenter(0, -40000);
         c->SetLink(r);
         d.Picture.AppendObject(c);
     }},
    {"pen table of 32768", [](CNdPicDoc& d) {
         auto* c = new CNdControl;
         auto* p = Linked<CAniPen>(u"P");
         p->Entries.resize(32768);
         c->SetLink(p);
         d.Picture.AppendObject(c);
     }},
    {"picture table of 32768", [](CNdPicDoc& d) {
         auto* c = new CNdControl;
         auto* g = Linked<CAniMultiGraphicOut>(u"G");
         g->Entries.resize(32768);
         c->SetLink(g);
         d.Picture.AppendObject(c);
     }},
};

TEST_F(CompiledPictureTest, WriterRefusesWhatTheFieldsCannotCarry) {
    for (const LimitCase& c : kLimits) {
        SCOPED_TRACE(c.name);
        CNdPicDoc doc;
        // The name "Big" must appear in the reported error, which is checked below.
        doc.SetInfo(u"Big", u"", nd::NdRect{});
        c.build(doc);
        EXPECT_THROW(nd::WriteDocStream(doc), nd::PictureLimitError);
        // Collects the error reports that SaveDocRunFile raises instead of throwing.
        ndtest::CaptureReports reports;
        const nd::UString path = PathOf("big.frm");
        EXPECT_FALSE(SaveDocRunFile(doc, path));
        // Exactly one report for each failed save, with no duplicates from nested checks.
        ASSERT_EQ(reports.errors.size(), 1u);
        EXPECT_NE(reports.errors[0].find(u"Big"), nd::UString::npos);
        // A refused picture must leave no file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "big.frm"));
    }
}

// Hand-made streams: each must fail with an archive exception and leak nothing.
struct BadStream {
    const char* name;
    // Appends the bytes that follow the picture's object count.
    std::function<void(Expect&)> objects;  // after the picture's object count
    // The object count written as a U16 just before the objects.
    uint16_t count;
    CArchiveException::Cause cause;
};

// An all-zero document header of fixed field sizes followed by the root's default control with no
// links, so the next U16 written is the object count.
void DocHead(Expect& e) {
    e.Zeros(8);
    e.Zeros((21 + 50) * 2);
    e.Zeros(28);
    e.DefaultControl(0);
}

// A hide link with expression "V" and its one-byte flag field, which is valid as a link but not as
// a picture object.
void HideLink(Expect& e) {
    e.NewClass("CAniHide");
    e.Expr(u"V");
    e.U8(1);
}

// The wrong-schema case writes a new-class tag with schema 101, where NewClass writes 100.
const BadStream kBadStreams[] = {
    {"unknown class", [](Expect& e) { e.NewClass("CNdNoSuchThing"); }, 1, CArchiveException::badClass},
    {"wrong schema", [](Expect& e) {
         e.U16(0xFFFF); e.U16(101); e.U16(10); e.Bytes("CNdControl", 10);
     }, 1, CArchiveException::badSchema},
    {"a link where an object belongs", [](Expect& e) { HideLink(e); }, 1, CArchiveException::badClass},
    {"an object where a link belongs", [](Expect& e) {
         e.NewClass("CNdControl");
         e.DefaultControl(0);
         // Drops the trailing link count and the two U16 header fields that DefaultControl wrote,
         // then writes them again with one link.
         e.data().resize(e.size() - 8);  // reopen the link header with one link
         e.I32(1); e.U16(0); e.U16(0);
         // Refers back to the first class of the stream, CNdControl, in a place where a link class
         // is needed.
         e.ClassRef(1);
     }, 1, CArchiveException::badClass},
    {"a pen where an object belongs", [](Expect& e) { e.NewClass("CNdPen"); }, 1, CArchiveException::badClass},
    {"class name of 64 characters", [](Expect& e) { e.NewClass(std::string(64, 'C').c_str()); }, 1,
     CArchiveException::badClass},
    {"object count beyond the bytes", [](Expect&) {}, 65535, CArchiveException::endOfFile},
    {"link count beyond the bytes", [](Expect& e) {
         e.NewClass("CNdControl");
         e.DefaultControl(0x7FFFFFFF);
     }, 1, CArchiveException::endOfFile},
    {"pen table beyond the bytes", [](Expect& e) {
         e.NewClass("CNdControl");
         e.DefaultControl(1);
         e.NewClass("CAniPen");
         e.Expr(u"P");
         // Announces 32767 pen entries, none of which follow.
         e.I16(32767);
     }, 1, CArchiveException::endOfFile},
    {"expression beyond the bytes", [](Expect& e) {
         e.NewClass("CNdControl");
         e.DefaultControl(1);
         e.NewClass("CAniHide");
         // An expression length of 0x40000000 characters with nothing after it.
         e.I32(0x40000000);
     }, 1, CArchiveException::endOfFile},
    {"precompiled tokens", [](Expect& e) {
         e.NewClass("CNdControl");
         e.DefaultControl(1);
         e.NewClass("CAniHide");
         e.I32(0);
         // An empty expression whose token count is 3 instead of the 0 that Expr writes; the test
         // expects the generic cause.
         e.I32(3);
     }, 1, CArchiveException::generic},
};

TEST_F(CompiledPictureTest, BadStreamsFailCleanly) {
    for (const BadStream& c : kBadStreams) {
        SCOPED_TRACE(c.name);
        Expect e;
        DocHead(e);
        e.U16(c.count);
        c.objects(e);
        CNdPicDoc doc;
        try {
            nd::ReadDocStream(e.data(), doc);
            // Reached only if the read returns normally; an exception of another type escapes and
            // fails the test.
            ADD_FAILURE() << "read without error";
        } catch (const CArchiveException& ex) {
            // what() is printed when the cause does not match, to show where the reader gave up.
            EXPECT_EQ(ex.m_cause, c.cause) << ex.what();
        }
    }
}

TEST_F(CompiledPictureTest, EveryTruncationOfAPictureFails) {
    CNdPicDoc doc;
    FillDocument(doc);
    const std::vector<uint8_t> bytes = nd::WriteDocStream(doc);
    // Every prefix shorter than the full stream, the empty one included, must throw; n in the
    // message names the failing length.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CNdPicDoc read;
        EXPECT_THROW(nd::ReadDocStream(std::span(bytes.data(), n), read), CArchiveException) << n;
    }
}

TEST_F(CompiledPictureTest, BadContainersAreReportedNotRead) {
    CNdPicDoc doc;
    FillDocument(doc);
    // Wraps the stream with a fixed value, so the reference container is the same on every run.
    std::vector<uint8_t> good = nd::ScrambleContainer(nd::WriteDocStream(doc), 12345);
    std::string error;
    CNdPicDoc read;
    ASSERT_TRUE(nd::ReadDocFromContainer(good, read, error)) << error;

    std::vector<uint8_t> flipped = good;
    // Flipping one bit of the last byte must be detected, and an error text must be given.
    flipped.back() ^= 1;
    EXPECT_FALSE(nd::ReadDocFromContainer(flipped, read, error));
    EXPECT_FALSE(error.empty());

    ndtest::CaptureReports reports;
    // A missing file yields one report and a false result instead of an exception.
    EXPECT_FALSE(LoadDocRunFile(read, PathOf("missing.frm")));
    EXPECT_EQ(reports.errors.size(), 1u);
}

// The reader's link classification: mask bit and sub-kind per class.
struct ClassRow {
    const char* className;
    uint16_t mask;
    uint16_t subKinds;
};

// Animation classes each take one mask bit of their own. Output classes share 0x0002 with a
// sub-kind in the high byte, input classes share 0x0001 with a sub-kind in the low byte, and the
// two base classes are not classified.
const ClassRow kClassRows[] = {
    {"CAniHide", 0x8000, 0},      {"CAniBlink", 0x4000, 0},          {"CAniHShift", 0x2000, 0},
    {"CAniVShift", 0x1000, 0},    {"CAniSize", 0x0800, 0},           {"CAniPen", 0x0400, 0},
    {"CAniBrush", 0x0200, 0},     {"CAniRotate", 0x0100, 0},         {"CAniFill", 0x0080, 0},
    {"CAniEnable", 0x0040, 0},    {"CAniDiscOut", 0x0002, 0x0100},   {"CAniTextOut", 0x0002, 0x0200},
    {"CAniNumOut", 0x0002, 0x0300}, {"CAniMultiTextOut", 0x0002, 0x0400}, {"CAniMultiGraphicOut", 0x0002, 0x0500},
    {"CAniPipe", 0x0002, 0x0600}, {"CEvtDisc", 0x0001, 1},           {"CEvtText", 0x0001, 2},
    {"CEvtNum", 0x0001, 3},       {"CEvtBtn", 0x0001, 4},            {"CEvtShift", 0x0001, 5},
    {"CNdLink", 0, 0},            {"CNdEvent", 0, 0},
};

// Looks up the registered class by name and returns null when the name is unknown.
std::unique_ptr<CNdLink> Create(const char* className) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    if (!cls) return nullptr;
    return std::unique_ptr<CNdLink>(dynamic_cast<CNdLink*>(cls->CreateObject()));
}

TEST_F(CompiledPictureTest, LinkClassificationTable) {
    for (const ClassRow& row : kClassRows) {
        SCOPED_TRACE(row.className);
        std::vector<std::unique_ptr<CNdLink>> one;
        one.push_back(Create(row.className));
        ASSERT_TRUE(one.back());
        const nd::CompiledLinkSet set = nd::ArrangeCompiledLinks(std::move(one));
        EXPECT_EQ(set.Mask, row.mask);
        EXPECT_EQ(set.SubKinds, row.subKinds);
        // A link that maps to no mask bit is dropped from the arranged set.
        EXPECT_EQ(set.Links.size(), row.mask ? 1u : 0u);
    }
}

std::vector<std::string> ClassNames(const nd::CompiledLinkSet& set) {
    std::vector<std::string> names;
    for (const auto& l : set.Links) names.emplace_back(l->GetRuntimeClass()->m_lpszClassName);
    return names;
}

// Expected order: Hide (0x8000), Blink (0x4000), Fill (0x0080), then the output, then the input.
// CAniPipe replaces the earlier CAniTextOut and CEvtBtn replaces CEvtNum, so SubKinds is 0x0600 |
// 4 = 0x0604, and CNdLink is dropped.
TEST_F(CompiledPictureTest, ClassifiedLinksTakeTheFixedOrderAndLaterOnesReplace) {
    std::vector<std::unique_ptr<CNdLink>> read;
    for (const char* name : {"CEvtNum", "CAniFill", "CAniTextOut", "CNdLink", "CAniHide", "CEvtBtn", "CAniBlink",
                             "CAniPipe"})
        read.push_back(Create(name));
    // Marks the first input, the link that CEvtBtn later replaces.
    read[0]->Exp = u"first input";
    const nd::CompiledLinkSet set = nd::ArrangeCompiledLinks(std::move(read));
    EXPECT_EQ(ClassNames(set), (std::vector<std::string>{"CAniHide", "CAniBlink", "CAniFill", "CAniPipe", "CEvtBtn"}));
    EXPECT_EQ(set.Mask, 0x8000 | 0x4000 | 0x0080 | 0x0002 | 0x0001);
    EXPECT_EQ(set.SubKinds, 0x0604);
}

// A stream whose mask is already set keeps its links in the order stored.
TEST_F(CompiledPictureTest, StoredMaskKeepsTheLinksAsRead) {
    Expect e;
    // Two links, a stored mask of 0x0003 and sub-kinds 0x0201, followed by the links themselves.
    e.I32(2);
    e.U16(0x0003);
    e.U16(0x0201);
    e.NewClass("CEvtDisc");
    e.Expr(u"a");
    // The fixed fields of the disc input after its expression: 16-bit, 32-bit, 16-bit, 32-bit,
    // 32-bit.
    e.I16(0); e.U32(0); e.I16(0); e.U32(0); e.U32(0);
    e.NewClass("CAniTextOut");
    e.Expr(u"b");
    CArchive ar(e.data());
    const nd::CompiledLinkSet set = nd::ReadCompiledLinks(ar);
    // The input comes before the output here, which is the reverse of the arranged order, so the
    // stored order was kept.
    EXPECT_EQ(ClassNames(set), (std::vector<std::string>{"CEvtDisc", "CAniTextOut"}));
    EXPECT_EQ(set.Mask, 0x0003);
    EXPECT_EQ(set.SubKinds, 0x0201);
    EXPECT_EQ(ar.Remaining(), 0u);
}

}  // namespace
