// The numeric checks of the editor's edit boxes, on plain text so that they can be
// tested and used without widgets. Number kinds: 0 signed real with exponent, 1
// unsigned real with exponent, 2 signed real, 3 unsigned real, 4 signed integer, 5
// unsigned integer.
#pragma once

#include <cstddef>

#include "nd/numtext.h"
#include "nd/ustring.h"

namespace nd::ui {

enum NumKind : int {
    kNumSignedRealExp = 0,
    kNumRealExp = 1,
    kNumSignedReal = 2,
    kNumReal = 3,
    kNumSignedInt = 4,
    kNumInt = 5,
};

// The key filter: `key` is the typed character, `text` the box's text, `caret` the
// insertion place and `selLength` the length of the selection. True when the character
// may go in; otherwise `key` becomes 0 and the answer is false.
bool CheckNumChar(int kind, UStringView text, size_t caret, size_t selLength, char16_t& key);

// The exit check: corrects `text` in place. True when the text was acceptable as it
// stood, false when it was replaced.
bool CheckNumText(int kind, UString& text, double def, double min, double max, int decimals);

// Integer kinds round half away from zero; the others use the general real format.
UString FormatNumByKind(int kind, double value);

// 0 when a and b are equal within a relative tolerance of about 7e-5 (at magnitude 1
// that is the editor's old rule, a difference squared below 5e-9; an absolute rule would
// take every pair of small values for equal), else 1 when a > b, else -1.
int CompareFloat(double a, double b);

// The value rounded to at most `decimals` places, half away from zero on its shortest
// decimal form, without trailing zeros ("0.##" with `decimals` "#").
UString FormatDecimals(double value, int decimals);

using nd::FloatToText;

}  // namespace nd::ui
