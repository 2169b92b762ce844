// Compile messages and variable-usage records: what every compile step reports, the
// project's compile manager that keeps them, the compiler options and the output line.
#pragma once

#include <cstdint>
#include <deque>

#include "nd/script/expchk.h"
#include "nd/script/script_dict.h"
#include "nd/ustring.h"

namespace nd::script {

enum CompileLevel : int32_t {
    clDebug = 0, clInfo = 1, clWarning = 2, clError = 3, clFatal = 4, clSystem = 5,
};

enum CompileCategory : int32_t {
    ccCompiler = 0, ccDevices = 1, ccDictionary = 2, ccIoVars = 3, ccPictures = 4,
    ccLanguages = 5, ccBitmaps = 6, ccDataRecords = 7, ccRecipes = 8, ccSystemScripts = 9,
};

struct TCompileMsg {
    int32_t Level = clSystem;
    int32_t Category = ccCompiler;
    UString Owner;
    UString Detail;
    UString Text;
    int32_t Ref = 0;
    uint16_t Sub = 0;
    uint16_t Slot = 0;
};

enum VarUsageKind : int32_t {
    vukErrorType = 0, vukElementLink = 1, vukElement = 2, vukPictureScript = 3,
    vukRecipe = 4, vukSystemScript = 5, vukDataRecord = 6,
};

struct TVarUsageMsg {
    int32_t Var = -1;  // dictionary position of the variable, -1 for none
    int32_t Kind = vukElementLink;
    UString Owner;
    UString Detail;
    int32_t Ref = 0;
    uint16_t Sub = 0;
    uint16_t Slot = 0;
    // Takes Owner, Detail, Ref, Sub and Slot from a message.
    void TakeLocation(const TCompileMsg& m);
    // Records this use with the open project's compile manager (PostVarUsage).
    void Post() const;
};

// Level and category names and the level's tag; "" outside their ranges.
UString CompileLevelName(int32_t level);
UString CompileLevelTag(int32_t level);
UString CompileCategoryName(int32_t category);
UString VarUsageKindName(int32_t kind);

// Level name, category name, Owner and Detail when not empty, then Text, joined by ": ".
UString FormatCompileMsg(const TCompileMsg& m);
// The output line: the tag followed by FormatCompileMsg.
UString CompileMsgLine(const TCompileMsg& m);

// The compiler options of the editor settings file (section "Compiler").
struct TCompileOpt {
    int32_t iLevel = 2;
    bool GenVarRefInfo = true;
    int32_t MaxError = 50;
    UString OutputDir;       // the project folder followed by "RunTime"
    UString RuntimeDataDir;  // the project folder followed by "RunTimeData\"
};

// The editor settings file as the options need it.
class CompileSettings {
public:
    virtual ~CompileSettings() = default;
    virtual UString ReadString(UStringView section, UStringView key, UStringView def) = 0;
    virtual void WriteString(UStringView section, UStringView key, UStringView value) = 0;
    virtual void Flush() = 0;
};

// Where the shown messages go: the compile dialog's output and information label,
// the variable-reference tree, and the editor's message pump.
class CompileOutput {
public:
    virtual ~CompileOutput() = default;
    // Appends a line to the output pane with its message attached.
    virtual void AppendLine(const UString& line, const TCompileMsg* msg) = 0;
    // Shows a text in the compile dialog's information label and repaints it.
    virtual void ShowInfo(const UString& text) = 0;
    // Empties the output pane and the variable-reference tree.
    virtual void Clear() = 0;
    // Moves the pane's caret to its last line and processes pending window messages.
    virtual void KeepAlive() = 0;
};

class TCompileMgr {
public:
    static constexpr uint16_t kMaxRefCount = 9999;

    TCompileMgr() = default;
    TCompileMgr(const TCompileMgr&) = delete;
    TCompileMgr& operator=(const TCompileMgr&) = delete;

    void SetOutput(CompileOutput* out) { out_ = out; }
    void SetDictionary(ScriptDictionary* dict) { dict_ = dict; }
    TCompileOpt& Options() { return opt_; }
    const TCompileOpt& Options() const { return opt_; }

    // Keeps a copy; shows its line when Level + iLevel is 3 or more.
    void AddMsg(const TCompileMsg& m);
    // Keeps a copy while GenVarRefInfo is on.
    void AddVarUsage(const TVarUsageMsg& u);
    // AddVarUsage, then one more use of the variable (up to 9999).
    void PostVarUsage(const TVarUsageMsg& u);
    // Posts a usage of each distinct dictionary variable the text names.
    void PostScriptVarUsage(TExpChk& chk, UStringView script, TVarUsageMsg rec);

    void ResetObjectId() { objectId_ = 0; }
    int32_t NextObjectId() { return ++objectId_; }

    void ClearMessages();
    void KeepAlive();
    void LoadOptions(CompileSettings& ini);
    void SaveOptions(CompileSettings& ini);
    void DockLayoutChanged() {}

    const std::deque<TCompileMsg>& Messages() const { return msgs_; }
    const std::deque<TVarUsageMsg>& Usages() const { return usages_; }
    // Messages of levels 3 and 4, and of level 2.
    int ErrorCount() const { return errors_; }
    int WarningCount() const { return warnings_; }

private:
    TCompileOpt opt_;
    CompileOutput* out_ = nullptr;
    ScriptDictionary* dict_ = nullptr;
    std::deque<TCompileMsg> msgs_;  // a deque keeps the records that output lines point at in place
    std::deque<TVarUsageMsg> usages_;
    int32_t objectId_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
};

// The open project's compile manager, none while no project is open.
void SetCurrentCompileMgr(TCompileMgr* mgr);
TCompileMgr* CurrentCompileMgr();

// Posts to the open project's compile manager; nothing while none is open.
void AddCompileMsg(const TCompileMsg& m);
void PostVarUsage(const TVarUsageMsg& u);
void PostScriptVarUsage(UStringView script, const TVarUsageMsg& rec);

}  // namespace nd::script
