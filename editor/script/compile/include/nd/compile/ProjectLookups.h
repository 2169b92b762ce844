// What trends and window elements ask of the project while its pictures compile, answered
// from the project being compiled: its development language's formats, its alarm groups,
// its two record options and its data records. The editor and the command-line host
// compile alike, with or without lookups of their own installed.
#pragma once

#include "nd/ChartServices.h"
#include "nd/GraphicServices.h"
#include "nd/compile/ProjectCompile.h"

namespace nd::compile {

class CompileLookups final : public ProjectLookups {
public:
    explicit CompileLookups(const CompileSources& src) : src_(src) {}
    UString DateFormat(bool longForm) override;
    UString TimeFormat(bool longForm) override;
    int32_t FindAlmGroupIndex(UStringView name) override;
    bool ProjectOption(UStringView path) override;
    bool IsVarLogged(UStringView name) override;

private:
    const CompileSources& src_;
};

// Installs them into the graphic model while it lives; the previous ones come back after.
class ScopedCompileLookups {
public:
    explicit ScopedCompileLookups(const CompileSources& src) : lookups_(src), old_(Services().project) {
        Services().project = &lookups_;
    }
    ~ScopedCompileLookups() { Services().project = old_; }
    ScopedCompileLookups(const ScopedCompileLookups&) = delete;
    ScopedCompileLookups& operator=(const ScopedCompileLookups&) = delete;

private:
    CompileLookups lookups_;
    ProjectLookups* old_;
};

}  // namespace nd::compile
