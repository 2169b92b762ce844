// The INI reader on arbitrary bytes, then a round trip through its own text form.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nd/codepage.h"
#include "nd/ini.h"

extern "C" int nd_fuzz_ini(const uint8_t* data, size_t size) {
    nd::IniFile ini("/nonexistent/nd_fuzz.ini");
    ini.LoadFromText(nd::DecodeText(std::span<const uint8_t>(data, size)));
    for (const nd::UString& s : ini.ReadSections())
        for (const nd::UString& k : ini.ReadSection(s)) (void)ini.ReadInteger(s, k, 0);
    nd::IniFile again("/nonexistent/nd_fuzz.ini");
    again.LoadFromText(ini.ToText());
    if (again.ReadSections().size() != ini.ReadSections().size()) __builtin_trap();
    return 0;
}
