// Evaluation of the animation links: each maps its expression's value to a small state
// and keeps the state it had before, so the live drawing can tell what changed.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "nd/process/Script.h"
#include "nd/rtpictures/RtObjects.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/runtime/RtHelpers.h"

namespace nd::rt {

namespace {

struct LinkValue {
    double number = 0;
    bool isText = false;
    bool hasText = false;
    UString text;
};

// The link's tokens evaluated (no tokens: real 0). A text result counts as 0 for the
// numeric links; its text is copied out before the result is freed.
LinkValue EvalLink(const CNdLink& link) {
    LinkValue out;
    if (!link.Tokens()) return out;
    ScriptValue* r = EvalExpr(link.Tokens());
    if (!r) return out;
    if (r->type == svString) {
        out.isText = true;
        if (const char16_t* t = r->Text()) out.hasText = true, out.text = t;
    } else {
        out.number = r->Number();
    }
    FreeScriptValue(r);
    return out;
}

double EvalNumber(const CNdLink& link) { return EvalLink(link).number; }

// Into 16 bits without wrapping: a value far outside a link's range would otherwise
// throw the element across the picture.
int16_t Sat16(double v) {
    if (v >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return int16_t(v);
}

// Which end of the range a value stands at, for either order of low and high:
// 1 at or beyond high, -1 at or beyond low, 0 between.
int RangeEnd(double v, double low, double high, bool highWinsTie) {
    const bool ascending = highWinsTie ? high >= low : high > low;
    if (ascending ? v >= high : v <= high) return 1;
    if (ascending ? v <= low : v >= low) return -1;
    return 0;
}

}  // namespace

void CAniHide::Evaluate(const NdRect&) {
    const double v = EvalNumber(*this);
    visibleBefore = visible;
    visible = uint8_t(v != 0) == condition ? 1 : 0;
}

void CAniEnable::Evaluate(const NdRect&) {
    const double v = EvalNumber(*this);
    enabledBefore = enabled;
    enabled = uint8_t(v != 0) == condition ? 1 : 0;
}

void CAniBlink::Evaluate(const NdRect&) {
    const double v = EvalNumber(*this);
    blinkingBefore = blinking;
    blinking = v != 0 ? 1 : 0;
}

bool CAniBlink::AdvancePhase(int elapsedMs) {
    const int64_t sum = int64_t(elapsed) + std::max(elapsedMs, 0);
    if (sum < period) {
        elapsed = uint16_t(sum);
        return false;
    }
    elapsed = 0;
    phase = phase ? 0 : 1;
    return true;
}

void CAniPipe::Evaluate(const NdRect&) { flow = int16_t(TruncToInt32(EvalNumber(*this))); }

void ShiftData::Evaluate(double v) {
    if (overrideFlag) v = overrideValue;
    offsetA = offsetB;
    const double dl = toLow, dh = toHigh;
    double off;
    switch (RangeEnd(v, low, high, true)) {
    case 1: off = dh; break;
    case -1: off = -dl; break;
    default: off = std::trunc((dl + dh) * (v - low) / (high - low)) - dl; break;
    }
    if (std::isnan(off)) return;  // a NaN value keeps the element where it was
    offsetB = Sat16(off);
}

double ShiftData::PixelsToValue(int delta) const {
    const int span = toLow + toHigh;
    return span != 0 ? (high - low) * delta / span : 0;
}

double ShiftData::ClampValue(double r) const {
    const float a = float(low), b = float(high);
    return std::clamp(r, double(std::min(a, b)), double(std::max(a, b)));
}

void CAniHShift::Evaluate(const NdRect&) { shift.Evaluate(EvalNumber(*this)); }
void CAniVShift::Evaluate(const NdRect&) { shift.Evaluate(EvalNumber(*this)); }

void CAniRotate::Evaluate(const NdRect&) {
    const double v = EvalNumber(*this);
    angleBefore = angle;
    // Equal ends give no angle to turn to; the element keeps the one it has.
    if (low == high || std::isnan(v)) return;
    const float a = float(low), b = float(high);
    const double g = std::clamp(v, double(std::min(a, b)), double(std::max(a, b)));
    const double a0 = angleLow, a1 = angleHigh;
    // Reduced to a turn in 64 bits: cutting t to 16 bits first would wrap large angles.
    const int64_t t = int64_t(std::trunc((a0 + 90) - (a0 + a1) * (g - low) / (high - low)));
    angle = int16_t((t + 270) % 360);
}

void CAniFill::Evaluate(const NdRect& r) {
    const double v = EvalNumber(*this);
    amountBefore = amount;
    // Equal ends and directions other than the four sides give no amount: keep it.
    if (direction < FD_Left || direction > FD_Top || low == high || std::isnan(v)) return;
    const int64_t e = direction <= FD_Right ? std::abs(int64_t(r.right) - r.left) : std::abs(int64_t(r.bottom) - r.top);
    const int64_t atLow = e * percentLow / 100, atHigh = e * percentHigh / 100;
    double a;
    switch (RangeEnd(v, low, high, false)) {
    case 1: a = double(atHigh); break;
    case -1: a = double(atLow); break;
    default:
        a = std::trunc((v - low) * double(e) * (int(percentHigh) - int(percentLow)) / ((high - low) * 100)) + double(atLow);
        break;
    }
    amount = Sat16(a);
}

void CAniSize::Evaluate(const NdRect& r) {
    const double v = EvalNumber(*this);
    sizeBefore = size;
    halfWBefore = halfW;
    if (low == high || std::isnan(v)) return;
    const int64_t w = std::abs(int64_t(r.right) - r.left), h = std::abs(int64_t(r.bottom) - r.top);
    int64_t e;
    switch (anchor) {
    case SA_Left:
    case SA_Right: e = w; break;
    case SA_Top:
    case SA_Bottom: e = h; break;
    case SA_HCentre: e = w / 2; break;
    case SA_VCentre:
    case SA_Centre: e = h / 2; break;
    default: return;  // no extent: the sizes stay as they are
    }
    const int end = RangeEnd(v, low, high, false);
    auto sizeOf = [&](int64_t x) {
        const int64_t atLow = x * percentLow / 100;
        if (end == 1) return double(x * percentHigh / 100);
        if (end == -1) return double(atLow);
        return double(atLow) +
               std::trunc(double(x) * (v - low) * (int(percentHigh) - int(percentLow)) / ((high - low) * 100));
    };
    size = Sat16(sizeOf(e));
    if (anchor == SA_Centre)
        halfW = Sat16(sizeOf(w / 2));
    else if (end != -1)
        halfW = 0;
}

void CAniPen::Evaluate(const NdRect&) { pens.Select(EvalNumber(*this)); }
void CAniBrush::Evaluate(const NdRect&) { brushes.Select(EvalNumber(*this)); }
void CAniMultiTextOut::Evaluate(const NdRect&) { texts.Select(EvalNumber(*this)); }
void CAniMultiGraphicOut::Evaluate(const NdRect&) { pictures.Select(double(float(EvalNumber(*this)))); }

void CAniNumOut::Evaluate(const NdRect&) {
    text = FormatNumber(EvalNumber(*this), digits, decimals, exponent != 0);
}

void CAniTextOut::Evaluate(const NdRect&) {
    LinkValue r = EvalLink(*this);
    // Only a text result replaces the text; a number or an empty result leaves it.
    if (r.isText && r.hasText) text = std::move(r.text);
}

void CAniDiscOut::Evaluate(const NdRect&) { state = EvalNumber(*this) != 0 ? 1 : 0; }

void FetchOnOffTexts(OnOffTexts& t, const CLanguageMgr& lang) {
    t.on = t.onId ? lang.GetText(uint32_t(t.onId)) : UString();
    t.off = t.offId ? lang.GetText(uint32_t(t.offId)) : UString();
}

void CAniMultiTextOut::FetchEntryTexts(const CLanguageMgr& lang) {
    for (Entry& e : texts.table) e.text = e.textId ? lang.GetText(uint32_t(e.textId)) : UString();
}

}  // namespace nd::rt
