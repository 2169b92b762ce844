// Project-file storage of the graphic model in both encodings.
#include <gtest/gtest.h>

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
#include "nd/CNdFont.h"
#include "nd/CNdPicDoc.h"

using namespace ndtest;
using nd::CNdObjAr;
using Obj = std::unique_ptr<CNdLoadStoreAble>;

namespace {

// Takes ownership of a newly allocated link after setting its expression and enabled flag, so each
// sample can be built in one expression. Enabled defaults to 1; samples pass 0 where the stored
// flag should also be exercised with the other value.
template <class T>
std::unique_ptr<T> Linked(T* link, const char16_t* exp, uint8_t enabled = 1) {
    link->Exp = exp;
    link->Enabled = enabled;
    return std::unique_ptr<T>(link);
}

// Every storable class with every field away from its default.
struct Sample {
    // Must match the runtime class name exactly: the round-trip test compares it with the loaded
    // object's class name, and the missing-keys test writes it, converted to UTF-16, as the class
    // name of a hand-made node.
    const char* name;
    // Builds an object with fields set away from their defaults; called once per use, so each test
    // owns a new object.
    std::function<Obj()> full;
    // Builds a default object of the same class, used both as the expected result of a node with
    // no keys and to prove that the full sample really differs from a new object.
    std::function<Obj()> fresh;
};

// Factory for a default-constructed T; the lambda allocates anew on every call, so repeated
// comparisons never share an object.
template <class T>
std::function<Obj()> Fresh() {
    return [] { return Obj(new T); };
}

// A control with a fractional rectangle, an id, a lock, a name, a pen, a hatched gradient brush
// and three links. The CNdControl and CNdPicture samples and the document tests reuse it, so
// changing it changes what all of them cover.
CNdControl* FullControl() {
    auto* c = new CNdControl(1.5, 2.25, 30, 40.75);
    c->CID = 12;
    c->isLock = 1;
    c->SetName(u"泵1");
    c->Pen = CNdPen(PS_DashDot, 3, 0x01000004);
    c->Brush = CNdBrush(0x112233, BS_Hatched, 5);
    c->Brush.SetGradient(6, 0x445566, 0x778899);
    auto* in = new CEvtNum;
    in->Exp = u"Level";
    in->maxVal = 50;
    c->SetLink(in);
    auto* hide = new CAniHide;
    hide->Exp = u"Alarm";
    hide->Enabled = 0;
    // The hide link is disabled, so a flag lost in storage shows up as a dump difference.
    c->SetLink(hide);
    c->SetLink(new CAniBlink);
    return c;
}

// Built once on the first call as a function-local static and shared by every test and both
// encodings. Only the factories are stored, so the objects themselves are never shared.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"CNdPen", [] { return Obj(new CNdPen(PS_Dot, 4, 0x123456)); }, Fresh<CNdPen>()},
        {"CNdBrush", [] {
             auto* b = new CNdBrush(0x010203, BS_Hatched, 3);
             b->SetGradient(7, 0x040506, 0x070809);
             return Obj(b);
         }, Fresh<CNdBrush>()},
        {"CNdFont", [] {
             auto* f = new CNdFont;
             f->Desc.Style = FS_Italic | FS_StrikeOut;
             f->Desc.Height = 22;
             f->Desc.Width = 9;
             f->Desc.Weight = 700;
             f->Desc.Charset = 134;
             f->Desc.SetFace(u"黑体");
             f->Color = 0x00FF00;
             f->fHSize = 21.5;
             f->fVSize = 23.25;
             return Obj(f);
         }, Fresh<CNdFont>()},
        {"CNdLink", [] { return Obj(Linked(new CNdLink, u"a+b", 0)); }, Fresh<CNdLink>()},
        {"CAniFill", [] {
             auto l = Linked(new CAniFill, u"Level");
             l->minVal = -5.5; l->maxVal = 250; l->minPer = 10; l->maxPer = 90; l->Dir = 4;
             l->Brush = CNdBrush(0x00FF00, BS_Solid, 0);
             l->Brush.SetGradient(3, 1, 2);
             return Obj(l.release());
         }, Fresh<CAniFill>()},
        {"CAniVShift", [] {
             auto l = Linked(new CAniVShift, u"Y");
             l->SetValueRange(1, 2); l->SetPositions(-30, 300);
             return Obj(l.release());
         }, Fresh<CAniVShift>()},
        {"CAniHShift", [] {
             auto l = Linked(new CAniHShift, u"X", 0);
             l->SetValueRange(-1, 1e6); l->SetPositions(5, -5);
             return Obj(l.release());
         }, Fresh<CAniHShift>()},
        {"CAniHide", [] { auto l = Linked(new CAniHide, u"H"); l->ShowTrue = 0; return Obj(l.release()); }, Fresh<CAniHide>()},
        {"CAniEnable", [] { auto l = Linked(new CAniEnable, u"E"); l->EnableTrue = 0; return Obj(l.release()); }, Fresh<CAniEnable>()},
        {"CAniBlink", [] { auto l = Linked(new CAniBlink, u"B"); l->Interval = 40000; return Obj(l.release()); }, Fresh<CAniBlink>()},
        {"CAniSize", [] {
             auto l = Linked(new CAniSize, u"S");
             l->Dir = 7; l->minVal = 1; l->maxVal = 2; l->minPer = 20; l->maxPer = 200;
             return Obj(l.release());
         }, Fresh<CAniSize>()},
        {"CAniRotate", [] {
             auto l = Linked(new CAniRotate, u"R");
             l->SetValueRange(-10, 10); l->SetAngles(-90, 720); l->SetCenter(-4, 100000);
             return Obj(l.release());
         }, Fresh<CAniRotate>()},
        {"CAniPen", [] {
             auto l = Linked(new CAniPen, u"P");
             l->SetDefaults();
             l->Entries.push_back({CNdPen(PS_Dash, 2, 0x123), 55.5});
             return Obj(l.release());
         }, Fresh<CAniPen>()},
        {"CAniBrush", [] {
             auto l = Linked(new CAniBrush, u"B");
             l->SetDefaults();
             // Indexes the second entry directly, which relies on SetDefaults having produced at
             // least two entries.
             l->Entries[1].Brush.SetGradient(8, 3, 4);
             return Obj(l.release());
         }, Fresh<CAniBrush>()},
        {"CAniNumOut", [] { auto l = Linked(new CAniNumOut, u"N"); l->SetFormat(7, 3, true); return Obj(l.release()); }, Fresh<CAniNumOut>()},
        {"CAniTextOut", [] { return Obj(Linked(new CAniTextOut, u"T").release()); }, Fresh<CAniTextOut>()},
        {"CAniPipe", [] { return Obj(Linked(new CAniPipe, u"7").release()); }, Fresh<CAniPipe>()},
        {"CAniDiscOut", [] {
             auto l = Linked(new CAniDiscOut, u"D");
             l->ON_SID = 0x01000005; l->OFF_SID = 6; l->SetTexts(u"运行", u"停止");
             return Obj(l.release());
         }, Fresh<CAniDiscOut>()},
        {"CAniMultiTextOut", [] {
             auto l = Linked(new CAniMultiTextOut, u"M");
             // Entries[0] and Entries[1] below are only valid because SetDefaults filled at least
             // two entries.
             l->SetDefaults();
             l->Entries[0].Font.Style = FS_Bold;
             l->Entries[0].Font.Height = 30;
             l->Entries[0].SID = 9;
             l->Entries[1].Text = u"第二\r\n行";
             return Obj(l.release());
         }, Fresh<CAniMultiTextOut>()},
        {"CAniMultiGraphicOut", [] {
             auto l = Linked(new CAniMultiGraphicOut, u"G");
             // The last entry holds 32767, the largest signed 16-bit value.
             l->Entries = {{0, 3}, {1.5, -1}, {2, 32767}};
             return Obj(l.release());
         }, Fresh<CAniMultiGraphicOut>()},
        {"CNdEvent", [] {
             auto l = Linked(new CNdEvent, u"E");
             // The hot key combines a modifier flag with a key code and is narrowed to int16_t,
             // the field's type.
             l->Group = 3; l->HotKey = int16_t(HK_Ctrl | 0x41); l->SID = 77; l->Msg = u"请输入";
             return Obj(l.release());
         }, Fresh<CNdEvent>()},
        {"CEvtNum", [] { auto l = Linked(new CEvtNum, u"V"); l->SetRange(-1.5f, 99.25f); l->Group = 1; return Obj(l.release()); }, Fresh<CEvtNum>()},
        {"CEvtText", [] { auto l = Linked(new CEvtText, u"S"); l->isPass = 1; l->Msg = u"口令"; return Obj(l.release()); }, Fresh<CEvtText>()},
        {"CEvtDisc", [] {
             auto l = Linked(new CEvtDisc, u"D");
             l->SetDefaults(); l->ON_SID = 1; l->OFF_SID = 2; l->HotKey = int16_t(HK_Alt | 0x70);
             return Obj(l.release());
         }, Fresh<CEvtDisc>()},
        {"CEvtBtn", [] {
             auto l = Linked(new CEvtBtn, u"Up=1", 0);
             l->Down.Exp = u"Down=1"; l->Press.Exp = u"Held=Held+1"; l->Press.Enabled = 0; l->Interval = 200;
             return Obj(l.release());
         }, Fresh<CEvtBtn>()},
        {"CEvtShift", [] { auto l = Linked(new CEvtShift, u"P"); l->IsContinue = 0; return Obj(l.release()); }, Fresh<CEvtShift>()},
        {"CBaseRect", [] { return Obj(new CBaseRect(-1.5, 2, 3e5, 4.125)); }, Fresh<CBaseRect>()},
        {"CNdControl", [] { return Obj(FullControl()); }, Fresh<CNdControl>()},
        {"CNdPicture", [] {
             auto* p = new CNdPicture;
             p->AppendObject(FullControl());
             p->AppendObject(new CNdControl(5, 5, 6, 6));
             auto* inner = new CNdPicture;
             inner->AppendObject(FullControl());
             p->AppendObject(inner);
             // Called once all three objects are in, so whatever it derives from the children sees
             // the whole set, including the nested picture.
             p->RecalcRect();
             return Obj(p);
         }, Fresh<CNdPicture>()},
    };
    return samples;
}

// Each TEST_P of this fixture runs once per encoding listed at the instantiation below. The
// graphic classes are registered once before the suite, because loading creates objects by their
// stored class name.
class StorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }

    // Stores an object node, loads it back.
    Obj RoundTrip(CNdLoadStoreAble& obj) {
        const std::string bytes = WriteArchive(GetParam(), [&](CNdObjAr& a) { a.StoreObject(u"O", &obj); });
        auto r = OpenArchive(GetParam(), bytes);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        return Obj(nd::LoadGraphicObject(*r, u"O", &CObject::classCObject));
    }
    // An archive written by hand.
    std::unique_ptr<CNdObjAr> Fixture(const std::function<void(CNdObjAr&)>& write) {
        // The returned reader starts outside the written nodes, so callers enter a node before
        // reading its keys.
        auto r = OpenArchive(GetParam(), WriteArchive(GetParam(), write));
        EXPECT_NE(r, nullptr);
        return r;
    }
};

// Writes a node holding a class name and a few keys.
void ObjectNode(CNdObjAr& a, const char16_t* node, const char16_t* cls, const std::function<void()>& keys = {}) {
    // The class name is written first, before any key. The keys callback runs inside this node and
    // may nest further ObjectNode calls to build child nodes. With no callback, the node holds
    // only its class name.
    a.EnterNode(node);
    a.WriteClassName(cls);
    if (keys) keys();
    a.LeaveNode();
}

}  // namespace

// Three checks per sample: the class survives, the dump matches, and the dump differs from a new
// object. The last check keeps a sample made only of defaults from passing without testing
// anything.
TEST_P(StorageTest, EveryClassRoundTrips) {
    for (const Sample& s : Samples()) {
        Obj original = s.full();
        Obj loaded = RoundTrip(*original);
        ASSERT_NE(loaded, nullptr) << s.name;
        EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, s.name);
        EXPECT_EQ(Dump(*loaded), Dump(*original)) << s.name;
        EXPECT_NE(Dump(*loaded), Dump(*s.fresh())) << s.name << ": the sample must differ from a new object";
    }
}

// Every class loads from a node holding nothing but its class name, and the result must equal a
// default-constructed object.
TEST_P(StorageTest, MissingKeysGiveANewObject) {
    for (const Sample& s : Samples()) {
        auto r = Fixture([&](CNdObjAr& a) { ObjectNode(a, u"O", nd::FromUtf8(s.name).c_str()); });
        Obj loaded(nd::LoadGraphicObject(*r, u"O", &CObject::classCObject));
        ASSERT_NE(loaded, nullptr) << s.name;
        EXPECT_EQ(Dump(*loaded), Dump(*s.fresh())) << s.name;
    }
    // Members without their nodes stay as they were.
    CNdPicDoc doc;
    doc.Prop.Style = 3;
    // The fixture writes an empty "Pic" node. The document reads the keys of the node the cursor
    // is in, so the node is entered first.
    auto r = Fixture([](CNdObjAr& a) { a.EnterNode(u"Pic"); a.LeaveNode(); });
    r->EnterNode(u"Pic");
    doc.LoadStore(*r);
    // Style was set before the load and no key replaced it, so it keeps 3 rather than being reset.
    EXPECT_EQ(doc.Prop.Style, 3);
    EXPECT_EQ(doc.Prop.Title, kUntitledTitle);
    EXPECT_EQ(doc.Interval, 0);  // stored documents without the key have no cycle
    EXPECT_EQ(doc.CycleInterval(), 0);
}

TEST_P(StorageTest, DocumentRoundTripsAndBothEncodingsLoadTheSamePicture) {
    CNdPicDoc doc;
    doc.SetInfo(u"主画面", u"说明", {1, 2, 1025, 770});
    doc.Prop.Style = PIC_Dialog;
    doc.Prop.BkColor = 0x808080;
    doc.Prop.hasTitle = 1;
    doc.Prop.Title = u"标题";
    doc.Prop.TitleSID = 4;
    doc.Prop.BorderWidth = 2;
    doc.Prop.BdFromColor = 1;
    doc.Prop.BdToColor = 2;
    doc.Interval = 500;
    doc.SOpen.Exp = u"A=1";
    doc.SClose.Exp = u"A=0";
    doc.SCycle.Exp = u"A=A+1";
    doc.SCycle.Enabled = 0;
    doc.Picture.AppendObject(FullControl());
    // Always dumps in XML, whatever encoding was loaded, so a document read from binary and one
    // read from XML are compared in a single textual form.
    auto docDump = [](CNdPicDoc& d) {
        return WriteArchive(Enc::Xml, [&](CNdObjAr& a) { a.EnterNode(u"Pic"); d.LoadStore(a); a.LeaveNode(); });
    };
    const std::string bytes = WriteArchive(GetParam(), [&](CNdObjAr& a) {
        a.EnterNode(u"Pic");
        doc.LoadStore(a);
        a.LeaveNode();
    });
    auto r = OpenArchive(GetParam(), bytes);
    ASSERT_NE(r, nullptr);
    CNdPicDoc loaded;
    ASSERT_TRUE(r->EnterNode(u"Pic"));
    loaded.LoadStore(*r);
    // A document loaded from either encoding must dump identically to the one stored.
    EXPECT_EQ(docDump(loaded), docDump(doc));
    EXPECT_EQ(loaded.GetName(), u"主画面");
    // An empty list means no element or link was dropped while loading.
    EXPECT_TRUE(loaded.LostOnLoad().empty());
}

TEST_P(StorageTest, KeysAsLaidOut) {
    // Links are numbered in slot order, whatever order they were set in.
    CNdControl c;
    // The fill link is set before the text input, yet the text input is stored as Action0 below,
    // because nodes follow slot order and not call order.
    c.SetLink(new CAniFill);
    c.SetLink(new CEvtText);
    auto r = Fixture([&](CNdObjAr& a) { a.StoreObject(u"O", &c); });
    r->EnterNode(u"O");
    // The default -9 cannot be a real count, so a missing key would fail here instead of reading
    // as zero.
    EXPECT_EQ(r->ReadInt(u"ActionCount", -9), 2);
    // A control without a name writes no Name key at all.
    EXPECT_FALSE(nd::HasKey(*r, u"Name"));
    r->EnterNode(u"Action0");
    EXPECT_EQ(r->ReadClassName(), u"CEvtText");
    r->LeaveNode();
    r->EnterNode(u"Action1");
    EXPECT_EQ(r->ReadClassName(), u"CAniFill");
    r->LeaveNode();
    EXPECT_FALSE(r->HasNode(u"Action2"));

    // A control without links still writes ActionCount, with the value 0, and no Action nodes.
    CNdControl none;
    auto r2 = Fixture([&](CNdObjAr& a) { a.StoreObject(u"O", &none); });
    r2->EnterNode(u"O");
    EXPECT_EQ(r2->ReadInt(u"ActionCount", -9), 0);
    EXPECT_FALSE(r2->HasNode(u"Action0"));

    // Fill styles beyond the four kinds are not kept in project files.
    CNdBrush b;
    // Checked both ways: storing FStyle 12 writes 0, and reading a hand-written 12 from the
    // sibling "Stored" node also yields 0.
    b.FStyle = 12;
    auto r3 = Fixture([&](CNdObjAr& a) {
        a.StoreObject(u"O", &b);
        ObjectNode(a, u"Stored", u"CNdBrush", [&] { a.WriteInt(u"FStyle", 12); });
    });
    r3->EnterNode(u"O");
    EXPECT_EQ(r3->ReadInt(u"FStyle", -1), 0);
    // Leaves "O" so that the sibling "Stored" node at the root can be found.
    r3->LeaveNode();
    Obj stored(nd::LoadGraphicObject(*r3, u"Stored", RUNTIME_CLASS(CNdBrush)));
    EXPECT_EQ(static_cast<CNdBrush&>(*stored).FStyle, 0);

    // An empty face is written as the default face; a font without sizes takes its height.
    CNdFont f;
    auto r4 = Fixture([&](CNdObjAr& a) {
        a.StoreObject(u"O", &f);
        // A hand-written font with only a negative height loads with both sizes equal to its
        // magnitude, so -18 gives 18.0.
        ObjectNode(a, u"Stored", u"CNdFont", [&] { a.WriteInt(u"Height", -18); });
    });
    r4->EnterNode(u"O");
    EXPECT_EQ(r4->ReadString(u"fName", u""), kDefaultFace);
    r4->LeaveNode();
    Obj font(nd::LoadGraphicObject(*r4, u"Stored", RUNTIME_CLASS(CNdFont)));
    EXPECT_EQ(static_cast<CNdFont&>(*font).fHSize, 18.0);
    EXPECT_EQ(static_cast<CNdFont&>(*font).fVSize, 18.0);
}

// The number of links loaded depends on the LinkType bits and on the Action nodes actually
// present. For example, 0x8420 with three nodes gives three links, 0xFFE0 gives only two because
// only two nodes exist, and 0x001F gives none despite three nodes.
TEST_P(StorageTest, OldestFormatCountsLinksByBits) {
    struct Case { int linkType; int nodes; int links; };
    const Case cases[] = {{0x8420, 3, 3}, {0x001F, 3, 0}, {0, 1, 0}, {0xFFE0, 2, 2}, {int(0xFFFF8020), 3, 2}};
    for (const auto& c : cases) {
        auto r = Fixture([&](CNdObjAr& a) {
            ObjectNode(a, u"O", u"CNdControl", [&] {
                a.WriteInt(u"LinkType", c.linkType);
                const char16_t* classes[] = {u"CAniHide", u"CAniBlink", u"CEvtNum"};
                // Writes up to three Action nodes; each case sets how many of the three classes
                // are used.
                for (int n = 0; n < c.nodes; ++n) ObjectNode(a, nd::NumberedKey(u"Action", n).c_str(), classes[n]);
            });
        });
        // Collects the reports raised during this iteration's load, so warnings about the odd bit
        // patterns are caught here.
        CaptureReports reports;
        auto ctl = nd::LoadTyped<CNdControl>(*r, u"O", RUNTIME_CLASS(CNdControl));
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ctl->GetLinkCount(), c.links) << std::hex << c.linkType;
    }
}

// Older class names are translated on load, both for elements and for their link nodes. An unknown
// element name is dropped: it is listed in LostOnLoad, raises one warning, and leaves three
// elements instead of four.
TEST_P(StorageTest, EarlierClassNamesAreTranslated) {
    struct Case { const char16_t* node; const char16_t* stored; const char* loadedAs; };
    const Case cases[] = {
        {u"OBJ0", u"CGraphic", "CNdControl"},
        {u"OBJ1", u"CPicture", "CNdPicture"},
        {u"OBJ2", u"CLabel", "CNdText"},
        {u"OBJ3", u"CNoSuchThing", nullptr},
    };
    auto r = Fixture([&](CNdObjAr& a) {
        a.EnterNode(u"P");
        a.WriteInt(u"Count", 4);
        for (const auto& c : cases)
            ObjectNode(a, c.node, c.stored, [&] {
                a.WriteInt(u"ActionCount", 3);
                ObjectNode(a, u"Action0", u"CLiHide");
                ObjectNode(a, u"Action1", u"CTextTouch");  // through "CEvtStr" to CEvtText
                ObjectNode(a, u"Action2", u"CLiOrient");
            });
        a.LeaveNode();
    });
    CaptureReports reports;
    CNdPicture pic;
    r->EnterNode(u"P");
    pic.LoadStore(*r);
    ASSERT_EQ(pic.GetObjectCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CNdControl* o = pic.GetObject(i);
        EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, cases[i].loadedAs);
        // Each of the three old link names must land in its slot: hide, input and rotate.
        ASSERT_NE(o->GetLink(LS_Hide), nullptr);
        ASSERT_NE(o->GetLink(LS_Input), nullptr);
        EXPECT_STREQ(o->GetLink(LS_Input)->GetRuntimeClass()->m_lpszClassName, "CEvtText");
        EXPECT_NE(o->GetLink(LS_Rotate), nullptr);
    }
    EXPECT_EQ(pic.LostOnLoad(), (std::vector<nd::UString>{u"CNoSuchThing"}));
    EXPECT_EQ(reports.warnings.size(), 1u);
    // CurrentClassName maps an earlier name to its current one and returns current or unrelated
    // names unchanged.
    EXPECT_EQ(nd::CurrentClassName(u"CAniMultiShape"), u"CAniMultiGraphicOut");
    EXPECT_EQ(nd::CurrentClassName(u"CNdButton"), u"CNdButton");
    EXPECT_EQ(nd::CurrentClassName(u"CAniHide"), u"CAniHide");
}

// None of these malformed bodies may throw. Each must load what it validly can, report what it
// drops, and raise at least one warning.
TEST_P(StorageTest, HostileInputLoadsCleanlyWithWarnings) {
    struct Case {
        const char* what;
        std::function<void(CNdObjAr&)> write;
        int objects;  // objects of the picture after the load
        int links;    // links of its first object
        size_t lost;
    };
    // A shorthand for ObjectNode that keeps the case table readable. The keys are taken by value
    // and moved along.
    auto obj = [](CNdObjAr& a, const char16_t* node, const char16_t* cls, std::function<void()> keys = {}) {
        ObjectNode(a, node, cls, std::move(keys));
    };
    const Case cases[] = {
        {"a link as an element", [&](CNdObjAr& a) { a.WriteInt(u"Count", 1); obj(a, u"OBJ0", u"CAniHide"); }, 0, 0, 1},
        {"a pen as an element", [&](CNdObjAr& a) { a.WriteInt(u"Count", 1); obj(a, u"OBJ0", u"CNdPen"); }, 0, 0, 1},
        {"a bare rectangle as an element", [&](CNdObjAr& a) { a.WriteInt(u"Count", 1); obj(a, u"OBJ0", u"CMathRect"); }, 0, 0, 1},
        {"base links and a control in link nodes", [&](CNdObjAr& a) {
             a.WriteInt(u"Count", 1);
             obj(a, u"OBJ0", u"CNdControl", [&] {
                 a.WriteInt(u"ActionCount", 5);
                 obj(a, u"Action0", u"CNdLink");
                 obj(a, u"Action1", u"CNdEvent");
                 obj(a, u"Action2", u"CNdControl");
                 obj(a, u"Action3", u"CNdBrush");
                 obj(a, u"Action4", u"CAniSize");
             });
         }, 1, 1, 4},
        {"negative object count", [&](CNdObjAr& a) { a.WriteInt(u"Count", -5); obj(a, u"OBJ0", u"CNdControl"); }, 0, 0, 0},
        {"huge object count", [&](CNdObjAr& a) { a.WriteInt(u"Count", 0x7FFFFFFF); obj(a, u"OBJ0", u"CNdControl"); }, 1, 0, 0},
        {"negative link count", [&](CNdObjAr& a) {
             a.WriteInt(u"Count", 1);
             obj(a, u"OBJ0", u"CNdControl", [&] { a.WriteInt(u"ActionCount", -7); obj(a, u"Action0", u"CAniHide"); });
         }, 1, 0, 0},
        {"huge link count", [&](CNdObjAr& a) {
             a.WriteInt(u"Count", 1);
             obj(a, u"OBJ0", u"CNdControl", [&] { a.WriteInt(u"ActionCount", 2000000000); obj(a, u"Action0", u"CAniHide"); });
         }, 1, 1, 0},
        {"entry counts negative and huge", [&](CNdObjAr& a) {
             a.WriteInt(u"Count", 1);
             obj(a, u"OBJ0", u"CNdControl", [&] {
                 a.WriteInt(u"ActionCount", 4);
                 obj(a, u"Action0", u"CAniPen", [&] { a.WriteInt(u"Num", -1); a.WriteFloat(u"Val0", 1); });
                 obj(a, u"Action1", u"CAniBrush", [&] { a.WriteInt(u"Num", 0x18000); });  // -32768 in 16 bits
                 obj(a, u"Action2", u"CAniMultiTextOut", [&] { a.WriteInt(u"Num", 32767); });
                 obj(a, u"Action3", u"CAniMultiGraphicOut", [&] { a.WriteInt(u"Num", 30000); a.WriteInt(u"PID0", 4); });
             });
         }, 1, 3, 0},  // both outputs share slot 1: the later one stays
        {"objects nested past the limit", [&](CNdObjAr& a) {
             a.WriteInt(u"Count", 1);
             // A std::function is used because a lambda cannot call itself by name. Depths 0
             // through kMaxObjectDepth + 5 are written, so the nesting exceeds the limit by
             // several levels. The outer picture survives, with one loss recorded.
             std::function<void(int)> nest = [&](int depth) {
                 obj(a, u"OBJ0", u"CNdPicture", [&] {
                     a.WriteInt(u"Count", 1);
                     if (depth < nd::kMaxObjectDepth + 5) nest(depth + 1);
                 });
             };
             nest(0);
         }, 1, 0, 1},
    };
    for (const auto& c : cases) {
        // Each case gets its own archive, picture and report capture, so counts never carry over
        // between cases.
        auto r = Fixture([&](CNdObjAr& a) { a.EnterNode(u"P"); c.write(a); a.LeaveNode(); });
        CaptureReports reports;
        CNdPicture pic;
        r->EnterNode(u"P");
        pic.LoadStore(*r);
        EXPECT_EQ(pic.GetObjectCount(), c.objects) << c.what;
        if (c.objects > 0) {
            EXPECT_EQ(pic.GetObject(0)->GetLinkCount(), c.links) << c.what;
        }
        EXPECT_EQ(pic.LostOnLoad().size(), c.lost) << c.what;
        EXPECT_FALSE(reports.warnings.empty()) << c.what;
    }
}

// A node that must hold a CBaseRect accepts any class derived from it and reads its Right key. Any
// other class is refused with exactly one warning and one recorded loss.
TEST_P(StorageTest, RectangleNodesHoldOnlyRectangles) {
    struct Case { const char16_t* cls; bool accepted; };
    const Case cases[] = {{u"CBaseRect", true}, {u"CMathRect", true}, {u"CNdControl", true},
                          {u"CNdPen", false}, {u"CAniHide", false}, {u"CNdPicDoc", false}};
    for (const auto& c : cases) {
        auto r = Fixture([&](CNdObjAr& a) { ObjectNode(a, u"RECT", c.cls, [&] { a.WriteFloat(u"R", 8); }); });
        CaptureReports reports;
        // Gathers the losses recorded while this scope is alive, so each iteration counts only its
        // own.
        nd::LoadLossScope losses;
        auto rect = nd::LoadTyped<CBaseRect>(*r, u"RECT", RUNTIME_CLASS(CBaseRect));
        EXPECT_EQ(rect != nullptr, c.accepted) << nd::ToUtf8(c.cls);
        if (rect) {
            EXPECT_EQ(rect->Right, 8);
        }
        EXPECT_EQ(reports.warnings.size(), c.accepted ? 0u : 1u) << nd::ToUtf8(c.cls);
        EXPECT_EQ(losses.Losses().size(), c.accepted ? 0u : 1u);
    }
}

TEST_P(StorageTest, EntryListsKeepWhatASixteenBitCountCanSay) {
    struct Case { size_t entries, stored; };
    // Exactly kMaxEntries entries survive. One more is cut back to kMaxEntries on the round trip
    // rather than failing or wrapping the count.
    for (const Case& c : {Case{nd::kMaxEntries, nd::kMaxEntries}, Case{nd::kMaxEntries + 1, nd::kMaxEntries}}) {
        CAniMultiGraphicOut link;
        link.Entries.assign(c.entries, {1, 2});
        Obj loaded = RoundTrip(link);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(static_cast<CAniMultiGraphicOut&>(*loaded).Entries.size(), c.stored);
    }
}

TEST_P(StorageTest, EntryListsStopAtTheLastEntryFound) {
    // Num claims three entries, but only Val0 and an Item1 node exist. Loading stops after index
    // 1, the last entry found, which gives two entries and one warning for the shortfall.
    auto r = Fixture([](CNdObjAr& a) {
        ObjectNode(a, u"O", u"CAniPen", [&] {
            a.WriteInt(u"Num", 3);
            a.WriteFloat(u"Val0", 5);
            a.EnterNode(u"Item1");  // an entry whose value is missing still counts
            a.WriteInt(u"Width", 4);
            a.LeaveNode();
        });
    });
    CaptureReports reports;
    auto pen = nd::LoadTyped<CAniPen>(*r, u"O", RUNTIME_CLASS(CAniPen));
    ASSERT_EQ(pen->Entries.size(), 2u);
    EXPECT_EQ(pen->Entries[0].Value, 5);
    // Entry 0 has a value but no Item0 node, so its pen stays default.
    EXPECT_EQ(pen->Entries[0].Pen, CNdPen());
    EXPECT_EQ(pen->Entries[1].Pen.Width, 4);
    EXPECT_EQ(reports.warnings.size(), 1u);
}

// A child object node without a class name aborts the whole load with ArchiveError instead of
// being skipped.
TEST_P(StorageTest, NodeWithoutClassNameFailsTheLoad) {
    auto r = Fixture([](CNdObjAr& a) {
        a.EnterNode(u"P");
        a.WriteInt(u"Count", 1);
        a.EnterNode(u"OBJ0");
        a.WriteInt(u"T", 1);
        a.LeaveNode();
        a.LeaveNode();
    });
    CNdPicture pic;
    r->EnterNode(u"P");
    EXPECT_THROW(pic.LoadStore(*r), nd::ArchiveError);
    // The throw left the cursor inside "P", where it was before LoadStore, so a single LeaveNode
    // returns to the root.
    r->LeaveNode();
    EXPECT_TRUE(r->HasNode(u"P"));  // the cursor is back where it was
}

TEST_P(StorageTest, TruncatedFilesAreRefused) {
    CNdPicDoc doc;
    doc.Picture.AppendObject(FullControl());
    const std::string bytes = WriteArchive(GetParam(), [&](CNdObjAr& a) {
        a.EnterNode(u"Pic");
        doc.LoadStore(a);
        a.LeaveNode();
    });
    CaptureReports reports;
    // The cuts are the empty input, a short prefix, half the file and all but the last three
    // bytes. Each must make OpenArchive return null.
    for (size_t cut : {size_t(0), size_t(10), bytes.size() / 2, bytes.size() - 3}) {
        auto r = OpenArchive(GetParam(), bytes.substr(0, cut));
        EXPECT_EQ(r, nullptr) << cut;
    }
}

// Test names carry the encoding name, so a failure shows whether the binary or the XML form broke.
INSTANTIATE_TEST_SUITE_P(Encodings, StorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(EncName(info.param)); });
