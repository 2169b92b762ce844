// The text element: its record, its copy, its drawing in the rectangle's alignment, and
// its live side (output texts, language switches, what to repaint).
#include <algorithm>

#include "nd/rtpictures/RtObjects.h"
#include "nd/runtime/LanguageMgr.h"

namespace nd::rt {

ND_IMPLEMENT_DYNCREATE(CNdText, CNdControl, 100)

CNdControl* CNdText::Clone() const {
    auto* c = new CNdText;
    c->CopyShapeFrom(*this);
    return c;
}

void CNdText::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    // The pen is reset after the base class has read it, so a loaded text has width 1 and no
    // outline whatever pen was stored. InvalidateLive's margin of pen.width + 2 is therefore 3
    // pixels for a loaded text.
    if (ar.IsLoading()) pen.width = 1, pen.style = draw::PS_NULL;
    font.Serialize(ar);
    // Storing and loading must list these four fields in the same order, or every field after the
    // first mismatch is read into the wrong member.
    if (ar.IsStoring()) ar << hAlign << vAlign << wordWrap << textId;
    else ar >> hAlign >> vAlign >> wordWrap >> textId;
    // The text itself is not in the archive. Both the shown text and idText, which DrawLive falls
    // back to when a multi-text output has no entry, are taken from RtText for the loaded textId.
    if (ar.IsLoading()) text = idText = RtText(textId);
}

// A group moved by its links redraws copies of its children; a copy that lost its
// vertical alignment, word wrap or text id would jump to the top, run on one line, or
// come back empty from a language switch.
void CNdText::CopyShapeFrom(const CNdText& o) { CopyFrom(o); }

void CNdText::CopyOwn(const CNdControl& o) {
    // The caller must pass a CNdText; the static_cast does not check the type.
    const auto& t = static_cast<const CNdText&>(o);
    // Goes through SetText rather than assigning directly, so font.changed is raised and the next
    // UpdateSize remeasures the copy.
    SetText(&t.text);
    SetFont(t.font);
    hAlign = t.hAlign, vAlign = t.vAlign, wordWrap = t.wordWrap, textId = t.textId, idText = t.idText;
}

void CNdText::SetText(const UString* t) {
    // A null pointer leaves both the text and the changed flag as they were.
    if (!t) return;
    text = *t;
    font.changed = 1;
}

// The rectangle is resized to the single-line extent of the text in whatever font is selected in
// dc, with the left and top edges held. For example, left 10, top 5 and an extent of 60 by 16 give
// right 70 and bottom 21.
void CNdText::MeasureText(draw::DC& dc) {
    const draw::Size s = dc.GetTextExtent(text);
    right = left + s.cx;
    bottom = top + s.cy;
    font.changed = 0;
}

void CNdText::UpdateSize(ILiveWindow& wnd, draw::DC& dc) {
    // Remeasures only after SetText or another change has raised font.changed. The element's font
    // is selected just for the measuring and the previous font is put back.
    if (font.changed) {
        const draw::LogFont old = dc.SelectFont(font.CreateGdiFont());
        MeasureText(dc);
        dc.SelectFont(old);
    }
    // Runs after any remeasuring, so the repainted area is the new size; it is repainted even when
    // nothing was remeasured.
    wnd.InvalidateRect(GetNormRectOf());
}

void CNdText::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen&) {
    // Linked texts redraw often: their fonts come from the shared cache.
    const draw::LogFont gdiFont = GetLinkCount() ? font.GetCachedFont() : font.CreateGdiFont();
    // The font, text colour and background mode changed here are restored in reverse order at the
    // end, even when the text is empty.
    const draw::LogFont oldFont = dc.SelectFont(gdiFont);
    const draw::ColorRef oldColour = dc.SetTextColor(draw::ColorRef(font.colour));
    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    // An hAlign other than the three known values draws left-aligned and, unlike them, without
    // DT_NOPREFIX.
    unsigned flags = hAlign == kLeft     ? draw::DT_LEFT | draw::DT_NOPREFIX
                     : hAlign == kRight  ? draw::DT_RIGHT | draw::DT_NOPREFIX
                     : hAlign == kCentre ? draw::DT_CENTER | draw::DT_NOPREFIX
                                         : draw::DT_LEFT;
    if (wordWrap) flags |= draw::DT_WORDBREAK;
    if (!text.empty()) {
        NdRect box = GetNormRectOf();
        // Any vAlign other than kTop and kBottom is centred. The text height is measured with
        // DT_CALCRECT on a copy so that box keeps its own size. For example, with a box 40 high
        // and text 16 high, kBottom shifts by 24 and centring by 12. Text as tall as the box or
        // taller is not shifted and starts at the top.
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

namespace {

// Widens the rectangle by m on every side; the live repaint uses this to cover outlines and
// anti-aliased edges.
NdRect Grown(const NdRect& r, int m) { return {r.left - m, r.top - m, r.right + m, r.bottom + m}; }
NdRect Moved(const NdRect& r, NdPoint d) { return {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; }

}  // namespace

// Horizontal offset from an HShift link and vertical offset from a VShift link. `before` selects
// the offsets of the previous evaluation. A missing link leaves 0 on its axis.
NdPoint LiveShift(const CNdControl& e, bool before) {
    NdPoint d{0, 0};
    if (auto* h = dynamic_cast<const CAniHShift*>(e.FindLink(LMB_HShift)))
        d.x = before ? h->GetOffsetBefore() : h->GetOffset();
    if (auto* v = dynamic_cast<const CAniVShift*>(e.FindLink(LMB_VShift)))
        d.y = before ? v->GetOffsetBefore() : v->GetOffset();
    return d;
}

// Moves `now` by the current shift offsets and `old` by the previous ones. It returns false only
// when the offsets are unchanged, nothing else has changed and the caller says the element has no
// other links, so there is nothing to repaint. A move sets `changed`. With no shift link at all
// the rectangles stay as given and the result is true.
bool LiveShiftAreas(const CNdControl& e, NdRect& now, NdRect& old, bool& changed, bool alone) {
    if (!e.FindLink(LMB_HShift) && !e.FindLink(LMB_VShift)) return true;
    const NdPoint d = LiveShift(e, false), p = LiveShift(e, true);
    const bool same = d.x == p.x && d.y == p.y;
    if (same && !changed && alone) return false;
    now = Moved(now, d), old = Moved(old, p);
    changed |= !same;
    return true;
}

void LiveInputVisibility(ILiveWindow& wnd, draw::DC* dc, CNdControl& e, bool visible) {
    // Only elements with an input link take part. Hiding ends any tracking in progress before
    // unregistering, so no drag is left attached to an element that can no longer receive input.
    if (!(e.linkMask & LMB_Input)) return;
    if (!visible) e.EndTrack(dc);
    if (visible) wnd.RegisterInputObject(&e);
    else wnd.UnregisterInputObject(&e);
}

// The text an output of kind 1, 2 or 3 shows now; none for other outputs.
static const UString* OutputText(const CNdControl& e) {
    const CNdLink* out = e.FindLink(LMB_Output);
    // The output kind sits in linkSubKinds from bit 8 up. If the link found is not the class this
    // kind names, or the kind is another one such as multi-text, the result is null and callers
    // then try CAniMultiTextOut.
    switch (e.linkSubKinds >> 8) {
        case RTO_Disc:
            if (auto* d = dynamic_cast<const CAniDiscOut*>(out)) return &d->GetText();
            break;
        case RTO_Text:
            if (auto* t = dynamic_cast<const CAniTextOut*>(out)) return &t->GetText();
            break;
        case RTO_Num:
            if (auto* n = dynamic_cast<const CAniNumOut*>(out)) return &n->GetText();
            break;
        default: break;
    }
    return nullptr;
}

void CNdText::DrawLive(draw::DC& dc) {
    // Without links the element draws as stored, with no output text, shift or pen colour applied.
    if (GetLinkCount() == 0) return Draw(dc);
    // Restored at the end, so a multi-text entry's font and the pen link's colour change only this
    // one drawing. `text`, by contrast, keeps the output text, and InvalidateLive later compares
    // new outputs against it.
    const CNdFont savedFont = font;
    if (const UString* t = OutputText(*this)) {
        text = *t;
    } else if (auto* m = dynamic_cast<const CAniMultiTextOut*>(FindLink(LMB_Output))) {
        if (const auto* e = m->GetEntry()) {
            text = e->text;
            font.styleBits = e->styleBits, font.size = e->size, font.width = e->width, font.weight = e->weight;
            font.charSet = e->charSet, font.face = e->face, font.colour = e->textColour;
        } else {
            // A multi-text output whose value selects no entry shows the language text for textId.
            text = idText;
        }
    }
    if (!LiveHidden(*this)) {
        const NdPoint d = LiveShift(*this, false);
        // The shift is applied only while drawing and is undone right after, so repeated live
        // draws never accumulate offsets into the stored rectangle.
        Offset(d.x, d.y);
        if (auto* p = dynamic_cast<const CAniPen*>(FindLink(LMB_Pen)); p && p->GetEntry())
            SetFontColor(p->GetEntry()->pen.colour);
        // DrawShape ignores the brush and pen, so placeholders are passed.
        DrawShape(dc, draw::NullBrush(), draw::NullPen());
        Offset(-d.x, -d.y);
    }
    font = savedFont;
}

void CNdText::InvalidateLive(ILiveWindow& wnd, draw::DC* dc) {
    // Margin around the bounds for repaints, one pen width plus two pixels; for a loaded text with
    // a 1-pixel pen this is 3.
    const int m = pen.width + 2;
    CBaseRect bounds;
    GetBounds(bounds);
    NdRect now = bounds.GetRect(), old = now;
    bool changed = false;
    if (const UString* t = OutputText(*this)) {
        // `text` holds what DrawLive last showed. A text that has never been drawn, being empty,
        // does not count as changed.
        changed = !text.empty() && *t != text;
    } else if (auto* mt = dynamic_cast<const CAniMultiTextOut*>(FindLink(LMB_Output))) {
        changed = mt->texts.index != mt->texts.indexBefore;
    }
    // `alone` is true when the element's links are exactly the two shifts, so an unmoved
    // shift-only text returns here and repaints nothing.
    if (!LiveShiftAreas(*this, now, old, changed, linkMask == (LMB_HShift | LMB_VShift))) return;
    auto* blink = dynamic_cast<const CAniBlink*>(FindLink(LMB_Blink));
    auto* pens = dynamic_cast<const CAniPen*>(FindLink(LMB_Pen));
    // Only the first matching case runs. A hide change repaints the previous area, plus the new
    // one if the text or position changed. Otherwise blinking or a pen change repaints only the
    // previous area, and a plain change repaints both.
    if (auto* h = dynamic_cast<const CAniHide*>(FindLink(LMB_Hide)); h && h->GetState() != h->GetStateBefore()) {
        LiveInputVisibility(wnd, dc, *this, h->GetState() != 0);
        if (changed) wnd.InvalidateRect(Grown(now, m));
        wnd.InvalidateRect(Grown(old, m));
    } else if (blink && blink->blinkingBefore && !blink->blinking) {
        // When blinking stops, the previous area is repainted without the margin.
        wnd.InvalidateRect(old);
    } else if (blink && blink->blinking) {
        wnd.InvalidateRect(Grown(old, m));
    } else if (pens && pens->pens.index != pens->pens.indexBefore) {
        wnd.InvalidateRect(Grown(old, m));
    } else if (changed) {
        wnd.InvalidateRect(Grown(old, m));
        wnd.InvalidateRect(Grown(now, m));
    }
}

void CNdText::ApplyLanguage(ILiveWindow& wnd) {
    CNdControl::ApplyLanguage(wnd);
    if (const CLanguageMgr* lang = wnd.Language()) {
        // A textId of 0 gives an empty idText.
        idText = textId ? lang->GetText(uint32_t(textId)) : UString();
        // A text without an output shows the new language text directly and is remeasured at its
        // next UpdateSize. A multi-text output refetches its entry texts. Other outputs keep their
        // text and only get the new fallback.
        if (!(linkMask & LMB_Output)) {
            text = idText;
            font.changed = 1;
        } else if (auto* m = dynamic_cast<CAniMultiTextOut*>(FindLink(LMB_Output))) {
            m->FetchEntryTexts(*lang);
        }
    }
    CBaseRect live;
    // The live bounds are repainted even when the window has no language manager.
    GetLiveBounds(live);
    wnd.InvalidateRect(live.GetRect());
}

}  // namespace nd::rt
