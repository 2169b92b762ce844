// Children by name for nodes with many of them: an open-addressing table of
// (name hash, position + 1) in one block, no allocation per child, so that building it
// and looking names up stay linear in the number of children.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace nd {

class FirstOfName {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // nameOf(i) gives the bytes of the i-th child's name.
    template <class NameOf>
    void Build(uint32_t count, NameOf nameOf) {
        Build(count, nameOf, [&](uint32_t i) { return Hash(nameOf(i)); });
    }

    // As above with the hashes known already (hashOf(i) == Hash(nameOf(i))).
    template <class NameOf, class HashOf>
    void Build(uint32_t count, NameOf nameOf, HashOf hashOf) {
        size_t size = 16;
        while (size < size_t(count) + count / 2) size *= 2;
        slots_.assign(size, {0, 0});
        shadowed_.clear();
        // The hashes first, in one pass over the names; the table is then filled with its
        // slots fetched some children ahead, so a table larger than the caches costs its
        // misses side by side rather than one after another.
        std::vector<uint32_t> hashes(count);
        for (uint32_t i = 0; i < count; ++i) hashes[i] = hashOf(i);
        constexpr uint32_t kAhead = 16;
        for (uint32_t i = 0; i < count; ++i) {
            if (i + kAhead < count) __builtin_prefetch(&slots_[hashes[i + kAhead] & (size - 1)], 1);
            const uint32_t h = hashes[i];
            for (size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
                auto& slot = slots_[s];
                if (slot.second == 0) {
                    slot = {h, i + 1};
                    break;
                }
                if (slot.first == h && nameOf(slot.second - 1) == nameOf(i)) {
                    shadowed_.push_back(i);  // the first of a name is the one found
                    break;
                }
            }
        }
    }

    // The position of the first child of that name, kNone when none.
    template <class NameOf>
    uint32_t Find(std::string_view name, NameOf nameOf) const {
        const uint32_t h = Hash(name);
        const size_t mask = slots_.size() - 1;
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const auto& slot = slots_[s];
            if (slot.second == 0) return kNone;
            if (slot.first == h && nameOf(slot.second - 1) == name) return slot.second - 1;
        }
    }

    // True when an earlier child has the same name as the one at pos.
    bool Shadowed(uint32_t pos) const { return std::binary_search(shadowed_.begin(), shadowed_.end(), pos); }

    // Eight bytes a step: names are short and a byte-wise hash was most of the cost of
    // building a large table.
    static uint32_t Hash(std::string_view s) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        const char* p = s.data();
        size_t n = s.size();
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        }
        h ^= h >> 32;
        return uint32_t(h);
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>> slots_;  // size a power of two; second 0 = empty
    std::vector<uint32_t> shadowed_;                    // ascending
};

}  // namespace nd
