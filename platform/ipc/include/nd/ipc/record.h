// The record that one program posts to another program's window: {message, wParam,
// lParam}, or the request to raise the receiver's window. One record is one packet on
// the channel, 24 bytes, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace nd::ipc {

enum class Request : uint8_t {
    Post = 1,   // a window message for the receiver's UI loop
    Raise = 2,  // bring the receiver's window to the front (a second start of the program)
};

struct Record {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool operator==(const Record&) const = default;
};

struct Delivery {
    Request request = Request::Post;
    Record record;
    bool operator==(const Delivery&) const = default;
};

// The packet as it travels. Written and read field by field, so the struct only fixes
// the layout; it is never copied to or from the wire as a whole.
struct WireRecord {
    uint8_t magic[2];  // "Nd"
    uint8_t version;   // kWireVersion
    uint8_t request;   // Request
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;    // two's complement
};
static_assert(sizeof(WireRecord) == 24, "the channel's record has no padding");
static_assert(offsetof(WireRecord, message) == 4 && offsetof(WireRecord, wParam) == 8 &&
              offsetof(WireRecord, lParam) == 16);

inline constexpr size_t kRecordSize = sizeof(WireRecord);
inline constexpr uint8_t kWireVersion = 1;

std::array<uint8_t, kRecordSize> EncodeRecord(const Delivery& d);

// A received packet: nothing unless it is exactly one well-formed record. `packetSize` is
// the size the sender sent, which is larger than `bytes` when the packet was cut to fit
// the receiver's buffer.
std::optional<Delivery> DecodeRecord(std::span<const uint8_t> bytes, size_t packetSize);

}  // namespace nd::ipc
