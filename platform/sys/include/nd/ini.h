// A settings file with the semantics of the Windows profile functions: sections and
// keys are case-insensitive, the first match wins, the order of the file is kept, a
// missing file reads as empty. Reading accepts UTF-16 (BOM), UTF-8 (BOM) and ANSI;
// writing is UTF-16LE with a BOM. Every write reaches the disk before it returns, so
// nothing is lost when a program ends abruptly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd {

class IniFile {
 public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // Re-reads the file (a missing or unreadable file gives an empty set).
    void Reload();
    // Parses a text as the content of the file (for tests and fuzzing).
    void LoadFromText(UStringView text);
    UString ToText() const;

    UString ReadString(UStringView section, UStringView key, UStringView def) const;
    // Decimal or 0x-hexadecimal; anything else gives the default.
    int32_t ReadInteger(UStringView section, UStringView key, int32_t def) const;
    double ReadFloat(UStringView section, UStringView key, double def) const;
    // Stored as an integer: 0 is false, any other number true.
    bool ReadBool(UStringView section, UStringView key, bool def) const;

    // Each returns false (with LastError set) when the file could not be written, or when
    // a line break or a key like "[x", ";x" or "a=b" would change the file's structure.
    bool WriteString(UStringView section, UStringView key, UStringView value);
    bool WriteInteger(UStringView section, UStringView key, int32_t value);
    bool WriteFloat(UStringView section, UStringView key, double value);
    bool WriteBool(UStringView section, UStringView key, bool value);
    bool EraseSection(UStringView section);
    bool DeleteKey(UStringView section, UStringView key);

    bool SectionExists(UStringView section) const;
    bool ValueExists(UStringView section, UStringView key) const;
    std::vector<UString> ReadSections() const;
    std::vector<UString> ReadSection(UStringView section) const;        // keys
    std::vector<UString> ReadSectionValues(UStringView section) const;  // "key=value"

    const std::string& LastError() const { return error_; }

 private:
    struct Line {
        UString key;    // empty for a line that is not key=value (kept as raw)
        UString value;
        UString raw;
    };
    struct Section {
        UString name;  // empty name: lines before the first section header
        bool header = false;
        std::vector<Line> lines;
    };

    const Section* Find(UStringView section) const;
    Section* Find(UStringView section);
    static const Line* FindKey(const Section& s, UStringView key);
    bool Save();

    std::string path_;
    std::vector<Section> sections_;
    std::string error_;
};

}  // namespace nd
