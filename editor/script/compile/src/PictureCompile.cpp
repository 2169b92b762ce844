/*
 * Compiles every picture of the project. CompilePictures installs three things for the length of
 * its loop: the graphic compile services, the project lookups and a language registry. For each
 * picture, CompilePicture registers its texts, compiles its elements and checks its open, close
 * and cycle scripts. It then writes the run file into the output folder and saves the picture
 * document. A failing picture makes the overall result false, but the loop still compiles the
 * rest. Messages are posted only when global compile services are installed.
 */
#include <memory>

#include "nd/CNdControl.h"
#include "nd/CompiledPicture.h"
#include "nd/DictMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectLookups.h"
#include "nd/files.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/graphic_compile.h"
#include "nd/shell/LanguageMgr.h"

namespace nd::compile {

namespace {

using script::TCompileMgr;

// The pictures' texts go to the project's language table, so that they compile with their ids.
class PicLanguage final : public LanguageRegistry {
public:
    // Holds a reference, so the language manager must outlive this registry.
    explicit PicLanguage(shell::TLanguageMgr& lang) : lang_(lang) {}
    // Passes id first so the language manager can fill it in. The caller's field, such as the
    // picture's title id, then receives the assigned id.
    void RegisterString(const UString& description, const UString& text, int32_t& id) override {
        lang_.RegisterString(id, text, description);
    }

private:
    shell::TLanguageMgr& lang_;
};

// Sub tells which script a message concerns: 1 open, 2 close, 3 cycle, 0 the picture itself.
void PostPic(CompileServices& svc, const UString& owner, int level, const UString& text, uint16_t sub = 0) {
    CompileMessage m;
    m.Level = level;
    m.Owner = owner;
    m.Text = text;
    m.Sub = sub;
    svc.AddCompileMsg(m);
}

UString PicName(CNdPicDoc& pic) { return UString(pic.GetName()); }

// Does nothing when no language registry is installed. The title is registered under the picture
// name plus a fixed suffix, and each control registers its own texts with the picture name as
// prefix.
void CollectLangStrings(CNdPicDoc& pic) {
    LanguageRegistry* lang = Services().language;
    if (!lang) return;
    const UString name = PicName(pic);
    lang->RegisterString(name + u":画面标题", pic.Prop.Title, pic.Prop.TitleSID);
    for (CNdControl* c : pic.GetPicture().Objects()) c->RegisterLangTexts(name);
}

}  // namespace

// Returns true without checking anything when no compile services are installed. Variable usage is
// posted for every non-empty checked script, even one that failed the syntax check.
bool CheckPicScripts(TCompileMgr& mgr, CompileContext& ctx, CNdPicDoc& pic) {
    CompileServices* svc = Services().compile;
    if (!svc) return true;
    // Holds references to the picture's links, so the array is only valid within this call.
    struct Script {
        const CNdLink& link;
        uint16_t sub;
        const char16_t* error;
    };
    const Script scripts[] = {{pic.SOpen, 1, u"画面启动脚本出错"},
                              {pic.SClose, 2, u"画面停止脚本出错"},
                              {pic.SCycle, 3, u"画面持续执行脚本出错"}};
    const UString name = PicName(pic);
    bool ok = true;
    for (const Script& s : scripts) {
        const UString text = s.link.GetExpression();
        if (text.empty()) continue;
        if (s.sub == 3 && pic.CycleInterval() == 0) continue;  // compiled as empty, see CompilePicture
        if (!svc->CheckExpression(ExpCheck::Statements, text)) {
            PostPic(*svc, name, script::clError, s.error, s.sub);
            ok = false;
        }
        script::TVarUsageMsg use;
        use.Kind = script::vukPictureScript;
        use.Owner = name;
        use.Sub = s.sub;
        // Each script gets its own checker, bound to the project dictionary when there is one.
        script::TExpChk chk(ctx.src.dict ? &ctx.src.dict->AsScriptDictionary() : nullptr);
        mgr.PostScriptVarUsage(chk, text, use);
    }
    return ok;
}

bool CompilePicture(TCompileMgr& mgr, CompileContext& ctx, picedit::TPicUI& pic) {
    CompileServices* svc = Services().compile;
    const UString name = PicName(pic);
    // Returns before anything is written or saved.
    if (pic.Unreadable()) {
        // Its file holds what the engineer drew: an empty document must never replace it.
        if (svc) PostPic(*svc, name, script::clError, u"画面文件无法读取，未编译");
        return false;
    }
    // Decides at the end whether to save through the modified flag or with a plain save.
    const bool editorOpen = pic.IsEditorOpen();
    CollectLangStrings(pic);
    CompileMessage msg;
    msg.Level = script::clInfo;
    msg.Owner = name;
    msg.Text = u"画面编译完成";
    const bool elements = pic.GetPicture().Compile(msg);
    const bool scripts = CheckPicScripts(mgr, ctx, pic);
    // This info line is posted even when the elements or the scripts failed.
    if (svc) PostPic(*svc, name, script::clInfo, u"画面编译完成");

    // A cycle script without a period would run on every tick of the runtime.
    const UString cycle = pic.SCycle.GetExpression();
    const bool dropCycle = !cycle.empty() && pic.CycleInterval() == 0;
    if (dropCycle) {
        if (svc) PostPic(*svc, name, script::clWarning, u"画面持续执行脚本的执行周期不大于0，脚本不会执行", 3);
        // Cleared only for the write. It is restored before the save below, so the saved document
        // keeps the engineer's script.
        pic.SCycle.SetExpression(u"");
    }
    // With output folder P/RunTime and picture Main, this gives P/RunTime/Main.frm.
    const UString path = mgr.Options().OutputDir + u"/" + name + u".frm";
    const bool written = SaveDocRunFile(pic, path);
    if (dropCycle) pic.SCycle.SetExpression(cycle);
    if (!written && svc) PostPic(*svc, name, script::clError, u"写入文件失败:[" + path + u"]");

    if (editorOpen) {
        // Marking the document modified makes SaveIfModified write it.
        pic.SetModified(1);
        pic.SaveIfModified();
    } else {
        pic.Save();
    }
    // The picture counts as compiled only if its elements, its scripts and its run file all
    // succeeded.
    return elements && scripts && written;
}

bool CompilePictures(TCompileMgr& mgr, CompileContext& ctx) {
    picedit::TPicUIMgr* pics = ctx.src.pictures;
    // Without a picture manager, one error is posted and no picture compiles.
    if (!pics) {
        script::TCompileMsg m;
        m.Level = script::clError;
        m.Category = script::ccPictures;
        m.Text = u"画面管理器不可用";
        mgr.AddMsg(m);
        return false;
    }
    script::TExpChk chk(ctx.src.dict ? &ctx.src.dict->AsScriptDictionary() : nullptr);
    script::GraphicCompileServices svc(mgr, chk, ctx.src.dict ? &ctx.src.dict->AsScriptDictionary() : nullptr);
    // Group ids outside 1..65535, such as 0 or 70000, are rejected without a lookup. Without a
    // user manager the check is not set at all.
    if (alarms::TUserGrpUIMgr* users = ctx.src.users)
        svc.securityGroupExists = [users](int32_t id) { return id > 0 && id <= 0xFFFF && users->FindGroupById(uint16_t(id)); };
    // Without a bitmap library the runtime gets an empty one: no image exists.
    svc.noteImageUse = ctx.hooks.noteImageUse ? ctx.hooks.noteImageUse
                                              : std::function<bool(int32_t, int32_t, int32_t)>(
                                                    [](int32_t, int32_t, int32_t) { return false; });
    // Both scoped objects restore the previous services when this function leaves, including by
    // exception. They are undone in reverse order.
    script::ScopedGraphicServices scoped(svc);
    ScopedCompileLookups lookups(ctx.src);
    std::unique_ptr<PicLanguage> lang;
    if (ctx.src.languages) lang = std::make_unique<PicLanguage>(*ctx.src.languages);
    // Set to null when the project has no language manager, which makes CollectLangStrings a
    // no-op.
    Services().language = lang.get();
    bool ok = true;
    for (int i = 0; i < pics->GetCount(); ++i) {
        // CompilePicture is called before the && so that every picture compiles even after a
        // failure.
        if (picedit::TPicUI* pic = pics->GetItem(i)) ok = CompilePicture(mgr, ctx, *pic) && ok;
        // Runs after each slot, including empty ones.
        mgr.KeepAlive();
    }
    return ok;
}

}  // namespace nd::compile
