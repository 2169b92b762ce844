// Children by name for nodes with many of them: an open-addressing table of
// (name hash, position + 1) in one block, no allocation per child, so that building it
// and looking names up stay linear in the number of children.
#pragma once

#include <algorithm>
#include <cstdint>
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
        size_t size = 16;
        while (size < size_t(count) + count / 2) size *= 2;
        slots_.assign(size, {0, 0});
        shadowed_.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const std::string_view name = nameOf(i);
            const uint32_t h = Hash(name);
            for (size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
                auto& slot = slots_[s];
                if (slot.second == 0) {
                    slot = {h, i + 1};
                    break;
                }
                if (slot.first == h && nameOf(slot.second - 1) == name) {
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

private:
    static uint32_t Hash(std::string_view s) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (const char c : s) h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    }

    std::vector<std::pair<uint32_t, uint32_t>> slots_;  // size a power of two; second 0 = empty
    std::vector<uint32_t> shadowed_;                    // ascending
};

}  // namespace nd
