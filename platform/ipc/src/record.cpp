/*
 * Packs a Delivery into a fixed-size record and unpacks such a record only when every check
 * passes. The record holds two magic bytes, a wire version, a request byte, then message, wParam
 * and lParam. EncodeRecord and DecodeRecord must keep the same field order and widths.
 */
#include "nd/ipc/record.h"

#include <algorithm>

#include "nd/bytes.h"

namespace nd::ipc {

namespace {
constexpr uint8_t kMagic0 = 'N';
constexpr uint8_t kMagic1 = 'd';
}  // namespace

std::array<uint8_t, kRecordSize> EncodeRecord(const Delivery& d) {
    ByteWriter w;
    w.U8(kMagic0);
    w.U8(kMagic1);
    w.U8(kWireVersion);
    w.U8(uint8_t(d.request));
    w.U32(d.record.message);
    w.U64(d.record.wParam);
    w.I64(d.record.lParam);
    std::array<uint8_t, kRecordSize> out{};
    std::copy_n(w.data().begin(), kRecordSize, out.begin());
    return out;
}

std::optional<Delivery> DecodeRecord(std::span<const uint8_t> bytes, size_t packetSize) {
    // packetSize is the packet's true length and bytes is what was read of it, so a longer packet
    // cut down to a record's size still fails.
    if (packetSize != kRecordSize || bytes.size() != kRecordSize) return std::nullopt;
    ByteReader r(bytes);
    if (r.U8() != kMagic0 || r.U8() != kMagic1 || r.U8() != kWireVersion) return std::nullopt;
    const uint8_t request = r.U8();
    Delivery d;
    d.record.message = r.U32();
    d.record.wParam = r.U64();
    d.record.lParam = r.I64();
    if (request == uint8_t(Request::Post)) {
        d.request = Request::Post;
    } else if (request == uint8_t(Request::Raise)) {
        // A raise carries nothing; anything else in it means the packet is not ours.
        if (d.record != Record{}) return std::nullopt;
        d.request = Request::Raise;
    } else {
        return std::nullopt;
    }
    return d;
}

}  // namespace nd::ipc
