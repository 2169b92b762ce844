// The window against the real server on a free port and a libmodbus client: user input
// on the panels, client writes reaching them, the enable switch and the counters, the
// start options, the tray, and second starts of the program.
#include <errno.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ModbusClient.h"
#include "Panels.h"
#include "TfrmVodAVOMain.h"
#include "nd/ipc/singleinstance.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/Settings.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;
using namespace std::chrono_literals;

namespace {

using nd::vodavo::test::ModbusPtr;

// Processes events until the condition holds (bounded).
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    // Checks the condition first and then between 5 ms waits that run the Qt event loop, so slots
    // queued for the UI thread get to run. Returns true at once if the condition already holds,
    // and false once the steady-clock deadline has passed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QTest::qWait(5);
    }
    return true;
}

// A window over plc with the test driving its tick.
std::unique_ptr<TfrmVodAVOMain> MakeWindow(TNdVodAVO& plc, bool hidden, bool tray) {
    VodAVOWindowOptions o;
    o.startHidden = hidden;
    // The lambda captures the flag by value, so a test can give the window a tray, or take it
    // away, whatever the platform offers.
    o.trayAvailable = [tray] { return tray; };
    auto w = std::make_unique<TfrmVodAVOMain>(plc, o);
    // With the timer stopped, only explicit tmBaseTimer() calls advance the window. Visibility,
    // balloons and labels then change only at the test's own ticks.
    w->tmBase->stop();
    return w;
}

// Each test gets a fresh simulator, a window over it, a server on a port the OS picks, and a
// client m already connected to it. The members are public because the case-table lambdas receive
// WindowTest& and reach them directly.
class WindowTest : public ::testing::Test {
public:  // the case tables act on the fixture
    void SetUp() override { Open({}); }
    // The server holds a reference to *plc and is stopped here, before the members are destroyed.
    void TearDown() override { server.reset(); }

    // Tears down in dependency order: the server first (it refers to the old plc), then the
    // window, then the old simulator, which is replaced. If Start fails, ASSERT_TRUE returns from
    // this void method and m stays unconnected.
    void Open(VodAVOWindowOptions options) {
        server.reset();
        w.reset();
        plc = std::make_unique<TNdVodAVO>();
        // A fixed clock makes the first six input registers read 7, 8, 9, 10, 11, 2026, as the
        // signal test checks.
        plc->SetClock([] { return LocalTime{7, 8, 9, 10, 11, 2026}; });
        w = std::make_unique<TfrmVodAVOMain>(*plc, std::move(options));
        w->tmBase->stop();  // the test ticks
        server = std::make_unique<ModbusTcpServer>(*plc);
        ServerOptions so;
        // Port 0 lets the OS choose a free port; Connect asks Port() for the one actually bound.
        so.port = 0;
        std::string error;
        ASSERT_TRUE(server->Start(so, &error)) << error;
        m = Connect();
    }
    // Uses EXPECT rather than ASSERT because ASSERT needs a void function. A failed connect is
    // reported but the handle is still returned, so later reads just fail.
    ModbusPtr Connect() {
        ModbusPtr c(modbus_new_tcp("127.0.0.1", server->Port()));
        modbus_set_response_timeout(c.get(), 2, 0);
        modbus_set_slave(c.get(), 1);
        EXPECT_EQ(modbus_connect(c.get()), 0) << modbus_strerror(errno);
        return c;
    }
    // Holding register `reg` (1-based) as the client reads it.
    int Holding(int reg, modbus_t* c = nullptr) {
        uint16_t v = 0;
        // The 1-based register becomes protocol address reg - 1, so Holding(5) reads address 4. -1
        // marks a failed read and can never equal a 16-bit register value.
        if (modbus_read_registers(c ? c : m.get(), reg - 1, 1, &v) != 1) return -1;
        return v;
    }
    // Waits (without running the window's events) until the server stored the write.
    bool Stored(int reg, int value) {
        // Polls up to 300 times with 5 ms sleeps (about 1.5 s). It sleeps instead of calling qWait
        // so the window does not process the refresh that the client write queued.
        for (int i = 0; i < 300; ++i) {
            if (Holding(reg) == value) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // selectAll makes the typed text replace the current value. With enter false, editingFinished
    // is emitted directly, standing in for focus leaving the edit.
    void TypeInto(TfraAIBar* p, const QString& text, bool enter) {
        p->edtValue->setFocus();
        p->edtValue->selectAll();
        QTest::keyClicks(p->edtValue, text);
        if (enter)
            QTest::keyClick(p->edtValue, Qt::Key_Return);
        else
            emit p->edtValue->editingFinished();  // what leaving the edit emits
    }

    // Owns the simulator; the window and the server both refer to it.
    std::unique_ptr<TNdVodAVO> plc;
    std::unique_ptr<TfrmVodAVOMain> w;
    std::unique_ptr<ModbusTcpServer> server;
    ModbusPtr m;
};

// Group start registers and panel counts give the layout: DIO from register 1, AIO from 5, AOut
// from 13. Each panel is named with its group prefix and its index in the group.
TEST_F(WindowTest, PanelsInTheirOrderBoundToTheirRegisters) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nordalune 仿真 PLC"));
    const std::vector<QString> captions = {w->PnlAO->title(), w->PnlAIO->title(), w->PnlSimIO->title(),
                                           w->PnlSys->title()};
    EXPECT_EQ(captions, (std::vector<QString>{"模拟量输出(8通道*16位)", "模拟量输入/输出(8通道*16位)",
                                               "开关量输入/输出(4*16点)", "PLC仿真器-系统控制"}));
    // Exactly three groups, so the fixed-size wants table below covers all of them.
    ASSERT_EQ(plc->Groups().size(), 3u);
    struct Want {
        const char* group;
        int start;
        std::vector<TfraAddrItem*> panels;
        const char* prefix;
    } wants[] = {
        {"DIO_Group", 1, {w->DIO().begin(), w->DIO().end()}, "DIO_"},
        {"AIO_Group", 5, {w->AIO().begin(), w->AIO().end()}, "AIO_"},
        {"AOut_Group", 13, {w->AOut().begin(), w->AOut().end()}, "AOut_"},
    };
    for (size_t g = 0; g < 3; ++g) {
        const auto& group = *plc->Groups()[g];
        EXPECT_EQ(group.Name(), wants[g].group);
        EXPECT_EQ(group.Start(), wants[g].start);
        EXPECT_EQ(group.Panels(), wants[g].panels) << group.Name();
        for (size_t i = 0; i < group.Panels().size(); ++i)
            EXPECT_EQ(group.Panels()[i]->Name(), wants[g].prefix + std::to_string(i));
    }
    EXPECT_EQ(w->AIO()[3]->lbName->text(), "AIO_3");
    EXPECT_TRUE(w->chkEnable->isChecked());
    // The window must be shown to have its laid-out size; equal minimum and maximum sizes mean it
    // cannot be resized.
    w->show();
    const QSize shown = w->size();
    EXPECT_EQ(w->minimumSize(), shown);
    EXPECT_EQ(w->maximumSize(), shown);
}

// What the user does on a panel is what the client reads from its register.
TEST_F(WindowTest, UserInputReachesTheClient) {
    // The cases run in order on one window. "12345" is limited to 10000, and " 4321" with a
    // leading space is accepted. Leaving the edit on "12a" stores 0 over the 10000 of the first
    // case. "-5" is stored as 0. The End key moves a bar to its maximum of 10000.
    struct Case {
        const char* what;
        std::function<void(WindowTest&)> act;
        int reg;
        int value;
        std::function<void(WindowTest&)> check;
    } cases[] = {
        {"12345 and Enter in AIO_0", [](WindowTest& t) { t.TypeInto(t.w->AIO()[0], "12345", true); }, 5, 10000,
         [](WindowTest& t) {
             // Besides the register, the panel's bar and edit both show the limited value, not the
             // typed one.
             EXPECT_EQ(t.w->AIO()[0]->bar1->value(), 10000);
             EXPECT_EQ(t.w->AIO()[0]->edtValue->text(), "10000");
         }},
        {"4321 and Enter in AIO_7", [](WindowTest& t) { t.TypeInto(t.w->AIO()[7], " 4321", true); }, 12, 4321,
         nullptr},
        {"no number, edit left", [](WindowTest& t) { t.TypeInto(t.w->AIO()[0], "12a", false); }, 5, 0,
         [](WindowTest& t) { EXPECT_EQ(t.w->AIO()[0]->edtValue->text(), "0"); }},
        {"-5 and Enter", [](WindowTest& t) { t.TypeInto(t.w->AIO()[1], "-5", true); }, 6, 0, nullptr},
        {"bar of AIO_2 dragged to its end",
         [](WindowTest& t) {
             QSlider* bar = t.w->AIO()[2]->bar1;
             // The position is set while the slider is held down and then released, as a drag
             // does.
             bar->setSliderDown(true);
             bar->setSliderPosition(7000);
             bar->setSliderDown(false);
         },
         7, 7000, [](WindowTest& t) { EXPECT_EQ(t.w->AIO()[2]->edtValue->text(), "7000"); }},
        {"bar of AIO_3 by keys", [](WindowTest& t) { QTest::keyClick(t.w->AIO()[3]->bar1, Qt::Key_End); }, 8, 10000,
         nullptr},
        {"DIO_0 items 0 and 15",
         [](WindowTest& t) {
             // Bits 0 and 15 give 1 + 32768 = 32769, shown as 0x8001.
             QTest::mouseClick(t.w->DIO()[0]->Item(0), Qt::LeftButton);
             QTest::mouseClick(t.w->DIO()[0]->Item(15), Qt::LeftButton);
         },
         1, 32769,
         [](WindowTest& t) {
             EXPECT_EQ(t.w->DIO()[0]->lbHex->text(), "0x8001");
             EXPECT_EQ(t.w->DIO()[0]->lbNum->text(), "32769");
         }},
        {"DIO_3 item 15 ticked and item 0 ticked and cleared",
         [](WindowTest& t) {
             // Clicking item 0 twice clears it again, leaving only bit 15: 32768 in register 4
             // (DIO_3).
             for (int bit : {15, 0, 0}) QTest::mouseClick(t.w->DIO()[3]->Item(bit), Qt::LeftButton);
         },
         4, 32768, nullptr},
    };
    // The window must be exposed for the mouse and key events to reach its widgets.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Registers start off the values the cases set, so a store that did not happen shows.
    for (TfraAIBar* p : w->AIO()) p->SetValue(3000);
    // All AIO registers start at 3000, which no case sets. For example, if "-5" stored nothing,
    // register 6 would still read 3000 instead of 0.
    for (int r = 5; r <= 12; ++r) plc->SetHoldingRegister(r, 3000);
    for (const Case& c : cases) {
        c.act(*this);
        // Read right after the action with no waiting, so user input must reach the register
        // synchronously on the UI thread.
        EXPECT_EQ(Holding(c.reg), c.value) << c.what;
        if (c.check) c.check(*this);
    }
}

// Client writes reach the panels on the UI thread, which limit them and store them back.
TEST_F(WindowTest, ClientWritesReachThePanels) {
    // address is 0-based; values are written in one request; panels lists what each panel must
    // show after the UI thread handled the write; readBack is what the client then reads. The
    // panels' limits are stored back: 65535 at address 4 (AIO_0) reads back as 10000. 0x8000 to an
    // output is taken as 32768 and limited to 10000. Address 11 spans AIO_7 and AOut_0. Register
    // 21 has no panel and keeps its raw word.
    struct Case {
        const char* what;
        int address;  // protocol address
        std::vector<uint16_t> values;
        std::vector<std::pair<TfraAddrItem*, int>> panels;  // what they show afterwards
        std::vector<uint16_t> readBack;
    };
    const Case cases[] = {
        {"65535 to register 5", 4, {65535}, {{w->AIO()[0], 10000}}, {10000}},
        {"0xFFFF to register 1", 0, {0xFFFF}, {{w->DIO()[0], 0xFFFF}}, {0xFFFF}},
        {"three registers at address 4", 4, {100, 20000, 3000},
         {{w->AIO()[0], 100}, {w->AIO()[1], 10000}, {w->AIO()[2], 3000}}, {100, 10000, 3000}},
        {"a negative word to an output", 12, {0x8000}, {{w->AOut()[0], 10000}}, {10000}},
        {"across the AIO and AOut groups", 11, {5, 6}, {{w->AIO()[7], 5}, {w->AOut()[0], 6}}, {5, 6}},
        {"beside the panels", 20, {0xBEEF}, {}, {0xBEEF}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(modbus_write_registers(m.get(), c.address, static_cast<int>(c.values.size()), c.values.data()),
                  static_cast<int>(c.values.size()))
            << c.what;
        for (const auto& [panel, want] : c.panels)
            EXPECT_TRUE(WaitFor([&] { return panel->GetValue() == want; })) << c.what << " " << panel->Name();
        std::vector<uint16_t> got(c.values.size());
        // The read-back is polled too: until the panel stores its limit back, the client can still
        // read the raw word.
        EXPECT_TRUE(WaitFor([&] {
            return modbus_read_registers(m.get(), c.address, static_cast<int>(got.size()), got.data()) ==
                       static_cast<int>(got.size()) &&
                   got == c.readBack;
        })) << c.what;
    }
    // These show the combined end state: DIO_0 from the second case, AIO_1 from the third, and
    // AOut_0 from the fifth, which overwrote the fourth's 10000 with 6.
    TfraDI16* dio = w->DIO()[0];
    for (int bit = 0; bit < 16; ++bit) EXPECT_TRUE(dio->Item(bit)->isChecked()) << bit;
    EXPECT_EQ(dio->lbHex->text(), "0xFFFF");
    EXPECT_EQ(dio->lbNum->text(), "65535");
    EXPECT_EQ(w->AIO()[1]->edtValue->text(), "10000");
    EXPECT_EQ(w->AOut()[0]->bar1->value(), 6);
}

// A client's write to another register of the group, stored but not yet shown on its
// panel, survives a user change on a neighbouring panel.
TEST_F(WindowTest, ClientWriteRacingAUserChangeIsKept) {
    // The client writes 777 to clientReg. Then, before the window takes that refresh, the user
    // changes a neighbour panel in the same group. The user's store must not put the neighbour's
    // older value over 777. Register 6 is AIO_1, beside AIO_0 at 5. Ticking item 3 of DIO_0 gives
    // 8, while register 4 is DIO_3.
    struct Case {
        const char* what;
        int clientReg;
        std::function<void(WindowTest&)> user;
        int userReg;
        int userValue;
    } cases[] = {
        {"AIO_0 typed, register 6 written", 6, [](WindowTest& t) { t.TypeInto(t.w->AIO()[0], "1234", true); }, 5,
         1234},
        {"AIO_0 bar moved, register 12 written", 12,
         [](WindowTest& t) { QTest::keyClick(t.w->AIO()[0]->bar1, Qt::Key_Home); }, 5, 0},
        {"DIO_0 ticked, register 4 written", 4,
         [](WindowTest& t) { QTest::mouseClick(t.w->DIO()[0]->Item(3), Qt::LeftButton); }, 1, 8},
    };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (const Case& c : cases) {
        // clientReg is 1-based, so it is sent to protocol address clientReg - 1.
        ASSERT_EQ(modbus_write_register(m.get(), c.clientReg - 1, 777), 1) << c.what;
        // Stored sleeps without running events, so the panel for clientReg still shows its old
        // value when the user acts.
        ASSERT_TRUE(Stored(c.clientReg, 777)) << c.what;
        c.user(*this);  // before the window has taken the refresh
        EXPECT_EQ(Holding(c.userReg), c.userValue) << c.what;
        EXPECT_EQ(Holding(c.clientReg), 777) << c.what;
        // The panel for clientReg is the group's panel at index clientReg - Start(). For example,
        // register 6 is index 1 of the AIO group starting at 5.
        TfraAddrItem* other = nullptr;
        for (const auto& g : plc->Groups())
            for (size_t i = 0; i < g->Panels().size(); ++i)
                if (g->Start() + static_cast<int>(i) == c.clientReg) other = g->Panels()[i];
        ASSERT_NE(other, nullptr);
        // Once events run, the panel takes the client's value and the register still reads 777.
        EXPECT_TRUE(WaitFor([&] { return other->GetValue() == 777; })) << c.what;
        EXPECT_EQ(Holding(c.clientReg), 777) << c.what;
    }
}

TEST_F(WindowTest, EnableSwitchGreysInputsFreezesSignalsAndDropsWrites) {
    w->show();
    // Three ticks first, so the snapshot below is taken from signals that are already moving.
    for (int i = 0; i < 3; ++i) w->tmBaseTimer();
    // One request for the 34 input registers from address 0; it counts as a single read.
    auto inputs = [&] {
        std::vector<uint16_t> v(34);
        EXPECT_EQ(modbus_read_input_registers(m.get(), 0, 34, v.data()), 34);
        return v;
    };
    ASSERT_EQ(modbus_write_register(m.get(), 4, 1234), 1);
    ASSERT_TRUE(WaitFor([&] { return w->AIO()[0]->GetValue() == 1234; }));
    // The click clears the enable check box, and the simulator follows at once.
    QTest::mouseClick(w->chkEnable, Qt::LeftButton);
    ASSERT_FALSE(plc->GetEnabled());

    for (TfraAIBar* p : w->AIO()) {
        EXPECT_FALSE(p->edtValue->isEnabled());
        EXPECT_FALSE(p->bar1->isEnabled());
    }
    for (TfraDI16* p : w->DIO())
        for (int bit = 0; bit < 16; ++bit) EXPECT_FALSE(p->Item(bit)->isEnabled());
    // Only the inputs are greyed; the analogue output bars stay enabled.
    for (TfraAQBar* p : w->AOut()) EXPECT_TRUE(p->bar1->isEnabled());

    const std::vector<uint16_t> frozen = inputs();
    const uint32_t ticksBefore = plc->TickCounter();
    // Counters are zeroed after the snapshot read, so only requests from here on count.
    plc->ResetCounters();
    for (int i = 0; i < 25; ++i) w->tmBaseTimer();
    // Twenty-five ticks while disabled leave every input register as it was.
    EXPECT_EQ(inputs(), frozen);
    // Writes get their answer and change nothing; reads go on being served and counted.
    const uint16_t values[] = {9, 9, 9};
    EXPECT_EQ(modbus_write_registers(m.get(), 4, 3, values), 3);
    EXPECT_EQ(modbus_write_register(m.get(), 0, 0xFFFF), 1);
    // Gives any queued refresh time to run, so a change caused by the dropped writes would show.
    QTest::qWait(100);
    EXPECT_EQ(Holding(5), 1234);
    EXPECT_EQ(Holding(1), 0);
    EXPECT_EQ(w->AIO()[0]->GetValue(), 1234);
    EXPECT_EQ(plc->WriteCount(), 0);
    // The snapshot read above plus the two Holding calls. Register 1 still reads 0 because the DIO
    // write was dropped too.
    EXPECT_EQ(plc->ReadCount(), 3);  // the signal block and the two holding reads above

    QTest::mouseClick(w->chkEnable, Qt::LeftButton);
    EXPECT_TRUE(w->AIO()[0]->edtValue->isEnabled());
    EXPECT_TRUE(w->DIO()[2]->Item(7)->isEnabled());
    w->tmBaseTimer();
    const std::vector<uint16_t> after = inputs();
    // The tick count kept advancing while disabled: the 3 earlier ticks, 25 disabled and 1 now
    // give 29. Only the low 16 bits are compared, and the triangle is computed from the same
    // count.
    EXPECT_EQ(after[TNdVodAVO::kTickLow - 1], static_cast<uint16_t>(ticksBefore + 26));
    EXPECT_EQ(after[TNdVodAVO::kTri20 - 1], TNdVodAVO::Triangle(ticksBefore + 26, 20));
}

TEST_F(WindowTest, CountersResetAndShownAtTheNextTick) {
    // Four single-register reads make the read count 4; the write to address 19 below makes the
    // write count 1.
    for (int i = 0; i < 4; ++i) Holding(1);
    ASSERT_EQ(modbus_write_register(m.get(), 19, 5), 1);
    // The server counts the write on its own side, so the test waits for it before ticking.
    ASSERT_TRUE(WaitFor([&] { return plc->WriteCount() == 1; }));
    w->tmBaseTimer();
    EXPECT_EQ(w->lbrCnt->text(), QStringLiteral("读：4"));
    EXPECT_EQ(w->lbwCnt->text(), QStringLiteral("写：1"));
    QTest::mouseClick(w->btnClr, Qt::LeftButton);
    EXPECT_EQ(plc->ReadCount(), 0);
    EXPECT_EQ(plc->WriteCount(), 0);
    // btnClr zeroes the counters at once, but the labels still show the old values until the next
    // tick.
    EXPECT_EQ(w->lbrCnt->text(), QStringLiteral("读：4"));  // the labels follow the tick
    w->tmBaseTimer();
    EXPECT_EQ(w->lbrCnt->text(), QStringLiteral("读：0"));
    EXPECT_EQ(w->lbwCnt->text(), QStringLiteral("写：0"));
    // Hidden, the counters go on; shown, the next tick has them right.
    w->hide();
    // Three reads while hidden; the tick made while hidden lets the labels show 3 once the window
    // is shown.
    for (int i = 0; i < 3; ++i) Holding(2);
    w->tmBaseTimer();
    w->show();
    EXPECT_EQ(w->lbrCnt->text(), QStringLiteral("读：3"));
}

// The signals the client reads while the window runs are the generator's sample points.
TEST_F(WindowTest, SignalsReadByTheClientMatchTheSamplePoints) {
    // Ticks are in ascending order, so the loop only moves forward. With period 20, the sine peaks
    // at 10000 on tick 5. At tick 15 it reads 0xD8F0, which is 65536 - 10000, the 16-bit form of
    // -10000. The triangle of period 20 rises to 10 at tick 10, then falls: 9 at tick 11 and 5 at
    // tick 15. The 200-period signals behave the same way at ticks 100 and 150.
    struct Case {
        uint32_t tick;
        int reg;
        uint16_t value;
    } cases[] = {
        {5, TNdVodAVO::kSin20, 10000},  {10, TNdVodAVO::kTri20, 10},       {11, TNdVodAVO::kTri20, 9},
        {15, TNdVodAVO::kTri20, 5},     {15, TNdVodAVO::kOnOff1, 1},       {15, TNdVodAVO::kSin20, 0xD8F0},
        {15, TNdVodAVO::kTickLow, 15},  {15, TNdVodAVO::kTickHigh, 0},     {100, TNdVodAVO::kOnOff100, 1},
        {100, TNdVodAVO::kTri200, 100}, {150, TNdVodAVO::kSin200, 0xD8F0}, {150, TNdVodAVO::kOnOff10, 1},
    };
    for (const Case& c : cases) {
        while (plc->TickCounter() < c.tick) w->tmBaseTimer();
        uint16_t v = 0;
        ASSERT_EQ(modbus_read_input_registers(m.get(), c.reg - 1, 1, &v), 1);
        EXPECT_EQ(v, c.value) << "tick " << c.tick << " register " << c.reg;
    }
    // Ten registers at address 0: the clock, RAND, TICK's two halves, then 0.
    uint16_t ten[10];
    ASSERT_EQ(modbus_read_input_registers(m.get(), 0, 10, ten), 10);
    EXPECT_EQ(std::vector<uint16_t>(ten, ten + 6), (std::vector<uint16_t>{7, 8, 9, 10, 11, 2026}));
    // RAND is only bounded to the positive 16-bit range. TICK's low half is 150, the last case's
    // tick, and its high half is 0.
    EXPECT_LE(ten[6], 32767);
    EXPECT_EQ(ten[7], 150);
    EXPECT_EQ(ten[8], 0);
    EXPECT_EQ(ten[9], 0);
}

TEST(WindowCommandLine, OneArgumentTrimmedAndUpperCased) {
    // Only a single argument counts: it is trimmed and compared without regard to case, with / or
    // - before it. H, HIDE and HIDDEN start hidden, and REGSERVER exits at once. With two
    // arguments neither counts. A longer word, a bare letter, a lone dash, blanks, no argument and
    // -EMBEDDING give neither.
    struct Case {
        std::vector<std::string> args;
        bool exitNow, hidden;
    } cases[] = {
        {{"/h"}, false, true},        {{"  -H"}, false, true},        {{"-hide"}, false, true},
        {{"/HIDDEN "}, false, true},  {{"-H", "x"}, false, false},    {{"x", "-H"}, false, false},
        {{"-REGSERVER"}, true, false}, {{"/regserver"}, true, false}, {{" -RegServer\t"}, true, false},
        {{"-REGSERVERX"}, false, false}, {{"H"}, false, false},       {{"-"}, false, false},
        {{"  "}, false, false},       {{}, false, false},             {{"-EMBEDDING"}, false, false},
    };
    for (const Case& c : cases) {
        const WindowStart s = ParseWindowCommandLine(c.args);
        const std::string what = c.args.empty() ? "(none)" : "'" + c.args[0] + "'";
        EXPECT_EQ(s.exitNow, c.exitNow) << what << " of " << c.args.size();
        EXPECT_EQ(s.hidden, c.hidden) << what << " of " << c.args.size();
    }
}

// A hidden start lives in the tray where there is one; without one (the offscreen
// platform has none) it starts minimised, so a second start can restore it.
TEST(WindowTray, HiddenStartMinimiseAndShowRequests) {
    // With a tray, a hidden or minimised start ends invisible in the tray with one balloon; a show
    // request there adds a second balloon and leaves it hidden. Without a tray, the window stays
    // visible but minimised, and a show request restores it.
    struct Case {
        const char* what;
        bool tray;
        bool hidden;
        bool minimise;
        bool visibleAfter;  // after the first tick (and the minimise)
        int balloons;
        bool visibleAfterShow;  // after a show request
        int balloonsAfterShow;
    } cases[] = {
        {"hidden start, tray", true, true, false, false, 1, false, 2},
        {"hidden start, no tray", false, true, false, true, 0, true, 0},
        {"minimised, tray", true, false, true, false, 1, false, 2},
        {"minimised, no tray", false, false, true, true, 0, true, 0},
        {"shown", true, false, false, true, 0, true, 0},
    };
    for (const Case& c : cases) {
        TNdVodAVO plc;
        const auto window = MakeWindow(plc, c.hidden, c.tray);
        TfrmVodAVOMain& w = *window;
        if (!c.hidden) w.show();
        // A hidden start is still invisible before the first tick has run.
        EXPECT_EQ(w.isVisible(), !c.hidden) << c.what;  // nothing shows before the first tick
        w.tmBaseTimer();
        if (c.minimise) {
            w.showMinimized();
            QTest::qWait(20);
        }
        EXPECT_EQ(w.isVisible(), c.visibleAfter) << c.what;
        EXPECT_EQ(w.InTray(), c.tray && !c.visibleAfter) << c.what;
        EXPECT_EQ(w.BalloonsShown(), c.balloons) << c.what;
        // Without a tray, a hidden or minimised start must end minimised rather than hidden, so a
        // later show request has a window to restore.
        if (c.visibleAfter && (c.hidden || c.minimise)) {
            EXPECT_TRUE(w.isMinimized()) << c.what;
        }
        w.WMVodAVOShow();
        QTest::qWait(20);
        EXPECT_EQ(w.isVisible(), c.visibleAfterShow) << c.what;
        EXPECT_EQ(w.BalloonsShown(), c.balloonsAfterShow) << c.what;
        if (c.visibleAfterShow) {
            EXPECT_FALSE(w.isMinimized()) << c.what;
        }
        // Emitting activated stands in for the user's double click. Afterwards the window is
        // visible, not minimised, and out of the tray.
        if (c.tray) {  // a double click on the tray icon brings the window back
            emit w.TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
            QTest::qWait(20);
            EXPECT_TRUE(w.isVisible()) << c.what;
            EXPECT_FALSE(w.isMinimized()) << c.what;
            EXPECT_FALSE(w.InTray()) << c.what;
        }
    }
}

// The program itself: a second start with the first shown, in the tray, or headless.
class ProgramTest : public ::testing::Test {
protected:
    // Points XDG_RUNTIME_DIR at a fresh directory so each test's single-instance lock and socket
    // are its own. The old value is saved and restored in TearDown.
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", runDir.Path().c_str(), 1);
    }
    void TearDown() override {
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // ND_BIN_DIR is a compile-time macro naming the directory of the built programs.
    static std::string Bin(const char* name) { return std::string(ND_BIN_DIR) + "/" + name; }
    // Child processes get the same runtime directory and Qt's offscreen platform, so they find
    // this test's lock and need no display.
    std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + runDir.Path(), "QT_QPA_PLATFORM=offscreen"}; }
    nd::test::TempDir runDir;
    std::optional<std::string> saved;
};

TEST_F(ProgramTest, RegserverEndsAtOnce) {
    // A leading space and lower case are accepted too. The program ends with status 0 and prints
    // nothing on stdout.
    for (const char* arg : {"-REGSERVER", " /regserver"}) {
        const nd::test::RunResult r = nd::test::RunChild({Bin("NdVodAVO"), arg}, Env());
        EXPECT_EQ(r.status, 0) << arg << r.err;
        EXPECT_EQ(r.out, "") << arg;
    }
}

TEST_F(ProgramTest, ASecondStartShowsTheFirst) {
    struct Case {
        const char* what;
        bool tray;
        bool hidden;
    } cases[] = {
        {"first shown and minimised", false, false},
        {"first in the tray", true, true},
    };
    for (const Case& c : cases) {
        // This test is the first start: it holds the lock and its window takes the channel.
        nd::ipc::SingleInstance first;
        ASSERT_EQ(first.Start(kVodAVOMutex, kVodAVOWindowClass), nd::ipc::SingleInstance::Role::First) << c.what;
        TNdVodAVO plc;
        const auto window = MakeWindow(plc, c.hidden, c.tray);
        TfrmVodAVOMain& w = *window;
        w.WatchShowRequests(first.Channel());
        // A shown first instance is minimised, so restoring it is what the test observes; balloons
        // are counted after the first tick as a baseline.
        if (!c.hidden) w.showMinimized();
        w.tmBaseTimer();
        const int balloons = w.BalloonsShown();

        nd::test::Child second;
        nd::test::ChildOptions so;
        so.argv = {Bin("NdVodAVO")};
        so.env = Env();
        ASSERT_TRUE(second.Start(so)) << c.what;
        int rc = -1;
        // Finish blocks for up to 60 s, so it runs on its own thread. The main thread keeps
        // running Qt events in WaitFor, which the show request needs.
        std::thread waiter([&] { rc = second.Finish(nullptr, nullptr, 60s); });
        if (c.hidden) {
            // In the tray, a show request adds one balloon and leaves the window hidden.
            EXPECT_TRUE(WaitFor([&] { return w.BalloonsShown() == balloons + 1; }, 30s)) << c.what;
            EXPECT_FALSE(w.isVisible()) << c.what;
        } else {
            EXPECT_TRUE(WaitFor([&] { return !w.isMinimized(); }, 30s)) << c.what;
            EXPECT_TRUE(w.isVisible()) << c.what;
        }
        waiter.join();
        // The second start hands over the request and exits with status 0.
        EXPECT_EQ(rc, 0) << c.what;
    }
}

// The program as a user runs it: its own settings file beside it, served registers limited
// by the panels through its event loop, the signals ticking, SIGTERM through the close.
TEST_F(ProgramTest, ServesThroughTheWindowAndEndsOnSigterm) {
    const std::string program = runDir.Path() + "/NdVodAVO";
    // The program is copied into the temp directory so that it reads its own NdVodAVO.ini there:
    // port 0, bound to loopback.
    std::filesystem::copy_file(Bin("NdVodAVO"), program);
    std::ofstream(runDir.Path() + "/NdVodAVO.ini") << "[Modbus]\nPort=0\nBindAddress=127.0.0.1\nMaxConnections=8\n";
    nd::test::Child p;
    nd::test::ChildOptions po;
    po.argv = {program};
    po.env = Env();
    ASSERT_TRUE(p.Start(po));
    const auto line = p.ReadLine(60s);
    const std::string head = "NdVodAVO: serving Modbus TCP on 127.0.0.1:";
    // The first stdout line carries the chosen port right after the prefix; atoi reads the digits
    // that follow it.
    ASSERT_TRUE(line && line->rfind(head, 0) == 0) << (line ? *line : p.ErrorText());
    ModbusPtr m(modbus_new_tcp("127.0.0.1", std::atoi(line->c_str() + head.size())));
    modbus_set_slave(m.get(), 1);
    ASSERT_EQ(modbus_connect(m.get()), 0);
    // 65535 goes to address 4 (AIO_0). The loop waits up to 20 s for both the value limited to
    // 10000 through the window's event loop and a change in the tick at input address 7.
    ASSERT_EQ(modbus_write_register(m.get(), 4, 65535), 1);
    uint16_t v = 0, tick0 = 0, tick = 0;
    ASSERT_EQ(modbus_read_input_registers(m.get(), 7, 1, &tick0), 1);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(modbus_read_registers(m.get(), 4, 1, &v), 1);
        ASSERT_EQ(modbus_read_input_registers(m.get(), 7, 1, &tick), 1);
        if (v == 10000 && tick != tick0) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(v, 10000);
    EXPECT_NE(tick, tick0);
    // The show-request socket lives under the runtime directory while the program runs, and it is
    // gone once it has ended.
    const std::string socket = runDir.Path() + "/nordalune/TfrmVodAVOMain.sock";
    EXPECT_TRUE(std::filesystem::exists(socket));
    // The client disconnects before SIGTERM; the program must then end with status 0.
    m.reset();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Finish(), 0) << p.ErrorText();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(ProgramTest, ASecondStartWhileHeadlessSaysSo) {
    nd::test::Child headless;
    nd::test::ChildOptions ho;
    // The headless program runs on a port the OS picks. Its first line says it is serving before
    // the window program is started.
    ho.argv = {Bin("NdVodAVOd"), "--port", "0"};
    ho.env = Env();
    ASSERT_TRUE(headless.Start(ho));
    const auto line = headless.ReadLine(30s);
    ASSERT_TRUE(line && line->find("serving Modbus TCP") != std::string::npos);
    // The window program finds the headless instance, says so on stderr, exits with status 0 and
    // does not serve on its own.
    const nd::test::RunResult r = nd::test::RunChild({Bin("NdVodAVO")}, Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("already runs without a window"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("serving"), std::string::npos) << r.out;
    headless.Stop();
}

}  // namespace
