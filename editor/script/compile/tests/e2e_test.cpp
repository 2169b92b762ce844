// The end-to-end project compiled, and every compiled file read back by the runtime's own
// readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "e2e_project.h"
#include "nd/files.h"
#include "nd/datetime.h"
#include "nd/process/AlarmEngine.h"
#include "nd/process/AppSchedule.h"
#include "nd/process/AlmGroup.h"
#include "nd/process/LogGroup.h"
#include "nd/process/ProcessStores.h"
#include "nd/process/RealCom.h"
#include "nd/process/RealDB.h"
#include "nd/process/Recipe.h"
#include "nd/process/VarFileLayout.h"
#include "nd/rtpictures/PicManager.h"
#include "nd/rtpictures/RtObjects.h"
#include "nd/rtpictures/RtPicture.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/runtime/NltMgr.h"
#include "nd/test/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace nd;

// The suite writes and compiles the project once, and every test reads the same compiled folder
// through the static members, so no test changes the files it finds there.
class EndToEnd : public ::testing::Test {
protected:
    // Port 1210 goes into the project only as a setting; no PLC is started and no test connects to
    // it.
    static void SetUpTestSuite() {
        std::string why;
        ASSERT_TRUE(e2e::WriteProject(ND_BIN_DIR, prj_->File("prj"), 1210, why)) << why;
        compile::CompileHooks hooks;
        // Each (id, width, height) the compiler reports is recorded for the image test, and the
        // hook answers true only for kImageId.
        hooks.noteImageUse = [](int32_t id, int32_t w, int32_t h) {
            images_.emplace(id, w, h);
            return id == e2e::kImageId;
        };
        std::vector<UString> errors;
        compiled_ = e2e::CompileProject(prj_->File("prj"), hooks, errors);
        // Each level-3 or level-4 message becomes its own non-fatal failure, so all of them are
        // shown, while compiled_ keeps the compiler's own verdict.
        for (const UString& e : errors) ADD_FAILURE() << ToUtf8(e);
    }
    // Releases the temporary folder once the last test of the suite has run.
    static void TearDownTestSuite() { prj_.reset(); }
    // Each test stops at once when compiling failed, so no reader runs on a folder that may be
    // half written.
    void SetUp() override { ASSERT_TRUE(compiled_); }
    // The trailing slash lets file names be appended directly, as in Out() + "VarIO.dat".
    static std::string Out() { return prj_->File("prj/RunTime/"); }

    // Built during static initialisation, before SetUpTestSuite runs, so the folder exists when
    // the project is written into it.
    static inline std::unique_ptr<test::TempDir> prj_ = std::make_unique<test::TempDir>("e2e");
    static inline bool compiled_ = false;
    // A set, so a repeated report of the same image at the same size counts once.
    static inline std::set<std::tuple<int32_t, int32_t, int32_t>> images_;
};

TEST_F(EndToEnd, TheDictionaryAndIOBindingsLoadIntoTheRuntimeDatabase) {
    rt::CRealDB db;
    rt::CRealCom com;
    rt::ProcessStores stores(db, com);
    // The project folder is set before any load, because the loads below read their files from it.
    db.SetProjectDir(Out());
    // The ports as the runtime reads them, without connecting to any.
    std::vector<uint8_t> devices;
    ASSERT_TRUE(ReadWholeFile(Out() + "PrjDevice.xml", devices));
    ASSERT_TRUE(com.ParseDeviceFile(devices.data(), devices.size()));
    ASSERT_EQ(stores.LoadVarDB(0), 0);
    ASSERT_EQ(stores.LoadVarIO(), 0);
    // FindVarByName gives a positive result for a name it finds; each of the seven names must be
    // found.
    for (const char16_t* name : {u"Pump", u"Speed", u"Count", u"Total", u"Level", u"Note", u"Valve"})
        EXPECT_GT(db.FindVarByName(name), 0) << ToUtf8(name);
    std::vector<uint8_t> io;
    ASSERT_TRUE(ReadWholeFile(Out() + "VarIO.dat", io));
    std::vector<rt::VarIORecord> ios;
    ASSERT_EQ(rt::ParseVarIO(io.data(), io.size(), ios), 0);
    // Six records for seven dictionary variables, so not every variable has an IO binding.
    EXPECT_EQ(ios.size(), 6u);

    // Alarms in the runtime's group numbering.
    rt::CAlarmGroupTree groups;
    rt::CAlarmEngine alarms(db, groups);
    alarms.SetProjectDir(Out());
    // The group tree is loaded before the alarms, since the engine was built over it and alarms
    // are placed in its groups.
    ASSERT_EQ(groups.Load(Out()), 0);
    EXPECT_GT(groups.FindByName(u"Tanks"), 0);
    ASSERT_EQ(alarms.LoadAlarms(), 0);
    EXPECT_EQ(db.GetAlarmCount(), 2);

    rt::SystemClock clock;
    rt::CLogGroups logs(db, clock);
    ASSERT_EQ(logs.LoadVarLogs(Out()), 0);
    // Two data groups, one for each data record of the project.
    EXPECT_EQ(logs.GetDataGroupCount(), 2);

    // Recipes are read from RunTimeData, not from the compiled RunTime folder; OpenTable returns 1
    // for a table it opened.
    rt::CRecipe recipes(db, prj_->File("prj/RunTimeData/"));
    for (const char16_t* name : {u"Morning", u"Evening"}) {
        ASSERT_EQ(recipes.OpenTable(name), 1) << ToUtf8(name);
        ASSERT_NE(recipes.Head(), nullptr);
    }

    std::vector<uint8_t> nlt;
    ASSERT_TRUE(ReadWholeFile(Out() + "LinearTable.dat", nlt));
    rt::CNltMgr tables;
    tables.LoadBytes(nlt.data(), nlt.size());
    ASSERT_EQ(tables.Count(), 1u);
    // Compared exactly, so the table's points must produce 40.0 without any rounding.
    EXPECT_EQ(tables.RawToEng(100, 1000), 40.0);
}

// Every element and link class of the start picture is read back; a text's id finds its
// text in MultiLang.dat.
TEST_F(EndToEnd, TheStartPictureAndItsTextsReadBack) {
    rt::CPicManager pics;
    pics.Load(Out());
    // Start is the only name in the list, so picture number 1 loaded below is read as that
    // picture.
    pics.SetList({u"Start"});
    rt::CNdPicDoc doc;
    ASSERT_TRUE(pics.LoadPictureFile(doc, 1));
    std::set<std::string> elements, links;
    const rt::CNdText* text = nullptr;
    // Only the picture's top-level elements are walked; the sets count each class once, and the
    // last text element seen is kept.
    for (size_t i = 0; i < doc.picture.Count(); ++i) {
        const rt::CNdControl& e = *doc.picture.GetAt(i);
        elements.insert(e.GetRuntimeClass()->m_lpszClassName);
        for (const auto& l : e.links) links.insert(l->GetRuntimeClass()->m_lpszClassName);
        if (auto* t = dynamic_cast<const rt::CNdText*>(&e)) text = t;
    }
    for (const char* c : {"CNdEllipse", "CNdLine", "CNdRndRect", "CNdGraphic", "CNdPie", "CNdPoly", "CNdCurve", "CNdPipe", "CNdText",
                          "CNdButton", "CNdAlarmWin", "CNdEventWin", "CNdRealTrend", "CNdHisTrend", "CNdUnion"})
        EXPECT_EQ(elements.count(c), 1u) << c;
    // 21 distinct link classes over all elements, whichever element carries each one.
    EXPECT_EQ(links.size(), 21u);

    ASSERT_NE(text, nullptr);
    // A non-zero id means the text's string is looked up in the language table rather than stored
    // in the element.
    ASSERT_NE(text->textId, 0);
    rt::CLanguageMgr lang;
    lang.SetProjectDir(Out());
    ASSERT_EQ(lang.SelectLanguage(0), 0);
    EXPECT_EQ(lang.GetText(uint32_t(text->textId)), u"液位");
}

// The compiled schedule, enumerated through the schedule library as the runtime does, on a
// day of its own clock: Fill at 08:00.
TEST_F(EndToEnd, TheScheduleRunsItsUserScript) {
    // The clock stands at 06:00 on 2026-03-10, a quarter of a day past midnight. UnixSeconds
    // counts from the OLE epoch, which is 25569 days before 1970-01-01, so midnight of 1970-01-01
    // (25569.0) gives 0.
    struct Day final : rt::IClock {
        double ole = *EncodeDate(2026, 3, 10) + 0.25;
        SYSTEMTIME LocalTime() const override { return *DateTimeToSystemTime(ole); }
        int64_t UnixSeconds() const override { return int64_t((ole - 25569.0) * 86400.0); }
        uint64_t TickMs() const override { return 1000; }
    } day;
    ASSERT_TRUE(fs::exists(Out() + "AppSchedule.schd"));
    // Messages from the schedule are discarded.
    rt::CAppSchedule schedule(Out(), std::string(ND_BIN_DIR) + "/libNdSchdEx.so", day, [](const UString&) {});
    ASSERT_EQ(schedule.Load(), 0);
    ASSERT_EQ(schedule.Items().size(), 1u);
    EXPECT_EQ(schedule.Items()[0]->scripts, std::vector<UString>{u"Fill"});
    // 8.0 / 24 is 0.3333 of a day, so the item fires at 08:00 that day; the tolerance of 1e-6 day
    // is under 0.1 s.
    EXPECT_NEAR(schedule.Items()[0]->time, *EncodeDate(2026, 3, 10) + 8.0 / 24, 1e-6);
}

// The library is told of the image at each size it is shown at.
TEST_F(EndToEnd, AnImageShownAtTwoSizesIsNotedAtBoth) {
    // Only the sizes noted for kImageId count; other images the compiler reported are ignored.
    std::set<std::pair<int32_t, int32_t>> sizes;
    for (const auto& [id, w, h] : images_)
        if (id == e2e::kImageId) sizes.emplace(w, h);
    EXPECT_EQ(sizes, (std::set<std::pair<int32_t, int32_t>>{{40, 20}, {80, 40}}));
}

}  // namespace
