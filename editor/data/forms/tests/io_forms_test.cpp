// The IO variable editor offscreen over a Modbus RTU device of the installed protocols.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../../tests/dict_fixture.h"
#include "../../tests/proto_fixture.h"
#include "form_widgets.h"
#include "nd/IOCfgMgr.h"
#include "nd/forms/DataForms.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace {

using formtest::W;
using nd::DictIOCfg;
using nd::TDeviceMgr;
using nd::UString;
using nd::VarKind;
using nd::ui::DialogHook;
using nd::ui::FromQ;
using nd::ui::ToQ;
using testxml::Installed;
namespace forms = nd::forms;

// Item texts in display order, so a whole entry list can be compared at once.
std::vector<UString> Entries(QComboBox* cb) {
    std::vector<UString> out;
    for (int i = 0; i < cb->count(); ++i) out.push_back(FromQ(cb->itemText(i)));
    return out;
}

// One RTU device, three variables of different kinds, and an IO item for Level on 4X at address 1.
// The forms read their managers from the shared Context, which is filled here and cleared after
// each test.
class IOForms : public ::testing::Test {
protected:
    void SetUp() override {
        nd::SetReportSink(env.reports.old);   // the managers' messages go to the message box
        env.AddSystemVars();
        auto p = std::make_unique<nd::TDevicePort>();
        p->Catalogue = &Installed();
        p->SetProtocol(Installed().FindByDrvName(u"RtuBus"));
        p->Devices.push_back(std::make_unique<nd::TDeviceItem>(p.get()));
        p->Devices.back()->Name = u"RTU";
        devices.Ports.push_back(std::move(p));
        devices.RefreshTree();
        nd::IOContext c;
        c.devices = &devices;
        c.dict = env.dict.get();
        io = std::make_unique<nd::TIOCfgMgr>(c);
        env.Add(u"Level", VarKind::Real)->FMax = 100;
        env.Add(u"Count", VarKind::Int)->Max = 50;
        env.Add(u"Text", VarKind::Str);
        // Context() keeps its value between tests, so it is cleared before being filled.
        forms::Context() = {};
        forms::Context().dict = env.dict.get();
        forms::Context().io = io.get();
        forms::Context().devices = &devices;
        forms::Context().parent = &parent;
        // Stands in for the variable picker. It records each filter it is asked with and answers
        // with `pick`.
        forms::Context().selectVar = [this](int filter, uint16_t) {
            filters.push_back(filter);
            return pick;
        };
        item = Make(u"Level");
        ASSERT_NE(item, nullptr);
        Area(u"4X");
        item->Addr = 1;
    }
    void TearDown() override { forms::Context() = {}; }
    // Append keeps ownership and returns the stored item. No area is set here; callers set one
    // with Area.
    DictIOCfg* Make(const UString& var) {
        auto i = std::make_unique<DictIOCfg>();
        i->GUID = nd::TIOCfgMgr::NewGuid();
        i->Device = devices.GetDevice(0);
        i->VarName = var;
        return io->Append(std::move(i));
    }
    // RType and Range are set together from one area name, so they always refer to the same range.
    void Area(const char16_t* name) {
        const nd::TProtocol* p = devices.GetDevice(0)->Protocol;
        item->RType = int16_t(p->GetRangeIDByName(name));
        item->Range = p->FindRangeByID(item->RType);
    }

    fake::DictEnv env;
    TDeviceMgr devices{Installed()};
    std::unique_ptr<nd::TIOCfgMgr> io;
    DictIOCfg* item = nullptr;
    std::vector<int> filters;
    UString pick;
    QWidget parent;
};

// Any interval from 1 to 49 is stored as 500; for example 20 becomes 500. 0 stays 0, and 50 is the
// smallest value kept as typed.
TEST_F(IOForms, ScanPeriods) {
    const struct {
        const char16_t* text;
        int32_t stored;
    } cases[] = {{u"20", 500}, {u"1", 500}, {u"49", 500}, {u"0", 0}, {u"50", 50}, {u"1000", 1000}};
    for (const auto& c : cases) {
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            W<QLineEdit>(d, "edtInterval")->setText(ToQ(c.text));
            DialogHook::Click(u"确认")(d);
        });
        EXPECT_TRUE(forms::EditIOVar(*item)) << nd::ToUtf8(c.text);
        EXPECT_EQ(item->Freq, c.stored) << nd::ToUtf8(c.text);
    }
    // Confirming the editor marks the IO manager as changed.
    EXPECT_TRUE(io->IsModified());
}

// InitDev starts at 7 in each case. It stays 7 only with read-write access; when read-only is
// chosen, or 3X offers nothing else, it becomes 2.
TEST_F(IOForms, AccessEntriesAndWriteOptions) {
    const struct {
        const char16_t* area;
        const char16_t* choose;   // the access chosen, none: as shown
        std::vector<UString> entries;
        int32_t flagsAfter;
    } cases[] = {
        {u"4X", nullptr, {u"读写", u"只读", u"只写"}, 7},
        {u"4X", u"只读", {u"读写", u"只读", u"只写"}, 2},
        {u"3X", nullptr, {u"只读"}, 2},
    };
    for (const auto& c : cases) {
        Area(c.area);
        // Reset each round, because the previous case may have left a different access.
        item->RW = 0;
        item->InitDev = 7;
        DialogHook hook;
        std::vector<UString> entries;
        bool writeOptionsEnabled = true;
        hook.Answer([&](QDialog& d) {
            auto* rw = W<QComboBox>(d, "cbReadWrite");
            entries = Entries(rw);
            if (c.choose) rw->setCurrentText(ToQ(c.choose));
            // The two write options follow the access on screen already.
            writeOptionsEnabled = W<QCheckBox>(d, "chkInitDev")->isEnabled() && W<QCheckBox>(d, "chkForceWrite")->isEnabled();
            if (!writeOptionsEnabled) {
                W<QCheckBox>(d, "chkInitDev")->setChecked(true);   // cannot survive a read-only access
            }
            DialogHook::Click(u"确认")(d);
        });
        EXPECT_TRUE(forms::EditIOVar(*item));
        EXPECT_EQ(entries, c.entries) << nd::ToUtf8(c.area);
        EXPECT_EQ(item->InitDev, c.flagsAfter) << nd::ToUtf8(c.area);
        EXPECT_EQ(writeOptionsEnabled, c.flagsAfter == 7) << nd::ToUtf8(c.area);
    }
}

// 255 is shown as "255" and, after switching to hexadecimal, as "FF". Typing "1F" stores 31.
TEST_F(IOForms, HexadecimalAddress) {
    item->Addr = 255;
    DialogHook hook;
    UString dec, hex, prefix, range;
    hook.Answer([&](QDialog& d) {
        dec = FromQ(W<QLineEdit>(d, "edtRegAddr")->text());
        W<QRadioButton>(d, "rdHex")->setChecked(true);
        hex = FromQ(W<QLineEdit>(d, "edtRegAddr")->text());
        prefix = FromQ(W<QLabel>(d, "lbPrefix")->text());
        range = FromQ(W<QLabel>(d, "lbAddrRange")->text());
        W<QLineEdit>(d, "edtRegAddr")->setText(QStringLiteral("1F"));
        DialogHook::Click(u"确认")(d);
    });
    EXPECT_TRUE(forms::EditIOVar(*item));
    EXPECT_EQ(dec, u"255");
    EXPECT_EQ(hex, u"FF");
    EXPECT_EQ(prefix, u"0x");
    EXPECT_EQ(range, u"可用地址范围(0x01-0x010000)");   // hexadecimal in whole bytes
    EXPECT_EQ(item->Addr, 0x1Fu);
}

// Each case answers three dialogs in order: the editor (confirm), the message box (Return) and the
// editor again (cancel). Shown()[1] is therefore the message.
TEST_F(IOForms, OkRefusals) {
    const struct {
        const char16_t* area;
        const char16_t* var;
        const char16_t* addr;
        const char16_t* message;
    } cases[] = {
        {u"4X", u"Text", u"1", u"[Text]变量类型与IO数据类型不兼容"},
        {u"4X", u"Level", u"70000", u"IO地址超过范围"},
        {u"4X", u"Level", u"0", u"IO地址超过范围"},
        {u"4X", u"Level", u"1x", u"[1x]IO地址格式错误"},
        {u"0X", u"Level", u"1", u"[Level]变量类型与IO数据类型不兼容"},   // bit areas take discrete or integer
    };
    for (const auto& c : cases) {
        Area(c.area);
        // Relinks the item to the case's variable before the editor opens.
        ASSERT_TRUE(io->LinkVar(*item, c.var));
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            W<QLineEdit>(d, "edtRegAddr")->setText(ToQ(c.addr));
            DialogHook::Click(u"确认")(d);
        });
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        hook.Answer(DialogHook::Click(u"取消"));
        EXPECT_FALSE(forms::EditIOVar(*item)) << nd::ToUtf8(c.message);
        ASSERT_GE(hook.Shown().size(), 2u);
        EXPECT_EQ(hook.Shown()[1].text, c.message);
    }
}

// The picker offers what the area takes; a variable with an IO variable, this one's
// included, is refused.
TEST_F(IOForms, ChoosingTheLinkedVariable) {
    // Count gets its own IO item, so picking it must be refused.
    nd::DictIOCfg* other = Make(u"Count");
    ASSERT_NE(other, nullptr);
    const struct {
        const char16_t* pick;
        const char16_t* message;   // none: linked
    } cases[] = {
        {u"Count", u"[Count]已经配置为IO变量，不可重复配置"},
        {u"Level", u"[Level]已经配置为IO变量，不可重复配置"},
        {u"$Year", u"不可编辑系统内置变量!"},
    };
    for (const auto& c : cases) {
        pick = c.pick;
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            W<QPushButton>(d, "btnChangeVar")->click();
            DialogHook::Click(u"取消")(d);
        });
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        hook.Answer(DialogHook::Click(u"取消"));
        forms::EditIOVar(*item);
        ASSERT_GE(hook.Shown().size(), 2u);
        EXPECT_EQ(hook.Shown()[1].text, c.message);
        EXPECT_EQ(item->VarName, u"Level");
    }
    // All three picks on 4X asked the picker with filter 1.
    EXPECT_EQ(filters, (std::vector<int>{1, 1, 1})) << "a register area of numbers";

    // AnyKind gives 0 and takes precedence. Otherwise a string area gives 4, a bit area 2, and
    // anything else 1.
    const struct {
        bool any, str, bit;
        int filter;
    } areas[] = {{true, false, false, 0}, {false, true, false, 4}, {false, false, true, 2}, {false, false, false, 1}};
    for (const auto& a : areas) {
        nd::TAddrRange r;
        r.AnyKind = a.any, r.IsString = a.str, r.BitMode = a.bit;
        EXPECT_EQ(forms::VarFilterForArea(&r), a.filter);
    }
}

// The area and variable are changed inside the dialog, then cancelled. Both the item and the
// manager's lookup by name must still point to Level.
TEST_F(IOForms, CancelRestoresAreaAndVariable) {
    pick = u"Text";
    DialogHook hook;
    hook.Answer([&](QDialog& d) {
        W<QComboBox>(d, "cbRegType")->setCurrentText(QStringLiteral("3X"));
        W<QPushButton>(d, "btnChangeVar")->click();
        EXPECT_EQ(FromQ(W<QLineEdit>(d, "edtName")->text()), u"Text");
        DialogHook::Click(u"取消")(d);
    });
    const int16_t rtype = item->RType;
    EXPECT_FALSE(forms::EditIOVar(*item));
    EXPECT_EQ(item->RType, rtype);
    EXPECT_EQ(item->Range->Name, u"4X");
    EXPECT_EQ(item->VarName, u"Level");
    EXPECT_EQ(io->FindByName(u"Level"), item);
    EXPECT_EQ(io->FindByName(u"Text"), nullptr);
}

}  // namespace
