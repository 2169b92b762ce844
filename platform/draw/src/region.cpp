#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QPolygon>
#include <QRect>

#include "region_impl.h"

namespace nd::draw {
namespace {

// Device coordinates are limited to 28 bits, and the elliptic shapes are built row by row, so
// their height is bounded to keep a corrupt rectangle from exhausting memory.
constexpr int kMaxCoord = 1 << 27;
constexpr int kMaxRows = 1 << 16;
constexpr size_t kMaxPoints = 1u << 20;

bool InRange(int v) { return v >= -kMaxCoord && v <= kMaxCoord; }

void Order(int& a, int& b) {
    if (a > b) std::swap(a, b);
}

// One span per row: the pixels whose centres lie inside the rounded rectangle with corner
// ellipse w x h (w = right - left and h = bottom - top give the ellipse).
QRegion RoundedRows(int l, int t, int r, int b, double w, double h) {
    std::vector<QRect> rows;
    rows.reserve(size_t(b - t));
    const double a = w / 2, bb = h / 2;
    for (int y = t; y < b; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (yc < t + bb) dy = (t + bb - yc) / bb;
        else if (yc > b - bb) dy = (yc - (b - bb)) / bb;
        if (dy > 1) continue;
        const double half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
        const double inset = a - half;  // how far the corner curve lies inside each side
        const int x0 = int(std::ceil(l + inset - 0.5));
        const int x1 = int(std::floor(r - inset - 0.5)) + 1;
        if (x1 > x0) rows.emplace_back(x0, y, x1 - x0, 1);
    }
    QRegion rgn;
    rgn.setRects(rows.data(), int(rows.size()));
    return rgn;
}

}  // namespace

Region::Region(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Region::Region(const Region& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Region& Region::operator=(const Region& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}
Region::Region(Region&&) noexcept = default;
Region& Region::operator=(Region&&) noexcept = default;
Region::~Region() = default;

Region Region::Empty() { return Region(std::make_unique<Impl>()); }

std::optional<Region> Region::Rect(int l, int t, int r, int b) {
    if (!InRange(l) || !InRange(t) || !InRange(r) || !InRange(b)) return std::nullopt;
    Order(l, r);
    Order(t, b);
    auto impl = std::make_unique<Impl>();
    if (r > l && b > t) impl->rgn = QRegion(l, t, r - l, b - t);
    return Region(std::move(impl));
}

std::optional<Region> Region::Ellipse(int l, int t, int r, int b) {
    return RoundRect(l, t, r, b, std::abs(r - l), std::abs(b - t));
}

std::optional<Region> Region::RoundRect(int l, int t, int r, int b, int w, int h) {
    if (!InRange(l) || !InRange(t) || !InRange(r) || !InRange(b)) return std::nullopt;
    Order(l, r);
    Order(t, b);
    w = std::min(std::abs(w), r - l);
    h = std::min(std::abs(h), b - t);
    if (w < 2 || h < 2) return Rect(l, t, r, b);
    if (b - t > kMaxRows) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    impl->rgn = RoundedRows(l, t, r, b, w, h);
    return Region(std::move(impl));
}

std::optional<Region> Region::Polygon(std::span<const NdPoint> points, FillMode mode) {
    if (points.size() < 2 || points.size() > kMaxPoints) return std::nullopt;
    QPolygon poly;
    poly.reserve(qsizetype(points.size()));
    for (const NdPoint& p : points) {
        if (!InRange(p.x) || !InRange(p.y)) return std::nullopt;
        poly.append(QPoint(p.x, p.y));
    }
    auto impl = std::make_unique<Impl>();
    impl->rgn = QRegion(poly, mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    return Region(std::move(impl));
}

Region Region::Combine(const Region& a, const Region& b, CombineMode mode) {
    auto impl = std::make_unique<Impl>();
    const QRegion& x = a.impl_->rgn;
    const QRegion& y = b.impl_->rgn;
    switch (mode) {
        case CombineMode::And: impl->rgn = x.intersected(y); break;
        case CombineMode::Or: impl->rgn = x.united(y); break;
        case CombineMode::Xor: impl->rgn = x.xored(y); break;
        case CombineMode::Diff: impl->rgn = x.subtracted(y); break;
        case CombineMode::Copy: impl->rgn = x; break;
    }
    return Region(std::move(impl));
}

bool Region::Contains(int x, int y) const { return impl_->rgn.contains(QPoint(x, y)); }
bool Region::IsEmpty() const { return impl_->rgn.isEmpty(); }

NdRect Region::Bounds() const {
    if (impl_->rgn.isEmpty()) return {};
    const QRect r = impl_->rgn.boundingRect();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void Region::Offset(int dx, int dy) { impl_->rgn.translate(dx, dy); }

bool operator==(const Region& a, const Region& b) { return a.impl_->rgn == b.impl_->rgn; }

}  // namespace nd::draw
