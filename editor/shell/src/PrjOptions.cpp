/*
 * Reads and writes the option groups of the project file through CNdObjAr, each LoadStore serving
 * both directions by testing IsStoring. The basic options check the project type and version and
 * throw PrjRefused after showing their own message. The runtime options keep the tick in range and
 * read named flags, whose list LoadFlagItems takes from an installed file under the application
 * folder. Date formats hold one entry per language.
 */
#include "nd/shell/PrjOptions.h"

#include "nd/GraphicStore.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/ui/msgbox.h"

namespace nd::shell {

namespace {

constexpr const char16_t* kTypeError = u"工程类型错误！";
constexpr const char16_t* kNewerAsk =
    u"该工程是用高版本NordaluneMaker生成的, 如果在本程序中打开可能丢失某些不被支持的高级特性, 是否要打开?";
constexpr const char16_t* kNewerRefused = u"该工程是用高版本NordaluneMaker生成的, 无法被本程序加载";

}  // namespace

// Written as 1 or 0; on reading, any nonzero value is true, and an absent key gives def.
void StoreBool(CNdObjAr& ar, UStringView key, bool& v, bool def) {
    if (ar.IsStoring()) ar.WriteInt(key, v ? 1 : 0);
    else v = ar.ReadInt(key, def ? 1 : 0) != 0;
}

void TPrjBasicOpt::LoadStore(CNdObjAr& ar) {
    // Storing always stamps the current type and version, plus kPrjReadableVer.
    if (ar.IsStoring()) {
        AppType = kPrjAppType;
        AppVer = kPrjAppVer;
        ar.WriteString(u"PrjName", PrjName);
        ar.WriteString(u"PrjComment", PrjComment);
        ar.WriteInt(u"ScrWidth", ScrWidth);
        ar.WriteInt(u"ScrHeight", ScrHeight);
        ar.WriteInt(u"AppType", AppType);
        ar.WriteInt(u"AppVer", AppVer);
        ar.WriteInt(u"ReadableVer", kPrjReadableVer);
        return;
    }
    PrjName = ar.ReadString(u"PrjName", u"");
    PrjComment = ar.ReadString(u"PrjComment", u"");
    ScrWidth = ar.ReadInt(u"ScrWidth", 0);
    ScrHeight = ar.ReadInt(u"ScrHeight", 0);
    AppType = ar.ReadInt(u"AppType", 0);
    AppVer = ar.ReadInt(u"AppVer", 0);
    // A type of 0, which is also the value when the key is absent, counts as the current type.
    if (AppType == 0) AppType = kPrjAppType;
    if (AppType != kPrjAppType) {
        ui::ShowError(kTypeError);
        throw PrjRefused("project type");
    }
    // The unsigned compare makes a negative version count as newer. A newer file is refused
    // outright when its ReadableVer is also above kPrjAppVer; otherwise the user is asked.
    if (uint32_t(AppVer) > uint32_t(kPrjAppVer)) {
        const int32_t readable = ar.ReadInt(u"ReadableVer", 0);
        if (uint32_t(readable) > uint32_t(kPrjAppVer)) {
            ui::ShowError(kNewerRefused);
            throw PrjRefused("newer version");
        }
        if (!ui::AskYesNo(kNewerAsk)) throw PrjRefused("newer version declined");
    }
    // Once accepted, the version is set to the current one, so the next save stamps that.
    AppVer = kPrjAppVer;
}

void TRuntimeOpt::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        // isEmbed is always true; the value read from the file is discarded.
        isEmbed = true;
        ar.WriteInt(u"isEmbed", 1);
        ar.WriteInt(u"DeviceType", DeviceType);
        ar.WriteInt(u"TimeBase", TimeBase);
        ar.WriteString(u"Title", Title);
        // Each flag is keyed by its own name and read with Def as its default, so Items must
        // already hold the flags.
        for (TNdBoolOpt& it : Items) ar.WriteInt(it.Name, it.Value ? 1 : 0);
        return;
    }
    ar.ReadInt(u"isEmbed", 1);
    isEmbed = true;
    DeviceType = ar.ReadInt(u"DeviceType", 0);
    // A 0 ms tick would never let the runtime breathe; the options page allows 15 to 5000.
    TimeBase = ar.ReadInt(u"TimeBase", kTimeBaseDefault);
    // E.g. 0 or 10000 falls back to kTimeBaseDefault.
    if (TimeBase < kTimeBaseMin || TimeBase > kTimeBaseMax) TimeBase = kTimeBaseDefault;
    Title = ar.ReadString(u"Title", u"");
    for (TNdBoolOpt& it : Items) it.Value = ar.ReadInt(it.Name, it.Def ? 1 : 0) != 0;
}

TNdBoolOpt* TRuntimeOpt::FindItem(UStringView name) {
    // Returns the first flag with that name, or null.
    for (TNdBoolOpt& it : Items)
        if (it.Name == name) return &it;
    return nullptr;
}

// Returns false on a missing file, a missing RuntimeOpt node, a count outside 0 to 4096 or any
// exception. Items grows only after every entry is read, and is appended to, not cleared.
bool TRuntimeOpt::LoadFlagItems(const std::string& appDir) {
    try {
        auto ar = OpenObjArForRead(FromUtf8(JoinPath(JoinPath(appDir, "IDATA"), "RTOPT.INIT")), ObjArByContent);
        if (!ar) return false;
        if (!ar->EnterNode(u"RuntimeOpt")) {
            ar->LeaveNode();
            return false;
        }
        const int count = ar->ReadInt(u"Count", 0);
        if (count < 0 || count > 4096) return false;
        std::vector<TNdBoolOpt> read;
        read.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            TNdBoolOpt it;
            ar->EnterNode(NumberedKey(u"Item", i));  // a missing item reads its defaults
            it.Name = ar->ReadString(u"Name", u"");
            it.Def = ar->ReadInt(u"Def", 0) != 0;
            it.DispName = ar->ReadString(u"DispName", u"");
            ar->LeaveNode();
            // Value starts at Def, so a project file lacking this flag keeps the default.
            it.Value = it.Def;
            read.push_back(std::move(it));
        }
        ar->LeaveNode();
        for (TNdBoolOpt& it : read) Items.push_back(std::move(it));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TNdEmbDirStorage::LoadStore(CNdObjAr& ar) {
    StoreInt(ar, u"Interval", Interval, 0);
    StoreInt(ar, u"Type", Type, 0);
    StoreText(ar, u"SubDir", SubDir, u"");
}

void TVarLogOpt::LoadStore(CNdObjAr& ar) {
    ar.LoadStoreChild(u"Store", Store);
    StoreBool(ar, u"SaveToFile", SaveToFile, false);
    StoreInt(ar, u"KeepTime", KeepTime, 0);
}

void TEventRecOpt::LoadStore(CNdObjAr& ar) {
    ar.LoadStoreChild(u"Store", Store);
    StoreBool(ar, u"LogOnOff", LogOnOff, false);
    StoreBool(ar, u"LogVarOp", LogVarOp, false);
    StoreBool(ar, u"LogSysStartStop", LogSysStartStop, false);
    StoreInt(ar, u"KeepTime", KeepTime, 0);
}

void TNdEMailOption::LoadStore(CNdObjAr& ar) {
    // Nothing is stored; reading only turns the flag off.
    if (!ar.IsStoring()) Flag = false;
}
void TSMSOption::LoadStore(CNdObjAr& ar) {
    if (!ar.IsStoring()) Flag = false;
}

void TAlarmOpt::LoadStore(CNdObjAr& ar) {
    ar.LoadStoreChild(u"Store", Store);
    StoreBool(ar, u"SaveToFile", SaveToFile, false);
    StoreInt(ar, u"RTBufCount", RTBufCount, 0);
    StoreInt(ar, u"Pri", Pri, 0);
    StoreInt(ar, u"KeepTime", KeepTime, 0);
    StoreText(ar, u"AlmGroupName", AlmGroupName, u"");
    ar.LoadStoreChild(u"EMailOpt", EMailOpt);
    ar.LoadStoreChild(u"SMSOpt", SMSOpt);
}

void TMultiLangOpt::LoadStore(CNdObjAr& ar) {
    StoreInt(ar, u"UsedLang", UsedLang, 0);
    StoreInt(ar, u"DevDefLang", DevDefLang, 0);
    StoreInt(ar, u"RunDefLang", RunDefLang, 0);
}

void TLangDateFmt::LoadStore(CNdObjAr& ar) {
    // One Lang node per entry; when reading, a missing node leaves that entry unchanged.
    for (int i = 0; i < kDateFmtCount; ++i) {
        const UString node = NumberedKey(u"Lang", i);
        if (!ar.IsStoring() && !ar.HasNode(node)) continue;
        ar.EnterNode(node);
        TDateFmtItem& e = Items[size_t(i)];
        // The language code is written for each entry but never read back.
        if (ar.IsStoring()) ar.WriteString(u"Name", LangTable()[size_t(i)].Code);
        StoreText(ar, u"LongDate", e.LongDate, u"");
        StoreText(ar, u"ShortDate", e.ShortDate, u"");
        StoreText(ar, u"LongTime", e.LongTime, u"");
        StoreText(ar, u"ShortTime", e.ShortTime, u"");
        ar.LeaveNode();
    }
}

// Only empty fields are filled, so formats already set are kept.
void TLangDateFmt::FillDefaults() {
    for (TDateFmtItem& e : Items) {
        if (e.LongDate.empty()) e.LongDate = u"yyyy-MM-dd";
        if (e.ShortDate.empty()) e.ShortDate = u"yyyy-MM-dd";
        if (e.LongTime.empty()) e.LongTime = u"HH:mm:ss";
        if (e.ShortTime.empty()) e.ShortTime = u"HH:mm";
    }
}

}  // namespace nd::shell
