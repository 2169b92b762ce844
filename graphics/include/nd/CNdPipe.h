// The pipe element: a thick open polyline shaded from an outer colour at its edges to an
// inner colour along its centre line, with a dashed flow along the centre when it carries
// a pipe-flow link. Outer colour = the brush's FromColor, inner = its ToColor, flow = the pen.
#pragma once

#include <memory>

#include "nd/CAniPipe.h"
#include "nd/CNdPoly.h"

class CNdPipe;

// What the next new pipe starts with (process-wide, never stored).
struct TPipeDefaults {
    int32_t PipeColor = 0x808080;
    int32_t InnerColor = 0xFFFFFF;
    int32_t FlowColor = 0x0000FF;
    uint8_t isDefFlowProp = 1;
    uint32_t PipeWidth = 20;
    uint32_t FlowWidth = 16;
    uint32_t FlowLen = 32;
    uint32_t BlankLen = 16;
    bool AutoFlowLink = false;

    // The pipe property dialog's save: the next pipe looks like the last one edited.
    void TakeFrom(const CNdPipe& pipe);
};
extern TPipeDefaults PipeDefaults;

// The flow link a new pipe gets when AutoFlowLink is set; made when the classes are registered.
CAniPipe* PipeFlowPrototype();

class CNdPipe : public CNdPoly {
    ND_DECLARE_DYNCREATE(CNdPipe)
public:
    // A new pipe in the colours and metrics of PipeDefaults.
    CNdPipe();

    // The flow metrics that drawing and the compiled record use.
    struct FlowMetrics {
        uint32_t FlowWidth, FlowLen, BlankLen;
    };
    // Derived from PipeWidth when isDefFlowProp is set or the width is 0, else as stored.
    FlowMetrics EffectiveMetrics() const;
    // The metrics derived from a pipe width.
    static FlowMetrics MetricsFor(uint32_t pipeWidth);
    // Stores the derived metrics and sets isDefFlowProp.
    void UpdateMetrics();

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdPipe* Clone() const override;
    TNdControlInfo GetTypeInfo() const override;
    void AttachDefaultLinks() override;
    void RecalcRect() override;
    void DrawPlus(nd::draw::Graphics& g) override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;
    void CopyPoly(const CNdPoly& other) override;
    virtual void CopyPipe(const CNdPipe& other);

    // Stroke count of the shading: (W + 1) / 2, 1 for width 0, at most 64.
    static int StrokeCount(uint32_t pipeWidth);

    uint8_t isDefFlowProp = 1;
    uint32_t PipeWidth = 20;
    uint32_t FlowWidth = 16;
    uint32_t FlowLen = 32;
    uint32_t BlankLen = 16;
};
