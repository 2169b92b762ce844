/*
 * Tests the link classes against their fixed properties. Each reports a kind made of a slot, a
 * sub-kind and a name, along with a runtime class with schema 100 and a set base class. Clones and
 * copies are deep. SetDefaults fills values specific to each class. ReplaceVarName and
 * RegisterLangTexts walk each expression or text a link holds. A shared kind table builds
 * prototypes in a fixed order and rebuilds them after they are freed. Tests that touch variable
 * names or language texts run under ScopedServices, whose fake language records every call.
 * RegisterGraphicClasses is called before classes are looked up by name.
 */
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
#include "nd/LinkKindTable.h"

using ndtest::Dump;

// Slot -1 marks the two base classes. Input classes share slot 0 and output classes share slot 1,
// both told apart by sub-kind. Every other class has its own slot and sub-kind -1.
TEST(LinkKinds, EveryClassNamesItsSlotSubKindAndName) {
    struct Case { std::unique_ptr<CNdLink> link; const char* cls; int slot, sub; const char16_t* name; };
    Case cases[] = {
        {std::make_unique<CNdLink>(), "CNdLink", -1, -1, u"基础动画连接"},
        {std::make_unique<CNdEvent>(), "CNdEvent", -1, -1, u"基础输入连接"},
        {std::make_unique<CAniFill>(), "CAniFill", 2, -1, u"填充比例"},
        {std::make_unique<CAniVShift>(), "CAniVShift", 7, -1, u"竖向移动"},
        {std::make_unique<CAniHShift>(), "CAniHShift", 8, -1, u"横向移动"},
        {std::make_unique<CAniBlink>(), "CAniBlink", 9, -1, u"闪烁"},
        {std::make_unique<CAniSize>(), "CAniSize", 6, -1, u"缩放"},
        {std::make_unique<CAniRotate>(), "CAniRotate", 3, -1, u"旋转"},
        {std::make_unique<CAniPen>(), "CAniPen", 5, -1, u"线条色"},
        {std::make_unique<CAniHide>(), "CAniHide", 10, -1, u"隐藏"},
        {std::make_unique<CAniEnable>(), "CAniEnable", 11, -1, u"使能"},
        {std::make_unique<CAniBrush>(), "CAniBrush", 4, -1, u"填充色"},
        {std::make_unique<CEvtNum>(), "CEvtNum", 0, 3, u"数字输入"},
        {std::make_unique<CEvtText>(), "CEvtText", 0, 1, u"字符串输入"},
        {std::make_unique<CEvtDisc>(), "CEvtDisc", 0, 2, u"开关量输入"},
        {std::make_unique<CEvtBtn>(), "CEvtBtn", 0, 4, u"按钮输入"},
        {std::make_unique<CEvtShift>(), "CEvtShift", 0, 5, u"滑动位置输入"},
        {std::make_unique<CAniNumOut>(), "CAniNumOut", 1, 4, u"数字输出"},
        {std::make_unique<CAniTextOut>(), "CAniTextOut", 1, 3, u"字符串输出"},
        {std::make_unique<CAniMultiTextOut>(), "CAniMultiTextOut", 1, 1, u"多状态文本"},
        {std::make_unique<CAniDiscOut>(), "CAniDiscOut", 1, 2, u"开关量输出"},
        {std::make_unique<CAniMultiGraphicOut>(), "CAniMultiGraphicOut", 1, 5, u"多状态图"},
        {std::make_unique<CAniPipe>(), "CAniPipe", 1, 6, u"管道流动"},
    };
    RegisterGraphicClasses();
    for (const auto& c : cases) {
        const LinkKindInfo& k = c.link->GetKindInfo();
        EXPECT_EQ(k.LinkSlot, c.slot) << c.cls;
        EXPECT_EQ(k.SubKind, c.sub) << c.cls;
        EXPECT_EQ(nd::UString(k.KindName), c.name) << c.cls;
        const CRuntimeClass* rc = c.link->GetRuntimeClass();
        EXPECT_STREQ(rc->m_lpszClassName, c.cls);
        EXPECT_EQ(rc->m_wSchema, 100u);
        EXPECT_EQ(CRuntimeClass::FromName(c.cls), rc) << c.cls;
        // Worked example: CEvtNum has slot 0, so its base must be CNdEvent. CNdEvent itself has
        // slot -1, so its base must be CNdLink. Only CNdLink derives directly from CObject.
        const bool isEvent = c.slot == 0 && std::string(c.cls) != "CNdEvent";
        EXPECT_STREQ(rc->m_pBaseClass->m_lpszClassName,
                     std::string(c.cls) == "CNdLink" ? "CObject" : isEvent ? "CNdEvent" : "CNdLink");
        // A clone is of the same class and stores the same keys.
        std::unique_ptr<CNdLink> clone(c.link->Clone());
        EXPECT_EQ(clone->GetRuntimeClass(), rc);
        EXPECT_EQ(Dump(*clone), Dump(*c.link)) << c.cls;
    }
}

// SetTokens keeps tokens only up to the default-constructed one, which is why Count() is 4 and the
// kShort token after it is dropped. The copy holds those four plus an explicit kEnd, five items in
// all. Token type 9 carries no operand, so its shorts come through as {0,0}.
TEST(TokenList, DeepCopyDuplicatesTextsAndStopsAtTheEnd) {
    NdToken text;
    text.type = NdToken::kText;
    text.text = u"Tank1";
    NdToken pair;
    pair.type = NdToken::kPair;
    pair.shorts = {3, 4};
    NdToken value;
    value.type = NdToken::kValue;
    value.value = {1, 2, 3, 4, 5, 6, 7, 8};
    NdToken plain;
    plain.type = 9;
    plain.shorts = {5, 5};  // no operand for this type: not copied
    NdToken after;
    after.type = NdToken::kShort;
    CNdLink a;
    a.SetTokens(std::make_unique<NdTokenList>(std::vector<NdToken>{text, pair, value, plain, NdToken{}, after}));
    ASSERT_EQ(a.GetTokensRef()->Count(), 4u);

    CNdLink b;
    b.CopyFrom(&a);
    // Clearing the source after the copy shows that the text tokens were duplicated rather than
    // shared.
    a.SetTokens(nullptr);  // freeing the source leaves the copy intact
    const auto& items = b.GetTokensRef()->Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, u"Tank1");
    EXPECT_EQ(items[1].shorts, (std::array<int16_t, 2>{3, 4}));
    EXPECT_EQ(items[2].value[7], 8);
    EXPECT_EQ(items[3].shorts, (std::array<int16_t, 2>{0, 0}));
    EXPECT_EQ(items[4].type, NdToken::kEnd);
}

// Cloning copies entries and the Down and Press sub-links by value, so changing the copy never
// reaches the original. The clone's down link is a different object.
TEST(Links, CopiesAreIndependent) {
    CAniPen pen;
    pen.SetDefaults();
    pen.Exp = u"Level";
    std::unique_ptr<CAniPen> copy(pen.Clone());
    copy->Entries[0].Pen.Color = 0x00FF00;
    EXPECT_EQ(pen.Entries[0].Pen.Color, 0x0000FF);

    CEvtBtn btn;
    btn.Exp = u"Up=1";
    btn.Down.Exp = u"Down=1";
    btn.Press.Exp = u"Held=1";
    btn.Interval = 250;
    std::unique_ptr<CEvtBtn> b2(btn.Clone());
    EXPECT_EQ(b2->Down.Exp, u"Down=1");
    EXPECT_EQ(b2->Press.Exp, u"Held=1");
    EXPECT_EQ(b2->Interval, 250);
    EXPECT_NE(b2->GetDownLink(), btn.GetDownLink());
    b2->Down.Exp = u"x";
    EXPECT_EQ(btn.Down.Exp, u"Down=1");

    // Copying from a link of another class copies only what they share.
    CAniHide hide;
    hide.ShowTrue = 0;
    hide.CopyFrom(&pen);
    EXPECT_EQ(hide.Exp, u"Level");
    EXPECT_EQ(hide.ShowTrue, 0);
}

// SetDefaults replaces existing entries, so five become two. It can also overwrite constructor
// values: Dir goes from 5 to 3 and maxVal from 5 to 100. For the discrete input it fills the on
// and off texts but keeps the prompt, while for the number input it clears the prompt.
TEST(Links, SetDefaults) {
    CAniPen pen;
    pen.Entries.resize(5);
    pen.SetDefaults();
    ASSERT_EQ(pen.Entries.size(), 2u);
    EXPECT_EQ(pen.Entries[0].Pen, CNdPen(PS_Solid, 1, 0x0000FF));
    EXPECT_EQ(pen.Entries[1].Pen, CNdPen(PS_Solid, 1, 0xFF0000));
    EXPECT_EQ(pen.Entries[1].Value, 100);

    CAniMultiTextOut mt;
    mt.SetDefaults();
    ASSERT_EQ(mt.Entries.size(), 2u);
    EXPECT_EQ(mt.Entries[1].Text, u"MultiText2");
    EXPECT_EQ(mt.Entries[1].Color, 0xFF0000);
    EXPECT_EQ(mt.Entries[1].Align, 1);
    EXPECT_EQ(mt.Entries[1].Font.Face(), kDefaultFace);
    EXPECT_EQ(mt.Entries[1].Font.Height, 14);

    CAniSize size;
    EXPECT_EQ(size.Dir, 5);
    size.SetDefaults();
    EXPECT_EQ(size.Dir, 3);

    CAniFill fill;
    fill.Brush.BColor = 0x123456;
    fill.SetDefaults();
    EXPECT_EQ(fill.Brush.BColor, 0);
    EXPECT_EQ(fill.Dir, 3);

    CAniPipe pipe;
    EXPECT_EQ(pipe.Exp, u"");
    pipe.SetDefaults();
    EXPECT_EQ(pipe.Exp, u"5");

    CEvtDisc disc;
    disc.Msg = u"prompt";
    EXPECT_EQ(disc.OnMsg, u"");
    disc.SetDefaults();
    EXPECT_EQ(disc.OnMsg, u"打开");
    EXPECT_EQ(disc.OffMsg, u"关闭");
    EXPECT_EQ(disc.Msg, u"prompt");

    CEvtNum num;
    num.Msg = u"prompt";
    num.maxVal = 5;
    num.SetDefaults();
    EXPECT_EQ(num.Msg, u"");
    EXPECT_EQ(num.maxVal, 100);

    CAniDiscOut out;
    EXPECT_FALSE(out.OnMsg.has_value());
    out.SetDefaults();
    EXPECT_EQ(out.OnMsg, u"打开");
    // Passing nullopt for the on text empties the optional again.
    out.SetTexts(std::nullopt, u"x");
    EXPECT_FALSE(out.OnMsg.has_value());
}

// The return value counts the expressions changed, and only whole names match. So "Tank10" is left
// alone when renaming Tank1, and an empty expression changes nothing.
TEST(Links, ReplaceVarName) {
    ndtest::ScopedServices services;
    struct Case { const char16_t* exp; int changed; const char16_t* after; };
    const Case cases[] = {
        {u"Tank1+1", 1, u"Tank9+1"}, {u"Tank10+Tank1", 1, u"Tank10+Tank9"}, {u"Tank10", 0, u"Tank10"},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        CAniVShift link;
        link.Exp = c.exp;
        EXPECT_EQ(link.ReplaceVarName(u"Tank1", u"Tank9"), c.changed) << nd::ToUtf8(c.exp);
        EXPECT_EQ(link.Exp, c.after);
    }
    CEvtBtn btn;
    btn.Exp = btn.Down.Exp = btn.Press.Exp = u"V=V+1";
    // A button has three expressions (Exp, Down and Press), and each one counts once.
    EXPECT_EQ(btn.ReplaceVarName(u"V", u"W"), 3);
    EXPECT_EQ(btn.Press.Exp, u"W=W+1");
    CEvtShift shift;
    shift.Exp = u"V";
    // The slide input returns 0 and keeps its expression even though the name matches.
    EXPECT_EQ(shift.ReplaceVarName(u"V", u"W"), 0);
    EXPECT_EQ(shift.Exp, u"V");
}

// Each text is registered under the caller's prefix, a colon and the class's kind name, with one
// call per text and in order. The ids that come back are stored on the link: here the number
// prompt gets 1 and the discrete off text gets 3.
TEST(Links, RegisterLangTexts) {
    ndtest::ScopedServices services;
    using Call = ndtest::FakeLanguage::Call;
    CEvtNum num;
    num.Msg = u"输入液位";
    num.RegisterLangTexts(u":矩形(X=1,Y=2)");
    EXPECT_EQ(services.language.calls, (std::vector<Call>{{u":矩形(X=1,Y=2):数字输入", u"输入液位"}}));
    EXPECT_EQ(num.SID, 1);

    services.language.calls.clear();
    CEvtDisc disc;
    disc.Msg = u"m";
    disc.SetDefaults();
    disc.RegisterLangTexts(u"P");
    EXPECT_EQ(services.language.calls, (std::vector<Call>{{u"P:开关量输入", u"m"}, {u"P:开关量输入", u"打开"},
                                                          {u"P:开关量输入", u"关闭"}}));
    EXPECT_EQ(disc.OFF_SID, 3);

    services.language.calls.clear();
    CAniMultiTextOut mt;
    mt.SetDefaults();
    mt.RegisterLangTexts(u"P");
    EXPECT_EQ(services.language.calls, (std::vector<Call>{{u"P:多状态文本", u"MultiText1"}, {u"P:多状态文本", u"MultiText2"}}));

    services.language.calls.clear();
    CEvtBtn btn;
    btn.Msg = u"x";
    btn.RegisterLangTexts(u"P");
    CAniNumOut numOut;
    numOut.RegisterLangTexts(u"P");
    // Neither the button nor the number output registered any text, so the fake saw no calls.
    EXPECT_TRUE(services.language.calls.empty());
}

// A button counts as enabled when any one of its up, down or press actions is enabled.
TEST(Links, ButtonIsEnabledWhenAnyActionIs) {
    struct Case { uint8_t up, down, press; bool enabled; };
    const Case cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
    for (const auto& c : cases) {
        CEvtBtn b;
        b.Enabled = c.up;
        b.Down.Enabled = c.down;
        b.Press.Enabled = c.press;
        EXPECT_EQ(b.IsEnabled(), c.enabled);
    }
}

// Digits and decimals are each clamped to 0..30, and the scientific flag is stored as 0 or 1. For
// example, 45 becomes 30 and -2 becomes 0.
TEST(NumOut, SetFormatClampsTo30) {
    struct Case { int digits, decimals; bool sci; int d, p, s; };
    const Case cases[] = {{45, 3, true, 30, 3, 1}, {7, 31, false, 7, 30, 0}, {-2, -1, false, 0, 0, 0}, {30, 30, true, 30, 30, 1}};
    for (const auto& c : cases) {
        CAniNumOut n;
        n.SetFormat(c.digits, c.decimals, c.sci);
        EXPECT_EQ(n.nCount, c.d);
        EXPECT_EQ(n.Point, c.p);
        EXPECT_EQ(n.isSci, c.s);
    }
}

// `digits` is a minimum width for the integer part, padded with zeros. A sign takes one of those
// places, so -7 at width 4 is "-007", and wider numbers are never cut. Scientific form writes the
// exponent with a sign and three digits. Widths over 30 are clamped as in SetFormat. Fixed form
// that would grow too long switches to scientific form, so every result stays within 99
// characters.
TEST(NumOut, FormatNumber) {
    struct Case { double v; int digits, decimals; bool sci; const char16_t* text; };
    const Case cases[] = {
        {3.14159, 3, 2, false, u"003.14"},
        {7, 4, 0, false, u"0007"},
        {-7, 4, 0, false, u"-007"},
        {123456, 2, 0, false, u"123456"},
        {2.5, 1, 2, true, u"2.50E+000"},
        {0.00015, 0, 1, true, u"1.5E-004"},
        {1, 30, 30, false, u"000000000000000000000000000001.000000000000000000000000000000"},
        {1, 45, 40, false, u"000000000000000000000000000001.000000000000000000000000000000"},
        // 1e308 in fixed form has 309 digits: the output stays bounded.
        {1e308, 2, 2, false, u"1.00E+308"},
        {-1e308, 30, 30, false, u"-1.000000000000000010979063629440E+308"},
    };
    for (const auto& c : cases) {
        const nd::UString t = FormatNumber(c.v, c.digits, c.decimals, c.sci);
        EXPECT_EQ(t, c.text) << c.v << " " << c.digits << " " << c.decimals;
        EXPECT_LE(t.size(), 99u);
    }
}

// The table holds twenty prototypes in this exact order. The base CNdLink, the button and the pipe
// are not among them.
TEST(LinkKindTable, PrototypesInTheEditorsOrder) {
    struct Row { int slot, sub; const char* cls; };
    const Row rows[] = {
        {-1, -1, "CNdEvent"}, {2, -1, "CAniFill"}, {7, -1, "CAniVShift"}, {8, -1, "CAniHShift"}, {9, -1, "CAniBlink"},
        {6, -1, "CAniSize"}, {3, -1, "CAniRotate"}, {5, -1, "CAniPen"}, {10, -1, "CAniHide"}, {11, -1, "CAniEnable"},
        {4, -1, "CAniBrush"}, {0, 3, "CEvtNum"}, {0, 1, "CEvtText"}, {0, 2, "CEvtDisc"}, {0, 5, "CEvtShift"},
        {1, 4, "CAniNumOut"}, {1, 3, "CAniTextOut"}, {1, 1, "CAniMultiTextOut"}, {1, 2, "CAniDiscOut"},
        {1, 5, "CAniMultiGraphicOut"},
    };
    const auto& table = LinkKindTable();
    ASSERT_EQ(table.size(), std::size(rows));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].LinkSlot, rows[i].slot) << i;
        EXPECT_EQ(table[i].SubKind, rows[i].sub) << i;
        EXPECT_STREQ(table[i].Prototype->GetRuntimeClass()->m_lpszClassName, rows[i].cls);
    }
    // New links are copies of the constructor state, not of the defaults.
    auto size = CreateLinkOfKind(LS_Size, -1);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(static_cast<CAniSize&>(*size).Dir, 5);
    EXPECT_NE(size.get(), table[5].Prototype);
    EXPECT_EQ(CreateLinkOfKind(LS_Input, 4), nullptr);  // buttons are made by their own page
    EXPECT_STREQ(BaseLinkPrototype().GetRuntimeClass()->m_lpszClassName, "CNdLink");
    // Freeing the prototypes empties nothing permanently: the next call builds the same twenty
    // again.
    FreeLinkPrototypes();
    EXPECT_EQ(LinkKindTable().size(), std::size(rows));  // built again on the next use
}
