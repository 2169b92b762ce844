// The text element: its record, its copy, its drawing in the rectangle's alignment, and
// its live side (output texts, language switches, what to repaint).
#include <algorithm>

#include "nd/rtpictures/RtObjects.h"

namespace nd::rt {

ND_IMPLEMENT_DYNCREATE(CNdText, CNdControl, 100)

namespace {
std::function<UString(int32_t)>& LiveTexts() {
    static std::function<UString(int32_t)> texts;
    return texts;
}
}  // namespace

void SetLiveLanguage(std::function<UString(int32_t)> texts) { LiveTexts() = std::move(texts); }

UString LiveText(int32_t id) {
    if (CurrentReadContext()) return RtText(id);
    if (id == 0 || !LiveTexts()) return {};
    return LiveTexts()(id);
}

CNdControl* CNdText::Clone() const {
    auto* c = new CNdText;
    c->CopyShapeFrom(*this);
    return c;
}

void CNdText::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsLoading()) pen.width = 1, pen.style = draw::PS_NULL;
    font.Serialize(ar);
    if (ar.IsStoring()) ar << hAlign << vAlign << wordWrap << textId;
    else ar >> hAlign >> vAlign >> wordWrap >> textId;
    if (ar.IsLoading()) text = RtText(textId);
}

// A group moved by its links redraws copies of its children; a copy that lost its
// vertical alignment, word wrap or text id would jump to the top, run on one line, or
// come back empty from a language switch.
void CNdText::CopyShapeFrom(const CNdText& o) { CopyFrom(o); }

void CNdText::CopyOwn(const CNdControl& o) {
    const auto& t = static_cast<const CNdText&>(o);
    SetText(&t.text);
    SetFont(t.font);
    hAlign = t.hAlign, vAlign = t.vAlign, wordWrap = t.wordWrap, textId = t.textId;
}

void CNdText::SetText(const UString* t) {
    if (!t) return;
    text = *t;
    font.changed = 1;
}

void CNdText::MeasureText(draw::DC& dc) {
    const draw::Size s = dc.GetTextExtent(text);
    right = left + s.cx;
    bottom = top + s.cy;
    font.changed = 0;
}

void CNdText::UpdateSize(ILiveWindow& wnd, draw::DC& dc) {
    if (font.changed) {
        const draw::LogFont old = dc.SelectFont(font.CreateGdiFont());
        MeasureText(dc);
        dc.SelectFont(old);
    }
    wnd.InvalidateRect(GetNormRectOf());
}

void CNdText::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen&) {
    // Linked texts redraw often: their fonts come from the shared cache.
    const draw::LogFont gdiFont = GetLinkCount() ? font.GetCachedFont() : font.CreateGdiFont();
    const draw::LogFont oldFont = dc.SelectFont(gdiFont);
    const draw::ColorRef oldColour = dc.SetTextColor(draw::ColorRef(font.colour));
    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    unsigned flags = hAlign == kLeft     ? draw::DT_LEFT | draw::DT_NOPREFIX
                     : hAlign == kRight  ? draw::DT_RIGHT | draw::DT_NOPREFIX
                     : hAlign == kCentre ? draw::DT_CENTER | draw::DT_NOPREFIX
                                         : draw::DT_LEFT;
    if (wordWrap) flags |= draw::DT_WORDBREAK;
    if (!text.empty()) {
        NdRect box = GetNormRectOf();
        if (vAlign != kTop) {
            NdRect calc = box;
            dc.DrawText(text, calc, flags | draw::DT_CALCRECT);
            const int th = calc.bottom - calc.top, h = box.bottom - box.top;
            if (th < h) {
                const int shift = vAlign == kBottom ? h - th : (h - th) / 2;
                box.top += shift, box.bottom += shift;
            }
        }
        dc.DrawText(text, box, flags);
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectFont(oldFont);
}

void CNdText::DrawLive(draw::DC& dc) { CNdControl::DrawLive(dc); }

void CNdText::InvalidateLive(ILiveWindow& wnd, draw::DC* dc) { CNdControl::InvalidateLive(wnd, dc); }

void CNdText::ApplyLanguage(ILiveWindow& wnd) {
    CNdControl::ApplyLanguage(wnd);
    if (!(linkMask & LMB_Output)) {
        text = LiveText(textId);
        font.changed = 1;
    } else if (auto* m = dynamic_cast<CAniMultiTextOut*>(FindLink(LMB_Output))) {
        for (auto& e : m->GetTable()) e.text = LiveText(e.textId);
    }
    CBaseRect live;
    GetLiveBounds(live);
    wnd.InvalidateRect(live.GetRect());
}

}  // namespace nd::rt
