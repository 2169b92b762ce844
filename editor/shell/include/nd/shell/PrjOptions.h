// The seven option records of a project and their keys in Project.ndeprj.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

namespace nd::shell {

// This editor's project type and format versions.
inline constexpr int32_t kPrjAppType = 2;
inline constexpr int32_t kPrjAppVer = 3500;
inline constexpr int32_t kPrjReadableVer = 3000;
// The runtime's main tick: the options page allows 15 to 5000 ms.
inline constexpr int32_t kTimeBaseDefault = 500;
inline constexpr int32_t kTimeBaseMin = 15;
inline constexpr int32_t kTimeBaseMax = 5000;
inline constexpr int kDateFmtCount = 30;

// Raised while a project file is read when the project must not be opened (another
// project type, a newer version this editor cannot read, or the user declined); its
// message has already been shown.
class PrjRefused : public std::runtime_error {
public:
    explicit PrjRefused(const std::string& why) : std::runtime_error(why) {}
};

class TPrjBasicOpt : public CNdLoadStoreAble {
public:
    UString PrjName, PrjComment;
    int32_t ScrWidth = 0, ScrHeight = 0, AppType = 0, AppVer = 0;
    void LoadStore(CNdObjAr& ar) override;  // reading may raise PrjRefused
};

struct TNdBoolOpt {
    UString Name, DispName;
    bool Def = false;
    bool Value = false;
};

class TRuntimeOpt : public CNdLoadStoreAble {
public:
    bool isEmbed = false;
    int32_t DeviceType = 0;
    int32_t TimeBase = 0;
    UString Title;
    std::vector<TNdBoolOpt> Items;  // the installation's flag catalogue
    void LoadStore(CNdObjAr& ar) override;
    // Appends the items of IDATA/RTOPT.INIT below appDir; false when it is missing or unreadable.
    bool LoadFlagItems(const std::string& appDir);
    TNdBoolOpt* FindItem(UStringView name);
};

class TNdEmbDirStorage : public CNdLoadStoreAble {
public:
    int32_t Interval = 0, Type = 0;
    UString SubDir;
    void LoadStore(CNdObjAr& ar) override;
};

class TVarLogOpt : public CNdLoadStoreAble {
public:
    TNdEmbDirStorage Store;
    bool SaveToFile = false;
    int32_t KeepTime = 0;
    void LoadStore(CNdObjAr& ar) override;
};

class TEventRecOpt : public CNdLoadStoreAble {
public:
    TNdEmbDirStorage Store;
    bool LogOnOff = false, LogVarOp = false, LogSysStartStop = false;
    int32_t KeepTime = 0;
    void LoadStore(CNdObjAr& ar) override;
};

// Kept but never shown: an empty node whose flag a read clears.
class TNdEMailOption : public CNdLoadStoreAble {
public:
    bool Flag = false;
    void LoadStore(CNdObjAr& ar) override;
};
class TSMSOption : public CNdLoadStoreAble {
public:
    bool Flag = false;
    void LoadStore(CNdObjAr& ar) override;
};

class TAlarmOpt : public CNdLoadStoreAble {
public:
    TNdEmbDirStorage Store;
    bool SaveToFile = false;
    int32_t RTBufCount = 0, Pri = 0, KeepTime = 0;
    UString AlmGroupName;
    TNdEMailOption EMailOpt;
    TSMSOption SMSOpt;
    void LoadStore(CNdObjAr& ar) override;
};

class TMultiLangOpt : public CNdLoadStoreAble {
public:
    int32_t UsedLang = 0, DevDefLang = 0, RunDefLang = 0;
    void LoadStore(CNdObjAr& ar) override;
};

struct TDateFmtItem {
    UString LongDate, ShortDate, LongTime, ShortTime;
};

class TLangDateFmt : public CNdLoadStoreAble {
public:
    std::array<TDateFmtItem, kDateFmtCount> Items;
    void LoadStore(CNdObjAr& ar) override;
    // Every empty pattern takes the default of its kind.
    void FillDefaults();
};

// Reads and writes one value in the archive's direction; reads use def when missing.
void StoreBool(CNdObjAr& ar, UStringView key, bool& v, bool def);

}  // namespace nd::shell
