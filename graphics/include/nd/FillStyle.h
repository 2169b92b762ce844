// Gradient fill styles: 0 none, 2k - 1 kind k, 2k kind k reversed. Project files keep 0 to 8.
#pragma once

#include <cstdint>

namespace nd {

inline constexpr int32_t kMaxStoredFillStyle = 8;

enum class FillTurn { Right, Left, MirrorX, MirrorY };

// The style after the element is turned or mirrored; values outside 0 to 30 stay as they are.
int32_t TurnFillStyle(int32_t style, FillTurn turn);

// What a project file keeps of a style: 0 to 8, anything else as 0.
inline int32_t StoredFillStyle(int32_t style) {
    return style >= 0 && style <= kMaxStoredFillStyle ? style : 0;
}

}  // namespace nd
