// The device dialog's checks, its three modes offscreen over the installed protocols, and
// the wizard's PrjDevice.xml as the runtime reads it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "../../tests/proto_fixture.h"
#include "../../tests/runtime_io_reader.h"
#include "form_widgets.h"
#include "nd/forms/DataForms.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace {

using nd::TDeviceItem;
using nd::TDeviceMgr;
using nd::TDevicePort;
using nd::UString;
using nd::ui::DialogHook;
using nd::ui::FromQ;
using nd::ui::ToQ;
namespace forms = nd::forms;
using formtest::W;
using testxml::Installed;

// A parameter definition carrying only a type letter and a range.
nd::TCustomParam Def(char16_t type, double min, double max) {
    nd::TCustomParam d;
    d.PType = type;
    d.Min = min;
    d.Max = max;
    return d;
}

// CheckParamValue answers nullopt for an accepted value and the refusal text otherwise. value_or
// maps acceptance to "-" so one comparison covers both outcomes. An 'I' with both bounds 0 accepts
// even non-numeric text. An 'A' accepts an empty value but otherwise needs exactly four
// dot-separated numbers from 0 to 255.
TEST(DeviceChecks, ParameterValues) {
    constexpr const char16_t* kIp = u"IP地址非法！应当是用\".\"分隔开的4个范围在(0-255)之间的数字";
    const struct {
        char16_t type;
        double min, max;
        const char16_t* value;
        const char16_t* refusal;
    } cases[] = {
        {u'I', 0, 0, u"anything", nullptr},
        {u'I', 1, 247, u"0", u"数值超过范围(1,247)"},
        {u'I', 1, 247, u"247", nullptr},
        {u'I', 1, 247, u"x1", u"数字非法：x1"},
        {u'F', 0.5, 2.5, u"2.6", u"数值超过范围(0.5,2.5)"},
        {u'A', 0, 0, u"192.168.0.1", nullptr},
        {u'A', 0, 0, u"", nullptr},
        {u'A', 0, 0, u"192.168.0.256", kIp},
        {u'A', 0, 0, u"192.168.0", kIp},
        {u'A', 0, 0, u"192.168.a.1", kIp},
        {u'A', 0, 0, u"1..2.3", kIp},
        {u'A', 0, 0, u"1.2.3.4.5", kIp},
        {u'S', 0, 0, u"free text", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = forms::CheckParamValue(Def(c.type, c.min, c.max), c.value);
        EXPECT_EQ(got.value_or(u"-"), c.refusal ? UString(c.refusal) : UString(u"-")) << nd::ToUtf8(c.value);
    }
}

class DeviceForms : public ::testing::Test {
protected:
    // Context() is global, so it is reset both before and after each test to keep one test's hooks
    // from reaching another.
    void SetUp() override {
        forms::Context() = {};
        forms::Context().protocols = &Installed();
        forms::Context().devices = &mgr;
        forms::Context().parent = &parent;
    }
    void TearDown() override { forms::Context() = {}; }

    // Ports are held by unique_ptr, so the returned reference stays valid as more ports are
    // pushed.
    TDevicePort& Port(const char16_t* drv) {
        auto p = std::make_unique<TDevicePort>();
        p->Catalogue = &Installed();
        p->SetProtocol(Installed().FindByDrvName(drv));
        mgr.Ports.push_back(std::move(p));
        return *mgr.Ports.back();
    }
    // The single parameter value given is the one the address checks compare.
    static TDeviceItem& Device(TDevicePort& p, const UString& name, const UString& address = u"1") {
        p.Devices.push_back(std::make_unique<TDeviceItem>(&p));
        p.Devices.back()->Name = name;
        p.Devices.back()->ParamValues = {address};
        return *p.Devices.back();
    }
    // The value cell of the named row of a parameter editor.
    static void SetParam(QDialog& d, const char* grid, const UString& key, const UString& value) {
        auto* g = W<QTableWidget>(d, grid);
        for (int r = 0; r < g->rowCount(); ++r)
            if (FromQ(g->item(r, 0)->text()) == key) {
                // Combo cells are set through their widget and plain cells through their item
                // text; a key with no row records a failure and the test goes on.
                if (auto* cb = qobject_cast<QComboBox*>(g->cellWidget(r, 1))) cb->setCurrentText(ToQ(value));
                else g->item(r, 1)->setText(ToQ(value));
                return;
            }
        ADD_FAILURE() << "no row " << nd::ToUtf8(key);
    }
    static void Click(QDialog& d, const char* button) { W<QPushButton>(d, button)->click(); }

    TDeviceMgr mgr{Installed()};
    QWidget parent;
};

// Each case builds two fresh ports and asks PortClash whether the second clashes with the first.
// Different drivers on the same COM number clash. Two TcpBus ports where only one sets HostPort do
// not.
TEST_F(DeviceForms, PortTextsClash) {
    const struct {
        const char16_t *drvA, *drvB;
        const char16_t *keyA, *valueA, *keyB, *valueB;
        bool clash;
    } cases[] = {
        {u"RtuBus", u"AsciiBus", u"ComNumber", u"2", u"ComNumber", u"2", true},
        {u"RtuBus", u"RtuBus", u"ComNumber", u"2", u"ComNumber", u"3", false},
        // The host is not part of an OPC port's text.
        {u"OPC", u"OPC", u"ServerProgID", u"Vu.Sim", u"HostAddr", u"other", true},
        {u"VodAVO", u"VodAVO", u"", u"", u"", u"", true},
        {u"TcpBus", u"TcpBus", u"HostPort", u"503", u"", u"", false},
    };
    for (const auto& c : cases) {
        mgr.Ports.clear();
        TDevicePort& a = Port(c.drvA);
        TDevicePort& b = Port(c.drvB);
        if (*c.keyA) nd::SetNamedValue(a.PortValues, c.keyA, c.valueA);
        // For OPC both ports get the same ProgID, so only HostAddr differs between them.
        if (c.drvA == UString(u"OPC")) nd::SetNamedValue(b.PortValues, u"ServerProgID", u"Vu.Sim");
        if (*c.keyB) nd::SetNamedValue(b.PortValues, c.keyB, c.valueB);
        EXPECT_EQ(forms::PortClash(mgr, b).has_value(), c.clash) << nd::ToUtf8(c.drvA) << " " << nd::ToUtf8(c.drvB);
    }
}

TEST_F(DeviceForms, DeviceNamesAndAddresses) {
    TDevicePort& rtu = Port(u"RtuBus");
    TDeviceItem& d1 = Device(rtu, u"D1", u"5");
    TDevicePort& other = Port(u"TcpBus");
    Device(other, u"Far", u"9");
    TDevicePort& sim = Port(u"VodAVO");
    Device(sim, u"S1", u"5");
    // Such a port's devices still take part in the checks; the expected messages name D1 alone as
    // the address clash.
    sim.Protocol = nullptr;   // no protocol: addresses are still compared
    nd::TProtocol lenient;
    // loose is never added to mgr. With this setting, the case below expects no clash even though
    // its address 5 is shared with L1.
    lenient.MultiDeviceCheck = 2;
    TDevicePort loose;
    loose.Protocol = &lenient;
    Device(loose, u"L1", u"5");

    const struct {
        TDevicePort* port;
        const char16_t* name;
        const char16_t* address;
        bool checkAddress;
        std::vector<UString> expect;
    } cases[] = {
        {&rtu, u"New", u"6", true, {}},
        {&rtu, u"Far", u"6", true, {u"设备名称\"Far\"已经被使用，请修改名称"}},
        {&rtu, u"New", u"5", true, {u"该设备\"New\"的地址与\"D1\"相同，请修改!"}},
        {&rtu, u"New", u"5", false, {}},
        {&loose, u"New", u"5", true, {}},
        {&rtu, u"", u"6", true, {u"设备名称不可为空"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forms::DeviceClashes(mgr, *c.port, nullptr, c.name, {c.address}, c.checkAddress), c.expect)
            << nd::ToUtf8(c.name) << " " << nd::ToUtf8(c.address);
    // A device never clashes with itself.
    EXPECT_TRUE(forms::DeviceClashes(mgr, rtu, &d1, u"D1", {u"5"}, true).empty());
}

// The wizard makes a port with its first device; the runtime reads the compiled file.
TEST_F(DeviceForms, WizardPortReadByTheRuntime) {
    TDevicePort& existing = Port(u"RtuBus");
    Device(existing, u"Old", u"1");
    nd::test::TempDir dir("wiz");
    DialogHook hook;
    UString info;
    // The hook answers the wizard's modal dialog; the script below runs while the wizard is open.
    hook.Answer([&](QDialog& d) {
        auto* cb = W<QComboBox>(d, "cbProtocol");
        EXPECT_FALSE(W<QPushButton>(d, "btnDlgOk")->isEnabled()) << "sheet 1 has no OK";
        cb->setCurrentText(QStringLiteral("TcpBus"));
        // The protocol is changed before settling on RtuBus; the info text read next must describe
        // RtuBus.
        cb->setCurrentText(QStringLiteral("RtuBus"));
        info = FromQ(W<QPlainTextEdit>(d, "Info")->toPlainText());
        SetParam(d, "PrtlParam", u"块大小", u"64");
        // next1 is clicked twice in total; each click moves one sheet forward.
        Click(d, "next1");
        SetParam(d, "ComParam", u"串口号", u"3");
        SetParam(d, "ComParam", u"校验", u"偶校验");
        EXPECT_TRUE(W<QPushButton>(d, "pre1")->isEnabled());
        Click(d, "next1");
        W<QLineEdit>(d, "edtDevName")->setText(QStringLiteral("泵站"));
        W<QPlainTextEdit>(d, "edtDevComment")->setPlainText(QStringLiteral("一号"));
        SetParam(d, "DevParam", u"站号", u"17");
        Click(d, "btnDlgOk");
    });
    forms::NewPortWizard(mgr);
    ASSERT_EQ(mgr.Ports.size(), 2u);
    EXPECT_TRUE(info.starts_with(u"驱动名称: Modbus RTU\n描述:Modbus RTU 主站\n设备类型: COM\n")) << nd::ToUtf8(info);
    const TDevicePort& p = *mgr.Ports[1];
    ASSERT_EQ(p.Devices.size(), 1u) << "another protocol's device is replaced";
    // Compiling writes PrjDevice.xml under dir; the runtime loader then reads it back.
    ASSERT_TRUE(mgr.Compile(nd::FromUtf8(dir.Path() + "/"), nullptr));
    std::vector<rt::Port> ports;
    ASSERT_TRUE(rt::LoadPrjDevice(dir.File("PrjDevice.xml"), ports));
    ASSERT_EQ(ports.size(), 2u);
    const rt::Port& r = ports[1];
    EXPECT_EQ(r.kindCode, 1);
    EXPECT_EQ(r.driverFile, u"RtuBus.dll");
    EXPECT_EQ(r.com.comNumber, 3u);
    // The parity text chosen in the grid arrives in the runtime file as 2.
    EXPECT_EQ(r.com.parity, 2u);
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_EQ(r.devices[0].name, u"泵站");
    EXPECT_EQ(r.devices[0].devId, 2);
    EXPECT_EQ(r.devices[0].params, (std::vector<UString>{u"17"}));
    // The protocol parameter set on the first sheet appears at params[2].
    EXPECT_EQ(r.params[2], u"64");
}

TEST_F(DeviceForms, WizardRefusals) {
    TDevicePort& existing = Port(u"RtuBus");
    nd::SetNamedValue(existing.PortValues, u"ComNumber", u"4");
    Device(existing, u"Old", u"1");
    const struct {
        const char16_t* com;
        const char16_t* name;
        const char16_t* message;
    } cases[] = {
        {u"4", u"New", u"该通讯端口\"COM4\"已经被使用，请修改!\n如果需要在同一端口添加多个设备，请选中端口执行\"添加新设备\"命令"},
        {u"5", u"Old", u"设备名称\"Old\"已经被使用，请修改名称"},
        {u"0", u"New", u"数值超过范围(1,256)"},
    };
    for (const auto& c : cases) {
        DialogHook hook;
        // Per case, the answers are the wizard script, Return to dismiss the refusal, and a click
        // on 取消 to close the wizard. The port count staying at 1 shows nothing was added.
        hook.Answer([&](QDialog& d) {
            W<QComboBox>(d, "cbProtocol")->setCurrentText(QStringLiteral("RtuBus"));
            Click(d, "next1");
            SetParam(d, "ComParam", u"串口号", c.com);
            Click(d, "next1");
            W<QLineEdit>(d, "edtDevName")->setText(ToQ(c.name));
            Click(d, "btnDlgOk");
        });
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        hook.Answer(DialogHook::Click(u"取消"));
        // The edit of the cell itself is checked too.
        if (UString(c.com) == u"0") hook.Answer(DialogHook::Key(Qt::Key_Return));
        forms::NewPortWizard(mgr);
        EXPECT_EQ(mgr.Ports.size(), 1u) << nd::ToUtf8(c.message);
        bool seen = false;
        for (const auto& s : hook.Shown()) seen = seen || s.text == c.message;
        EXPECT_TRUE(seen) << nd::ToUtf8(c.message);
    }
}

// Cancel in port mode leaves PortValues untouched even after a grid edit.
TEST_F(DeviceForms, CancelKeepsPortAndDevice) {
    TDevicePort& p = Port(u"RtuBus");
    TDeviceItem& d1 = Device(p, u"D1", u"1");
    Device(p, u"D2", u"2");
    const auto portBefore = p.PortValues;
    {
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            SetParam(d, "ComParam", u"串口号", u"9");
            Click(d, "btnDlgCancel");
        });
        forms::EditPort(mgr, p);
        EXPECT_EQ(p.PortValues, portBefore);
    }
    // A refused OK in the device mode writes nothing: Cancel keeps the device as it was.
    DialogHook hook;
    hook.Answer([&](QDialog& d) {
        W<QLineEdit>(d, "edtDevName")->setText(QStringLiteral("D2"));
        SetParam(d, "DevParam", u"站号", u"2");
        Click(d, "btnDlgOk");
    });
    // The one OK shows two refusals in turn, the name clash and then the address clash. Each is
    // dismissed with Return before the device dialog is cancelled.
    hook.Answer(DialogHook::Key(Qt::Key_Return));
    hook.Answer(DialogHook::Key(Qt::Key_Return));
    hook.Answer(DialogHook::Click(u"取消"));
    forms::EditDevice(mgr, d1);
    EXPECT_EQ(d1.Name, u"D1");
    EXPECT_EQ(d1.ParamValues, (std::vector<UString>{u"1"}));
    ASSERT_GE(hook.Shown().size(), 3u);
    EXPECT_EQ(hook.Shown()[1].text, u"设备名称\"D2\"已经被使用，请修改名称");
    EXPECT_EQ(hook.Shown()[2].text, u"该设备\"D2\"的地址与\"D2\"相同，请修改!");
}

// With an empty protocol manager the combo has no entries. next1 and OK leave the dialog open, and
// only Cancel closes it, so no device is made.
TEST_F(DeviceForms, NoProtocolInstalled) {
    nd::TProtocolMgr none;
    forms::Context().protocols = &none;
    DialogHook hook;
    int choices = -1;
    bool stayed = false;
    hook.Answer([&](QDialog& d) {
        choices = W<QComboBox>(d, "cbProtocol")->count();
        Click(d, "next1");
        Click(d, "next1");
        Click(d, "btnDlgOk");
        stayed = d.isVisible();
        Click(d, "btnDlgCancel");
    });
    TDevicePort port;
    TDeviceItem* device = nullptr;
    EXPECT_FALSE(forms::RunDeviceWizard(0, port, device));
    EXPECT_EQ(choices, 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(device, nullptr);
    EXPECT_TRUE(port.Devices.empty());
}

// The picker lists devices of every port in port order. OK without a current item leaves it open,
// and GetDevice returns the device picked afterwards.
TEST_F(DeviceForms, PickerAnswersTheChosenDevice) {
    TDevicePort& a = Port(u"RtuBus");
    Device(a, u"A1");
    TDevicePort& b = Port(u"TcpBus");
    TDeviceItem& b1 = Device(b, u"B1");
    DialogHook hook;
    std::vector<UString> listed;
    hook.Answer([&](QDialog& d) {
        auto* t = W<QTreeWidget>(d, "tree1");
        for (int i = 0; i < t->topLevelItemCount(); ++i) listed.push_back(FromQ(t->topLevelItem(i)->text(0)));
        Click(d, "btnDlgOk");   // nothing chosen yet: stays open
        t->setCurrentItem(t->topLevelItem(1));
        Click(d, "btnDlgOk");
    });
    EXPECT_EQ(forms::GetDevice(), &b1);
    EXPECT_EQ(listed, (std::vector<UString>{u"A1", u"B1"}));
}

}  // namespace
