// Writes the demo project kept in runtime/shell/demo/project from DemoProject.xml: a new
// project from the installation's templates, filled through the editor's managers and
// saved as the editor saves it. bin/NdPrjCompile then compiles it for the runtime.
//
//   nd_demo_project <installation folder> <DemoProject.xml> <project folder>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniRotate.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CNdButton.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdLine.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/alarms/NltMgr.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectManagers.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/app_script.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/xml.h"

namespace {

using namespace nd;

// Prints the reason on stderr and returns 1, which main passes on as the exit code.
int Fail(const std::string& why) {
    std::fprintf(stderr, "nd_demo_project: %s\n", why.c_str());
    return 1;
}

// A missing attribute, or one that is not an integer, yields `def`.
int Int(const xml::Element& e, const char16_t* name, int def) {
    const auto v = e.Attr(name);
    return v ? TextToInt(*v).value_or(def) : def;
}

// Names are compared exactly, so "int16" or any unknown name such as "DOUBLE" falls back to
// ND_INT16.
int16_t DataType(const UString& name) {
    static const std::pair<const char16_t*, int16_t> kTypes[] = {
        {u"BIT", ND_BIT}, {u"INT16", ND_INT16}, {u"UINT16", ND_UINT16}, {u"INT32", ND_INT32}, {u"FLOAT32", ND_FLOAT32}};
    for (auto [n, t] : kTypes)
        if (name == n) return t;
    return ND_INT16;
}

// Reads the project options from attributes of the root element, with defaults of 800 × 600 and a
// time base of 500 where an attribute is missing.
void Options(shell::TNdPrjClass& p, const xml::Element& demo) {
    p.BasicOpt.PrjName = u"Demo";
    p.BasicOpt.ScrWidth = Int(demo, u"ScrWidth", 800);
    p.BasicOpt.ScrHeight = Int(demo, u"ScrHeight", 600);
    p.RuntimeOpt.TimeBase = Int(demo, u"TimeBase", 500);
    p.RuntimeOpt.Title = demo.AttrOr(u"Title", u"");
    if (auto* o = p.RuntimeOpt.FindItem(u"UseInfoLog")) o->Value = Int(demo, u"UseInfoLog", 0) != 0;
    p.MultiLangOpt.UsedLang = Int(demo, u"UsedLang", 1);
    p.MultiLangOpt.RunDefLang = Int(demo, u"RunDefLang", 0);
    for (xml::Element e = demo.FirstChild(u"DateFmt"); e; e = e.NextSibling(u"DateFmt")) {
        const int n = Int(e, u"Lang", -1);
        // A missing Lang (-1) or an index past the project's date-format list skips that element
        // instead of growing the list.
        if (n < 0 || n >= int(p.LangDateFmt.Items.size())) continue;
        p.LangDateFmt.Items[size_t(n)] = {e.AttrOr(u"LongDate", u""), e.AttrOr(u"ShortDate", u""),
                                          e.AttrOr(u"LongTime", u""), e.AttrOr(u"ShortTime", u"")};
    }
}

// One dictionary variable per Var element, appended in document order; Value, Min and Max are read
// as integers, so the float fields hold whole numbers only.
void Variables(TDictMgr& dict, const xml::Element& demo) {
    for (xml::Element e = demo.FirstChild(u"Var"); e; e = e.NextSibling(u"Var")) {
        auto v = std::make_unique<DictVar>();
        v->Type = ParseVarKindLetter(e.AttrOr(u"Type", u""));
        v->Name = e.AttrOr(u"Name", u"");
        v->Comment = e.AttrOr(u"Comment", u"");
        v->Value = Int(e, u"Value", 0);
        v->Min = Int(e, u"Min", 0), v->Max = Int(e, u"Max", 0);
        v->FValue = v->Value, v->FMin = v->Min, v->FMax = v->Max;
        dict.Append(std::move(v));
    }
}

// Only the first Port element is used. Without one the project gets no port and the call still
// succeeds; a driver the installation does not describe returns false before anything is added.
bool Port(TDeviceMgr& devs, TIOCfgMgr& io, const xml::Element& demo) {
    const xml::Element pe = demo.FirstChild(u"Port");
    if (!pe) return true;
    const TProtocol* prot = ProtocolMgr.FindByDrvName(pe.AttrOr(u"Driver", u"VodAVO"));
    if (!prot) return false;
    auto port = std::make_unique<TDevicePort>();
    port->SetProtocol(prot);
    port->Name = pe.AttrOr(u"Name", u"Plc");
    SetNamedValue(port->PortValues, u"HostPort", pe.AttrOr(u"HostPort", u"1210"));
    SetNamedValue(port->PubValues, u"RetryInterval", pe.AttrOr(u"RetryInterval", u"0"));
    // The port gets exactly one device, and every Io element below binds to it.
    port->Devices.push_back(std::make_unique<TDeviceItem>(port.get()));
    port->Devices.back()->Name = pe.AttrOr(u"Device", u"Plc1");
    // The raw pointer is taken before the port is moved into the manager; moving the unique_ptr
    // does not move the device it owns.
    TDeviceItem* device = port->Devices.back().get();
    devs.Ports.push_back(std::move(port));
    for (xml::Element e = pe.FirstChild(u"Io"); e; e = e.NextSibling(u"Io")) {
        auto i = std::make_unique<DictIOCfg>();
        i->Device = device;
        i->RType = int16_t(Int(e, u"Range", 4));
        // The range is looked up by its id in the protocol found above, with 4 when Range is
        // absent.
        i->Range = prot->FindRangeByID(i->RType);
        i->Addr = uint32_t(Int(e, u"Addr", 1));
        i->DType = DataType(e.AttrOr(u"Type", u"INT16"));
        i->RW = uint16_t(Int(e, u"RW", 3));
        i->Freq = Int(e, u"Freq", 500);
        // A non-zero WriteAtStart sets the IO_InitDev flag; otherwise no flag is set.
        i->InitDev = Int(e, u"WriteAtStart", 0) ? IO_InitDev : 0;
        i->VarName = e.AttrOr(u"Var", u"");
        io.Append(std::move(i));
    }
    return true;
}

// Start and Stop replace the single start and stop texts, so a later element of either kind
// overwrites an earlier one. Timer makes a timer script, and any other kind, a missing one
// included, makes a user script.
void Scripts(script::TAppScriptMgr& mgr, const xml::Element& demo) {
    for (xml::Element e = demo.FirstChild(u"Script"); e; e = e.NextSibling(u"Script")) {
        const UString kind = e.AttrOr(u"Kind", u"");
        // Line ends are converted to CR LF before the text is stored.
        const UString text = script::ToCrLf(e.Text());
        if (kind == u"Start") mgr.StartItem().Exp = text;
        else if (kind == u"Stop") mgr.StopItem().Exp = text;
        else {
            auto item = std::make_unique<script::CNdAppScrptItem>();
            item->ScrType = kind == u"Timer" ? script::SCR_TIMER : script::SCR_USER;
            item->Exp = text;
            item->PropTime = Int(e, u"Period", 1000);
            item->PropStr = e.AttrOr(u"Name", u"");
            // The item is appended to the list for its own type.
            mgr.List(item->ScrType)->push_back(std::move(item));
        }
    }
}

// Points are read from pairs separated by spaces, such as "0:0 100:40", which gives the two points
// (0, 0) and (100, 40). A piece without exactly one colon is skipped, and a number that does not
// parse becomes 0.
void Tables(alarms::TNltMgr& nlt, const xml::Element& demo) {
    for (xml::Element e = demo.FirstChild(u"Table"); e; e = e.NextSibling(u"Table")) {
        auto t = std::make_unique<alarms::TNonLinerTable>();
        t->Name = e.AttrOr(u"Name", u"Level");
        for (const UString& p : Split(e.AttrOr(u"Points", u""), u' ')) {
            const auto parts = Split(p, u':');
            if (parts.size() == 2)
                t->Points.emplace_back(TextToFloat(parts[0]).value_or(0), TextToFloat(parts[1]).value_or(0));
        }
        nlt.Add(std::move(t));
    }
}

}  // namespace

namespace {

// Defaults are set before the expression, the link is attached to the element, and it is returned
// so the caller can set its remaining properties.
template <class L>
L* Link(CNdControl* e, const char16_t* expression) {
    auto* l = new L;
    l->SetDefaults();
    l->SetExpression(expression);
    e->SetLink(l);
    return l;
}

// One colour serves both the font and the element's own colour, black by default; the font height
// is 16.
CNdText* Label(int l, int t, int r, int b, const char16_t* text, int32_t colour = 0x000000) {
    auto* e = new CNdText;
    e->SetRect(l, t, r, b);
    e->SetText(UString(text));
    FontDesc font;
    font.Height = 16;
    e->Font.SetDesc(font, colour);
    e->SetColor(colour);
    return e;
}

}  // namespace

// The start picture: a tank filling and emptying with the PLC's level, a float beside it
// following the level, a lamp changing colour and blinking when the tank is nearly full, a
// valve turning with the script's counter, the values as numbers and text, and a button
// that greys out over 90 % (every link over a value the PLC or a script changes).
bool StartPicture(picedit::TPicUIMgr& list, const std::string& folder, const xml::Element& demo) {
    // The picture is capped at 640 × 420 whatever the screen size, so 800 × 600 gives 640 × 420,
    // while 600 × 400 is kept.
    const int w = Int(demo, u"ScrWidth", 800), h = Int(demo, u"ScrHeight", 600);
    auto pic = std::make_unique<picedit::TPicUI>(list, UString(u"Start"));
    pic->SetInfo(pic->PicName(), u"", NdRect{0, 0, std::min(w, 640), std::min(h, 420)});
    pic->Prop.Style = 1;
    pic->Prop.BkColor = 0xF0E8E0;
    pic->Prop.hasTitle = 1;
    pic->Prop.BorderWidth = 4;
    pic->Prop.BdFromColor = 0xFFFFFF;
    pic->Prop.BdToColor = 0x604020;
    std::vector<CNdControl*> all;

    auto* tank = new CNdRndRect(60, 60, 220, 300);
    tank->Pen.Set(0x404040, 0, 3);
    tank->Brush.Set(0xFFF8F0, 0, 0);
    tank->SetName(UString(u"Tank"));
    // The fill and the pen share the TankLevel expression; the pen's colour changes at the
    // thresholds 0, 60 and 85.
    auto* fill = Link<CAniFill>(tank, u"TankLevel");
    fill->Brush.Set(0xC08040, 0, 0);
    Link<CAniPen>(tank, u"TankLevel")->Entries = {
        {CNdPen(PS_Solid, 3, 0x404040), 0}, {CNdPen(PS_Solid, 3, 0x00A0E0), 60}, {CNdPen(PS_Solid, 3, 0x0000E0), 85}};
    all.push_back(tank);

    // The float rides from the tank's bottom (level 0) to its top (level 100).
    auto* marker = new CNdRndRect(226, 288, 250, 300);
    marker->Pen.Set(0x000000, 0, 1);
    marker->Brush.Set(0x00C0FF, 0, 0);
    marker->SetName(UString(u"Float"));
    auto* shift = Link<CAniVShift>(marker, u"TankLevel");
    shift->SetValueRange(0, 100);
    // Level 0 leaves the float where it is; level 100 lifts it by 228, taking its top edge from
    // 288 to 60, the tank's top.
    shift->SetPositions(0, -228);
    all.push_back(marker);

    auto* pipe = new CNdLine;
    pipe->SetRect(220, 200, 420, 200);
    pipe->Pen.Set(0x808080, 0, 6);
    pipe->SetName(UString(u"Pipe"));
    all.push_back(pipe);

    // One turn every 12 counts of PumpStarts, which the timer script raises every second.
    auto* valve = new CNdPoly;
    // The points are joined in this order, so the two diagonals cross and form the valve's bow-tie
    // shape.
    for (auto [x, y] : {std::pair{420, 180}, {460, 220}, {460, 180}, {420, 220}}) valve->AppendPoint(x, y);
    valve->Pen.Set(0x202020, 0, 1);
    valve->Brush.Set(0x2020D0, 0, 0);
    valve->SetName(UString(u"Valve"));
    // The modulo keeps the value inside the range 0..12; at a count of 12 the valve is back where
    // it started.
    Link<CAniRotate>(valve, u"PumpStarts % 12")->SetValueRange(0, 12);
    all.push_back(valve);

    auto* lamp = new CNdEllipse(300, 80, 380, 160);
    lamp->Pen.Set(0x000000, 0, 1);
    lamp->Brush.Set(0x30C030, 0, 0);
    lamp->SetName(UString(u"Lamp"));
    Link<CAniBrush>(lamp, u"TankLevel")->Entries = {
        {CNdBrush(0x30C030, BS_Solid, 0), 0}, {CNdBrush(0x00D0FF, BS_Solid, 0), 60}, {CNdBrush(0x0000FF, BS_Solid, 0), 85}};
    // The same lamp also blinks every 500 while the level is above 85, on top of its colour
    // change.
    Link<CAniBlink>(lamp, u"TankLevel > 85")->Interval = 500;
    all.push_back(lamp);

    all.push_back(Label(60, 28, 220, 50, u"水箱", 0x604020));
    all.push_back(Label(440, 60, 520, 82, u"液位 %"));
    auto* level = Label(530, 60, 620, 82, u"000.0", 0xA00000);
    Link<CAniNumOut>(level, u"TankLevel")->SetFormat(3, 1, false);
    all.push_back(level);
    all.push_back(Label(440, 100, 520, 122, u"启动次数"));
    auto* starts = Label(530, 100, 620, 122, u"00000", 0xA00000);
    Link<CAniNumOut>(starts, u"PumpStarts")->SetFormat(5, 0, false);
    all.push_back(starts);
    all.push_back(Label(440, 140, 520, 162, u"操作员"));
    auto* op = Label(530, 140, 620, 162, u"-", 0xA00000);
    Link<CAniTextOut>(op, u"Operator");
    all.push_back(op);

    auto* button = new CNdButton;
    button->SetRect(460, 300, 600, 340);
    button->Text = UString(u"水泵");
    button->Brush.Set(0xC8D0D4, 0, 0);
    button->SetName(UString(u"PumpButton"));
    // The button is enabled only while the level is under 90.
    Link<CAniEnable>(button, u"TankLevel < 90");
    all.push_back(button);

    // Elements are appended in the order collected above; the name list is rebuilt after all of
    // them are in, and before the picture is saved.
    for (CNdControl* e : all) pic->Picture.AppendObject(e);
    pic->RebuildNameList();
    // On a failed save the picture is never added to the list and is freed when `pic` goes out of
    // scope.
    if (!picedit::SavePicDocXml(folder + "Start.ndpic", *pic)) return false;
    list.Add(std::move(pic));
    list.SetRunAutoOpen(0, true);
    return true;
}

// Each argument is positional: the installation folder, the description file and the project
// folder.
int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: nd_demo_project <installation folder> <DemoProject.xml> <project folder>");
    const std::string install = argv[1], folder = argv[3];
    xml::Document desc;
    std::string err;
    if (!desc.Load(argv[2], &err)) return Fail(err);
    const xml::Element demo = desc.Root();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The templates are copied before the application folder is set and the managers are
    // installed; only after those steps is the new project opened.
    if (!shell::CopyPrjTemplates(install, folder)) return Fail("cannot copy the project templates into " + folder);
    shell::SetAppDir(install);
    compile::InstallProjectManagers();
    if (!shell::OpenProject(shell::MakePrjDir(folder) + shell::kPrjFileName)) return Fail("cannot open the new project");
    shell::TNdPrjClass& p = *shell::CurPrj;
    // The managers the project was opened with; each filling step below writes into one of them.
    const compile::CompileSources src = compile::SourcesOf(p);
    Options(p, demo);
    Variables(*src.dict, demo);
    if (!Port(*src.devices, *src.io, demo)) return Fail("the installation has no driver description for the port");
    Scripts(*src.scripts, demo);
    Tables(*src.nlt, demo);
    // A project without a picture manager fails here, just as a failed picture save does.
    if (!src.pictures || !StartPicture(*src.pictures, p.PrjDir, demo)) return Fail("the start picture could not be written");
    // The project file and the dictionary are saved directly; the other sources are saved through
    // their slots below.
    bool ok = p.SavePrjFile() && src.dict->SaveToFile(p.PrjDir + "VarDB.xml");
    // The IO configuration is marked modified before the slots are saved below.
    src.io->SetModified(true);
    // Save() runs before the && is evaluated, so every slot is saved even after an earlier
    // failure, and ok still records any failure.
    for (int s : {shell::psDevices, shell::psIOCfg, shell::psAppScripts, shell::psNlt})
        ok = p.Slot(s).Save() && ok;
    p.DiscardChanges = true;  // saved above; the editor's own settings are not this tool's
    shell::CloseProjectNow();
    // The project is freed and CurPrj is left null before the exit code is chosen.
    delete std::exchange(shell::CurPrj, nullptr);
    if (!ok) return Fail("a project file could not be written");
    std::printf("nd_demo_project: wrote %s\n", folder.c_str());
    return 0;
}
