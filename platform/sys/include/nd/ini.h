// A settings file with the semantics of the Windows profile functions: sections and
// keys are case-insensitive, the first match wins, the order of the file is kept, a
// missing file reads as empty. Reading accepts UTF-16 (BOM), UTF-8 (BOM) and ANSI;
// writing is UTF-16LE with a BOM. Every write reaches the disk before it returns, so
// nothing is lost when a program ends abruptly.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/ustring.h"

namespace nd {

class IniFile {
 public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // Re-reads the file (a missing or unreadable file gives an empty set).
    void Reload();

    // How the last read went: a file that is not there, cannot be read, or holds no
    // settings (binary bytes, or lines but no section) reads as empty.
    enum class LoadState { Read, Missing, Unreadable, Garbage };
    LoadState State() const { return state_; }
    const std::string& StateText() const { return stateText_; }  // why, when not Read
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
        std::unordered_map<UString, size_t> keys;  // upper-cased key -> its first line (long sections)
    };

    const Section* Find(UStringView section) const;
    Section* Find(UStringView section);
    static const Line* FindKey(const Section& s, UStringView key);
    static void IndexKeys(Section& s);
    // Rebuilt after every change, so that lookups cost the same whatever the file's size.
    void IndexSections();
    bool Save();

    std::string path_;
    std::vector<Section> sections_;
    std::unordered_map<UString, size_t> index_;  // upper-cased name -> first section of it
    std::string error_;
    LoadState state_ = LoadState::Read;
    std::string stateText_;
};

// A program's reading of its own settings: notes every key that falls back to its
// default (absent, or a value that is not a number where one is read), so that the
// program can say so once, naming the file and the keys, instead of starting on
// defaults without a word.
class SettingsReader {
 public:
    explicit SettingsReader(const IniFile& ini) : ini_(ini) {}
    ~SettingsReader() { Report(); }
    SettingsReader(const SettingsReader&) = delete;
    SettingsReader& operator=(const SettingsReader&) = delete;

    UString ReadString(UStringView section, UStringView key, UStringView def);
    int32_t ReadInteger(UStringView section, UStringView key, int32_t def);
    double ReadFloat(UStringView section, UStringView key, double def);
    bool ReadBool(UStringView section, UStringView key, bool def);
    // A value the program itself refused (out of range, say) and replaced by its default.
    void NoteDefaulted(UStringView section, UStringView key, UStringView why);

    // The one message (through nd::Report): a warning when the file is missing,
    // unreadable or garbage or a value was refused, a note when keys were only absent.
    // Nothing when every key was read. Later calls say nothing.
    void Report();
    UString Text() const;  // the message Report gives, empty when there is nothing to say

 private:
    bool Present(UStringView section, UStringView key);  // notes an absent key
    template <typename T, typename Read>
    T Number(UStringView section, UStringView key, T def, Read read);

    const IniFile& ini_;
    std::vector<UString> absent_;
    std::vector<UString> refused_;
    bool reported_ = false;
};

}  // namespace nd
