/*
 * Reads and writes INI-style settings files. The text is split into sections of lines, each
 * keeping its raw text so that comments, blank lines and unknown lines survive a save; key lines
 * also hold a parsed key and value. Section and key lookups ignore case through upper-cased maps,
 * and each write changes the lines in memory and then saves the whole file. SettingsReader wraps
 * an IniFile and notes keys that were absent or not numbers, so the defaults used can be reported
 * once.
 */
#include "nd/ini.h"

#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

UStringView TrimView(UStringView s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

UString TrimBlanks(UStringView s) { return UString(TrimView(s)); }

// The profile functions drop one pair of matching quotes around a value.
UString Unquote(UString v) {
    // Only when both ends hold the same quote, so "'a" stays as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) { Reload(); }

void IniFile::Reload() {
    sections_.clear();
    index_.clear();
    auto found = ResolveExisting(path_);
    if (!found) {
        state_ = LoadState::Missing;
        stateText_ = "not found";
        return;
    }
    std::vector<uint8_t> bytes;
    std::string err;
    if (!ReadWholeFile(*found, bytes, &err)) {
        state_ = LoadState::Unreadable;
        stateText_ = err.empty() ? "cannot be read" : err;
        return;
    }
    LoadFromText(DecodeText(bytes));
}

void IniFile::LoadFromText(UStringView text) {
    sections_.clear();
    index_.clear();
    // A nameless first section holds lines before the first header; it is dropped below if it
    // stays empty.
    sections_.push_back(Section{});
    // Lines as views into the text: a large file is split without a copy of every line.
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const UStringView raw = text.substr(start, end - start);
        // A line ends at CR, LF or a CRLF pair skipped as one; a final line break adds no empty
        // line.
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);

        const UStringView t = TrimView(raw);
        // Text after the closing bracket is not kept, since ToText writes back only "[name]".
        if (t.size() >= 2 && t.front() == u'[') {
            const size_t close = t.find(u']');
            if (close != UStringView::npos) {
                Section s;
                s.name = UString(TrimView(t.substr(1, close - 1)));
                s.header = true;
                sections_.push_back(std::move(s));
                continue;
            }
        }
        Line line;
        line.raw = UString(raw);
        const size_t eq = t.find(u'=');
        // A key needs at least one character before '=', and a line starting with ';' is a comment
        // even if it holds '='.
        if (eq != UStringView::npos && eq > 0 && t.front() != u';') {
            line.key = UString(TrimView(t.substr(0, eq)));
            line.value = Unquote(UString(TrimView(t.substr(eq + 1))));
        }
        sections_.back().lines.push_back(std::move(line));
    }
    if (sections_.front().lines.empty()) sections_.erase(sections_.begin());
    for (Section& sec : sections_) IndexKeys(sec);
    IndexSections();

    // Text with NUL characters, or lines of which none opens a section, are no settings.
    bool content = false, header = false;
    for (const Section& sec : sections_) {
        header = header || sec.header;
        for (const Line& l : sec.lines) {
            const UStringView t = TrimView(l.raw);
            // Any non-empty line that is not a comment counts as content, key or not.
            content = content || (!t.empty() && t.front() != u';');
        }
    }
    state_ = LoadState::Read;
    stateText_.clear();
    // A text file with lines but no "[...]" header is marked Garbage, while an empty file or one
    // of comments only stays Read.
    if (text.find(u'\0') != UStringView::npos || (content && !header)) {
        state_ = LoadState::Garbage;
        stateText_ = "holds no settings";
    }
}

// A few keys are found faster by a scan than through a map of their own.
constexpr size_t kScannedKeys = 8;

void IniFile::IndexKeys(Section& s) {
    s.keys.clear();
    // Sections of up to eight lines keep an empty map and are scanned in FindKey; both ways must
    // find the same line.
    if (s.lines.size() <= kScannedKeys) return;
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (!s.lines[i].key.empty()) s.keys.try_emplace(UpperCase(s.lines[i].key), i);
}

void IniFile::IndexSections() {
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].header) index_.try_emplace(UpperCase(sections_[i].name), i);
}

UString IniFile::ToText() const {
    UString out;
    for (const Section& s : sections_) {
        // Lines are written with CRLF whatever the file used before.
        if (s.header) out += u"[" + s.name + u"]\r\n";
        for (const Line& l : s.lines) out += l.raw + u"\r\n";
    }
    return out;
}

const IniFile::Section* IniFile::Find(UStringView section) const {
    const auto it = index_.find(UpperCase(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section* IniFile::Find(UStringView section) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(section));
}

const IniFile::Line* IniFile::FindKey(const Section& s, UStringView key) {
    if (s.lines.size() <= kScannedKeys) {
        for (const Line& l : s.lines)
            if (!l.key.empty() && EqualsNoCase(l.key, key)) return &l;
        return nullptr;
    }
    const auto it = s.keys.find(UpperCase(key));
    return it == s.keys.end() ? nullptr : &s.lines[it->second];
}

UString IniFile::ReadString(UStringView section, UStringView key, UStringView def) const {
    const Section* s = Find(section);
    const Line* l = s ? FindKey(*s, key) : nullptr;
    return l ? l->value : UString(def);
}

int32_t IniFile::ReadInteger(UStringView section, UStringView key, int32_t def) const {
    const UString v = ReadString(section, key, u"");
    // A "0x" prefix followed by hex digits is read here; "0x" alone falls through to the decimal
    // parse and gives def.
    if (v.size() > 2 && v[0] == u'0' && (v[1] == u'x' || v[1] == u'X')) {
        uint32_t n = 0;
        for (size_t i = 2; i < v.size(); ++i) {
            const char16_t c = v[i];
            int d = c >= u'0' && c <= u'9' ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            // i > 9 allows at most eight digits, so the value fits 32 bits; "0xFFFFFFFF" comes
            // back as -1 through the cast.
            if (d < 0 || i > 9) return def;
            n = n * 16 + uint32_t(d);
        }
        return int32_t(n);
    }
    return TextToInt(v).value_or(def);
}

double IniFile::ReadFloat(UStringView section, UStringView key, double def) const {
    return TextToFloat(ReadString(section, key, u"")).value_or(def);
}

bool IniFile::ReadBool(UStringView section, UStringView key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(UStringView section, UStringView key, UStringView value) {
    // A line break, or a key that reads as a header, a comment or a value, would change
    // the structure of the file instead of one value.
    auto breaks = [](UStringView t) { return t.find_first_of(u"\r\n") != UStringView::npos; };
    const UString k = TrimBlanks(key);
    if (k.empty() || breaks(section) || section.find(u']') != UStringView::npos || breaks(key) ||
        k.find(u'=') != UString::npos || k.front() == u'[' || k.front() == u';' || breaks(value)) {
        error_ = "a section, key or value that would break the file: " + ToUtf8(section) + "/" + ToUtf8(key);
        return false;
    }
    Section* s = Find(section);
    if (!s) {
        Section n;
        n.name = UString(section);
        n.header = true;
        sections_.push_back(std::move(n));
        s = &sections_.back();
        // The index records the new section's position, so a later Find reaches it without a
        // rebuild.
        index_.try_emplace(UpperCase(section), sections_.size() - 1);
    }
    Line line;
    line.key = UString(key);
    line.value = UString(value);
    line.raw = line.key + u"=" + line.value;
    // Replacing keeps the line's position, so the key map needs no rebuild; the raw text becomes
    // key=value, so earlier spacing around '=' is not kept.
    if (auto* l = const_cast<Line*>(FindKey(*s, key))) {
        line.key = l->key;  // keep the spelling the file already has
        line.raw = line.key + u"=" + line.value;
        *l = std::move(line);
    } else {
        // After the last key, so that blank lines separating sections stay at the end.
        size_t at = s->lines.size();
        while (at > 0 && TrimBlanks(s->lines[at - 1].raw).empty()) --at;
        s->lines.insert(s->lines.begin() + ptrdiff_t(at), std::move(line));
        // Inserting shifts the positions behind it, so the key map is rebuilt.
        IndexKeys(*s);
    }
    return Save();
}

bool IniFile::WriteInteger(UStringView section, UStringView key, int32_t value) {
    return WriteString(section, key, IntToText(value));
}

bool IniFile::WriteFloat(UStringView section, UStringView key, double value) {
    return WriteString(section, key, FloatToText(value));
}

bool IniFile::WriteBool(UStringView section, UStringView key, bool value) {
    return WriteString(section, key, value ? u"1" : u"0");
}

bool IniFile::EraseSection(UStringView section) {
    bool any = false;
    for (size_t i = 0; i < sections_.size();) {
        if (sections_[i].header && EqualsNoCase(sections_[i].name, section)) {
            // Every section of that name is removed, not only the indexed first one.
            sections_.erase(sections_.begin() + ptrdiff_t(i));
            any = true;
        } else {
            ++i;
        }
    }
    // Nothing changed, so nothing is saved.
    if (!any) return true;
    IndexSections();
    return Save();
}

bool IniFile::DeleteKey(UStringView section, UStringView key) {
    Section* s = Find(section);
    if (!s) return true;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        // Only the first line with that key is removed.
        if (!s->lines[i].key.empty() && EqualsNoCase(s->lines[i].key, key)) {
            s->lines.erase(s->lines.begin() + ptrdiff_t(i));
            IndexKeys(*s);
            return Save();
        }
    }
    return true;
}

bool IniFile::SectionExists(UStringView section) const { return Find(section) != nullptr; }

bool IniFile::ValueExists(UStringView section, UStringView key) const {
    const Section* s = Find(section);
    return s && FindKey(*s, key);
}

std::vector<UString> IniFile::ReadSections() const {
    std::vector<UString> out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        // The first section of each name, as the index holds it.
        const Section& s = sections_[i];
        // at() finds every header name, because IndexSections indexes each one.
        if (s.header && index_.at(UpperCase(s.name)) == i) out.push_back(s.name);
    }
    return out;
}

std::vector<UString> IniFile::ReadSection(UStringView section) const {
    std::vector<UString> out;
    if (const Section* s = Find(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) out.push_back(l.key);
    return out;
}

std::vector<UString> IniFile::ReadSectionValues(UStringView section) const {
    std::vector<UString> out;
    if (const Section* s = Find(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) out.push_back(l.key + u"=" + l.value);
    return out;
}

bool IniFile::Save() {
    // Written as UTF-16 little-endian with a byte-order mark.
    const std::string bytes = EncodeUtf16LeBom(ToText());
    // An existing file is overwritten where it was found; otherwise the path for a new file is
    // used.
    std::string target = ResolveExisting(path_).value_or(ResolveForCreate(path_));
    error_.clear();
    return WriteWholeFile(target, bytes.data(), bytes.size(), &error_);
}

bool SettingsReader::Present(UStringView section, UStringView key) {
    if (ini_.ValueExists(section, key)) return true;
    absent_.push_back(UString(section) + u"/" + UString(key));
    return false;
}

UString SettingsReader::ReadString(UStringView section, UStringView key, UStringView def) {
    return Present(section, key) ? ini_.ReadString(section, key, def) : UString(def);
}

// Read with two different defaults, a value that is no number shows as two answers.
template <typename T, typename Read>
T SettingsReader::Number(UStringView section, UStringView key, T def, Read read) {
    if (!Present(section, key)) return def;
    // "12" reads as 12 with either default, while "abc" reads as 0 and 1, so it is noted as not a
    // number and def is returned.
    const T a = read(section, key, T(0)), b = read(section, key, T(1));
    if (a == b) return a;
    NoteDefaulted(section, key, u"not a number");
    return def;
}

int32_t SettingsReader::ReadInteger(UStringView section, UStringView key, int32_t def) {
    return Number(section, key, def, [this](auto... a) { return ini_.ReadInteger(a...); });
}

double SettingsReader::ReadFloat(UStringView section, UStringView key, double def) {
    return Number(section, key, def, [this](auto... a) { return ini_.ReadFloat(a...); });
}

bool SettingsReader::ReadBool(UStringView section, UStringView key, bool def) {
    // Goes through ReadInteger, so a value that is no number is noted.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void SettingsReader::NoteDefaulted(UStringView section, UStringView key, UStringView why) {
    refused_.push_back(UString(section) + u"/" + UString(key) + u" (" + UString(why) + u")");
}

UString SettingsReader::Text() const {
    const bool fileBad = ini_.State() != IniFile::LoadState::Read;
    // Nothing to report when the file loaded and every key was present and valid.
    if (!fileBad && absent_.empty() && refused_.empty()) return {};
    UString text = FromUtf8(ini_.Path()) + u": ";
    if (fileBad) text += FromUtf8(ini_.StateText()) + u"; ";
    auto list = [](const std::vector<UString>& keys) {
        UString out;
        for (const UString& k : keys) out += (out.empty() ? u"" : u", ") + k;
        return out;
    };
    std::vector<UString> all = refused_;
    all.insert(all.end(), absent_.begin(), absent_.end());
    // Refused keys come before absent ones; with a bad file and no keys asked for, the text ends
    // in "no settings were read".
    text += all.empty() ? UString(u"no settings were read") : u"defaults used for " + list(all);
    return text;
}

void SettingsReader::Report() {
    if (reported_) return;
    reported_ = true;
    const UString text = Text();
    if (text.empty()) return;
    // Absent keys alone are reported as info; a bad file or a refused value makes it a warning.
    const bool warn = ini_.State() != IniFile::LoadState::Read || !refused_.empty();
    nd::Report(warn ? ReportKind::Warning : ReportKind::Info, text);
}

}  // namespace nd
