/*
 * Trend-chart controls. CBaseTrend keeps an outer frame (the control's Left..Bottom) and an
 * integer inner plot rectangle intL..intB, and draws the frame, an optional grid and the axes from
 * its pens and counts. CNdTrend adds value labels to the left of the plot (in XFont) and time
 * labels below it (in YFont), a value range, a chart period and a list of curves, each a pen and a
 * link. FitOuterToInner and FitInnerToOuter keep room for those labels between the two rectangles,
 * measuring text through a DC or estimating it. CNdRealTrend and CNdHisTrend persist the curves
 * after the chart fields and check them when compiled; real-time curves need numeric expressions,
 * while historical ones need data logging and logged variables.
 */
#include "nd/CNdTrend.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "ShapeFrame.h"
#include "nd/CAniNumOut.h"
#include "nd/CNdRndRect.h"
#include "nd/ChartServices.h"
#include "nd/CompileChecks.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CBaseTrend, CNdControl, 100)
ND_IMPLEMENT_DYNCREATE(CNdTrend, CBaseTrend, 100)
ND_IMPLEMENT_DYNCREATE(CNdRealTrend, CNdTrend, 100)
ND_IMPLEMENT_DYNCREATE(CNdHisTrend, CNdTrend, 100)

using nd::shape::TruncToInt;
namespace draw = nd::draw;

namespace {

constexpr int32_t kGrey = 0x808080;
constexpr int kFarAway = 4096;  // room for a label's text box around its anchor

// A selected pen for a run of lines, restored when the scope ends.
class PenScope {
public:
    // The pen is selected and the background set to transparent. The destructor restores the mode
    // and then the pen, so the DC's state returns when the scope closes.
    PenScope(draw::DC& dc, const CNdPen& pen) : dc_(dc), old_(dc.SelectPen(pen.CreateGdiPen())) {
        oldMode_ = dc.SetBkMode(draw::TRANSPARENT);
    }
    ~PenScope() {
        dc_.SetBkMode(oldMode_);
        dc_.SelectPen(old_);
    }

private:
    draw::DC& dc_;
    draw::Pen old_;
    int oldMode_;
};

// The font, colour and transparent background of a run of labels, clipped to a rectangle.
class LabelScope {
public:
    LabelScope(draw::DC& dc, const CNdFont& font, const nd::NdRect& clip) : dc_(dc) {
        // SaveDC comes first so that RestoreDC in the destructor also removes the clip
        // intersection made next; the font, colour and mode are restored individually before that.
        level_ = dc.SaveDC();
        dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
        oldFont_ = dc.SelectFont(font.CreateGdiFont());
        oldColour_ = dc.SetTextColor(uint32_t(font.Color));
        oldMode_ = dc.SetBkMode(draw::TRANSPARENT);
    }
    ~LabelScope() {
        dc_.SetBkMode(oldMode_);
        dc_.SetTextColor(oldColour_);
        dc_.SelectFont(oldFont_);
        dc_.RestoreDC(level_);
    }

private:
    draw::DC& dc_;
    int level_;
    draw::LogFont oldFont_;
    draw::ColorRef oldColour_;
    int oldMode_;
};

void Line(draw::DC& dc, int x1, int y1, int x2, int y2) {
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// A text's extent in a font: through the context when there is one, else estimated from the
// font's size (half an em per unit, one em high).
draw::Size Extent(draw::DC* dc, const CNdFont& font, nd::UStringView text) {
    if (text.empty()) return {0, 0};
    if (dc) {
        const draw::LogFont old = dc->SelectFont(font.CreateGdiFont());
        const draw::Size s = dc->GetTextExtent(text);
        dc->SelectFont(old);
        return s;
    }
    // With a font height of -16, em is 16, so "12.34" is estimated at 40 by 16.
    const int em = std::abs(font.Desc.Height);
    return {int(text.size()) * em / 2, em};
}

// Splits at the first blank: (before, after); without a blank both are the whole text.
std::pair<nd::UString, nd::UString> SplitAtBlank(const nd::UString& s, bool& hasBlank) {
    const size_t p = s.find(u' ');
    hasBlank = p != nd::UString::npos;
    // For example, "a b c" splits into "a" and "b c".
    if (!hasBlank) return {s, s};
    return {s.substr(0, p), s.substr(p + 1)};
}


}  // namespace

// ---- CBaseTrend ----

CBaseTrend::~CBaseTrend() = default;

void CBaseTrend::SetDefaults() {
    Pen = CNdPen(PS_Solid, 1, 0);
    Brush = CNdBrush(kGrey, BS_Solid, 0);
    // The inner rectangle starts as the truncated outer frame until a fit runs.
    intL = TruncToInt(Left);
    intT = TruncToInt(Top);
    intR = TruncToInt(Right);
    intB = TruncToInt(Bottom);
    intPen = CNdPen(PS_Solid, 1, 0);
    intBrush = CNdBrush(kGrey, BS_Solid, 0);
    hasAxis = 0;
    AxPen = CNdPen(PS_Solid, 1, 0x00FFFF);
    // AxStyle 2 draws the grid lines (Draw and Majors/Minors test for 2), and 1 draws tick marks
    // on the axes (DrawAxes).
    AxStyle = 2;
    MarkLen = 5;
    MaXPen = MaYPen = CNdPen(PS_Solid, 1, 0);
    MiXPen = MiYPen = CNdPen(PS_Dot, 1, 0);
    MaX = MaY = 3;
    MiX = MiY = 2;
    YLabel = XLabel = 3;
    isScrollX = 0;
}

void CBaseTrend::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading reads in exactly this order, with AxStyle as int16 and MarkLen as uint16. The
        // pens and the brush that follow are also order-bound, so the storing and loading
        // sequences must change together.
        ar << intL << intT << intR << intB << hasAxis << int16_t(AxStyle) << uint16_t(MarkLen) << MaX << MaY << MiX
           << MiY << YLabel << XLabel << isScrollX;
    } else {
        int16_t style;
        uint16_t mark;
        ar >> intL >> intT >> intR >> intB >> hasAxis >> style >> mark >> MaX >> MaY >> MiX >> MiY >> YLabel >>
            XLabel >> isScrollX;
        AxStyle = style;
        MarkLen = mark;
    }
    intPen.Serialize(ar);
    intBrush.Serialize(ar);
    for (CNdPen* p : {&AxPen, &MaXPen, &MaYPen, &MiXPen, &MiYPen}) p->Serialize(ar);
}

void CBaseTrend::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    nd::StoreInt(ar, u"intL", intL, 0);
    nd::StoreInt(ar, u"intT", intT, 0);
    nd::StoreInt(ar, u"intR", intR, 0);
    nd::StoreInt(ar, u"intB", intB, 0);
    nd::StoreNarrow<uint8_t>(ar, u"hasAxis", hasAxis, 0);
    nd::StoreInt(ar, u"AxStyle", AxStyle, 0);
    nd::StoreNarrow<int32_t>(ar, u"MarkLen", MarkLen, 0);
    // A loaded MarkLen is cut to the 16-bit range of the binary format. For example, 70000 becomes
    // 4464.
    if (!ar.IsStoring()) MarkLen = uint16_t(MarkLen);
    nd::StoreInt(ar, u"MaX", MaX, 0);
    nd::StoreInt(ar, u"MaY", MaY, 0);
    nd::StoreInt(ar, u"MiX", MiX, 0);
    nd::StoreInt(ar, u"MiY", MiY, 0);
    nd::StoreNarrow<uint16_t>(ar, u"YLabel", YLabel, 0);
    nd::StoreNarrow<uint16_t>(ar, u"XLabel", XLabel, 0);
    nd::StoreNarrow<uint8_t>(ar, u"isScrollX", isScrollX, 0);
    ar.LoadStoreChild(u"intPen", intPen);
    ar.LoadStoreChild(u"intBrush", intBrush);
    ar.LoadStoreChild(u"AxPen", AxPen);
    ar.LoadStoreChild(u"MaXPen", MaXPen);
    ar.LoadStoreChild(u"MaYPen", MaYPen);
    ar.LoadStoreChild(u"MiXPen", MiXPen);
    ar.LoadStoreChild(u"MiYPen", MiYPen);
}

void CBaseTrend::Offset(double dx, double dy) {
    CNdControl::Offset(dx, dy);
    // The inner rectangle moves by the offset truncated toward zero. A move of 2.9 shifts it by 2,
    // and one of -0.5 does not shift it at all.
    intL += TruncToInt(dx);
    intR += TruncToInt(dx);
    intT += TruncToInt(dy);
    intB += TruncToInt(dy);
}

CBaseTrend* CBaseTrend::Clone() const {
    // With nothrow, a failed allocation returns null instead of throwing, so callers must check
    // the result.
    auto* c = new (std::nothrow) CBaseTrend;
    if (c) c->CopyTrendFrom(*this);
    return c;
}

void CBaseTrend::CopyFrom(const CNdControl* control) {
    if (const auto* t = dynamic_cast<const CBaseTrend*>(control)) CopyTrendFrom(*t);
    else CNdControl::CopyFrom(control);
}

void CBaseTrend::CopyTrendFrom(const CBaseTrend& o) {
    // The control part is copied first through the base class, and then every trend field.
    CNdControl::CopyFrom(static_cast<const CNdControl*>(&o));
    intL = o.intL, intT = o.intT, intR = o.intR, intB = o.intB;
    intPen = o.intPen;
    intBrush = o.intBrush;
    hasAxis = o.hasAxis;
    AxPen = o.AxPen;
    AxStyle = o.AxStyle;
    MarkLen = o.MarkLen;
    MaXPen = o.MaXPen, MaYPen = o.MaYPen, MiXPen = o.MiXPen, MiYPen = o.MiYPen;
    MaX = o.MaX, MaY = o.MaY, MiX = o.MiX, MiY = o.MiY;
    YLabel = o.YLabel, XLabel = o.XLabel;
    isScrollX = o.isScrollX;
}

bool CBaseTrend::SplitEvenly(std::vector<int>& positions, int n, int length) {
    // A count of zero or less counts as 1. The split fails, leaving positions untouched, when a
    // part would be under 2 pixels. Otherwise it yields n interior points dividing length into n+1
    // parts, using a 64-bit product. For example, n = 3 and length = 100 give 25, 50 and 75.
    if (n <= 0) n = 1;
    if (length / n < 2) return false;
    positions.clear();
    positions.reserve(size_t(n));
    for (int i = 0; i < n; ++i) positions.push_back(int(int64_t(length) * (i + 1) / (n + 1)));
    return true;
}

namespace {

std::vector<int> Majors(int style, int count, const CNdPen& pen, int length) {
    std::vector<int> p;
    // Lines exist only in grid style 2, with a positive count and a non-null pen; a failed split
    // also leaves the result empty.
    if (style != 2 || count <= 0 || pen.Style == PS_Null) return p;
    CBaseTrend::SplitEvenly(p, count, length);
    return p;
}

std::vector<int> Minors(int style, int majors, int minors, const CNdPen& pen, int length) {
    std::vector<int> out;
    if (style != 2 || majors <= 0 || minors <= 0 || pen.Style == PS_Null) return out;
    std::vector<int> major;
    if (!CBaseTrend::SplitEvenly(major, majors, length)) return out;
    // The major positions plus the far end mark segment boundaries, and each segment is split into
    // `minors` points. With majors = 1, minors = 1 and length 100, the majors are {50}, the
    // segments are 0..50 and 50..100, and the result is {25, 75}. The loop stops at the first
    // segment too short to split.
    major.push_back(length);
    int start = 0;
    std::vector<int> p;
    for (int end : major) {
        if (!CBaseTrend::SplitEvenly(p, minors, end - start)) break;
        for (int v : p) out.push_back(start + v);
        start = end;
    }
    return out;
}

}  // namespace

// Rows (horizontal lines, spaced over the inner height) use the MaY/MiY counts with the X pens;
// columns use the MaX/MiX counts with the Y pens.
std::vector<int> CBaseTrend::MajorRowOffsets() const { return Majors(AxStyle, MaY, MaXPen, intB - intT); }
std::vector<int> CBaseTrend::MajorColumnOffsets() const { return Majors(AxStyle, MaX, MaYPen, intR - intL); }
std::vector<int> CBaseTrend::MinorRowOffsets() const { return Minors(AxStyle, MaY, MiY, MiXPen, intB - intT); }
std::vector<int> CBaseTrend::MinorColumnOffsets() const { return Minors(AxStyle, MaX, MiX, MiYPen, intR - intL); }

void CBaseTrend::DrawMajorRows(draw::DC& dc) {
    const std::vector<int> p = MajorRowOffsets();
    if (p.empty()) return;
    // Grid lines stop three quarters of the frame pen width short of the inner edges. A width of 4
    // insets them by 3.
    const int q = Pen.Width * 3 / 4;
    PenScope pen(dc, MaXPen);
    for (int y : p) Line(dc, intL + q, intT + y, intR - q, intT + y);
}

void CBaseTrend::DrawMajorColumns(draw::DC& dc) {
    const std::vector<int> p = MajorColumnOffsets();
    if (p.empty()) return;
    const int q = Pen.Width * 3 / 4;
    PenScope pen(dc, MaYPen);
    for (int x : p) Line(dc, intL + x, intT + q, intL + x, intB - q);
}

void CBaseTrend::DrawMinorRows(draw::DC& dc) {
    const std::vector<int> p = MinorRowOffsets();
    if (p.empty()) return;
    const int q = Pen.Width * 3 / 4;
    PenScope pen(dc, MiXPen);
    for (int y : p) Line(dc, intL + q, intT + y, intR - q, intT + y);
}

void CBaseTrend::DrawMinorColumns(draw::DC& dc) {
    const std::vector<int> p = MinorColumnOffsets();
    if (p.empty()) return;
    const int q = Pen.Width * 3 / 4;
    PenScope pen(dc, MiYPen);
    for (int x : p) Line(dc, intL + x, intT + q, intL + x, intB - q);
}

void CBaseTrend::DrawAxes(draw::DC& dc) {
    if (AxPen.Style == PS_Null) return;
    const int w = AxPen.Width, t = GetTickLength();
    PenScope pen(dc, AxPen);
    // With hasAxis, the vertical axis runs from the bottom to the top, with an arrowhead at the
    // top that is 3w tall and w to each side. The horizontal axis runs along the bottom, with its
    // arrowhead at the right end.
    if (hasAxis) {
        Line(dc, intL, intB, intL, intT);
        dc.MoveTo(intL - w, intT + 3 * w);
        dc.LineTo(intL, intT);
        dc.LineTo(intL + w, intT + 3 * w);
        Line(dc, intL, intB, intR, intB);
        Line(dc, intR, intB, intR - 3 * w, intB - w);
        Line(dc, intR, intB, intR - 3 * w, intB + w);
    }
    if (AxStyle != 1) return;
    const int64_t width = intR - intL, height = intB - intT;
    // Style 1 adds ticks reaching GetTickLength to both sides of each axis, at the MaX or MaY
    // interior divisions, and omits them when a division is under 2 pixels. For example, a width
    // of 100 with MaX 3 gives ticks at intL+25, 50 and 75.
    if (MaX > 0 && width / (MaX + 1) >= 2)
        for (int i = 1; i <= MaX; ++i) {
            const int x = int(i * width / (MaX + 1) + intL);
            Line(dc, x, intB + t, x, intB - t);
        }
    if (MaY > 0 && height / (MaY + 1) >= 2)
        for (int i = 1; i <= MaY; ++i) {
            const int y = int(i * height / (MaY + 1) + intT);
            Line(dc, intL - t, y, intL + t, y);
        }
}

void CBaseTrend::DrawFrame(draw::DC& dc) {
    // The outer frame uses Pen and Brush, and the inner plot uses intPen and intBrush. Both are
    // drawn through temporary CNdRndRect shapes.
    CNdRndRect outer(Left, Top, Right, Bottom);
    outer.Pen = Pen;
    outer.Brush = Brush;
    outer.Draw(dc);
    CNdRndRect inner(intL, intT, intR, intB);
    inner.Pen = intPen;
    inner.Brush = intBrush;
    inner.Draw(dc);
}

void CBaseTrend::Draw(draw::DC& dc) {
    // The axes come last so that they lie over the grid.
    DrawFrame(dc);
    if (AxStyle == 2) {
        DrawMajorRows(dc);
        DrawMajorColumns(dc);
        DrawMinorRows(dc);
        DrawMinorColumns(dc);
    }
    DrawAxes(dc);
}

void CBaseTrend::ScaleRectOn(draw::DC* dc, const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    // The outer frame is scaled first, and then the inner rectangle is derived from it; dc may be
    // null.
    CNdControl::ScaleRect(from, to);
    FitInnerToOuter(dc);
}

void CBaseTrend::FitOuterToInner(draw::DC*) {
    const int t = GetTickLength();
    // The outer frame is the inner rectangle grown by the tick length on each side.
    SetRect(intL - t, intT - t, intR + t, intB + t);
}

void CBaseTrend::FitInnerToOuter(draw::DC*) {
    const int t = GetTickLength();
    intL = TruncToInt(Left + t);
    intT = TruncToInt(Top + t);
    intR = TruncToInt(Right - t);
    intB = TruncToInt(Bottom - t);
    // When the shrink collapses the inner rectangle, the left edge moves halfway back toward the
    // outer left. With Left 0, Right 10 and tick 8, intL = 8 and intR = 2, so intL becomes 2 - (2
    // - 0) / 2 = 1.
    if (intL >= intR) intL = intR - (intR - TruncToInt(Left)) / 2;
    if (intT >= intB) intT = intB - (intB - TruncToInt(Top)) / 2;
}

// ---- CNdTrend ----

CNdTrend::CNdTrend() { CNdTrend::SetDefaults(); }
// The qualified call picks this class's defaults during construction, and they include the base
// defaults. Because the inner rectangle is copied from Left..Bottom, this constructor starts it at
// the given frame.
CNdTrend::CNdTrend(double l, double t, double r, double b) : CBaseTrend(l, t, r, b) { CNdTrend::SetDefaults(); }
CNdTrend::~CNdTrend() = default;

void CNdTrend::SetDefaults() {
    CBaseTrend::SetDefaults();
    XFont.SetDefaults();
    XFont.SetColor(0x0000FF);
    YFont.SetDefaults();
    YFont.SetColor(0x7F0000);
    hasYLabel = 1;
    isPer = 0;
    nCount = 3;
    Point = 1;
    isSci = 0;
    ValStart = 0.0f;
    ValLen = 100.0f;
    hasXLabel = 1;
    XStyle = 34;
    ChartLen = 3600;
    // A new chart starts at the current time.
    ChartStart = int32_t(std::time(nullptr));
    UserGroup = 0;
}

void CNdTrend::Serialize(CArchive& ar) {
    CBaseTrend::Serialize(ar);
    XFont.Serialize(ar);
    YFont.Serialize(ar);
    if (ar.IsStoring()) {
        ar << ValStart << ValLen << uint32_t(ChartStart) << uint32_t(ChartLen) << XStyle << hasXLabel << hasYLabel
           << nCount << Point << isSci << isPer << UserGroup;
        return;
    }
    uint32_t start, len;
    ar >> ValStart >> ValLen >> start >> len >> XStyle >> hasXLabel >> hasYLabel >> nCount >> Point >> isSci >>
        isPer >> UserGroup;
    // A chart read from a compiled picture starts now.
    ChartStart = int32_t(std::time(nullptr));
    ChartLen = int32_t(len);
}

void CNdTrend::LoadStore(nd::CNdObjAr& ar) {
    CBaseTrend::LoadStore(ar);
    ar.LoadStoreChild(u"XFont", XFont);
    ar.LoadStoreChild(u"YFont", YFont);
    nd::StoreNarrow<uint8_t>(ar, u"hasYLabel", hasYLabel, 0);
    nd::StoreNarrow<uint8_t>(ar, u"isPer", isPer, 0);
    nd::StoreNarrow<uint8_t>(ar, u"nCount", nCount, 0);
    nd::StoreNarrow<uint8_t>(ar, u"Point", Point, 0);
    nd::StoreNarrow<uint8_t>(ar, u"isSci", isSci, 0);
    // The value range is stored as floats, but StoreReal works on doubles, hence the temporaries
    // both ways.
    double v = ValStart, l = ValLen;
    nd::StoreReal(ar, u"ValStart", v, 0);
    nd::StoreReal(ar, u"ValLen", l, 0);
    ValStart = float(v);
    ValLen = float(l);
    nd::StoreNarrow<uint8_t>(ar, u"hasXLabel", hasXLabel, 0);
    nd::StoreNarrow<uint8_t>(ar, u"XStyle", XStyle, 0);
    nd::StoreInt(ar, u"ChartStart", ChartStart, 0);
    nd::StoreInt(ar, u"ChartLen", ChartLen, 0);
    nd::StoreNarrow<int16_t>(ar, u"UserGroup", UserGroup, 0);
}

void CNdTrend::LoadStoreCurves(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        // At most kMaxCurves curves are written. Each curve gets a numbered Pen node and Var node.
        const size_t n = std::min(Curves.size(), size_t(kMaxCurves));
        ar.WriteInt(u"Count", int(n));
        for (size_t i = 0; i < n; ++i) {
            ar.LoadStoreChild(nd::NumberedKey(u"Pen", int(i)), Curves[i].Pen);
            ar.LoadStoreChild(nd::NumberedKey(u"Var", int(i)), Curves[i].Var);
        }
        return;
    }
    Curves.clear();
    int32_t count = nd::ReadCount(ar, u"Count", 0, false);
    // A count above the limit is recorded as a load loss, and no curves are read. Reading also
    // stops, with a warning, at the first index where neither node exists, keeping the curves read
    // before it.
    if (count > kMaxCurves) {
        nd::LoadLossScope::Note(nd::CrtFormat(nd::Str_BadCount, u"Count", int(count)));
        count = 0;
    }
    // Curves are allocated as their nodes are found, never on the count's word alone.
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString pen = nd::NumberedKey(u"Pen", i), var = nd::NumberedKey(u"Var", i);
        if (!ar.HasNode(pen) && !ar.HasNode(var)) {
            nd::WarnMissingEntries(u"Count", count, i);
            break;
        }
        CNdTrendData& c = Curves.emplace_back();
        ar.LoadStoreChild(pen, c.Pen);
        ar.LoadStoreChild(var, c.Var);
    }
}

void CNdTrend::SerializeCurves(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << nd::ObjectCountField(Curves.size(), "trend curves");
        for (CNdTrendData& c : Curves) {
            c.Pen.Serialize(ar);
            c.Var.Serialize(ar);
        }
        return;
    }
    uint16_t n;
    ar >> n;
    // A pen and a link take at least 16 bytes.
    ar.RequireRemaining(n, 16);
    Curves.assign(n, CNdTrendData{});
    for (CNdTrendData& c : Curves) {
        c.Pen.Serialize(ar);
        c.Var.Serialize(ar);
    }
}

CNdTrend* CNdTrend::Clone() const {
    auto* c = new (std::nothrow) CNdTrend;
    if (c) c->CopyChartFrom(*this);
    return c;
}

void CNdTrend::CopyFrom(const CNdControl* control) {
    if (const auto* t = dynamic_cast<const CNdTrend*>(control)) CopyChartFrom(*t);
    else CBaseTrend::CopyFrom(control);
}

void CNdTrend::CopyChartFrom(const CNdTrend& o) {
    CopyTrendFrom(o);
    XFont = o.XFont;
    YFont = o.YFont;
    hasYLabel = o.hasYLabel, isPer = o.isPer, nCount = o.nCount, Point = o.Point, isSci = o.isSci;
    ValStart = o.ValStart, ValLen = o.ValLen;
    hasXLabel = o.hasXLabel, XStyle = o.XStyle;
    ChartLen = o.ChartLen, ChartStart = o.ChartStart;
    UserGroup = o.UserGroup;
    // The curves are copied into a temporary and swapped in, so a throwing copy leaves Curves
    // unchanged.
    std::vector<CNdTrendData> curves(o.Curves);
    Curves.swap(curves);
}

int CNdTrend::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    int n = 0;
    // The result is the sum of the replacement counts reported by each curve's link.
    for (CNdTrendData& c : Curves) n += c.Var.ReplaceVarName(oldName, newName);
    return n;
}

// With which == 1, the result is the x of the value labels' right edge, one pixel left of the
// wider of the frame and axis pens. Any other value gives the top y of the time labels, below the
// inner bottom. When there are two or more value labels, the bottom one hangs half an XFont height
// below intB, so the gap grows to that half height. With w = 1 and a height of -16, the result is
// intB + 8.
int CNdTrend::GetLabelAnchor(int which) const {
    const int w = std::max(Pen.Width, AxPen.Width);
    if (which == 1) return intL - w - 1;
    if (YLabel >= 2) return intB + std::max(w, std::abs(XFont.Desc.Height) / 2);
    return intB + w;
}

nd::UString CNdTrend::ValueLabelSample() const {
    const int digits = std::min<int>(nCount, CAniNumOut::kMaxDigits);
    std::string text = "4";
    // The digit string is "4" followed by digits counting up from 4. For nCount 3 it is "445".
    // Formatting it like a real label makes its extent stand for a label's width.
    for (int k = 1; k < digits; ++k) text += char('0' + (k + 3) % 10);
    return FormatNumber(std::strtod(text.c_str(), nullptr), nCount, Point, isSci != 0);
}

std::vector<CNdTrend::Label> CNdTrend::ValueLabels(int x, int h) const {
    std::vector<Label> out;
    if (YLabel == 0 || !hasYLabel) return out;
    auto text = [&](double v) { return FormatNumber(v, nCount, Point, isSci != 0); };
    // A single label shows the middle of the range at the vertical centre. Otherwise YLabel labels
    // run from ValStart at intB to ValStart+ValLen at intT. Each y is the label's bottom, h/2
    // below its point, so the text is centred on the point.
    if (YLabel == 1) {
        out.push_back({text(double(ValStart) + double(ValLen) / 2), x, (intB + intT) / 2 + h / 2});
        return out;
    }
    out.push_back({text(ValStart), x, intB + h / 2});
    const int64_t n = YLabel - 1, height = intB - intT;
    for (int64_t i = 1; i <= n - 1; ++i)
        out.push_back({text(double(i) * ValLen / double(n) + ValStart), x,
                       int(intB + h / 2 - (height * i * 100 / n + 50) / 100)});
    out.push_back({text(double(ValStart) + double(ValLen)), x, intT + h / 2});
    return out;
}

void CNdTrend::DrawValueLabels(draw::DC& dc, int x) {
    if (YLabel == 0 || !hasYLabel) return;
    LabelScope scope(dc, XFont, GetIntRect());
    const draw::TextMetrics tm = dc.GetTextMetrics();
    for (const Label& l : ValueLabels(x, tm.height + tm.externalLeading)) {
        // A box kFarAway wide and tall that ends at (x, y), with right and bottom alignment, makes
        // (x, y) the label's bottom-right corner. DT_NOCLIP lets the text run beyond the box.
        nd::NdRect r{l.x - kFarAway, l.y - kFarAway, l.x, l.y};
        dc.DrawText(l.text, r, draw::DT_RIGHT | draw::DT_BOTTOM | draw::DT_SINGLELINE | draw::DT_NOPREFIX | draw::DT_NOCLIP);
    }
}

std::vector<int> CNdTrend::TimeLabelXs() const {
    // Two or more labels list the left and right ends first and the interior points after. For
    // example, XLabel 3 over 0..100 gives {0, 100, 50}; CNdRealTrend depends on this order.
    if (XLabel == 1) return {(intL + intR) / 2};
    std::vector<int> xs{intL, intR};
    const int64_t n = XLabel - 1;
    for (int64_t i = 1; i <= n - 1; ++i) xs.push_back(int(intL + (int64_t(intR) - intL) * i / n));
    return xs;
}

void CNdTrend::DrawTimeLabel(draw::DC& dc, const nd::UString& text, int x, int y, int h) {
    // Each row is centred on x with its top at the given y.
    auto centred = [&](const nd::UString& s, int yy) {
        nd::NdRect r{x - kFarAway, yy, x + kFarAway, yy + kFarAway};
        dc.DrawText(s, r, draw::DT_CENTER | draw::DT_SINGLELINE | draw::DT_NOPREFIX | draw::DT_NOCLIP);
    };
    bool blank;
    const auto [before, after] = SplitAtBlank(text, blank);
    // Text containing a blank puts the part after the blank on the first row and the part before
    // it one line (h) lower.
    if (!blank) return centred(text, y);
    centred(after, y);
    centred(before, y + h);
}

void CNdTrend::DrawTimeLabels(draw::DC& dc, int y) {
    const uint8_t style = EffectiveXStyle();
    if (!hasXLabel || XLabel == 0 || style == 0) return;
    LabelScope scope(dc, YFont, GetIntRect());
    const int h = dc.GetTextMetrics().height;
    const nd::UString text = nd::BuildDateTimeFormatText(style);
    // The same text is drawn at every position.
    for (int x : TimeLabelXs()) DrawTimeLabel(dc, text, x, y, h);
}

void CNdTrend::Draw(draw::DC& dc) {
    CBaseTrend::Draw(dc);
    DrawValueLabels(dc, GetLabelAnchor(1));
    DrawTimeLabels(dc, GetLabelAnchor(0));
}

void CNdTrend::FitOuterToInner(draw::DC* dc) {
    draw::Size v{0, 0};
    // The sample value label's extent in XFont is the width needed left of the plot.
    if (hasYLabel && (nCount || Point) && YLabel) v = Extent(dc, XFont, ValueLabelSample());
    int dw = 0, dh = 0, tw = 0;
    bool blank = false;
    const uint8_t style = EffectiveXStyle();
    if (hasXLabel && style && XLabel) {
        const auto [date, time] = SplitAtBlank(nd::BuildDateTimeFormatText(style), blank);
        if (date.size() != 1) {
            const draw::Size d = Extent(dc, YFont, date), t = Extent(dc, YFont, time);
            // Each nonempty part of the time text gets 10 pixels of padding.
            dw = d.cx > 0 ? d.cx + 10 : d.cx;
            dh = d.cy;
            tw = t.cx > 0 ? t.cx + 10 : t.cx;
        }
    }
    const int gapB = GetLabelAnchor(0) - intB, gapL = intL - GetLabelAnchor(1);
    // Time labels are centred on the inner edges, so half of the wider part sticks out past intL
    // and intR. o is half the frame pen plus one.
    const int half = std::max(dw, tw) / 2, o = Pen.Width / 2 + 1;
    // With value labels, the left room covers the label width plus its gap, or half a time label,
    // whichever is larger.
    const int left = YLabel ? intL - std::max(v.cx + gapL, half) : intL - std::max(half, gapL);
    // With two or more value labels, the top one is centred on intT and needs half its height
    // above it.
    const int top = YLabel >= 2 ? intT - std::max(o, v.cy / 2) : intT - o;
    int right, bottom;
    if (hasXLabel == 1 && XLabel) {
        right = intR + 1 + half;
        // Time text with a blank takes two rows, plus 2 pixels.
        bottom = blank ? intB + gapB + 2 * dh + 2 : intB + gapB + dh;
    } else {
        right = intR + o;
        bottom = intB + gapB;
    }
    SetRect(left, top, right, bottom);
}

void CNdTrend::FitInnerToOuter(draw::DC* dc) {
    // The margins come from running FitOuterToInner on the current inner rectangle. The outer
    // frame is then restored from the saved l, t, r, b, and those margins are applied inside it.
    // Nothing happens for an empty or inverted frame.
    if (Right - Left <= 0 || Bottom - Top <= 0) return;
    const double l = Left, t = Top, r = Right, b = Bottom;
    FitOuterToInner(dc);
    const int mL = TruncToInt(intL - Left), mT = TruncToInt(intT - Top);
    const int mR = TruncToInt(Right - intR), mB = TruncToInt(Bottom - intB);
    SetRect(l, t, r, b);
    intL = TruncToInt(l + mL);
    intT = TruncToInt(t + mT);
    intR = TruncToInt(r - mR);
    intB = TruncToInt(b - mB);
    // A collapsed inner rectangle falls back to the right half, or bottom half, of the frame. For
    // example, an outer 0..100 with margins of 60 and 50 gives intL 60 and intR 50, which is
    // replaced by 50..100.
    if (intL >= intR) {
        intR = TruncToInt(r);
        intL = TruncToInt(r - (r - l) / 2);
    }
    if (intT >= intB) {
        intT = TruncToInt(t);
        intB = TruncToInt(t + (b - t) / 2);
    }
}

void CNdTrend::ScaleRectOn(draw::DC* dc, const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    Normalize();
    // The minimum size is enforced before the refit, so the margins are taken from a frame at
    // least kMinWidth by kMinHeight.
    if (Bottom - Top < kMinHeight) Bottom = Top + kMinHeight;
    if (Right - Left < kMinWidth) Right = Left + kMinWidth;
    FitInnerToOuter(dc);
}

void CNdTrend::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // An information context is created so that label text can be measured during scaling;
    // UpdateLayout does the same.
    std::unique_ptr<draw::DC> ic = nd::CreateInfoContext();
    ScaleRectOn(ic.get(), from, to);
}

void CNdTrend::UpdateLayout() {
    std::unique_ptr<draw::DC> ic = nd::CreateInfoContext();
    FitInnerToOuter(ic.get());
}

std::vector<nd::NdPoint> CurvePreviewPoints(int index, int intL, int intT, int intR, int intB, int axPenWidth) {
    std::vector<nd::NdPoint> pts;
    const int W = intR - intL, H = intB - intT;
    if (W < 1 || H < 1) return pts;
    // The seed is index+1 so that each curve gets its own fixed sequence: a minstd_rand seeded
    // with 0 behaves as if seeded with 1. The first number is then discarded.
    std::minstd_rand gen(uint32_t(index) + 1u);
    gen();
    pts.reserve(20);
    // The first point sits at the left edge, moved in by half the axis pen width. Nineteen more
    // follow at k/20 of the width, each pushed right by up to spread-1 pixels, where spread is
    // W/20 rounded up. Every y lies in the H pixels above intB. For example, W = 100 gives spread
    // 5.
    pts.push_back({intL + axPenWidth / 2, int(intB - gen() % uint32_t(H))});
    const uint32_t spread = uint32_t((W + 19) / 20);
    for (int k = 1; k <= 19; ++k) {
        const uint32_t ry = gen(), rx = gen();
        pts.push_back({int(intL + int64_t(W) * k / 20 + rx % spread), int(intB - ry % uint32_t(H))});
    }
    return pts;
}

bool CNdTrend::ShowsCurve(size_t i) const {
    // A curve is previewed when its link has an expression or tokens. i must be below
    // Curves.size(), since it is not checked here.
    const CNdLink& v = Curves[i].Var;
    return !v.GetExpression().empty() || v.GetTokensRef();
}

void CNdTrend::DrawSampleCurve(int index, draw::DC& dc) {
    if (index < 0 || size_t(index) >= Curves.size()) return;
    const std::vector<nd::NdPoint> pts = CurvePreviewPoints(index, intL, intT, intR, intB, AxPen.Width);
    if (pts.empty()) return;
    PenScope pen(dc, Curves[size_t(index)].Pen);
    dc.Polyline(pts);
}

bool CNdTrend::CheckCurvesAndName(nd::CompileMessage& msg) const {
    // Missing curves are reported before a missing name, so only one of the two messages is
    // posted.
    if (Curves.empty()) {
        nd::PostCompileText(msg, 3, nd::Str_NoCurves);
        return false;
    }
    if (!Name || Name->empty()) {
        nd::PostCompileText(msg, 3, nd::Str_NoTrendName);
        return false;
    }
    return true;
}

// ---- CNdRealTrend ----

CNdRealTrend::CNdRealTrend() {
    // A real-time chart's period and time style differ from the CNdTrend defaults of 3600 and 34.
    ChartLen = 20;
    XStyle = 3;
}

CNdRealTrend::CNdRealTrend(double l, double t, double r, double b) : CNdTrend(l, t, r, b) {
    ChartLen = 20;
    XStyle = 3;
}
CNdRealTrend::~CNdRealTrend() = default;

void CNdRealTrend::Serialize(CArchive& ar) {
    CNdTrend::Serialize(ar);
    if (ar.IsStoring()) {
        // Interval sits between the chart fields and the curves, in both directions.
        ar << uint32_t(Interval);
    } else {
        uint32_t v;
        ar >> v;
        Interval = int32_t(v);
    }
    SerializeCurves(ar);
}

void CNdRealTrend::LoadStore(nd::CNdObjAr& ar) {
    CNdTrend::LoadStore(ar);
    nd::StoreInt(ar, u"Interval", Interval, 0);
    LoadStoreCurves(ar);
}

CNdRealTrend* CNdRealTrend::Clone() const {
    auto* c = new (std::nothrow) CNdRealTrend;
    if (c) c->CopyRealFrom(*this);
    return c;
}

void CNdRealTrend::CopyFrom(const CNdControl* control) {
    if (const auto* t = dynamic_cast<const CNdRealTrend*>(control)) CopyRealFrom(*t);
    else CNdTrend::CopyFrom(control);
}

void CNdRealTrend::CopyRealFrom(const CNdRealTrend& o) {
    CopyChartFrom(o);
    Interval = o.Interval;
}

TNdControlInfo CNdRealTrend::GetTypeInfo() const { return *GetControlInfo(OT_RealTrend); }
ObjCaps CNdRealTrend::GetCaps() const { return GetStaticCaps(OT_RealTrend); }

void CNdRealTrend::Draw(draw::DC& dc) {
    CNdTrend::Draw(dc);
    for (size_t i = 0; i < Curves.size(); ++i)
        if (ShowsCurve(i)) DrawCurvePreview(int(i), dc);
}

// The same labels, the right-hand one drawn before the left-hand one.
void CNdRealTrend::DrawTimeLabels(draw::DC& dc, int y) {
    const uint8_t style = EffectiveXStyle();
    if (!hasXLabel || XLabel == 0 || style == 0) return;
    LabelScope scope(dc, YFont, GetIntRect());
    const int h = dc.GetTextMetrics().height;
    const nd::UString text = nd::BuildDateTimeFormatText(style);
    std::vector<int> xs = TimeLabelXs();
    // Swapping the first two positions draws the right end's label before the left end's, with the
    // interior labels after.
    if (xs.size() >= 2) std::swap(xs[0], xs[1]);
    for (int x : xs) DrawTimeLabel(dc, text, x, y, h);
}

bool CNdRealTrend::Compile(nd::CompileMessage& msg) {
    bool ok = CNdControl::Compile(msg);
    // The check is placed before && so that it runs, and posts its messages, even when the base
    // compile already failed.
    ok = nd::CheckUserGroup(UserGroup, msg) && ok;
    if (!CheckCurvesAndName(msg)) return false;
    nd::CompileServices* cs = nd::Services().compile;
    // Without compile services, the expressions go unchecked and the result is the earlier ok.
    if (!cs) return ok;
    for (const CNdTrendData& c : Curves) {
        const nd::UString exp = c.Var.GetExpression();
        // Each curve is checked as a numeric expression. Failures are reported per curve and the
        // loop continues, so every bad curve is listed.
        if (cs->CheckExpression(nd::ExpCheck::NumExpr, exp)) {
            cs->PostVarUsage(exp, msg);
        } else {
            nd::PostCompileText(msg, 3, nd::CrtFormat(nd::Str_BadTrendExpr, exp.c_str()));
            ok = false;
        }
    }
    return ok;
}

// ---- CNdHisTrend ----

CNdHisTrend::CNdHisTrend() = default;
CNdHisTrend::~CNdHisTrend() = default;

void CNdHisTrend::Serialize(CArchive& ar) {
    // Unlike the real-time chart, no Interval is stored; the curves follow the chart fields
    // directly.
    CNdTrend::Serialize(ar);
    SerializeCurves(ar);
}

void CNdHisTrend::LoadStore(nd::CNdObjAr& ar) {
    CNdTrend::LoadStore(ar);
    LoadStoreCurves(ar);
}

CNdHisTrend* CNdHisTrend::Clone() const {
    auto* c = new (std::nothrow) CNdHisTrend;
    if (c) c->CopyHisFrom(*this);
    return c;
}

void CNdHisTrend::CopyFrom(const CNdControl* control) {
    if (const auto* t = dynamic_cast<const CNdHisTrend*>(control)) CopyHisFrom(*t);
    else CNdTrend::CopyFrom(control);
}

TNdControlInfo CNdHisTrend::GetTypeInfo() const { return *GetControlInfo(OT_HisTrend); }
ObjCaps CNdHisTrend::GetCaps() const { return GetStaticCaps(OT_HisTrend); }

void CNdHisTrend::Draw(draw::DC& dc) {
    CNdTrend::Draw(dc);
    for (size_t i = 0; i < Curves.size(); ++i)
        if (ShowsCurve(i)) DrawCurvePreview(int(i), dc);
}

bool CNdHisTrend::Compile(nd::CompileMessage& msg) {
    bool ok = CNdControl::Compile(msg);
    ok = nd::CheckUserGroup(UserGroup, msg) && ok;
    nd::ProjectLookups* project = nd::Services().project;
    // Without project lookups, data logging counts as off, and every curve whose variable passes
    // the kind check is also reported as not logged.
    if (!project || !project->ProjectOption(nd::Str_DataLogOption)) {
        nd::PostCompileText(msg, 3, nd::UString(u"\"") + nd::Str_DataLogOption + u"\"" + nd::Str_DataLogOff);
        ok = false;
    }
    if (!CheckCurvesAndName(msg)) return false;
    nd::CompileServices* cs = nd::Services().compile;
    for (const CNdTrendData& c : Curves) {
        const nd::UString name = c.Var.GetExpression();
        // A curve fails if its expression is not a known variable, or if it is not logged. Its
        // usage is posted only when both pass and compile services exist.
        if (cs && cs->VariableKind(name) == 0) {
            nd::PostCompileText(msg, 3, nd::CrtFormat(nd::Str_BadTrendVar, name.c_str()));
            ok = false;
        } else if (!project || !project->IsVarLogged(name)) {
            nd::PostCompileText(msg, 3, nd::CrtFormat(nd::Str_VarNotLogged, name.c_str()));
            ok = false;
        } else if (cs) {
            cs->PostVarUsage(name, msg);
        }
    }
    return ok;
}
