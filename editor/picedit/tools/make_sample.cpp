// Writes the sample project of the picture editor: the installation's project templates and
// two pictures, shapes and texts in one, a trend and an alarm window in the other, written as
// XML by the picture list itself. Usage: nd_picedit_sample <folder>
#include <cstdio>
#include <filesystem>

#include "nd/CNdAlarmWin.h"
#include "nd/CNdButton.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdLine.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdTrend.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/appfiles.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

using namespace nd;

namespace {

// Creates a T, sets its rect and name, appends it to the picture and returns it for further setup.
template <class T>
T* Add(picedit::TPicUI& pic, double l, double t, double r, double b, const char16_t* name) {
    auto* el = new T();
    el->SetRect(l, t, r, b);
    el->SetName(UString(name));
    pic.Picture.AppendObject(el);
    return el;
}

// Sets the first picture to 800 by 600 with its colors and border, then adds one element of each
// basic kind. The round rectangle is locked.
void FillShapes(picedit::TPicUI& pic) {
    pic.SetInfo(pic.PicName(), u"基本图形", NdRect{0, 0, 800, 600});
    pic.Prop.BkColor = 0xE0E0E0;
    pic.Prop.BorderWidth = 4;
    pic.Prop.BdFromColor = 0xFFFFFF;
    pic.Prop.BdToColor = 0x404040;
    auto* e = Add<CNdEllipse>(pic, 40, 40, 200, 140, u"椭圆1");
    e->Brush.SetColor(0x00C0FF);
    auto* r = Add<CNdRndRect>(pic, 240, 40, 420, 140, u"矩形1");
    r->Brush.SetColor(0xFF8040);
    r->isLock = 1;
    Add<CNdLine>(pic, 40, 200, 420, 260, u"直线1");
    auto* poly = new CNdPoly();
    // The polygon gets its shape from the appended points rather than from SetRect, so it is built
    // without Add.
    for (auto [x, y] : {std::pair{460.0, 60.0}, {560.0, 40.0}, {620.0, 140.0}, {500.0, 180.0}}) poly->AppendPoint(x, y);
    poly->SetName(UString(u"多边形1"));
    poly->Brush.SetColor(0x40C040);
    pic.Picture.AppendObject(poly);
    auto* t = Add<CNdText>(pic, 40, 300, 300, 340, u"文本1");
    t->SetText(UString(u"Nordalune 画面编辑"));
    auto* b = Add<CNdButton>(pic, 340, 300, 460, 340, u"按钮1");
    b->Text = UString(u"按钮");
}

void FillCharts(picedit::TPicUI& pic) {
    pic.SetInfo(pic.PicName(), u"趋势与报警", NdRect{0, 0, 800, 600});
    pic.Prop.BkColor = 0xFFFFFF;
    Add<CNdRealTrend>(pic, 20, 20, 520, 260, u"趋势1");
    Add<CNdAlarmWin>(pic, 20, 300, 700, 560, u"报警窗1");
}

}  // namespace

// The exit code is 2 for bad usage, 1 for any failure and 0 once the project file is saved.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nd_picedit_sample <folder>\n");
        return 2;
    }
    // The globals and graphic classes are set up before the templates are copied and any element
    // is created.
    shell::InitAppGlobals(ProgramPath());
    RegisterGraphicClasses();
    ObjArDefaultBin = false;  // text files that can be read in the repository
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    if (!shell::CopyPrjTemplates(shell::AppDir(), dir)) {
        std::fprintf(stderr, "nd_picedit_sample: the installation templates could not be copied\n");
        return 1;
    }
    // Installing the manager first is what lets the dynamic_cast below find a TPicUIMgr behind
    // Pictures().
    picedit::InstallPicUIMgr();
    shell::TNdPrjClass prj;
    prj.PrjDir = shell::MakePrjDir(dir);
    // The project file copied from the templates is loaded, then its name and screen size are
    // overridden.
    prj.LoadPrjFile();
    prj.BasicOpt.PrjName = u"PicDemo";
    prj.BasicOpt.ScrWidth = 800;
    prj.BasicOpt.ScrHeight = 600;
    auto* list = dynamic_cast<picedit::TPicUIMgr*>(&prj.Pictures());
    if (!list) return 1;
    // Paths are built by plain concatenation, so PrjDir must already end in a separator.
    const std::string folder = prj.PrjDir;
    // For each picture, the fill runs, the name list is rebuilt, and the XML is written before the
    // list takes ownership of the picture.
    for (auto [name, fill] : {std::pair{u"画面1", &FillShapes}, {u"趋势与报警", &FillCharts}}) {
        auto pic = std::make_unique<picedit::TPicUI>(*list, UString(name));
        fill(*pic);
        pic->RebuildNameList();
        if (!picedit::SavePicDocXml(folder + ToUtf8(pic->PicName()) + ".ndpic", *pic)) {
            std::fprintf(stderr, "nd_picedit_sample: a picture could not be written\n");
            return 1;
        }
        list->Add(std::move(pic));
    }
    // Picture 0 is set to open automatically on run.
    list->SetRunAutoOpen(0, true);
    return prj.SavePrjFile() ? 0 : 1;
}
