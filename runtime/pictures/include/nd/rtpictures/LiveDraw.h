// The live side of a running picture's elements: what they need of the window they are
// drawn in, and the gradient fills the shapes use for their brushes' fill styles.
#pragma once

#include <cstdint>

#include "nd/draw/dc.h"
#include "nd/geom.h"

namespace nd::rt {

class CNdControl;
class CLanguageMgr;

// The picture window as the elements' live operations see it.
class ILiveWindow {
public:
    virtual ~ILiveWindow() = default;
    // Adds `r` (client coordinates, right and bottom outside) to the area to repaint;
    // nothing is erased.
    virtual void InvalidateRect(const NdRect& r) = 0;
    // The frame's list of elements that take operator input in this window.
    virtual void RegisterInputObject(CNdControl* /*e*/) {}
    virtual void UnregisterInputObject(CNdControl* /*e*/) {}
    // Whether the user logged on now passes the check for a user group.
    virtual bool CheckAccess(int /*group*/) const { return true; }
    // The texts of the current language (none: the texts stay as they are).
    virtual const CLanguageMgr* Language() const { return nullptr; }
};

// Brush fill styles 1..8 between `from` and `to` (0x00BBGGRR); other styles draw nothing.
void FillGradientRect(draw::DC& dc, const NdRect& r, int style, int32_t from, int32_t to);
// One two-colour gradient over `r`: `c1` at the left (or top), `c2` at the right (or bottom).
void FillLinearGradient(draw::DC& dc, const NdRect& r, int32_t c1, int32_t c2, bool horizontal);
// The gradient limited to a rounded rectangle or a polygon inside `bounds`.
void FillGradientRoundRect(draw::DC& dc, const NdRect& r, int cornerW, int cornerH, int style, int32_t from,
                           int32_t to);
void FillGradientPolygon(draw::DC& dc, const NdRect& bounds, const NdPoint* points, int count, int style,
                         int32_t from, int32_t to);

class CNdBrush;
// The rectangle a size link's state gives by its anchor (1..7; others: unchanged).
NdRect AnchoredRect(const NdRect& rect, int anchor, int32_t sizeState);
// The part of `rect` a fill of `amount` pixels covers from its side (another side: all).
NdRect FilledPart(const NdRect& rect, int direction, int amount);
// The bounds of `r` turned by `degrees` (counter-clockwise on screen) about `centre`.
NdRect TurnedBounds(const NdRect& r, int degrees, NdPoint centre);
// Whether the hide or blink link keeps the element out of its drawing now.
bool LiveHidden(const CNdControl& e);
// Paints the shape of `e`, limited to `part`, in `fill` over what is drawn there: the
// SRCAND/SRCINVERT pair of the fill link.
void PaintFilledPart(draw::DC& dc, CNdControl& e, const NdRect& part, const CNdBrush& fill, const draw::Pen& pen);

}  // namespace nd::rt
