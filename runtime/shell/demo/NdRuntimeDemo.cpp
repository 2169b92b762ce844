// Writes the demo's runtime folder from DemoProject.xml with the editor's writers:
// project.ndeprj (the project object), VarDB.dat (the dictionary's compiled form),
// MultiLang.dat (the string table's compile step) and LinearTable.dat.
//
//   NdRuntimeDemo <installation folder> <DemoProject.xml> <runtime folder>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nd/DictVar.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/xml.h"

namespace {

using namespace nd;

int Fail(const std::string& why) {
    std::fprintf(stderr, "NdRuntimeDemo: %s\n", why.c_str());
    return 1;
}

int Int(const xml::Element& e, const char16_t* name, int def) {
    const auto v = e.Attr(name);
    return v ? TextToInt(*v).value_or(def) : def;
}

// The system variables from the editor's template, then the demo's own.
std::vector<std::unique_ptr<DictVar>> Variables(const std::string& idata, const xml::Element& demo, std::string& err) {
    std::vector<std::unique_ptr<DictVar>> vars;
    xml::Document tmpl;
    if (!tmpl.Load(JoinPath(idata, "VarDB.INIT"), &err)) return vars;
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
        vars.push_back(std::move(v));
    }
    return vars;
}

std::vector<uint8_t> MultiLang(const xml::Element& demo, int usedMask) {
    std::vector<int> langs;
    for (int n = 0; n < rt::kLangCount; ++n)
        if (usedMask & (1 << n)) langs.push_back(n);
    shell::TStrGrid g;
    std::vector<xml::Element> texts;
    for (xml::Element e = demo.FirstChild(u"Text"); e; e = e.NextSibling(u"Text")) texts.push_back(e);
    g.SetSize(shell::kFirstStringRow + int(texts.size()), shell::lcFirstLang + int(langs.size()));
    for (size_t r = 0; r < texts.size(); ++r) {
        const int row = shell::kFirstStringRow + int(r);
        g.Cell(row, shell::lcID) = texts[r].AttrOr(u"Id", u"0");
        g.Cell(row, shell::lcText) = texts[r].AttrOr(rt::CLanguageMgr::GetLangCode(langs.empty() ? 0 : langs[0]), u"");
        for (size_t k = 0; k < langs.size(); ++k)
            g.Cell(row, shell::lcFirstLang + int(k)) = texts[r].AttrOr(rt::CLanguageMgr::GetLangCode(langs[k]), u"");
    }
    return shell::CompiledTableBytes(g, usedMask);
}

// The compiled form of the non-linear tables: ids from 100 in list order.
std::vector<uint8_t> LinearTables(const xml::Element& demo) {
    ByteWriter w;
    std::vector<std::vector<std::pair<double, double>>> tables;
    for (xml::Element e = demo.FirstChild(u"Table"); e; e = e.NextSibling(u"Table")) {
        std::vector<std::pair<double, double>> pts;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: NdRuntimeDemo <installation folder> <DemoProject.xml> <runtime folder>");
    const std::string install = argv[1], out = NormalizeSeparators(argv[3]);
    xml::Document desc;
    std::string err;
    if (!desc.Load(argv[2], &err)) return Fail(err);
    const xml::Element demo = desc.Root();

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    shell::TNdPrjClass p;
    p.PrjDir = shell::MakePrjDir(out);
    if (!p.RuntimeOpt.LoadFlagItems(install)) return Fail("no IDATA/RTOPT.INIT in " + install);
    p.BasicOpt.PrjName = u"Demo";
    p.BasicOpt.ScrWidth = Int(demo, u"ScrWidth", 800);
    p.BasicOpt.ScrHeight = Int(demo, u"ScrHeight", 600);
    p.RuntimeOpt.TimeBase = Int(demo, u"TimeBase", 500);
    p.RuntimeOpt.Title = demo.AttrOr(u"Title", u"");
    if (auto* o = p.RuntimeOpt.FindItem(u"UseInfoLog")) o->Value = Int(demo, u"UseInfoLog", 0) != 0;
    const int used = Int(demo, u"UsedLang", 1);
    p.MultiLangOpt.UsedLang = used;
    p.MultiLangOpt.RunDefLang = Int(demo, u"RunDefLang", 0);
    for (xml::Element e = demo.FirstChild(u"DateFmt"); e; e = e.NextSibling(u"DateFmt")) {
        const int n = Int(e, u"Lang", -1);
        if (n < 0 || n >= rt::kLangCount) continue;
        auto& d = p.LangDateFmt.Items[size_t(n)];
        d = {e.AttrOr(u"LongDate", u""), e.AttrOr(u"ShortDate", u""), e.AttrOr(u"LongTime", u""),
             e.AttrOr(u"ShortTime", u"")};
    }
    p.LangDateFmt.FillDefaults();
    if (!p.SavePrjFile()) return Fail("cannot write project.ndeprj in " + out);

    const auto vars = Variables(JoinPath(install, "IDATA"), demo, err);
    if (vars.empty()) return Fail("no variables: " + err);
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const File files[] = {{"VarDB.dat", BuildVarDbFile(vars)},
                          {"MultiLang.dat", MultiLang(demo, used)},
                          {"LinearTable.dat", LinearTables(demo)}};
    for (const File& f : files)
        if (!WriteWholeFile(ResolveForCreate(JoinPath(out, f.name)), f.bytes, &err)) return Fail(err);
    std::printf("NdRuntimeDemo: wrote %s\n", out.c_str());
    return 0;
}
