// ScriptList.txt as the real schedule library reads it: a schedule item naming a user
// script compiles cleanly, and names a missing script once the user script is renamed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "NdSchdEx.h"
#include "nd/bstr.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/script/app_script.h"
#include "nd/test/tempdir.h"
#include "nd/ui/msgbox.h"
#include "schd_test_util.h"

namespace nd::script {
namespace {

// Answers the rename with a fixed name; nothing else is asked here.
class RenameUi final : public AppScriptUi {
public:
    // Both prompts return this name. InputNewText declines when the answer equals the initial
    // text, so an unchanged answer acts as a cancel.
    UString answer;
    bool InputText(const UString&, UString& v) override {
        v = answer;
        return true;
    }
    bool InputNewText(const UString&, const UString& initial, UString& r) override {
        if (answer == initial) return false;
        r = answer;
        return true;
    }
    UString SelectVarName(int, int, const UString&) override { return {}; }
    CNdAppScrptItem* EditHotkeyScriptItem(CNdAppScrptItem*) override { return nullptr; }
    CNdAppScrptItem* EditEventScriptItem(CNdAppScrptItem*) override { return nullptr; }
    bool EditScriptText(const UString&, UString&) override { return false; }
};

TEST(ScheduleReadsScriptList, RenamedUserScriptIsMissing) {
    // The schedule library is loaded at run time and reached only through the three entry points
    // looked up below.
    void* lib = dlopen((std::string(ND_SCRIPT_BIN_DIR) + "/libNdSchdEx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<NDSCHD_HANDLE (*)(const char16_t*)>(dlsym(lib, "NdSchdCreate"));
    auto close = reinterpret_cast<void (*)(NDSCHD_HANDLE)>(dlsym(lib, "NdSchdClose"));
    auto compile = reinterpret_cast<char16_t* (*)(NDSCHD_HANDLE)>(dlsym(lib, "NdSchdCompile"));
    ASSERT_TRUE(create && close && compile);

    test::TempDir dir("schdlist");
    RenameUi ui;
    AppScriptContext c;
    c.ProjectFolder = dir.Path() + "/";
    c.Ui = &ui;
    c.CheckPrjName = [](UStringView) { return 0; };
    TAppScriptMgr mgr(c);
    ui.answer = u"加料";
    // Creates one user script, which takes its name from ui.answer through the prompt.
    mgr.NewScript(SCR_USER);
    ASSERT_EQ(mgr.List(SCR_USER)->size(), 1u);

    const std::u16string schd = FromUtf8(dir.File("AppSchedule.schd"));
    TNdSchdMgr m;
    // The schedule item's script text names the user script, followed by CRLF.
    schdtest::AddItem(m, {0, "2011-06-05 12:00", "", 0, 0, 0, 0, ToUtf8(u"加料\r\n")});
    ASSERT_TRUE(m.SaveToFile(schd));

    // Each call opens the saved schedule afresh, compiles it and returns the message text, freeing
    // the library's string with NdSysFreeString. An empty result means no errors.
    auto compiled = [&]() {
        NDSCHD_HANDLE h = create(schd.c_str());
        EXPECT_NE(h, nullptr);
        char16_t* text = compile(h);
        UString out = text ? UString(text, NdSysStringLen(text)) : UString();
        if (text) NdSysFreeString(text);
        close(h);
        return out;
    };
    EXPECT_EQ(compiled(), u"");
    // EditScriptProps takes the new name from ui.answer. The schedule file still names the old
    // script, so its first item now reports a missing script.
    ui.answer = u"加料2";
    mgr.EditScriptProps((*mgr.List(SCR_USER))[0].get());
    EXPECT_EQ(compiled(), u"排程项1,脚本[加料]不存在\r\n");
    close(nullptr);
    dlclose(lib);
}

}  // namespace
}  // namespace nd::script
