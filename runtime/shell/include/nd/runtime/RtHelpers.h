// Small helpers of the runtime shell: number texts for display and the folder helpers of
// the history stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt {

constexpr size_t kMaxNumberText = 63;

// Zero-padded fixed point with `digits` integer digits and `decimals` decimals, or the
// exponent form with `decimals` decimals. Never longer than 63 characters: a value whose
// fixed-point form would be takes the exponent form.
UString FormatNumber(double value, int digits, int decimals, bool exponent);

// The precision chosen by magnitude, trailing zeros of a fixed-point result removed.
UString AutoFormatNumber(double value);

// Percentage of the folder's file system still free to an unprivileged writer; 0 when
// the folder cannot be asked.
int GetFolderFreeSpace(const std::string& folder);

// Creates every missing level of the path (the last one only when the path ends in a
// separator); false at the first level that cannot be made.
bool CreateFolderPath(const std::string& path);

// Records the folder of a history store ("alarm", "event" or "data") in RecPath.xml of
// the project folder, keeping the other stores' entries; a missing or unreadable file
// starts anew. False when the file cannot be written.
bool SaveRecPath(const std::string& projectDir, UStringView kind, UStringView folder);

// An export target of the record export: a name and its folder.
struct OemPath {
    UString name;
    UString folder;
};

// `out` becomes the folder of the first target named exactly `name`, else empty.
void GetOemPath(const std::vector<OemPath>& targets, UStringView name, UString& out);

// Added to key codes by the key input: 0x2000 while Shift is down, 0x4000 while Control is.
constexpr uint16_t kKeyShift = 0x2000;
constexpr uint16_t kKeyControl = 0x4000;
constexpr uint16_t ModifierKeys(bool shift, bool control) {
    return uint16_t((shift ? kKeyShift : 0) | (control ? kKeyControl : 0));
}

}  // namespace nd::rt
