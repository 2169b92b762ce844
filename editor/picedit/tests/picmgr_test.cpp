// The picture list over a project folder: files in both encodings, the project file's section
// as the runtime reads it, the editor state, and the list's operations with their failures.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "../../shell/tests/runtime_reader.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdText.h"
#include "nd/CNdUnion.h"
#include "nd/CNdWindowControl.h"
#include "nd/GraphicServices.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/draw/surface.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/UndoMgr.h"
#include "pic_fixture.h"

using namespace nd::picedit;
using namespace pictest;
using nd::NdRect;

namespace {


// Makes one undoable edit to an open picture. The snapshot is taken before the ellipse is
// appended, so the picture reads as modified and each call adds one undo entry; twelve calls leave
// an undo list of twelve. Every caller opens the editor first.
void Change(TPicUI& p) {
    p.Editor()->PushUndoSnapshot();
    auto* e = new CNdEllipse();
    e->SetRect(1, 1, 5, 5);
    p.Picture.AppendObject(e);
}

// ---- files ----

class PicFileEncoding : public ::testing::TestWithParam<bool> {};

// Writes a document by hand into a "Pic" node in the parameter's encoding (true binary, false
// XML), then reads it back through LoadPicDoc. LoadPicDoc has to detect the encoding itself, and
// the name, comment, page, colour, border, interval and the one named ellipse must all come back
// unchanged.
TEST_P(PicFileEncoding, ADocumentComesBackAsItWasWritten) {
    PicFolder f;
    const std::string path = (f.dir / "a.ndpic").string();
    CNdPicDoc doc;
    doc.SetInfo(u"画面甲", u"说明", NdRect{10, 20, 810, 620});
    doc.Prop.BkColor = 0x123456;
    doc.Prop.BorderWidth = 3;
    doc.Interval = 500;
    auto* e = new CNdEllipse();
    e->SetRect(100, 50, 160, 90);
    e->SetName(UString(u"球"));
    doc.Picture.AppendObject(e);
    {
        // The archive lives in its own block so that it is closed before LoadPicDoc opens the same
        // path. A failed Close stops the test rather than comparing a partial file.
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), GetParam() ? nd::ObjArBin : nd::ObjArXml);
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        ASSERT_TRUE(ar->Close());
    }
    CNdPicDoc back;
    ASSERT_TRUE(LoadPicDoc(path, back));
    EXPECT_EQ(UString(back.GetName()), u"画面甲");
    EXPECT_EQ(UString(back.GetComment()), u"说明");
    EXPECT_EQ(back.Page.right, 810);
    EXPECT_EQ(back.Prop.BkColor, 0x123456);
    EXPECT_EQ(back.Prop.BorderWidth, 3);
    EXPECT_EQ(back.Interval, 500);
    ASSERT_EQ(back.Picture.GetObjectCount(), 1);
    EXPECT_EQ(back.Picture.GetObject(0)->Left, 100);
    EXPECT_EQ(*back.Picture.GetObject(0)->GetName(), u"球");
}
// Runs the round trip once as XML (false) and once as binary (true).
INSTANTIATE_TEST_SUITE_P(Both, PicFileEncoding, ::testing::Values(false, true));

// A "Pic" node holding only a Name still loads. The name is taken and every other field keeps its
// constructor value: no elements, the untitled title, and a page whose right edge is 0.
TEST(PicFile, MissingKeysLeaveTheDocumentAsConstructed) {
    PicFolder f;
    const std::string path = (f.dir / "bare.ndpic").string();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><Pic Name=\"b\"/></XML_OBJ_STORE>";
    ASSERT_TRUE(nd::WriteWholeFile(path, xml.data(), xml.size()));
    CNdPicDoc doc;
    ASSERT_TRUE(LoadPicDoc(path, doc));
    EXPECT_EQ(UString(doc.GetName()), u"b");
    EXPECT_EQ(doc.Picture.GetObjectCount(), 0);
    EXPECT_EQ(doc.Prop.Title, kUntitledTitle);
    EXPECT_EQ(doc.Page.right, 0);
    // Not a picture archive at all.
    const std::string other = (f.dir / "other.ndpic").string();
    const std::string bad = "<?xml version=\"1.0\"?><XML_OBJ_STORE><Nope/></XML_OBJ_STORE>";
    ASSERT_TRUE(nd::WriteWholeFile(other, bad.data(), bad.size()));
    CNdPicDoc none;
    // A root without a "Pic" node fails, and so does a path with no file; the same document object
    // is reused for both.
    EXPECT_FALSE(LoadPicDoc(other, none));
    EXPECT_FALSE(LoadPicDoc((f.dir / "absent.ndpic").string(), none));
}

// ---- the project file's section ----

TEST(PicMgrSection, TheRuntimeReadsTheListAndItsStartPictures) {
    PicFolder f;
    // Three pictures are listed, and indices 0 and 2 are marked to open at run start. The runtime
    // should therefore report 主画面 and 报警 in list order and skip 画面2.
    f.List({u"主画面", u"画面2", u"报警"});
    f.mgr->SetRunAutoOpen(0, true);
    f.mgr->SetRunAutoOpen(2, true);
    const std::string path = (f.dir / "Project.ndeprj").string();
    {
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), nd::ObjArXml);
        ar->EnterNode(u"PicMgr");
        f.mgr->LoadStore(*ar);
        ar->LeaveNode();
        ASSERT_TRUE(ar->Close());
    }
    // The runtime's own reader parses the section rather than TPicUIMgr, so the layout is checked
    // as the runtime sees it.
    const rtreader::ProjectOptions o = rtreader::ReadProject(path);
    ASSERT_TRUE(o.Found);
    EXPECT_EQ(o.PicCount, 3);
    EXPECT_EQ(o.StartPictures, (std::vector<UString>{u"主画面", u"报警"}));
    // And the editor reads it back into a list of closed pictures.
    TPicUIMgr again(f.dir.string());
    auto ar = nd::OpenObjArForRead(nd::FromUtf8(path), nd::ObjArByContent);
    ar->EnterNode(u"PicMgr");
    again.LoadStore(*ar);
    ar->LeaveNode();
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_EQ(again.GetItem(1)->PicName(), u"画面2");
    EXPECT_TRUE(again.RunAutoOpen(2));
    EXPECT_FALSE(again.GetItem(0)->IsEditorOpen());
}

// Of five entries only the first "good" survives. Two path-like names, an empty name and the
// repeated "good" are all dropped, and each of the two path-like names is reported in a shown
// message.
TEST(PicMgrSection, NamesThatCannotBeFileNamesAreSkipped) {
    PicFolder f;
    const std::string path = (f.dir / "list.xml").string();
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><PicMgr PicCount=\"5\">"
        "<Pic0 Name=\"good\"/><Pic1 Name=\"../../etc/x\"/><Pic2 Name=\"a/b\"/><Pic3 Name=\"\"/><Pic4 Name=\"good\"/>"
        "</PicMgr></XML_OBJ_STORE>";
    ASSERT_TRUE(nd::WriteWholeFile(path, xml.data(), xml.size()));
    auto ar = nd::OpenObjArForRead(nd::FromUtf8(path), nd::ObjArByContent);
    ar->EnterNode(u"PicMgr");
    f.mgr->LoadStore(*ar);
    ASSERT_EQ(f.mgr->GetCount(), 1);
    EXPECT_EQ(f.mgr->GetItem(0)->PicName(), u"good");
    EXPECT_TRUE(f.Shown(u"../../etc/x"));
    EXPECT_TRUE(f.Shown(u"a/b"));
}

// ---- editor state ----

struct StateCase {
    // Case label; the name generator turns its spaces into underscores.
    const char* name;
    std::string xml;
    std::vector<bool> reopened;  // per picture A, B, C
    int fixedPages;              // pages shown: 1 the IO page only, 2 IO then dictionary
    bool bActive;
};

class EditorStateRead : public ::testing::TestWithParam<StateCase> {};

// A host that records, in order, every fixed page the manager asks to show.
struct PageRecorder : FakeHost {
    void ShowFixedPage(int i) override { fixed.push_back(i); }
    std::vector<int> fixed;
};

// Each case writes EditorState.XML beside three empty pictures A, B and C, and LoadPictures reads
// it after the list. Reading stops at the first entry whose name is empty or not listed, so later
// entries are not opened. In these cases a state carrying LastActived shows page 1 alone, while
// one without it, or a damaged file, shows page 1 then page 2.
TEST_P(EditorStateRead, OpensTheEditorsListedAndStopsAtTheFirstUnknownName) {
    const StateCase& c = GetParam();
    PicFolder f;
    PageRecorder host;
    SetPicHost(&host);
    for (const UString n : {u"A", u"B", u"C"}) f.WritePicture(f.File(n), {});
    f.List({u"A", u"B", u"C"});
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE>" + c.xml + "</XML_OBJ_STORE>";
    // The state file has a fixed name, and LoadPictures looks for it in the project folder.
    ASSERT_TRUE(nd::WriteWholeFile((f.dir / "EditorState.XML").string(), xml.data(), xml.size()));
    f.mgr->LoadPictures();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.mgr->GetItem(i)->IsEditorOpen(), c.reopened[size_t(i)]) << c.name << " " << i;
    EXPECT_EQ(int(host.fixed.size()), c.fixedPages) << c.name;
    EXPECT_EQ(host.fixed.front(), 1);
    // The loading flag is cleared again whatever the state file held, a damaged file included.
    EXPECT_FALSE(f.mgr->Loading);
    SetPicHost(&f.host);
}

// "all": C has LastOpen 0, so only A and B reopen. "empty name stops": Pic1 has no name, so C is
// skipped despite its LastOpen 1. "unknown name stops": Pic0 names Gone, so B is never reached.
// "last active not open": C is named active but only A reopens. "damaged": the XML is cut off and
// nothing opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorStateRead,
    ::testing::Values(
        StateCase{"all", "<EditorState LastActived=\"B\" PicCount=\"3\"><Pic0 Name=\"A\" LastOpen=\"1\"/>"
                         "<Pic1 Name=\"B\" LastOpen=\"1\"/><Pic2 Name=\"C\" LastOpen=\"0\"/></EditorState>",
                  {true, true, false}, 1, true},
        StateCase{"empty name stops", "<EditorState PicCount=\"3\"><Pic0 Name=\"A\" LastOpen=\"1\"/>"
                                      "<Pic1 Name=\"\" LastOpen=\"1\"/><Pic2 Name=\"C\" LastOpen=\"1\"/></EditorState>",
                  {true, false, false}, 2, false},
        StateCase{"unknown name stops", "<EditorState PicCount=\"3\"><Pic0 Name=\"Gone\" LastOpen=\"1\"/>"
                                        "<Pic1 Name=\"B\" LastOpen=\"1\"/></EditorState>",
                  {false, false, false}, 2, false},
        StateCase{"last active not open", "<EditorState LastActived=\"C\" PicCount=\"1\"><Pic0 Name=\"A\" "
                                          "LastOpen=\"1\"/></EditorState>",
                  {true, false, false}, 1, false},
        StateCase{"damaged", "<EditorState PicCount=\"2\"><Pic0 Name=\"A\" LastOpen=\"1\"", {false, false, false}, 2,
                  false}),
    [](const auto& i) {
        // gtest allows only letters, digits and underscores in parameter names, so each space
        // becomes an underscore; "empty name stops" gives empty_name_stops.
        std::string s = i.param.name;
        for (char& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

// Only B is open, and the host reports it as active when CloseAll runs. CloseAll empties the list
// and writes the editor state, so listing and loading again reopens B alone and records B as
// LastActive.
TEST(EditorState, ClosingWritesWhatTheNextOpeningReads) {
    PicFolder f;
    for (const UString n : {u"A", u"B"}) f.WritePicture(f.File(n), {});
    f.List({u"A", u"B"});
    f.mgr->LoadPictures();
    f.mgr->GetItem(1)->OpenEditor();
    // Set before CloseAll so the written state names B, and cleared afterwards so the host holds
    // no pointer into the emptied list.
    f.host.active = f.mgr->GetItem(1);
    f.mgr->CloseAll();
    f.host.active = nullptr;
    EXPECT_EQ(f.mgr->GetCount(), 0);
    f.List({u"A", u"B"});
    f.mgr->LoadPictures();
    EXPECT_FALSE(f.mgr->GetItem(0)->IsEditorOpen());
    EXPECT_TRUE(f.mgr->GetItem(1)->IsEditorOpen());
    EXPECT_EQ(f.mgr->LastActive, u"B");
}

// ---- the list's operations ----

TEST(PicList, NewPictureIsWrittenAtOnceAndCancelMakesNone) {
    // NewPicture takes its name from the host. An empty name makes no picture and no list entry. A
    // usable name writes the file at once and leaves the editor open and unmodified, with
    // background 0xE0E0E0. A name with a slash is refused and the count stays at one.
    PicFolder f;
    f.host.newName.clear();
    EXPECT_EQ(f.mgr->NewPicture(false), nullptr);
    EXPECT_EQ(f.mgr->GetCount(), 0);
    f.host.newName = u"画面1";
    TPicUI* p = f.mgr->NewPicture(false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(nd::FileExists(f.File(u"画面1")));
    EXPECT_TRUE(p->IsEditorOpen());
    EXPECT_FALSE(p->IsModified());
    EXPECT_EQ(p->Prop.BkColor, 0xE0E0E0);
    // A name that cannot be a file name makes no picture.
    f.host.newName = u"a/b";
    EXPECT_EQ(f.mgr->NewPicture(false), nullptr);
    EXPECT_EQ(f.mgr->GetCount(), 1);
}

struct DeleteCase {
    const char* name;
    // open and modified set the picture's state before DeletePic: open through OpenEditor,
    // modified through Change.
    bool open, modified;
    std::deque<int> answers;  // the delete question first, then any save question
    bool gone;
};

class PicDelete : public ::testing::TestWithParam<DeleteCase> {};

// The queued answers feed the message boxes in order. Confirming removes both the file and the
// list entry whether the picture is closed, open or modified, and mrCancel keeps both. DeletePic's
// return value matches whether the picture went, and no case may show the save question.
TEST_P(PicDelete, NoFileRemainsWhateverIsAnswered) {
    const DeleteCase& c = GetParam();
    PicFolder f;
    f.WritePicture(f.File(u"P"), {{NdRect{0, 0, 10, 10}, u""}});
    f.List({u"P"});
    f.mgr->LoadPictures();
    TPicUI* p = f.mgr->GetItem(0);
    if (c.open) p->OpenEditor();
    if (c.modified) Change(*p);
    f.answers = c.answers;
    EXPECT_EQ(f.mgr->DeletePic(p), c.gone);
    EXPECT_EQ(nd::FileExists(f.File(u"P")), !c.gone);
    EXPECT_EQ(f.mgr->GetCount(), c.gone ? 0 : 1);
    // No question about saving a picture that is being deleted.
    EXPECT_FALSE(f.Shown(u"是否要保存"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PicDelete,
                         ::testing::Values(DeleteCase{"closed", false, false, {nd::ui::mrOk}, true},
                                           DeleteCase{"open", true, false, {nd::ui::mrOk}, true},
                                           DeleteCase{"modified", true, true, {nd::ui::mrOk, nd::ui::mrYes}, true},
                                           DeleteCase{"cancelled", true, true, {nd::ui::mrCancel}, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The listed picture 画面1 already has an element 泵, and the installed name sources point at this
// manager, which lets the import see names used in other pictures. The imported file also has the
// stem 画面1, so the picture takes the next free name 画面2 and its copy is written under that name.
// Of the elements, the second 阀 becomes 阀1, 泵 becomes 泵1, and the unnamed one stays unnamed; the
// result is unmodified.
TEST(PicList, ImportGivesFreeNamesToThePictureAndToEveryClashingElement) {
    PicFolder f;
    f.WritePicture(f.File(u"画面1"), {{NdRect{0, 0, 10, 10}, u"泵"}});
    f.List({u"画面1"});
    f.mgr->LoadPictures();
    nd::shell::NameSources src = nd::shell::GetNameSources();
    ASSERT_EQ(src.pictures, f.mgr.get());
    const fs::path outside = f.dir / "in";
    fs::create_directories(outside);
    const std::string file = (outside / "画面1.ndpic").string();
    // Two elements that clash with each other and one that clashes with the listed picture.
    f.WritePicture(file, {{NdRect{0, 0, 5, 5}, u"阀"}, {NdRect{5, 5, 9, 9}, u"阀"}, {NdRect{1, 1, 2, 2}, u"泵"},
                          {NdRect{2, 2, 3, 3}, u""}});
    TPicUI* p = f.mgr->ImportPic(file);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PicName(), u"画面2");
    EXPECT_EQ(UString(p->GetName()), u"画面2");
    EXPECT_TRUE(nd::FileExists(f.File(u"画面2")));
    std::vector<UString> names;
    // An element without a name is recorded as an empty string, so the four positions line up with
    // the expected list.
    for (CNdControl* el : p->Picture.Objects()) names.push_back(el->GetName() ? *el->GetName() : UString());
    EXPECT_EQ(names, (std::vector<UString>{u"阀", u"阀1", u"泵1", u""}));
    EXPECT_FALSE(p->IsModified());
    // Stems that cannot be picture names are refused before anything is made.
    for (const char* stem : {"..", "9lives", "a b\t"}) {
        const std::string bad = (outside / (std::string(stem) + ".ndpic")).string();
        f.WritePicture(bad, {});
        EXPECT_EQ(f.mgr->ImportPic(bad), nullptr) << stem;
    }
    EXPECT_EQ(f.mgr->ImportPic((outside / "absent.ndpic").string()), nullptr);
    EXPECT_EQ(f.mgr->GetCount(), 2);
}

// The name is 25 characters long. The list name and the file keep all 25, the document's own name
// holds only the first 20, and FindForTree finds the picture by those 20.
TEST(PicList, ALongNameIsCutInTheDocumentOnly) {
    PicFolder f;
    const UString name = u"ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    const std::string file = (f.dir / "in.ndpic").string();
    fs::create_directories(f.dir / "x");
    const std::string src = (f.dir / "x" / (nd::ToUtf8(name) + ".ndpic")).string();
    f.WritePicture(src, {});
    TPicUI* p = f.mgr->ImportPic(src);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PicName(), name);
    EXPECT_EQ(UString(p->GetName()), name.substr(0, 20));
    EXPECT_TRUE(nd::FileExists(f.File(name)));
    EXPECT_EQ(f.mgr->FindForTree(name.substr(0, 20)), p);
}

// Renaming through ApplyPicProps writes New before removing Old, so the element survives in the
// new file. When the target cannot be written the call returns false, and both the name New and
// its file stay.
TEST(PicList, ARenameWritesTheNewFileBeforeTheOldOneGoes) {
    PicFolder f;
    f.WritePicture(f.File(u"Old"), {{NdRect{0, 0, 10, 10}, u""}});
    f.List({u"Old"});
    f.mgr->LoadPictures();
    TPicUI* p = f.mgr->GetItem(0);
    p->OpenEditor();
    EXPECT_TRUE(p->ApplyPicProps(u"New"));
    EXPECT_FALSE(nd::FileExists(f.File(u"Old")));
    CNdPicDoc back;
    ASSERT_TRUE(LoadPicDoc(f.File(u"New"), back));
    EXPECT_EQ(back.Picture.GetObjectCount(), 1);
    // When the new file cannot be written the old one stays and so does the name.
    fs::create_directories(f.dir / "Blocked.ndpic");
    EXPECT_FALSE(p->ApplyPicProps(u"Blocked"));
    EXPECT_EQ(p->PicName(), u"New");
    EXPECT_TRUE(nd::FileExists(f.File(u"New")));
}

// The truncated XML cannot be read. With mrCancel the picture stays in the list marked unreadable,
// while the good picture loads its element.
TEST(PicList, AnUnreadablePictureIsNeverWritten) {
    PicFolder f;
    const std::string garbage = "<?xml version=\"1.0\"?><XML_OBJ_STORE><Pic><DATA Count=\"1\"><OBJ0 ";
    ASSERT_TRUE(nd::WriteWholeFile(f.File(u"Bad"), garbage.data(), garbage.size()));
    f.WritePicture(f.File(u"Good"), {{NdRect{0, 0, 10, 10}, u""}});
    f.List({u"Bad", u"Good"});
    f.answers = {nd::ui::mrCancel};  // keep it
    f.mgr->LoadPictures();
    ASSERT_EQ(f.mgr->GetCount(), 2);
    TPicUI* bad = f.mgr->GetItem(0);
    EXPECT_TRUE(bad->Unreadable());
    EXPECT_EQ(f.mgr->GetItem(1)->Picture.GetObjectCount(), 1);
    // Force save, a project-wide replace and an edit with a save all leave the bytes alone.
    f.mgr->ForceSave = true;
    f.mgr->SaveAllPictures();
    f.mgr->ForceSave = false;
    f.mgr->ReplaceVarInAll(u"a", u"b");
    f.mgr->ReplaceVar(3, u"a", u"b");
    bad->OpenEditor();
    Change(*bad);
    EXPECT_FALSE(bad->SaveIfModified());
    EXPECT_TRUE(bad->IsModified());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::ReadWholeFile(f.File(u"Bad"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), garbage);
}

// Answering mrOk to the file error deletes Bad from disk and from the list, and loading goes on to
// Good, whose named element G is registered. The message names the file as 文件错误:[Bad].
TEST(PicList, AnUnreadablePictureDeletedAtOpeningLetsTheNextOneLoad) {
    PicFolder f;
    const std::string garbage = "not an archive";
    ASSERT_TRUE(nd::WriteWholeFile(f.File(u"Bad"), garbage.data(), garbage.size()));
    f.WritePicture(f.File(u"Good"), {{NdRect{0, 0, 10, 10}, u"G"}});
    f.List({u"Bad", u"Good"});
    f.answers = {nd::ui::mrOk};
    f.mgr->LoadPictures();
    ASSERT_EQ(f.mgr->GetCount(), 1);
    EXPECT_EQ(f.mgr->GetItem(0)->PicName(), u"Good");
    EXPECT_EQ(f.mgr->GetItem(0)->NamedItems().size(), 1u);
    EXPECT_FALSE(nd::FileExists(f.File(u"Bad")));
    EXPECT_TRUE(f.Shown(u"文件错误:[Bad]"));
}

// After twelve edits the file is replaced by a folder of the same name. The save fails without
// losing anything: the picture stays modified, all twelve undo entries remain, the shown message
// contains the file's path, and the caption keeps its trailing asterisk.
TEST(PicList, AFailedSaveKeepsTheEditsAndNamesTheFile) {
    PicFolder f;
    f.WritePicture(f.File(u"P"), {});
    f.List({u"P"});
    f.mgr->LoadPictures();
    TPicUI* p = f.mgr->GetItem(0);
    p->OpenEditor();
    for (int i = 0; i < 12; ++i) Change(*p);
    // The file's place is taken by a folder: the write fails.
    fs::remove(f.File(u"P"));
    fs::create_directories(f.File(u"P"));
    EXPECT_FALSE(p->SaveIfModified());
    EXPECT_TRUE(p->IsModified());
    EXPECT_EQ(p->Undo()->UndoList.size(), 12u);
    EXPECT_TRUE(f.Shown(nd::FromUtf8(f.File(u"P"))));
    EXPECT_EQ(f.host.captions.back(), u"P*");
    // Closing asks, and a Yes that cannot save still closes (the edits were offered).
    f.answers = {nd::ui::mrYes};
    p->CloseEditor(true);
    EXPECT_TRUE(f.Shown(u"\"P\"画面已修改，是否要保存?"));
}

// For an unmodified picture SaveIfModified returns true without writing, which the removed file
// staying absent shows. With ForceSave the same closed picture is written and left closed.
TEST(PicList, ForceSaveWritesAClosedPictureAndClosesItAgain) {
    PicFolder f;
    f.WritePicture(f.File(u"P"), {{NdRect{0, 0, 10, 10}, u""}}, false);
    f.List({u"P"});
    f.mgr->LoadPictures();
    fs::remove(f.File(u"P"));
    EXPECT_TRUE(f.mgr->GetItem(0)->SaveIfModified());
    EXPECT_FALSE(nd::FileExists(f.File(u"P")));  // not modified: nothing written
    f.mgr->ForceSave = true;
    EXPECT_TRUE(f.mgr->GetItem(0)->SaveIfModified());
    f.mgr->ForceSave = false;
    EXPECT_TRUE(nd::FileExists(f.File(u"P")));
    EXPECT_FALSE(f.mgr->GetItem(0)->IsEditorOpen());
}

// Answering mrNo while closing drops the appended ellipse. The picture is read again from its
// file, with its one element and no pending change.
TEST(PicList, ClosingWithoutSavingReloadsTheFile) {
    PicFolder f;
    f.WritePicture(f.File(u"P"), {{NdRect{0, 0, 10, 10}, u""}});
    f.List({u"P"});
    f.mgr->LoadPictures();
    TPicUI* p = f.mgr->GetItem(0);
    p->OpenEditor();
    Change(*p);
    f.answers = {nd::ui::mrNo};
    p->CloseEditor(true);
    EXPECT_EQ(p->Picture.GetObjectCount(), 1);
    EXPECT_FALSE(p->IsModified());
}

// ---- variable replacement ----

struct ReplaceCase {
    // The scope passed to ReplaceVar; count is the number of replacements it must return.
    int scope;
    int count;
    std::vector<bool> modified;  // A (open, active, one selected), B (open), C (closed)
    bool cSaved;
};

class PicReplace : public ::testing::TestWithParam<ReplaceCase> {};

// Appends a plain text element, but the variable goes only into the picture's open script as
// "var=1". Each picture therefore holds exactly one occurrence, and selecting the text selects
// nothing that names the variable.
CNdText* TextWithLink(TPicUI& p, const UString& var) {
    auto* t = new CNdText();
    t->SetRect(0, 0, 40, 20);
    t->SetText(UString(u"x"));
    p.Picture.AppendObject(t);
    p.SOpen.Exp = var + u"=1";
    return t;
}

// A and B are open, A is active with its text selected, and C stays closed with its file removed,
// so C's file existing afterwards shows that the replace wrote C. Expected per scope: 0 counts 0;
// 1 counts A's one; 2 counts A and B; 3 counts all three and saves C; 4 counts 3 and saves C
// without marking A or B; 5 counts nothing.
TEST_P(PicReplace, EachScopeCountsAndMarksOrSavesItsPictures) {
    const ReplaceCase& c = GetParam();
    PicFolder f;
    for (const UString n : {u"A", u"B", u"C"}) f.WritePicture(f.File(n), {});
    f.List({u"A", u"B", u"C"});
    f.mgr->LoadPictures();
    for (int i = 0; i < 3; ++i) TextWithLink(*f.mgr->GetItem(i), u"Tank");
    TPicUI* a = f.mgr->GetItem(0);
    a->OpenEditor();
    f.mgr->GetItem(1)->OpenEditor();
    f.host.active = a;
    a->Editor()->Select(a->Picture.GetObject(0), false);
    fs::remove(f.File(u"C"));
    EXPECT_EQ(f.mgr->ReplaceVar(c.scope, u"Tank", u"Level"), c.count) << c.scope;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f.mgr->GetItem(i)->IsModified(), c.modified[size_t(i)]) << c.scope << i;
    EXPECT_EQ(nd::FileExists(f.File(u"C")), c.cSaved) << c.scope;
    f.host.active = nullptr;
}

// The selected text has no link; the picture's open script names the variable once.
INSTANTIATE_TEST_SUITE_P(Scopes, PicReplace,
                         ::testing::Values(ReplaceCase{0, 0, {false, false}, false},
                                           ReplaceCase{1, 1, {true, false}, false},
                                           ReplaceCase{2, 2, {true, true}, false},
                                           ReplaceCase{3, 3, {true, true}, true},
                                           ReplaceCase{4, 3, {false, false}, true},
                                           ReplaceCase{5, 0, {false, false}, false}));

// Even with no occurrence found, ReplaceVarInAll writes each closed picture, so the removed file
// is back afterwards.
TEST(PicReplaceAll, SavesEveryClosedPictureEvenUnchanged) {
    PicFolder f;
    f.WritePicture(f.File(u"A"), {});
    f.List({u"A"});
    f.mgr->LoadPictures();
    fs::remove(f.File(u"A"));
    EXPECT_EQ(f.mgr->ReplaceVarInAll(u"Nothing", u"Else"), 0);
    EXPECT_TRUE(nd::FileExists(f.File(u"A")));
}

// The record, recipe and alarm managers are reached only through the shell's globals. Each global
// is swapped to the local manager for the call and swapped back straight after. That gives five
// replacements: the picture's script 1, the record's two entries, the recipe's row 1 and the alarm
// named Tank.
TEST(PicReplaceAll, RecordsRecipesAndAlarmsFollowThePictures) {
    PicFolder f;
    TextWithLink(f.OnePicture(u"A"), u"Tank");
    const std::string folder = f.dir.string() + "/";
    nd::alarms::TVarLogMgr records(folder);
    auto rec = std::make_unique<nd::alarms::CNdLogVar>();
    rec->Name = u"Log1";
    rec->Vars = {u"Tank", u"Other", u"Tank"};
    records.Append(std::move(rec));
    nd::alarms::TRecpMgr recipes(folder);
    recipes.Append(u"R1");
    nd::shell::TStrGrid table;
    table.SetSize(3, 3);
    // Row 0 is the header and column 0 holds variable names, so Tank sits in row 1.
    const char16_t* cells[3][3] = {{u"变量名", u"类型", u"A"}, {u"Tank", u"", u"5"}, {u"Other", u"", u"1"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) table.Cell(r, c) = cells[r][c];
    ASSERT_TRUE(nd::alarms::TRecpMgr::WriteCsv(recipes.CsvPath(u"R1"), table));
    nd::alarms::AlarmContext ctx;
    ctx.projectFolder = folder;
    nd::alarms::TAlarmMgr alarms(ctx);
    auto alarm = std::make_unique<nd::alarms::TAlarmItem>();
    alarm->SetName(u"Tank");
    alarms.AddItem(std::move(alarm));
    // Holds a reference to the global and the value to swap in; swapping twice puts every global
    // back.
    struct Slot {
        nd::shell::IPrjManager*& global;
        nd::shell::IPrjManager* was;
    } slots[] = {{nd::shell::VarLogMgr, &records}, {nd::shell::RecpMgr, &recipes}, {nd::shell::AlarmMgr, &alarms}};
    for (Slot& sl : slots) std::swap(sl.global, sl.was);
    // The picture's script 1, the record's two variables, the recipe's row 1, the alarm 1.
    const int n = f.mgr->ReplaceVarInAll(u"Tank", u"Level");
    for (Slot& sl : slots) std::swap(sl.global, sl.was);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(records.Items()[0]->Vars, (std::vector<UString>{u"Level", u"Other", u"Level"}));
    nd::shell::TStrGrid back;
    ASSERT_TRUE(nd::alarms::TRecpMgr::ReadCsv(recipes.CsvPath(u"R1"), back));
    EXPECT_EQ(back.Cell(1, 0), u"Level");
    EXPECT_NE(alarms.Find(u"Level"), nullptr);
    EXPECT_EQ(alarms.Find(u"Tank"), nullptr);
}

// ---- what the editor renders, registers and regenerates ----

// A window element whose captured image is one colour; counts its captures.
class ImageWindow : public CNdWindowControl {
public:
    // captures points at a counter owned by the caller, and it must outlive the window and every
    // clone.
    ImageWindow(int* captures, nd::draw::ColorRef colour) : captures_(captures), colour_(colour) {}
    bool SupportsNativeWindow() const override { return true; }
    // Fills an image the size of the element with one colour and counts the call. A rect
    // (250,200)-(290,230) gives a 40 by 30 image.
    void CaptureSnapshot() override {
        ++*captures_;
        const NdRect r = GetIntRect();
        nd::draw::Bitmap one(1, 1);
        // The 1 by 1 bitmap only supplies a device context, from which an image of the element's
        // size is created.
        Snapshot = nd::draw::OpenDC(one)->CreateCompatible(r.right - r.left, r.bottom - r.top);
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x) Snapshot->SetPixel(x, y, colour_);
    }
    void CopyWindowFrom(const CNdWindowControl&) override {}
    // The clone shares the same counter, so captures by copies add to one total.
    ImageWindow* Clone() const override { return new ImageWindow(captures_, colour_); }

private:
    int* captures_;
    nd::draw::ColorRef colour_;
};

// The rendered bitmap is the page plus a 2-pixel border on each side. A 400 by 300 page gives 404
// by 304, and page point (x, y) lands at (x+2, y+2). The ellipse centre, a point inside the window
// and a background point are checked with the editor closed and then open.
TEST(PicRender, ThePageAtTheScreenSizeWithTheWindowsImagesOverIt) {
    PicFolder f;
    TPicUI& p = f.OnePicture(u"P");
    p.Page = NdRect{0, 0, 400, 300};
    p.Prop.BkColor = 0xFFFFFF;
    auto* e = new CNdEllipse();
    e->SetRect(100, 50, 200, 120);
    e->Brush.SetColor(0x0000FF);
    p.Picture.AppendObject(e);
    int captures = 0;
    auto* w = new ImageWindow(&captures, 0x00FF00);
    w->SetRect(250, 200, 290, 230);
    p.Picture.AppendObject(w);
    for (bool open : {false, true}) {
        if (open) {
            p.OpenEditor();
            // Shown live, the page draws only the window's outline: the image still comes out.
            w->IsNativeShown = 1;
        }
        const std::unique_ptr<nd::draw::Bitmap> shot = p.RenderBitmap();
        ASSERT_NE(shot, nullptr);
        // Without a project the page's own size is the screen.
        EXPECT_EQ(shot->Width(), 404) << open;
        EXPECT_EQ(shot->Height(), 304) << open;
        EXPECT_EQ(shot->Pixel(2 + 150, 2 + 85), 0x0000FFu) << open;
        EXPECT_EQ(shot->Pixel(2 + 270, 2 + 215), 0x00FF00u) << open;
        EXPECT_EQ(shot->Pixel(2 + 23, 2 + 27), 0xFFFFFFu) << open;
    }
    // A format change makes every window image again, but for the one shown live.
    const int before = captures;
    // While the window is shown live its image is left alone. Once IsNativeShown is 0 the same
    // call captures it again, one capture more, and leaves a new snapshot.
    p.FreeWinObjectImages();
    EXPECT_EQ(captures, before);
    w->IsNativeShown = 0;
    p.FreeWinObjectImages();
    EXPECT_EQ(captures, before + 1);
    ASSERT_NE(w->Snapshot, nullptr);
}

// A one-language manager bound to the folder is installed as the global for the compile.
// CollectLangStrings runs between CompileBegin and CompileEnd without changing the update depth.
// The title gets a string id and its row's info reads (画面):P:标题栏, while the text element's info
// starts with (画面):P:.
TEST(PicLanguage, TheTitleAndTheElementsRegisterUnderThePicture) {
    PicFolder f;
    TPicUI& p = f.OnePicture(u"P");
    p.Prop.Title = u"主画面";
    auto* t = new CNdText();
    t->SetRect(0, 0, 40, 20);
    t->SetText(UString(u"启动"));
    p.Picture.AppendObject(t);
    nd::shell::TMultiLangOpt opt;
    opt.UsedLang = 1;
    nd::shell::TLanguageMgr lang;
    lang.Bind(&opt, f.dir.string() + "/");
    ASSERT_TRUE(lang.Init());
    nd::shell::TLanguageMgr* was = std::exchange(nd::shell::LanguageMgr, &lang);
    lang.CompileBegin();
    const int depth = lang.UpdateDepth();
    p.CollectLangStrings();
    EXPECT_EQ(lang.UpdateDepth(), depth);
    ASSERT_TRUE(lang.CompileEnd(f.dir.string() + "/"));
    // The previous global is put back before the checks, and the last CollectLangStrings runs
    // under it.
    nd::shell::LanguageMgr = was;
    EXPECT_NE(p.Prop.TitleSID, 0);
    const nd::shell::TStrGrid& table = lang.Table();
    auto ownerOf = [&](const UString& text) {
        for (int r = nd::shell::kFirstStringRow; r < table.RowCount(); ++r)
            if (table.Cell(r, nd::shell::lcText) == text) return table.Cell(r, nd::shell::lcInfo);
        return UString(u"(none)");
    };
    EXPECT_EQ(ownerOf(u"主画面"), u"(画面):P:标题栏");
    EXPECT_EQ(ownerOf(u"启动").rfind(u"(画面):P:", 0), 0u) << nd::ToUtf8(ownerOf(u"启动"));
    // Without a language table nothing is registered and nothing fails.
    p.CollectLangStrings();
}

// A catalogue whose generator answers 1 for each element it builds.
struct CountingCatalogue : nd::ParamControlCatalogue {
    // A config answering fixed values; FindConfig hands it back for any name.
    struct Config : nd::TParamConfig {
        UString IntName() const override { return u"Valve"; }
        bool KeepAspectRatio() const override { return false; }
        std::vector<UString> ParamTypes() const override { return {}; }
        int32_t Cap(int) const override { return 0; }
    } config;
    const nd::TParamConfig* FindConfig(nd::UStringView) override { return &config; }
    // The comma expression counts the build and returns 1.
    int BuildParamItem(CNdParamItem&) override { return ++items, 1; }
    int BuildParamUnion(CNdParamUnion&) override { return ++groups, 1; }
    int items = 0, groups = 0;
};

// Runs once with the picture closed and once open. With no parameter elements RebuildParamControls
// returns 0 and writes nothing. With four top-level elements it rebuilds 2: the item and the group
// that carry a config. The item without a config and the item nested in a plain union are not
// built. The file is then written and the picture left unmodified.
TEST(PicParamControls, TopLevelOnesAreRegeneratedAndWritten) {
    CountingCatalogue cat;
    // The counting catalogue replaces the service's catalogue for both rounds and is restored at
    // the end.
    nd::ParamControlCatalogue* was = std::exchange(nd::Services().params, &cat);
    for (bool open : {false, true}) {
        PicFolder f;
        TPicUI& p = f.OnePicture(u"P");
        if (open) p.OpenEditor();
        cat.items = cat.groups = 0;
        // Nothing to regenerate: the file stays as it was.
        fs::remove(f.File(u"P"));
        EXPECT_EQ(p.RebuildParamControls(), 0);
        EXPECT_FALSE(nd::FileExists(f.File(u"P")));
        auto* item = new CNdParamItem();
        item->Param.Data.Config = &cat.config;
        p.Picture.AppendObject(item);
        auto* group = new CNdParamUnion();
        group->Param.Data.Config = &cat.config;
        p.Picture.AppendObject(group);
        auto* loose = new CNdParamItem();  // no definition
        p.Picture.AppendObject(loose);
        auto* outer = new CNdUnion();
        auto* inner = new CNdParamItem();
        inner->Param.Data.Config = &cat.config;
        outer->AddChild(inner);
        p.Picture.AppendObject(outer);
        EXPECT_EQ(p.RebuildParamControls(), 2) << open;
        EXPECT_EQ(cat.items, 1) << open;
        EXPECT_EQ(cat.groups, 1) << open;
        EXPECT_TRUE(nd::FileExists(f.File(u"P"))) << open;
        EXPECT_FALSE(p.IsModified()) << open;
    }
    nd::Services().params = was;
}

// ---- navigation and names ----

TEST(PicGoto, FindsTheElementByItsCompiledId) {
    // The element's CID is set to 7. Picture A with id 7 opens A and selects the element (result
    // 1). Id 8 opens A but returns 0 with nothing selected. The unknown picture Z returns 0. Id 0
    // returns 1, with A opened and nothing selected. NavActive is cleared after every call.
    struct Case {
        UString pic;
        int32_t id;
        int result;
        size_t selected;
    };
    const Case cases[] = {{u"A", 7, 1, 1}, {u"A", 8, 0, 0}, {u"Z", 7, 0, 0}, {u"A", 0, 1, 0}};
    for (const Case& c : cases) {
        PicFolder f;
        f.WritePicture(f.File(u"A"), {{NdRect{0, 0, 10, 10}, u""}});
        f.List({u"A"});
        f.mgr->LoadPictures();
        f.mgr->GetItem(0)->Picture.GetObject(0)->CID = 7;
        EXPECT_EQ(f.mgr->GotoElement(c.pic, c.id, 2, 3), c.result) << c.id;
        if (c.pic == u"A") {
            EXPECT_TRUE(f.mgr->GetItem(0)->IsEditorOpen());
            EXPECT_EQ(f.mgr->GetItem(0)->Editor()->Selection.size(), c.selected) << c.id;
        }
        EXPECT_FALSE(f.mgr->NavActive);
    }
}

// FindObjTypeByName returns the named element's type, or 0 if no element has that name.
// CheckObjNameInLists stays silent for an unused name; for a clash it returns the type and shows a
// message naming picture A. GetPrjNameKind answers nonzero for the picture name A.
TEST(PicNames, ListsAndElementsAnswerTheNameChecks) {
    PicFolder f;
    f.WritePicture(f.File(u"A"), {{NdRect{0, 0, 10, 10}, u"泵"}});
    f.List({u"A"});
    f.mgr->LoadPictures();
    EXPECT_EQ(f.mgr->FindObjTypeByName(u"泵"), OT_Ellipse);
    EXPECT_EQ(f.mgr->FindObjTypeByName(u"阀"), 0);
    EXPECT_EQ(f.mgr->CheckObjNameInLists(u"阀"), 0);
    EXPECT_TRUE(f.shown.empty());
    EXPECT_EQ(f.mgr->CheckObjNameInLists(u"泵"), OT_Ellipse);
    EXPECT_TRUE(f.Shown(u"画面: A已经有一个("));
    // The project's name check sees the element through the installed source.
    EXPECT_NE(nd::shell::GetPrjNameKind(u"A"), 0);
}

}  // namespace
