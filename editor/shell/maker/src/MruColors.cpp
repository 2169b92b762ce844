/*
 * Keeps the most-recently-used custom colours in memory, loads and saves them as Count, ColorN and
 * NameN keys of one INI section, and gives names to the standard colours. Colours are masked to 24
 * bits both when loaded and when added. AddCustomColor puts each new colour first and drops
 * whatever lies past kMaxMruColors.
 */
#include "nd/maker/MruColors.h"

#include <algorithm>
#include <map>

namespace nd::maker {

namespace {

// The names show the byte order: 0x0000FF is named 红色 (red) and 0xFF0000 蓝色 (blue), so the low
// byte holds red.
const std::map<int32_t, const char16_t*>& Names() {
    static const std::map<int32_t, const char16_t*> t = {
        {0x000000, u"黑色"}, {0x000080, u"深红色"}, {0x0000FF, u"红色"}, {0x008000, u"绿色"},
        {0x008080, u"土黄色"}, {0x0080FF, u"橙色"}, {0x00FF00, u"浅绿色"}, {0x00FFFF, u"黄色"},
        {0x800000, u"深蓝色"}, {0x800080, u"紫色"}, {0x808000, u"蓝绿色"}, {0x808080, u"灰色"},
        {0xC0C0C0, u"银色"}, {0xFF0000, u"蓝色"}, {0xFF00FF, u"紫红色"}, {0xFFFF00, u"浅蓝色"},
        {0xFFFFFF, u"白色"}};
    return t;
}

UString Numbered(const char16_t* key, int i) { return UString(key) + FromUtf8(std::to_string(i)); }

}  // namespace

std::vector<MruColor>& MRUColorItems() {
    static std::vector<MruColor> items;
    return items;
}

void LoadMRUColors(const IniFile& ini, UStringView section) {
    auto& items = MRUColorItems();
    items.clear();
    // The stored Count is capped at kMaxMruColorsRead; a zero or negative count loads nothing.
    const int count = std::min(ini.ReadInteger(section, u"Count", 0), kMaxMruColorsRead);
    for (int i = 1; i <= count; ++i)
        items.push_back({ini.ReadInteger(section, Numbered(u"Color", i), 0) & 0xFFFFFF,
                         ini.ReadString(section, Numbered(u"Name", i), u"No Name")});
}

bool SaveMRUColors(IniFile& ini, UStringView section) {
    const auto& items = MRUColorItems();
    const int n = std::min(int(items.size()), kMaxMruColors);
    // The section is erased first, so ColorN and NameN keys left over from a longer list do not
    // survive a shorter save.
    bool ok = ini.EraseSection(section);
    ok = ini.WriteInteger(section, u"Count", n) && ok;
    for (int i = 1; i <= n; ++i) {
        ok = ini.WriteInteger(section, Numbered(u"Color", i), items[size_t(i - 1)].Color) && ok;
        ok = ini.WriteString(section, Numbered(u"Name", i), items[size_t(i - 1)].Name) && ok;
    }
    return ok;
}

void AddCustomColor(int32_t color, const UString& name) {
    auto& items = MRUColorItems();
    // Duplicates are not checked, so adding the same colour twice leaves two entries.
    items.insert(items.begin(), {color & 0xFFFFFF, name});
    // Removes the single element at index kMaxMruColors, which is the oldest one when the list was
    // full before the insert.
    if (items.size() > size_t(kMaxMruColors)) items.erase(items.begin() + kMaxMruColors);
}

UString ColorName(int32_t color) {
    const auto it = Names().find(color);
    // A colour that is not in the table gets an empty name.
    return it == Names().end() ? UString() : UString(it->second);
}

const std::vector<int32_t>& BasicColors() {
    // Holds the same 17 values as the name table, in a different order, so ColorName returns a
    // name for each of them.
    static const std::vector<int32_t> t = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                           0xFF00FF, 0xFFFF00, 0x808080, 0xC0C0C0, 0x000080, 0x008000,
                                           0x800000, 0x008080, 0x800080, 0x808000, 0x0080FF};
    return t;
}

}  // namespace nd::maker
