// The picture editor in the real main window, offscreen: pictures imported, drawn in their
// pages at their size, closed and opened again from the project tree, reopened at the next
// start; the surface's pointer routing, the key hook and the hidden parent's message; drawing,
// picking, moving, grouping and undoing with mouse and keys; printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <iterator>

#include "../../shell/tests/project_fixture.h"
#include "EditorDialogs.h"
#include "PicEditorGui.h"
#include "PicPrint.h"
#include "TfrmMain.h"
#include "TfrmPicEditor.h"
#include "TfrmPrjOpt.h"
#include "TfrmPrjPrint.h"
#include "TfrmPrjMgr.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdEllipse.h"
#include "nd/ObjTypes.h"
#include "nd/maker/EnvOption.h"
#include "nd/picedit/PicEditor.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/props/TablePreview.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

using namespace nd::picedit;
using nd::UString;

namespace {

// The editor with the dialogs and the picture editor installed, over a template project.
struct Editor {
    Editor() {
        nd::maker::EnvOption() = nd::maker::TEnvOption{};
        nd::maker::EnvOption().isShowGrid = false;
        w = std::make_unique<nd::maker::TfrmMain>();
        w->StartDialogOnShow = false;
        dialogs = nd::dialogs::InstallEditorDialogs(*w);
        pictures = InstallPicEditor(*w, nd::dialogs::RefreshPictureTree);
        s.MakeTemplateProject();
        Open();
    }
    ~Editor() {
        Close(true);
        pictures.reset();
        dialogs.reset();
        w.reset();
    }
    void Open() {
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        QApplication::processEvents();
    }
    void Close(bool discard) {
        if (!nd::shell::CurPrj) return;
        nd::shell::CurPrj->DiscardChanges = discard;
        nd::shell::CloseProjectNow();
        delete nd::shell::CurPrj;
        nd::shell::CurPrj = nullptr;
        QApplication::processEvents();
    }
    // A picture file outside the project with a red ellipse, imported through the command.
    TPicUI* Import(const char16_t* stem) {
        const std::string file = (s.root / (nd::ToUtf8(UString(stem)) + ".ndpic")).string();
        CNdPicDoc doc;
        doc.SetInfo(stem, u"", nd::NdRect{0, 0, 400, 300});
        doc.Prop.BkColor = 0xFFFFFF;
        auto* e = new CNdEllipse();
        e->SetRect(100, 50, 200, 120);
        e->Brush.SetColor(0x0000FF);
        doc.Picture.AppendObject(e);
        EXPECT_TRUE(SavePicDocXml(file, doc));
        pictures->ChooseImportFile = [file] { return file; };
        w->Action("actPrjImportPic")->trigger();
        QApplication::processEvents();
        return CurPicUIMgr() ? CurPicUIMgr()->FindByName(stem) : nullptr;
    }
    QTreeWidgetItem* PicNode(const QString& text) const {
        QTreeWidgetItem* b = nd::dialogs::frmPrjMgr->FindPrjTreeNode(nd::dialogs::pbPictures);
        for (int i = 0; i < b->childCount(); ++i)
            if (b->child(i)->text(0) == text) return b->child(i);
        return nullptr;
    }
    int PicPages() const { return w->pgMain->count() - nd::maker::TfrmMain::kFirstPicPage; }
    prjtest::Messages msgs;
    prjtest::Scratch s;
    std::unique_ptr<nd::maker::TfrmMain> w;
    nd::dialogs::EditorDialogsPtr dialogs;
    PicEditorPtr pictures;
};

// Records what the controller asks of the property dialogs, the rest as the editor has it.
struct PropsProbe : IPicEdUi {
    PropsProbe() { old = SetPicEdUi(this); }
    ~PropsProbe() override { SetPicEdUi(old); }
    bool ShowElementProps(CNdControl&) override {
        ++shown;
        return false;
    }
    int shown = 0;
    IPicEdUi* old;
};

TEST(PicEditorWindow, PicturesOpenFromTheTreeDrawnAtTheirSize) {
    Editor e;
    e.w->show();
    TPicUI* p = e.Import(u"画面1");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(e.PicPages(), 1);
    EXPECT_EQ(e.w->pgMain->tabText(e.w->pgMain->currentIndex()), QStringLiteral("画面1"));
    TfrmPicEditor* f = e.pictures->ActiveForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pedtpb->size(), QSize(400, 300));
    EXPECT_EQ(f->PageImage().Pixel(150, 85), 0x0000FFu);
    EXPECT_EQ(f->PageImage().Pixel(25, 25), 0xFFFFFFu);
    ASSERT_NE(e.PicNode(QStringLiteral("画面1")), nullptr);
    EXPECT_EQ(e.PicNode(QStringLiteral("画面1"))->data(0, nd::dialogs::kImageRole).toInt(), nd::dialogs::piPicOpen);
    const QString shot = QString::fromStdString((e.s.root / "picture.png").string());
    EXPECT_TRUE(e.w->grab().save(shot));
    if (const char* keep = std::getenv("ND_PICEDIT_SHOT")) e.w->grab().save(QString::fromUtf8(keep));

    // Closed from its page, opened again by a double click on its node.
    e.w->Action("actPicClose")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(e.PicPages(), 0);
    EXPECT_FALSE(p->IsEditorOpen());
    QTreeWidgetItem* node = e.PicNode(QStringLiteral("画面1"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->data(0, nd::dialogs::kImageRole).toInt(), nd::dialogs::piPicClosed);
    QString text;
    nd::dialogs::frmPrjMgr->HandleNode(1, node, text);
    QApplication::processEvents();
    EXPECT_EQ(e.PicPages(), 1);
    EXPECT_TRUE(p->IsEditorOpen());

    // The next start opens the same page again.
    e.Close(false);
    EXPECT_EQ(e.PicPages(), 0);
    e.Open();
    ASSERT_EQ(e.PicPages(), 1);
    TPicUI* again = CurPicUIMgr()->FindByName(u"画面1");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEditorOpen());
    EXPECT_EQ(e.pictures->ActivePicture(), again);
}

TEST(PicEditorWindow, ExportAndDeleteFromTheTree) {
    Editor e;
    TPicUI* p = e.Import(u"画面1");
    ASSERT_NE(p, nullptr);
    const std::string out = (e.s.root / "out.ndpic").string();
    e.pictures->ChooseExportFile = [out](const UString&) { return out; };
    e.w->Action("actToolExportPic")->trigger();
    CNdPicDoc doc;
    ASSERT_TRUE(LoadPicDoc(out, doc));
    EXPECT_EQ(doc.Picture.GetObjectCount(), 1);
    const std::string file = p->GetFileName();
    e.msgs.answers = {nd::ui::mrOk};
    nd::picedit::DeletePicture(u"画面1");
    QApplication::processEvents();
    EXPECT_FALSE(nd::FileExists(file));
    EXPECT_EQ(e.PicPages(), 0);
    EXPECT_EQ(e.PicNode(QStringLiteral("画面1")), nullptr);
}

TEST(PicEditorSurface, PointerRouting) {
    Editor e;
    e.w->show();
    TPicUI* p = e.Import(u"画面1");
    ASSERT_NE(p, nullptr);
    TfrmPicEditor* f = e.pictures->ActiveForm();
    TPicEd* ed = p->Editor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.w.get()));
    PropsProbe probe;
    auto send = [f](QEvent::Type t) {
        const QPoint at(150, 85);
        QMouseEvent m(t, at, f->pedtpb->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(f->pedtpb, &m);
    };
    // A release with no press on this surface first (the end of the click that opened it).
    send(QEvent::MouseButtonRelease);
    EXPECT_TRUE(ed->Selection.empty());
    EXPECT_EQ(ed->Mode, PMOD_IDLE);
    // A double click as Qt delivers it: press, release, double click, release.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease})
        send(t);
    EXPECT_EQ(ed->Selection.size(), 1u);
    EXPECT_EQ(probe.shown, 1);
    EXPECT_EQ(ed->Mode, PMOD_SELECT);
    // Beyond the page the scroll offsets are added.
    f->pedtsb1->resize(200, 150);
    e.w->resize(300, 200);
    QApplication::processEvents();
    f->pedtsb1->horizontalScrollBar()->setValue(30);
    f->pedtsb1->verticalScrollBar()->setValue(20);
    const QPoint inView(10, 12);
    const QPoint inInner = f->inner->mapFrom(f->pedtsb1->viewport(), inView);
    QMouseEvent move(QEvent::MouseMove, inInner, f->inner->mapToGlobal(inInner), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(f->inner, &move);
    EXPECT_EQ(ed->LastX, 10 + f->pedtsb1->horizontalScrollBar()->value());
    EXPECT_EQ(ed->LastY, 12 + f->pedtsb1->verticalScrollBar()->value());
}

TEST(PicEditorSurface, TabThroughTheKeyHookAndTheHiddenParentsMessage) {
    Editor e;
    e.w->show();
    TPicUI* p = e.Import(u"画面1");
    ASSERT_NE(p, nullptr);
    TfrmPicEditor* f = e.pictures->ActiveForm();
    f->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f);
    QTest::keyClick(f, Qt::Key_Tab);
    EXPECT_EQ(p->Editor()->FirstSelected, p->Picture.GetObject(0));
    EXPECT_EQ(QApplication::focusWidget(), f) << "the focus stays";
    QTest::keyClick(f, Qt::Key_Right);
    EXPECT_EQ(p->Picture.GetObject(0)->Left, 101);
    PropsProbe probe;
    for (intptr_t lparam : {intptr_t(1), intptr_t(0)}) {
        QCoreApplication::postEvent(e.pictures->WinParent(), new PicMsgEvent(WM_PICED_PROPS, 0, lparam));
        QApplication::processEvents();
    }
    EXPECT_EQ(probe.shown, 1);
    QCoreApplication::postEvent(f, new PicMsgEvent(WM_PICED_PROPS, 0, 0));
    QApplication::processEvents();
    EXPECT_EQ(probe.shown, 2);
    // Undo through the edit command of the focused editor.
    e.w->Action("actGEdtUndo")->trigger();
    EXPECT_EQ(p->Picture.GetObject(0)->Left, 100);
}

}  // namespace

namespace {

// The element property dialog stands in as confirmed or cancelled.
struct GuiEditor : Editor {
    GuiEditor() {
        w->show();
        pic = Import(u"画面1");
        form = pictures->ActiveForm();
        pictures->ElementProps = [](CNdControl&) { return false; };
        nd::maker::EnvOption().isAlignGrid = false;
    }
    TPicEd& Ed() const { return *pic->Editor(); }
    QWidget* Box() const { return form->pedtpb; }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(Box(), Qt::LeftButton, mods, from);
        QTest::mouseMove(Box(), (from + to) / 2);
        QTest::mouseMove(Box(), to);
        QTest::mouseRelease(Box(), Qt::LeftButton, mods, to);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(Box(), b, mods, at);
        QApplication::processEvents();
    }
    TPicUI* pic = nullptr;
    TfrmPicEditor* form = nullptr;
};



TEST(PicEditorGestures, DrawPickMoveGroupUndoAndSaveWithMouseAndKeys) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    // A hollow rectangle drawn around the imported filled ellipse (100, 50)-(200, 120).
    e.w->Action("actPEdTrans")->setChecked(true);
    e.pictures->ActivePicEd()->SetTool(5, -1);
    e.Drag(QPoint(50, 20), QPoint(300, 200));
    e.w->Action("actPEdTrans")->setChecked(false);
    ASSERT_EQ(e.pic->Picture.GetObjectCount(), 2);
    CNdControl* ellipse = e.pic->Picture.GetObject(0);
    CNdControl* frame = e.pic->Picture.GetObject(1);
    EXPECT_EQ(frame->Brush.GetStyle(), BS_Hollow);
    e.pictures->ActivePicEd()->Cancel();

    e.Click(QPoint(150, 85));
    EXPECT_EQ(e.Ed().Selected(), std::vector<CNdControl*>{ellipse});
    e.Click(QPoint(50, 100), Qt::ControlModifier);
    EXPECT_EQ(e.Ed().Selected().size(), 2u);
    e.Click(QPoint(50, 100), Qt::ControlModifier);
    e.Click(QPoint(150, 85), Qt::ControlModifier);
    EXPECT_EQ(e.Ed().Mode, PMOD_IDLE);
    e.Click(QPoint(50, 100));
    EXPECT_EQ(e.Ed().Selected(), std::vector<CNdControl*>{frame});
    // A band crossing both without enclosing either picks nothing.
    e.Drag(QPoint(320, 250), QPoint(150, 85));
    EXPECT_TRUE(e.Ed().Selected().empty());

    // A right click on the selection shows its menu.
    e.Click(QPoint(150, 85));
    e.Click(QPoint(150, 85), {}, Qt::RightButton);
    QMenu* single = e.w->Popup("popPicEditSingle");
    EXPECT_TRUE(single->isVisible());
    single->close();

    // Moved with the mouse and nudged with the keys, grouped, then undone step by step.
    const nd::NdRect start = ellipse->GetIntRect();
    e.Drag(QPoint(150, 85), QPoint(170, 95));
    ellipse = e.pic->Picture.GetObject(0);
    EXPECT_EQ(ellipse->GetIntRect().left, start.left + 20);
    e.form->setFocus();
    QTest::keyClick(e.form, Qt::Key_Right);
    EXPECT_EQ(ellipse->GetIntRect().left, start.left + 21);
    e.Ed().SelectAll();
    e.w->Action("actPEdUnion")->trigger();
    ASSERT_EQ(e.pic->Picture.GetObjectCount(), 1);
    EXPECT_EQ(e.pic->Picture.GetObject(0)->GetTypeInfo().TypeId, OT_Union);
    for (int i = 0; i < 3; ++i) e.w->Action("actGEdtUndo")->trigger();
    ASSERT_EQ(e.pic->Picture.GetObjectCount(), 2);
    EXPECT_EQ(e.pic->Picture.GetObject(0)->GetIntRect(), start);
    e.w->Action("actPicSave")->trigger();
    EXPECT_FALSE(e.pic->IsModified());

    // A real-time alarm window is drawn, named, shown live while its dialog is open, and undone.
    e.pictures->ActivePicEd()->SetTool(12, -1);
    e.Drag(QPoint(20, 150), QPoint(380, 290));
    ASSERT_EQ(e.pic->Picture.GetObjectCount(), 3);
    EXPECT_EQ(*e.pic->Picture.GetObject(2)->GetName(), u"报警窗口1");
    EXPECT_EQ(e.Ed().Mode, PMOD_SELECT);
    e.w->Action("actGEdtUndo")->trigger();
    EXPECT_EQ(e.pic->Picture.GetObjectCount(), 2);
}

TEST(PicEditorGestures, PrintsOnePageWithTheTitleBandAndThePicture) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    const std::string pdf = (e.s.root / "pic.pdf").string();
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setFullPage(true);
        PrintPicture(*e.pic, printer);
    }
    const QImage img = PrintImage(*e.pic);
    const std::string info = (e.s.root / "info.txt").string();
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
    std::ifstream in(info);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find("Pages:");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::stoi(text.substr(at + 6)), 1) << text;
    const std::string png = (e.s.root / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // The image is stretched by the smaller of the two page-to-image ratios.
    const double scale = std::min(double(page.width()) / img.width(), double(page.height()) / img.height());
    const QColor red = page.pixelColor(int((2 + 150) * scale), int((18 + 85) * scale));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.blue(), 60);
    EXPECT_LT(red.green(), 60);
    // The title band holds dark text in its first 16 rows.
    bool dark = false;
    for (int y = int(2 * scale); y < int(17 * scale) && !dark; ++y)
        for (int x = 0; x < int(100 * scale) && !dark; ++x) dark = page.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

// pdftoppm's first page of a PDF at 72 dpi, the scale that stretched an image of imgW x imgH
// onto it, and the page count pdfinfo reports.
struct PdfPage {
    PdfPage(const prjtest::Scratch& s, const std::string& pdf, const QSize& img) {
        const std::string info = (s.root / "info.txt").string();
        if (std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()) == 0) {
            std::ifstream in(info);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (const size_t at = text.find("Pages:"); at != std::string::npos) pages = std::stoi(text.substr(at + 6));
        }
        const std::string png = (s.root / "page").string();
        if (std::system(("pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + pdf + "' '" + png + "'").c_str()) == 0)
            page = QImage(QString::fromStdString(png + ".png"));
        if (!page.isNull()) scale = std::min(double(page.width()) / img.width(), double(page.height()) / img.height());
    }
    // The printed colour of the image's pixel (x, y).
    QColor At(int x, int y) const { return page.pixelColor(int(x * scale), int(y * scale)); }
    int pages = -1;
    QImage page;
    double scale = 1;
};

bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

TEST(PicEditorPrint, TheProjectPrintDialogPrintsPicturesThroughTheEditor) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    TPicUI* other = e.Import(u"画面2");
    ASSERT_NE(other, nullptr);
    for (TPicUI* p : {e.pic, other}) p->CloseEditor(false);
    const std::string pdf = (e.s.root / "project.pdf").string();
    nd::dialogs::TfrmPrjPrint dlg(nd::dialogs::ProjectPrintSources());
    dlg.Fill();
    dlg.Printer.setOutputFormat(QPrinter::PdfFormat);
    dlg.Printer.setOutputFileName(QString::fromStdString(pdf));
    dlg.Printer.setFullPage(true);
    for (QCheckBox* c : {dlg.chkDict, dlg.chkIOVar, dlg.chkAlarm}) c->setChecked(false);
    ASSERT_EQ(dlg.lstPics->count(), 2);
    EXPECT_EQ(dlg.Print(), nd::dialogs::PrintOutcome::Printed);
    // Each picture was opened for printing and stays open.
    EXPECT_TRUE(e.pic->IsEditorOpen());
    EXPECT_TRUE(other->IsEditorOpen());
    const PdfPage page(e.s, pdf, PrintImage(*e.pic).size());
    EXPECT_EQ(page.pages, 2);
    ASSERT_FALSE(page.page.isNull());
    // The editor's print: the title band above, the ellipse (100, 50)-(200, 120) at its place
    // in the rendered form (2 in from the band's frame, 2 more to the page panel).
    EXPECT_TRUE(IsRed(page.At(2 + 2 + 150, 18 + 2 + 85)));
    bool dark = false;
    for (int y = 2; y < 17 && !dark; ++y)
        for (int x = 0; x < 100 && !dark; ++x) dark = page.At(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

TEST(PicEditorRender, TheRenderedFormShowsThePageAtTheScreenSize) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    nd::props::InstallWindowPreviews();
    const nd::shell::TNdPrjClass& prj = *nd::shell::CurPrj;
    // The page panel scrolled out of view still renders whole.
    e.form->pedtsb1->verticalScrollBar()->setValue(e.form->pedtsb1->verticalScrollBar()->maximum());
    e.pic->Page = nd::NdRect{10, 20, 410, 320};
    e.pic->ApplyPicProps(e.pic->PicName());
    auto* win = new CNdAlarmWin;
    win->SetRect(250, 200, 390, 290);
    e.pic->Picture.AppendObject(win);
    const std::unique_ptr<nd::draw::Bitmap> shot = e.pic->RenderBitmap();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), prj.BasicOpt.ScrWidth + 4);
    EXPECT_EQ(shot->Height(), prj.BasicOpt.ScrHeight + 4);
    EXPECT_EQ(shot->Pixel(10 + 2 + 150, 20 + 2 + 85), 0x0000FFu);
    // The window's image lies where the window shows on the page.
    const nd::draw::DC* image = win->GetSnapshot();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(shot->Pixel(10 + 2 + 255, 20 + 2 + 205), image->GetPixel(5, 5));
}

// The options dialog with one action, over the editor's open project.
bool RunOptions(nd::dialogs::TfrmPrjOpt& dlg, int page, const std::function<void(nd::dialogs::TfrmPrjOpt&)>& act) {
    nd::ui::DialogHook hook;
    hook.Answer([act](QDialog& d) { act(static_cast<nd::dialogs::TfrmPrjOpt&>(d)); });
    return dlg.ShowPrjOptions(*nd::shell::CurPrj, page);
}

QWidget* LiveForm(const TfrmPicEditor& form) {
    for (QWidget* c : form.pedtpnl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != form.pedtpb && c->isVisible()) return c;
    return nullptr;
}

TEST(PicEditorLiveWindows, ShownInThePageMovedWithItAndHiddenByTheOptions) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    nd::props::InstallWindowPreviews();
    e.pictures->ActivePicEd()->SetTool(12, -1);
    e.Drag(QPoint(20, 150), QPoint(380, 290));
    ASSERT_EQ(e.pic->Picture.GetObjectCount(), 2);
    auto* win = dynamic_cast<CNdAlarmWin*>(e.pic->Picture.GetObject(1));
    ASSERT_NE(win, nullptr);
    // A double click on the selected window shows it live in the page panel at its place.
    QTest::mouseDClick(e.Box(), Qt::LeftButton, {}, QPoint(200, 220));
    QApplication::processEvents();
    ASSERT_EQ(e.Ed().LiveWindow, win);
    QWidget* live = LiveForm(*e.form);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->geometry().topLeft(), QPoint(20, 150));
    // The page moves on the form, the live window with it.
    const QPoint before = live->mapTo(e.form->inner, QPoint(0, 0));
    e.pic->Page = nd::NdRect{40, 30, 440, 330};
    e.pic->ApplyPicProps(e.pic->PicName());
    EXPECT_EQ(live->mapTo(e.form->inner, QPoint(0, 0)), before + QPoint(40, 30));
    // The options dialog hides it: the element is drawn from its image again.
    bool liveDuring = true;
    nd::dialogs::TfrmPrjOpt options;
    RunOptions(options, nd::dialogs::ppBasic, [&](nd::dialogs::TfrmPrjOpt& d) {
        liveDuring = e.Ed().LiveWindow != nullptr;
        d.reject();
    });
    EXPECT_FALSE(liveDuring);
    EXPECT_EQ(win->IsNativeShown, 0);
    EXPECT_EQ(LiveForm(*e.form), nullptr);
}

TEST(PicEditorOptions, ScreenSizeAndDateFormatsReachTheOpenPictures) {
    GuiEditor e;
    ASSERT_NE(e.pic, nullptr);
    nd::props::InstallWindowPreviews();
    auto* win = new CNdAlarmWin;
    win->SetRect(20, 150, 380, 290);
    e.pic->Picture.AppendObject(win);
    ASSERT_NE(win->GetSnapshot(), nullptr);

    // A new screen width lays the open page out again.
    nd::dialogs::TfrmPrjOpt options;
    EXPECT_TRUE(RunOptions(options, nd::dialogs::ppBasic, [](nd::dialogs::TfrmPrjOpt& d) {
        auto* width = d.Page(nd::dialogs::ppBasic)->findChild<QLineEdit*>(QStringLiteral("edtWidth"));
        width->setText(QStringLiteral("1024"));
        width->setModified(true);
        d.btnOK->click();
    }));
    EXPECT_EQ(nd::shell::CurPrj->BasicOpt.ScrWidth, 1024);
    EXPECT_EQ(e.form->bv1->width(), 1028);

    // A changed date pattern of the development language drops the windows' cached images;
    // a marked pixel shows whether the image was made again.
    const int dev = nd::shell::CurPrj->MultiLangOpt.DevDefLang;
    for (bool devRow : {false, true}) {
        EXPECT_TRUE(RunOptions(options, nd::dialogs::ppDateFmt, [&](nd::dialogs::TfrmPrjOpt& d) {
            ASSERT_NE(win->Snapshot, nullptr);
            win->Snapshot->SetPixel(1, 1, 0x123456);
            auto* grid = d.Page(nd::dialogs::ppDateFmt)->findChild<QTableWidget*>(QStringLiteral("sg1"));
            const QModelIndex cell = grid->model()->index(devRow ? dev : (dev + 1) % 30, 2);
            QAbstractItemDelegate* edit = grid->itemDelegate();
            QWidget* box = edit->createEditor(grid->viewport(), QStyleOptionViewItem(), cell);
            static_cast<QComboBox*>(box)->setCurrentIndex(2);
            edit->setModelData(box, grid->model(), cell);
            delete box;
            d.btnOK->click();
        }));
        ASSERT_NE(win->Snapshot, nullptr);
        EXPECT_EQ(win->Snapshot->GetPixel(1, 1) == 0x123456, !devRow) << devRow;
    }
}

}  // namespace
