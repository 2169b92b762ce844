// One schedule: its entries, holidays, the script names entries may run and the
// password, read from and written to the schedule file AppSchedule.schd through the
// object archive; and the occurrences of its entries inside a time window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "NdSchdEx.h"
#include "nd/crypto/password.h"
#include "nd/ustring.h"

namespace nd {

using TDateTime = double;
using TDateTimeVec = std::vector<TDateTime>;

// The two builds of the schedule library differ in how they read the file and in
// whether starts are aligned before generating.
enum class SchdBuild {
    Desktop,  // either archive encoding; starts aligned to their rule
    Compact,  // binary archive only, numeric keys stored as text read 0, password and
              // embedding flag dropped; generation from the start as stored
};

// One schedule entry. The leading record is what the enumeration callback sees.
struct TSchdItem : TSchdItemRec {
    TSchdItem();
    TSchdItem(const TSchdItem& other);
    TSchdItem& operator=(const TSchdItem& other);

    const UString& ScriptText() const { return script_; }
    void SetScript(UStringView text);
    // Points the record's Script field at the text: null for an empty text unless
    // emptyAsText is set.
    void PointScript(bool emptyAsText);

    TDateTimeVec Except;

private:
    UString script_;
};

UString GuidToText(const TNdGuid& g);  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::optional<TNdGuid> GuidFromText(UStringView text);
TNdGuid NewGuid();

struct THolidayItem {
    UString Name;
    TDateTime tmStart = 0;
    double tmLen = 0;
};

// Whether an entry's times and parameters lie in the ranges its rule allows; entries
// that do not (damaged or hand-made files) yield no occurrences.
bool ItemIsUsable(const TSchdItem& item);
// Zero intervals become 1, and so do the zero days and months of types 3, 5 and 6.
void NormaliseParams(TSchdItem& item);

class TNdSchdMgr {
public:
    struct TSchdFilterItem {
        TDateTime time;
        TSchdItem* entry;
    };
    using EnumCallback = std::function<void(int32_t index, TDateTime time, const char16_t* script, TSchdItem* item)>;

    // No entry yields more occurrences than this in one enumeration, whatever the
    // window or the file says.
    static constexpr size_t kMaxOccurrencesPerItem = 100000;
    // Bounds of what a schedule file may hold.
    static constexpr int kMaxItems = 100000;
    static constexpr int kMaxHolidays = 100000;
    static constexpr int kMaxScripts = 100000;
    static constexpr int kMaxExcept = 100000;

    explicit TNdSchdMgr(SchdBuild build = SchdBuild::Desktop);
    ~TNdSchdMgr();
    TNdSchdMgr(const TNdSchdMgr&) = delete;
    TNdSchdMgr& operator=(const TNdSchdMgr&) = delete;

    // The stored form of the password: empty, or a salted hash.
    UString Password;
    UString FileName;
    std::vector<std::unique_ptr<TSchdItem>> Items;
    std::vector<UString> Scripts;
    uint8_t IsEmbed = 0;
    std::vector<THolidayItem> Holidays;
    std::vector<TSchdFilterItem> FilterItems;

    SchdBuild Build() const { return build_; }

    bool LoadFromFile(const UString& path);
    bool SaveToFile(const UString& path);
    bool Load() { return LoadFromFile(FileName); }
    bool Save() { return SaveToFile(FileName); }
    bool LoadScriptList();
    // Takes the entry out of Items and frees it; false when it is not one of ours.
    bool DeleteItem(const TSchdItem* item);
    TSchdItem* AddItem();
    static void SetType(TSchdItem& item, int type);

    // Password: the empty text removes it.
    bool HasPassword() const { return !Password.empty(); }
    void SetPassword(UStringView clear);
    bool CheckPassword(UStringView clear) const;

    // Occurrences inside [from, to).
    void EnumItem(TDateTime from, TDateTime to, const EnumCallback& callback);
    // Aligns the start of types 3 to 6 to their rule; false when the rule names a day
    // that never exists (then the entry is left unchanged).
    static bool AlignStart(TSchdItem& item);
    bool IsHoliday(TDateTime t) const;
    // The chosen day of a month, or none when no day of the month matches.
    std::optional<TDateTime> WeekdayOfMonth(int year, int month, int which, int kind, bool useHoliday) const;
    static TDateTime NextWeekday(TDateTime x, int weekday);
    static UString RecurrenceText(const TSchdItem& item);
    static UString WeekdayListText(int set);

    UString CheckItemScript(int index) const;
    // The messages of every entry, each ended by CR LF.
    UString CheckAllScripts() const;

private:
    class ScriptIndex;
    UString CheckItemScript(int index, const ScriptIndex& known) const;
    bool ReadArchive(class CNdObjAr& ar);
    bool ReadItem(class CNdObjAr& ar, TSchdItem& item);
    int ReadIntKey(class CNdObjAr& ar, UStringView key, int def);
    double ReadFloatKey(class CNdObjAr& ar, UStringView key, double def);
    // A list count: none for a negative count or one beyond the limit.
    std::optional<int> ReadCount(class CNdObjAr& ar, int limit);

    struct Gen;
    void GenItemOccurrences(Gen& gen, TDateTime from, TDateTime to, TSchdItem& e, TSchdItem& owner);
    std::optional<TDateTime> NextOccurrence(TSchdItem& e, TDateTime t, TDateTime limit) const;
    void AddOccurrence(Gen& gen, TDateTime t, TSchdItem& e, TSchdItem& owner);

    SchdBuild build_;
};

// The scramble of older schedule files, kept to read their passwords.
inline constexpr char16_t kPasswordMask = 0x5AA5;
UString ScramblePassword(UStringView text);
// The stored form under "psw" is the project's one password hash.
using crypto::HashPassword;
using crypto::IsPasswordHash;

}  // namespace nd
