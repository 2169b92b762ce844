// The ellipse element: the ellipse inscribed in the element's rectangle, with pen and fill.
#pragma once

#include "nd/CNdControl.h"

class CNdEllipse : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdEllipse)
public:
    CNdEllipse() = default;
    CNdEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : CNdControl(double(left), double(top), double(right), double(bottom)) {}
    ~CNdEllipse() override;

    TNdControlInfo GetTypeInfo() const override;
    CNdEllipse* Clone() const override;
    std::unique_ptr<nd::draw::Path> GetPath() const override;
    void DrawShape(nd::draw::DC& dc) override;
    // The elliptic region of the rectangle rounded to whole pixels; none when refused.
    std::optional<nd::draw::Region> CreateRgn() const override;
};
