// The editor's handle marks: a list of integer points and a small marker shape drawn centred
// on each of them with an exclusive-or pen, so drawing the set a second time erases it.
// Never stored (its class record has no creation function).
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdControl.h"

class CPolymark : public CNdControl {
    ND_DECLARE_DYNAMIC(CPolymark)
public:
    // The marker kinds SetMarkerType builds.
    enum : int32_t { MT_Circle = 1, MT_Square = 2, MT_Solid = 4 };
    static constexpr int32_t kGrowBy = 100;

    CPolymark();
    ~CPolymark() override;

    // Marks every point once (a repeated point would erase its own mark); the device's mix
    // mode is restored afterwards. Nothing without a marker.
    void Draw(nd::draw::DC& dc) override;

    // The points' box grown by half the marker's larger side plus 1; (0, 0, 0, 0) grown
    // likewise without points.
    virtual void GetBounds(CBaseRect& out) const;
    // For the eight size handles: 1 to 8 on a handle (in the order of AddSizeHandles), 9 inside
    // the bounds, 0 outside; 10 when the set does not hold exactly eight points.
    virtual int HitTest(nd::NdPoint p) const;
    // The marker with its centre moved onto point i; none without a marker or for a bad index.
    virtual CNdControl* GetMarkerAt(int i) const;
    virtual bool IsEmpty() const { return count_ == 0; }
    // Forgets the points and keeps the block.
    virtual void Clear() { count_ = 0; }
    virtual int GetCount() const { return count_; }
    virtual CNdControl* GetMarker() const { return marker_.get(); }
    // The marker becomes a clone of the prototype and the set takes its pen and brush;
    // none leaves the set without a marker.
    virtual void SetMarker(const CNdControl* prototype);
    // Records the type; a prototype is used as SetMarker does, else the marker of the type is
    // built (an unknown type leaves the set without one).
    virtual void SetMarkerType(const CNdControl* prototype, int32_t type);
    // Grows the block by 100 points when full; std::bad_alloc leaves the set as it was.
    virtual void AddPoint(nd::NdPoint p);

    // The index of the first point whose marker holds p, or -1.
    int HitHandle(nd::NdPoint p) const;
    // Appends the handle points elements produce (AddSizeHandles, AddShapeHandles).
    void AddPoints(const std::vector<nd::NdPoint>& points);
    nd::NdPoint GetPoint(int i) const { return points_[size_t(i)]; }
    int GetCapacity() const { return capacity_; }
    int32_t GetMarkerType() const { return markerType_; }

private:
    void AdoptMarker(std::unique_ptr<CNdControl> marker);
    bool MarkerHolds(int i, nd::NdPoint p) const;

    std::unique_ptr<CNdControl> marker_;
    std::unique_ptr<nd::NdPoint[]> points_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t markerType_ = MT_Square;
};
