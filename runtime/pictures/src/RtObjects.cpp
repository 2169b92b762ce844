/*
 * Reads and writes picture elements, their pens, brushes and fonts, and their animation and event
 * links through one CArchive. Each Serialize method serves both directions, chosen by the
 * archive's IsStoring. While a picture loads, a ScopedReadContext installs a thread-local context,
 * so record readers deep inside can fetch language texts through RtText and report warnings. A
 * control's record holds its rectangle, pen, brush and name, then its links as objects, and each
 * subclass appends its own fields after its base's. A control keeps its links in a vector ordered
 * by the set bits of a 16-bit mask, from the highest bit down, and GetLinkIndex maps a bit to its
 * slot.
 */
#include "nd/rtpictures/RtObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "nd/CompiledLinks.h"
#include "nd/runtime/LanguageMgr.h"

namespace nd::rt {

// ---- reading helpers -------------------------------------------------------------------

namespace {

// The context of the load running on this thread, or null outside one. RtText and the mask warning
// in CNdControl::Serialize read it; ScopedReadContext sets and restores it.
thread_local RtReadContext* tCurrent = nullptr;

// One call for both directions: a storing archive writes v and a loading one reads into it. A
// Serialize method therefore lists each field once, and the record layout is the same both ways.
template <class T>
void Io(CArchive& ar, T& v) {
    if (ar.IsStoring()) ar << v;
    else ar >> v;
}
// The fields go in the order given, which is their order in the record, so reordering the
// arguments changes the file layout.
template <class T, class... R>
void Io(CArchive& ar, T& v, R&... rest) {
    Io(ar, v);
    Io(ar, rest...);
}
// A field held wider in memory than in the record.
template <class Field, class T>
void IoAs(CArchive& ar, T& v) {
    // The value passes through a Field of the record's width: on store v is narrowed to Field, and
    // on load the Field read is widened back to T. A value outside Field's range does not survive
    // the trip.
    Field f = Field(v);
    Io(ar, f);
    v = T(f);
}
void IoShortText(CArchive& ar, UString& s) {
    if (ar.IsStoring()) ar.WriteShortString(s);
    else s = ar.ReadShortString();
}
// A 16-bit signed entry count, bounded by what remains.
size_t IoCount16(CArchive& ar, size_t n, uint64_t minBytes) {
    // On store the count is capped at 32767, the largest positive int16_t, and the capped count is
    // returned so the caller writes exactly that many entries. On load a zero or negative count
    // yields no entries.
    if (ar.IsStoring()) {
        ar << int16_t(std::min<size_t>(n, 32767));
        return std::min<size_t>(n, 32767);
    }
    int16_t c;
    ar >> c;
    if (c <= 0) return 0;
    // RequireRemaining is given the count and the fewest bytes per entry before the caller sizes
    // any table from c.
    ar.RequireRemaining(uint64_t(c), minBytes);
    return size_t(c);
}

// Reads a token list after the expression: count, then the tokens by kind.
ScriptToken* ReadTokens(CArchive& ar) {
    int32_t c;
    ar >> c;
    if (c <= 0) return nullptr;
    ar.RequireRemaining(uint64_t(c), 4);
    // One slot beyond c holds the end token set after the loop. The trailing () value-initialises
    // every slot.
    std::unique_ptr<ScriptToken[]> t(new ScriptToken[size_t(c) + 1]());
    // n counts the tokens fully read. If a read throws mid-list, the destructor frees the texts
    // those tokens own, and the unique_ptr then frees the array. Setting t to null after the loop
    // disarms the guard.
    struct Guard {  // frees the texts of a list that fails half way
        ScriptToken* t;
        int32_t n;
        ~Guard() {
            if (t)
                for (int32_t i = 0; i < n; ++i)
                    if (t[i].OwnsText()) delete[] t[i].Text();
        }
    } guard{t.get(), 0};
    for (int32_t i = 0; i < c; ++i) {
        ScriptToken& k = t[size_t(i)];
        int16_t kind, type;
        ar >> kind >> type;
        k.kind = uint16_t(kind);
        k.type = uint16_t(type);
        // The kind decides the payload that follows the kind and type words. WriteTokens uses the
        // same table, so a kind added to one must be added to the other. Unlisted kinds carry no
        // payload.
        switch (kind) {
            case 2: ar >> k.payload[0]; break;
            case 3: case 7: case 15:
                // Kinds 3, 7 and 15 carry three 16-bit words, kind 6 carries two and kind 17 one.
                for (int w = 0; w < 3; ++w) {
                    int16_t v;
                    ar >> v;
                    k.SetWord(w, uint16_t(v));
                }
                break;
            case 4: {
                double d;
                ar >> d;
                k.SetNumber(d);
                break;
            }
            case 5: case 16: {
                uint16_t m;
                ar >> m;
                // The m two-byte units are required to remain before the buffer of m + 1 units is
                // allocated.
                ar.RequireRemaining(m, 2);
                auto* text = new char16_t[size_t(m) + 1];
                for (uint16_t u = 0; u < m; ++u) {
                    uint16_t unit = 0;
                    // The buffer is not yet in the token, so the guard cannot see it; a failing
                    // read frees it here before rethrowing.
                    try {
                        ar >> unit;
                    } catch (...) {
                        delete[] text;
                        throw;
                    }
                    text[u] = char16_t(unit);
                }
                // The null unit ends the text. Once SetText has run, the guard frees the text if a
                // later token fails.
                text[m] = 0;
                k.SetText(text);
                break;
            }
            case 6:
                for (int w = 0; w < 2; ++w) {
                    int16_t v;
                    ar >> v;
                    k.SetWord(w, uint16_t(v));
                }
                break;
            case 17: {
                int16_t v;
                ar >> v;
                k.SetWord(0, uint16_t(v));
                break;
            }
            default: break;
        }
        // A token is counted only once it is complete, so the guard never touches a slot still
        // being filled.
        guard.n = i + 1;
    }
    // The extra slot ends the list even when the file held no end token; TokenCount walks to this
    // tokEnd.
    t[size_t(c)].kind = tokEnd;
    guard.t = nullptr;
    // A list is read up to its first end token, and so is it freed: the texts of tokens
    // behind an end token from a damaged file would never be freed.
    bool ended = false;
    // For example, with tokens [A, end, B-with-text], A is kept, B's text is freed and B becomes
    // an end token, so the list reads as one token.
    for (int32_t i = 0; i < c; ++i) {
        ScriptToken& k = t[size_t(i)];
        if (ended && k.OwnsText()) delete[] k.Text();
        if (ended) k.kind = tokEnd;
        ended = ended || k.kind == tokEnd;
    }
    return t.release();
}

// Writes n tokens in the layout ReadTokens expects, with no end token, since the reader adds its
// own. A kind 5 or 16 token without text is written as an empty text.
void WriteTokens(CArchive& ar, const ScriptToken* t, size_t n) {
    ar << int32_t(n);
    for (size_t i = 0; i < n; ++i) {
        const ScriptToken& k = t[i];
        ar << int16_t(k.kind) << int16_t(k.type);
        switch (k.kind) {
            case 2: ar << k.payload[0]; break;
            case 3: case 7: case 15: ar << int16_t(k.Word(0)) << int16_t(k.Word(1)) << int16_t(k.Word(2)); break;
            case 4: ar << k.Number(); break;
            case 5: case 16: {
                UStringView s(k.Text() ? k.Text() : u"");
                ar << uint16_t(s.size());
                for (char16_t u : s) ar << uint16_t(u);
                break;
            }
            case 6: ar << int16_t(k.Word(0)) << int16_t(k.Word(1)); break;
            case 17: ar << int16_t(k.Word(0)); break;
            default: break;
        }
    }
}

template <class T>
CObject* Make() {
    return new T;
}

}  // namespace

RtReadContext* CurrentReadContext() { return tCurrent; }
// Scopes nest: each one saves the context it found and restores it on destruction, so after an
// inner load ends the pointer goes back to the outer context.
ScopedReadContext::ScopedReadContext(RtReadContext& ctx) : prev_(tCurrent) { tCurrent = &ctx; }
ScopedReadContext::~ScopedReadContext() { tCurrent = prev_; }

// Returns an empty text for id 0, outside any read context, or when the context has no language
// manager. Otherwise it returns the manager's text for the id.
UString RtText(int32_t id) {
    if (id == 0 || !tCurrent || !tCurrent->lang) return {};
    return tCurrent->lang->GetText(uint32_t(id));
}

// ---- class records ---------------------------------------------------------------------

#define ND_RT_CLASS(name, base) ND_IMPLEMENT_DYNCREATE(name, base, 100)

// Each class is registered with its base and 100 through ND_IMPLEMENT_DYNCREATE. GetRuntimeClass,
// which ClassifyLink and CNdControl::CopyFrom rely on, is backed by these records.
ND_RT_CLASS(CNdPen, CObject)
ND_RT_CLASS(CNdBrush, CObject)
ND_RT_CLASS(CNdFont, CObject)
ND_RT_CLASS(CNdLink, CObject)
ND_RT_CLASS(CAniHide, CNdLink)
ND_RT_CLASS(CAniEnable, CNdLink)
ND_RT_CLASS(CAniBlink, CNdLink)
ND_RT_CLASS(CAniHShift, CNdLink)
ND_RT_CLASS(CAniVShift, CNdLink)
ND_RT_CLASS(CAniSize, CNdLink)
ND_RT_CLASS(CAniRotate, CNdLink)
ND_RT_CLASS(CAniFill, CNdLink)
ND_RT_CLASS(CAniPen, CNdLink)
ND_RT_CLASS(CAniBrush, CNdLink)
ND_RT_CLASS(CAniNumOut, CNdLink)
ND_RT_CLASS(CAniTextOut, CNdLink)
ND_RT_CLASS(CAniPipe, CNdLink)
ND_RT_CLASS(CAniDiscOut, CNdLink)
ND_RT_CLASS(CAniMultiTextOut, CNdLink)
ND_RT_CLASS(CAniMultiGraphicOut, CNdLink)
ND_RT_CLASS(CNdEvent, CNdLink)
ND_RT_CLASS(CEvtNum, CNdEvent)
ND_RT_CLASS(CEvtText, CNdEvent)
ND_RT_CLASS(CEvtDisc, CNdEvent)
ND_RT_CLASS(CEvtBtn, CNdEvent)
ND_RT_CLASS(CEvtShift, CNdEvent)
ND_RT_CLASS(CBaseRect, CObject)
ND_RT_CLASS(CNdControl, CBaseRect)
ND_RT_CLASS(CNdEllipse, CNdControl)
ND_RT_CLASS(CNdLine, CNdControl)
ND_RT_CLASS(CNdRndRect, CNdControl)
ND_RT_CLASS(CNdPie, CNdControl)
ND_RT_CLASS(CNdPoly, CNdControl)
ND_RT_CLASS(CNdCurve, CNdPoly)
ND_RT_CLASS(CNdPipe, CNdPoly)
ND_RT_CLASS(CNdAlarmWin, CNdControl)
ND_RT_CLASS(CNdEventWin, CNdControl)
ND_RT_CLASS(CBaseTrend, CNdControl)
ND_RT_CLASS(CNdTrend, CBaseTrend)
ND_RT_CLASS(CNdRealTrend, CNdTrend)
ND_RT_CLASS(CNdHisTrend, CNdTrend)

// ---- pens, brushes, fonts -------------------------------------------------------------

void CNdPen::Serialize(CArchive& ar) {
    // Width and style are int16_t in the record, whatever their type in memory.
    IoAs<int16_t>(ar, width);
    IoAs<int16_t>(ar, style);
    Io(ar, colour);
}

void CNdBrush::Serialize(CArchive& ar) { Io(ar, style, colour, hatch, FStyle, FromColor, ToColor); }

bool CNdBrush::Set(int32_t c, uint16_t s, int16_t h) {
    // Styles 3 and 5 are refused: the brush stays unchanged and false is returned. Any other style
    // sets colour, style and hatch together.
    if (s == 3 || s == 5) return false;
    colour = c, style = s, hatch = h;
    return true;
}

bool CNdBrush::SetStyle(uint16_t s) {
    if (s == 3 || s == 5) return false;
    style = s;
    return true;
}

bool CNdBrush::SetHatch(int16_t h) {
    // A hatch is taken only while the style is 2. Otherwise the hatch keeps its value and false is
    // returned.
    if (style != 2) return false;
    hatch = h;
    return true;
}

void CNdFont::Serialize(CArchive& ar) {
    IoAs<uint8_t>(ar, styleBits);
    IoAs<int16_t>(ar, size);
    IoAs<int16_t>(ar, width);
    IoAs<int16_t>(ar, weight);
    Io(ar, charSet);
    IoShortText(ar, face);
    // A loaded face longer than kFaceUnits is cut to that length, as SetFromLogFont does.
    if (face.size() > kFaceUnits) face.resize(kFaceUnits);
    Io(ar, colour);
    // Loading marks the font changed, as CopyFrom and SetFromLogFont do; storing leaves the flag
    // as it is.
    if (ar.IsLoading()) changed = 1;
}

void CNdFont::CopyFrom(const CNdFont* o) {
    // A null source changes nothing, the changed flag included.
    if (!o) return;
    styleBits = o->styleBits, size = o->size, width = o->width, weight = o->weight, charSet = o->charSet;
    face = o->face, colour = o->colour;
    changed = 1;
}

size_t CNdFont::SetFromLogFont(std::span<const uint8_t> record) {
    // Returns the bytes consumed: header, face and its two-byte terminator. It returns 0, with the
    // font untouched, when the record is shorter than the header or the face runs off the end with
    // no terminator.
    if (record.size() < sizeof(LogFontRecord)) return 0;
    LogFontRecord h;
    // memcpy is used rather than a cast because the span's data need not be aligned for
    // LogFontRecord.
    std::memcpy(&h, record.data(), sizeof h);
    UString f;
    size_t at = sizeof h;
    // For example, with a header of H bytes and face "Ab", units are read at H and H+2, the
    // terminator at H+4, and H+6 is returned.
    for (;; at += 2) {
        if (at + 2 > record.size()) return 0;
        char16_t u;
        std::memcpy(&u, record.data() + at, 2);
        if (u == 0) break;
        f.push_back(u);
    }
    // A face longer than the field is cut; the record goes on after its terminator.
    if (f.size() > kFaceUnits) f.resize(kFaceUnits);
    // Only a weight of 700 or more sets Bold. GetLogFont derives its weight from that bit as 700
    // or 400, so a weight such as 600 is stored in weight but comes back from GetLogFont as 400.
    styleBits = (h.weight >= 700 ? Bold : 0) | (h.italic ? Italic : 0) | (h.underline ? Underline : 0) |
                (h.strikeOut ? StrikeOut : 0);
    weight = h.weight, width = h.width, size = h.height, charSet = h.charSet, face = std::move(f);
    changed = 1;
    return at + 2;
}

draw::LogFont CNdFont::GetLogFont() const {
    draw::LogFont lf;
    // The size goes in negated as the height.
    lf.height = -size;
    lf.width = width;
    lf.weight = (styleBits & Bold) ? 700 : 400;
    lf.italic = (styleBits & Italic) ? 1 : 0;
    lf.underline = (styleBits & Underline) ? 1 : 0;
    lf.strikeOut = (styleBits & StrikeOut) ? 1 : 0;
    lf.charSet = charSet;
    lf.faceName = face;
    return lf;
}

const draw::LogFont& CNdFont::GetCachedFont() const { return FontCache::Shared().Get(*this); }

FontCache& FontCache::Shared() {
    static FontCache cache;
    return cache;
}

// A hit is an entry equal in style bits, size, width, weight and charset, with the face compared
// in lower case. On a miss a font is created and appended while fewer than kSize entries exist;
// otherwise it replaces the last entry.
const draw::LogFont& FontCache::Get(const CNdFont& f) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.styleBits != f.styleBits || e.size != f.size || e.width != f.width || e.weight != f.weight ||
            e.charSet != f.charSet || LowerCase(e.face) != LowerCase(f.face))
            continue;
        // Use counts stop rising at 100. On a hit, every count first drops by one if the last
        // entry's count is above 0; then the hit is counted. If that lifts the entry above its
        // front neighbour, the two swap, one step per hit. Example: counts [5, 3, 3] and a hit on
        // index 2 become [4, 2, 2], then index 2 rises to 3 and swaps with index 1.
        if (e.uses < 100) {
            if (entries_.back()->uses > 0)
                for (auto& x : entries_) --x->uses;
            ++e.uses;
            if (i > 0 && entries_[i - 1]->uses < e.uses) {
                std::swap(entries_[i - 1], entries_[i]);
                // Entries are held by unique_ptr, so a swap moves pointers and a returned
                // reference stays on its Entry until that entry is replaced.
                return entries_[i - 1]->font;
            }
        }
        return e.font;
    }
    ++created_;
    // New entries start with zero uses. The fields are positional: font, uses, then the key
    // fields.
    auto e = std::make_unique<Entry>(Entry{f.CreateGdiFont(), 0, f.styleBits, f.size, f.width, f.weight, f.charSet, f.face});
    if (entries_.size() < kSize) {
        entries_.push_back(std::move(e));
    } else {
        entries_.back() = std::move(e);
    }
    return entries_.back()->font;
}

// ---- links -----------------------------------------------------------------------------

CNdLink::~CNdLink() { SetTokens(nullptr); }

// Any list already held goes through CopyScriptTokens(tokens_, true) before the pointer is
// replaced. The destructor calls this with null to do the same for the last list.
void CNdLink::SetTokens(ScriptToken* t) {
    if (tokens_) CopyScriptTokens(tokens_, true);
    tokens_ = t;
}

// Counts the tokens before the first tokEnd, which ReadTokens always places; a null list counts 0.
size_t CNdLink::TokenCount() const {
    size_t n = 0;
    if (tokens_)
        while (tokens_[n].kind != tokEnd) ++n;
    return n;
}

// The expression text precedes the tokens in both directions.
void CNdLink::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteExprString(expr);
        WriteTokens(ar, tokens_, TokenCount());
        return;
    }
    expr = ar.ReadExprString();
    SetTokens(ReadTokens(ar));
}

void CNdLink::CopyLinkFrom(const CNdLink& o) {
    expr = o.expr;
    // The source's tokens go through CopyScriptTokens(..., false) and the result is installed
    // through SetTokens, which releases this link's earlier list.
    SetTokens(o.tokens_ ? CopyScriptTokens(o.tokens_, false) : nullptr);
}

CNdLink* CNdLink::Clone() const {
    auto* c = new CNdLink;
    c->CopyLinkFrom(*this);
    return c;
}

void CAniHide::CopyAll(const CAniHide& o) {
    // Each CopyAll copies the base link first and then the class's own fields, including the
    // Before values, so a copy reports the same change as its source.
    CopyLinkFrom(o);
    condition = o.condition, visible = o.visible, visibleBefore = o.visibleBefore;
}
void CAniEnable::CopyAll(const CAniEnable& o) {
    CopyLinkFrom(o);
    condition = o.condition, enabled = o.enabled, enabledBefore = o.enabledBefore;
}
void CAniBlink::CopyAll(const CAniBlink& o) {
    CopyLinkFrom(o);
    blinking = o.blinking, blinkingBefore = o.blinkingBefore, phase = o.phase, elapsed = o.elapsed, period = o.period;
}
void CAniHShift::CopyAll(const CAniHShift& o) { CopyLinkFrom(o), shift = o.shift; }
void CAniVShift::CopyAll(const CAniVShift& o) { CopyLinkFrom(o), shift = o.shift; }
void CAniSize::CopyAll(const CAniSize& o) {
    CopyLinkFrom(o);
    anchor = o.anchor, low = o.low, high = o.high, percentLow = o.percentLow, percentHigh = o.percentHigh;
    halfW = o.halfW, halfWBefore = o.halfWBefore, sizeBefore = o.sizeBefore, size = o.size;
}
void CAniRotate::CopyAll(const CAniRotate& o) {
    CopyLinkFrom(o);
    low = o.low, high = o.high, angleLow = o.angleLow, angleHigh = o.angleHigh, centreX = o.centreX, centreY = o.centreY;
    angle = o.angle, angleBefore = o.angleBefore;
}
void CAniFill::CopyAll(const CAniFill& o) {
    CopyLinkFrom(o);
    low = o.low, high = o.high, percentLow = o.percentLow, percentHigh = o.percentHigh, direction = o.direction;
    amountBefore = o.amountBefore, amount = o.amount;
    brush.CopyFrom(&o.brush);
}
// Entries are rebuilt one at a time so that each pen goes through CNdPen::CopyFrom; the brush
// table below is rebuilt the same way.
void CAniPen::CopyAll(const CAniPen& o) {
    CopyLinkFrom(o);
    pens.index = o.pens.index, pens.indexBefore = o.pens.indexBefore;
    pens.table.clear();
    for (const Entry& e : o.pens.table) {
        Entry n;
        n.pen.CopyFrom(&e.pen);
        n.lower = e.lower;
        pens.table.push_back(std::move(n));
    }
}
void CAniBrush::CopyAll(const CAniBrush& o) {
    CopyLinkFrom(o);
    brushes.index = o.brushes.index, brushes.indexBefore = o.brushes.indexBefore;
    brushes.table.clear();
    for (const Entry& e : o.brushes.table) {
        Entry n;
        n.brush.CopyFrom(&e.brush);
        n.lower = e.lower;
        brushes.table.push_back(std::move(n));
    }
}
void CAniNumOut::CopyAll(const CAniNumOut& o) {
    CopyLinkFrom(o);
    digits = o.digits, decimals = o.decimals, exponent = o.exponent, text = o.text;
}
void CAniTextOut::CopyAll(const CAniTextOut& o) { CopyLinkFrom(o), text = o.text; }
void CAniPipe::CopyAll(const CAniPipe& o) { CopyLinkFrom(o), flow = o.flow; }
void CAniDiscOut::CopyAll(const CAniDiscOut& o) { CopyLinkFrom(o), texts = o.texts, state = o.state; }
void CAniMultiTextOut::CopyAll(const CAniMultiTextOut& o) { CopyLinkFrom(o), texts = o.texts; }
void CAniMultiGraphicOut::CopyAll(const CAniMultiGraphicOut& o) { CopyLinkFrom(o), pictures = o.pictures; }
void CNdEvent::CopyAll(const CNdEvent& o) {
    CopyLinkFrom(o);
    group = o.group, textId = o.textId, hotKey = o.hotKey, message = o.message;
}
void CEvtNum::CopyAll(const CEvtNum& o) { CNdEvent::CopyAll(o), minimum = o.minimum, maximum = o.maximum; }
void CEvtText::CopyAll(const CEvtText& o) { CNdEvent::CopyAll(o), password = o.password; }
void CEvtDisc::CopyAll(const CEvtDisc& o) { CNdEvent::CopyAll(o), texts = o.texts; }
void CEvtBtn::CopyAll(const CEvtBtn& o) {
    CNdEvent::CopyAll(o);
    // The press and repeat sub-links each get their expression and a token list made by
    // CopyScriptTokens, as CopyLinkFrom does for a link.
    press.expr = o.press.expr;
    press.SetTokens(o.press.Tokens() ? CopyScriptTokens(o.press.Tokens(), false) : nullptr);
    repeat.expr = o.repeat.expr;
    repeat.SetTokens(o.repeat.Tokens() ? CopyScriptTokens(o.repeat.Tokens(), false) : nullptr);
    repeatMs = o.repeatMs;
}
void CEvtShift::CopyAll(const CEvtShift& o) { CNdEvent::CopyAll(o), writeWhileDragging = o.writeWhileDragging; }

// Each link's record is the CNdLink record followed by the class's own fields, in the order
// listed.
void CAniHide::Serialize(CArchive& ar) { CNdLink::Serialize(ar), Io(ar, condition); }
void CAniEnable::Serialize(CArchive& ar) { CNdLink::Serialize(ar), Io(ar, condition); }
// Only the period is in the record; the blinking state, phase and elapsed time are not.
void CAniBlink::Serialize(CArchive& ar) { CNdLink::Serialize(ar), Io(ar, period); }
void CAniHShift::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Both offsets are in the record, so a loaded shift starts at its stored offsets.
    Io(ar, shift.low, shift.high, shift.toLow, shift.toHigh, shift.offsetA, shift.offsetB);
}
void CAniVShift::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    Io(ar, shift.low, shift.high, shift.toLow, shift.toHigh, shift.offsetA, shift.offsetB);
}
void CAniSize::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // The current and previous sizes and halfW are not in the record.
    Io(ar, anchor, low, high, percentLow, percentHigh);
}
void CAniRotate::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    Io(ar, low, high, angleLow, angleHigh, centreX, centreY);
}
void CAniFill::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    Io(ar, low, high, percentLow, percentHigh, direction);
    brush.Serialize(ar);
}
void CAniPen::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Loading replaces the table with n default entries, then reads each entry over them. At least
    // 16 bytes per pen entry must remain, 26 per brush entry, 36 per text entry and 10 per picture
    // entry.
    const size_t n = IoCount16(ar, pens.table.size(), 16);
    if (ar.IsLoading()) pens.table.assign(n, Entry{});
    for (size_t i = 0; i < n; ++i) {
        pens.table[i].pen.Serialize(ar);
        Io(ar, pens.table[i].lower);
    }
}
void CAniBrush::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    const size_t n = IoCount16(ar, brushes.table.size(), 26);
    if (ar.IsLoading()) brushes.table.assign(n, Entry{});
    for (size_t i = 0; i < n; ++i) {
        brushes.table[i].brush.Serialize(ar);
        Io(ar, brushes.table[i].lower);
    }
}
void CAniNumOut::Serialize(CArchive& ar) { CNdLink::Serialize(ar), Io(ar, digits, decimals, exponent); }

static void IoOnOff(CArchive& ar, OnOffTexts& t) {
    Io(ar, t.onId, t.offId);
    // On load the texts come from RtText, so they are empty for id 0 or outside a read context;
    // FetchOnOffTexts can fetch them again later.
    if (ar.IsLoading()) t.on = RtText(t.onId), t.off = RtText(t.offId);
}
void CAniDiscOut::Serialize(CArchive& ar) { CNdLink::Serialize(ar), IoOnOff(ar, texts); }
void CAniMultiTextOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    const size_t n = IoCount16(ar, texts.table.size(), 36);
    if (ar.IsLoading()) texts.table.assign(n, Entry{});
    for (size_t i = 0; i < n; ++i) {
        Entry& e = texts.table[i];
        Io(ar, e.styleBits, e.size, e.width, e.weight, e.charSet);
        IoShortText(ar, e.face);
        Io(ar, e.fontColour, e.textColour, e.lower, e.textId);
        // Each entry's text is looked up in the current language as soon as its id is read.
        if (ar.IsLoading()) e.text = RtText(e.textId);
    }
}
void CAniMultiGraphicOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    const size_t n = IoCount16(ar, pictures.table.size(), 10);
    if (ar.IsLoading()) pictures.table.assign(n, Entry{});
    for (size_t i = 0; i < n; ++i) Io(ar, pictures.table[i].lower, pictures.table[i].picture);
}
void CNdEvent::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    Io(ar, group, textId, hotKey);
    // The message is looked up on load only for a non-zero id and is otherwise cleared.
    if (ar.IsLoading()) message = textId != 0 ? RtText(textId) : UString();
}
void CEvtNum::Serialize(CArchive& ar) { CNdEvent::Serialize(ar), Io(ar, minimum, maximum); }
void CEvtText::Serialize(CArchive& ar) { CNdEvent::Serialize(ar), Io(ar, password); }
void CEvtDisc::Serialize(CArchive& ar) { CNdEvent::Serialize(ar), IoOnOff(ar, texts); }
void CEvtBtn::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    press.Serialize(ar);
    repeat.Serialize(ar);
    Io(ar, repeatMs);
}
void CEvtShift::Serialize(CArchive& ar) { CNdEvent::Serialize(ar), Io(ar, writeWhileDragging); }

// Finds the link's runtime class name in the compiled link table by exact string match. An unknown
// class returns a default-constructed RtLinkClass.
RtLinkClass ClassifyLink(const CNdLink& link) {
    const char* name = link.GetRuntimeClass()->m_lpszClassName;
    for (const CompiledLinkClass& row : CompiledLinkClasses())
        if (std::strcmp(row.ClassName, name) == 0) return {row.MaskBit, row.SubKind};
    return {};
}

// ---- rectangles ------------------------------------------------------------------------

void CBaseRect::Serialize(CArchive& ar) {
    // The record order is top, left, bottom, right, each an int16_t. Loading normalises so that
    // left <= right and top <= bottom.
    IoAs<int16_t>(ar, top);
    IoAs<int16_t>(ar, left);
    IoAs<int16_t>(ar, bottom);
    IoAs<int16_t>(ar, right);
    if (ar.IsLoading()) Normalize();
}

void CBaseRect::Normalize() {
    // The calls below qualified as CBaseRect::Normalize use this version even where a subclass
    // defines its own.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Computes the normalised box without changing the element.
NdRect CBaseRect::GetNormRectOf() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// True when both stored corners, (left, top) and (right, bottom), lie in r with its edges
// included. r may be given in either order.
bool CBaseRect::IsInsideRect(const NdRect& r) const {
    const int l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    auto in = [&](int x, int y) { return x >= l && x <= rr && y >= t && y <= b; };
    return in(left, top) && in(right, bottom);
}

bool CBaseRect::PtInRect(NdPoint p) {
    // The element's own Normalize, then the normalised box: a line keeps its direction and
    // still contains the points of its box when drawn right to left or upwards.
    Normalize();
    const NdRect n = GetNormRectOf();
    return n.left <= p.x && p.x <= n.right && n.top <= p.y && p.y <= n.bottom;
}

void CBaseRect::Inflate(int l, int t, int r, int b) {
    CBaseRect::Normalize();
    left -= l, top -= t, right += r, bottom += b;
}

int CBaseRect::HitEdges(NdPoint p) {
    CBaseRect::Normalize();
    // Bits are 1 right, 2 left, 8 top and 4 bottom, combined. A point on the top-right corner
    // returns 9; a zero-width rectangle sets both 1 and 2 together.
    return (p.x == right ? 1 : 0) | (p.x == left ? 2 : 0) | (p.y == top ? 8 : 0) | (p.y == bottom ? 4 : 0);
}

void CBaseRect::GetBounds(CBaseRect& out) const {
    out.AssignRectOf(*this);
    out.CBaseRect::Normalize();
}

// A shared edge counts as an intersection: [0,0,10,10] with [10,5,20,20] gives (10,5,10,10) and
// true. other is normalised in place, which is why it is not const.
bool CBaseRect::Intersect(CBaseRect& other, CBaseRect& out) const {
    CBaseRect a;
    GetBounds(a);
    other.CBaseRect::Normalize();
    const int l = std::max(a.left, other.left), t = std::max(a.top, other.top);
    const int r = std::min(a.right, other.right), b = std::min(a.bottom, other.bottom);
    if (l > r || t > b) {
        out.SetRectEmpty();
        return false;
    }
    out.SetRect(l, t, r, b);
    return true;
}

// The smallest box holding both normalised rectangles; other is normalised in place here too.
void CBaseRect::Union(CBaseRect& other, CBaseRect& out) const {
    CBaseRect a;
    GetBounds(a);
    other.CBaseRect::Normalize();
    out.SetRect(std::min(a.left, other.left), std::min(a.top, other.top), std::max(a.right, other.right),
                std::max(a.bottom, other.bottom));
}

bool CBaseRect::IntersectsRect(const NdRect& r) const {
    // A temporary rectangle lets an NdRect go through Intersect; the intersection itself is thrown
    // away.
    CBaseRect tmp(r.left, r.top, r.right, r.bottom), out;
    return Intersect(tmp, out);
}

// ---- elements --------------------------------------------------------------------------

CNdControl::~CNdControl() = default;

void CNdControl::Serialize(CArchive& ar) {
    CBaseRect::Serialize(ar);
    pen.Serialize(ar);
    brush.Serialize(ar);
    IoShortText(ar, name);
    if (ar.IsStoring()) {
        // The links must already be in the mask's highest-bit-first order, so that a later load
        // pairs each one with its bit.
        ar << int32_t(links.size()) << linkMask << linkSubKinds;
        for (const auto& l : links) ar.WriteObject(l.get());
        return;
    }
    int32_t count;
    uint16_t mask, subKinds;
    ar >> count >> mask >> subKinds;
    auto read = ReadObjects<CNdLink>(ar, count);
    // A non-zero mask pairs the links with its set bits from the highest down. SetLinks drops the
    // bits left without a link, and their number goes to the read context's warnings.
    if (mask != 0) {
        const int cleared = SetLinks(mask, subKinds, std::move(read));
        if (cleared > 0 && tCurrent)
            tCurrent->warnings.push_back("an element's link mask names " + std::to_string(cleared) +
                                         " link(s) its record does not hold; those bits were cleared");
        return;
    }
    // Mask 0: each link's class gives its bit; a later link of a bit replaces the earlier.
    std::array<std::unique_ptr<CNdLink>, 16> byBit;
    uint16_t m = 0, k = 0;
    for (auto& l : read) {
        if (!l) continue;
        const RtLinkClass c = ClassifyLink(*l);
        if (!c.bit) continue;
        // The slot is 15 minus the index of the lowest set bit, so 0x8000 lands in slot 0 and
        // 0x0001 in slot 15. For example, 0x0400 has ten trailing zeros and takes slot 5, the same
        // highest-first order GetLinkIndex counts in.
        byBit[size_t(15 - __builtin_ctz(c.bit))] = std::move(l);
        m |= c.bit;
        // The output link's sub-kind goes in k's high byte and the input link's in its low byte;
        // other bits leave k alone.
        if (c.bit == LMB_Output) k = uint16_t((k & 0x00FF) | (c.subKind << 8));
        if (c.bit == LMB_Input) k = uint16_t((k & 0xFF00) | c.subKind);
    }
    std::vector<std::unique_ptr<CNdLink>> arranged;
    for (auto& l : byBit)
        if (l) arranged.push_back(std::move(l));
    SetLinks(m, k, std::move(arranged));
}

int CNdControl::SetLinks(uint16_t mask, uint16_t subKinds, std::vector<std::unique_ptr<CNdLink>> read) {
    // A null entry or a mask claiming more links than the record holds: the bits without
    // a link go, from the lowest, so GetLink never reaches past the array.
    std::vector<std::unique_ptr<CNdLink>> kept;
    uint16_t m = 0;
    size_t at = 0;
    int cleared = 0;
    // Example: mask 0xA000 with one read link. Bit 0x8000 takes the link, bit 0x2000 finds none,
    // so the mask becomes 0x8000 and 1 is returned.
    for (int b = 15; b >= 0; --b) {
        const uint16_t bit = uint16_t(1u << b);
        if (!(mask & bit)) continue;
        // A null entry still uses up its position, so later links keep their pairing with later
        // bits.
        if (at < read.size() && read[at]) {
            kept.push_back(std::move(read[at]));
            m |= bit;
        } else {
            ++cleared;
        }
        ++at;
    }
    linkMask = m;
    linkSubKinds = subKinds;
    // The sub-kind byte of a link that is gone is zeroed: the high byte goes with the output link
    // and the low byte with the input link.
    if (!(m & LMB_Output)) linkSubKinds &= 0x00FF;
    if (!(m & LMB_Input)) linkSubKinds &= 0xFF00;
    links = std::move(kept);
    return cleared;
}

// Counts the set mask bits above bit; for example, mask 0xA400 and bit 0x0400 gives 2. The index
// names a link only when the bit is itself set in the mask.
int CNdControl::GetLinkIndex(uint16_t bit) const {
    if (bit & 0x8000) return 0;
    int n = 0;
    for (uint32_t b = 0x8000; b > bit; b >>= 1)
        if (linkMask & b) ++n;
    return n;
}

CNdControl* CNdControl::Clone() const {
    auto* c = new CNdControl;
    c->CopyFrom(*this);
    return c;
}

// The name is cleared rather than copied. The class's own fields come over through CopyOwn only
// when both runtime classes are exactly the same, which keeps its static_cast valid.
void CNdControl::CopyFrom(const CNdControl& o) {
    AssignRectOf(o);
    SetPen(o.pen);
    SetBrush(&o.brush);
    name.clear();
    CopyLinks(o);
    if (o.GetRuntimeClass() == GetRuntimeClass()) CopyOwn(o);
}

void CNdControl::CopyLinks(const CNdControl& o) {
    links.clear();
    linkMask = o.linkMask;
    linkSubKinds = o.linkSubKinds;
    // Null links stay null in the copy, so they keep their positions against the copied mask.
    for (const auto& l : o.links) links.emplace_back(l ? l->Clone() : nullptr);
}

bool CNdControl::SetBrush(const CNdBrush* b) {
    // A null brush sets only the style to 1 and keeps the other brush fields; both paths return
    // true.
    if (!b) {
        brush.style = 1;
        return true;
    }
    brush.CopyFrom(b);
    return true;
}

NdRect CNdControl::GetPenBounds() const {
    // The box widens by half the pen width plus one on each side; a pen of width 5 adds 3.
    const int g = pen.width / 2 + 1;
    const NdRect n = GetNormRectOf();
    return {n.left - g, n.top - g, n.right + g, n.bottom + g};
}

void CNdControl::GetBounds(CBaseRect& out) const {
    const NdRect r = GetPenBounds();
    out.SetRect(r.left, r.top, r.right, r.bottom);
}

// Each edge keeps its distance from the source centre, scaled by the size ratio, around the target
// centre, then 0.5 is added and the result truncated. Example: from x 0..100 to 0..200 gives scale
// 2, so left maps to 0.5, truncated to 0, and right to 200.5, truncated to 200. A zero-width
// source gives scale 0 and collapses the edges onto the target centre.
void CNdControl::ScaleRect(const NdRect& from, const NdRect& to) {
    const double cfx = (from.left + from.right) * 0.5, cfy = (from.top + from.bottom) * 0.5;
    const double ctx = (to.left + to.right) * 0.5, cty = (to.top + to.bottom) * 0.5;
    const double fw = from.right - from.left, fh = from.bottom - from.top;
    const double sx = fw != 0 ? (to.right - to.left) / fw : 0, sy = fh != 0 ? (to.bottom - to.top) / fh : 0;
    auto mx = [&](int x) { return int(std::trunc(ctx - (cfx - x) * sx + 0.5)); };
    auto my = [&](int y) { return int(std::trunc(cty - (cfy - y) * sy + 0.5)); };
    SetRect(mx(left), my(top), mx(right), my(bottom));
}

NdRect CNdControl::GetLiveUpdateRect() const {
    NdRect out = GetPenBounds();
    // Shift links widen the pen box by their whole travel: toLow on the low side and toHigh on the
    // high side.
    if (auto* h = dynamic_cast<CAniHShift*>(FindLink(LMB_HShift))) out.left -= h->shift.toLow, out.right += h->shift.toHigh;
    if (auto* v = dynamic_cast<CAniVShift*>(FindLink(LMB_VShift))) out.top -= v->shift.toLow, out.bottom += v->shift.toHigh;
    // A rotation replaces the result, any shift widening included, with the square around the
    // turning centre, which is the box centre plus centreX and centreY. The square's half side is
    // the distance to the farthest corner, so every angle fits.
    if (auto* r = dynamic_cast<CAniRotate*>(FindLink(LMB_Rotate))) {
        const NdRect b = GetPenBounds();
        const double cx = (b.left + b.right) / 2 + r->centreX, cy = (b.top + b.bottom) / 2 + r->centreY;
        double rad = 0;
        for (NdPoint p : {NdPoint{b.left, b.top}, NdPoint{b.right, b.top}, NdPoint{b.left, b.bottom},
                          NdPoint{b.right, b.bottom}})
            rad = std::max(rad, std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)));
        out = {int(std::trunc(cx - rad)), int(std::trunc(cy - rad)), int(std::trunc(cx + rad)), int(std::trunc(cy + rad))};
    }
    return out;
}

std::vector<NdPoint> CNdControl::OutlinePoints() const {
    // The outline is closed: the first corner is repeated as the fifth point.
    return {{right, top}, {left, top}, {left, bottom}, {right, bottom}, {right, top}};
}

// When absolute is false, x and y are offsets from GetCenter. The constant turns degrees into
// radians. y is flipped around the centre before and after turning, so on a screen whose y grows
// downward a positive angle turns counterclockwise.
std::vector<NdPoint> CNdControl::GetRotatedOutline(double degrees, int x, int y, bool absolute) const {
    if (!absolute) {
        const NdPoint c = GetCenter();
        x += c.x, y += c.y;
    }
    const double rad = degrees * 0.0174533;
    const double cs = std::cos(rad), sn = std::sin(rad);
    std::vector<NdPoint> out;
    for (NdPoint p : OutlinePoints()) {
        const double dx = p.x - x, dy = y - p.y;
        out.push_back({int(std::trunc(dx * cs - dy * sn + x + 0.5)), int(std::trunc(y - (dx * sn + dy * cs) + 0.5))});
    }
    return out;
}

void CNdControl::DrawShape(draw::DC&, const draw::Brush&, const draw::Pen&) {}

void CNdRndRect::Serialize(CArchive& ar) { CNdControl::Serialize(ar), Io(ar, cornerW, cornerH); }
void CNdPie::Serialize(CArchive& ar) { CNdControl::Serialize(ar), Io(ar, startX, startY, endX, endY, kind); }
void CNdPoly::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    Io(ar, open);
    if (ar.IsStoring()) {
        // Storing writes at most 32767 points, the most a positive int16_t count can hold.
        ar << int16_t(std::min<size_t>(points.size(), 32767));
        for (size_t i = 0; i < std::min<size_t>(points.size(), 32767); ++i)
            ar << int16_t(points[i].x) << int16_t(points[i].y);
        return;
    }
    int16_t n;
    ar >> n;
    points.clear();
    if (n <= 0) return;
    // Four bytes per point must remain before the point vector is sized.
    ar.RequireRemaining(uint64_t(n), 4);
    points.resize(size_t(n));
    for (NdPoint& p : points) {
        int16_t x, y;
        ar >> x >> y;
        p = {x, y};
    }
}
void CNdPipe::Serialize(CArchive& ar) {
    CNdPoly::Serialize(ar);
    Io(ar, pipeWidth, flow[0], flow[1], flow[2]);
}
// The fixed arrays are read and written in declaration order, so their lengths fix the record
// layout.
void AlarmWinFormat::Serialize(CArchive& ar) {
    for (uint16_t& h : head) Io(ar, h);
    for (int32_t& c : colours) Io(ar, c);
    Io(ar, timeFormat);
    for (CNdFont& f : fonts) f.Serialize(ar);
    for (int16_t& w : widths) Io(ar, w);
    for (int16_t& f : fields) Io(ar, f);
}

void EventWinFormat::Serialize(CArchive& ar) {
    Io(ar, options);
    for (int16_t& s : settings) Io(ar, s);
    for (int32_t& c : colours) Io(ar, c);
    Io(ar, timeFormat);
    for (CNdFont& f : fonts) f.Serialize(ar);
    for (int16_t& w : widths) Io(ar, w);
    for (int16_t& f : fields) Io(ar, f);
}

static void CopyFonts(CNdFont* to, const CNdFont* from, size_t n) {
    for (size_t i = 0; i < n; ++i) to[i].CopyFrom(&from[i]);
}

void CNdAlarmWin::Serialize(CArchive& ar) { CNdControl::Serialize(ar), Io(ar, setting), format.Serialize(ar); }
void CNdAlarmWin::CopyOwn(const CNdControl& o) {
    // Reached only from CopyFrom when the runtime classes match, which makes the static_cast
    // valid.
    const auto& r = static_cast<const CNdAlarmWin&>(o);
    setting = r.setting;
    std::copy(std::begin(r.format.head), std::end(r.format.head), format.head);
    std::copy(std::begin(r.format.colours), std::end(r.format.colours), format.colours);
    format.timeFormat = r.format.timeFormat;
    CopyFonts(format.fonts, r.format.fonts, 4);
    std::copy(std::begin(r.format.widths), std::end(r.format.widths), format.widths);
    std::copy(std::begin(r.format.fields), std::end(r.format.fields), format.fields);
}

void CNdEventWin::Serialize(CArchive& ar) { CNdControl::Serialize(ar), Io(ar, setting), format.Serialize(ar); }
void CNdEventWin::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CNdEventWin&>(o);
    setting = r.setting;
    format.options = r.format.options;
    std::copy(std::begin(r.format.settings), std::end(r.format.settings), format.settings);
    std::copy(std::begin(r.format.colours), std::end(r.format.colours), format.colours);
    format.timeFormat = r.format.timeFormat;
    CopyFonts(format.fonts, r.format.fonts, 6);
    std::copy(std::begin(r.format.widths), std::end(r.format.widths), format.widths);
    std::copy(std::begin(r.format.fields), std::end(r.format.fields), format.fields);
}

void CBaseTrend::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    Io(ar, plot[0], plot[1], plot[2], plot[3], arrows, gridMode, tickLength, majorX, majorY, minorX, minorY);
    Io(ar, valueLabels, timeLabels, reserved);
    plotPen.Serialize(ar);
    plotBrush.Serialize(ar);
    axisPen.Serialize(ar);
    for (CNdPen& p : gridPens) p.Serialize(ar);
}
void CBaseTrend::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CBaseTrend&>(o);
    std::copy(std::begin(r.plot), std::end(r.plot), plot);
    arrows = r.arrows, gridMode = r.gridMode, tickLength = r.tickLength, majorX = r.majorX, majorY = r.majorY;
    minorX = r.minorX, minorY = r.minorY, valueLabels = r.valueLabels, timeLabels = r.timeLabels, reserved = r.reserved;
    plotPen.CopyFrom(&r.plotPen);
    plotBrush.CopyFrom(&r.plotBrush);
    axisPen.CopyFrom(&r.axisPen);
    for (size_t i = 0; i < 4; ++i) gridPens[i].CopyFrom(&r.gridPens[i]);
}

void CNdTrend::Serialize(CArchive& ar) {
    CBaseTrend::Serialize(ar);
    valueFont.Serialize(ar);
    timeFont.Serialize(ar);
    Io(ar, valueMin, valueRange, start, span, timeFormat, showTime, showValues, digits, decimals, exponent, percent);
    Io(ar, reserved2);
    // A chart shows the time from its opening on.
    if (ar.IsLoading()) start = int32_t(std::time(nullptr));
}
// Loading replaces all curves with n default ones, then reads each curve's pen and link record
// over them. Sixteen bytes per curve are required to remain.
void CNdTrend::SerializeCurves(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << uint16_t(curves.size());
    } else {
        uint16_t n;
        ar >> n;
        ar.RequireRemaining(n, 16);
        curves.clear();
        curves.resize(n);
    }
    for (Curve& c : curves) {
        c.pen.Serialize(ar);
        c.link->Serialize(ar);
    }
}
void CNdTrend::CopyOwn(const CNdControl& o) {
    CBaseTrend::CopyOwn(o);
    const auto& r = static_cast<const CNdTrend&>(o);
    valueFont.CopyFrom(&r.valueFont);
    timeFont.CopyFrom(&r.timeFont);
    valueMin = r.valueMin, valueRange = r.valueRange, start = r.start, span = r.span, timeFormat = r.timeFormat;
    showTime = r.showTime, showValues = r.showValues, digits = r.digits, decimals = r.decimals;
    exponent = r.exponent, percent = r.percent, reserved2 = r.reserved2;
    curves.clear();
    for (const Curve& c : r.curves) {
        Curve n;
        n.pen.CopyFrom(&c.pen);
        // Each curve gets its own link through Clone.
        n.link.reset(c.link->Clone());
        curves.push_back(std::move(n));
    }
}

void CNdRealTrend::Serialize(CArchive& ar) {
    CNdTrend::Serialize(ar);
    // A real-time trend puts its interval before the curves; a historical trend has no interval.
    Io(ar, interval);
    SerializeCurves(ar);
}
void CNdRealTrend::CopyOwn(const CNdControl& o) {
    CNdTrend::CopyOwn(o);
    interval = static_cast<const CNdRealTrend&>(o).interval;
}

void CNdHisTrend::Serialize(CArchive& ar) {
    CNdTrend::Serialize(ar);
    SerializeCurves(ar);
    // On load the zoom unit starts equal to the loaded span.
    if (ar.IsLoading()) zoomUnit = span;
}

}  // namespace nd::rt
