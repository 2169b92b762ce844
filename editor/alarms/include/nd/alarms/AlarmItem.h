// One alarm definition: the 256-byte fixed part, which is also the record of the
// compiled Alarm.dat that the runtime reads byte for byte, and the twelve texts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

namespace nd::alarms {

inline constexpr int kAlmNameUnits = 32;   // 31 characters and the NUL
inline constexpr size_t kAlarmRecordSize = 256;

// Flag of a discrete definition: exactly one of these.
enum : uint16_t { AF_Open = 0x0001, AF_Close = 0x0002, AF_Change = 0x0004 };
// Flag bits of a numeric definition.
enum : uint16_t {
    AF_LoLo = 0x0008, AF_Lo = 0x0010, AF_Hi = 0x0020, AF_HiHi = 0x0040, AF_ROC = 0x0080,
    AF_DevHi = 0x0100, AF_DevLo = 0x0200, AF_Delay = 0x1000, AF_Dead = 0x2000, AF_DevDead = 0x4000,
};
inline constexpr uint16_t kAnyNumericAlarm = AF_LoLo | AF_Lo | AF_Hi | AF_HiHi | AF_ROC | AF_DevHi | AF_DevLo;
inline constexpr uint16_t kAnyLimit = AF_LoLo | AF_Lo | AF_Hi | AF_HiHi;

enum : uint16_t { kAlmDisc = 1, kAlmInt = 2, kAlmReal = 3 };

struct TAlmDiscTail {
    int32_t SIDOpen, SIDClose, SIDOpenClose, SIDCloseOpen;
    uint8_t reserved[168];
};

struct TAlmNumTail {
    double vLoLo, vLo, vHi, vHiHi, vDead, vDevTarget, DevL, DevH, vDevDead, vROC;
    int32_t ROCUnit;  // 0 second, 1 minute, 2 hour
    int32_t Delay;    // whole seconds
    int32_t SIDLL, SIDL, SIDH, SIDHH, SIDROC, SIDDevLo, SIDDevHi;
    uint8_t reserved[68];
};

// The fixed part exactly as Alarm.dat holds it (little-endian hosts only).
struct TAlarmFixed {
    char16_t Name[kAlmNameUnits];
    uint16_t Type;
    uint16_t Flag;
    int16_t GroupID;
    uint16_t Pri;
    union {
        TAlmDiscTail Disc;
        TAlmNumTail Num;
    };
};

static_assert(std::endian::native == std::endian::little, "Alarm.dat records are copied as they lie in memory");
static_assert(sizeof(TAlmDiscTail) == 184 && sizeof(TAlmNumTail) == 184);
static_assert(sizeof(TAlarmFixed) == kAlarmRecordSize);
static_assert(offsetof(TAlarmFixed, Type) == 64 && offsetof(TAlarmFixed, Flag) == 66);
static_assert(offsetof(TAlarmFixed, GroupID) == 68 && offsetof(TAlarmFixed, Pri) == 70);
static_assert(offsetof(TAlarmFixed, Disc) == 72 && offsetof(TAlarmFixed, Num) == 72);
static_assert(offsetof(TAlmDiscTail, SIDClose) == 4 && offsetof(TAlmDiscTail, SIDOpenClose) == 8);
static_assert(offsetof(TAlmDiscTail, SIDCloseOpen) == 12 && offsetof(TAlmDiscTail, reserved) == 16);
static_assert(offsetof(TAlmNumTail, vLo) == 80 - 72 && offsetof(TAlmNumTail, vHi) == 88 - 72);
static_assert(offsetof(TAlmNumTail, vHiHi) == 96 - 72 && offsetof(TAlmNumTail, vDead) == 104 - 72);
static_assert(offsetof(TAlmNumTail, vDevTarget) == 112 - 72 && offsetof(TAlmNumTail, DevL) == 120 - 72);
static_assert(offsetof(TAlmNumTail, DevH) == 128 - 72 && offsetof(TAlmNumTail, vDevDead) == 136 - 72);
static_assert(offsetof(TAlmNumTail, vROC) == 144 - 72 && offsetof(TAlmNumTail, ROCUnit) == 152 - 72);
static_assert(offsetof(TAlmNumTail, Delay) == 156 - 72 && offsetof(TAlmNumTail, SIDLL) == 160 - 72);
static_assert(offsetof(TAlmNumTail, SIDL) == 164 - 72 && offsetof(TAlmNumTail, SIDH) == 168 - 72);
static_assert(offsetof(TAlmNumTail, SIDHH) == 172 - 72 && offsetof(TAlmNumTail, SIDROC) == 176 - 72);
static_assert(offsetof(TAlmNumTail, SIDDevLo) == 180 - 72 && offsetof(TAlmNumTail, SIDDevHi) == 184 - 72);
static_assert(offsetof(TAlmNumTail, reserved) == 188 - 72);

// A definition: zero fixed part and empty texts when made; copies share nothing.
struct TAlarmItem : TAlarmFixed {
    TAlarmItem();
    TAlarmItem(const TAlarmItem&) = default;
    TAlarmItem& operator=(const TAlarmItem&) = default;

    UString NameText() const;
    // At most 31 units; the rest of the field is zero.
    void SetName(UStringView name);
    bool IsDiscrete() const { return Type == kAlmDisc; }
    bool IsNumeric() const { return Type != kAlmDisc; }
    const TAlarmFixed& Fixed() const { return *this; }

    UString sLoLo, sLo, sHi, sHiHi, sROC, sDevLo, sDevHi;
    UString sOpen, sClose, sOpenCLose, sCloseOpen;
    UString GroupName;
};

// The archive form of one definition; refers to the item without owning it.
class TAlarmItemXML : public CNdLoadStoreAble {
public:
    explicit TAlarmItemXML(TAlarmItem& item) : item_(item) {}
    void LoadStore(CNdObjAr& ar) override;

private:
    TAlarmItem& item_;
};

}  // namespace nd::alarms
