/*
 * Implements a pipe: an open polyline drawn as a thick tube that shades from an outer to an inner
 * colour, with a dashed flow line on top when an output link is attached. New pipes take their
 * widths, colours and flow metrics from the process-wide PipeDefaults. TakeFrom fills PipeDefaults
 * from an existing pipe, and AttachDefaultLinks gives a pipe a clone of the shared flow prototype
 * when AutoFlowLink is set. Flow width, dash and gap lengths are either derived from PipeWidth by
 * MetricsFor or stored per pipe; EffectiveMetrics chooses between them, and both drawing and the
 * binary record use its result. Geometry, copying and regions reuse CNdPoly, with PipeWidth in
 * place of the pen width.
 */
#include "nd/CNdPipe.h"

#include <algorithm>
#include <cmath>

#include "PolyGeometry.h"
#include "ShapeFrame.h"
#include "nd/draw/color.h"
#include "nd/mfc_archive.h"

ND_IMPLEMENT_DYNCREATE(CNdPipe, CNdPoly, 100)

TPipeDefaults PipeDefaults;

// One prototype animation is created on the first call and owned by the static for the rest of the
// process, so callers must not delete the pointer; TakeFrom overwrites its settings and
// AttachDefaultLinks links clones of it.
CAniPipe* PipeFlowPrototype() {
    static const std::unique_ptr<CAniPipe> prototype(new CAniPipe);
    return prototype.get();
}

// AutoFlowLink records only whether the pipe's output link is a CAniPipe; when it is not, the
// prototype keeps whatever settings it held before.
void TPipeDefaults::TakeFrom(const CNdPipe& pipe) {
    isDefFlowProp = pipe.isDefFlowProp;
    BlankLen = pipe.BlankLen;
    FlowLen = pipe.FlowLen;
    FlowWidth = pipe.FlowWidth;
    PipeWidth = pipe.PipeWidth;
    const auto* flow = dynamic_cast<const CAniPipe*>(pipe.GetOutputLink());
    AutoFlowLink = flow != nullptr;
    PipeColor = pipe.Brush.BColor;
    InnerColor = pipe.Brush.ToColor;
    FlowColor = pipe.Pen.Color;
    if (flow) PipeFlowPrototype()->CopyAniFrom(*flow);
}

CNdPipe::CNdPipe()
    : isDefFlowProp(PipeDefaults.isDefFlowProp), PipeWidth(PipeDefaults.PipeWidth), FlowWidth(PipeDefaults.FlowWidth),
      FlowLen(PipeDefaults.FlowLen), BlankLen(PipeDefaults.BlankLen) {
    // A pipe is always an open polyline, so CNdPoly::Serialize writes it with a hollow brush and
    // FlattenCurve treats it as open.
    isLine = 1;
    Brush.BColor = Brush.FromColor = PipeDefaults.PipeColor;
    Brush.ToColor = PipeDefaults.InnerColor;
    Pen.Color = PipeDefaults.FlowColor;
}

CNdPipe::FlowMetrics CNdPipe::MetricsFor(uint32_t w) {
    FlowMetrics m;
    // Below 3 the flow is as wide as the pipe; above that, it loses half the width beyond 3. For
    // example w = 10 gives 10 - (7 / 2) = 7 in integer division, a dash of max(14, 10) = 14 and a
    // gap of max(7, 5) = 7. w = 0 gives width 0 with a 10/5 pattern.
    m.FlowWidth = w < 3 ? w : w - (w - 3) / 2;
    m.FlowLen = std::max<uint32_t>(2 * m.FlowWidth, 10);
    m.BlankLen = std::max<uint32_t>(m.FlowWidth, 5);
    return m;
}

CNdPipe::FlowMetrics CNdPipe::EffectiveMetrics() const {
    // A zero-width pipe always uses the derived metrics, whatever custom values it stores.
    if (PipeWidth == 0 || isDefFlowProp) return MetricsFor(PipeWidth);
    return {FlowWidth, FlowLen, BlankLen};
}

void CNdPipe::UpdateMetrics() {
    const FlowMetrics m = MetricsFor(PipeWidth);
    FlowWidth = m.FlowWidth;
    FlowLen = m.FlowLen;
    BlankLen = m.BlankLen;
    // Flag 1 marks the stored values as derived, so EffectiveMetrics keeps recomputing them from
    // PipeWidth.
    isDefFlowProp = 1;
}

// The record carries the metrics the pipe is drawn with.
void CNdPipe::Serialize(CArchive& ar) {
    CNdPoly::Serialize(ar);
    if (ar.IsStoring()) {
        const FlowMetrics m = EffectiveMetrics();
        ar << int32_t(PipeWidth) << int32_t(m.FlowWidth) << int32_t(m.FlowLen) << int32_t(m.BlankLen);
        return;
    }
    // Loaded values count as custom metrics (flag 0), which reproduces what was drawn when the
    // record was written; negative record values wrap to large unsigned numbers in the casts.
    int32_t pw, fw, fl, bl;
    ar >> pw >> fw >> fl >> bl;
    PipeWidth = uint32_t(pw);
    FlowWidth = uint32_t(fw);
    FlowLen = uint32_t(fl);
    BlankLen = uint32_t(bl);
    isDefFlowProp = 0;
}

void CNdPipe::LoadStore(nd::CNdObjAr& ar) {
    CNdPoly::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"BlankLen", int32_t(BlankLen));
        ar.WriteInt(u"FlowLen", int32_t(FlowLen));
        ar.WriteInt(u"FlowWidth", int32_t(FlowWidth));
        ar.WriteInt(u"PipeWidth", int32_t(PipeWidth));
        ar.WriteInt(u"isDefFlowProp", isDefFlowProp);
        return;
    }
    // This keyed format keeps the stored metrics and the flag separately, so a pipe with derived
    // metrics still follows its width after reloading.
    BlankLen = uint32_t(ar.ReadInt(u"BlankLen", 0));
    FlowLen = uint32_t(ar.ReadInt(u"FlowLen", 0));
    FlowWidth = uint32_t(ar.ReadInt(u"FlowWidth", 0));
    PipeWidth = uint32_t(ar.ReadInt(u"PipeWidth", 0));
    isDefFlowProp = ar.ReadInt(u"isDefFlowProp", 0) != 0 ? 1 : 0;
}

CNdPipe* CNdPipe::Clone() const {
    auto* c = new CNdPipe;
    c->CopyPipe(*this);
    return c;
}

TNdControlInfo CNdPipe::GetTypeInfo() const { return *GetControlInfo(OT_Pipe); }

void CNdPipe::AttachDefaultLinks() {
    // The link is a clone of the shared prototype, carrying the animation settings TakeFrom last
    // copied into it.
    if (PipeDefaults.AutoFlowLink) SetLink(PipeFlowPrototype()->Clone());
}

namespace {

std::vector<nd::draw::PointF> TruncatedPoints(const std::vector<NdDPoint>& pts) {
    std::vector<nd::draw::PointF> out;
    out.reserve(pts.size());
    for (const NdDPoint& p : pts) out.push_back({float(nd::shape::TruncToInt(p.x)), float(nd::shape::TruncToInt(p.y))});
    return out;
}

}  // namespace

void CNdPipe::RecalcRect() {
    if (Points.empty()) {
        SetRect(0, 0, 0, 0);
        return;
    }
    nd::draw::Path path;
    path.AddLines(TruncatedPoints(Points));
    // The bounds cover the polyline widened by PipeWidth rather than by the pen, which supplies
    // only the flow colour.
    SetRectFromWidened(&path, float(PipeWidth));
}

// One stroke per two pixels of width, capped at 64: w = 10 gives 5 strokes, w = 1 gives 1, and w =
// 0 still gets one stroke.
int CNdPipe::StrokeCount(uint32_t w) { return w == 0 ? 1 : int(std::min<uint32_t>((w + 1) / 2, 64)); }

// Works on locals only: drawing leaves the stored metrics as they are.
void CNdPipe::DrawPlus(nd::draw::Graphics& g) {
    if (Points.empty()) return;
    const FlowMetrics m = EffectiveMetrics();
    std::vector<nd::draw::PointF> pts;
    for (const nd::NdPoint& p : IntPoints()) pts.push_back({float(p.x), float(p.y)});
    nd::draw::Path path;
    path.AddLines(pts);

    const uint32_t outer = nd::draw::ResolveColor(uint32_t(Brush.FromColor));
    const uint32_t inner = nd::draw::ResolveColor(uint32_t(Brush.ToColor));
    // Per-channel increment that spreads the colour from outer (first, widest stroke) to inner
    // (last, narrowest); with a single stroke the step is 0 and only the outer colour is used.
    const int c = StrokeCount(PipeWidth);
    auto channel = [](uint32_t colour, int shift) { return double((colour >> shift) & 0xFF); };
    double step[3];
    for (int k = 0; k < 3; ++k) step[k] = c == 1 ? 0 : (channel(inner, 8 * k) - channel(outer, 8 * k)) / (c - 1);

    nd::draw::GPen pen;
    // Round joins keep each narrower stroke inside the wider one at the corners.
    pen.lineJoin = nd::draw::LineJoin::Round;
    pen.miterLimit = 1.0f;
    for (int i = 0; i < c; ++i) {
        int v[3];
        // Channels are taken from bits 0, 8 and 16 and passed in that order as red, green and
        // blue; adding 0.5 rounds, and the clamp keeps the result within 0..255.
        for (int k = 0; k < 3; ++k) v[k] = std::clamp(int(i * step[k] + channel(outer, 8 * k) + 0.5), 0, 255);
        pen.color = nd::draw::Color::FromArgb(255, uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]));
        // Widths shrink linearly from the full pipe width: PipeWidth 10 with 5 strokes gives 10,
        // 8, 6, 4, 2. The 64-bit product keeps wide pipes from overflowing before the division.
        pen.width = float(uint64_t(c - i) * PipeWidth / uint32_t(c));
        g.DrawPath(pen, path);
    }
    // A flow width of 0 has no dash pattern to draw.
    if (!GetOutputLink() || m.FlowWidth == 0) return;
    pen.color = nd::draw::Color::FromColorRef(uint32_t(Pen.Color));
    pen.width = float(m.FlowWidth);
    pen.dashStyle = nd::draw::DashStyle::Custom;
    // Dash lengths in the pattern are counted in pen widths, hence the division: flow width 7,
    // dash 14 and gap 7 give {2, 1}. The zero check above keeps the divisor nonzero.
    pen.dashPattern = {float(m.FlowLen) / float(m.FlowWidth), float(m.BlankLen) / float(m.FlowWidth)};
    g.DrawPath(pen, path);
}

std::optional<nd::draw::Region> CNdPipe::CreateRgn() const {
    if (Points.size() < 2) return std::nullopt;
    // The width is capped before the cast so it fits in int32_t.
    return BandRegion(int32_t(std::min<uint32_t>(PipeWidth, 0x7FFFFFF)));
}

void CNdPipe::CopyFrom(const CNdControl* control) {
    // A pipe source also copies the pipe fields; any other control is copied through CNdPoly only.
    if (const auto* pipe = dynamic_cast<const CNdPipe*>(control)) CopyPipe(*pipe);
    else CNdPoly::CopyFrom(control);
}

void CNdPipe::CopyPoly(const CNdPoly& other) {
    // The same routing applies to copies reached through CNdPoly, so a pipe copied as a polyline
    // keeps its flow metrics.
    if (const auto* pipe = dynamic_cast<const CNdPipe*>(&other)) CopyPipe(*pipe);
    else CNdPoly::CopyPoly(other);
}

void CNdPipe::CopyPipe(const CNdPipe& other) {
    if (&other == this) return;
    CNdPoly::CopyPoly(other);
    isDefFlowProp = other.isDefFlowProp;
    PipeWidth = other.PipeWidth;
    FlowWidth = other.FlowWidth;
    FlowLen = other.FlowLen;
    BlankLen = other.BlankLen;
}
