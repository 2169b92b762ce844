// Device values in both directions: the conversion tables, values taken from devices with
// scaling, clamping and dead band, and the raw form of a variable for writing.
#include <gtest/gtest.h>

#include <cstring>

#include "db_fixture.h"
#include "nd/bytes.h"
#include "nd/process/Convert.h"
#include "nd/runtime/NltMgr.h"

namespace {

using namespace nd::rt;

// The float's bit pattern sits in the low 32 bits of the device word.
uint64_t F32Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
uint64_t F64Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

// Bits above a type's width are ignored: 0x1FF as ND_UINT8 gives 255, and 0x10000 as ND_BCD16
// gives 0. Conversion to int truncates toward zero (-2.7 gives -2) and clamps at the int32 limit
// (1e12 gives 2147483647). 16777217 stays exact through both int and real. The discrete value is 1
// for any nonzero numeric value.
TEST(Convert, DeviceValuesToEachKind) {
    struct Case {
        uint16_t type;
        uint64_t bits;
        int32_t disc, integer;
        double real;
    } const cases[] = {
        {ND_BIT, 1, 1, 1, 1},
        {ND_INT8, 0xFF, 1, -1, -1},
        {ND_UINT8, 0x1FF, 1, 255, 255},
        {ND_INT16, 0x8000, 1, -32768, -32768},
        {ND_UINT16, 0xFFFF, 1, 65535, 65535},
        {ND_BCD16, 0x10000, 0, 0, 0},
        {ND_INT32, 0xFFFFFFFF, 1, -1, -1},
        {ND_INT32, 16777217, 1, 16777217, 16777217.0},  // whole, not through a float
        {ND_UINT32, 4000000000u, 1, int32_t(4000000000u), 4.0e9},
        {ND_FLOAT32, F32Bits(-2.7f), 1, -2, double(-2.7f)},
        {ND_FLOAT64, F64Bits(1234.5678), 1, 1234, 1234.5678},
        {ND_FLOAT64, F64Bits(1e12), 1, 2147483647, 1e12},
        {ND_STRING, 77, 0, 0, 0},
        {3, 1, 0, 0, 0},  // no such type
    };
    for (const auto& c : cases) {
        // The trace label combines type and low bits, for example 5000 for ND_INT16 with 0x8000
        // (32768 % 1000 is 768, so 5768).
        SCOPED_TRACE(c.type * 1000 + int(c.bits % 1000));
        EXPECT_EQ(DeviceToDiscrete(c.type, c.bits), c.disc);
        EXPECT_EQ(DeviceToInt(c.type, c.bits), c.integer);
        EXPECT_EQ(DeviceToReal(c.type, c.bits), c.real);
    }
}

TEST(Convert, ValuesToEachDeviceType) {
    // An IoValue is a kind followed by an integer field and a real field.
    auto I = [](int32_t v) { return IoValue{kInt, v, 0, {}}; };
    auto R = [](double v) { return IoValue{kReal, 0, v, {}}; };
    struct Case {
        uint16_t type;
        IoValue v;
        uint64_t bits;
    } const cases[] = {
        {ND_BIT, I(5), 1},
        {ND_BIT, R(0.0), 0},
        {ND_INT8, I(0x1FF), 0xFF},
        {ND_UINT16, I(-1), 0xFFFF},
        {ND_INT16, R(-1.9), 0xFFFF},
        {ND_INT32, R(3e9), 3000000000u},
        {ND_UINT32, I(-2), 0xFFFFFFFEu},
        {ND_FLOAT32, I(3), F32Bits(3.0f)},
        {ND_FLOAT32, R(0.5), F32Bits(0.5f)},
        {ND_FLOAT64, R(0.1), F64Bits(0.1)},  // a double reaches the device whole
        {ND_FLOAT64, I(16777217), F64Bits(16777217.0)},
        {ND_STRING, I(4), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueToDevice(c.type, c.v), c.bits) << c.type;
}

struct Intake : ::testing::Test {
    rtp::Project p;
    std::unique_ptr<rtp::LoadedDb> l;
    CNltMgr tables;
    void SetUp() override {
        p.Int(u"Scaled", 0, 0, 100);     // 18
        p.Int(u"Banded", 10, 0, 100, 5);  // 19
        p.Real(u"Wide", 0, -1e10, 1e10);  // 20
        p.Str(u"Text", u"");             // 21
        p.Disc(u"Bit", 0);               // 22
        p.Real(u"Curve", 0, 0, 1000);    // 23
        l = std::make_unique<rtp::LoadedDb>(p.Write());
        ASSERT_EQ(l->Load(), 0);
        nd::ByteWriter w;  // table 100: (0, 0) (10, 100)
        // Builds the byte form CNltMgr::LoadBytes reads, holding table 100 and its two points.
        w.U32(1), w.U32(100), w.U32(2), w.U32(0), w.F64(0), w.F64(0), w.F64(10), w.F64(100);
        tables.LoadBytes(w.data().data(), w.size());
        l->db.SetTables(&tables);
        // With both use flags set, each store calls the script and picture hooks that l->hooks
        // records.
        for (int n = 18; n <= 23; ++n) l->db.SetUseFlag(n, kUseScripts | kUsePicture);
    }
    CRealDB& db() { return l->db; }
};

TEST_F(Intake, LinearScalingClampingAndDeadBand) {
    VarRecInt& s = db().Int(18);
    // Raw 0 to 4000 maps onto Scaled's span 0 to 100: 2000 gives 50, and 5000 clamps to 100.
    s.conv = 1, s.minRaw = 0, s.maxRaw = 4000;
    struct Case {
        int var;
        uint64_t raw;
        int32_t expect;
    } const cases[] = {
        {18, 2000, 50}, {18, 5000, 100}, {18, 0, 0}, {19, 14, 10}, {19, 15, 15}, {19, 11, 15}, {19, 9, 9},
    };
    for (const auto& c : cases) {
        db().StoreDeviceValue(c.var, ND_INT16, 4, c.raw);
        EXPECT_EQ(db().GetIntAttr(c.var, 3), c.expect) << c.var << " " << c.raw;
    }
    // A raw range of no width leaves the value as read, without a division by zero.
    s.minRaw = s.maxRaw = 7;
    db().StoreDeviceValue(18, ND_INT16, 4, 40);
    EXPECT_EQ(db().GetIntAttr(18, 3), 40);
    VarRecReal& w = db().Real(20);
    // Zero raw width again. The ND_UINT32 value is read unsigned, so it stays 4e9 rather than
    // going negative.
    w.conv = 1, w.minRaw = 5, w.maxRaw = 5;
    db().StoreDeviceValue(20, ND_UINT32, 4, 4000000000u);
    EXPECT_EQ(db().GetRealAttr(20, 3), 4.0e9);
}

TEST_F(Intake, AnEqualValueMarksTheFirstUpdateOnly) {
    auto& calls = l->hooks.calls;
    calls.clear();
    db().StoreDeviceValue(22, ND_BIT, 4, 0);
    db().StoreDeviceValue(22, ND_BIT, 4, 0);
    // An equal value still marks its first update. The second identical store calls no hook at
    // all.
    EXPECT_EQ(calls, (std::vector<std::string>{"script:22:29", "picture:22"}));
    calls.clear();
    db().StoreDeviceValue(22, ND_BIT, 4, 1);
    // A changed value adds the script:22:3 call ahead of the two calls an equal value makes.
    EXPECT_EQ(calls, (std::vector<std::string>{"script:22:3", "script:22:29", "picture:22"}));
    calls.clear();
    db().StoreWriteDone(22);
    db().StoreWriteDone(22);
    // Only the first StoreWriteDone calls the hooks.
    EXPECT_EQ(calls, (std::vector<std::string>{"script:22:30", "picture:22"}));
    // A system variable takes no device value. 6 follows the clock's seconds, so the
    // value stored must be one no clock field can hold.
    db().StoreDeviceValue(6, ND_INT16, 4, 9999);
    EXPECT_NE(db().GetIntAttr(6, 3), 9999);
}

TEST_F(Intake, TextsAreCutTo127Units) {
    const nd::UString longText(200, u'q');
    // A text value reaches StoreDeviceValue as a pointer carried in the 64-bit word.
    db().StoreDeviceValue(21, ND_STRING, 4, uint64_t(uintptr_t(longText.c_str())));
    EXPECT_EQ(db().GetStringAttr(21, 3), nd::UString(127, u'q'));
    db().StoreDeviceValue(21, ND_INT16, 4, 5);  // not a text type: nothing
    EXPECT_EQ(db().GetStringAttr(21, 3).size(), 127u);
}

TEST_F(Intake, NonLinearTablesBothWaysAndAnUnknownTableRefused) {
    VarRecReal& c = db().Real(23);
    // conv 100 selects table 100. Raw 5 lies halfway between 0 and 10, giving 50; GetIoValue turns
    // 50 back into 5.
    c.conv = 100;
    db().StoreDeviceValue(23, ND_INT16, 4, 5);
    EXPECT_DOUBLE_EQ(db().GetRealAttr(23, 3), 50);
    auto raw = db().GetIoValue(23);
    ASSERT_TRUE(raw);
    EXPECT_DOUBLE_EQ(raw->r, 5);
    c.conv = 150;  // no such table
    // With no such table the stored 50 is left unchanged, and GetIoValue returns nothing.
    db().StoreDeviceValue(23, ND_INT16, 4, 8);
    EXPECT_DOUBLE_EQ(db().GetRealAttr(23, 3), 50);
    EXPECT_FALSE(db().GetIoValue(23));
}

TEST_F(Intake, RawValuesForWritingKeepTheirPrecision) {
    VarRecInt& s = db().Int(18);
    s.conv = 1, s.minRaw = 0, s.maxRaw = 4000, s.value = 50;
    // 50 within 0..100 maps back onto raw 0..4000, giving 2000.
    EXPECT_EQ(db().GetIoValue(18)->i, 2000);
    s.minValue = s.maxValue = 50;  // no engineering span: the value itself
    EXPECT_EQ(db().GetIoValue(18)->i, 50);
    s.minValue = -2147483647, s.maxValue = 2147483647, s.minRaw = 0, s.maxRaw = 2147483647, s.value = 2147483647;
    EXPECT_EQ(db().GetIoValue(18)->i, 2147483647);  // no overflow on the way
    db().Real(20).value = 16777217.0;
    // The real comes back whole in r, not rounded through a float.
    EXPECT_EQ(db().GetIoValue(20)->r, 16777217.0);
    // Kind 0 marks the absence of a raw value for a system variable.
    EXPECT_EQ(db().GetIoValue(3)->kind, 0);  // system variables have none
}

}  // namespace
