#include "nd/CChooser.h"

#include <cstdlib>

#include "ShapeFrame.h"
#include "nd/CNdPicture.h"

ND_IMPLEMENT_DYNCREATE(CChooser, CNdRndRect, 100)

using nd::shape::TruncToInt;

namespace {

// Clicks look through these: hollow brushes and elements that have no fill at all.
bool IsHollow(const CNdControl& obj) { return obj.Brush.BStyle == BS_Hollow || !obj.GetCaps()[ObjCap::hasBrush]; }

}  // namespace

CChooser::CChooser(double x, double y) : CNdRndRect(x, y, x, y) {
    Pen.Style = PS_Dot;
    Brush.BStyle = BS_Hollow;
}

CChooser::~CChooser() = default;

CChooser* CChooser::Clone() const {
    auto* c = new CChooser(0, 0);
    c->AssignFrom(this);
    return c;
}

void CChooser::PickObjects(const CNdPicture& picture, CNdPicture& selection) const {
    const std::vector<CNdControl*>& objects = picture.Objects();
    CBaseRect band;
    GetPenBounds(band);
    // The band may have been drawn towards the top left.
    band.Normalize();
    const bool click = std::abs(TruncToInt(Left - Right)) <= 2 && std::abs(TruncToInt(Top - Bottom)) <= 2;
    if (!click) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->IsInside(band)) selection.AddAndGrow(*it);
        return;
    }
    const int32_t x = TruncToInt(Left), y = TruncToInt(Top);
    band.Inflate(2, 2, 2, 2);
    CNdControl* chosen = nullptr;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        CNdControl* obj = *it;
        if (!obj->Intersects(band)) continue;
        obj->Normalize();
        // Only an element under the point takes part: a box that merely touches the probe
        // neither becomes the choice nor hides what lies behind it.
        if (!obj->PtInRect(x, y)) continue;
        if (!chosen || obj->IsInside(*chosen)) chosen = obj;
        if (!IsHollow(*obj)) break;
    }
    if (chosen) selection.AddAndGrow(chosen);
}
