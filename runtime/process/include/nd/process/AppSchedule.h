// The project's schedule at run time: today's occurrences from the schedule library
// (bound through its ordinal table), run in time order, with a day log of what ran so a
// restart during the day does not run it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NdSchdEx.h"
#include "nd/runtime/RtInterfaces.h"
#include "nd/runtime/UTF16File.h"

namespace nd::rt {

struct CScheduleItem {
    TNdGuid guid{};
    double time = 0;  // local OLE date
    std::vector<UString> scripts;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back; false for any other text.
UString ScheduleGuidText(const TNdGuid& g);
bool ParseScheduleGuid(UStringView text, TNdGuid& g);

class CAppSchedule : public CUTF16File {
public:
    using RunScript = std::function<void(const UString&)>;
    CAppSchedule(std::string projectDir, std::string libraryPath, const IClock& clock, RunScript run);
    ~CAppSchedule();

    int Load();
    void RunDueItems(double now);
    void OpenLog();
    const std::vector<std::unique_ptr<CScheduleItem>>& Items() const { return items_; }

private:
    struct Ran {
        TNdGuid guid;
        double time;
        bool whole;  // a line with the GUID alone: every occurrence of that item today
    };
    bool Bind();
    void Clear();
    bool AlreadyRan(const TNdGuid& g, double time) const;
    static void Collect(int32_t index, double time, const char16_t* script, const TSchdItemRec* item);

    std::string dir_, libPath_;
    const IClock& clock_;
    RunScript run_;
    void* lib_ = nullptr;
    NDSCHD_HANDLE (*create_)(const char16_t*) = nullptr;
    void (*close_)(NDSCHD_HANDLE) = nullptr;
    void (*enum_)(NDSCHD_HANDLE, double, double, NdSchdEnumProc) = nullptr;
    std::vector<std::unique_ptr<CScheduleItem>> items_;
    std::vector<Ran> ran_;
    double now_ = 0;  // during the enumeration
    bool logOpen_ = false;
};

}  // namespace nd::rt
