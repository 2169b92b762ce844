// Opening, creating and closing a project: step order, failing steps, the discard
// answer, templates, the wizard's values and the exit routine.
#include <gtest/gtest.h>

#include "nd/CNdEllipse.h"
#include "nd/CNdPicDoc.h"
#include "nd/DictMgr.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/GroupMgr.h"
#include "nd/shell/routines.h"
#include "project_fixture.h"

namespace {

using namespace nd::shell;
using nd::UString;
using prjtest::Messages;
using prjtest::RecordingSlots;
using prjtest::Scratch;

// The hook replaces only these slots. The dictionary, variable-group and alarm-group managers
// checked below are not in the list.
const std::vector<int> kFakeSlots = {psPictures, psIOCfg, psAlarms, psDevices, psAlmSMS, psAppScripts, psBitmaps,
                                     psUsers,    psVarLogs, psRecipes, psNlt};

// Trailing separators collapse to one and backslashes become slashes. Non-ASCII names pass
// unchanged, and the root "/" stays "/".
TEST(MakePrjDir, EndsInExactlyOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/工程1", "/p/工程1/"},   {"/p/工程1/", "/p/工程1/"}, {"/p/工程1//", "/p/工程1/"},
        {"\\p\\工程1\\", "/p/工程1/"}, {"/", "/"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(MakePrjDir(in), want) << in;
}

// A missing project file fails silently, unlike the failing steps below, which each show two
// messages.
TEST(OpenProject, MissingFileLeavesNoProjectAndShowsNothing) {
    Messages m;
    Scratch s;
    EXPECT_FALSE(OpenProject(s.PrjFile()));
    EXPECT_EQ(CurPrj, nullptr);
    EXPECT_TRUE(m.shown.empty());
}

// The open below names the file as project.NDEPRJ while the template is Project.ndeprj. The test
// asserts that this mixed-case path still opens.
TEST(OpenProject, TemplateProjectOpensWithTheRealManagersAndStepsInOrder) {
    Messages m;
    Scratch s;
    s.MakeTemplateProject();
    // The recorder is created before OpenProject so that its hook sees the project being built.
    RecordingSlots rec(kFakeSlots);
    ASSERT_TRUE(OpenProject(s.root.string() + "/prj/project.NDEPRJ"));
    ASSERT_NE(CurPrj, nullptr);
    EXPECT_EQ(CurPrj->PrjDir, MakePrjDir(s.Prj()));
    EXPECT_TRUE(m.shown.empty()) << nd::ToUtf8(m.shown.front());
    // The load order of the replaced managers, with LoadPictures last.
    const std::vector<std::string> want = {"Load BitmapMgr", "Load DeviceMgr", "Load IOCfgMgr", "Load AppScriptMgr",
                                           "Load UserGrpUIMgr", "Load VarLogMgr", "Load RecpMgr", "Load AlarmMgr",
                                           "Load NltMgr", "Load AlmSMSMgr", "LoadPictures"};
    EXPECT_EQ(rec.log, want);
    // VarGroup.Dat is found as the template's VarGroup.dat; the dictionary has its system variables.
    ASSERT_NE(DictMgr, nullptr);
    // 17 is the number of system variables that the IDATA generator writes into the dictionary
    // template. They are placed in group 1, which is checked next.
    EXPECT_EQ(DictMgr->GetCount(), 17);
    ASSERT_NE(VarGroupMgr, nullptr);
    EXPECT_EQ(VarGroupMgr->IndexOf(nd::kSysVarGroup), 1);
    // 5 is the number of flags in the generator's RTOPT.INIT catalogue.
    EXPECT_EQ(CurPrj->RuntimeOpt.Items.size(), 5u);
    EXPECT_TRUE(LanguageMgr->IsLoaded());
    // The fixed columns plus one language column, the same size as the generator's MultiLang
    // template.
    EXPECT_EQ(CurPrj->Languages().Table().ColCount(), lcFirstLang + 1);
    // A successful close must reset every project global checked below to null.
    EXPECT_EQ(AskAndCloseProject(true), CloseResult::Closed);
    EXPECT_EQ(CurPrj, nullptr);
    EXPECT_EQ(DictMgr, nullptr);
    EXPECT_EQ(PicUIMgr, nullptr);
    EXPECT_EQ(LanguageMgr, nullptr);
    EXPECT_EQ(PrjInstance, nullptr);
}

// `arrange` breaks one open step. `message` is that step's text, expected second to last, just
// before the general open-failure message.
struct FailingStep {
    const char* name;
    std::function<void(Scratch&, RecordingSlots&)> arrange;
    const char16_t* message;
};

TEST(OpenProject, EachTestedStepFailingShowsTwoMessagesAndLeavesNoProject) {
    // failSlot makes the chosen manager's Load return false. removeFile deletes a path relative to
    // the scratch root, for example prj/VarGroup.dat from the copied template.
    auto failSlot = [](int slot) {
        return [slot](Scratch&, RecordingSlots& r) { r.setup[slot] = [](prjtest::RecordingMgr& m) { m.loadResult = false; }; };
    };
    auto removeFile = [](const char* f) { return [f](Scratch& s, RecordingSlots&) { std::filesystem::remove(s.root / f); }; };
    // The "project file" and "dictionary" cases overwrite the file with truncated XML of 7 and 2
    // bytes.
    const FailingStep steps[] = {
        {"flag catalogue", removeFile("app/IDATA/RTOPT.INIT"), u"系统安装错误!"},
        {"project file", [](Scratch& s, RecordingSlots&) { nd::WriteWholeFile(s.PrjFile(), "<broken", 7); }, u"工程文件错误!"},
        {"picture library", failSlot(psBitmaps), u"位图管理器打开错误!"},
        {"variable groups", removeFile("prj/VarGroup.dat"), u"变量组管理器打开错误!"},
        {"alarm groups", removeFile("prj/AlmGroup.dat"), u"报警组管理器打开错误!"},
        {"devices", failSlot(psDevices), u"设备管理器打开错误!"},
        {"dictionary", [](Scratch& s, RecordingSlots&) { nd::WriteWholeFile(s.Prj() + "/VarDB.xml", "<x", 2); },
         u"数据词典管理器打开错误!"},
        {"IO variables", failSlot(psIOCfg), u"IO变量管理器打开错误!"},
    };
    for (const FailingStep& st : steps) {
        SCOPED_TRACE(st.name);
        Scratch s;
        s.MakeTemplateProject();
        RecordingSlots rec(kFakeSlots);
        // Arranging after MakeTemplateProject makes removals and overwrites hit the copied
        // project, not the template.
        st.arrange(s, rec);
        // Messages is created after arranging, so `shown` holds only what OpenProject raises.
        Messages m;
        EXPECT_FALSE(OpenProject(s.PrjFile()));
        EXPECT_EQ(CurPrj, nullptr);
        ASSERT_GE(m.shown.size(), 2u);
        EXPECT_EQ(m.shown[m.shown.size() - 2], st.message);
        EXPECT_EQ(m.shown.back(), u"工程打开失败!");
        // A failing open step must not end the editor.
        EXPECT_TRUE(m.exits.empty());
    }
}

TEST(OpenProject, ManagerDamagedFileRefusesTheProjectWithoutEndingTheEditor) {
    Scratch s;
    s.MakeTemplateProject();
    RecordingSlots rec(kFakeSlots);
    // UserGrpUIMgr comes just before VarLogMgr in the load order, so a fatal error there must stop
    // the sequence before VarLogMgr loads.
    rec.setup[psUsers] = [](prjtest::RecordingMgr& m) { m.fatalOnLoad = true; };
    Messages m;
    EXPECT_FALSE(OpenProject(s.PrjFile()));
    EXPECT_EQ(CurPrj, nullptr);
    EXPECT_TRUE(m.exits.empty());
    EXPECT_EQ(m.shown.back(), u"工程打开失败!");
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "Load VarLogMgr"), 0) << "the steps after it do not run";
}

// ASSERT_TRUE inside a void helper returns only from the helper. The calling test goes on after a
// failure here.
void AddVariable(const UString& name) {
    auto v = std::make_unique<nd::DictVar>();
    v->Name = name;
    v->Type = nd::VarKind::Int;
    DictMgr->Append(std::move(v));
    DictMgr->SetModified(true);
    ASSERT_TRUE(DictMgr->IsModified());
}

// The close order differs from the load order. PicUIMgr closes first and AlmSMSMgr last.
const std::vector<std::string> kCloseOrder = {"PicUIMgr", "AlarmMgr", "AppScriptMgr", "RecpMgr", "NltMgr",
                                              "VarLogMgr", "IOCfgMgr", "DeviceMgr", "BitmapMgr", "UserGrpUIMgr",
                                              "AlmSMSMgr"};

TEST(CloseProject, RunsEveryStepInOrderEvenWhenOneFailsAndReportsIt) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        Scratch s;
        s.MakeTemplateProject();
        RecordingSlots rec(kFakeSlots);
        if (failing) rec.setup[psRecipes] = [](prjtest::RecordingMgr& m) { m.throwOnClose = true; };
        Messages m;
        ASSERT_TRUE(OpenProject(s.PrjFile()));
        // Open-time Load entries are dropped, so only close calls are compared.
        rec.log.clear();
        // RecpMgr throws in the failing run. All eleven closes must still run in order, and the
        // result becomes Failed with a single message.
        EXPECT_EQ(AskAndCloseProject(true), failing ? CloseResult::Failed : CloseResult::Closed);
        std::vector<std::string> want;
        for (const auto& n : kCloseOrder) want.push_back("Close " + n);
        EXPECT_EQ(rec.log, want);
        EXPECT_EQ(CurPrj, nullptr);
        if (failing) EXPECT_EQ(m.shown, std::vector<UString>{u"工程关闭失败!"});
        else EXPECT_TRUE(m.shown.empty());
    }
}

// No recorder is used here, so the real managers run. An unsaved dictionary change makes the close
// ask its save question.
TEST(CloseProject, AnsweringNoLeavesEveryFileAsItWas) {
    Scratch s;
    s.MakeTemplateProject();
    Messages m;
    ASSERT_TRUE(OpenProject(s.PrjFile()));
    const auto before = s.Snapshot();
    AddVariable(u"Pump1");  // an unsaved change of the dictionary
    m.answers = {nd::ui::mrNo};
    EXPECT_EQ(AskAndCloseProject(true), CloseResult::Closed);
    EXPECT_EQ(m.shown.front(), u"关闭工程，是否要保存所作的修改?");
    EXPECT_EQ(s.Snapshot(), before);
}

TEST(CloseProject, CancelKeepsTheProjectAndYesSaves) {
    Scratch s;
    s.MakeTemplateProject();
    Messages m;
    ASSERT_TRUE(OpenProject(s.PrjFile()));
    AddVariable(u"Pump1");
    const int count = DictMgr->GetCount();
    // The first close consumes Cancel and keeps the project. The second consumes Yes and saves.
    // Reopening then shows the added variable in the count.
    m.answers = {nd::ui::mrCancel, nd::ui::mrYes};
    EXPECT_EQ(AskAndCloseProject(true), CloseResult::Cancelled);
    EXPECT_NE(CurPrj, nullptr);
    EXPECT_EQ(AskAndCloseProject(true), CloseResult::Closed);
    ASSERT_TRUE(OpenProject(s.PrjFile()));
    EXPECT_EQ(DictMgr->GetCount(), count);
    // The queue is empty by now, so any question asked here gets UnaskedAnswer.
    AskAndCloseProject(true);
}

// A wizard that makes the folder from the templates, as the dialog does on OK.
class WizardHost : public IPrjHost {
public:
    // `ok` false stands for a cancelled dialog. Otherwise the folder is filled from the
    // installation's templates before the values are returned, all as strings.
    std::optional<TNewPrjInfo> RunNewPrjWizard(TNdPrjClass& prj) override {
        if (!ok) return std::nullopt;
        prj.PrjDir = folder;
        CopyPrjTemplates(AppDir(), folder);
        return TNewPrjInfo{u"新工程", u"描述", u"1280", u"720"};
    }
    void SetCaption(const UString& t) override { caption = t; }
    void AddRecentProject(const std::string& path, const UString& name) override { recent.emplace_back(path, name); }
    bool ok = true;
    std::string folder;
    UString caption;
    std::vector<std::pair<std::string, UString>> recent;
};

// The host is swapped with SetPrjHost and the previous one restored at the end.
TEST(NewProject, CancelLeavesNoProjectAndOkSavesTheWizardValuesAtOnce) {
    Scratch s;
    WizardHost host;
    host.folder = s.Prj();
    IPrjHost* old = SetPrjHost(&host);
    Messages m;
    host.ok = false;
    EXPECT_FALSE(NewProject());
    EXPECT_EQ(CurPrj, nullptr);
    host.ok = true;
    ASSERT_TRUE(NewProject());  // the first picture's dialog is cancelled (no picture editor yet)
    // The caption is built from the wizard's project name.
    EXPECT_EQ(host.caption, u"Nordalune Maker --新工程");
    EXPECT_EQ(m.shown.back(), u"新建工程完成，下面新建该工程的第一个画面");
    ASSERT_EQ(host.recent.size(), 1u);
    EXPECT_EQ(host.recent[0].first, MakePrjDir(s.Prj()) + "Project.ndeprj");
    AskAndCloseProject(true);
    // A fresh TNdPrjClass reads the saved file without OpenProject. This proves the values were
    // written at creation, with the width and height strings parsed to 1280 and 720.
    TNdPrjClass p;
    p.PrjDir = MakePrjDir(s.Prj());
    ASSERT_TRUE(p.LoadPrjFile());
    EXPECT_EQ(p.BasicOpt.PrjName, u"新工程");
    EXPECT_EQ(p.BasicOpt.PrjComment, u"描述");
    EXPECT_EQ(p.BasicOpt.ScrWidth, 1280);
    EXPECT_EQ(p.BasicOpt.ScrHeight, 720);
    SetPrjHost(old);
}

// Records the host calls in order. exitCode starts at -100 so a missing CloseMainWindow call stays
// visible.
class ExitHost : public IPrjHost {
public:
    bool SaveEnvOptions() override {
        steps.push_back("env");
        return envOk;
    }
    void ReleaseLinkPrototypes() override { steps.push_back("links"); }
    void CloseMainWindow(int code) override { exitCode = code; }
    bool envOk = true;
    int exitCode = -100;
    std::vector<std::string> steps;
};

TEST(ExitEditor, AFailingStepIsReportedTheRestRunAndTheCodeIsNonZero) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        Scratch s;
        s.MakeTemplateProject();
        ExitHost host;
        host.envOk = !fail;
        IPrjHost* old = SetPrjHost(&host);
        RecordingSlots rec(kFakeSlots);
        // In the failing run, both the environment save and the VarLogMgr close fail. Both host
        // steps must still run, and the exit code must be 1.
        rec.setup[psVarLogs] = [fail](prjtest::RecordingMgr& m) { m.closeResult = !fail; };
        Messages m;
        ASSERT_TRUE(OpenProject(s.PrjFile()));
        const int code = ExitEditor();
        EXPECT_EQ(CurPrj, nullptr);
        EXPECT_EQ(host.steps, (std::vector<std::string>{"env", "links"}));
        EXPECT_EQ(code, fail ? 1 : 0);
        EXPECT_EQ(host.exitCode, code);
        // A message is expected only in the failing run.
        EXPECT_EQ(m.shown.empty(), !fail);
        SetPrjHost(old);
    }
}

}  // namespace

namespace {

// Each ellipse gets a different rectangle, for example i=2 gives (2,2,12,22). `mode` picks a
// binary or XML archive. The document is stored inside a Pic node.
void WritePicture(const std::string& path, const UString& name, int elements, int mode) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    doc.SetInfo(name, u"", nd::NdRect{0, 0, 800, 600});
    for (int i = 0; i < elements; ++i) {
        auto* e = new CNdEllipse();
        e->SetRect(i, i, i + 10.0, i + 20.0);
        doc.Picture.AppendObject(e);
    }
    auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), mode);
    ar->EnterNode(u"Pic");
    doc.LoadStore(*ar);
    ar->LeaveNode();
    ASSERT_TRUE(ar->Close());
}

TEST(PictureList, KeepsItsSectionAndLoadsEveryPictureIntoTheModel) {
    Scratch s;
    s.MakeTemplateProject();
    Messages m;
    {
        // The project object lives only inside this block, so it is gone before OpenProject builds
        // the real one.
        TNdPrjClass p;
        p.PrjDir = MakePrjDir(s.Prj());
        // The flag catalogue is loaded from the installation before the project file, the same
        // order the IDATA generator uses.
        ASSERT_TRUE(p.RuntimeOpt.LoadFlagItems(s.App()));
        ASSERT_TRUE(p.LoadPrjFile());
        // The list as the picture editor will have written it.
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><PicMgr PicCount=\"2\">"
            "<Pic0 Name=\"主画面\" RunAutoOpen=\"1\"/><Pic1 Name=\"Trend\" RunAutoOpen=\"0\"/></PicMgr></XML_OBJ_STORE>";
        ASSERT_TRUE(nd::WriteWholeFile(s.Prj() + "/list.xml", text.data(), text.size()));
        // The list section is read into the picture list and then saved with the project file. It
        // ends up in Project.ndeprj with the same attributes.
        auto ar = nd::OpenObjArForRead(nd::FromUtf8(s.Prj() + "/list.xml"), nd::ObjArByContent);
        ar->EnterNode(u"PicMgr");
        p.Pictures().LoadStore(*ar);
        ar->LeaveNode();
        ASSERT_TRUE(p.SavePrjFile());
    }
    // One picture is stored as binary and one as XML, so loading must handle both formats.
    WritePicture(s.Prj() + "/主画面.ndpic", u"主画面", 3, nd::ObjArBin);
    WritePicture(s.Prj() + "/Trend.ndpic", u"Trend", 1, nd::ObjArXml);
    ASSERT_TRUE(OpenProject(s.PrjFile()));
    IPicList& pics = CurPrj->Pictures();
    ASSERT_EQ(pics.Count(), 2);
    EXPECT_TRUE(pics.RunAutoOpen(0));
    EXPECT_FALSE(pics.RunAutoOpen(1));
    ASSERT_NE(pics.Picture(0), nullptr);
    ASSERT_NE(pics.Picture(1), nullptr);
    EXPECT_EQ(pics.Picture(0)->Picture.GetObjectCount(), 3);
    EXPECT_EQ(pics.Picture(1)->GetName(), u"Trend");
    const auto before = s.Snapshot();
    ASSERT_TRUE(CurPrj->SavePrjFile());
    // Saving an unchanged project must reproduce every file byte for byte, list.xml included.
    EXPECT_EQ(s.Snapshot(), before) << "the list is written back as it was read";
    AskAndCloseProject(false);
    EXPECT_EQ(s.Snapshot(), before);
}

}  // namespace

namespace {

// Reports the two catalogue loads as set by the test.
class CatalogueHost : public IPrjHost {
public:
    bool LoadSpecialFunctions() override { return special; }
    bool LoadParamControls() override { return params; }
    bool special = true, params = true;
};

TEST(LoadCatalogues, AMissingCatalogueEndsTheEditorWithItsMessage) {
    struct Case {
        const char* name;
        bool special, params, funcdef;
        // With a message, exactly that one message must be shown and exit code 1 recorded.
        const char16_t* message;  // none: nothing shown, the editor goes on
    };
    const Case cases[] = {
        {"all present", true, true, true, nullptr},
        {"special functions", false, true, true, u"特殊功能管理器初始化错误!"},
        {"parametrised controls", true, false, true, u"参数化元件管理器初始化错误!"},
        {"system functions", true, true, false, u"系统函数初始化错误!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        // The system-function catalogue is the installation's FUNCDEF.xml, so removing the copy
        // makes its load fail.
        if (!c.funcdef) std::filesystem::remove(s.root / "app" / "IDATA" / "FUNCDEF.xml");
        CatalogueHost host;
        host.special = c.special;
        host.params = c.params;
        IPrjHost* old = SetPrjHost(&host);
        Messages m;
        LoadCatalogues();
        SetPrjHost(old);
        if (c.message) {
            EXPECT_EQ(m.shown, std::vector<UString>{c.message});
            EXPECT_EQ(m.exits, std::vector<int>{1});
        } else {
            EXPECT_TRUE(m.shown.empty());
            EXPECT_TRUE(m.exits.empty());
            EXPECT_GT(RuntimeFuncMgr().Count(), 0);
        }
        // RuntimeFuncMgr is shared by all cases, so it is emptied before the next one.
        RuntimeFuncMgr().Clear();
    }
}

}  // namespace
