// Trend charts: the chart frame (plot rectangle, axes, ticks, division lines), the chart
// with its value and time labels and its curves, and the real-time and history trends
// placed in pictures. The editor draws a layout preview; live values are the runtime's.
#pragma once

#include <cstdint>
#include <vector>

#include "nd/CNdControl.h"
#include "nd/CNdFont.h"

// One curve: its line and the expression it shows.
class CNdTrendData {
public:
    CNdPen Pen;
    CNdLink Var;

    CNdTrendData() = default;
    CNdTrendData(const CNdTrendData& o) : Pen(o.Pen) { Var.CopyFrom(&o.Var); }
    CNdTrendData& operator=(const CNdTrendData& o) {
        Pen = o.Pen;
        Var.CopyFrom(&o.Var);
        return *this;
    }
};

class CBaseTrend : public CNdControl {
    ND_DECLARE_DYNCREATE(CBaseTrend)
public:
    CBaseTrend() { CBaseTrend::SetDefaults(); }
    CBaseTrend(double l, double t, double r, double b) : CNdControl(l, t, r, b) { CBaseTrend::SetDefaults(); }
    ~CBaseTrend() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CBaseTrend* Clone() const override;
    void Draw(nd::draw::DC& dc) override;
    // No outline path: the chart is drawn through the surface's device context.
    void DrawPlus(nd::draw::Graphics& g) override { DrawOnGraphics(g); }
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual int GetTickLength() const { return AxStyle == 1 ? MarkLen : 0; }
    virtual void SetDefaults();
    virtual void CopyTrendFrom(const CBaseTrend& other);
    virtual void DrawAxes(nd::draw::DC& dc);
    virtual void DrawMajorRows(nd::draw::DC& dc);
    virtual void DrawMajorColumns(nd::draw::DC& dc);
    virtual void DrawMinorRows(nd::draw::DC& dc);
    virtual void DrawMinorColumns(nd::draw::DC& dc);
    virtual void ScaleRectOn(nd::draw::DC* dc, const NdDRect& from, const NdDRect& to);
    virtual void FitOuterToInner(nd::draw::DC* dc);
    virtual void FitInnerToOuter(nd::draw::DC* dc);
    virtual void DrawValueLabels(nd::draw::DC&, int /*x*/) {}
    virtual void DrawTimeLabels(nd::draw::DC&, int /*y*/) {}
    // n <= 0 counts as 1; false (nothing written) when length / n is below 2.
    static bool SplitEvenly(std::vector<int>& positions, int n, int length);

    // The division positions each set of lines draws at, offsets into the plot rectangle;
    // empty when that set draws nothing.
    std::vector<int> MajorRowOffsets() const;
    std::vector<int> MajorColumnOffsets() const;
    std::vector<int> MinorRowOffsets() const;
    std::vector<int> MinorColumnOffsets() const;

    int32_t intL = 0, intT = 0, intR = 0, intB = 0;
    CNdPen intPen;
    CNdBrush intBrush;
    uint8_t hasAxis = 0;
    CNdPen AxPen;
    int32_t AxStyle = 2;
    int32_t MarkLen = 5;
    CNdPen MaXPen, MaYPen, MiXPen, MiYPen;
    int32_t MaX = 3, MaY = 3, MiX = 2, MiY = 2;
    uint16_t YLabel = 3, XLabel = 3;
    uint8_t isScrollX = 0;

protected:
    void DrawFrame(nd::draw::DC& dc);
};

class CNdTrend : public CBaseTrend {
    ND_DECLARE_DYNCREATE(CNdTrend)
public:
    // A record's curve count is 16 bits.
    static constexpr int32_t kMaxCurves = 65535;
    static constexpr int kMinWidth = 40, kMinHeight = 20;

    CNdTrend();
    CNdTrend(double l, double t, double r, double b);
    ~CNdTrend() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override { CBaseTrend::Offset(dx, dy); }
    CNdTrend* Clone() const override;
    void Draw(nd::draw::DC& dc) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    void SetDefaults() override;
    void ScaleRectOn(nd::draw::DC* dc, const NdDRect& from, const NdDRect& to) override;
    void FitOuterToInner(nd::draw::DC* dc) override;
    void FitInnerToOuter(nd::draw::DC* dc) override;
    void DrawValueLabels(nd::draw::DC& dc, int x) override;
    void DrawTimeLabels(nd::draw::DC& dc, int y) override;

    virtual void CopyChartFrom(const CNdTrend& other);
    virtual void UpdateLayout();
    virtual int GetLabelAnchor(int which) const;

    // XStyle as the labels use it: from bit 7 on only the two top bits count.
    uint8_t EffectiveXStyle() const { return XStyle & 0x80 ? uint8_t(XStyle & 0xC0) : XStyle; }
    // The value-label sample the layout measures: nCount digits 4, 4, 5, 6, ... (digits as text).
    nd::UString ValueLabelSample() const;
    // The value labels' texts and baselines, bottom first.
    struct Label {
        nd::UString text;
        int x, y;
    };
    std::vector<Label> ValueLabels(int x, int textHeight) const;
    // The time labels' x positions, in drawing order.
    std::vector<int> TimeLabelXs() const;
    void DrawTimeLabel(nd::draw::DC& dc, const nd::UString& text, int x, int y, int h);

    CNdFont XFont, YFont;
    uint8_t hasYLabel = 1;
    uint8_t isPer = 0;
    uint8_t nCount = 3;
    uint8_t Point = 1;
    uint8_t isSci = 0;
    float ValStart = 0.0f;
    float ValLen = 100.0f;
    uint8_t hasXLabel = 1;
    uint8_t XStyle = 34;
    int32_t ChartLen = 3600;
    int32_t ChartStart = 0;
    std::vector<CNdTrendData> Curves;
    int16_t UserGroup = 0;

protected:
    // The curves' project-file form: "Count", then "Pen" + i and "Var" + i.
    void LoadStoreCurves(nd::CNdObjAr& ar);
    // The curves' compiled form: a 16-bit count, then per curve its pen and link records.
    void SerializeCurves(CArchive& ar);
    // A curve bound to an expression (or tokens) shows a sample zigzag in its pen.
    bool ShowsCurve(size_t i) const;
    void DrawSampleCurve(int index, nd::draw::DC& dc);
    bool CheckCurvesAndName(nd::CompileMessage& msg) const;
};

// The sample zigzag of curve index i over the plot rectangle: 20 points from its left to its
// right edge; empty when the plot is narrower or lower than 1. The generator is local and
// seeded by the index, so the same curve always gives the same line.
std::vector<nd::NdPoint> CurvePreviewPoints(int index, int intL, int intT, int intR, int intB, int axPenWidth);

class CNdRealTrend : public CNdTrend {
    ND_DECLARE_DYNCREATE(CNdRealTrend)
public:
    CNdRealTrend();
    CNdRealTrend(double l, double t, double r, double b);
    ~CNdRealTrend() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdRealTrend* Clone() const override;
    void Draw(nd::draw::DC& dc) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    bool Compile(nd::CompileMessage& msg) override;
    void DrawTimeLabels(nd::draw::DC& dc, int y) override;

    virtual int32_t GetInterval(int32_t* out) const {
        if (out) *out = Interval;
        return Interval;
    }
    virtual void CopyRealFrom(const CNdRealTrend& other);
    virtual void SetInterval(int32_t v) { Interval = v; }
    virtual void DrawCurvePreview(int index, nd::draw::DC& dc) { DrawSampleCurve(index, dc); }

    int32_t Interval = 1;
};

class CNdHisTrend : public CNdTrend {
    ND_DECLARE_DYNCREATE(CNdHisTrend)
public:
    CNdHisTrend();
    CNdHisTrend(double l, double t, double r, double b) : CNdTrend(l, t, r, b) {}
    ~CNdHisTrend() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdHisTrend* Clone() const override;
    void Draw(nd::draw::DC& dc) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    bool Compile(nd::CompileMessage& msg) override;

    virtual void CopyHisFrom(const CNdHisTrend& other) { CopyChartFrom(other); }
    virtual void DrawCurvePreview(int index, nd::draw::DC& dc) { DrawSampleCurve(index, dc); }
};
