// A project of 10,000 variables and 200 pictures of 500 elements, for the benchmarks of
// the project object and of the editor. The installation (AppDir) must be set.
#pragma once

#include <cstdio>
#include <string>

#include "nd/CNdEllipse.h"
#include "nd/CNdPicDoc.h"
#include "nd/DictMgr.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace ndbench {

// project_bench.cpp checks an opened project against these sizes: kVars variables and a picture at
// index kPictures - 1.
constexpr int kVars = 10000, kPictures = 200, kElements = 500;

// Fills `prj` (an existing empty folder) from the installation's templates.
inline void MakeBigProject(const std::string& prj) {
    using namespace nd::shell;
    // AppDir() must already point at an installation, because the templates are copied from it.
    CopyPrjTemplates(AppDir(), prj);
    // This global is set and never reset here, so it stays true for the rest of the process.
    nd::ObjArDefaultBin = true;
    {
        // The scope ends the dictionary's life right after VarDB.xml is saved, before the project
        // object is built.
        nd::DictContext ctx;
        nd::TDictMgr dict(ctx);
        for (int i = 0; i < kVars; ++i) {
            auto v = std::make_unique<nd::DictVar>();
            v->Name = nd::FromUtf8("Var" + std::to_string(i));
            // Kinds cycle from 1 to 4: variable 0 gets kind 1, and variable 5 gets kind 2.
            v->Type = nd::VarKind(1 + i % 4);
            v->Comment = u"变量说明";
            dict.Append(std::move(v));
        }
        dict.SaveToFile(prj + "/VarDB.xml");
    }
    RegisterGraphicClasses();
    TNdPrjClass p;
    p.PrjDir = MakePrjDir(prj);
    p.RuntimeOpt.LoadFlagItems(AppDir());
    p.LoadPrjFile();
    {
        // The picture list P0..P199 is written to a scratch XML file, read back through an archive
        // chosen by content, and loaded into p.Pictures(). The file is then deleted, so the list
        // reaches Project only through SavePrjFile.
        const std::string list = [] {
            std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><PicMgr PicCount=\"" +
                            std::to_string(kPictures) + "\">";
            for (int i = 0; i < kPictures; ++i)
                s += "<Pic" + std::to_string(i) + " Name=\"P" + std::to_string(i) + "\" RunAutoOpen=\"0\"/>";
            return s + "</PicMgr></XML_OBJ_STORE>";
        }();
        const std::string f = prj + "/list.xml";
        nd::WriteWholeFile(f, list.data(), list.size());
        auto ar = nd::OpenObjArForRead(nd::FromUtf8(f), nd::ObjArByContent);
        ar->EnterNode(u"PicMgr");
        p.Pictures().LoadStore(*ar);
        ar->LeaveNode();
        std::remove(f.c_str());
    }
    p.SavePrjFile();
    CNdPicDoc doc;
    // One document of 500 ellipses is built once, and the loop below reuses it for every picture.
    for (int e = 0; e < kElements; ++e) {
        auto* el = new CNdEllipse();
        el->SetRect(e % 700, e % 500, e % 700 + 30.0, e % 500 + 20.0);
        doc.Picture.AppendObject(el);
    }
    // Each pass renames the document to P<i> at 1024 × 768 and calls LoadStore on an archive
    // opened for write, giving P<i>.ndpic in binary form.
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        doc.SetInfo(nd::FromUtf8(name), u"", nd::NdRect{0, 0, 1024, 768});
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(prj + "/" + name + ".ndpic"), nd::ObjArBin);
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        ar->Close();
    }
}

}  // namespace ndbench
