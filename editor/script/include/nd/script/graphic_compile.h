// The compile and script services of the graphic model, served by the compile manager and
// the script checker: compiled ids, messages and variable usage, the five checking entry
// points, variable collection and renaming. Security groups and the bitmap library are
// asked through the hooks their modules set; without one nothing is refused.
#pragma once

#include <functional>

#include "nd/GraphicServices.h"
#include "nd/script/compile_msg.h"
#include "nd/script/expchk.h"

namespace nd::script {

class GraphicCompileServices final : public CompileServices, public ScriptServices {
public:
    GraphicCompileServices(TCompileMgr& mgr, TExpChk& chk, const ScriptDictionary* dict)
        : mgr_(mgr), chk_(chk), dict_(dict) {}

    int32_t NextObjectId() override { return mgr_.NextObjectId(); }
    // Posted as a picture message.
    void AddCompileMsg(const CompileMessage& m) override;
    bool CheckExpression(ExpCheck kind, UStringView text) override;
    void PostVarUsage(UStringView text, const CompileMessage& where) override;
    void CollectExpVarNames(UStringView text, std::vector<VarNameType>& list) override;
    int32_t VariableKind(UStringView name) override;
    bool SecurityGroupExists(int32_t id) override { return !securityGroupExists || securityGroupExists(id); }
    bool NoteImageUse(int32_t id, int32_t w, int32_t h) override { return !noteImageUse || noteImageUse(id, w, h); }

    UString ReplaceScriptVarName(const UString& text, const UString& oldName, const UString& newName) override;

    // Set by the users' and the bitmap library's modules.
    std::function<bool(int32_t)> securityGroupExists;
    std::function<bool(int32_t, int32_t, int32_t)> noteImageUse;

private:
    TCompileMgr& mgr_;
    TExpChk& chk_;
    const ScriptDictionary* dict_;
};

// Installs the services for the graphic model while it lives; the previous ones come back after.
class ScopedGraphicServices {
public:
    explicit ScopedGraphicServices(GraphicCompileServices& s) : old_(Services()) {
        Services().compile = &s;
        Services().script = &s;
    }
    ~ScopedGraphicServices() { Services() = old_; }
    ScopedGraphicServices(const ScopedGraphicServices&) = delete;
    ScopedGraphicServices& operator=(const ScopedGraphicServices&) = delete;

private:
    GraphicServices old_;
};

}  // namespace nd::script
