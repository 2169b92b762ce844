// Alarm.xml: every kind written and read back in both encodings, and the readings of
// hand-made item nodes.
#include <gtest/gtest.h>

#include <cstring>

#include "alarm_fixture.h"
#include "nd/ObjArFactory.h"

namespace almtest {
namespace {

TAlarmItem Discrete() {
    TAlarmItem a;
    a.SetName(u"Pump开关");
    a.Type = kAlmDisc, a.Flag = AF_Change, a.GroupID = 3, a.Pri = 12;
    // Four ids, with the reserved bytes zero.
    a.Disc = {11, 12, 13, 14, {}};
    a.sOpenCLose = u"开到关了", a.sCloseOpen = u"关到开了", a.GroupName = u"Sub";
    // Leftovers of the numeric tail must not travel with a discrete definition.
    a.sHi = u"stale high";
    return a;
}

TAlarmItem Numeric(uint16_t type) {
    TAlarmItem a;
    a.SetName(type == kAlmReal ? u"Temp" : u"Level");
    // Extreme and fractional values, such as 3e300 and -5.25, check that floats come back exactly;
    // group -1 and priority 999 cover the head's range.
    a.Type = type, a.Flag = kAnyNumericAlarm | AF_Delay | AF_Dead | AF_DevDead, a.GroupID = -1, a.Pri = 999;
    TAlmNumTail& n = a.Num;
    n.vLoLo = -5.25, n.vLo = 1, n.vHi = 2.5e10, n.vHiHi = 3e300, n.vDead = 0.125, n.vDevTarget = 42;
    n.DevL = 7, n.DevH = 8, n.vDevDead = 1.5, n.vROC = 99.99, n.ROCUnit = 2, n.Delay = 3600;
    n.SIDLL = 1, n.SIDL = 2, n.SIDH = 3, n.SIDHH = 4, n.SIDROC = 5, n.SIDDevLo = 6, n.SIDDevHi = 7;
    a.sLoLo = u"ll", a.sLo = u"l", a.sHi = u"h", a.sHiHi = u"hh", a.sROC = u"roc", a.sDevLo = u"dl", a.sDevHi = u"dh";
    a.GroupName = u"G";
    return a;
}

// The item as it should come back: the tail of its kind and every text.
TAlarmItem Expected(const TAlarmItem& a) {
    TAlarmItem e = a;
    // Zeroes the bytes of the discrete tail past its ids, and the whole numeric tail for type 4,
    // since neither comes back.
    if (a.Type == kAlmDisc) std::memset(e.Disc.reserved, 0, sizeof e.Disc.reserved);
    if (a.Type == 4) std::memset(&e.Num, 0, sizeof e.Num);
    return e;
}

void ExpectSame(const TAlarmItem& got, const TAlarmItem& want) {
    // The fixed record is compared byte for byte, then each text through its member pointer.
    EXPECT_EQ(0, std::memcmp(&got.Fixed(), &want.Fixed(), kAlarmRecordSize)) << nd::ToUtf8(want.NameText());
    const UString TAlarmItem::*texts[] = {&TAlarmItem::sLoLo, &TAlarmItem::sLo, &TAlarmItem::sHi,
                                          &TAlarmItem::sHiHi, &TAlarmItem::sROC, &TAlarmItem::sDevLo,
                                          &TAlarmItem::sDevHi, &TAlarmItem::sOpen, &TAlarmItem::sClose,
                                          &TAlarmItem::sOpenCLose, &TAlarmItem::sCloseOpen, &TAlarmItem::GroupName};
    for (auto t : texts) EXPECT_EQ(got.*t, want.*t);
}

struct RoundTrip {
    const char* what;
    TAlarmItem item;
};

class AlarmXmlRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(AlarmXmlRoundTrip, EveryKindKeepsItsTailAndTexts) {
    // Sets the global default encoding from the parameter; the old value is put back after the
    // checks.
    const bool oldBin = nd::ObjArDefaultBin;
    nd::ObjArDefaultBin = GetParam();
    TAlarmItem odd = Numeric(kAlmReal);
    odd.SetName(u"StrThing");
    odd.Type = 4;   // only the head and the messages travel
    TAlarmItem untyped = Numeric(kAlmInt);
    untyped.SetName(u"NoType");
    untyped.Type = 0;
    TAlarmItem discLeftover = Discrete();
    discLeftover.SetName(u"Disc2");
    // A nonzero reserved byte must come back as zero.
    discLeftover.Disc.reserved[20] = 0x55;
    const RoundTrip cases[] = {
        {"discrete", Discrete()}, {"integer", Numeric(kAlmInt)}, {"real", Numeric(kAlmReal)},
        {"type 4", odd}, {"type 0", untyped}, {"discrete with bytes past its tail", discLeftover},
    };
    AlarmEnv e;
    for (const auto& c : cases) e.mgr->AddItem(std::make_unique<TAlarmItem>(c.item));
    ASSERT_TRUE(e.mgr->SaveToFile(e.XmlPath()));
    // A manager with no context reads the saved file back.
    TAlarmMgr back;
    ASSERT_TRUE(back.LoadFromFile(e.XmlPath()));
    // Each case has a distinct name, so the count equals the number of cases.
    EXPECT_EQ(back.Count(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TAlarmItem* got = back.Find(c.item.NameText());
        ASSERT_NE(got, nullptr);
        ExpectSame(*got, Expected(c.item));
    }
    nd::ObjArDefaultBin = oldBin;
}

INSTANTIATE_TEST_SUITE_P(Encodings, AlarmXmlRoundTrip, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "Binary" : "Xml"; });

// One item node written key by key, as a hand-edited or foreign file would hold it.
struct NodeCase {
    const char* what;
    std::function<void(nd::CNdObjAr&)> write;
    std::function<void(const TAlarmItem&)> check;
};

TEST(AlarmXmlReading, HandMadeItemNodes) {
    // Worked cases: a 40-character name keeps 31; priority 70000 does not fit 16 bits and wraps to
    // 70000 − 65536 = 4464; group −1 is kept.
    const NodeCase cases[] = {
        {"a 40-character name keeps 31",
         [](nd::CNdObjAr& ar) { ar.WriteString(u"Name", UString(40, u'n')); },
         [](const TAlarmItem& a) { EXPECT_EQ(a.NameText(), UString(31, u'n')); }},
        {"group -1 and priority 70000",
         [](nd::CNdObjAr& ar) {
             ar.WriteString(u"Name", u"x");
             ar.WriteInt(u"Type", 3);
             ar.WriteInt(u"GroupID", -1);
             ar.WriteInt(u"Pri", 70000);
         },
         [](const TAlarmItem& a) {
             EXPECT_EQ(a.GroupID, -1);
             EXPECT_EQ(a.Pri, 4464);
         }},
        {"no Type reads as 0 and takes the numeric keys",
         [](nd::CNdObjAr& ar) {
             ar.WriteString(u"Name", u"x");
             ar.WriteFloat(u"vHi", 12.5);
             ar.WriteInt(u"SIDOpen", 9);
             ar.WriteInt(u"Delay", 7);
         },
         [](const TAlarmItem& a) {
             EXPECT_EQ(a.Type, 0);
             EXPECT_EQ(a.Num.vHi, 12.5);
             EXPECT_EQ(a.Num.Delay, 7);
         }},
        {"discrete reads only its ids",
         [](nd::CNdObjAr& ar) {
             ar.WriteString(u"Name", u"x");
             ar.WriteInt(u"Type", 1);
             ar.WriteInt(u"SIDClose", 4);
             ar.WriteFloat(u"vLoLo", 99);   // would land in SIDOpen's bytes
         },
         [](const TAlarmItem& a) {
             EXPECT_EQ(a.Disc.SIDClose, 4);
             EXPECT_EQ(a.Disc.SIDOpen, 0);
             EXPECT_EQ(a.Num.vHi, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmEnv e;
        {
            // Builds an XML file with an AlarmMgr node, Count 1 and a single Item0 written by the
            // case.
            auto ar = nd::CreateObjArForWrite(nd::FromUtf8(e.XmlPath()), nd::ObjArXml);
            ar->EnterNode(u"AlarmMgr");
            ar->WriteInt(u"Count", 1);
            ar->EnterNode(u"Item0");
            c.write(*ar);
            ar->LeaveNode();
            ar->LeaveNode();
            // The inner scope closes the archive before the manager reads the file.
            ASSERT_TRUE(ar->Close());
        }
        ASSERT_TRUE(e.mgr->LoadFromFile(e.XmlPath()));
        ASSERT_EQ(e.mgr->Count(), 1);
        // Runs the case's check on the single loaded item.
        e.mgr->ForEach(c.check);
    }
}

TEST(AlarmXmlWriting, TypeFourHoldsOnlyHeadAndMessages) {
    AlarmEnv e;
    TAlarmItem a = Numeric(kAlmReal);
    a.Type = 4;
    e.mgr->AddItem(std::make_unique<TAlarmItem>(a));
    ASSERT_TRUE(e.mgr->SaveToFile(e.XmlPath()));
    // Opened with the encoding taken from the file's content.
    auto ar = nd::OpenObjArForRead(nd::FromUtf8(e.XmlPath()), nd::ObjArByContent);
    ASSERT_TRUE(ar);
    ASSERT_TRUE(ar->EnterNode(u"AlarmMgr"));
    ASSERT_TRUE(ar->EnterNode(u"Item0"));
    EXPECT_EQ(ar->ReadString(u"sHi", u"?"), u"h");
    // Each numeric and id key comes back as the default −77, showing it was never written for type
    // 4.
    for (const char16_t* k : {u"vLoLo", u"Delay", u"SIDOpen", u"SIDHH"}) EXPECT_EQ(ar->ReadInt(k, -77), -77) << nd::ToUtf8(k);
}

}  // namespace
}  // namespace almtest
