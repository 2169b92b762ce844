/*
 * AlarmWinFormat holds an alarm window's filters, colours, four fonts and a column layout (order
 * and width per column). CNdAlarmWin embeds one as Format. Both persist in a binary record and a
 * keyed form. The window resolves Format.GroupName to a group index through the project service
 * when saving and compiling. WinType 1 and 2 switch its type info and caps to OT_HisAlarmWin and
 * OT_RealAlarmWin. UpdatePreviewGrid feeds the format into the Live preview grid.
 */
#include "nd/CNdAlarmWin.h"

#include "nd/ChartServices.h"
#include "nd/CompileChecks.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(AlarmWinFormat, CObject, 100)
ND_IMPLEMENT_DYNCREATE(CNdAlarmWin, CNdControl, 100)

const char16_t* const AlarmWinFormat::kTitles[kColumns] = {
    u"序号",   u"事件时间", u"报警时间", u"变量名",   u"报警类型", u"报警值",   u"恢复值",
    u"界限值", u"优先级",   u"报警组名", u"事件类型", u"操作员",   u"变量描述", u"报警信息"};

namespace {


// An empty name maps to 0 and a missing project service to -1. Otherwise the project lookup
// decides. Compile treats any negative result as an unknown group.
int32_t GroupIndex(const nd::UString& name) {
    if (name.empty()) return 0;
    nd::ProjectLookups* project = nd::Services().project;
    return project ? project->FindAlmGroupIndex(name) : -1;
}

}  // namespace

// Every column starts 80 wide, in its natural order. Three of the fonts get their own colours on
// top of the defaults.
AlarmWinFormat::AlarmWinFormat() {
    AckFont.SetDefaults();
    AckFont.SetColor(0xFF0000);
    AlarmFont.SetDefaults();
    AlarmFont.SetColor(0x0000FF);
    ResumeFont.SetDefaults();
    ResumeFont.SetColor(0x008000);
    TitleFont.SetDefaults();
    for (int i = 0; i < kColumns; ++i) {
        W[size_t(i)] = 80;
        Ord[size_t(i)] = int16_t(i);
    }
}

void AlarmWinFormat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The field order here must match the read sequence below, field by field.
        ar << int16_t(WinType) << int16_t(Prop) << EventType << AlarmType << GroupID << Pri << UserGroup << ColCount
           << uint32_t(TitleBK) << uint32_t(WinBK) << uint32_t(GridLine) << uint32_t(SelBK) << uint32_t(SelText)
           << uint8_t(TimeFmt);
        for (CNdFont* f : {&AckFont, &AlarmFont, &ResumeFont, &TitleFont}) f->Serialize(ar);
        // nd::WriteCompiledColumns writes the columns, while the read side below takes the full W
        // array and then the full Ord array.
        nd::WriteCompiledColumns(ar, ColCount, Ord, W);
        return;
    }
    int16_t type, prop;
    uint32_t c[5];
    uint8_t fmt;
    ar >> type >> prop >> EventType >> AlarmType >> GroupID >> Pri >> UserGroup >> ColCount >> c[0] >> c[1] >> c[2] >>
        c[3] >> c[4] >> fmt;
    WinType = type, Prop = prop, TimeFmt = fmt;
    TitleBK = int32_t(c[0]), WinBK = int32_t(c[1]), GridLine = int32_t(c[2]), SelBK = int32_t(c[3]),
    SelText = int32_t(c[4]);
    for (CNdFont* f : {&AckFont, &AlarmFont, &ResumeFont, &TitleFont}) f->Serialize(ar);
    // Reads every entry of W and then every entry of Ord, whatever ColCount holds.
    for (int16_t& w : W) ar >> w;
    for (int16_t& o : Ord) ar >> o;
}

void AlarmWinFormat::LoadStore(nd::CNdObjAr& ar) {
    nd::StoreInt(ar, u"WinType", WinType, 0);
    nd::StoreInt(ar, u"Prop", Prop, 0);
    nd::StoreNarrow<uint16_t>(ar, u"EventType", EventType, 0);
    nd::StoreNarrow<uint16_t>(ar, u"AlarmType", AlarmType, 0);
    nd::StoreNarrow<int16_t>(ar, u"GroupID", GroupID, 0);
    nd::StoreNarrow<int16_t>(ar, u"Pri", Pri, 0);
    nd::StoreNarrow<int16_t>(ar, u"UserGroup", UserGroup, 0);
    nd::StoreInt(ar, u"TitleBK", TitleBK, 0);
    nd::StoreInt(ar, u"WinBK", WinBK, 0);
    nd::StoreInt(ar, u"GridLine", GridLine, 0);
    nd::StoreInt(ar, u"SelBK", SelBK, 0);
    nd::StoreInt(ar, u"SelText", SelText, 0);
    nd::StoreNarrow<int16_t>(ar, u"ColCount", ColCount, 0);
    // A window stored without a time format has the one a new window gets.
    nd::StoreInt(ar, u"TimeFmt", TimeFmt, kNewTimeFmt);
    nd::StoreText(ar, u"GroupName", GroupName, u"");
    ar.LoadStoreChild(u"AckFont", AckFont);
    ar.LoadStoreChild(u"AlarmFont", AlarmFont);
    ar.LoadStoreChild(u"ResumeFont", ResumeFont);
    ar.LoadStoreChild(u"TitleFont", TitleFont);
    // Older readers expect an empty node of the same name beside the key.
    if (ar.IsStoring() || ar.HasNode(u"TimeFmt")) {
        ar.EnterNode(u"TimeFmt");
        ar.LeaveNode();
    }
    // The column order and widths come last in the keyed form.
    nd::LoadStoreColumns(ar, Ord, W);
}

CNdAlarmWin::~CNdAlarmWin() = default;

// Only the window id is written around the shared control and format records.
void CNdAlarmWin::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // The record carries the group's current index.
        Format.GroupID = int16_t(GroupIndex(Format.GroupName));
        ar << WinID;
    } else {
        ar >> WinID;
    }
    Format.Serialize(ar);
}



// Any WinType other than 1 or 2 keeps the generic window control's info.
TNdControlInfo CNdAlarmWin::GetTypeInfo() const {
    if (Format.WinType == 1) return *GetControlInfo(OT_HisAlarmWin);
    if (Format.WinType == 2) return *GetControlInfo(OT_RealAlarmWin);
    return CNdWindowControl::GetTypeInfo();
}

ObjCaps CNdAlarmWin::GetCaps() const {
    if (Format.WinType == 1) return GetStaticCaps(OT_HisAlarmWin);
    if (Format.WinType == 2) return GetStaticCaps(OT_RealAlarmWin);
    return CNdWindowControl::GetCaps();
}




// Does nothing until the Live grid exists. It shows the visible columns with their titles, a title
// row sample, and one sample row each in the alarm, acknowledge and resume fonts.
void CNdAlarmWin::UpdatePreviewGrid() {
    if (!Live.Exists()) return;
    const AlarmWinFormat& f = Format;
    nd::PreviewContent c;
    c.prop = f.Prop;
    c.titleBK = f.TitleBK, c.winBK = f.WinBK, c.gridLine = f.GridLine, c.selBK = f.SelBK, c.selText = f.SelText;
    c.titleFont = &f.TitleFont;
    c.columns = nd::ShownColumns(f.ColCount, f.Ord, f.W);
    c.titles = AlarmWinFormat::kTitles;
    c.titleSample = u"(标题示例)";
    c.samples = {{u"(报警示例)", &f.AlarmFont, true}, {u"(确认示例)", &f.AckFont, true}, {u"(恢复示例)", &f.ResumeFont, true}};
    Live.Fill(*this, c, kMinRows);
}

// The base compile and the user-group check always run. A missing name posts a level-3 message and
// stops at once, so the later checks are skipped. The log-option and group problems only post
// level-2 messages and leave the result unchanged.
bool CNdAlarmWin::Compile(nd::CompileMessage& msg) {
    bool ok = CNdControl::Compile(msg);
    // The check comes before && ok so that it still runs and posts its messages when the base
    // compile has already failed.
    ok = nd::CheckUserGroup(Format.UserGroup, msg) && ok;
    if (!Name || Name->empty()) {
        nd::PostCompileText(msg, 3, nd::Str_NoAlarmWinName);
        return false;
    }
    nd::ProjectLookups* project = nd::Services().project;
    if (Format.WinType == 1 && (!project || !project->ProjectOption(nd::Str_AlarmLogOption)))
        nd::PostCompileText(msg, 2, nd::UString(u"\"") + nd::Str_AlarmLogOption + u"\"" + nd::Str_AlarmLogOff);
    const int32_t index = GroupIndex(Format.GroupName);
    // An unknown group is cleared to the no-group state (id 0, empty name) instead of failing the
    // compile.
    if (index < 0) {
        Format.GroupID = 0;
        Format.GroupName.clear();
        nd::PostCompileText(msg, 2, nd::Str_NoAlarmGroup);
    } else {
        Format.GroupID = int16_t(index);
    }
    return ok;
}
