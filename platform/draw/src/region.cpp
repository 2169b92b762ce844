// Regions as bands of spans, in plain geometry: the graphic model builds hit regions without a
// drawing back end, and the back end turns a region into its own clip.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "region_impl.h"

namespace nd::draw {
namespace {

using Span = Region::Impl::Span;

// Device coordinates are limited to 28 bits, and the shapes are built row by row, so their
// height is bounded to keep a corrupt rectangle from exhausting memory.
constexpr int kMaxCoord = 1 << 27;
constexpr int kMaxRows = 1 << 16;
constexpr size_t kMaxPoints = 1u << 20;

bool InRange(int v) { return v >= -kMaxCoord && v <= kMaxCoord; }

void Order(int& a, int& b) {
    if (a > b) std::swap(a, b);
}

// One span per row: the pixels whose centres lie inside the rounded rectangle with corner
// ellipse w x h (w = right - left and h = bottom - top give the ellipse).
void RoundedRows(Region::Impl& out, int l, int t, int r, int b, double w, double h) {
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
        if (x1 > x0) out.Append(y, y + 1, {{x0, x1}});
    }
}

// Combines two sorted span lists: a point is inside when `keep(inA, inB)` holds.
template <class Keep>
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep) {
    std::vector<int> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) xs.insert(xs.end(), {s.first, s.second});
    for (const Span& s : b) xs.insert(xs.end(), {s.first, s.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x = xs[i];
        while (ia < a.size() && a[ia].second <= x) ++ia;
        while (ib < b.size() && b[ib].second <= x) ++ib;
        const bool inA = ia < a.size() && a[ia].first <= x;
        const bool inB = ib < b.size() && b[ib].first <= x;
        if (!keep(inA, inB)) continue;
        if (!out.empty() && out.back().second == x) out.back().second = xs[i + 1];
        else out.emplace_back(x, xs[i + 1]);
    }
    return out;
}

bool Keep(CombineMode mode, bool a, bool b) {
    switch (mode) {
        case CombineMode::And: return a && b;
        case CombineMode::Or: return a || b;
        case CombineMode::Xor: return a != b;
        case CombineMode::Diff: return a && !b;
        case CombineMode::Copy: return a;
    }
    return false;
}

}  // namespace

void Region::Impl::Append(int y0, int y1, std::vector<Span> spans) {
    if (spans.empty() || y1 <= y0) return;
    if (!bands.empty() && bands.back().y1 == y0 && bands.back().spans == spans) {
        bands.back().y1 = y1;
        return;
    }
    bands.push_back({y0, y1, std::move(spans)});
}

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
    if (r > l) impl->Append(t, b, {{l, r}});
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
    RoundedRows(*impl, l, t, r, b, w, h);
    return Region(std::move(impl));
}

// A row y holds the points (x, y) with integer x inside the polygon, an edge counting from its
// upper end (included) to its lower end (excluded) and a span from its left crossing (included)
// to its right crossing (excluded): adjoining polygons share no pixel.
std::optional<Region> Region::Polygon(std::span<const NdPoint> points, FillMode mode) {
    if (points.size() < 2 || points.size() > kMaxPoints) return std::nullopt;
    int top = points[0].y, bottom = points[0].y;
    for (const NdPoint& p : points) {
        if (!InRange(p.x) || !InRange(p.y)) return std::nullopt;
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (bottom - top > kMaxRows) return std::nullopt;

    struct Edge {
        int y0, y1;  // y0 < y1
        int x0, x1;  // x at y0 and at y1
        int dir;     // +1 downwards, -1 upwards
    };
    std::vector<Edge> edges;
    edges.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        NdPoint a = points[i], b = points[(i + 1) % points.size()];
        if (a.y == b.y) continue;
        int dir = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        edges.push_back({a.y, b.y, a.x, b.x, dir});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    auto impl = std::make_unique<Impl>();
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
        crossings.clear();
        // Product before quotient: a crossing on a whole pixel comes out exact.
        for (const Edge* e : active)
            crossings.emplace_back(e->x0 + double(y - e->y0) * (e->x1 - e->x0) / double(e->y1 - e->y0), e->dir);
        std::sort(crossings.begin(), crossings.end());
        std::vector<Span> spans;
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += mode == FillMode::Winding ? crossings[i].second : 1;
            const bool inside = mode == FillMode::Winding ? winding != 0 : (winding & 1) != 0;
            if (!inside) continue;
            const int x0 = int(std::ceil(crossings[i].first));
            const int x1 = int(std::ceil(crossings[i + 1].first));
            if (x1 <= x0) continue;
            if (!spans.empty() && spans.back().second >= x0) spans.back().second = std::max(spans.back().second, x1);
            else spans.emplace_back(x0, x1);
        }
        impl->Append(y, y + 1, std::move(spans));
    }
    return Region(std::move(impl));
}

Region Region::Combine(const Region& a, const Region& b, CombineMode mode) {
    if (mode == CombineMode::Copy) return a;
    const auto& A = a.impl_->bands;
    const auto& B = b.impl_->bands;
    std::vector<int> ys;
    ys.reserve(2 * (A.size() + B.size()));
    for (const auto& band : A) ys.insert(ys.end(), {band.y0, band.y1});
    for (const auto& band : B) ys.insert(ys.end(), {band.y0, band.y1});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    auto impl = std::make_unique<Impl>();
    static const std::vector<Span> kNone;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y = ys[i];
        while (ia < A.size() && A[ia].y1 <= y) ++ia;
        while (ib < B.size() && B[ib].y1 <= y) ++ib;
        const auto& sa = ia < A.size() && A[ia].y0 <= y ? A[ia].spans : kNone;
        const auto& sb = ib < B.size() && B[ib].y0 <= y ? B[ib].spans : kNone;
        impl->Append(y, ys[i + 1], CombineSpans(sa, sb, [mode](bool x, bool z) { return Keep(mode, x, z); }));
    }
    return Region(std::move(impl));
}

bool Region::Contains(int x, int y) const {
    const auto& bands = impl_->bands;
    auto band = std::upper_bound(bands.begin(), bands.end(), y, [](int v, const Impl::Band& b) { return v < b.y1; });
    if (band == bands.end() || band->y0 > y) return false;
    auto span = std::upper_bound(band->spans.begin(), band->spans.end(), x,
                                 [](int v, const Span& s) { return v < s.second; });
    return span != band->spans.end() && span->first <= x;
}

bool Region::IsEmpty() const { return impl_->bands.empty(); }

NdRect Region::Bounds() const {
    const auto& bands = impl_->bands;
    if (bands.empty()) return {};
    NdRect r{bands.front().spans.front().first, bands.front().y0, bands.front().spans.back().second, bands.back().y1};
    for (const auto& band : bands) {
        r.left = std::min(r.left, band.spans.front().first);
        r.right = std::max(r.right, band.spans.back().second);
    }
    return r;
}

void Region::Offset(int dx, int dy) {
    for (auto& band : impl_->bands) {
        band.y0 += dy;
        band.y1 += dy;
        for (Span& s : band.spans) {
            s.first += dx;
            s.second += dx;
        }
    }
}

bool operator==(const Region& a, const Region& b) { return a.impl_->bands == b.impl_->bands; }

}  // namespace nd::draw
