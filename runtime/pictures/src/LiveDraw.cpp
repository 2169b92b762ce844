// The live operations of the element base class.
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

}  // namespace nd::rt
