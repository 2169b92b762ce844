/*
 * Loads a project's bitmap library: an index of fixed-size records, a data file holding the
 * encoded raster images, and, when any record is of kind 5, one vector group per such record read
 * from a separate container. Load resets all state and must run before any lookup. FindBitmap maps
 * an id to its record. GetBitmap decodes raster records on demand into the slots of cache_,
 * reusing the least-used slot when none is free. DrawBitmap scales a clone of a vector record's
 * group, or stretches a raster image, optionally leaving out one transparent colour.
 */
#include "nd/rtpictures/BitmapMgr.h"

#include <cstring>

#include "nd/ScrambledDataFile.h"
#include "nd/draw/image_decode.h"
#include "nd/files.h"
#include "nd/numtext.h"

namespace nd::rt {

namespace {
// memcpy reads the four bytes without needing aligned records; the value is in the host's byte
// order.
int32_t I32At(const uint8_t* p, size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
}  // namespace

// An absent index counts as an empty library and returns true. An unreadable or malformed index,
// or a damaged vector container, returns false. A record with a bad size or offset is only skipped
// with a warning.
bool CBitmapMgr::Load(const std::string& projectDir) {
    items_.clear();
    for (Slot& s : cache_) s = Slot{};
    if (lib_.is_open()) lib_.close();
    const auto indexPath = ResolveExisting(projectDir + "BmpIndex.dat");
    if (!indexPath) return true;
    std::vector<uint8_t> index;
    if (!ReadWholeFile(*indexPath, index)) return false;
    // memcmp covers 8 bytes of a 7-character literal, so the terminating NUL is part of the
    // signature.
    if (index.size() < kHeaderSize || std::memcmp(index.data(), "BMIDX10", 8) != 0) return false;
    const uint32_t count = uint32_t(I32At(index.data(), 12));
    // The file must be exactly header plus records, e.g. 3 records need 3 * kRecordSize +
    // kHeaderSize bytes; the count cap and the 64-bit product keep this from overflowing.
    if (count > 65535 || index.size() != uint64_t(count) * kRecordSize + kHeaderSize) return false;
    nextId_ = I32At(index.data(), 8);

    const auto libPath = ResolveExisting(projectDir + "BmpLib.dat");
    uint64_t libSize = 0;
    if (libPath) {
        // Opening at the end gives the size. With no data file libSize stays 0, so every raster
        // record that has bytes fails the range check below.
        std::ifstream probe(*libPath, std::ios::binary | std::ios::ate);
        if (probe) libSize = uint64_t(probe.tellg());
    }
    bool anyVector = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = index.data() + kHeaderSize + size_t(i) * kRecordSize;
        CBitmapItem it;
        it.kind = I32At(r, 40), it.id = I32At(r, 44), it.width = I32At(r, 52), it.height = I32At(r, 56);
        it.flags = I32At(r, 60), it.transparent = I32At(r, 64);
        it.length = uint32_t(I32At(r, 68)), it.offset = uint32_t(I32At(r, 72));
        // The index is not trusted: no read past BmpLib.dat, no bitmap beyond the coordinate range.
        if (it.width <= 0 || it.height <= 0 || it.width > kMaxPixels || it.height > kMaxPixels ||
            (it.kind != 5 && uint64_t(it.offset) + it.length > libSize)) {
            Warn(CrtFormat(u"BmpIndex.dat: 图片%d的记录超出范围，已忽略", it.id));
            continue;
        }
        // Kind 5 records have no bytes in BmpLib.dat, which is why the offset check above leaves
        // them out.
        anyVector |= it.kind == 5;
        items_.push_back(std::move(it));
    }
    bool ok = true;
    if (anyVector) {
        const auto impPath = ResolveExisting(projectDir + "IMPLib.dat");
        // An unresolved path is still passed on, so a missing container fails the state check and
        // takes the exception path.
        EncFileLoad imp(FromUtf8(impPath ? *impPath : projectDir + "IMPLib.dat"));
        try {
            if (imp.GetState() != EncFileLoad::Ok) throw CArchiveException(CArchiveException::generic, "container");
            RtReadContext ctx;
            ScopedReadContext scope(ctx);
            CArchive ar(imp.Payload());
            ar.SetClassTable(RtClassTable());
            int32_t skipped;
            // The leading int32 of the payload is read only to move past it.
            ar >> skipped;
            // One group is read for each kind 5 record that was kept, in index order.
            for (CBitmapItem& it : items_) {
                if (it.kind != 5) continue;
                auto u = std::make_shared<CNdUnion>();
                u->Serialize(ar);
                it.vector = std::move(u);
            }
        } catch (const CArchiveException&) {
            // The vector pictures are lost; the raster images still draw.
            Warn(u"IMPLib.dat 已损坏，矢量图库图片不显示");
            for (CBitmapItem& it : items_)
                if (it.kind == 5) it.vector.reset();
            ok = false;
        }
    }
    // The data stream is opened last and stays open for GetBitmap's later reads.
    if (libPath) lib_.open(*libPath, std::ios::binary);
    return ok;
}

const CBitmapItem* CBitmapMgr::FindBitmap(int32_t id) const {
    if (id == -1) return nullptr;
    // Fast path for ids that equal their position, e.g. id 7 at position 7; once a record has been
    // skipped the positions shift and the linear scan finds it.
    if (id >= 0 && size_t(id) < items_.size() && items_[size_t(id)].id == id) return &items_[size_t(id)];
    for (const CBitmapItem& it : items_)
        if (it.id == id) return &it;
    return nullptr;
}

// Also true for a slot that holds a failed decode.
bool CBitmapMgr::Cached(int32_t id) const {
    for (const Slot& s : cache_)
        if (s.id == id && id != -1) return true;
    return false;
}

// The returned pointer points into a cache slot, so it stays valid only until that slot is reused
// by a later miss or by Load.
const draw::Bitmap* CBitmapMgr::GetBitmap(int32_t id) {
    for (Slot& s : cache_)
        if (s.id == id && id != -1) {
            ++s.uses;
            return s.bitmap ? &*s.bitmap : nullptr;
        }
    const CBitmapItem* it = FindBitmap(id);
    if (!it || it->kind == 5) return nullptr;
    std::optional<draw::Bitmap> bmp;
    if (lib_.is_open()) {
        std::vector<uint8_t> bytes(it->length);
        // clear() drops eof or fail flags left by an earlier read; otherwise the seek and read
        // would fail.
        lib_.clear();
        lib_.seekg(std::streamoff(it->offset));
        if (lib_.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
            // Counts every complete read, whether or not it decodes.
            ++decoded_;
            if (auto img = draw::DecodeImage(bytes)) {
                // The entry's size, the image copied in at (0, 0).
                bmp.emplace(it->width, it->height);
                auto dc = draw::OpenDC(*bmp);
                auto src = draw::OpenDC(*img);
                dc->BitBlt(0, 0, it->width, it->height, *src, 0, 0, draw::SRCCOPY);
            }
        }
    }
    // A failed decode is cached too, so the id is not tried again while it stays.
    Slot* slot = nullptr;
    // A slot with id -1 is free. Otherwise the slot with the fewest uses is replaced, the earliest
    // on ties; e.g. uses {4, 1, 2} replaces the second.
    for (Slot& s : cache_)
        if (s.id == -1) {
            slot = &s;
            break;
        }
    if (!slot) {
        slot = &cache_[0];
        for (Slot& s : cache_)
            if (s.uses < slot->uses) slot = &s;
    }
    *slot = Slot{id, 1, std::move(bmp)};
    return slot->bitmap ? &*slot->bitmap : nullptr;
}

// width and height give the target size; for a vector record the last pixel is left + width - 1,
// e.g. left 10, width 20 scales onto 10..29.
void CBitmapMgr::DrawBitmap(draw::DC& dc, int32_t id, int left, int top, int width, int height) {
    const CBitmapItem* it = FindBitmap(id);
    if (!it) return;
    if (it->kind == 5) {
        if (!it->vector) return;
        std::unique_ptr<CNdControl> copy(it->vector->Clone());
        copy->ScaleRect(it->vector->GetNormRectOf(), {left, top, left + width - 1, top + height - 1});
        copy->Draw(dc);
        return;
    }
    const int iw = it->width, ih = it->height;
    const draw::Bitmap* bmp = GetBitmap(id);
    if (!bmp || width <= 0 || height <= 0) return;
    draw::Bitmap source = *bmp;
    auto src = draw::OpenDC(source);
    const int oldMode = dc.SetStretchBltMode(draw::HALFTONE);
    // Bit 1 of flags selects transparent drawing with the colour key in `transparent`.
    if (!(it->flags & 1)) {
        dc.StretchBlt(left, top, width, height, *src, 0, 0, iw, ih, draw::SRCCOPY);
    } else {
        // Stretched first, then copied without the pixels of the transparent colour.
        draw::Bitmap scaled(width, height);
        {
            auto sdc = draw::OpenDC(scaled);
            sdc->SetStretchBltMode(draw::COLORONCOLOR);
            sdc->StretchBlt(0, 0, width, height, *src, 0, 0, iw, ih, draw::SRCCOPY);
        }
        // Both key and pixels are masked to 24 bits, so the top byte never affects the match.
        const draw::ColorRef key = draw::ColorRef(it->transparent) & 0xFFFFFF;
        // One SetPixel call per target pixel, width * height calls in all.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const draw::ColorRef c = scaled.Pixel(x, y) & 0xFFFFFF;
                if (c != key) dc.SetPixel(left + x, top + y, c);
            }
    }
    // The stretch mode is restored on both branches, even though the transparent branch does its
    // stretching on its own context.
    dc.SetStretchBltMode(oldMode);
}

}  // namespace nd::rt
