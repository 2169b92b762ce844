/*
 * Checks the conversion helpers against fixed examples: each byte-order code against the wire
 * images of 0x11223344 and 0x1122, BCD encoding and decoding with their refusals, and the parsing
 * of integer parameter text.
 */
#include "nd/drv/convert.h"

#include <gtest/gtest.h>

#include <array>

namespace nd::drv {
namespace {

struct OrderCase {
    const char16_t* text;
    ByteOrder order;
    // Each wire image is read in both directions: Put must produce it and Get must give back the
    // value.
    std::array<uint8_t, 4> wire32;  // 0x11223344
    std::array<uint8_t, 2> wire16;  // 0x1122
};

// A 16-bit value has no word pair to swap, so 3412 places it as 1234 does and 4321 as 2143 does.
const OrderCase kOrders[] = {
    {u"1234", ByteOrder::B1234, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22}},
    {u"2143", ByteOrder::B2143, {0x22, 0x11, 0x44, 0x33}, {0x22, 0x11}},
    {u"3412", ByteOrder::B3412, {0x33, 0x44, 0x11, 0x22}, {0x11, 0x22}},
    {u"4321", ByteOrder::B4321, {0x44, 0x33, 0x22, 0x11}, {0x22, 0x11}},
};

TEST(ByteOrder, EachCodePlacesAndTakesBackBothWidths) {
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(int(c.order));
        ASSERT_EQ(ParseByteOrder(c.text), c.order);
        uint8_t w[4];
        Put32(c.order, 0x11223344u, w);
        EXPECT_EQ(std::to_array(w), c.wire32);
        EXPECT_EQ(Get32(c.order, c.wire32.data()), 0x11223344u);
        Put16(c.order, 0x1122, w);
        EXPECT_EQ(w[0], c.wire16[0]);
        EXPECT_EQ(w[1], c.wire16[1]);
        EXPECT_EQ(Get16(c.order, c.wire16.data()), 0x1122);
    }
}

TEST(ByteOrder, OnlyTheFourCodesAreAccepted) {
    // Surrounding spaces are trimmed, but inner spaces, extra text or other digit orders fail.
    for (const char16_t* bad : {u"1243", u"0", u"", u"abc", u"3412x", u"12 34"}) EXPECT_FALSE(ParseByteOrder(bad));
    EXPECT_FALSE(ParseByteOrder(nullptr));
    EXPECT_EQ(ParseByteOrder(u" 4321 "), ByteOrder::B4321);
}

TEST(Bcd, EncodesDecodesAndRefusesWhatIsNotBcd) {
    struct Case {
        int64_t value;
        int digits;
        std::optional<uint32_t> raw;
    } enc[] = {
        {0, 4, 0x0000},        {1234, 4, 0x1234},         {9999, 4, 0x9999},
        {12345, 4, 0x2345},    {12345678, 8, 0x12345678}, {99999999, 8, 0x99999999},
        {-1, 4, std::nullopt}, {-5, 8, std::nullopt},
    };
    for (const Case& c : enc) EXPECT_EQ(EncodeBcd(c.value, c.digits), c.raw) << c.value;
    struct Dec {
        uint32_t raw;
        int digits;
        std::optional<uint32_t> value;
    } dec[] = {
        {0x1234, 4, 1234},         {0x9999, 4, 9999},         {0x12345678, 8, 12345678},
        {0x12A4, 4, std::nullopt}, {0xF000, 4, std::nullopt}, {0x1234567F, 8, std::nullopt},
    };
    for (const Dec& d : dec) EXPECT_EQ(DecodeBcd(d.raw, d.digits), d.value) << std::hex << d.raw;
}

TEST(ParamText, DecimalIntegersAndNonNumbersAsZero) {
    EXPECT_EQ(ParamInt(u"32"), 32);
    EXPECT_EQ(ParamInt(u" 7 "), 7);
    EXPECT_EQ(ParamInt(u"-3"), -3);
    EXPECT_EQ(ParamInt(u"abc"), 0);
    EXPECT_EQ(ParamInt(u"12abc"), 0);
    // Anything not wholly a decimal integer, a hex prefix included, reads as 0; ParamIntStrict
    // refuses such text instead.
    EXPECT_EQ(ParamInt(u"0x10"), 0);
    EXPECT_EQ(ParamInt(nullptr), 0);
    EXPECT_FALSE(ParamIntStrict(u"1.5"));
    EXPECT_FALSE(ParamIntStrict(u"-"));
}

}  // namespace
}  // namespace nd::drv
