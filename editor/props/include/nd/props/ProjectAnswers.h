// What trends and window elements ask of the open project: the development language's date
// and time formats, the alarm groups and the two record options. Logged variables need the
// data-record groups, which the editor does not hold yet: no variable counts as logged.
#pragma once

#include "nd/ChartServices.h"

namespace nd::props {

class ProjectAnswers final : public ProjectLookups {
public:
    UString DateFormat(bool longForm) override;
    UString TimeFormat(bool longForm) override;
    int32_t FindAlmGroupIndex(UStringView name) override;
    bool ProjectOption(UStringView path) override;
    bool IsVarLogged(UStringView name) override;
};

// Installs them into the graphic model for the editor's run.
void InstallProjectAnswers();

}  // namespace nd::props
