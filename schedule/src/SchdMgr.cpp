/*
 * Implements schedule items' script storage, GUID text conversion and random GUID creation, and
 * the manager's editing of its item list, rule types and script-name checks. TSchdItem keeps its
 * script in script_ and exposes Script as a raw pointer into it: null for empty text unless asked
 * otherwise, and rebuilt on every copy so it never points into another item. Scripts is filled by
 * LoadScriptList from ScriptList.txt in FileName's folder. Script checks upper-case every known
 * name into a sorted ScriptIndex; CheckAllScripts builds it once for all items.
 */
#include "nd/schedule/SchdMgr.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"

namespace nd {

// The record part is value-initialised to zeros, and the item starts with empty text and a null
// Script.
TSchdItem::TSchdItem() : TSchdItemRec{} { Script = nullptr; }

// Script is re-aimed at this object's own copy of the text. Passing whether the source pointer was
// non-null keeps a non-null pointer to empty text non-null in the copy.
TSchdItem::TSchdItem(const TSchdItem& other) : TSchdItemRec(other), Except(other.Except), script_(other.script_) {
    PointScript(other.Script != nullptr);
}

TSchdItem& TSchdItem::operator=(const TSchdItem& other) {
    if (this != &other) {
        static_cast<TSchdItemRec&>(*this) = other;
        Except = other.Except;
        script_ = other.script_;
        PointScript(other.Script != nullptr);
    }
    return *this;
}

void TSchdItem::SetScript(UStringView text) {
    script_ = UString(text);
    PointScript(false);
}

// Script is null only when the text is empty and emptyAsText is false. So SetScript with empty
// text gives null, while copying an item whose Script pointed at empty text keeps a pointer to
// empty text.
void TSchdItem::PointScript(bool emptyAsText) { Script = script_.empty() && !emptyAsText ? nullptr : script_.c_str(); }

// Gives 38 characters: braces, upper-case hex, Data1 as 8 digits, Data2 and Data3 as 4 each, and
// Data4 as byte pairs with a hyphen after the second byte. GuidFromText parses this form back.
UString GuidToText(const TNdGuid& g) {
    return CrtFormat(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1), unsigned(g.Data2),
                     unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                     g.Data4[6], g.Data4[7]);
}

// Accepts only the 38-character braced form, with hyphens at positions 9, 14, 19 and 24 and hex
// digits of either case. Bytes are taken in text order, so "{01020304-…" gives Data1 0x01020304.
std::optional<TNdGuid> GuidFromText(UStringView s) {
    if (s.size() != 38 || s[0] != u'{' || s[37] != u'}') return std::nullopt;
    uint8_t b[16];
    size_t n = 0;
    for (size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (s[i] != u'-') return std::nullopt;
            ++i;
            continue;
        }
        int v = 0;
        // The inner loop advances i itself, two characters per byte; the outer loop only steps
        // over hyphens.
        for (int k = 0; k < 2; ++k, ++i) {
            const char16_t c = s[i];
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else
                return std::nullopt;
            v = v * 16 + d;
        }
        b[n++] = uint8_t(v);
    }
    TNdGuid g{};
    g.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    g.Data2 = uint16_t(b[4] << 8 | b[5]);
    g.Data3 = uint16_t(b[6] << 8 | b[7]);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

TNdGuid NewGuid() {
    uint8_t b[16];
    size_t got = 0;
    // getrandom can return fewer bytes than asked, or fail; the loop retries until all 16 bytes
    // are filled.
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += size_t(n);
    }
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // variant 1
    TNdGuid g{};
    std::memcpy(&g.Data1, b, 4);
    std::memcpy(&g.Data2, b + 4, 2);
    std::memcpy(&g.Data3, b + 6, 2);
    // Sets the version nibble to 4. Data1 to Data3 take raw bytes in host order, so only their bit
    // patterns are random.
    g.Data3 = uint16_t((g.Data3 & 0x0FFF) | 0x4000);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

TNdSchdMgr::TNdSchdMgr(SchdBuild build) : build_(build) {}
TNdSchdMgr::~TNdSchdMgr() = default;

// The item is owned by Items, and the returned pointer stays valid until DeleteItem or the
// manager's destruction.
TSchdItem* TNdSchdMgr::AddItem() {
    Items.push_back(std::make_unique<TSchdItem>());
    TSchdItem* item = Items.back().get();
    item->GUID = NewGuid();
    return item;
}

// Matches by address, so only a pointer into Items is found; any other pointer returns false. A
// found item is destroyed.
bool TNdSchdMgr::DeleteItem(const TSchdItem* item) {
    const auto it = std::find_if(Items.begin(), Items.end(), [&](const auto& p) { return p.get() == item; });
    if (it == Items.end()) return false;
    Items.erase(it);
    return true;
}

// Setting the same type changes nothing. ParamX survives only a change within the pair 3 and 4 or
// the pair 5 and 6: e.g. 5 to 6 keeps the month, 3 to 5 resets it to 1. ParamY and ParamW always
// reset.
void TNdSchdMgr::SetType(TSchdItem& item, int type) {
    if (item.Type == type) return;
    const auto monthly = [](int t) { return t == 3 || t == 4; };
    const auto yearly = [](int t) { return t == 5 || t == 6; };
    const bool keepX = (monthly(item.Type) && monthly(type)) || (yearly(item.Type) && yearly(type));
    item.Type = type;
    if (!keepX) item.ParamX = 1;
    item.ParamY = 1;
    item.ParamW = 1;
    if (type == 0) item.tmEnd = 0;
    if (type == 4 || type == 6) item.ParamY = 0;
}

// A missing or unreadable list returns false and leaves Scripts unchanged. Otherwise blank lines
// are dropped, the file's order is kept, and the list replaces Scripts.
bool TNdSchdMgr::LoadScriptList() {
    const std::string dir = ExtractFileDir(PathFromU(FileName));
    const std::string path = JoinPath(dir, "ScriptList.txt");
    std::vector<uint8_t> bytes;
    if (!FileExists(path) || !ReadWholeFile(path, bytes)) return false;
    std::vector<UString> names = SplitLines(DecodeText(bytes));
    names.erase(std::remove_if(names.begin(), names.end(), [](const UString& s) { return s.empty(); }), names.end());
    Scripts = std::move(names);
    return true;
}

// The known names, upper-cased and sorted, for look-ups that ignore letter case.
class TNdSchdMgr::ScriptIndex {
public:
    explicit ScriptIndex(const std::vector<UString>& names) {
        keys_.reserve(names.size());
        for (const auto& n : names) keys_.push_back(UpperCase(n));
        std::sort(keys_.begin(), keys_.end());
    }
    bool Contains(UStringView name) const { return std::binary_search(keys_.begin(), keys_.end(), UpperCase(name)); }

private:
    std::vector<UString> keys_;
};

UString TNdSchdMgr::CheckItemScript(int index) const { return CheckItemScript(index, ScriptIndex(Scripts)); }

// Returns empty for an index out of range or a script whose every line names a known script,
// ignoring letter case. Messages number items from 1, so index 0 is reported as item 1.
UString TNdSchdMgr::CheckItemScript(int index, const ScriptIndex& known) const {
    if (index < 0 || size_t(index) >= Items.size()) return {};
    const UString& text = Items[size_t(index)]->ScriptText();
    if (text.empty()) return CrtFormat(u"排程项%d,脚本不可为空", index + 1);
    for (const UString& line : SplitLines(text))
        if (!known.Contains(line)) return CrtFormat(u"排程项%d,脚本[%s]不存在", index + 1, line.c_str());
    return {};
}

UString TNdSchdMgr::CheckAllScripts() const {
    const ScriptIndex known(Scripts);
    UString all;
    for (size_t i = 0; i < Items.size(); ++i) {
        const UString msg = CheckItemScript(int(i), known);
        // Each message ends in CRLF, so a non-empty result always ends with a line break.
        if (!msg.empty()) all += msg + u"\r\n";
    }
    return all;
}

}  // namespace nd
