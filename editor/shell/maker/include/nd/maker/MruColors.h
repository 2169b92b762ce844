// The recently used colours every colour box of the editor shares, kept between runs in
// the settings file, and the names of the common colours (values 0x00BBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "nd/ini.h"
#include "nd/ustring.h"

namespace nd::maker {

inline constexpr int kMaxMruColors = 10;      // a box shows and the file keeps at most this many
inline constexpr int kMaxMruColorsRead = 255;

struct MruColor {
    int32_t Color;
    UString Name;
};

std::vector<MruColor>& MRUColorItems();

// Fills the shared list from the section: Count (at most 255), then Color<i> (high byte
// cleared) and Name<i> (default "No Name") for i = 1 … Count.
void LoadMRUColors(const IniFile& ini, UStringView section);
// Replaces the section by the first ten colours; false when the file refused a key.
bool SaveMRUColors(IniFile& ini, UStringView section);
// A colour chosen by the user goes to the head of the list; the eleventh one drops out.
void AddCustomColor(int32_t color, const UString& name);

// The Chinese name of a common colour; empty for any other value.
UString ColorName(int32_t color);
// The common colours, in the order the boxes list them.
const std::vector<int32_t>& BasicColors();

}  // namespace nd::maker
