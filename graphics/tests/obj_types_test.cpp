/*
 * Checks the static object-type tables. For each used id, GetControlInfo and GetTypeNameById must
 * agree on its family and name. Unused ids must give null and an empty name. ObjTypeNames must
 * list 25 rows before its -1 sentinel. Each id's capability record is checked as a digit string,
 * one digit per ObjCap flag.
 */
#include <gtest/gtest.h>

#include "nd/ObjTypes.h"

TEST(ObjTypes, InfoNamesAndFamilies) {
    struct Case { int id; int family; const char16_t* name; };
    const Case cases[] = {
        {1, 1, u"直线"}, {3, 29, u"圆弧"}, {4, 29, u"扇形"}, {6, 28, u"折线"}, {11, 30, u"历史报警窗口"},
        {18, 28, u"管道"}, {23, 23, u"画面"}, {27, 27, u"控件父类"}, {33, 33, u"控件父类2"},
    };
    for (const auto& c : cases) {
        const TNdControlInfo* i = GetControlInfo(c.id);
        ASSERT_NE(i, nullptr) << c.id;
        EXPECT_EQ(i->FamilyId, c.family);
        EXPECT_EQ(nd::UString(i->Name), c.name);
        EXPECT_EQ(GetTypeNameById(c.id), c.name);
    }
    // These are gaps inside the used range plus the -1 sentinel value, and none of them may find a
    // record.
    for (int unused : {0, 19, 20, 26, 28, 29, 30, 31, 32, 34, -1}) {
        EXPECT_EQ(GetControlInfo(unused), nullptr) << unused;
        EXPECT_EQ(GetTypeNameById(unused), u"") << unused;
    }
    int rows = 0;
    // The walk stops at the row whose TypeId is -1, so that sentinel row must stay last in the
    // table.
    for (const ControlTypeName* r = ObjTypeNames(); r->TypeId != -1; ++r) {
        ++rows;
        EXPECT_EQ(GetTypeNameById(r->TypeId), r->Name);
    }
    EXPECT_EQ(rows, 25);
}

TEST(ObjTypes, StaticCapabilityRecords) {
    auto caps = [](int id) {
        std::string s;
        const ObjCaps c = GetStaticCaps(id);
        // Position i of the string is flag i, so each expected string has exactly ObjCap::Count
        // characters.
        for (int i = 0; i < ObjCap::Count; ++i) s += char('0' + c[i]);
        return s;
    };
    EXPECT_EQ(caps(1), "10001101011111");
    EXPECT_EQ(caps(17), "11001111111111");
    EXPECT_EQ(caps(18), "11100001111111");
    EXPECT_EQ(caps(8), "10110001011100");
    EXPECT_EQ(caps(10), "01000100010100");
    EXPECT_EQ(caps(22), "11000000001011");
    EXPECT_EQ(caps(23), "11111111110111");
    EXPECT_EQ(caps(13), "01000000000000");
    // Id 33 has info and a name but no capabilities, and the unknown id 99 gives the same all-zero
    // record instead of failing.
    EXPECT_EQ(caps(33), "00000000000000");
    EXPECT_EQ(caps(99), "00000000000000");
    EXPECT_EQ(GetStaticCaps(8)[ObjCap::LinkRotate], 0);
}
