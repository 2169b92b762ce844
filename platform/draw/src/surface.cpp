/*
 * Wraps a QImage in 32-bit RGB as a bitmap and opens drawing contexts on it, on a new memory
 * image, or on a painter the caller already holds. Opened lists the painter holder as its first
 * base, so the holder and its PainterTarget are built before the context base receives that
 * target, and the context is destroyed first. MemoryDC puts its image ahead of both, so the image
 * exists before the painter opens on it and outlives that painter. UseFontMap points fontconfig at
 * a fonts.conf under the install directory.
 */
#include <cstdlib>
#include <filesystem>

#include <QPainter>

#include "nd/draw/qt_draw.h"
#include "qt_dc.h"
#include "qt_graphics.h"
#include "qt_internal.h"

namespace nd::draw {

struct Bitmap::Impl {
    QImage image;
};

Bitmap::Bitmap(int width, int height, ColorRef fill) : impl_(std::make_unique<Impl>()) {
    // Zero or negative sizes are raised to 1 so the image always has at least one pixel to fill
    // and read.
    impl_->image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    Fill(fill);
}
Bitmap::Bitmap(const Bitmap& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Bitmap& Bitmap::operator=(const Bitmap& o) {
    if (this != &o) *impl_ = *o.impl_;
    return *this;
}
Bitmap::Bitmap(Bitmap&&) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&&) noexcept = default;
Bitmap::~Bitmap() = default;

std::optional<Bitmap> Bitmap::Load(const std::string& path) {
    QImage img;
    if (!img.load(QString::fromStdString(path))) return std::nullopt;
    // The 1x1 image is only a placeholder; the loaded picture replaces it, converted to RGB32 so
    // that Pixel reads every file the same way.
    Bitmap b(1, 1);
    b.impl_->image = img.convertToFormat(QImage::Format_RGB32);
    return b;
}

bool Bitmap::SavePng(const std::string& path) const { return impl_->image.save(QString::fromStdString(path), "PNG"); }
int Bitmap::Width() const { return impl_->image.width(); }
int Bitmap::Height() const { return impl_->image.height(); }

ColorRef Bitmap::Pixel(int x, int y) const {
    // A coordinate outside the image gives 0xFFFFFFFF instead of reading past the data.
    if (!impl_->image.valid(x, y)) return 0xFFFFFFFF;
    return FromQRgb(impl_->image.pixel(x, y));
}

void Bitmap::Fill(ColorRef c) { impl_->image.fill(ToQColor(c)); }

QImage& ImageOf(Bitmap& bitmap) { return bitmap.impl().image; }
const QImage& ImageOf(const Bitmap& bitmap) { return bitmap.impl().image; }

namespace {

// A painter of its own on an image, opened before the context that draws through it.
struct OwnPainter {
    explicit OwnPainter(QImage& img) : painter(&img) { target.painter = &painter, target.image = &img; }
    QPainter painter;
    PainterTarget target;
};

struct BorrowedPainter {
    BorrowedPainter(QPainter& p, QImage* img) { target.painter = &p, target.image = img; }
    PainterTarget target;
};

// Base order is the construction order: Holder is built first, so Holder::target is ready when
// Base takes it, and Base is destroyed before the painter it draws through.
template <class Holder, class Base>
class Opened : public Holder, public Base {
public:
    template <class... A>
    explicit Opened(A&&... args) : Holder(std::forward<A>(args)...), Base(Holder::target) {}
};

// A memory context owns its bitmap.
struct MemoryImage {
    MemoryImage(int w, int h) : image(w, h, QImage::Format_RGB32) { image.fill(Qt::black); }
    QImage image;
};

// MemoryImage comes before Opened so its image is built before the painter opens on it and
// destroyed only after that painter.
class MemoryDC : public MemoryImage, public Opened<OwnPainter, QtDC> {
public:
    MemoryDC(int w, int h) : MemoryImage(w, h), Opened<OwnPainter, QtDC>(MemoryImage::image) {}
};

}  // namespace

std::unique_ptr<DC> QtDC::CreateCompatible(int w, int h) const {
    // The area is multiplied in double so a large width times height cannot overflow int; for
    // example, 10000 x 10000 is 1e8 pixels, which is over the 64 Mi limit and is refused.
    if (w <= 0 || h <= 0 || double(w) * h > 64.0 * 1024 * 1024) return nullptr;
    return std::make_unique<MemoryDC>(w, h);
}

std::unique_ptr<DC> OpenDC(Bitmap& bitmap) { return std::make_unique<Opened<OwnPainter, QtDC>>(ImageOf(bitmap)); }

std::unique_ptr<Graphics> OpenGraphics(Bitmap& bitmap) {
    return std::make_unique<Opened<OwnPainter, QtGraphics>>(ImageOf(bitmap));
}

std::unique_ptr<DC> OpenDC(QPainter& painter, QImage* image) {
    return std::make_unique<Opened<BorrowedPainter, QtDC>>(painter, image);
}

std::unique_ptr<Graphics> OpenGraphics(QPainter& painter, QImage* image) {
    return std::make_unique<Opened<BorrowedPainter, QtGraphics>>(painter, image);
}

bool UseFontMap(const std::string& installDir) {
    // A FONTCONFIG_FILE that is already set is left alone. The call returns true only when this
    // function sets the variable itself.
    if (std::getenv("FONTCONFIG_FILE")) return false;
    const std::filesystem::path file = std::filesystem::path(installDir) / "share" / "fonts.conf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    return ::setenv("FONTCONFIG_FILE", file.c_str(), 1) == 0;
}

}  // namespace nd::draw
