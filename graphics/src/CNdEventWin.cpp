/*
 * An event-list window control and its display format. EventWinFormat holds a font per event kind
 * plus a title font, the window colours, the event-type and user-group filters, and a width and
 * display order for each column. The control writes its window id before the format in binary, and
 * the format also has a keyed form. UpdatePreviewGrid turns the format into preview content with
 * one sample row per event font. Compile adds a user-group check to the base control's checks.
 */
#include "nd/CNdEventWin.h"

#include "nd/ChartServices.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_DYNCREATE(EventWinFormat, CObject, 100)
ND_IMPLEMENT_DYNCREATE(CNdEventWin, CNdControl, 100)

const char16_t* const EventWinFormat::kTitles[kColumns] = {u"序号",   u"事件时间", u"事件类型", u"当前用户", u"变量名",
                                                            u"新值",   u"旧值",     u"变量属性", u"变量描述"};

// Defaults: every column is 80 wide and placed at its own index. Logon, logoff and operate rows
// get fixed colours, and the other fonts keep the default colour.
EventWinFormat::EventWinFormat() {
    LogonFont.SetDefaults();
    LogonFont.SetColor(0x0000FF);
    LogoffFont.SetDefaults();
    LogoffFont.SetColor(0xFF0000);
    OperateFont.SetDefaults();
    OperateFont.SetColor(0x008000);
    StartupFont.SetDefaults();
    ShutdownFont.SetDefaults();
    TitleFont.SetDefaults();
    for (int i = 0; i < kColumns; ++i) {
        W[size_t(i)] = 80;
        Ord[size_t(i)] = int16_t(i);
    }
}

void EventWinFormat::Serialize(CArchive& ar) {
    // One array drives both directions, so the fonts are always written and read in the same
    // order.
    CNdFont* fonts[] = {&LogonFont, &LogoffFont, &OperateFont, &StartupFont, &ShutdownFont, &TitleFont};
    if (ar.IsStoring()) {
        ar << int16_t(Prop) << EventType << UserGroup << ColCount << uint32_t(TitleBK) << uint32_t(WinBK)
           << uint32_t(GridLine) << uint32_t(SelBK) << uint32_t(SelText) << uint8_t(TimeFmt);
        for (CNdFont* f : fonts) f->Serialize(ar);
        nd::WriteCompiledColumns(ar, ColCount, Ord, W);
        return;
    }
    int16_t prop;
    uint32_t c[5];
    uint8_t fmt;
    // The read order must match the store order above. Colours travel as unsigned 32-bit values
    // and are reinterpreted as signed ints.
    ar >> prop >> EventType >> UserGroup >> ColCount >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> fmt;
    Prop = prop, TimeFmt = fmt;
    TitleBK = int32_t(c[0]), WinBK = int32_t(c[1]), GridLine = int32_t(c[2]), SelBK = int32_t(c[3]),
    SelText = int32_t(c[4]);
    for (CNdFont* f : fonts) f->Serialize(ar);
    // Loading reads all widths and then all order entries over the full arrays, whatever ColCount
    // says.
    for (int16_t& w : W) ar >> w;
    for (int16_t& o : Ord) ar >> o;
}

void EventWinFormat::LoadStore(nd::CNdObjAr& ar) {
    nd::StoreInt(ar, u"Prop", Prop, 0);
    nd::StoreNarrow<uint16_t>(ar, u"EventType", EventType, 0);
    nd::StoreNarrow<int16_t>(ar, u"UserGroup", UserGroup, 0);
    nd::StoreInt(ar, u"TitleBK", TitleBK, 0);
    nd::StoreInt(ar, u"WinBK", WinBK, 0);
    nd::StoreInt(ar, u"GridLine", GridLine, 0);
    nd::StoreInt(ar, u"SelBK", SelBK, 0);
    nd::StoreInt(ar, u"SelText", SelText, 0);
    nd::StoreNarrow<int16_t>(ar, u"ColCount", ColCount, 0);
    // A missing TimeFmt key loads as kNewTimeFmt rather than 0.
    nd::StoreInt(ar, u"TimeFmt", TimeFmt, kNewTimeFmt);
    ar.LoadStoreChild(u"LogonFont", LogonFont);
    ar.LoadStoreChild(u"LogoffFont", LogoffFont);
    ar.LoadStoreChild(u"OperateFont", OperateFont);
    ar.LoadStoreChild(u"StartupFont", StartupFont);
    ar.LoadStoreChild(u"ShutdownFont", ShutdownFont);
    ar.LoadStoreChild(u"TitleFont", TitleFont);
    nd::LoadStoreColumns(ar, Ord, W);
}

CNdEventWin::~CNdEventWin() = default;

void CNdEventWin::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) ar << WinID;
    else ar >> WinID;
    Format.Serialize(ar);
}



TNdControlInfo CNdEventWin::GetTypeInfo() const { return *GetControlInfo(OT_EventWin); }
ObjCaps CNdEventWin::GetCaps() const { return GetStaticCaps(OT_EventWin); }




void CNdEventWin::UpdatePreviewGrid() {
    // Without a live preview grid there is nothing to refresh.
    if (!Live.Exists()) return;
    const EventWinFormat& f = Format;
    nd::PreviewContent c;
    c.prop = f.Prop;
    c.titleBK = f.TitleBK, c.winBK = f.WinBK, c.gridLine = f.GridLine, c.selBK = f.SelBK, c.selText = f.SelText;
    c.titleFont = &f.TitleFont;
    c.columns = nd::ShownColumns(f.ColCount, f.Ord, f.W);
    c.titles = EventWinFormat::kTitles;
    // Each sample row pairs a text with its font. The flag is set for the three user-event rows
    // and clear for startup and shutdown.
    c.samples = {{u"(登录示例)", &f.LogonFont, true},
                 {u"(退出登录示例)", &f.LogoffFont, true},
                 {u"(操作示例)", &f.OperateFont, true},
                 {u"(系统启动示例)", &f.StartupFont, false},
                 {u"(系统关闭示例)", &f.ShutdownFont, false}};
    Live.Fill(*this, c, kMinRows);
}

bool CNdEventWin::Compile(nd::CompileMessage& msg) {
    // The base checks run first and unconditionally, so their messages are still collected when
    // the user-group check fails. Both checks must pass.
    const bool links = CNdControl::Compile(msg);
    return nd::CheckUserGroup(Format.UserGroup, msg) && links;
}
