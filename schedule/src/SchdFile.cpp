// Reading and writing AppSchedule.schd. Every count read from a file is bounded and
// every element it announces must be present, so a damaged file fails to load
// instead of making the reader allocate or loop without limit.
#include <cmath>
#include <limits>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/ObjArFactory.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/schedule/SchdMgr.h"

namespace nd {

namespace {

// No stored text contains a NUL unit, so this default tells a missing text apart.
constexpr char16_t kMissingText[] = u"\0missing";
// The explicit length of 8 keeps the leading NUL unit in the view; a view built from the array as
// a terminated string would end at that unit.
const UStringView kMissing(kMissingText, 8);

// Names the child nodes and keys of every list in the file by position, e.g. 0 gives Item0 and 12
// gives Item12; reading and writing must use the same scheme.
UString ItemName(int i) { return u"Item" + IntToText(i); }

// The archive of a schedule file, opened without any message. The desktop build
// reads either encoding by content; the compact build only the binary one.
std::unique_ptr<CNdObjAr> OpenSchedule(const UString& path, SchdBuild build) {
    if (path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(PathFromU(path), bytes)) return nullptr;
    // Binary content is recognised by its first four bytes matching CNdObjArBin::kMagic; shorter
    // content, or content without the mark, is treated as XML.
    const bool binary = bytes.size() >= 4 && LoadU32(bytes.data()) == CNdObjArBin::kMagic;
    if (binary) {
        // The compact build also requires more than 16 bytes and the 32-bit word at offset 4 to
        // equal the file length, e.g. a 300-byte file must store 300 there, so truncated or padded
        // files are refused before parsing.
        if (build == SchdBuild::Compact && (bytes.size() <= 16 || LoadU32(bytes.data() + 4) != bytes.size()))
            return nullptr;
        auto ar = std::make_unique<CNdObjArBin>();
        // The buffer is moved into the archive, so bytes must not be used after this call.
        if (!ar->OpenBuffer(std::move(bytes))) return nullptr;
        return ar;
    }
    if (build == SchdBuild::Compact) return nullptr;
    auto ar = std::make_unique<CNdObjArXML>();
    if (!ar->OpenBuffer(bytes.data(), bytes.size())) return nullptr;
    return ar;
}

}  // namespace

// In the compact build, a key for which ReadString returns anything other than kMissing yields 0;
// only keys that ReadString reports absent reach ReadInt and its default. The desktop build calls
// ReadInt directly.
int TNdSchdMgr::ReadIntKey(CNdObjAr& ar, UStringView key, int def) {
    if (build_ == SchdBuild::Compact && ar.ReadString(key, kMissing) != kMissing) return 0;
    return ar.ReadInt(key, def);
}

// Same rule as ReadIntKey, giving 0.0.
double TNdSchdMgr::ReadFloatKey(CNdObjAr& ar, UStringView key, double def) {
    if (build_ == SchdBuild::Compact && ar.ReadString(key, kMissing) != kMissing) return 0.0;
    return ar.ReadFloat(key, def);
}

// Reads Count in the current node, 0 when absent. A negative value or one above limit, e.g. -1 or
// limit + 1, gives nullopt, and each caller turns that into a failed load.
std::optional<int> TNdSchdMgr::ReadCount(CNdObjAr& ar, int limit) {
    const int n = ReadIntKey(ar, u"Count", 0);
    if (n < 0 || n > limit) return std::nullopt;
    return n;
}

// Any std::exception from opening or reading becomes false. Close runs after ReadArchive whether
// or not it succeeded, but not when an exception leaves early.
bool TNdSchdMgr::LoadFromFile(const UString& path) {
    try {
        auto ar = OpenSchedule(path, build_);
        if (!ar) return false;
        const bool ok = ReadArchive(*ar);
        ar->Close();
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

// Items and holidays are appended to the lists already held, without clearing them first, so a
// false return can leave part of the file loaded. The compact build reads isEmbed and psw but
// keeps neither.
bool TNdSchdMgr::ReadArchive(CNdObjAr& ar) {
    const int embed = ReadIntKey(ar, u"isEmbed", 0);
    const UString psw = ar.ReadString(u"psw", u"");
    if (build_ == SchdBuild::Desktop) {
        IsEmbed = embed != 0;
        // An empty or already hashed password is kept as stored. Any other text is in the
        // exclusive-or form: applying the same mask again restores the clear text, which
        // SetPassword then hashes.
        if (psw.empty() || IsPasswordHash(psw)) {
            Password = psw;
        } else {
            // A file of an older build: its password is scrambled, not hashed.
            SetPassword(ScramblePassword(psw));
        }
    }

    // The result of entering SchdItem is not checked; a Count that then reads as absent gives zero
    // items.
    ar.EnterNode(u"SchdItem");
    const auto count = ReadCount(ar, kMaxItems);
    if (!count) return false;
    for (int i = 0; i < *count; ++i) {
        // Every item that Count announces needs its own ItemN node, and the first missing one
        // fails the load. The item is appended before it is read, so an item that fails stays in
        // Items.
        if (!ar.EnterNode(ItemName(i))) return false;
        Items.push_back(std::make_unique<TSchdItem>());
        const bool ok = ReadItem(ar, *Items.back());
        ar.LeaveNode();
        if (!ok) return false;
    }
    ar.LeaveNode();

    // Holidays and Scripts are optional sections; a file without them leaves those lists as they
    // were.
    if (ar.HasNode(u"Holidays")) {
        ar.EnterNode(u"Holidays");
        const auto n = ReadCount(ar, kMaxHolidays);
        if (!n) return false;
        for (int i = 0; i < *n; ++i) {
            if (!ar.EnterNode(ItemName(i))) return false;
            THolidayItem h;
            h.Name = ar.ReadString(u"Name", u"");
            h.tmStart = ReadFloatKey(ar, u"tmStart", 0.0);
            h.tmLen = ReadFloatKey(ar, u"tmLen", 0.0);
            Holidays.push_back(std::move(h));
            ar.LeaveNode();
        }
        ar.LeaveNode();
    }

    if (ar.HasNode(u"Scripts")) {
        ar.EnterNode(u"Scripts");
        const auto n = ReadCount(ar, kMaxScripts);
        if (!n) return false;
        std::vector<UString> names;
        for (int i = 0; i < *n; ++i) {
            // The kMissing default tells an absent ItemN key apart from an empty name; an absent
            // key fails the load.
            UString name = ar.ReadString(ItemName(i), kMissing);
            if (name == kMissing) return false;
            names.push_back(std::move(name));
        }
        ar.LeaveNode();
        // The compact build reads the names but has no use for them.
        if (build_ == SchdBuild::Desktop) Scripts = std::move(names);
    }
    return true;
}

bool TNdSchdMgr::ReadItem(CNdObjAr& ar, TSchdItem& e) {
    // Absent numeric fields read as 0. An absent Script gives empty text, which SetScript stores
    // with a null Script pointer.
    e.tmStart = ReadFloatKey(ar, u"tmStart", 0.0);
    e.tmEnd = ReadFloatKey(ar, u"tmEnd", 0.0);
    e.Type = ReadIntKey(ar, u"Type", 0);
    e.ParamX = ReadIntKey(ar, u"ParamX", 0);
    e.ParamY = ReadIntKey(ar, u"ParamY", 0);
    e.ParamW = ReadIntKey(ar, u"ParamW", 0);
    e.UseHoliday = ReadIntKey(ar, u"UseHoliday", 0);
    e.DelayExec = ReadIntKey(ar, u"DelayExec", 0);
    e.SetScript(ar.ReadString(u"Script", u""));
    // Text that is empty gets a fresh id and valid braced text is parsed. Unparseable text gets a
    // fresh id in the compact build but fails the load in the desktop build.
    const UString guid = ar.ReadString(u"GUID", u"");
    if (guid.empty()) {
        e.GUID = NewGuid();
    } else if (const auto g = GuidFromText(guid)) {
        e.GUID = *g;
    } else if (build_ == SchdBuild::Compact) {
        // The runtime uses the id only to recognise what already ran today.
        e.GUID = NewGuid();
    } else {
        return false;
    }
    // ExceptCount must lie in 0..kMaxExcept, which also bounds the reserve below. For example, 3
    // requires an Except node holding Item0, Item1 and Item2.
    const int n = ReadIntKey(ar, u"ExceptCount", 0);
    if (n < 0 || n > kMaxExcept) return false;
    if (n > 0) {
        if (!ar.EnterNode(u"Except")) return false;
        e.Except.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            // NaN as the default marks an absent key, and a value stored as NaN is refused the
            // same way.
            const double d = ReadFloatKey(ar, ItemName(i), std::numeric_limits<double>::quiet_NaN());
            if (std::isnan(d)) return false;
            e.Except.push_back(d);
        }
        ar.LeaveNode();
    }
    return true;
}

bool TNdSchdMgr::SaveToFile(const UString& path) {
    // Only the desktop build writes; the compact build, or an empty path, returns false without
    // touching any file.
    if (build_ == SchdBuild::Compact || path.empty()) return false;
    try {
        // ObjArDefaultBin is shared state. It is set before the archive is created and stays set
        // afterwards.
        ObjArDefaultBin = true;
        auto ar = CreateObjArForWrite(path, ObjArByContent);
        ar->WriteInt(u"isEmbed", IsEmbed);
        ar->WriteString(u"psw", Password);

        ar->EnterNode(u"SchdItem");
        ar->WriteInt(u"Count", int(Items.size()));
        for (size_t i = 0; i < Items.size(); ++i) {
            const TSchdItem& e = *Items[i];
            ar->EnterNode(ItemName(int(i)));
            ar->WriteFloat(u"tmStart", e.tmStart);
            ar->WriteFloat(u"tmEnd", e.tmEnd);
            ar->WriteInt(u"Type", e.Type);
            ar->WriteInt(u"ParamX", e.ParamX);
            ar->WriteInt(u"ParamY", e.ParamY);
            ar->WriteInt(u"ParamW", e.ParamW);
            ar->WriteInt(u"UseHoliday", e.UseHoliday);
            ar->WriteInt(u"DelayExec", e.DelayExec);
            ar->WriteString(u"Script", e.ScriptText());
            ar->WriteString(u"GUID", GuidToText(e.GUID));
            // ExceptCount and the Except node are written only for items that have exceptions; the
            // reader treats an absent ExceptCount as 0.
            if (!e.Except.empty()) {
                ar->WriteInt(u"ExceptCount", int(e.Except.size()));
                ar->EnterNode(u"Except");
                for (size_t k = 0; k < e.Except.size(); ++k) ar->WriteFloat(ItemName(int(k)), e.Except[k]);
                ar->LeaveNode();
            }
            ar->LeaveNode();
        }
        ar->LeaveNode();

        // Holidays and Scripts are always written, with Count 0 when empty, although the reader
        // also accepts files without them.
        ar->EnterNode(u"Holidays");
        ar->WriteInt(u"Count", int(Holidays.size()));
        for (size_t i = 0; i < Holidays.size(); ++i) {
            ar->EnterNode(ItemName(int(i)));
            ar->WriteString(u"Name", Holidays[i].Name);
            ar->WriteFloat(u"tmStart", Holidays[i].tmStart);
            ar->WriteFloat(u"tmLen", Holidays[i].tmLen);
            ar->LeaveNode();
        }
        ar->LeaveNode();

        ar->EnterNode(u"Scripts");
        ar->WriteInt(u"Count", int(Scripts.size()));
        for (size_t i = 0; i < Scripts.size(); ++i) ar->WriteString(ItemName(int(i)), Scripts[i]);
        ar->LeaveNode();
        // The result is whatever Close reports; the individual writes above are not checked.
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nd
