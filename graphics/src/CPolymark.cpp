/*
 * Holds a growable array of integer points and one shared marker element, which is moved to each
 * point in turn for drawing and hit testing. The marker is a clone of a prototype or one of three
 * built-in shapes, and its pen and brush become the set's own. Drawing uses XOR mode and skips
 * repeated points, since a second XOR pass at the same spot would erase the first.
 */
#include "nd/CPolymark.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ShapeFrame.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdRndRect.h"

ND_IMPLEMENT_RUNTIMECLASS(CPolymark, CNdControl, 0xFFFF, nullptr)

namespace {

// Any other type returns null, leaving the set without a marker.
std::unique_ptr<CNdControl> BuildMarker(int32_t type) {
    std::unique_ptr<CNdControl> m;
    switch (type) {
    case CPolymark::MT_Circle:
        m = std::make_unique<CNdEllipse>(0, 0, 10, 10);
        m->Pen = CNdPen(PS_Solid, 1, 0x00FFFF);
        m->Brush = CNdBrush(0x808080, BS_Hollow, 0);
        break;
    case CPolymark::MT_Square:
        m = std::make_unique<CNdRndRect>(0, 0, 6, 6);
        m->Pen = CNdPen(PS_Solid, 1, 0xC4C4C4);
        m->Brush = CNdBrush(0xC4C4C4, BS_Hollow, 0);
        break;
    case CPolymark::MT_Solid:
        m = std::make_unique<CNdRndRect>(0, 0, 8, 8);
        m->Pen = CNdPen(PS_Null, 1, 0xFFFFFF);
        m->Brush = CNdBrush(0xFFFFFF, BS_Solid, 0);
        break;
    default:
        break;
    }
    return m;
}

}  // namespace

// Starts with kGrowBy value-initialized slots.
CPolymark::CPolymark() : points_(new nd::NdPoint[kGrowBy]()), capacity_(kGrowBy) {}

CPolymark::~CPolymark() = default;

void CPolymark::Draw(nd::draw::DC& dc) {
    if (!marker_) return;
    const int old = dc.SetROP2(nd::draw::R2_XORPEN);
    for (int i = 0; i < count_; ++i) {
        const nd::NdPoint p = points_[size_t(i)];
        // Example: for points (1,1),(2,2),(1,1), the third is found among the earlier ones and
        // skipped.
        if (std::find(points_.get(), points_.get() + i, p) != points_.get() + i) continue;
        marker_->MoveCenterTo(p.x, p.y);
        marker_->Draw(dc);
    }
    dc.SetROP2(old);
}

void CPolymark::GetBounds(CBaseRect& out) const {
    out.SetRect(0, 0, 0, 0);
    if (count_ > 0) {
        int32_t l = points_[0].x, t = points_[0].y, r = l, b = t;
        for (int i = 1; i < count_; ++i) {
            const nd::NdPoint p = points_[size_t(i)];
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        out.SetRect(l, t, r, b);
    }
    // A set without a marker has no extent of its own to add; it is grown by 1.
    const double side = marker_ ? std::max(std::fabs(marker_->Right - marker_->Left),
                                           std::fabs(marker_->Bottom - marker_->Top))
                                : 0;
    // Example: a 10x6 marker gives side 10 and margin trunc(10*0.5+1) = 6.
    const double m = nd::shape::TruncToInt(side * 0.5 + 1);
    out.Inflate(m, m, m, m);
}

bool CPolymark::MarkerHolds(int i, nd::NdPoint p) const {
    const CNdControl* m = GetMarkerAt(i);
    return m && m->PtInRect(p.x, p.y);
}

// Only a set of exactly 8 points is hit-tested. It returns 1–8 for the first marker containing p,
// 9 for a point inside the bounds, and 0 outside; any other count returns 10.
int CPolymark::HitTest(nd::NdPoint p) const {
    if (count_ != 8) return 10;
    for (int i = 0; i < 8; ++i)
        if (MarkerHolds(i, p)) return i + 1;
    CBaseRect bounds;
    GetBounds(bounds);
    return bounds.PtInRect(p.x, p.y) ? 9 : 0;
}

int CPolymark::HitHandle(nd::NdPoint p) const {
    for (int i = 0; i < count_; ++i)
        if (MarkerHolds(i, p)) return i;
    return -1;
}

// Moves the shared marker as a side effect, so the pointer is placed at point i only until the
// next call.
CNdControl* CPolymark::GetMarkerAt(int i) const {
    if (!marker_ || i < 0 || i >= count_) return nullptr;
    const nd::NdPoint p = points_[size_t(i)];
    marker_->MoveCenterTo(p.x, p.y);
    return marker_.get();
}

void CPolymark::AdoptMarker(std::unique_ptr<CNdControl> marker) {
    marker_ = std::move(marker);
    if (!marker_) return;
    SetPen(&marker_->Pen);
    SetBrush(&marker_->Brush);
}

void CPolymark::SetMarker(const CNdControl* prototype) {
    marker_.reset();
    if (prototype) AdoptMarker(std::unique_ptr<CNdControl>(prototype->Clone()));
}

void CPolymark::SetMarkerType(const CNdControl* prototype, int32_t type) {
    markerType_ = type;
    marker_.reset();
    // A prototype decides the marker's shape; markerType_ still records type.
    if (prototype) SetMarker(prototype);
    else AdoptMarker(BuildMarker(type));
}

void CPolymark::AddPoint(nd::NdPoint p) {
    if (count_ >= capacity_) {
        // Guards capacity_ + kGrowBy against int32 overflow.
        if (capacity_ > INT32_MAX - kGrowBy) throw std::bad_alloc();
        const int32_t grown = capacity_ + kGrowBy;
        // The new block is complete before the old one is let go.
        std::unique_ptr<nd::NdPoint[]> block(new nd::NdPoint[size_t(grown)]());
        std::copy(points_.get(), points_.get() + count_, block.get());
        points_ = std::move(block);
        capacity_ = grown;
    }
    points_[size_t(count_++)] = p;
}

void CPolymark::AddPoints(const std::vector<nd::NdPoint>& points) {
    for (const nd::NdPoint& p : points) AddPoint(p);
}
