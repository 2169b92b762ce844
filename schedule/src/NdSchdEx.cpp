// The schedule library's exports. Built twice from this file: the desktop library
// and, with ND_SCHD_COMPACT, the compact one (read-only, fewer exports, other
// ordinals). No exception leaves an export, and the library keeps no state of its
// own between calls: every handle carries its whole schedule, holidays included.
#include "NdSchdEx.h"

#include <algorithm>
#include <cmath>

#include "nd/bstr.h"
#include "nd/numtext.h"
#include "nd/datetime.h"
#include "nd/schedule/SchdMgr.h"

namespace {

#ifdef ND_SCHD_COMPACT
constexpr nd::SchdBuild kBuild = nd::SchdBuild::Compact;
#else
constexpr nd::SchdBuild kBuild = nd::SchdBuild::Desktop;
// How old a caller's time stamp may be when it changes the password: 30 seconds.
constexpr double kStampWindowDays = 30.0 / 86400.0;
// A failed save turns into a message of its own, so a compile never looks clean
// when the schedule file was not written.
constexpr const char16_t* kSaveFailed = u"排程文件保存失败:[%s]";
#endif

nd::TNdSchdMgr* Mgr(NDSCHD_HANDLE h) { return static_cast<nd::TNdSchdMgr*>(h); }

}  // namespace

extern "C" {

#ifdef ND_SCHD_COMPACT
const TNdOrdinalEntry NdOrdinalTable[] = {{1, "NdSchdClose"}, {2, "NdSchdCreate"}, {3, "NdSchdEnumItem"}, {0, nullptr}};
#else
const TNdOrdinalEntry NdOrdinalTable[] = {{1, "NdSchdCreate"},  {2, "NdSchdClose"},      {3, "NdSchdEnumItem"},
                                          {4, "NdSchdCompile"}, {8, "NdSchdChangePass"}, {0, nullptr}};
#endif

NDSCHD_HANDLE NdSchdCreate(const char16_t* path) {
    try {
        auto mgr = std::make_unique<nd::TNdSchdMgr>(kBuild);
        mgr->FileName = path ? nd::UString(path) : nd::UString();
        if (mgr->FileName.empty() || !mgr->Load()) return nullptr;
        return mgr.release();
    } catch (...) {
        return nullptr;
    }
}

void NdSchdClose(NDSCHD_HANDLE handle) { delete Mgr(handle); }

void NdSchdEnumItem(NDSCHD_HANDLE handle, double from, double to, NdSchdEnumProc proc) {
    if (!handle) return;
    try {
        Mgr(handle)->EnumItem(from, to, [proc](int32_t i, double t, const char16_t* script, nd::TSchdItem* e) {
            if (proc) proc(i, t, script, e);
        });
    } catch (...) {
        // An allocation failure ends the enumeration; what was reported stands.
    }
}

#ifndef ND_SCHD_COMPACT
char16_t* NdSchdCompile(NDSCHD_HANDLE handle) {
    if (!handle) return nullptr;
    try {
        nd::TNdSchdMgr& mgr = *Mgr(handle);
        mgr.LoadScriptList();
        std::stable_sort(mgr.Scripts.begin(), mgr.Scripts.end(),
                         [](const nd::UString& a, const nd::UString& b) { return nd::CompareNoCase(a, b) < 0; });
        nd::UString text = mgr.CheckAllScripts();
        if (!mgr.Save()) text += nd::CrtFormat(kSaveFailed, mgr.FileName.c_str()) + u"\r\n";
        if (text.empty()) return nullptr;
        return NdSysAllocStringLen(text.data(), uint32_t(text.size()));
    } catch (...) {
        return nullptr;
    }
}

int32_t NdSchdChangePass(NDSCHD_HANDLE handle, double stamp, const char16_t* password) {
    if (!handle) return 0;
    try {
        const double now = nd::NowDateTime();
        if (!std::isfinite(stamp) || stamp > now || stamp < now - kStampWindowDays) return 0;
        nd::TNdSchdMgr& mgr = *Mgr(handle);
        const nd::UString previous = mgr.Password;
        mgr.SetPassword(password ? nd::UStringView(password) : nd::UStringView());
        if (!mgr.Save()) {
            mgr.Password = previous;
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
#endif

}  // extern "C"
