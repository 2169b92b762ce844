// Writes the demo's runtime folder from DemoProject.xml with the editor's writers:
// project.ndeprj (the project object), VarDB.dat (the dictionary's compiled form),
// MultiLang.dat (the string table's compile step), LinearTable.dat, and the port on the
// simulated PLC: PrjDevice.xml and VarIO.dat (the device and IO managers' compile steps),
// and the system scripts: AppScript.dat (the system-script manager's compile step).
//
//   NdRuntimeDemo <installation folder> <DemoProject.xml> <runtime folder>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/ndriver.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/script/app_script.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/xml.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CompiledPicture.h"

namespace {

using namespace nd;

// Prints the reason with the tool's prefix and returns 1 for main to use as the exit code.
int Fail(const std::string& why) {
    std::fprintf(stderr, "NdRuntimeDemo: %s\n", why.c_str());
    return 1;
}

// Falls back to `def` both when the attribute is missing and when its text doesn't parse; for
// example, Value="abc" gives def.
int Int(const xml::Element& e, const char16_t* name, int def) {
    const auto v = e.Attr(name);
    return v ? TextToInt(*v).value_or(def) : def;
}

// The system variables from the editor's template, then the demo's own.
std::vector<std::unique_ptr<DictVar>> Variables(const std::string& idata, const xml::Element& demo, std::string& err) {
    std::vector<std::unique_ptr<DictVar>> vars;
    xml::Document tmpl;
    // If the template fails to load, an empty list is returned with `err` set, and main treats an
    // empty list as the failure.
    if (!tmpl.Load(JoinPath(idata, "VarDB.INIT"), &err)) return vars;
    // Every child of the template's VarDB is taken whatever its tag, while only <Var> elements are
    // read from the demo.
    for (xml::Element e = tmpl.Root().FirstChild(u"VarDB").FirstChild(); e; e = e.NextSibling()) {
        auto v = std::make_unique<DictVar>();
        v->Type = ParseVarKindLetter(e.AttrOr(u"Type", u""));
        v->Name = e.AttrOr(u"Name", u"");
        v->VarGrp = int16_t(Int(e, u"VarGrp", 0));
        v->VarGrpName = e.AttrOr(u"VarGrpName", u"");
        vars.push_back(std::move(v));
    }
    for (xml::Element e = demo.FirstChild(u"Var"); e; e = e.NextSibling(u"Var")) {
        auto v = std::make_unique<DictVar>();
        v->Type = ParseVarKindLetter(e.AttrOr(u"Type", u""));
        v->Name = e.AttrOr(u"Name", u"");
        v->Comment = e.AttrOr(u"Comment", u"");
        v->Value = Int(e, u"Value", 0);
        v->Min = Int(e, u"Min", 0), v->Max = Int(e, u"Max", 0);
        // The float fields mirror the integer fields, and since Int parses whole numbers,
        // fractional limits can't be given here.
        v->FValue = v->Value, v->FMin = v->Min, v->FMax = v->Max;
        vars.push_back(std::move(v));
    }
    return vars;
}

std::vector<uint8_t> MultiLang(const xml::Element& demo, int usedMask) {
    // Bit n of the mask selects language n; for example, mask 5 gives languages {0, 2}.
    std::vector<int> langs;
    for (int n = 0; n < rt::kLangCount; ++n)
        if (usedMask & (1 << n)) langs.push_back(n);
    shell::TStrGrid g;
    std::vector<xml::Element> texts;
    for (xml::Element e = demo.FirstChild(u"Text"); e; e = e.NextSibling(u"Text")) texts.push_back(e);
    // String rows start at kFirstStringRow, and each used language gets one column from
    // lcFirstLang onward.
    g.SetSize(shell::kFirstStringRow + int(texts.size()), shell::lcFirstLang + int(langs.size()));
    for (size_t r = 0; r < texts.size(); ++r) {
        const int row = shell::kFirstStringRow + int(r);
        g.Cell(row, shell::lcID) = texts[r].AttrOr(u"Id", u"0");
        // The text column holds the first used language's text; with no language bits set,
        // language 0's code is used.
        g.Cell(row, shell::lcText) = texts[r].AttrOr(rt::CLanguageMgr::GetLangCode(langs.empty() ? 0 : langs[0]), u"");
        for (size_t k = 0; k < langs.size(); ++k)
            g.Cell(row, shell::lcFirstLang + int(k)) = texts[r].AttrOr(rt::CLanguageMgr::GetLangCode(langs[k]), u"");
    }
    return shell::CompiledTableBytes(g, usedMask);
}

// The compiled form of the non-linear tables: ids from 100 in list order.
std::vector<uint8_t> LinearTables(const xml::Element& demo) {
    // Layout: table count, then for each table its id, its point count, a zero word, and its
    // raw/engineering pairs as doubles.
    ByteWriter w;
    std::vector<std::vector<std::pair<double, double>>> tables;
    for (xml::Element e = demo.FirstChild(u"Table"); e; e = e.NextSibling(u"Table")) {
        std::vector<std::pair<double, double>> pts;
        // Points "0:0 10:100" give the pairs (0,0) and (10,100). A token without exactly one colon
        // is skipped, and an unparsable number becomes 0.
        for (const UString& p : Split(e.AttrOr(u"Points", u""), u' ')) {
            const auto parts = Split(p, u':');
            if (parts.size() == 2) pts.emplace_back(TextToFloat(parts[0]).value_or(0), TextToFloat(parts[1]).value_or(0));
        }
        tables.push_back(std::move(pts));
    }
    w.U32(uint32_t(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        w.U32(uint32_t(100 + i));
        w.U32(uint32_t(tables[i].size()));
        w.U32(0);
        for (auto [raw, eng] : tables[i]) w.F64(raw), w.F64(eng);
    }
    return w.take();
}

// An unknown or empty type name falls back to ND_INT16.
int16_t DataType(const UString& name) {
    static const std::pair<const char16_t*, int16_t> kTypes[] = {
        {u"BIT", ND_BIT}, {u"INT16", ND_INT16}, {u"UINT16", ND_UINT16}, {u"INT32", ND_INT32}, {u"FLOAT32", ND_FLOAT32}};
    for (auto [n, t] : kTypes)
        if (name == n) return t;
    return ND_INT16;
}

// Prints only messages of level 2 and above; lower levels are dropped silently.
struct NoMsgs : ICompileMsgs {
    void AddCompileMsg(const TCompileMsg& m) override {
        if (m.level >= 2) std::fprintf(stderr, "NdRuntimeDemo: %s\n", ToUtf8(m.text).c_str());
    }
};

// The dictionary, and the <Port> of the simulated PLC with its <Io> bindings.
bool WriteDictionaryAndPort(const std::string& install, const xml::Element& demo,
                            std::vector<std::unique_ptr<DictVar>> vars, const std::string& out, std::string& err) {
    TDictMgr dict(DictContext{});
    for (auto& v : vars) dict.Append(std::move(v));
    // VarDB.dat is written first, so a demo without <Port> still gets its dictionary and returns
    // true.
    if (!dict.WriteCompiled(JoinPath(out, "VarDB.dat"))) return err = "cannot write VarDB.dat", false;
    const xml::Element pe = demo.FirstChild(u"Port");
    if (!pe) return true;
    TProtocolMgr catalogue;
    catalogue.Load(FromUtf8(install));
    const TProtocol* prot = catalogue.FindByDrvName(pe.AttrOr(u"Driver", u"VodAVO"));
    if (!prot) return err = "the installation has no VodAVO driver description", false;
    TDeviceMgr devs(catalogue);
    auto port = std::make_unique<TDevicePort>();
    port->SetProtocol(prot);
    port->Name = pe.AttrOr(u"Name", u"Plc");
    SetNamedValue(port->PortValues, u"HostPort", pe.AttrOr(u"HostPort", u"1210"));
    SetNamedValue(port->PubValues, u"RetryInterval", pe.AttrOr(u"RetryInterval", u"0"));
    // The port gets exactly one device, and every <Io> below is bound to it.
    port->Devices.push_back(std::make_unique<TDeviceItem>(port.get()));
    port->Devices.back()->Name = pe.AttrOr(u"Device", u"Plc1");
    devs.Ports.push_back(std::move(port));
    NoMsgs msgs;
    const UString dir = FromUtf8(out + "/");
    if (!devs.Compile(dir, &msgs)) return err = "cannot write PrjDevice.xml", false;
    IOContext ctx;
    ctx.devices = &devs;
    ctx.dict = &dict;
    TIOCfgMgr io(ctx);
    for (xml::Element e = pe.FirstChild(u"Io"); e; e = e.NextSibling(u"Io")) {
        auto i = std::make_unique<DictIOCfg>();
        i->Device = devs.Ports[0]->Devices[0].get();
        i->RType = int16_t(Int(e, u"Range", 4));
        // The range descriptor is looked up in the chosen protocol by the same id stored in RType.
        i->Range = prot->FindRangeByID(i->RType);
        i->Addr = uint32_t(Int(e, u"Addr", 1));
        i->DType = DataType(e.AttrOr(u"Type", u"INT16"));
        i->RW = uint16_t(Int(e, u"RW", 3));
        i->Freq = Int(e, u"Freq", 500);
        // Any non-zero WriteAtStart sets IO_InitDev; otherwise no flag is set.
        i->InitDev = Int(e, u"WriteAtStart", 0) ? IO_InitDev : 0;
        i->VarName = e.AttrOr(u"Var", u"");
        io.Append(std::move(i));
    }
    // The items are sorted before the compiled file is written.
    io.SortItems();
    if (!io.WriteCompiled(dir + u"VarIO.dat")) return err = "cannot write VarIO.dat", false;
    return true;
}

// <Script Kind="Start|Stop|Timer|User" Period=".." Name="..">text</Script>
std::vector<uint8_t> AppScripts(const xml::Element& demo) {
    script::TAppScriptMgr mgr;
    for (xml::Element e = demo.FirstChild(u"Script"); e; e = e.NextSibling(u"Script")) {
        const UString kind = e.AttrOr(u"Kind", u"");
        const UString text = script::ToCrLf(e.Text());
        // Start and Stop each have a single item, so a repeated Start or Stop element overwrites
        // the text of the earlier one.
        if (kind == u"Start") mgr.StartItem().Exp = text;
        else if (kind == u"Stop") mgr.StopItem().Exp = text;
        else {
            auto item = std::make_unique<script::CNdAppScrptItem>();
            // Any other kind, including empty or unknown ones, becomes a user script unless it is
            // exactly "Timer".
            item->ScrType = kind == u"Timer" ? script::SCR_TIMER : script::SCR_USER;
            item->Exp = text;
            item->PropTime = Int(e, u"Period", 1000);
            item->PropStr = e.AttrOr(u"Name", u"");
            mgr.List(item->ScrType)->push_back(std::move(item));
        }
    }
    return mgr.CompiledBytes();
}

// The start picture, drawn with the editor's model and compiled as the editor does.
bool WriteStartPicture(const std::string& out, const xml::Element& demo, std::string& err) {
    const int w = Int(demo, u"ScrWidth", 800), h = Int(demo, u"ScrHeight", 600);
    CNdPicDoc doc;
    // The picture takes the screen size but is clamped to at most 640 by 420.
    doc.SetInfo(u"Start", u"", {0, 0, std::min(w, 640), std::min(h, 420)});
    doc.Prop.Style = 1;
    doc.Prop.BkColor = 0xF0E8E0;
    doc.Prop.hasTitle = 1;
    doc.Prop.BorderWidth = 4;
    doc.Prop.BdFromColor = 0xFFFFFF;
    doc.Prop.BdToColor = 0x604020;
    auto* tank = new CNdRndRect(60, 60, 220, 300);
    tank->Pen.Set(0x404040, 0, 2);
    tank->Brush.Set(0xC08040, 0, 0);
    auto* lamp = new CNdEllipse(300, 80, 380, 160);
    lamp->Pen.Set(0x000000, 0, 1);
    lamp->Brush.Set(0x30C030, 0, 0);
    auto* pipe = new CNdLine;
    pipe->SetRect(220, 200, 420, 200);
    pipe->Pen.Set(0x808080, 0, 6);
    auto* valve = new CNdPoly;
    // Joining the points in this order crosses the outline, so the valve is drawn as a bow-tie of
    // two triangles meeting at (440, 200).
    for (auto [x, y] : {std::pair{420, 180}, {460, 220}, {460, 180}, {420, 220}}) valve->AppendPoint(x, y);
    valve->Pen.Set(0x202020, 0, 1);
    valve->Brush.Set(0x2020D0, 0, 0);
    for (CNdControl* e : std::initializer_list<CNdControl*>{tank, lamp, pipe, valve}) doc.GetPicture().AddObject(e);
    if (SaveDocRunFile(doc, FromUtf8(JoinPath(out, "Start.frm")))) return true;
    err = "cannot write Start.frm in " + out;
    return false;
}

// The picture list of project.ndeprj names the start picture and opens it at start.
bool ListStartPicture(const std::string& out, std::string& err) {
    const std::string prj = JoinPath(out, "project.ndeprj");
    xml::Document d;
    if (!d.Load(prj, &err)) return false;
    xml::Element mgr = d.Root().FirstChild(u"PicMgr");
    if (!mgr) mgr = d.Root().AppendChild(u"PicMgr");
    // A project that already lists pictures is left untouched.
    if (mgr.FirstChild()) return true;  // the project has its own pictures
    // Only reached when PicMgr is empty or was just added.
    mgr.SetAttr(u"PicCount", u"1");
    xml::Element pic = mgr.AppendChild(u"Pic0");
    pic.SetAttr(u"Name", u"Start");
    pic.SetAttr(u"RunAutoOpen", u"1");
    return d.Save(prj, &err);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: NdRuntimeDemo <installation folder> <DemoProject.xml> <runtime folder>");
    // Only the output folder's separators are normalized; the installation path is used as given.
    const std::string install = argv[1], out = NormalizeSeparators(argv[3]);
    xml::Document desc;
    std::string err;
    if (!desc.Load(argv[2], &err)) return Fail(err);
    const xml::Element demo = desc.Root();

    std::error_code ec;
    // The error code is not checked, so a folder that can't be made shows up later as a write
    // failure.
    std::filesystem::create_directories(out, ec);
    shell::TNdPrjClass p;
    p.PrjDir = shell::MakePrjDir(out);
    // The runtime option items have to load from the installation before any of them can be set.
    if (!p.RuntimeOpt.LoadFlagItems(install)) return Fail("no IDATA/RTOPT.INIT in " + install);
    p.BasicOpt.PrjName = u"Demo";
    p.BasicOpt.ScrWidth = Int(demo, u"ScrWidth", 800);
    p.BasicOpt.ScrHeight = Int(demo, u"ScrHeight", 600);
    p.RuntimeOpt.TimeBase = Int(demo, u"TimeBase", 500);
    p.RuntimeOpt.Title = demo.AttrOr(u"Title", u"");
    // The flag is set only when the template defines a UseInfoLog item.
    if (auto* o = p.RuntimeOpt.FindItem(u"UseInfoLog")) o->Value = Int(demo, u"UseInfoLog", 0) != 0;
    const int used = Int(demo, u"UsedLang", 1);
    p.MultiLangOpt.UsedLang = used;
    p.MultiLangOpt.RunDefLang = Int(demo, u"RunDefLang", 0);
    for (xml::Element e = demo.FirstChild(u"DateFmt"); e; e = e.NextSibling(u"DateFmt")) {
        const int n = Int(e, u"Lang", -1);
        // A Lang outside 0..kLangCount-1 is skipped; FillDefaults then fills the languages that
        // weren't given.
        if (n < 0 || n >= rt::kLangCount) continue;
        auto& d = p.LangDateFmt.Items[size_t(n)];
        d = {e.AttrOr(u"LongDate", u""), e.AttrOr(u"ShortDate", u""), e.AttrOr(u"LongTime", u""),
             e.AttrOr(u"ShortTime", u"")};
    }
    p.LangDateFmt.FillDefaults();
    // The project file has to exist at this point, because ListStartPicture reloads it and adds
    // the picture list.
    if (!p.SavePrjFile()) return Fail("cannot write project.ndeprj in " + out);

    auto vars = Variables(JoinPath(install, "IDATA"), demo, err);
    if (vars.empty()) return Fail("no variables: " + err);
    if (!WriteDictionaryAndPort(install, demo, std::move(vars), out, err)) return Fail(err);
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // All byte images are built before any is written, and the first failed write ends the run.
    const File files[] = {{"MultiLang.dat", MultiLang(demo, used)},
                          {"LinearTable.dat", LinearTables(demo)},
                          {"AppScript.dat", AppScripts(demo)},
                          // the alarm groups of a project without groups: the mark and an empty first line
                          {"AlmGroup.dat", {0xFF, 0xFE, '\r', 0, '\n', 0}}};
    for (const File& f : files)
        if (!WriteWholeFile(ResolveForCreate(JoinPath(out, f.name)), f.bytes, &err)) return Fail(err);
    // The || short-circuits, so the picture list is only edited after Start.frm has been written.
    if (!WriteStartPicture(out, demo, err) || !ListStartPicture(out, err)) return Fail(err);
    std::printf("NdRuntimeDemo: wrote %s\n", out.c_str());
    return 0;
}
