// The alarm and table commands of the project tree and the alarm tab, as the editor's
// windows installed them; the tree services forward to them. Empty until installed.
#pragma once

#include <functional>

#include "nd/ustring.h"

namespace nd::alarms {

struct AlarmEditorActions {
    std::function<void()> NewAlarm, EditSelectedAlarm, DuplicateSelectedAlarm, NewAlarmFromDictRow,
        DeleteSelectedAlarm, FillAlarmGrid, ShowAlarmPage, NewNlt;
    std::function<UString()> SelectedAlarmName, AlarmGroupFilter;
    std::function<void(const UString&)> SetAlarmGroupFilter, EditNlt, DeleteNlt;
    // A new alarm of the named variable (the dictionary grid's row).
    std::function<void(const UString&)> NewAlarmFromVar;
};

AlarmEditorActions& EditorActions();

// Runs the action when it is installed.
template <class F, class... A>
auto RunAction(const F& f, A&&... a) -> decltype(f(std::forward<A>(a)...)) {
    if (f) return f(std::forward<A>(a)...);
    return decltype(f(std::forward<A>(a)...))();
}

}  // namespace nd::alarms
