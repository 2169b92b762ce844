// The live operations of the element base class and the gradient fills.
#include "nd/rtpictures/LiveDraw.h"

#include "nd/rtpictures/RtObjects.h"

namespace nd::rt {

void CNdControl::EvaluateLinks() {
    const NdRect r = GetRect();
    for (auto& l : links)
        if (l) l->Evaluate(r);
}

void CNdControl::GetLiveBounds(CBaseRect& out) const { GetBounds(out); }

void CNdControl::DrawLive(draw::DC& dc) { Draw(dc); }

void CNdControl::InvalidateLive(ILiveWindow&, draw::DC*) {}

void CNdControl::BlinkStep(ILiveWindow&, int) {}

void CNdControl::ApplyLanguage(ILiveWindow&) {}

void FillGradientRect(draw::DC&, const NdRect&, int, int32_t, int32_t) {}
void FillLinearGradient(draw::DC&, const NdRect&, int32_t, int32_t, bool) {}
void FillGradientRoundRect(draw::DC&, const NdRect&, int, int, int, int32_t, int32_t) {}
void FillGradientPolygon(draw::DC&, const NdRect&, const NdPoint*, int, int, int32_t, int32_t) {}
void PaintFilledPart(draw::DC&, CNdControl&, const NdRect&, const CNdBrush&, const draw::Pen&) {}

}  // namespace nd::rt
