/*
 * Holds small global hooks: a settable factory for information device contexts, compile-message
 * posting and security-group checks through the registered compile services, and a date/time
 * format string built from a style byte.
 */
#include "nd/ChartServices.h"

#include "nd/CompileChecks.h"
#include "nd/GraphicServices.h"
#include "nd/numtext.h"
#include "nd/draw/dc.h"

namespace nd {

namespace {

InfoContextMaker g_maker = nullptr;

}  // namespace

void SetInfoContextMaker(InfoContextMaker maker) { g_maker = maker; }

// Returns null while no maker is set.
std::unique_ptr<draw::DC> CreateInfoContext() { return g_maker ? g_maker() : nullptr; }

void PostCompileText(const CompileMessage& at, int32_t level, UString text) {
    if (CompileServices* cs = Services().compile) {
        CompileMessage m = at;
        m.Level = level;
        m.Text = std::move(text);
        cs->AddCompileMsg(m);
    }
}

bool CheckUserGroup(int32_t group, const CompileMessage& msg) {
    CompileServices* cs = Services().compile;
    // Group 0 and missing compile services both pass without a check.
    if (group == 0 || !cs || cs->SecurityGroupExists(group)) return true;
    PostCompileText(msg, 3, CrtFormat(Str_NoSecurityGroup, int(group), msg.Detail.c_str()));
    return false;
}

UString BuildDateTimeFormatText(uint8_t style) {
    ProjectLookups* project = Services().project;
    auto date = [&](bool longForm) {
        return project ? project->DateFormat(longForm) : UString(BuiltInDateFormat(longForm));
    };
    auto time = [&](bool longForm) {
        return project ? project->TimeFormat(longForm) : UString(BuiltInTimeFormat(longForm));
    };
    UString text;
    // High nibble picks the date and low nibble the time. Example: 0x12 gives short date, a space,
    // then long time; any style >= 32 uses the long date.
    const int high = style >> 4, low = style & 0x0F;
    if (style >= 32 || high == 2) text = date(true) + u" ";
    else if (high == 1) text = date(false) + u" ";
    if (low == 1) text += time(false);
    else if (low >= 2) text += time(true);
    return text;
}

}  // namespace nd
