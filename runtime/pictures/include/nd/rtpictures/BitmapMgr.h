// The runtime's picture library: BmpIndex.dat's entries, the encoded images of
// BmpLib.dat decoded on first use into a cache of 20, and the vector pictures of
// IMPLib.dat, drawn stretched into a rectangle.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/draw/surface.h"
#include "nd/rtpictures/RtPicture.h"

namespace nd::rt {

struct CBitmapItem {
    int32_t kind = 0;  // 5: a vector picture, else an encoded image
    int32_t id = -1;
    int32_t width = 0, height = 0;
    int32_t flags = 0;  // bit 0: the transparent colour is left out
    int32_t transparent = 0;
    uint32_t length = 0, offset = 0;
    std::shared_ptr<CNdUnion> vector;  // kind 5
};

class CBitmapMgr {
public:
    static constexpr size_t kRecordSize = 76, kHeaderSize = 16, kCacheSlots = 20;
    static constexpr int32_t kMaxPixels = 32767;

    // Reads the library of `projectDir` (ending in a separator); true also without one.
    bool Load(const std::string& projectDir);
    void SetWarning(std::function<void(const UString&)> w) { warning_ = std::move(w); }

    const CBitmapItem* FindBitmap(int32_t id) const;
    // The decoded image of an image entry, or none.
    const draw::Bitmap* GetBitmap(int32_t id);
    void DrawBitmap(draw::DC& dc, int32_t id, int left, int top, int width, int height);

    size_t Count() const { return items_.size(); }
    size_t Decoded() const { return decoded_; }  // images decoded so far
    bool Cached(int32_t id) const;

private:
    void Warn(const UString& t) const {
        if (warning_) warning_(t);
    }
    struct Slot {
        int32_t id = -1;
        int uses = 0;
        std::optional<draw::Bitmap> bitmap;
    };
    std::vector<CBitmapItem> items_;
    int32_t nextId_ = 0;
    std::ifstream lib_;
    std::array<Slot, kCacheSlots> cache_;
    size_t decoded_ = 0;
    std::function<void(const UString&)> warning_;
};

}  // namespace nd::rt
