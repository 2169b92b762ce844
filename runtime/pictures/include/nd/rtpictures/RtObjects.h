// The runtime's own line of the picture classes: integer rectangles, pens, brushes and
// fonts as small values, elements with a compact link array indexed by a 16-bit mask,
// and the links. Class names are the editor's, so these classes are never put in the
// process's class list; a reader resolves names through RtClassTable().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "nd/draw/dc.h"
#include "nd/geom.h"
#include "nd/mfc_archive.h"
#include "nd/mfc_object.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/runtime/ScriptToken.h"
#include "nd/ustring.h"

namespace nd::rt {

class CLanguageMgr;

// The classes a runtime archive may create, by their exact names.
std::span<const CRuntimeClass* const> RtClassTable();

// What reading a picture needs besides the bytes: the language table for texts by id,
// the group depth limit, and the warnings collected for the picture's name.
struct RtReadContext {
    const CLanguageMgr* lang = nullptr;
    int depth = 0;
    std::vector<std::string> warnings;
};
// The context of the read running on this thread (none outside a read).
RtReadContext* CurrentReadContext();
class ScopedReadContext {
public:
    explicit ScopedReadContext(RtReadContext& ctx);
    ~ScopedReadContext();

private:
    RtReadContext* prev_;
};
// The text of an id in the current language; id 0 or no language table gives none.
UString RtText(int32_t id);

constexpr int kMaxGroupDepth = 64;

enum LinkMaskBit : uint16_t {
    LMB_Hide = 0x8000, LMB_Blink = 0x4000, LMB_HShift = 0x2000, LMB_VShift = 0x1000, LMB_Size = 0x0800,
    LMB_Pen = 0x0400, LMB_Brush = 0x0200, LMB_Rotate = 0x0100, LMB_Fill = 0x0080, LMB_Enable = 0x0040,
    LMB_Output = 0x0002, LMB_Input = 0x0001,
};
// High byte of RtLinkSubKind: the output link; low byte: the input link.
enum RtOutputKind : uint8_t { RTO_Disc = 1, RTO_Text = 2, RTO_Num = 3, RTO_MultiText = 4, RTO_MultiGraphic = 5, RTO_Pipe = 6 };
enum RtInputKind : uint8_t { RTI_Disc = 1, RTI_Text = 2, RTI_Num = 3, RTI_Btn = 4, RTI_Shift = 5 };

// ---- pens, brushes, fonts -------------------------------------------------------------

class CNdPen : public CObject {
    ND_DECLARE_DYNCREATE(CNdPen)
public:
    CNdPen() = default;
    CNdPen(int32_t style, int32_t width, int32_t colour) : width(width), colour(colour), style(style) {}
    void Serialize(CArchive& ar) override;
    void Set(int32_t c, int32_t s, int32_t w) { colour = c, style = s, width = w; }
    void CopyFrom(const CNdPen* o) {
        if (o) Set(o->colour, o->style, o->width);
    }
    draw::Pen GetGdiPen() const { return {style & 0xFFF, width, draw::ColorRef(colour)}; }
    bool operator==(const CNdPen& o) const { return width == o.width && colour == o.colour && style == o.style; }

    int32_t width = 0;
    int32_t colour = 0;
    int32_t style = 0;
};

class CNdBrush : public CObject {
    ND_DECLARE_DYNCREATE(CNdBrush)
public:
    CNdBrush() = default;
    CNdBrush(int32_t c, uint16_t s, int16_t h) : style(s), colour(c), hatch(h), FromColor(0xFFFFFF), ToColor(0) {}
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CNdBrush* o) {
        if (o) style = o->style, colour = o->colour, hatch = o->hatch, FStyle = o->FStyle, FromColor = o->FromColor,
               ToColor = o->ToColor;
    }
    // The pattern styles 3 and 5 are refused.
    bool Set(int32_t c, uint16_t s, int16_t h);
    bool SetColour(int32_t c) { return colour = c, true; }
    bool SetStyle(uint16_t s);
    bool SetHatch(int16_t h);  // only for a hatched brush
    draw::Brush GetGdiBrush() const { return {style, draw::ColorRef(colour), hatch}; }
    bool operator==(const CNdBrush& o) const {
        return style == o.style && colour == o.colour && hatch == o.hatch && FStyle == o.FStyle &&
               FromColor == o.FromColor && ToColor == o.ToColor;
    }

    uint16_t style = 0;
    int32_t colour = 0xFFFFFF;
    int16_t hatch = 0;
    int32_t FStyle = 0;
    int32_t FromColor = 0xFFFFFF;
    int32_t ToColor = 0;
};

// Windows' LOGFONT as records hold it: 28 bytes of numbers, then the face.
struct LogFontRecord {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
};
static_assert(sizeof(LogFontRecord) == 28);

class CNdFont : public CObject {
    ND_DECLARE_DYNCREATE(CNdFont)
public:
    static constexpr size_t kFaceUnits = 32;
    enum : uint8_t { Bold = 1, Italic = 2, StrikeOut = 4, Underline = 8 };

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CNdFont* o);
    // Reads a LOGFONT header and its NUL-terminated face from `record`; answers the
    // bytes used (header, face and terminator), 0 when the record is too short.
    size_t SetFromLogFont(std::span<const uint8_t> record);
    draw::LogFont GetLogFont() const;
    draw::LogFont CreateGdiFont() const { return GetLogFont(); }
    // The font of the process-wide cache of 8.
    const draw::LogFont& GetCachedFont() const;

    uint32_t styleBits = 0;
    int32_t size = 16;
    int32_t width = 0;
    int32_t weight = 0;
    uint8_t charSet = 0;
    UString face;
    int32_t colour = 0;
    uint8_t changed = 1;
};

// The shared font cache: at most 8 fonts ranked by use.
class FontCache {
public:
    static constexpr size_t kSize = 8;
    static FontCache& Shared();
    const draw::LogFont& Get(const CNdFont& f);
    void Clear() { entries_.clear(); }
    size_t Created() const { return created_; }  // fonts made since the start
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        draw::LogFont font;
        int uses = 0;
        uint32_t styleBits;
        int32_t size, width, weight;
        uint8_t charSet;
        UString face;
    };
    std::vector<std::unique_ptr<Entry>> entries_;  // in rank order
    size_t created_ = 0;
};

// ---- links -----------------------------------------------------------------------------

class CNdLink : public CObject {
    ND_DECLARE_DYNCREATE(CNdLink)
public:
    CNdLink() = default;
    ~CNdLink() override;
    CNdLink(const CNdLink&) = delete;
    CNdLink& operator=(const CNdLink&) = delete;
    void Serialize(CArchive& ar) override;
    // A new link of the same class with the same data and its own token copy.
    virtual CNdLink* Clone() const;

    // The compiled tokens (ending with kind 1), owned; none when not compiled.
    ScriptToken* Tokens() const { return tokens_; }
    size_t TokenCount() const;  // without the end token
    void SetTokens(ScriptToken* t);
    void DropTokens() { SetTokens(nullptr); }
    // The new state from the expression's value; the current state becomes the state before.
    virtual void Evaluate(const NdRect& /*elementRect*/) {}

    UString expr;

protected:
    void CopyLinkFrom(const CNdLink& o);

private:
    ScriptToken* tokens_ = nullptr;
};

// Links carry their data by value; copying duplicates the tokens.
#define ND_RT_LINK_COPY(name, base)                                     \
    name() = default;                                                   \
    name(const name& o) : base() { CopyAll(o); }                        \
    name& operator=(const name&) = delete;                              \
    CNdLink* Clone() const override { return new name(*this); }        \
                                                                        \
protected:                                                              \
    void CopyAll(const name& o);                                        \
                                                                        \
public:

// The index of a table link that has no entry.
constexpr int kNoEntry = 30000;

class CAniHide : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniHide)
public:
    ND_RT_LINK_COPY(CAniHide, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int GetStateBefore() const { return visibleBefore; }
    int GetState() const { return visible; }  // 1 visible
    uint8_t condition = 1;
    uint8_t visible = 1, visibleBefore = 1;
};

class CAniEnable : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniEnable)
public:
    ND_RT_LINK_COPY(CAniEnable, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int GetStateBefore() const { return enabledBefore; }
    int GetState() const { return enabled; }  // 1 enabled
    uint8_t condition = 1;
    uint8_t enabled = 1, enabledBefore = 1;
};

class CAniBlink : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniBlink)
public:
    ND_RT_LINK_COPY(CAniBlink, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int32_t GetBlinkState() const { return int32_t(blinking) << 16 | phase; }
    int GetBlinkingBefore() const { return blinkingBefore; }
    // Adds the elapsed time; true when the phase turned over (the excess is dropped).
    bool AdvancePhase(int elapsedMs);
    uint8_t blinking = 0, blinkingBefore = 0;
    uint8_t phase = 1;  // 1 shown, 0 hidden
    uint16_t elapsed = 0;
    uint16_t period = 1000;
};

struct ShiftData {
    double overrideValue = 0;
    double low = 0, high = 100;
    int16_t toLow = 0, toHigh = 100, offsetA = 0, offsetB = 0;  // offsetA before, offsetB now
    int32_t overrideFlag = 0;

    void Evaluate(double v);
    double PixelsToValue(int delta) const;
    double ClampValue(double r) const;
};

class CAniHShift : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniHShift)
public:
    ND_RT_LINK_COPY(CAniHShift, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int GetOffsetBefore() const { return shift.offsetA; }
    int GetOffset() const { return shift.offsetB; }
    double PixelsToValue(NdPoint delta) const { return shift.PixelsToValue(delta.x); }
    double ClampValue(double r) const { return shift.ClampValue(r); }
    ShiftData shift;
};

class CAniVShift : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniVShift)
public:
    ND_RT_LINK_COPY(CAniVShift, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int GetOffsetBefore() const { return shift.offsetA; }
    int GetOffset() const { return shift.offsetB; }
    double PixelsToValue(NdPoint delta) const { return shift.PixelsToValue(delta.y); }
    double ClampValue(double r) const { return shift.ClampValue(r); }
    ShiftData shift;
};

// Where a size link keeps its element: 1 left, 2 right, 3 top, 4 bottom edge, 5 the
// centre (both ways), 6 the vertical and 7 the horizontal centre line.
enum SizeAnchor : int16_t { SA_Left = 1, SA_Right = 2, SA_Top = 3, SA_Bottom = 4, SA_Centre = 5, SA_HCentre = 6, SA_VCentre = 7 };

class CAniSize : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniSize)
public:
    ND_RT_LINK_COPY(CAniSize, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    // Anchor 5: W << 16 | size; the others: anchor << 16 | size.
    int32_t GetSizeState() const { return Pack(halfW, size); }
    int32_t GetSizeStateBefore() const { return Pack(halfWBefore, sizeBefore); }
    int16_t anchor = SA_Centre;
    double low = 0, high = 0;
    uint8_t percentLow = 0, percentHigh = 100;
    int16_t halfW = 0, halfWBefore = 0, sizeBefore = 0, size = 0;

private:
    int32_t Pack(int16_t w, int16_t s) const {
        return int32_t(uint32_t(uint16_t(anchor == SA_Centre ? w : anchor)) << 16 | uint16_t(s));
    }
};

class CAniRotate : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniRotate)
public:
    ND_RT_LINK_COPY(CAniRotate, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    NdPoint GetCentreOffset() const { return {centreX, centreY}; }
    int GetAngle() const { return angle; }
    int GetAngleBefore() const { return angleBefore; }
    double low = 0, high = 100;
    int16_t angleLow = 0, angleHigh = 360, centreX = 0, centreY = 0;
    int16_t angle = 0, angleBefore = 0;
};

// The side a fill link fills from: 1 left, 2 right, 3 bottom, 4 top.
enum FillDirection : uint8_t { FD_Left = 1, FD_Right = 2, FD_Bottom = 3, FD_Top = 4 };

class CAniFill : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniFill)
public:
    ND_RT_LINK_COPY(CAniFill, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    int32_t GetFillState() const { return int32_t(direction) << 16 | uint16_t(amount); }
    int32_t GetFillStateBefore() const { return int32_t(direction) << 16 | uint16_t(amountBefore); }
    double low = 0, high = 0;
    uint8_t percentLow = 0, percentHigh = 100, direction = FD_Bottom;
    int16_t amountBefore = 0, amount = 0;
    CNdBrush brush;
};

// What the table links share: the entry by lower bound, the current and the previous index.
template <class E, class Index = int16_t>
struct LinkTable {
    std::vector<E> table;
    Index index = kNoEntry, indexBefore = kNoEntry;

    const E* At(Index i) const { return i >= 0 && size_t(i) < table.size() ? &table[size_t(i)] : nullptr; }
    const E* Current() const { return At(index); }
    const E* Before() const { return At(indexBefore); }
    int EntryCount() const { return int(table.size()); }
    void SetEntryCount(int n) { table.resize(size_t(std::max(n, 0))); }
    void Select(double v) {
        indexBefore = index;
        index = Index(kNoEntry);
        if (table.empty()) return;
        const size_t n = table.size();
        if (v >= table[n - 1].lower) {
            index = Index(n - 1);
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i)
            if (table[i].lower <= v && v < table[i + 1].lower) index = Index(i);
    }
};

class CAniPen : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniPen)
public:
    ND_RT_LINK_COPY(CAniPen, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    struct Entry {
        CNdPen pen;
        double lower = 0;
    };
    const Entry* GetEntry() const { return pens.Current(); }
    const Entry* GetEntryBefore() const { return pens.Before(); }
    std::vector<Entry>& GetTable() { return pens.table; }
    int GetEntryCount() const { return pens.EntryCount(); }
    void SetEntryCount(int n) { pens.SetEntryCount(n); }
    LinkTable<Entry> pens;
};

class CAniBrush : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniBrush)
public:
    ND_RT_LINK_COPY(CAniBrush, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    struct Entry {
        CNdBrush brush;
        double lower = 0;
    };
    const Entry* GetEntry() const { return brushes.Current(); }
    const Entry* GetEntryBefore() const { return brushes.Before(); }
    std::vector<Entry>& GetTable() { return brushes.table; }
    int GetEntryCount() const { return brushes.EntryCount(); }
    void SetEntryCount(int n) { brushes.SetEntryCount(n); }
    LinkTable<Entry> brushes{{}, 0, 0};
};

class CAniNumOut : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniNumOut)
public:
    ND_RT_LINK_COPY(CAniNumOut, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    const UString& GetText() const { return text; }
    uint8_t digits = 2, decimals = 0, exponent = 0;
    UString text;
};

class CAniTextOut : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniTextOut)
public:
    ND_RT_LINK_COPY(CAniTextOut, CNdLink)
    void Evaluate(const NdRect& r) override;
    const UString& GetText() const { return text; }
    UString text;
};

class CAniPipe : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniPipe)
public:
    ND_RT_LINK_COPY(CAniPipe, CNdLink)
    void Evaluate(const NdRect& r) override;
    int GetFlow() const { return flow; }
    int32_t flow = 0;
};

struct OnOffTexts {
    int32_t onId = 0, offId = 0;
    UString on, off;
};
// Both texts again from their ids (after a language change).
void FetchOnOffTexts(OnOffTexts& t, const CLanguageMgr& lang);

class CAniDiscOut : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniDiscOut)
public:
    ND_RT_LINK_COPY(CAniDiscOut, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    const UString& GetText() const { return state ? texts.on : texts.off; }
    OnOffTexts texts;
    int32_t state = 1;
};

class CAniMultiTextOut : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniMultiTextOut)
public:
    ND_RT_LINK_COPY(CAniMultiTextOut, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    struct Entry {
        uint8_t styleBits = 0;
        int32_t size = 0, width = 0, weight = 0;
        uint8_t charSet = 0;
        UString face;
        int32_t fontColour = 0, textColour = 0;
        double lower = 0;
        int32_t textId = 0;
        UString text;
    };
    const Entry* GetEntry() const { return texts.Current(); }
    const Entry* GetEntryBefore() const { return texts.Before(); }
    std::vector<Entry>& GetTable() { return texts.table; }
    int GetEntryCount() const { return texts.EntryCount(); }
    void SetEntryCount(int n) { texts.SetEntryCount(n); }
    void FetchEntryTexts(const CLanguageMgr& lang);
    LinkTable<Entry> texts;
};

class CAniMultiGraphicOut : public CNdLink {
    ND_DECLARE_DYNCREATE(CAniMultiGraphicOut)
public:
    ND_RT_LINK_COPY(CAniMultiGraphicOut, CNdLink)
    void Serialize(CArchive& ar) override;
    void Evaluate(const NdRect& r) override;
    struct Entry {
        double lower = 0;
        int16_t picture = -1;
    };
    const Entry* GetEntry() const { return pictures.Current(); }
    const Entry* GetEntryBefore() const { return pictures.Before(); }
    std::vector<Entry>& GetTable() { return pictures.table; }
    int GetEntryCount() const { return pictures.EntryCount(); }
    void SetEntryCount(int n) { pictures.SetEntryCount(n); }
    LinkTable<Entry, int32_t> pictures;
};

class CNdEvent : public CNdLink {
    ND_DECLARE_DYNCREATE(CNdEvent)
public:
    ND_RT_LINK_COPY(CNdEvent, CNdLink)
    void Serialize(CArchive& ar) override;
    int16_t group = 0;
    int32_t textId = 0;
    int16_t hotKey = 0;
    UString message;
    bool pressed = false;  // the element is pressed by the operator (not stored, not copied)
};

class CEvtNum : public CNdEvent {
    ND_DECLARE_DYNCREATE(CEvtNum)
public:
    ND_RT_LINK_COPY(CEvtNum, CNdEvent)
    void Serialize(CArchive& ar) override;
    double minimum = 0, maximum = 0;
};

class CEvtText : public CNdEvent {
    ND_DECLARE_DYNCREATE(CEvtText)
public:
    ND_RT_LINK_COPY(CEvtText, CNdEvent)
    void Serialize(CArchive& ar) override;
    uint8_t password = 0;
};

class CEvtDisc : public CNdEvent {
    ND_DECLARE_DYNCREATE(CEvtDisc)
public:
    ND_RT_LINK_COPY(CEvtDisc, CNdEvent)
    void Serialize(CArchive& ar) override;
    OnOffTexts texts;
};

class CEvtBtn : public CNdEvent {
    ND_DECLARE_DYNCREATE(CEvtBtn)
public:
    ND_RT_LINK_COPY(CEvtBtn, CNdEvent)
    void Serialize(CArchive& ar) override;
    CNdLink press, repeat;  // the event's own expression is the release action
    int16_t repeatMs = 0;
};

class CEvtShift : public CNdEvent {
    ND_DECLARE_DYNCREATE(CEvtShift)
public:
    ND_RT_LINK_COPY(CEvtShift, CNdEvent)
    void Serialize(CArchive& ar) override;
    int32_t writeWhileDragging = 0;
};

// The mask bit and sub-kind of a link's exact class (the editor model's classification
// of the same class names); 0 for a class the reader drops.
struct RtLinkClass {
    uint16_t bit = 0;
    uint16_t subKind = 0;  // in its byte: output kinds high, input kinds low
};
RtLinkClass ClassifyLink(const CNdLink& link);

// ---- rectangles and elements -----------------------------------------------------------

class CBaseRect : public CObject {
    ND_DECLARE_DYNCREATE(CBaseRect)
public:
    CBaseRect() = default;
    CBaseRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    void Serialize(CArchive& ar) override;

    NdRect GetRect() const { return {left, top, right, bottom}; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void AssignRectOf(const CBaseRect& o) { SetRect(o.left, o.top, o.right, o.bottom); }
    virtual void Normalize();
    NdRect GetNormRectOf() const;  // the plain rectangle normalised
    bool IsInsideRect(const NdRect& r) const;
    bool PtInRect(NdPoint p);
    NdPoint GetCenter() const { return {(left + right) / 2, (top + bottom) / 2}; }
    int GetWidth() const { return std::abs(right - left); }
    int GetHeight() const { return std::abs(bottom - top); }
    void Inflate(int l, int t, int r, int b);
    // Shapes with points of their own move them as well.
    virtual void Offset(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void MoveTo(NdPoint p) { Offset(p.x - left, p.y - top); }
    void MoveCenterTo(NdPoint p) {
        const NdPoint c = GetCenter();
        Offset(p.x - c.x, p.y - c.y);
    }
    int HitEdges(NdPoint p);
    // Overlap and union of the bounds of both; `other` is normalised in place.
    bool Intersect(CBaseRect& other, CBaseRect& out) const;
    void Union(CBaseRect& other, CBaseRect& out) const;
    bool IntersectsRect(const NdRect& r) const;
    virtual void GetBounds(CBaseRect& out) const;
    virtual void ScaleRect(const NdRect& /*from*/, const NdRect& /*to*/) {}

    int left = 0, top = 0, right = 0, bottom = 0;
};

class CNdPoly;

class CNdControl : public CBaseRect {
    ND_DECLARE_DYNCREATE(CNdControl)
public:
    CNdControl() = default;
    CNdControl(int l, int t, int r, int b) : CBaseRect(l, t, r, b) {}
    ~CNdControl() override;
    CNdControl(const CNdControl&) = delete;
    CNdControl& operator=(const CNdControl&) = delete;
    void Serialize(CArchive& ar) override;

    virtual CNdControl* Clone() const;
    virtual void CopyFrom(const CNdControl& o);
    void CopyLinks(const CNdControl& o);

    void GetBounds(CBaseRect& out) const override;  // normalised, grown by half the pen + 1
    NdRect GetPenBounds() const;
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    NdRect GetLiveUpdateRect() const;
    // The outline turned by `degrees` about (x, y) (an offset from the centre unless absolute).
    virtual std::vector<NdPoint> OutlinePoints() const;
    std::vector<NdPoint> GetRotatedOutline(double degrees, int x, int y, bool absolute) const;

    int GetLinkIndex(uint16_t bit) const;
    int GetLinkCount() const { return __builtin_popcount(linkMask); }
    CNdLink* GetLink(uint16_t bit) const { return links[size_t(GetLinkIndex(bit))].get(); }
    CNdLink* GetLastLink() const { return links.empty() ? nullptr : links.back().get(); }
    CNdLink* FindLink(uint16_t bit) const { return (linkMask & bit) ? GetLink(bit) : nullptr; }
    // Sets mask, sub-kinds and links; bits without a link are cleared (answers how many).
    int SetLinks(uint16_t mask, uint16_t subKinds, std::vector<std::unique_ptr<CNdLink>> read);

    bool SetBrush(const CNdBrush* b);
    void SetPen(const CNdPen& p) { pen.Set(p.colour, p.style, p.width); }
    draw::Pen GetGdiPen() const { return pen.GetGdiPen(); }
    draw::Brush GetGdiBrush() const { return brush.GetGdiBrush(); }

    // The static background's drawing of the element (elements without one draw nothing).
    virtual void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p);
    virtual void Draw(draw::DC& dc) { DrawShape(dc, GetGdiBrush(), GetGdiPen()); }

    // Live drawing: the links' current states applied (see LiveDraw.h for the window).
    virtual void EvaluateLinks();  // every link's Evaluate with this element's rectangle
    virtual void GetLiveBounds(CBaseRect& out) const;
    virtual void DrawLive(draw::DC& dc);
    // After EvaluateLinks: invalidates what changed, without erasing.
    virtual void InvalidateLive(ILiveWindow& wnd, draw::DC* dc);
    virtual void BlinkStep(ILiveWindow& wnd, int elapsedMs);
    virtual void ApplyLanguage(ILiveWindow& wnd);
    // Operator input (the input engine calls them): the input link's pressed flag and the
    // dotted frame around the pressed element, one for the whole program, drawn in NOT-XOR
    // so that drawing it twice leaves the screen as it was. `byKey` is not used here.
    virtual void Press(ILiveWindow& wnd, draw::DC& dc, int byKey);
    virtual void Release(draw::DC& dc, ILiveWindow* wnd);
    void DrawTrackRect(draw::DC& dc);
    // Ends a press: the flag cleared and the frame taken away where it was drawn.
    void EndTrack(draw::DC* dc);
    static NdRect TrackRect();  // empty while nothing is pressed

    CNdBrush brush;
    CNdPen pen;
    uint16_t linkMask = 0;
    uint16_t linkSubKinds = 0;
    std::vector<std::unique_ptr<CNdLink>> links;  // one per mask bit, by descending bit
    UString name;
    bool changed = false;

protected:
    // Subclasses' own data after the control part (Clone copies through it).
    virtual void CopyOwn(const CNdControl&) {}
};

#define ND_RT_ELEMENT(name, base)                                           \
    ND_DECLARE_DYNCREATE(name)                                              \
public:                                                                     \
    using base::base;                                                       \
    CNdControl* Clone() const override {                                    \
        auto* c = new name;                                                 \
        c->CopyFrom(*this);                                                 \
        return c;                                                           \
    }

class CNdEllipse : public CNdControl {
    ND_RT_ELEMENT(CNdEllipse, CNdControl)
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
};
// The brush's gradient clipped to the ellipse in `r`: outside it `dc` keeps its pixels.
void FillGradientEllipse(draw::DC& dc, const NdRect& r, int style, int32_t from, int32_t to);

// The shift links' offsets, now or at the evaluation before (0 for an absent link).
NdPoint LiveShift(const CNdControl& e, bool before);
// Moves the areas now and before by the shift links and notes a move in `changed`;
// false when there is nothing to repaint: no move, nothing else changed and `alone`
// (no other link that could ask for it).
bool LiveShiftAreas(const CNdControl& e, NdRect& now, NdRect& old, bool& changed, bool alone);
// A hide link changed: an element that takes input is (un)registered with the frame.
// An input element shown or hidden by its link: registered or unregistered with the
// frame; hidden while pressed, its tracking frame is taken away and the press ends.
void LiveInputVisibility(ILiveWindow& wnd, draw::DC* dc, CNdControl& e, bool visible);

class CBitmapMgr;
// The picture library that images and picture buttons draw from (none: nothing drawn).
void SetLiveBitmaps(CBitmapMgr* mgr);
CBitmapMgr* LiveBitmaps();

class CNdLine : public CNdControl {
    ND_RT_ELEMENT(CNdLine, CNdControl)
    void Normalize() override {}  // a line keeps its direction
    // A horizontal or vertical line is grown by half its pen, but at least 1.
    void GetBounds(CBaseRect& out) const override;
    std::vector<NdPoint> OutlinePoints() const override { return {{left, top}, {right, bottom}}; }
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
};

// The shapes' gradient (FStyle, FromColor, ToColor) is the element's own brush's, which the
// live drawing replaces while it draws; the brush argument gives the plain fill.
class CNdRndRect : public CNdControl {
    ND_RT_ELEMENT(CNdRndRect, CNdControl)
    void Serialize(CArchive& ar) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    void DrawLive(draw::DC& dc) override;
    // Clamped to 0 .. the rectangle's width (height).
    void SetCornerWidth(int w);
    void SetCornerHeight(int h);
    int16_t cornerW = 0, cornerH = 0;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdGraphic : public CNdControl {
    ND_RT_ELEMENT(CNdGraphic, CNdControl)
    void Serialize(CArchive& ar) override;
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    // A library picture, or without one a rounded rectangle in the pen and brush given.
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void Draw(draw::DC& dc) override { DrawShape(dc, GetGdiBrush(), GetGdiPen()); }
    void DrawLive(draw::DC& dc) override;
    void InvalidateLive(ILiveWindow& wnd, draw::DC* dc) override;
    void CopyImageFrom(const CNdGraphic& o);
    int GetCornerWidth() const { return cornerW; }
    int GetCornerHeight() const { return cornerH; }
    void SetCornerWidth(int w);   // limited to 0 .. width
    void SetCornerHeight(int h);  // limited to 0 .. height
    int16_t cornerW = 0, cornerH = 0;
    int32_t picture = -1;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdPie : public CNdControl {
    ND_RT_ELEMENT(CNdPie, CNdControl)
    void Serialize(CArchive& ar) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    // The box of the arc as drawn: the two end points, the centre and the ellipse's extreme
    // points the arc passes, grown by half the pen.
    void GetBounds(CBaseRect& out) const override;
    void Offset(int dx, int dy) override;
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    void DrawLive(draw::DC& dc) override;
    void EvaluateLinks() override;  // with the bounds as the reference rectangle
    // Points along the arc, counter-clockwise on the screen from the start ray to the end ray;
    // a sector closes through the centre, an arc runs back over itself so it encloses nothing.
    std::vector<NdPoint> OutlinePoints() const override;
    // Where the ray from the ellipse's centre towards `p` crosses the ellipse.
    NdPoint PlaceOnEllipse(NdPoint p) const;
    int16_t startX = 0, startY = 0, endX = 0, endY = 0, kind = 0;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdPoly : public CNdControl {
    ND_RT_ELEMENT(CNdPoly, CNdControl)
    void Serialize(CArchive& ar) override;
    std::vector<NdPoint> OutlinePoints() const override { return points; }
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void Offset(int dx, int dy) override;
    // Every point maps from `from` onto `to` about the two centres.
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    // The points survive the live drawing's moves, scaling and turning.
    void DrawLive(draw::DC& dc) override;
    virtual void RecalcRect();  // the box of the points; (0, 0, 0, 0) without points
    void Clear();
    void AppendPoint(NdPoint p);
    int32_t open = 0;
    std::vector<NdPoint> points;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdCurve : public CNdPoly {
    ND_RT_ELEMENT(CNdCurve, CNdPoly)
};

// Drawn as the editor shows it: strokes shaded from the brush's FromColor at the edges to its
// ToColor along the middle, and with a pipe-flow link the pen's dashes along the centre line.
class CNdPipe : public CNdPoly {
    ND_RT_ELEMENT(CNdPipe, CNdPoly)
    void Serialize(CArchive& ar) override;
    void GetBounds(CBaseRect& out) const override;  // the usual bounds grown by the pipe width
    void RecalcRect() override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    // The flow tick: with a pipe-flow link the dashes move on by the flow value (a speed of
    // -10 to 10 pixels a tick; the sign is the direction) and the pipe is invalidated.
    void BlinkStep(ILiveWindow& wnd, int elapsedMs) override;
    int32_t pipeWidth = 0;
    std::array<int32_t, 3> flow{};  // dash width, dash length, gap length
    int32_t flowPhase = 0;          // how far the dashes have moved along the pipe
    int32_t lastFlow = 11;          // outside the flow values, so the first value counts

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdText : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdText)
public:
    using CNdControl::CNdControl;
    enum : int32_t { kRight = 0, kLeft = 1, kCentre = 2 };   // horizontal; others: left with prefixes
    enum : int32_t { kTop = 0, kBottom = 1, kMiddle = 2 };  // vertical
    CNdControl* Clone() const override;
    void Serialize(CArchive& ar) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void Draw(draw::DC& dc) override { DrawShape(dc, draw::NullBrush(), draw::NullPen()); }
    void DrawLive(draw::DC& dc) override;
    void InvalidateLive(ILiveWindow& wnd, draw::DC* dc) override;
    void ApplyLanguage(ILiveWindow& wnd) override;
    void CopyShapeFrom(const CNdText& o);
    void SetFont(const CNdFont& f) { font.CopyFrom(&f); }
    void SetText(const UString* t);  // none keeps the text and its measurement
    // The rectangle's right and bottom from the text as one line in the font of `dc`.
    void MeasureText(draw::DC& dc);
    // Measures again when the font changed, then repaints the rectangle.
    void UpdateSize(ILiveWindow& wnd, draw::DC& dc);
    void SetFontColor(int32_t c) { font.colour = c; }
    CNdFont font;
    int32_t hAlign = kLeft, vAlign = kTop, wordWrap = 0, textId = 0;
    UString text;
    UString idText;  // the text of the text id in the current language

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdButton : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdButton)
public:
    using CNdControl::CNdControl;
    enum Picture { PicNormal, PicArmed, PicDown, PicDisabled };
    CNdControl* Clone() const override;
    void Serialize(CArchive& ar) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void Draw(draw::DC& dc) override { DrawShape(dc, GetGdiBrush(), draw::NullPen()); }
    void DrawLive(draw::DC& dc) override;
    void InvalidateLive(ILiveWindow& wnd, draw::DC* dc) override;
    void ApplyLanguage(ILiveWindow& wnd) override;
    // The bevelled face: light edges top and left, dark ones bottom and right (swapped when down).
    void DrawBevel(draw::DC& dc, const CNdBrush& b, bool isDown);
    // The library picture the state shows (-1: none).
    int32_t StatePicture() const;
    // Armed by the input engine: repainted; released: armed and down cleared and the
    // live bounds repainted in the window of the armed element, when there is one.
    void Press(ILiveWindow& wnd, draw::DC& dc, int byKey) override;
    void Release(draw::DC& dc, ILiveWindow* wnd) override;
    void CopyButtonFrom(const CNdButton& o);
    int32_t GetSpareA() const { return spare[0]; }
    int32_t GetSpareB() const { return spare[1]; }
    void SetSpareA(int32_t v) { spare[0] = v; }
    void SetSpareB(int32_t v) { spare[1] = v; }
    CNdFont font;
    int32_t spare[2] = {0, 0};
    int32_t bevel = 4, options = 0;
    int32_t captionId = 0;
    int32_t armedColour = 0, downColour = 0, disabledColour = 0x808080;
    int32_t pictures[4] = {-1, -1, -1, -1};
    int32_t enabled = 1, down = 0, armed = 0;
    UString caption = u"Button";

protected:
    void CopyOwn(const CNdControl& o) override;
};

struct AlarmWinFormat {
    uint16_t head[8] = {};  // mode, options, event and alarm filters, group, priority, access group, spare
    int32_t colours[5] = {};
    uint8_t timeFormat = 0;
    CNdFont fonts[4];
    int16_t widths[14] = {};
    int16_t fields[14] = {};
    void Serialize(CArchive& ar);
};

struct EventWinFormat {
    uint16_t options = 0;
    int16_t settings[3] = {};  // event-type filter, access group, spare
    int32_t colours[5] = {};
    uint8_t timeFormat = 0;
    CNdFont fonts[6];
    int16_t widths[9] = {};
    int16_t fields[9] = {};
    void Serialize(CArchive& ar);
};

class CNdAlarmWin : public CNdControl {
    ND_RT_ELEMENT(CNdAlarmWin, CNdControl)
    void Serialize(CArchive& ar) override;
    int16_t setting = 0;
    AlarmWinFormat format;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdEventWin : public CNdControl {
    ND_RT_ELEMENT(CNdEventWin, CNdControl)
    void Serialize(CArchive& ar) override;
    int16_t setting = 0;
    EventWinFormat format;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CBaseTrend : public CNdControl {
    ND_RT_ELEMENT(CBaseTrend, CNdControl)
    void Serialize(CArchive& ar) override;
    int32_t plot[4] = {};  // left, top, right, bottom
    uint8_t arrows = 0;
    int16_t gridMode = 0;
    uint16_t tickLength = 0;
    int32_t majorX = 0, majorY = 0, minorX = 0, minorY = 0;
    int16_t valueLabels = 0, timeLabels = 0;
    uint8_t reserved = 0;
    CNdPen plotPen;
    CNdBrush plotBrush;
    CNdPen axisPen, gridPens[4];

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdTrend : public CBaseTrend {
    ND_RT_ELEMENT(CNdTrend, CBaseTrend)
    void Serialize(CArchive& ar) override;
    CNdFont valueFont, timeFont;
    float valueMin = 0, valueRange = 0;
    int32_t start = 0, span = 0;
    uint8_t timeFormat = 0, showTime = 0, showValues = 0, digits = 0, decimals = 0, exponent = 0, percent = 0;
    int16_t reserved2 = 0;

    struct Curve {
        CNdPen pen;
        std::unique_ptr<CNdLink> link = std::make_unique<CNdLink>();
    };
    std::vector<Curve> curves;

protected:
    void CopyOwn(const CNdControl& o) override;
    void SerializeCurves(CArchive& ar);
};

class CNdRealTrend : public CNdTrend {
    ND_RT_ELEMENT(CNdRealTrend, CNdTrend)
    void Serialize(CArchive& ar) override;
    int32_t interval = 0;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdHisTrend : public CNdTrend {
    ND_RT_ELEMENT(CNdHisTrend, CNdTrend)
    void Serialize(CArchive& ar) override;
    int32_t zoomUnit = 0;
};

// Reads `count` archive objects of class T with every count bounded by the bytes left.
template <class T>
std::vector<std::unique_ptr<T>> ReadObjects(CArchive& ar, int64_t count) {
    std::vector<std::unique_ptr<T>> out;
    if (count <= 0) return out;
    ar.RequireRemaining(uint64_t(count), 2);
    out.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) out.emplace_back(ar.ReadObjectOf<T>());
    return out;
}

}  // namespace nd::rt
