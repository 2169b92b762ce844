/*
 * Builds a complete project in a folder from the installation's templates and compiles it without
 * windows. WriteProject opens the copied project as the global current project and fills its
 * managers with variables, one device port with its IO items, application scripts, alarms, a
 * nonlinear table, recipes, users, data records, a schedule file and a start picture. It then
 * saves every part, closes the project and deletes it. CompileProject reopens the same folder,
 * runs the compiler with the caller's hooks and gathers the error and fatal messages. WriteProject
 * must run first, because it sets the application folder and installs the windowless managers that
 * the later open relies on.
 */
#include "e2e_project.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniDiscOut.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniPipe.h"
#include "nd/CAniRotate.h"
#include "nd/CAniSize.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdButton.h"
#include "nd/CNdCurve.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLine.h"
#include "nd/CNdPie.h"
#include "nd/CNdPipe.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdTrend.h"
#include "nd/CNdUnion.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/DictVar.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/NltMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/compile/ProjectCompile.h"
#include "nd/compile/ProjectManagers.h"
#include "nd/datetime.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/app_script.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"

namespace nd::e2e {

namespace {

// Adds seven variables, each named again by an IO item or a picture link. The integer and floating
// limits are both set from one pair, so Total's range of -100000 to 100000 lands in Min and Max as
// int32 and in FMin and FMax unchanged.
void Variables(TDictMgr& dict) {
    struct Row {
        const char16_t* name;
        VarKind kind;
        double min, max;
        const char16_t* comment;
    };
    const Row rows[] = {
        {u"Pump", VarKind::Disc, 0, 0, u"泵运行"},      {u"Speed", VarKind::Int, 0, 3000, u"转速"},
        {u"Count", VarKind::Int, 0, 60000, u"计数"},    {u"Total", VarKind::Int, -100000, 100000, u"累计"},
        {u"Level", VarKind::Real, 0, 100, u"液位"},     {u"Note", VarKind::Str, 0, 0, u"备注"},
        {u"Valve", VarKind::Disc, 0, 0, u"阀门"},
    };
    for (const Row& r : rows) {
        auto v = std::make_unique<DictVar>();
        v->Type = r.kind;
        v->Name = r.name;
        v->Comment = r.comment;
        v->Min = int32_t(r.min), v->Max = int32_t(r.max), v->FMin = r.min, v->FMax = r.max;
        dict.Append(std::move(v));
    }
}

// Returns false when no protocol has that driver name. Otherwise it adds one port named Plc with
// one device and six read-write IO items. HostPort receives the caller's port number as text.
bool Port(TDeviceMgr& devs, TIOCfgMgr& io, uint16_t plcPort) {
    const TProtocol* prot = ProtocolMgr.FindByDrvName(u"VodAVO");
    if (!prot) return false;
    auto port = std::make_unique<TDevicePort>();
    port->SetProtocol(prot);
    port->Name = u"Plc";
    SetNamedValue(port->PortValues, u"HostPort", IntToText(plcPort));
    SetNamedValue(port->PubValues, u"RetryInterval", u"0");
    port->Devices.push_back(std::make_unique<TDeviceItem>(port.get()));
    port->Devices.back()->Name = u"Plc1";
    // The device pointer is taken before the port moves into the list. Moving the unique_ptr
    // leaves the port and its device where they are, so the pointer stays valid.
    TDeviceItem* device = port->Devices.back().get();
    devs.Ports.push_back(std::move(port));
    // Coils for the discrete ones, holding registers for the numbers.
    struct Row {
        const char16_t* var;
        int16_t range;
        uint32_t addr;
        int16_t type;
    };
    // Range 0 holds the bits at addresses 1 and 2, range 4 the numbers. Total, a 32-bit type, sits
    // at 12 and Level at 14, so no item uses address 13.
    const Row rows[] = {{u"Pump", 0, 1, ND_BIT},       {u"Valve", 0, 2, ND_BIT},
                        {u"Speed", 4, 10, ND_INT16},   {u"Count", 4, 11, ND_UINT16},
                        {u"Total", 4, 12, ND_INT32},   {u"Level", 4, 14, ND_FLOAT32}};
    for (const Row& r : rows) {
        auto i = std::make_unique<DictIOCfg>();
        i->Device = device;
        i->RType = r.range;
        i->Range = prot->FindRangeByID(r.range);
        i->Addr = r.addr;
        i->DType = r.type;
        i->RW = 3;
        i->Freq = 500;
        i->VarName = r.var;
        io.Append(std::move(i));
    }
    return true;
}

// Start and stop scripts set Speed, then one item is added for each of five kinds. PropStr carries
// the watched variable, key text, condition or user-script name as each kind needs, and PropTime
// and PropInt come from the row. Script text is stored with CRLF line ends. The user script is
// named Fill, the name the schedule calls.
void Scripts(script::TAppScriptMgr& mgr) {
    using namespace script;
    mgr.StartItem().Exp = u"Speed = 100;";
    mgr.StopItem().Exp = u"Speed = 0;";
    struct Row {
        int32_t kind;
        const char16_t* text;
        const char16_t* prop;
        int32_t time, trigger;
    };
    const Row rows[] = {
        {SCR_TIMER, u"Count = Count + 1;", u"", 1000, 0},
        {SCR_VARCHANGE, u"Total = Total + 1;", u"Level", 0, 0},
        {SCR_HOTKEY, u"Pump = 1;", u"Ctrl + A", 0, 0},
        {SCR_EVENT, u"Valve = 1;", u"Level > 80", 1000, strTrue},
        {SCR_USER, u"Level = 50;", u"Fill", 0, 0},
    };
    for (const Row& r : rows) {
        auto item = std::make_unique<CNdAppScrptItem>();
        item->ScrType = r.kind;
        item->Exp = ToCrLf(r.text);
        item->PropStr = r.prop;
        item->PropTime = r.time;
        item->PropInt = r.trigger;
        if (r.kind == SCR_HOTKEY) item->HotKey = int16_t(0x4041);
        mgr.List(r.kind)->push_back(std::move(item));
    }
}

// The Tanks group is made first so the Level alarm can name it. Level gets a low limit of 10 and a
// high limit of 90, with a message for each. Pump gets an open alarm with priority 2 and no group.
// Both alarm names match dictionary variables.
void Alarms(TAlmGroupMgr& groups, alarms::TAlarmMgr& mgr) {
    groups.NewGroup(groups.Branch(), u"Tanks");
    auto level = std::make_unique<alarms::TAlarmItem>();
    level->SetName(u"Level");
    level->Type = alarms::kAlmReal;
    level->Flag = alarms::AF_Hi | alarms::AF_Lo;
    level->Pri = 1;
    level->Num.vLo = 10, level->Num.vHi = 90;
    level->sHi = u"液位高", level->sLo = u"液位低";
    level->GroupName = u"Tanks";
    mgr.AddItem(std::move(level));
    auto pump = std::make_unique<alarms::TAlarmItem>();
    pump->SetName(u"Pump");
    pump->Type = alarms::kAlmDisc;
    pump->Flag = alarms::AF_Open;
    pump->Pri = 2;
    pump->sOpen = u"泵启动";
    mgr.AddItem(std::move(pump));
}

// Adds a bidirectional table named Curve through (0,0), (1000,40) and (2000,100).
void Table(alarms::TNltMgr& nlt) {
    auto t = std::make_unique<alarms::TNonLinerTable>();
    t->Name = u"Curve";
    t->isBidir = true;
    t->Points = {{0, 0}, {1000, 40}, {2000, 100}};
    nlt.Add(std::move(t));
}

// Creates two recipes and returns false if Append gives null or a save fails. The single work grid
// is refilled before each save: a header row, then Speed and Level with values for columns A and
// B.
bool Recipes(alarms::TRecpMgr& mgr) {
    for (const char16_t* name : {u"Morning", u"Evening"}) {
        alarms::TRecpFile* r = mgr.Append(name);
        if (!r) return false;
        shell::TStrGrid& g = mgr.WorkGrid();
        g.SetSize(3, 4);
        g.Row(0) = {alarms::kRecpVarHeader, alarms::kRecpTypeHeader, u"A", u"B"};
        g.Row(1) = {u"Speed", u"", u"100", u"200"};
        g.Row(2) = {u"Level", u"", u"20.5", u"70"};
        if (!mgr.SaveRecp(*r)) return false;
    }
    return true;
}

// The group pointer returned by AppendGroup goes into the user's group list, and RebuildUserGroups
// runs only once the user has been added.
void Users(alarms::TUserGrpUIMgr& users) {
    auto group = std::make_unique<alarms::TNdGroup>();
    group->Name = u"Operators";
    alarms::TNdGroup* g = users.AppendGroup(std::move(group));
    auto user = std::make_unique<alarms::TNdUser>();
    user->Name = u"op";
    user->SetPassword(u"op-secret");
    user->TimeOut = 10;
    user->Groups.push_back(g);
    users.AppendUser(std::move(user));
    users.RebuildUserGroups();
}

// Adds two data records. Timed logs Level and Speed at interval 1, and Changes logs Total on
// change with Pump as its control expression. In each, VarNum equals the length of Vars and of
// DeadBands.
void DataRecords(alarms::TVarLogMgr& logs) {
    auto timed = std::make_unique<alarms::CNdLogVar>();
    timed->Name = u"Timed";
    timed->Vars = {u"Level", u"Speed"};
    timed->DeadBands = {0, 0};
    timed->VarNum = 2;
    timed->LogInterval = 1;
    logs.Append(std::move(timed));
    auto changes = std::make_unique<alarms::CNdLogVar>();
    changes->Name = u"Changes";
    changes->Vars = {u"Total"};
    changes->DeadBands = {0};
    changes->VarNum = 1;
    changes->isChangeLog = 1;
    changes->Ctrl.SetExpression(u"Pump");
    logs.Append(std::move(changes));
}

// Sets the bounds from the corner and the size, 60 by 30 unless given, applies one pen and brush
// to every element, and returns the element so calls can be nested.
template <class T>
T* Placed(T* e, double x, double y, double w = 60, double h = 30) {
    e->SetRect(x, y, x + w, y + h);
    e->Pen.Set(0x202020, 0, 1);
    e->Brush.Set(0xC0C0C0, 0, 0);
    return e;
}

// Every link class on an element of its own, with an expression of the kind it takes.
void Links(CNdPicture& pic) {
    struct Row {
        std::function<CNdLink*()> make;
        const char16_t* expr;
    };
    const Row rows[] = {
        {[] { return new CAniHide; }, u"Pump"},        {[] { return new CAniBlink; }, u"Pump"},
        {[] { return new CAniHShift; }, u"Level"},     {[] { return new CAniVShift; }, u"Level"},
        {[] { return new CAniSize; }, u"Level"},       {[] { return new CAniPen; }, u"Level"},
        {[] { return new CAniBrush; }, u"Level"},      {[] { return new CAniRotate; }, u"Level"},
        {[] { return new CAniFill; }, u"Level"},       {[] { return new CAniEnable; }, u"Pump"},
        {[] { return new CAniDiscOut; }, u"Pump"},     {[] { return new CAniTextOut; }, u"Note"},
        {[] { return new CAniNumOut; }, u"Level"},     {[] { return new CAniMultiTextOut; }, u"Speed"},
        {[] { return new CAniMultiGraphicOut; }, u"Speed"}, {[] { return new CAniPipe; }, u"Pump"},
        {[] { return new CEvtDisc; }, u"Pump"},        {[] { return new CEvtText; }, u"Note"},
        {[] { return new CEvtNum; }, u"Level"},        {[] { return new CEvtBtn; }, u"Speed = Speed + 1;"},
        {[] { return new CEvtShift; }, u"Level"},
    };
    // The 21 rectangles are laid out seven to a row from y 300, 70 apart across and 40 down. For
    // example, the ninth (n = 8) lands at x 80, y 340.
    int n = 0;
    for (const Row& r : rows) {
        auto* e = Placed(new CNdRndRect, 10 + (n % 7) * 70, 300 + (n / 7) * 40);
        // Each row's factory makes a fresh link, which gets its expression before the element
        // takes it.
        CNdLink* link = r.make();
        link->SetExpression(r.expr);
        e->SetLink(link);
        pic.AddObject(e);
        ++n;
    }
}

// Adds basic shapes, text, a button, alarm and event windows, both trend kinds and a group. The
// library image appears twice, 40 wide at x 260 and 80 wide at x 300, each half as high as it is
// wide. The polygon, curve and pipe are placed at the origin and take their shape from the points
// added afterwards.
void Elements(CNdPicture& pic) {
    pic.AddObject(Placed(new CNdEllipse, 10, 10));
    pic.AddObject(Placed(new CNdLine, 80, 10));
    auto* rect = Placed(new CNdRndRect, 150, 10);
    rect->RndW = 6, rect->RndH = 6;
    pic.AddObject(rect);
    // The same library image at two sizes.
    for (double w : {40.0, 80.0}) {
        auto* g = Placed(new CNdGraphic, 220 + w, 10, w, w / 2);
        g->PID = kImageId;
        pic.AddObject(g);
    }
    auto* pie = Placed(new CNdPie, 400, 10);
    pie->isArc = 1;
    pic.AddObject(pie);
    auto* poly = Placed(new CNdPoly, 0, 0);
    poly->AppendPoint(10, 60), poly->AppendPoint(60, 60), poly->AppendPoint(35, 90);
    pic.AddObject(poly);
    auto* curve = Placed(new CNdCurve, 0, 0);
    curve->AppendPoint(80, 60), curve->AppendPoint(110, 90), curve->AppendPoint(140, 60);
    pic.AddObject(curve);
    auto* pipe = Placed(new CNdPipe, 0, 0);
    pipe->AppendPoint(150, 70), pipe->AppendPoint(250, 70);
    pipe->PipeWidth = 8;
    pic.AddObject(pipe);
    auto* text = Placed(new CNdText, 260, 60);
    text->SetText(UString(u"液位"));
    pic.AddObject(text);
    auto* button = Placed(new CNdButton, 330, 60);
    button->Text = u"启动";
    pic.AddObject(button);
    auto* alarms = Placed(new CNdAlarmWin, 10, 110, 300, 80);
    alarms->SetName(UString(u"Alarms"));
    pic.AddObject(alarms);
    pic.AddObject(Placed(new CNdEventWin, 320, 110, 300, 80));
    auto* trend = Placed(new CNdRealTrend, 10, 200, 300, 80);
    trend->SetName(UString(u"Now"));
    trend->Curves.resize(1);
    trend->Curves[0].Var.SetExpression(u"Level");
    pic.AddObject(trend);
    // Level is recorded by the timed data record.
    auto* history = Placed(new CNdHisTrend, 320, 200, 300, 80);
    history->SetName(UString(u"History"));
    history->Curves.resize(1);
    history->Curves[0].Var.SetExpression(u"Level");
    pic.AddObject(history);
    auto* group = Placed(new CNdUnion, 0, 0);
    group->AddChild(Placed(new CNdEllipse, 500, 10, 20, 20));
    group->AddChild(Placed(new CNdLine, 520, 10, 20, 20));
    pic.AddObject(group);
}

// Every day at 08:00 from 1 January 2026, the user script Fill.
bool Schedule(const std::string& folder) {
    TNdSchdMgr mgr;
    TSchdItem* e = mgr.AddItem();
    e->Type = 1;
    e->tmStart = *EncodeDate(2026, 1, 1) + 8.0 / 24;
    e->ParamX = 1;
    e->SetScript(u"Fill");
    return mgr.SaveToFile(FromUtf8(folder + "AppSchedule.schd"));
}

// The picture is 640 by 480, the screen size WriteProject sets. Its cycle script has interval
// 1000, since one without a period is dropped with a warning. The name list is rebuilt once
// elements and links are in, and the file is saved before the picture moves into the list. Index 0
// is then passed to SetRunAutoOpen.
bool StartPicture(picedit::TPicUIMgr& list, const std::string& folder) {
    auto pic = std::make_unique<picedit::TPicUI>(list, UString(u"Start"));
    pic->SetInfo(pic->PicName(), u"", NdRect{0, 0, 640, 480});
    pic->Prop.Title = u"总貌";
    pic->SOpen.SetExpression(u"Pump = 0;");
    pic->SCycle.SetExpression(u"Count = Count + 1;");
    pic->Interval = 1000;
    Elements(pic->Picture);
    Links(pic->Picture);
    pic->RebuildNameList();
    if (!picedit::SavePicDocXml(folder + "Start.ndpic", *pic)) return false;
    list.Add(std::move(pic));
    list.SetRunAutoOpen(0, true);
    return true;
}

}  // namespace

// Returns false with a reason in why if the templates cannot be copied or the copy cannot be
// opened. After that, need records each step's failure and lets the remaining steps run. Once the
// project is open, it is closed and deleted before returning, whether or not a step failed.
bool WriteProject(const std::string& install, const std::string& folder, uint16_t plcPort, std::string& why) {
    std::error_code ec;
    // ec keeps a failure here from throwing; the template copy that follows decides success.
    std::filesystem::create_directories(folder, ec);
    // The comma operator sets why and yields false in one statement.
    if (!shell::CopyPrjTemplates(install, folder)) return why = "cannot copy the project templates", false;
    shell::SetAppDir(install);
    compile::InstallProjectManagers();
    if (!shell::OpenProject(shell::MakePrjDir(folder) + shell::kPrjFileName)) return why = "cannot open it", false;
    shell::TNdPrjClass& p = *shell::CurPrj;
    // src reaches the open project's managers, so the helpers below write straight into what the
    // slot saves store.
    const compile::CompileSources src = compile::SourcesOf(p);
    p.BasicOpt.PrjName = u"E2E";
    p.BasicOpt.ScrWidth = 640, p.BasicOpt.ScrHeight = 480;
    p.RuntimeOpt.TimeBase = 100;
    p.VarLogOpt.SaveToFile = true;
    p.AlarmOpt.SaveToFile = true;
    bool ok = true;
    // Keeps only the first failing step's reason; later failures leave why unchanged and ok false.
    auto need = [&](bool step, const char* what) {
        if (!step && ok) why = what, ok = false;
    };
    Variables(*src.dict);
    need(Port(*src.devices, *src.io, plcPort), "no driver description for the port");
    Scripts(*src.scripts);
    Alarms(*p.AlmGroups(), *src.alarms);
    Table(*src.nlt);
    need(Recipes(*src.recipes), "a recipe could not be written");
    Users(*src.users);
    DataRecords(*src.varLogs);
    need(Schedule(p.PrjDir), "the schedule could not be written");
    // Without a picture list, && skips StartPicture and the step counts as failed.
    need(src.pictures && StartPicture(*src.pictures, p.PrjDir), "the start picture could not be written");
    need(p.SavePrjFile(), "the project file could not be written");
    need(src.dict->SaveToFile(p.PrjDir + "VarDB.xml"), "the dictionary could not be written");
    // The IO list is marked modified before the slot saves below.
    src.io->SetModified(true);
    // Each of the nine slots is saved, and a failure reports its slot name.
    for (int s : {shell::psDevices, shell::psIOCfg, shell::psAppScripts, shell::psNlt, shell::psAlarms,
                  shell::psAlmGroups, shell::psUsers, shell::psVarLogs, shell::psRecipes})
        need(p.Slot(s).Save(), shell::PrjSlotName(s));
    p.DiscardChanges = true;  // saved above
    shell::CloseProjectNow();
    delete std::exchange(shell::CurPrj, nullptr);
    return ok;
}

// Returns false, adding nothing to errors, when the project cannot be opened. The caller's hooks
// are moved in, but runtimeRunning is always replaced, so the compile never stops for a running
// runtime. A missing schedule hook is filled with one that compiles through the library in a
// headless environment. Error and fatal messages are appended to errors as Owner: Detail: Text.
bool CompileProject(const std::string& folder, compile::CompileHooks hooks, std::vector<UString>& errors) {
    if (!shell::OpenProject(shell::MakePrjDir(folder) + shell::kPrjFileName)) return false;
    compile::CompileContext ctx;
    ctx.src = compile::SourcesOf(*shell::CurPrj);
    ctx.hooks = std::move(hooks);
    ctx.hooks.runtimeRunning = [] { return false; };
    if (!ctx.hooks.compileSchedule)
        ctx.hooks.compileSchedule = [&ctx](const std::string&) {
            return compile::CompileScheduleByLibrary(compile::HeadlessSchdEnv(ctx.src, shell::AppDir()));
        };
    script::TCompileMgr& mgr = shell::CurPrj->Compiler();
    const bool ok = compile::Compile(mgr, ctx);
    for (const auto& m : mgr.Messages())
        if (m.Level == script::clError || m.Level == script::clFatal) errors.push_back(m.Owner + u": " + m.Detail + u": " + m.Text);
    // The compiled output is already in the folder; the project's own edits are discarded on
    // close.
    shell::CurPrj->DiscardChanges = true;
    shell::CloseProjectNow();
    delete std::exchange(shell::CurPrj, nullptr);
    return ok;
}

}  // namespace nd::e2e
