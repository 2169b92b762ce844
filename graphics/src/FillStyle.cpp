#include "nd/FillStyle.h"

namespace nd {
namespace {

// Per value: right quarter turn, left quarter turn, mirror about a vertical line,
// mirror about a horizontal line.
constexpr int8_t kTurns[31][4] = {
    {0, 0, 0, 0},     {5, 6, 2, 1},     {6, 5, 1, 2},     {7, 7, 3, 3},     {8, 8, 4, 4},
    {2, 1, 5, 6},     {1, 2, 6, 5},     {3, 3, 7, 7},     {4, 4, 8, 8},     {9, 9, 9, 9},
    {10, 10, 10, 10}, {14, 13, 14, 13}, {13, 14, 13, 14}, {11, 12, 12, 11}, {12, 11, 11, 12},
    {17, 17, 17, 17}, {18, 18, 18, 18}, {15, 15, 15, 15}, {16, 16, 16, 16}, {21, 25, 21, 25},
    {22, 26, 22, 26}, {23, 19, 19, 23}, {24, 20, 20, 24}, {25, 21, 25, 21}, {26, 22, 26, 22},
    {19, 23, 23, 19}, {20, 24, 24, 20}, {27, 27, 27, 27}, {28, 28, 28, 28}, {29, 29, 29, 29},
    {30, 30, 30, 30},
};

}  // namespace

int32_t TurnFillStyle(int32_t style, FillTurn turn) {
    if (style < 0 || style > 30) return style;
    return kTurns[style][int(turn)];
}

}  // namespace nd
