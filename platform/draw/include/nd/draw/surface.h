// Drawing targets for code that does not see Qt: a bitmap of 32-bit pixels, and the device context
// or graphics surface that paints on it. A bitmap takes one open context or surface at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nd/draw/dc.h"
#include "nd/draw/graphics.h"

namespace nd::draw {

class Bitmap {
public:
    Bitmap(int width, int height, ColorRef fill = 0);  // sizes below 1 count as 1
    Bitmap(const Bitmap&);
    Bitmap& operator=(const Bitmap&);
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;
    ~Bitmap();

    static std::optional<Bitmap> Load(const std::string& path);
    bool SavePng(const std::string& path) const;

    int Width() const;
    int Height() const;
    ColorRef Pixel(int x, int y) const;  // 0xFFFFFFFF outside
    void Fill(ColorRef c);

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<DC> OpenDC(Bitmap& bitmap);
std::unique_ptr<Graphics> OpenGraphics(Bitmap& bitmap);

// Points fontconfig at the font map shipped in <installDir>/share/fonts.conf. Call it before the
// application object is created; returns false when the file is missing or a map is already set.
bool UseFontMap(const std::string& installDir);

// The family the platform draws a logical font with, after the font map.
UString FontFamilyFor(const LogFont& font);

}  // namespace nd::draw
