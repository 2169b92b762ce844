/*
 * Builds alarm records and carries them to and from a keyed XML archive. The constructor zeroes
 * the fixed part, and the name lives in a fixed-size buffer. LoadStore walks the key tables below
 * in the same order in both directions. Which tail is written depends on Type: the four discrete
 * ints for kAlmDisc, nothing for type 4, and the numeric reals and ints for any other type.
 */
#include "nd/alarms/AlarmItem.h"

#include <cstring>

namespace nd::alarms {

// Only the bytes of the TAlarmFixed base are zeroed.
TAlarmItem::TAlarmItem() { std::memset(static_cast<TAlarmFixed*>(this), 0, sizeof(TAlarmFixed)); }

// The buffer need not end in a zero, so the length stops at the first zero or at kAlmNameUnits,
// whichever comes first.
UString TAlarmItem::NameText() const {
    size_t n = 0;
    while (n < kAlmNameUnits && Name[n]) ++n;
    return UString(Name, n);
}

void TAlarmItem::SetName(UStringView name) { CopyTextToBuffer(Name, name, kAlmNameUnits); }

namespace {

// Pairs each archive key with its member, so store and load share one list; load finds values by
// key, so renaming a key loses that field in existing files.
struct TextKey {
    const char16_t* key;
    UString TAlarmItem::*field;
};
constexpr TextKey kMessages[] = {
    {u"sLoLo", &TAlarmItem::sLoLo}, {u"sLo", &TAlarmItem::sLo}, {u"sHi", &TAlarmItem::sHi},
    {u"sHiHi", &TAlarmItem::sHiHi}, {u"sROC", &TAlarmItem::sROC}, {u"sDevLo", &TAlarmItem::sDevLo},
    {u"sDevHi", &TAlarmItem::sDevHi}, {u"sOpen", &TAlarmItem::sOpen}, {u"sClose", &TAlarmItem::sClose},
    {u"sOpenCLose", &TAlarmItem::sOpenCLose}, {u"sCloseOpen", &TAlarmItem::sCloseOpen},
};

struct RealKey {
    const char16_t* key;
    double TAlmNumTail::*field;
};
constexpr RealKey kReals[] = {
    {u"vLoLo", &TAlmNumTail::vLoLo}, {u"vLo", &TAlmNumTail::vLo}, {u"vHi", &TAlmNumTail::vHi},
    {u"vHiHi", &TAlmNumTail::vHiHi}, {u"vDevTarget", &TAlmNumTail::vDevTarget}, {u"vDead", &TAlmNumTail::vDead},
    {u"DevL", &TAlmNumTail::DevL}, {u"DevH", &TAlmNumTail::DevH}, {u"vDevDead", &TAlmNumTail::vDevDead},
    {u"vROC", &TAlmNumTail::vROC},
};

struct IntKey {
    const char16_t* key;
    int32_t TAlmNumTail::*field;
};
constexpr IntKey kNumInts[] = {
    {u"Delay", &TAlmNumTail::Delay}, {u"ROCUnit", &TAlmNumTail::ROCUnit}, {u"SIDDevHi", &TAlmNumTail::SIDDevHi},
    {u"SIDDevLo", &TAlmNumTail::SIDDevLo}, {u"SIDH", &TAlmNumTail::SIDH}, {u"SIDHH", &TAlmNumTail::SIDHH},
    {u"SIDL", &TAlmNumTail::SIDL}, {u"SIDLL", &TAlmNumTail::SIDLL}, {u"SIDROC", &TAlmNumTail::SIDROC},
};

struct DiscKey {
    const char16_t* key;
    int32_t TAlmDiscTail::*field;
};
// These ints sit in the Disc tail, not in Num.
constexpr DiscKey kDiscInts[] = {
    {u"SIDOpen", &TAlmDiscTail::SIDOpen}, {u"SIDClose", &TAlmDiscTail::SIDClose},
    {u"SIDOpenClose", &TAlmDiscTail::SIDOpenClose}, {u"SIDCloseOpen", &TAlmDiscTail::SIDCloseOpen},
};

}  // namespace

void TAlarmItemXML::LoadStore(CNdObjAr& ar) {
    TAlarmItem& a = item_;
    if (ar.IsStoring()) {
        ar.WriteString(u"Name", a.NameText());
        ar.WriteInt(u"Type", int(a.Type));
        ar.WriteInt(u"Flag", int(a.Flag));
        ar.WriteInt(u"GroupID", int(a.GroupID));
        ar.WriteString(u"GroupName", a.GroupName);
        ar.WriteInt(u"Pri", int(a.Pri));
        for (const auto& m : kMessages) ar.WriteString(m.key, a.*m.field);
        // Type 4 stores no tail at all.
        if (a.Type == kAlmDisc) {
            for (const auto& k : kDiscInts) ar.WriteInt(k.key, a.Disc.*k.field);
        } else if (a.Type != 4) {
            for (const auto& k : kReals) ar.WriteFloat(k.key, a.Num.*k.field);
            for (const auto& k : kNumInts) ar.WriteInt(k.key, a.Num.*k.field);
        }
        // Returning here keeps storing from falling into the load code below.
        return;
    }
    a.SetName(ar.ReadString(u"Name", u""));
    // Integers keep their low 16 bits, as the 16-bit fields of the record hold them.
    a.Type = uint16_t(ar.ReadInt(u"Type", 0));
    a.Flag = uint16_t(ar.ReadInt(u"Flag", 0));
    // The value passes through uint16_t to int16_t, so a stored 65535 comes back as -1.
    a.GroupID = int16_t(uint16_t(ar.ReadInt(u"GroupID", 0)));
    a.GroupName = ar.ReadString(u"GroupName", u"");
    a.Pri = uint16_t(ar.ReadInt(u"Pri", 0));
    for (const auto& m : kMessages) a.*m.field = ar.ReadString(m.key, u"");
    // Num is cleared first so that a type-4 record carries no numeric values over from before.
    std::memset(&a.Num, 0, sizeof a.Num);
    if (a.Type == kAlmDisc) {
        for (const auto& k : kDiscInts) a.Disc.*k.field = ar.ReadInt(k.key, 0);
    } else if (a.Type != 4) {
        for (const auto& k : kReals) a.Num.*k.field = ar.ReadFloat(k.key, 0.0);
        for (const auto& k : kNumInts) a.Num.*k.field = ar.ReadInt(k.key, 0);
    }
}

}  // namespace nd::alarms
