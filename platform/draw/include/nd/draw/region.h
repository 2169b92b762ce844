// Pixel regions with the device context's conventions: a shape given by (left, top, right, bottom)
// covers the pixels from left to right - 1 and from top to bottom - 1. The factories return no region
// where the platform refuses one (too few points, coordinates or sizes beyond its limits); callers then
// fall back as their element says (usually to the plain rectangle).
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "nd/geom.h"

namespace nd::draw {

enum class FillMode { Alternate = 1, Winding = 2 };
enum class CombineMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

class Region {
public:
    static Region Empty();
    static std::optional<Region> Rect(int left, int top, int right, int bottom);
    static std::optional<Region> Ellipse(int left, int top, int right, int bottom);
    // Corner ellipse of width w and height h; either of them below 2 gives square corners.
    static std::optional<Region> RoundRect(int left, int top, int right, int bottom, int w, int h);
    // Fewer than two points is refused.
    static std::optional<Region> Polygon(std::span<const NdPoint> points, FillMode mode);
    // The combination of a and b (Copy takes a).
    static Region Combine(const Region& a, const Region& b, CombineMode mode);

    Region(const Region& other);
    Region& operator=(const Region& other);
    Region(Region&&) noexcept;
    Region& operator=(Region&&) noexcept;
    ~Region();

    bool Contains(int x, int y) const;
    bool IsEmpty() const;
    NdRect Bounds() const;  // all zeros when empty
    void Offset(int dx, int dy);
    friend bool operator==(const Region& a, const Region& b);

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit Region(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace nd::draw
