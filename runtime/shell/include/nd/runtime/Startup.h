// Start-up of the runtime program: the trace level, the project folder and the options
// of project.ndeprj.
#pragma once

#include <string>
#include <vector>

#include "nd/runtime/NdRes.h"
#include "nd/runtime/RtInterfaces.h"
#include "nd/ustring.h"

namespace nd::rt {

constexpr const char* kRuntimeMutex = "_NORDALUNE_SINGLE_INSTANCE_";
extern const char16_t* const kAppCaption;  // "Nordalune"
extern const char16_t* const kAppSource;   // the information-log source name

// 0..6 when the whole command line is one level name (any letter case), else 3.
int ReadTraceLevel(UStringView commandLine);

struct RtFolders {
    std::string program;  // each ends in "/"
    std::string project;
    std::string data;     // RuntimeData beside the project folder
};

// The project folder from [Project] Dir of the settings file beside the program, else
// Runtime in the program folder. Fails after showing string 40, 41 or 42.
bool LocateProject(const std::string& programPath, const ResLibrary& res, IRtMessages& ui, RtFolders& out);

struct RtOptions {
    int ScrWidth = 0, ScrHeight = 0;
    int TimeBase = 500;
    UString Title;
    bool UseSound = false, UseIntKeyBoard = false, UseInfoLog = false;
    bool ForbidExitRuntime = false, ForbidTaskSwitch = false;
    int RunDefLang = 0;
};

// False when project.ndeprj cannot be read.
bool ReadRtOptions(const std::string& projectFile, RtOptions& out);
// The pictures whose RunAutoOpen is exactly "1", in list order.
std::vector<UString> ReadStartPictures(const std::string& projectFile);

// _wtoi: leading blanks, a sign and digits; 0 when none.
int WToI(UStringView s);

}  // namespace nd::rt
