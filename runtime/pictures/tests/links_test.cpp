// The animation links: how each maps its expression's value to the state the live
// drawing reads, and the ends of their ranges where the arithmetic used to break.
#include <gtest/gtest.h>

#include <functional>

#include "nd/process/Script.h"
#include "nd/rtpictures/RtObjects.h"

namespace rt = nd::rt;
using nd::NdRect;

namespace {

// Compiles `expr` (numbers and texts only, no database) into the link.
void SetExpr(rt::CNdLink& l, const char16_t* expr) { l.SetTokens(rt::CompileScript(expr)); }

// Builds a link of type L and applies the optional setup. Each call gives a fresh link, so no
// state is shared between cases.
template <class L>
std::unique_ptr<rt::CNdLink> Make(std::function<void(L&)> setup = {}) {
    auto l = std::make_unique<L>();
    if (setup) setup(*l);
    return l;
}

struct MapCase {
    const char* name;
    std::function<std::unique_ptr<rt::CNdLink>()> make;
    const char16_t* value;
    std::function<int(const rt::CNdLink&)> read;
    int expected;
};

// Each reader casts to a fixed link type, so a case's make must produce that type.
int Visible(const rt::CNdLink& l) { return static_cast<const rt::CAniHide&>(l).GetState(); }
int HOffset(const rt::CNdLink& l) { return static_cast<const rt::CAniHShift&>(l).GetOffset(); }
int VOffset(const rt::CNdLink& l) { return static_cast<const rt::CAniVShift&>(l).GetOffset(); }
int Angle(const rt::CNdLink& l) { return static_cast<const rt::CAniRotate&>(l).GetAngle(); }
int Amount(const rt::CNdLink& l) { return static_cast<const rt::CAniFill&>(l).amount; }
int SizeOf(const rt::CNdLink& l) { return static_cast<const rt::CAniSize&>(l).size; }
int HalfW(const rt::CNdLink& l) { return static_cast<const rt::CAniSize&>(l).halfW; }
int PenIndex(const rt::CNdLink& l) { return static_cast<const rt::CAniPen&>(l).pens.index; }
int PictureIndex(const rt::CNdLink& l) { return static_cast<const rt::CAniMultiGraphicOut&>(l).pictures.index; }

auto Hide(uint8_t cond) {
    return [cond] { return Make<rt::CAniHide>([cond](rt::CAniHide& h) { h.condition = cond; }); };
}
auto HShift(double low, double high) {
    return [low, high] {
        return Make<rt::CAniHShift>([low, high](rt::CAniHShift& s) { s.shift.low = low, s.shift.high = high; });
    };
}
auto Fill(uint8_t dir, double low, double high, uint8_t pl = 0, uint8_t ph = 100) {
    return [=] {
        return Make<rt::CAniFill>([=](rt::CAniFill& f) {
            f.direction = dir, f.low = low, f.high = high, f.percentLow = pl, f.percentHigh = ph;
            // Preset so that cases where evaluation leaves the amount alone read 77 rather than a
            // default.
            f.amount = 77;  // what an earlier evaluation left
        });
    };
}
auto Rotate(double low, double high, int16_t a0 = 0, int16_t a1 = 360) {
    return [=] {
        return Make<rt::CAniRotate>([=](rt::CAniRotate& r) {
            r.low = low, r.high = high, r.angleLow = a0, r.angleHigh = a1;
            r.angle = 45;  // what an earlier evaluation left
        });
    };
}
auto Size(int16_t anchor, double low, double high, uint8_t ph = 100) {
    return [=] {
        return Make<rt::CAniSize>([=](rt::CAniSize& s) { s.anchor = anchor, s.low = low, s.high = high, s.percentHigh = ph; });
    };
}
auto Pens() {
    return [] {
        return Make<rt::CAniPen>([](rt::CAniPen& p) {
            p.SetEntryCount(3);
            for (int i = 0; i < 3; ++i) p.GetTable()[size_t(i)].lower = 10.0 * i;
        });
    };
}

constexpr nd::NdRect kWide{0, 0, 200, 50};      // 200 wide, 50 high
constexpr nd::NdRect kHuge{0, 0, 30000, 30000};  // far beyond what 16 bits hold at 255 %

TEST(LinkMapping, ValuesGiveTheStatesTheDrawingReads) {
    // Worked values from the table: a shift of 0 to 100 maps 50 to 50 and clamps 150 to 100;
    // reversed ends map 25 to 75. A fill from the left on the 200-wide rectangle at 50 gives 100,
    // while from the bottom it uses the height of 50 and gives 25. Pen lower bounds 0, 10 and 20
    // put 5 in entry 0, 10 in entry 1 and 25 in entry 2; -1 lies below every bound and gives
    // kNoEntry.
    const MapCase cases[] = {
        {"hide cond 1 on 0", Hide(1), u"0", Visible, 0},
        {"hide cond 0 on 0", Hide(0), u"0", Visible, 1},
        {"hide cond 1 on 2", Hide(1), u"2", Visible, 1},
        {"shift mid", HShift(0, 100), u"50", HOffset, 50},
        {"shift above", HShift(0, 100), u"150", HOffset, 100},
        {"shift below", HShift(0, 100), u"-5", HOffset, 0},
        {"shift reversed at 0", HShift(100, 0), u"0", HOffset, 100},
        {"shift reversed at 100", HShift(100, 0), u"100", HOffset, 0},
        {"shift reversed mid", HShift(100, 0), u"25", HOffset, 75},
        {"vertical shift",
         [] { return Make<rt::CAniVShift>([](rt::CAniVShift& s) { s.shift.toLow = 20, s.shift.toHigh = 20; }); },
         u"25", VOffset, -10},
        {"shift override",
         [] {
             // With the override set, the evaluated value 90 is ignored and the offset is the
             // override value 30.
             return Make<rt::CAniHShift>([](rt::CAniHShift& s) { s.shift.overrideFlag = 1, s.shift.overrideValue = 30; });
         },
         u"90", HOffset, 30},
        {"rotate 0", Rotate(0, 100), u"0", Angle, 0},
        {"rotate 25", Rotate(0, 100), u"25", Angle, 270},
        {"rotate 50", Rotate(0, 100), u"50", Angle, 180},
        {"rotate 75", Rotate(0, 100), u"75", Angle, 90},
        {"rotate 100", Rotate(0, 100), u"100", Angle, 0},
        {"rotate beyond high is held at high", Rotate(0, 100), u"1000", Angle, 0},
        {"rotate from 30 to 90", Rotate(0, 100, 30, 90), u"0", Angle, 30},
        {"rotate from 30 to 90, high", Rotate(0, 100, 30, 90), u"100", Angle, 270},
        {"fill from the left at 50", Fill(1, 0, 100), u"50", Amount, 100},
        {"fill from the left at 100", Fill(1, 0, 100), u"100", Amount, 200},
        {"fill from the bottom uses the height", Fill(3, 0, 100), u"50", Amount, 25},
        {"fill reversed", Fill(2, 100, 0), u"0", Amount, 200},
        {"fill with a floor", Fill(1, 0, 100, 50, 100), u"0", Amount, 100},
        {"size from the left", Size(1, 0, 100), u"50", SizeOf, 100},
        {"size from the centre: height half", Size(5, 0, 100), u"100", SizeOf, 25},
        {"size from the centre: width half", Size(5, 0, 100), u"100", HalfW, 100},
        {"size without an anchor keeps 0", Size(9, 0, 100), u"50", SizeOf, 0},
        {"pen 5", Pens(), u"5", PenIndex, 0},
        {"pen 10", Pens(), u"10", PenIndex, 1},
        {"pen 25", Pens(), u"25", PenIndex, 2},
        {"pen -1", Pens(), u"-1", PenIndex, rt::kNoEntry},
        {"pen table empty",
         [] { return Make<rt::CAniPen>(); }, u"5", PenIndex, rt::kNoEntry},
        {"multi-graphic compares in single precision",
         [] {
             // Two entries with lower bounds 0 and 0.1f. The value 0.1 reaches entry 1 only if it
             // is compared as a float.
             return Make<rt::CAniMultiGraphicOut>([](rt::CAniMultiGraphicOut& m) {
                 m.SetEntryCount(2);
                 m.GetTable()[0].lower = 0;
                 m.GetTable()[1].lower = 0.1f;  // 0.1 as a float is above 0.1
             });
         },
         u"0.1", PictureIndex, 1},
        // Equal ends and unknown directions: no amount or angle is defined, the old one stays.
        {"fill with equal ends keeps its amount", Fill(1, 50, 50), u"50", Amount, 77},
        {"fill direction 0 keeps its amount", Fill(0, 0, 100), u"50", Amount, 77},
        {"fill direction 5 keeps its amount", Fill(5, 0, 100), u"50", Amount, 77},
        {"rotate with equal ends keeps its angle", Rotate(50, 50), u"50", Angle, 45},
        {"shift with equal ends takes the high end", HShift(50, 50), u"50", HOffset, 100},
        // Far outside what 16 bits hold: saturated, not wrapped to the other side.
        {"fill beyond 16 bits", Fill(1, 0, 100, 0, 255), u"100", Amount, 32767},
        {"size beyond 16 bits", Size(1, 0, 100, 255), u"100", SizeOf, 32767},
        {"rotate angle near the 16-bit end", Rotate(0, 100, 32767, 0), u"0", Angle, 32767 % 360},
    };
    for (const MapCase& c : cases) {
        auto link = c.make();
        SetExpr(*link, c.value);
        // The rectangle is chosen by the case's name, so a case name that loses or gains "16 bits"
        // silently switches between kHuge and kWide.
        const nd::NdRect r = std::string_view(c.name).find("16 bits") != std::string_view::npos ? kHuge : kWide;
        link->Evaluate(r);
        EXPECT_EQ(c.read(*link), c.expected) << c.name;
    }
}

// Each Evaluate moves the current state into the "before" state. Fill and size states pack two
// values into one int. The fill state has direction 1 above bit 16 and amount 100 below it; its
// previous state keeps the direction with amount 0. The size state has 100 above and 25 below; its
// previous state is 0 because it was never evaluated.
TEST(LinkMapping, EachEvaluationKeepsThePreviousState) {
    rt::CAniHShift s;
    SetExpr(s, u"40");
    s.Evaluate(kWide);
    SetExpr(s, u"60");
    s.Evaluate(kWide);
    EXPECT_EQ(s.GetOffsetBefore(), 40);
    EXPECT_EQ(s.GetOffset(), 60);

    rt::CAniFill f;
    f.direction = rt::FD_Left, f.high = 100;
    SetExpr(f, u"50");
    f.Evaluate(kWide);
    EXPECT_EQ(f.GetFillState(), 1 << 16 | 100);
    EXPECT_EQ(f.GetFillStateBefore(), 1 << 16 | 0);

    rt::CAniSize z;
    z.high = 100;  // anchor 5
    SetExpr(z, u"100");
    z.Evaluate(kWide);
    EXPECT_EQ(z.GetSizeState(), 100 << 16 | 25);
    EXPECT_EQ(z.GetSizeStateBefore(), 0);
}

// A link without tokens evaluates as 0. The previous state of 1 shows a new hide link starts
// visible.
TEST(LinkMapping, NoTokensEvaluateAsZero) {
    rt::CAniHide h;  // condition 1, no tokens: hidden
    h.Evaluate(kWide);
    EXPECT_EQ(h.GetStateBefore(), 1);
    EXPECT_EQ(h.GetState(), 0);
}

// Two digits before the point and one after turn 3.14159 into "03.1". A text expression gives a
// number output of zero, "00".
TEST(LinkOutputs, NumbersAndTextsAreShownAsTheLinkSays) {
    const struct {
        uint8_t digits, decimals;
        const char16_t* expr;
        nd::UString text;
    } nums[] = {{2, 1, u"3.14159", u"03.1"}, {2, 0, u"3.14159", u"03"}, {2, 0, u"\"text\"", u"00"}};
    for (const auto& c : nums) {
        rt::CAniNumOut n;
        n.digits = c.digits, n.decimals = c.decimals;
        SetExpr(n, c.expr);
        n.Evaluate(kWide);
        EXPECT_EQ(n.GetText(), c.text);
    }

    rt::CAniTextOut t;
    SetExpr(t, u"\"pump on\"");
    t.Evaluate(kWide);
    EXPECT_EQ(t.GetText(), u"pump on");
    SetExpr(t, u"12");  // a number does not replace the text
    t.Evaluate(kWide);
    EXPECT_EQ(t.GetText(), u"pump on");

    rt::CAniDiscOut d;
    d.texts.on = u"open", d.texts.off = u"shut";
    // Before any evaluation the discrete output shows its "on" text.
    EXPECT_EQ(d.GetText(), u"open");
    SetExpr(d, u"0");
    d.Evaluate(kWide);
    EXPECT_EQ(d.GetText(), u"shut");

    rt::CAniPipe p;
    SetExpr(p, u"-3.7");
    p.Evaluate(kWide);
    // The flow is truncated toward zero: -3.7 becomes -3.
    EXPECT_EQ(p.GetFlow(), -3);
}

TEST(LinkBlink, ThePhaseTurnsWhenThePeriodIsReachedAndTheExcessIsDropped) {
    rt::CAniBlink b;
    EXPECT_EQ(b.period, 1000);
    const struct {
        int elapsed;
        bool turns;
        int phase, counter;
    } steps[] = {{400, false, 1, 400}, {599, false, 1, 999}, {1, true, 0, 0}, {1500, true, 1, 0}, {999, false, 1, 999}};
    for (const auto& s : steps) {
        EXPECT_EQ(b.AdvancePhase(s.elapsed), s.turns) << s.elapsed;
        EXPECT_EQ(b.phase, s.phase);
        EXPECT_EQ(b.elapsed, s.counter);
    }
    SetExpr(b, u"1");
    b.Evaluate(kWide);
    EXPECT_EQ(b.GetBlinkState(), 1 << 16 | 1);
    EXPECT_EQ(b.GetBlinkingBefore(), 0);
}

TEST(LinkShift, PixelsAndValuesConvertBothWays) {
    rt::CAniHShift h;
    h.shift.low = 0, h.shift.high = 50, h.shift.toLow = 0, h.shift.toHigh = 200;
    // 40 horizontal pixels over a 200-pixel travel for values 0 to 50 give 40 × 50 / 200 = 10. The
    // vertical shift reads the y of 8 and gives 2.
    EXPECT_DOUBLE_EQ(h.PixelsToValue({40, 7}), 10.0);
    rt::CAniVShift v;
    v.shift.high = 50, v.shift.toHigh = 200;
    EXPECT_DOUBLE_EQ(v.PixelsToValue({40, 8}), 2.0);
    v.shift.toHigh = 0;  // no distance: no value
    EXPECT_DOUBLE_EQ(v.PixelsToValue({40, 8}), 0.0);
    // With reversed ends the value is held within 20 to 80, whichever end is called low.
    h.shift.low = 80, h.shift.high = 20;
    EXPECT_DOUBLE_EQ(h.ClampValue(100), 80);
    EXPECT_DOUBLE_EQ(h.ClampValue(0), 20);
    EXPECT_DOUBLE_EQ(h.ClampValue(30), 30);
}

TEST(LinkCopy, CloneCopiesTablesStatesAndTokens) {
    rt::CAniPen p;
    p.SetEntryCount(2);
    p.GetTable()[1].lower = 10;
    p.GetTable()[1].pen.colour = 0xFF;
    SetExpr(p, u"15");
    // Value 15 is at or above lower bound 10 and picks entry 1, whose colour the clone must keep
    // as its own copy.
    p.Evaluate(kWide);
    std::unique_ptr<rt::CNdLink> c(p.Clone());
    auto& q = static_cast<rt::CAniPen&>(*c);
    ASSERT_NE(q.GetEntry(), nullptr);
    EXPECT_EQ(q.GetEntry()->pen.colour, 0xFF);
    EXPECT_NE(q.Tokens(), p.Tokens());
    p.GetTable()[1].pen.colour = 0;  // the clone's table is its own
    EXPECT_EQ(q.GetEntry()->pen.colour, 0xFF);
    // Re-evaluating the same tokens leaves the entry where it was, so the previous and current
    // entries match.
    q.Evaluate(kWide);
    EXPECT_EQ(q.GetEntryBefore(), q.GetEntry());
}

}  // namespace
