// Writes the empty-project templates and the runtime flag catalogue of the
// installation's IDATA folder with the editor's own writers:
//   nd_idata_gen <IDATA folder>
#include <cstdio>
#include <memory>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/ScrambledDataFile.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

using namespace nd;
using namespace nd::shell;

namespace {

// The archive is XML with one top node around `fill`'s output. The result is Close's, so a write
// error shows up when the file is closed.
bool WriteArchive(const std::string& path, const char16_t* node, void (*fill)(CNdObjAr&)) {
    auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
    ar->EnterNode(node);
    fill(*ar);
    ar->LeaveNode();
    return ar->Close();
}

// A manager template with an empty list.
void Count0(CNdObjAr& ar) { ar.WriteInt(u"Count", 0); }

void FlagCatalogue(CNdObjAr& ar) {
    static const struct { const char16_t* name; const char16_t* disp; } flags[] = {
        {u"UseSound", u"使用声音"},
        {u"UseIntKeyBoard", u"使用内置键盘"},
        {u"UseInfoLog", u"启动信息日志"},
        {u"ForbidExitRuntime", u"禁止退出运行系统"},
        {u"ForbidTaskSwitch", u"禁止任务切换"},
    };
    // Count is taken from the table, so it always matches the Item0 to Item4 nodes that follow.
    // Every flag defaults to 0.
    ar.WriteInt(u"Count", int(std::size(flags)));
    for (int i = 0; i < int(std::size(flags)); ++i) {
        ar.EnterNode(u"Item" + FromUtf8(std::to_string(i)));
        ar.WriteString(u"Name", flags[i].name);
        ar.WriteInt(u"Def", 0);
        ar.WriteString(u"DispName", flags[i].disp);
        ar.LeaveNode();
    }
}

void AppScripts(CNdObjAr& ar) {
    // Start and stop scripts are enabled but empty, and every other script list has a count of 0.
    for (const char16_t* item : {u"AppStart", u"AppStop"}) {
        ar.EnterNode(item);
        ar.WriteInt(u"Enabled", 1);
        ar.WriteString(u"Exp", u"");
        ar.LeaveNode();
    }
    for (const char16_t* key : {u"TimerCount", u"VarChangeCount", u"HotkeyCount", u"UserScrCount", u"EventScrCount"})
        ar.WriteInt(key, 0);
}

void Devices(CNdObjAr& ar) { ar.WriteInt(u"PortCount", 0); }

bool Bytes(const std::string& path, const std::vector<uint8_t>& b) { return WriteWholeFile(path, b); }

}  // namespace

int main(int argc, char** argv) {
    // Usage errors exit with 2, a failed template write with 1, and success with 0.
    if (argc != 2) {
        std::fprintf(stderr, "usage: nd_idata_gen <IDATA folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto at = [&](const char* name) { return JoinPath(dir, name); };
    bool ok = WriteArchive(at("RTOPT.INIT"), u"RuntimeOpt", FlagCatalogue);
    // Writing `ok = X && ok` evaluates X first, so every template is still attempted after an
    // earlier failure.
    ok = WriteArchive(at("Alarm.INIT"), u"AlarmMgr", Count0) && ok;
    ok = WriteArchive(at("Recps.INIT"), u"RecpMgr", Count0) && ok;
    ok = WriteArchive(at("VarLogs.INIT"), u"VarLogMgr", Count0) && ok;
    ok = WriteArchive(at("IMPLIB.INIT"), u"IMPLIB", Count0) && ok;
    ok = WriteArchive(at("AppScript.INIT"), u"AppScript", AppScripts) && ok;
    ok = WriteArchive(at("PrjDevice.INIT"), u"DeviceMgr", Devices) && ok;

    // Dictionary: the 17 system variables, in the runtime's numbering.
    static const struct { const char16_t* name; VarKind kind; } sys[] = {
        {u"$Year", VarKind::Int}, {u"$Month", VarKind::Int}, {u"$Day", VarKind::Int},
        {u"$Hour", VarKind::Int}, {u"$Minute", VarKind::Int}, {u"$Second", VarKind::Int},
        {u"$Date", VarKind::Str}, {u"$Time", VarKind::Str}, {u"$User", VarKind::Str},
        {u"$Language", VarKind::Str}, {u"$DataRecord", VarKind::Disc},
        {u"$AlarmRecord", VarKind::Disc}, {u"$SysScript", VarKind::Disc},
        {u"$AlarmCheck", VarKind::Disc}, {u"$NewAlarm", VarKind::Disc},
        {u"$RunSeconds", VarKind::Int}, {u"$Tick", VarKind::Int},
    };
    {
        ObjArDefaultBin = false;  // templates stay readable
        TDictMgr dict(DictContext{});
        for (const auto& s : sys) {
            auto v = std::make_unique<DictVar>();
            v->Name = s.name;
            v->Type = s.kind;
            // Every system variable goes into group 1 under kSysVarGroup, which is the group the
            // project test finds at index 1.
            v->VarGrp = 1;
            v->VarGrpName = kSysVarGroup;
            // Only the Int variables get a comment.
            if (s.kind == VarKind::Int) v->Comment = u"系统";
            dict.Append(std::move(v));
        }
        ok = dict.SaveToFile(at("VarDB.INIT")) && ok;
    }
    const std::vector<uint8_t> bom = {0xFF, 0xFE};  // group files: no group lines
    ok = Bytes(at("VarGroup.INIT"), bom) && ok;
    ok = Bytes(at("AlmGroup.INIT"), bom) && ok;
    {
        ByteWriter w;
        // Eight bytes are written, the seven characters of the literal plus its terminating zero.
        w.Bytes("BMIDX10", 8);
        w.I32(1);  // next image id
        w.I32(0);
        ok = Bytes(at("BmpIndex.INIT"), w.take()) && ok;
    }
    ok = Bytes(at("BmpLib.INIT"), {}) && ok;
    {
        ByteWriter p;  // version, no groups, no users
        p.I32(100);
        p.I32(0);
        p.I32(0);
        // The user file is wrapped by ScrambleContainer with the given key, not written plain.
        ok = Bytes(at("Users.INIT"), ScrambleContainer(p.take(), 0x4E444C55)) && ok;
    }

    // The project file and its string table, from a fresh project of one language.
    SetAppDir(ExtractFileDir(dir));
    {
        TNdPrjClass prj;
        prj.PrjDir = MakePrjDir(dir);
        ok = prj.RuntimeOpt.LoadFlagItems(AppDir()) && ok;
        prj.BasicOpt.ScrWidth = 1024;
        prj.BasicOpt.ScrHeight = 768;
        prj.RuntimeOpt.TimeBase = kTimeBaseDefault;
        prj.AlarmOpt.RTBufCount = 100;
        prj.MultiLangOpt.UsedLang = 1;
        prj.LangDateFmt.FillDefaults();
        ok = prj.SavePrjFile() && ok;
        // SavePrjFile writes the normal project file name inside the folder, which is then renamed
        // to the template name.
        ok = std::rename(prj.PrjFilePath().c_str(), at("HMIPRJ.INIT").c_str()) == 0 && ok;
        TStrGrid g;
        // Row 0 holds the fixed-column titles and, in the single language column, the first
        // language's display name. Row 1 holds that language's code in the same column.
        g.SetSize(2, lcFirstLang + 1);
        const char16_t* titles[] = {u"ID", u"原始字符串", u"Flag", u"禁止合并", u"使用数目",
                                    u"BAKSID", u"Rsv1", u"Rsv2", u"Rsv3", u"信息"};
        for (int c = 0; c < lcFirstLang; ++c) g.Cell(0, c) = titles[c];
        g.Cell(0, lcFirstLang) = LangDisplayName(0);
        g.Cell(1, lcFirstLang) = LangTable()[0].Code;
        ok = Bytes(at("MultiLang.INIT"), CsvFileBytes(g)) && ok;
    }
    if (!ok) std::fprintf(stderr, "nd_idata_gen: a template could not be written\n");
    return ok ? 0 : 1;
}
