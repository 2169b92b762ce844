// The compiled form of an expression as the runtime evaluates it. The editor only
// copies and frees lists, so only their layout matters here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "nd/ustring.h"

struct NdToken {
    enum : int16_t { kEnd = 1, kShort = 2, kPair = 3, kValue = 4, kText = 5, kShort2 = 6, kPair2 = 7 };
    int16_t type = kEnd;
    int16_t subCode = 0;
    std::array<int16_t, 2> shorts{};      // types 2 and 6: [0]; types 3 and 7: both
    std::array<uint8_t, 8> value{};       // type 4, taken as it stands
    nd::UString text;                     // type 5
};

class NdTokenList {
public:
    // The items up to and including the first end item; an end item is added when missing.
    explicit NdTokenList(std::vector<NdToken> items = {});
    // Copies the items before the end, each operand by its type, then an end item.
    NdTokenList DeepCopy() const;
    const std::vector<NdToken>& Items() const { return items_; }
    // Items before the end item.
    size_t Count() const { return items_.size() - 1; }

private:
    std::vector<NdToken> items_;
};
