// The IO variable grid offscreen: editors by register area, an address in hexadecimal,
// batch edits that reach only the same area, commands and the column layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>

#include <deque>

#include "dict_fixture.h"
#include "msg_answers.h"
#include "nd/DeviceMgr.h"
#include "nd/grids/GridLayout.h"
#include "nd/grids/TfraIOVarTable.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"

namespace {

using nd::DictIOCfg;
using nd::UString;
using namespace nd::grids;


// Builds a register area with the given radix, allowed data types and access; an area uses either
// register names or register addresses, and accepts addresses from 0 to 0xFFFF.
std::unique_ptr<nd::TAddrRange> Area(int id, const char16_t* name, int radix, int32_t types, int rw, bool regName = false) {
    auto a = std::make_unique<nd::TAddrRange>();
    a->ID = id;
    a->Name = name;
    a->DefAddrFormat = radix;
    a->DataType = types;
    a->RWType = rw;
    a->UseRegName = regName;
    a->UseRegAddr = !regName;
    a->AddressList = {{0, 0xFFFF}};
    return a;
}

// One port whose protocol has a hexadecimal word area HR, a decimal one IR (read-only)
// and a named one NM; devices D1 and D2.
struct IOGridEnv {
    IOGridEnv() {
        nd::shell::SetIniFileName(dict.dir.File("NordaluneMaker.ini"));
        prot.Name = prot.DrvName = u"TestBus";
        // The HR area data types give INT16, UINT16 and FLOAT32. HR access offers read-write,
        // read-only and write-only; IR allows read-only and NM allows write-only.
        prot.Ranges.push_back(Area(1, u"HR", 16, 4 | 32 | 128, 0));
        prot.Ranges.push_back(Area(2, u"IR", 10, 4 | 8, 1));
        prot.Ranges.push_back(Area(3, u"NM", 10, 2048, 2, true));
        auto p = std::make_unique<nd::TDevicePort>();
        p->SetProtocol(&prot);
        devs.Ports.push_back(std::move(p));
        for (const char16_t* n : {u"D1", u"D2"}) {
            auto& port = *devs.Ports[0];
            port.Devices.push_back(std::make_unique<nd::TDeviceItem>(&port));
            port.Devices.back()->Name = n;
        }
        devs.RefreshTree();
        ctx.devices = &devs;
        ctx.dict = dict.dict.get();
        // The IO manager sees the devices and the dictionary through ctx, so ctx must be filled
        // before it is made; the frame stays unattached until a case calls Attach.
        io = std::make_unique<nd::TIOCfgMgr>(ctx);
        frame = std::make_unique<TfraIOVarTable>();
        frame->resize(1000, 400);
    }
    // Adds an integer dictionary variable and an IO item for it on the named device and area, with
    // a new GUID. Appending hands the item to the manager, which returns the stored pointer.
    DictIOCfg* Add(const char16_t* dev, int area, uint32_t addr, const UString& var) {
        dict.Add(var, nd::VarKind::Int);
        auto i = std::make_unique<DictIOCfg>();
        i->Device = devs.FindDevice(dev);
        i->RType = int16_t(area);
        i->Range = prot.FindRangeByID(area);
        i->Addr = addr;
        i->DType = 4;
        i->VarName = var;
        i->GUID = nd::TIOCfgMgr::NewGuid();
        return io->Append(std::move(i));
    }
    // Looks rows up in the manager's grid rows, so the result follows the frame's current filter
    // and order.
    int RowOf(const UString& var) const {
        const auto& rows = io->GridRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].Item->VarName == var) return int(r);
        return -1;
    }
    QModelIndex At(const UString& var, int col) const { return frame->model->index(RowOf(var), col); }
    bool Edit(const UString& var, int col, const char16_t* text) {
        return frame->model->setData(At(var, col), QString::fromUtf16(text), Qt::EditRole);
    }
    fake::DictEnv dict;
    MsgAnswers answers;
    nd::TProtocol prot;
    nd::TDeviceMgr devs{nd::TProtocolMgr()};
    nd::IOContext ctx;
    std::unique_ptr<nd::TIOCfgMgr> io;
    std::unique_ptr<TfraIOVarTable> frame;
};

TEST(IOGridView, AddressesInTheAreaRadix) {
    // HR addresses are read in hexadecimal, with or without 0x; "1G" and a bare "0x" are refused.
    // IR is decimal, so "0x10" is refused. "10000" read as hex is 0x10000, beyond the area's
    // 0xFFFF limit.
    const struct { const char16_t* var; const char16_t* text; bool ok; uint32_t addr; } cases[] = {
        {u"h", u"0x1F", true, 0x1F}, {u"h", u"ff", true, 0xFF},  {u"h", u"1G", false, 0x10},
        {u"h", u"0x", false, 0x10},  {u"d", u"19", true, 19},    {u"d", u"0x10", false, 5},
        {u"h", u"10000", false, 0x10},   // outside the area's addresses
    };
    for (const auto& c : cases) {
        IOGridEnv g;
        g.Add(u"D1", 1, 0x10, u"h");
        g.Add(u"D1", 2, 5, u"d");
        g.frame->Attach(g.io.get());
        EXPECT_EQ(g.Edit(c.var, icAddr, c.text), c.ok) << nd::ToUtf8(c.text);
        const DictIOCfg* item = g.io->FindByName(c.var);
        EXPECT_EQ(item->Addr, c.addr) << nd::ToUtf8(c.text);
        // The cell must always show the area prefix followed by the address formatted in the
        // area's radix.
        EXPECT_EQ(g.At(c.var, icAddr).data().toString().toStdString(),
                  nd::ToUtf8(item->Range->AddrPrefix() + item->Range->FormatAddr(item->Addr)));
    }
    IOGridEnv g;
    g.Add(u"D1", 1, 0x1F, u"h");
    g.frame->Attach(g.io.get());
    // The hex prefix or digits may be upper case, so the text is compared in lower case.
    EXPECT_EQ(g.At(u"h", icAddr).data().toString().toLower(), QStringLiteral("0x1f"));
}

TEST(IOGridView, EditorsFollowTheArea) {
    IOGridEnv g;
    g.Add(u"D1", 1, 1, u"h");
    g.Add(u"D1", 2, 1, u"d");
    g.Add(u"D1", 3, 0, u"n");
    g.frame->Attach(g.io.get());
    EXPECT_EQ(IODataTypeChoices(g.prot.FindRangeByID(1)), (std::vector<UString>{u"INT16", u"UINT16", u"FLOAT32"}));
    EXPECT_EQ(IOAccessChoices(g.prot.FindRangeByID(1)), (std::vector<UString>{u"读写", u"只读", u"只写"}));
    EXPECT_EQ(IOAccessChoices(g.prot.FindRangeByID(2)), (std::vector<UString>{u"只读"}));
    EXPECT_EQ(IOAccessChoices(g.prot.FindRangeByID(3)), (std::vector<UString>{u"只写"}));
    // Address cells are editable only on address areas and register-name cells only on named ones;
    // id, variable, area, comment and conversion are always read-only.
    const struct { const char16_t* var; int col; bool editable; } cells[] = {
        {u"h", icId, false}, {u"h", icVar, false}, {u"h", icArea, false}, {u"h", icAddr, true},
        {u"h", icRegName, false}, {u"n", icAddr, false}, {u"n", icRegName, true}, {u"h", icDType, true},
        {u"h", icComment, false}, {u"h", icFreq, true}, {u"h", icConv, false},
    };
    for (const auto& c : cells)
        EXPECT_EQ(bool(g.At(c.var, c.col).flags() & Qt::ItemIsEditable), c.editable) << nd::ToUtf8(c.var) << " " << c.col;
    // The data-type list in the view holds only what the area allows.
    g.frame->show();
    const QModelIndex i = g.At(u"d", icDType);
    g.frame->grid->setCurrentIndex(i);
    g.frame->grid->scrollTo(i);
    g.frame->grid->edit(i);
    QComboBox* box = nullptr;
    for (QComboBox* b : g.frame->grid->viewport()->findChildren<QComboBox*>())
        if (b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
    // For IR the data-type editor offers only INT16 and INT32, the types the area allows.
    EXPECT_EQ(items, (QStringList{QStringLiteral("INT16"), QStringLiteral("INT32")}));
}

TEST(IOGridView, BatchEditsReachOnlyTheSameArea) {
    // a1 and a2 share area HR on different devices and b1 sits in IR; "off" is unchecked. Type,
    // address and options reach only the same area, and the scan interval reaches every checked
    // row.
    const struct { int col; const char16_t* text; const char* changed; } cases[] = {
        {icDType, u"UINT16", "a1 a2"},             // same area on either device
        {icAddr, u"0x20", "a1 a2"},
        {icFreq, u"2000", "a1 a2 b1"},             // the scan interval reaches every checked row
        {icOptions, u"禁", "a1 a2"},
    };
    for (const auto& c : cases) {
        IOGridEnv g;
        g.Add(u"D1", 1, 1, u"a1");
        g.Add(u"D2", 1, 2, u"a2");
        g.Add(u"D1", 2, 3, u"b1");
        g.Add(u"D1", 1, 4, u"off");
        g.frame->Attach(g.io.get());
        g.frame->actIOVarBatMode->setChecked(true);
        for (const char16_t* n : {u"a1", u"a2", u"b1"}) g.io->FindByName(n)->Selected = true;
        g.answers.queue = {nd::ui::mrYes};
        ASSERT_TRUE(g.Edit(u"a1", c.col, c.text)) << c.col;
        std::string changed;
        for (const char16_t* n : {u"a1", u"a2", u"b1", u"off"})
            if (g.At(n, c.col).data().toString() == QString::fromUtf16(c.text) ||
                (c.col == icAddr && g.io->FindByName(n)->Addr == 0x20))
                changed += (changed.empty() ? "" : " ") + nd::ToUtf8(n);
        EXPECT_EQ(changed, c.changed) << c.col;
        EXPECT_TRUE(g.answers.queue.empty());
    }
}

TEST(IOGridView, RefusedBatchRowAsksWhetherToGoOn) {
    IOGridEnv g;
    g.Add(u"D1", 1, 1, u"a1");
    g.Add(u"D1", 1, 2, u"a2");
    g.Add(u"D1", 1, 3, u"a3");
    g.frame->Attach(g.io.get());
    g.frame->actIOVarBatMode->setChecked(true);
    g.frame->actIOVarCheckAll->trigger();
    // 40 ms is no scan period: the edited row refuses first, nothing propagates.
    EXPECT_FALSE(g.Edit(u"a1", icFreq, u"40"));
    EXPECT_TRUE(g.answers.shown.empty());
    g.answers.queue = {nd::ui::mrYes};
    // One confirmation is consumed and every checked row takes 60000.
    EXPECT_TRUE(g.Edit(u"a1", icFreq, u"60000"));
    for (const char16_t* n : {u"a1", u"a2", u"a3"}) EXPECT_EQ(g.io->FindByName(n)->Freq, 60000);
}

TEST(IOGridView, CommandsAndFilter) {
    IOGridEnv g;
    g.Add(u"D1", 1, 1, u"a1");
    g.Add(u"D2", 1, 2, u"a2");
    g.frame->Attach(g.io.get());
    EXPECT_EQ(g.frame->lbHint->text().toStdString(), "共2个IO变量");
    g.frame->SetDeviceFilter(u"D2");
    EXPECT_EQ(g.frame->model->rowCount(), 1);
    EXPECT_EQ(g.frame->lbHint->text().toStdString(), "共2个IO变量, 当前显示1个, 过滤IO设备(D2)");
    // A new item on the filter's device goes through the dialog hook.
    std::vector<std::string> edited;
    // A new item gets the device of the active filter, D2, and goes through the dialog hook before
    // it is added.
    g.frame->Hooks.editItem = [&](DictIOCfg& i) {
        edited.push_back(nd::ToUtf8(i.Device->Name));
        return true;
    };
    g.frame->actIOVarNew->trigger();
    EXPECT_EQ(edited, std::vector<std::string>{"D2"});
    EXPECT_EQ(g.frame->model->rowCount(), 2);
    // Deletes the selected row after confirmation, bringing the count from three back to two.
    g.frame->SelectCell(0, 1);
    g.answers.queue = {nd::ui::mrOk};
    g.frame->actIOVarDel->trigger();
    EXPECT_EQ(g.io->Count(), 2);
    g.frame->SetDeviceFilter(u"*");
    g.frame->actIOVarBatMode->setChecked(true);
    g.frame->actIOVarCheckAll->trigger();
    g.answers.queue = {nd::ui::mrOk};
    g.frame->actIOVarDelChecked->trigger();
    EXPECT_EQ(g.io->Count(), 0);
    // With every item deleted, the grid shows one placeholder row with no variable text.
    EXPECT_EQ(g.frame->model->rowCount(), 1);
    EXPECT_FALSE(g.frame->model->index(0, icVar).data().isValid());
}

TEST(IOGridView, ColumnLayoutFallsBackToTheDefault) {
    IOGridEnv g;
    const UString moved = [] {
        TfraIOVarTable f;
        f.grid->setColumnWidth(icVar, 150);
        f.grid->horizontalHeader()->moveSection(icComment, 0);
        return HeaderLayoutText(*f.grid->horizontalHeader());
    }();
    // Defaults are variable width 100 with the id column first. Garbage, a "16#" with too few
    // widths, or a changed column count all fall back to them; only the layout written by the
    // frame, with comment moved first, is restored.
    const struct { UString stored; int varWidth; int firstShown; } cases[] = {
        {u"", 100, icId}, {u"garbage", 100, icId}, {u"16#1,2", 100, icId}, {moved, 150, icComment},
        {u"15#" + moved.substr(3), 100, icId},
    };
    for (const auto& c : cases) {
        nd::shell::EditorIni().WriteString(u"IOVarGrid", u"Width", c.stored);
        TfraIOVarTable f;
        EXPECT_EQ(f.grid->columnWidth(icVar), c.varWidth) << nd::ToUtf8(c.stored);
        // The id column keeps its default width of 40 in every case, including the restored
        // layout.
        EXPECT_EQ(f.grid->columnWidth(icId), 40) << nd::ToUtf8(c.stored);
        EXPECT_EQ(f.grid->horizontalHeader()->logicalIndex(0), c.firstShown) << nd::ToUtf8(c.stored);
    }
}

}  // namespace
