// The image element: one image of the project's bitmap library stretched into the
// rectangle, its corners optionally rounded. Without an image it shows its box with both
// diagonals. Images are never turned or mirrored.
#pragma once

#include "nd/CNdControl.h"

class CNdGraphic : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdGraphic)
public:
    static constexpr int32_t kNoImage = -1;

    CNdGraphic() = default;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdGraphic* Clone() const override;
    void RotateLeftAbout(double, double) override {}
    void RotateRightAbout(double, double) override {}
    void MirrorX(double) override {}
    void MirrorY(double) override {}
    TNdControlInfo GetTypeInfo() const override;
    void DrawPlus(nd::draw::Graphics& g) override;
    void DrawShape(nd::draw::DC& dc) override;
    // Nothing when locked; the corners follow the frames' integer extents.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    // Where the corner ellipses meet the edges, clockwise from the top left.
    void AddShapeHandles(std::vector<nd::NdPoint>& handles) const override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    // Rounded images save a clone, so the corners come back too.
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    void CopyFrom(const CNdControl* control) override;
    bool Compile(nd::CompileMessage& msg) override;

    using CNdControl::CopyFrom;

    void CopyGraphic(const CNdGraphic& other);
    double GetRndW() const { return RndW; }
    double GetRndH() const { return RndH; }
    // Kept within 0 and the rectangle's width (height).
    void SetRndW(double w);
    void SetRndH(double h);
    // An image id is set and the installed library holds it.
    bool HasImage() const;

    double RndW = 0;
    double RndH = 0;
    int32_t PID = kNoImage;
};
