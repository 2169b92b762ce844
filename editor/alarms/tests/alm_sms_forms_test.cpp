// The layout panel and the short-message editor offscreen, and the editor reached from
// the project tree of the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <filesystem>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "../../shell/tests/project_fixture.h"
#include "AlmSMSForms.h"
#include "DataFormsWiring.h"
#include "EditorDialogs.h"
#include "nd/DeviceMgr.h"
#include "nd/forms/DataForms.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/files.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"
#include "nd/test/tempdir.h"

namespace {

using nd::UString;
using namespace nd::alarms;
using nd::ui::DialogHook;

// Wraps a UTF-16 literal as a QString for comparisons.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

namespace smsforms {
std::string Utf16ToUtf8(const std::vector<uint8_t>& b) {
    // A leading FF FE byte-order mark is skipped when present, and the rest is read as
    // little-endian pairs. The bytes 41 00 give 'A'. An odd trailing byte is dropped by the
    // integer division.
    const size_t skip = b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE ? 2 : 0;
    UString t((b.size() - skip) / 2, u'\0');
    for (size_t i = 0; i < t.size(); ++i) t[i] = char16_t(b[skip + 2 * i] | (b[skip + 2 * i + 1] << 8));
    return nd::ToUtf8(t);
}
}  // namespace smsforms
// A cell with no item reads as an empty string, so a missing cell and an empty one compare equal.
UString Text(QTableWidget* g, int r, int c) { return g->item(r, c) ? nd::ui::FromQ(g->item(r, c)->text()) : UString(); }

// ---- the layout panel

struct PanelCase {
    const char* name;
    std::function<void(TfrmAlmSendFmtEditor&)> act;
    // The prompts SavePrompts must leave in the rule. text is the expected format text, or nullptr
    // to skip that comparison.
    std::vector<TMsgFmtItem> prompts;
    const char16_t* text;
};

TEST(AlmSendFmtPanel, Commands) {
    // A new rule has five fields ticked, with codes 3, 4, 5, 6 and 13 and empty labels.
    const std::vector<TMsgFmtItem> defaults = {{3, u""}, {4, u""}, {5, u""}, {6, u""}, {13, u""}};
    const PanelCase cases[] = {
        {"as opened", nullptr, defaults, u"变量名;报警类型;报警值;恢复值;报警信息;"},
        {"untick all", [](TfrmAlmSendFmtEditor& p) { p.btnUntickAll->click(); }, {}, u""},
        {"tick all",
         [](TfrmAlmSendFmtEditor& p) { p.btnTickAll->click(); },
         {{3, u""}, {4, u""}, {5, u""}, {6, u""}, {13, u""}, {1, u""}, {2, u""}, {7, u""}, {8, u""}, {9, u""},
          {10, u""}, {11, u""}, {12, u""}},
         nullptr},
        {"ticked row moved below an unticked one",
         [](TfrmAlmSendFmtEditor& p) {
             // Row 4 holds code 13 (ticked). Moving it down twice puts it below codes 1 and 2,
             // which are unticked. Moving row 0 (code 3) down then swaps it with code 4. Only
             // ticked rows are saved, in row order, which gives 4, 3, 5, 6, 13.
             p.sg1->setCurrentCell(4, 2);
             p.btnDown->click();
             EXPECT_EQ(p.sg1->currentRow(), 5);
             p.btnDown->click();
             p.sg1->setCurrentCell(0, 2);
             p.btnDown->click();
         },
         {{4, u""}, {3, u""}, {5, u""}, {6, u""}, {13, u""}}, u"报警类型;变量名;报警值;恢复值;报警信息;"},
        {"up on the first row and down on the last do nothing",
         [](TfrmAlmSendFmtEditor& p) {
             p.sg1->setCurrentCell(0, 1);
             p.btnUp->click();
             EXPECT_EQ(p.sg1->currentRow(), 0);
             // Row 12 is the last of the 13 rows.
             p.sg1->setCurrentCell(12, 1);
             p.btnDown->click();
             EXPECT_EQ(p.sg1->currentRow(), 12);
         },
         defaults, nullptr},
        {"labels as typed",
         [](TfrmAlmSendFmtEditor& p) {
             // The label is saved as typed, including its spaces.
             p.sg1->item(0, 2)->setText(QStringLiteral("  Tag "));
             p.sg1->item(5, 0)->setCheckState(Qt::Checked);   // 事件时间, label left empty
             p.sg1->item(1, 0)->setCheckState(Qt::Unchecked);
         },
         {{3, u"  Tag "}, {5, u""}, {6, u""}, {13, u""}, {1, u""}}, nullptr},
    };
    TfrmAlmSendFmtEditor panel;
    // The panel has a fixed 320×281 size and no frame.
    EXPECT_EQ(panel.size(), QSize(320, 281));
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    // One panel serves every case. Each case reloads a fresh default rule, so no case depends on
    // an earlier one.
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAlmSMSItem rule;
        rule.SetDefaults(nullptr);
        panel.LoadPrompts(rule);
        EXPECT_TRUE(panel.LeftOut().isEmpty());
        if (c.act) c.act(panel);
        const UString text = panel.SavePrompts(rule);
        EXPECT_EQ(rule.prompts, c.prompts);
        // The text SavePrompts returns is the rule's own format text after saving.
        EXPECT_EQ(text, rule.GetFormatText());
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_FALSE(panel.isVisible());
    }
}

TEST(AlmSendFmtPanel, ShowsNewRuleThenRestInCodeOrder) {
    TfrmAlmSendFmtEditor panel;
    TAlmSMSItem rule;
    rule.SetDefaults(nullptr);
    panel.LoadPrompts(rule);
    // Row order for a new rule: its five ticked codes first, then the rest in code order.
    const int codes[] = {3, 4, 5, 6, 13, 1, 2, 7, 8, 9, 10, 11, 12};
    for (int r = 0; r < kMsgFieldRows; ++r) {
        EXPECT_EQ(panel.sg1->item(r, 1)->text(), nd::ui::ToQ(AlarmFieldName(codes[r])));
        EXPECT_EQ(panel.sg1->item(r, 0)->checkState() == Qt::Checked, r < 5);
        EXPECT_FALSE(panel.sg1->item(r, 1)->flags() & Qt::ItemIsEditable);
    }
    // The label cell takes the 31 characters the runtime keeps.
    const QModelIndex ix = panel.sg1->model()->index(0, 2);
    // The editor is created through the delegate, as a cell edit would do.
    std::unique_ptr<QWidget> ed(panel.sg1->itemDelegateForIndex(ix)->createEditor(panel.sg1->viewport(), {}, ix));
    auto* line = qobject_cast<QLineEdit*>(ed.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 31);
}

// Fifteen lines with a repeat and a code outside 1 .. 13: what fits, and a word on the rest.
TEST(AlmSendFmtPanel, LayoutFromAFileThatDoesNotFit) {
    // The rule lists codes 1 to 13, then a repeat of 7 and the code 99.
    TfrmAlmSendFmtEditor panel;
    TAlmSMSItem rule;
    for (int c = 1; c <= 13; ++c) rule.prompts.push_back({c, u"p"});
    rule.prompts.push_back({7, u"again"});
    rule.prompts.push_back({99, u"far"});
    panel.LoadPrompts(rule);
    EXPECT_EQ(panel.sg1->rowCount(), 13);
    // Row r holds code r + 1, so the first 13 entries fill the grid in the file's order. The
    // repeat and 99 are only named in the left-out note.
    for (int r = 0; r < kMsgFieldRows; ++r) EXPECT_EQ(panel.sg1->item(r, 1)->data(Qt::UserRole).toInt(), r + 1);
    EXPECT_TRUE(panel.LeftOut().contains(Q(u"界限值重复")));
    EXPECT_TRUE(panel.LeftOut().contains(QStringLiteral("99")));
    EXPECT_FALSE(panel.lblLeftOut->isHidden());
    panel.SavePrompts(rule);
    // Saving keeps only the 13 shown rows.
    EXPECT_EQ(rule.prompts.size(), 13u);
}

// ---- the editor

struct EditorEnv {
    // The trailing slash is part of the project folder as the manager uses it.
    EditorEnv() { mgr.Context().projectFolder = dir.Path() + "/"; }
    void Add(const char16_t* target, uint16_t pri = 1) {
        // Each added rule starts from the defaults. The manager takes ownership of it.
        auto r = std::make_unique<TAlmSMSItem>();
        r->SetDefaults(nullptr);
        r->Target = target;
        r->Priority = pri;
        mgr.Add(std::move(r));
    }
    // Opens the dialog; `act` runs in it, then 退出.
    void Run(const std::function<void(TfrmAlmSMSEditor&)>& act) {
        // The hook answers the modal dialog once it is shown: it runs act, then clicks 退出, which
        // lets ShowAlmSMSEditor return. shown records what was opened.
        DialogHook hook;
        hook.Answer([&](QDialog&) {
            if (act) act(dlg);
            dlg.btnExit->click();
        });
        ShowAlmSMSEditor(dlg, mgr);
        shown = hook.Shown();
    }
    std::string File() const {
        std::vector<uint8_t> b;
        nd::ReadWholeFile(mgr.FilePath(), b);
        // The first two bytes are skipped as a byte-order mark and the rest is read little-endian.
        // This is only used for substring searches.
        UString t((b.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < t.size(); ++i) t[i] = char16_t(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
        return nd::ToUtf8(t);
    }
    // Captures the message boxes. TargetCheckedOnEditAndOnClose reads them from msgs.shown.
    prjtest::Messages msgs;
    nd::test::TempDir dir{"smsdlg"};
    TAlmSMSMgr mgr;
    TfrmAlmSMSEditor dlg;
    std::vector<nd::ui::ShownDialog> shown;
};

TEST(AlmSMSEditor, GridOfANewRule) {
    EditorEnv e;
    EXPECT_EQ(e.dlg.windowTitle(), Q(u"报警短信管理器"));
    EXPECT_EQ(e.dlg.sg1->columnCount(), 9);
    e.Run([](TfrmAlmSMSEditor& d) {
        d.btnNew->click();
        ASSERT_EQ(d.sg1->rowCount(), 1);
        EXPECT_EQ(d.sg1->currentRow(), -1);   // a new row does not become current
        // Column 5 lists all ten alarm kinds, and the file stores AlarmType 1023 = 2^10 - 1, one
        // bit per kind. The Priority column starts at 1.
        const UString want[] = {u"1",   u"", u"", u"NO", u"(无)", u"开;关;变化;低低;低;高;高高;变化率;高偏差;低偏差",
                                u"报警;恢复;确认", u"1", u"变量名;报警类型;报警值;恢复值;报警信息;"};
        for (int c = 0; c < 9; ++c) EXPECT_EQ(Text(d.sg1, 0, c), want[c]) << c;
        // The target is typed into the cell and reaches the manager only when the dialog closes.
        d.sg1->item(0, scTarget)->setText(QStringLiteral("SIM1"));
    });
    ASSERT_EQ(e.mgr.Count(), 1);
    EXPECT_EQ(e.mgr.Item(0)->Target, u"SIM1");
    EXPECT_NE(e.File().find("<Item0 Device=\"\" Target=\"SIM1\" Group=\"\" Call=\"0\" AlarmType=\"1023\""), std::string::npos)
        << e.File();
}

// What the cells become when the dialog closes.
TEST(AlmSMSEditor, CellsTakenOverOnClose) {
    struct Case {
        const char* name;
        std::function<void(TfrmAlmSMSEditor&)> act;
        std::function<void(const TAlmSMSMgr&)> check;
    };
    // Each case starts from one rule added with priority 0 and target SIM2.
    const Case cases[] = {
        {"priority 0 becomes 1", [](TfrmAlmSMSEditor& d) { d.sg1->item(0, scPriority)->setText(QStringLiteral("0")); },
         [](const TAlmSMSMgr& m) { EXPECT_EQ(m.Item(0)->Priority, 1); }},
        {"empty priority counts as 1", [](TfrmAlmSMSEditor& d) { d.sg1->item(0, scPriority)->setText(QString()); },
         [](const TAlmSMSMgr& m) { EXPECT_EQ(m.Item(0)->Priority, 1); }},
        {"no group, call, masks",
         [](TfrmAlmSMSEditor& d) {
             d.sg1->item(0, scGroup)->setText(Q(u"(无)"));
             d.sg1->item(0, scCall)->setText(QStringLiteral("YES"));
             // The two kinds chosen are the sixth and seventh in the full list, so the mask is 32
             // + 64 = 96. The event kind is the first of three, giving 1.
             d.sg1->item(0, scAlarmType)->setText(Q(u"高;高高"));
             d.sg1->item(0, scEventType)->setText(Q(u"报警"));
         },
         [](const TAlmSMSMgr& m) {
             EXPECT_EQ(m.Item(0)->Group, u"");
             EXPECT_TRUE(m.Item(0)->Call);
             EXPECT_EQ(m.Item(0)->AlarmType, 96);
             EXPECT_EQ(m.Item(0)->EventType, 1);
         }},
        {"copy's layout is its own",
         [](TfrmAlmSMSEditor& d) {
             d.sg1->setCurrentCell(0, 1);
             // F4 goes through a real key click, which needs the dialog to be the active window.
             d.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 2000));
             QTest::keyClick(d.sg1, Qt::Key_F4);
             ASSERT_EQ(d.sg1->rowCount(), 2);
             EXPECT_EQ(d.sg1->currentRow(), 1);
             // The format panel opened for row 1 belongs to the copy. Unticking all there empties
             // only row 1's cell.
             d.OpenFormat(1);
             d.FormatPanel().btnUntickAll->click();
             d.FormatPanel().hide();   // a click outside the pop-up closes it
             EXPECT_EQ(Text(d.sg1, 1, scFormat), u"");
         },
         [](const TAlmSMSMgr& m) {
             ASSERT_EQ(m.Count(), 2);
             EXPECT_EQ(m.Item(0)->prompts.size(), 5u);
             EXPECT_TRUE(m.Item(1)->prompts.empty());
         }},
        {"every row deleted",
         [](TfrmAlmSMSEditor& d) {
             d.sg1->setCurrentCell(0, 1);
             // Deleting the only row must still save a file, with Count 0.
             d.btnDel->click();
             EXPECT_EQ(d.sg1->rowCount(), 0);
         },
         [](const TAlmSMSMgr& m) { EXPECT_EQ(m.Count(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorEnv e;
        e.Add(u"SIM2", 0);
        // held points at the manager's rule, so the checks inside the dialog can see it is not
        // changed before closing.
        TAlmSMSItem* held = e.mgr.Item(0);
        e.Run([&](TfrmAlmSMSEditor& d) {
            c.act(d);
            // The manager's own rule is untouched while the dialog is open.
            EXPECT_EQ(e.mgr.Count(), 1);
            EXPECT_EQ(held->Priority, 0);
            EXPECT_EQ(held->Target, u"SIM2");
        });
        c.check(e.mgr);
        // A second manager loads the same folder, which shows the close wrote the file to disk.
        TAlmSMSMgr back({e.mgr.Context().projectFolder, nullptr, nullptr});
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.Count(), e.mgr.Count());
        if (e.mgr.Count() == 0) {
            EXPECT_NE(e.File().find("<SendSMS Count=\"0\""), std::string::npos);
        }
    }
}

TEST(AlmSMSEditor, TargetCheckedOnEditAndOnClose) {
    EditorEnv e;
    e.Add(u"SIM1");
    e.Add(u"13812345678");
    e.Run([&](TfrmAlmSMSEditor& d) {
        QAbstractItemDelegate* del = d.sg1->itemDelegate();
        const QModelIndex ix = d.sg1->model()->index(1, scTarget);
        std::unique_ptr<QWidget> ed(del->createEditor(d.sg1->viewport(), {}, ix));
        auto* line = qobject_cast<QLineEdit*>(ed.get());
        ASSERT_NE(line, nullptr);
        // 14 characters fit "+8613812345678": a plus sign and 13 digits.
        EXPECT_EQ(line->maxLength(), 14);
        QTest::keyClicks(line, QStringLiteral("sim21"));
        EXPECT_EQ(line->text(), QStringLiteral("SIM21"));   // upper case as typed
        e.msgs.shown.clear();
        // Writing the refused text back keeps the old value and shows exactly one message.
        del->setModelData(line, d.sg1->model(), ix);
        EXPECT_EQ(Text(d.sg1, 1, scTarget), u"13812345678");   // refused
        ASSERT_EQ(e.msgs.shown.size(), 1u);
        EXPECT_EQ(e.msgs.shown[0], SmsTargetError(u"SIM21"));
        line->setText(QStringLiteral("SIM20"));
        del->setModelData(line, d.sg1->model(), ix);
        EXPECT_EQ(Text(d.sg1, 1, scTarget), u"SIM20");
        // An invalid target already in a row keeps the dialog open with its cell current.
        d.sg1->item(1, scTarget)->setText(QStringLiteral("123"));
        d.sg1->setCurrentCell(0, 0);
        e.msgs.shown.clear();
        // The invalid target makes the exit click refuse to close. The offending cell becomes
        // current. After the act returns, Run clicks exit again, and with the corrected target
        // that click closes the dialog.
        d.btnExit->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.sg1->currentRow(), 1);
        EXPECT_EQ(d.sg1->currentColumn(), int(scTarget));
        EXPECT_EQ(e.msgs.shown, std::vector<UString>{SmsTargetError(u"123")});
        d.sg1->item(1, scTarget)->setText(QStringLiteral("+8613812345678"));
    });
    ASSERT_EQ(e.mgr.Count(), 2);
    EXPECT_EQ(e.mgr.Item(1)->Target, u"+8613812345678");
}

// ---- in the editor

// An installation whose Drivers folder holds one description with the driver name "SMS"
// (no driver of this system sends short messages), and a project with a device on it.
void InstallSmsDescription(const prjtest::Scratch& s) {
    std::vector<uint8_t> b;
    // Every replacement must be found. Only the first occurrence of each is changed, and the file
    // is written back as UTF-8, as its rewritten encoding attribute says.
    ASSERT_TRUE(nd::ReadWholeFile(std::string(ND_SOURCE_DIR) + "/installdata/Drivers/AsciiBus.xml", b));
    std::string text = smsforms::Utf16ToUtf8(b);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"DrvName=\"AsciiBus\"", "DrvName=\"SMS\""},
                                   {"DrvFile=\"AsciiBus\"", "DrvFile=\"SmsBus\""}, {"Name=\"Modbus ASCII\"", "Name=\"SMS\""},
                                   {"encoding=\"UTF-16\"", "encoding=\"UTF-8\""}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::filesystem::create_directories(s.App() + "/Drivers");
    ASSERT_TRUE(nd::WriteWholeFile(s.App() + "/Drivers/SMS.xml", std::vector<uint8_t>(text.begin(), text.end())));
}

void AddSmsDevice(const UString& name) {
    // The device list comes from the forms context of the open project.
    nd::TDeviceMgr* devs = nd::forms::Context().devices;
    ASSERT_NE(devs, nullptr);
    const nd::TProtocol* sms = nd::ProtocolMgr.FindByDrvName(kSmsDriverName);
    ASSERT_NE(sms, nullptr);
    auto port = std::make_unique<nd::TDevicePort>();
    port->Name = u"COM1";
    port->SetProtocol(sms);
    // The port owns the device through its unique_ptr. Devices only holds the raw pointer, which
    // is taken before the move.
    auto d = std::make_unique<nd::TDeviceItem>(port.get());
    d->Name = name;
    d->Protocol = sms;
    devs->Devices.push_back(d.get());
    port->Devices.push_back(std::move(d));
    devs->Ports.push_back(std::move(port));
    // Saving lets the project opened later find the device.
    ASSERT_TRUE(devs->Save());
}

TEST(AlmSMSInTheEditor, RulesFromTheTreeKeptAfterReopening) {
    prjtest::Messages msgs;
    prjtest::Scratch s;
    InstallSmsDescription(s);
    // Options are reset and the start dialog is turned off, so the window opens without prompts.
    nd::maker::EnvOption() = nd::maker::TEnvOption{};
    auto w = std::make_unique<nd::maker::TfrmMain>();
    w->StartDialogOnShow = false;
    auto dialogs = nd::dialogs::InstallEditorDialogs(*w);
    auto dataForms = nd::dialogs::InstallDataForms(*w);
    auto sms = InstallAlmSMSEditor(*w);
    s.MakeTemplateProject();
    // Each call opens the project, runs an optional step, selects the single child of the
    // alarm-sending tree node and runs its command. The hook answers the editor, and the project
    // is then closed and deleted, so the next call reads everything back from disk.
    auto openFromTree = [&](const std::function<void()>& before, const std::function<void(TfrmAlmSMSEditor&)>& act) {
        ASSERT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        QApplication::processEvents();
        if (before) before();
        QTreeWidgetItem* b = nd::dialogs::frmPrjMgr->FindPrjTreeNode(nd::dialogs::pbAlmSend);
        ASSERT_TRUE(b && b->childCount() == 1);
        b->treeWidget()->setCurrentItem(b->child(0));
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            act(static_cast<TfrmAlmSMSEditor&>(d));
            static_cast<TfrmAlmSMSEditor&>(d).btnExit->click();
        });
        EXPECT_TRUE(nd::dialogs::frmPrjMgr->Execute("muAlarmSMS"));
        // No answer may be left over, which proves the editor was shown.
        EXPECT_EQ(hook.Pending(), 0u);
        nd::shell::CloseProjectNow();
        delete nd::shell::CurPrj;
        nd::shell::CurPrj = nullptr;
    };
    openFromTree([] { AddSmsDevice(u"GSM1"); },
                 [](TfrmAlmSMSEditor& d) {
                     d.btnNew->click();
                     // A new rule starts on the project's only SMS device.
                     EXPECT_EQ(Text(d.sg1, 0, scDevice), u"GSM1");
                     d.sg1->item(0, scTarget)->setText(QStringLiteral("SIM5"));
                     d.sg1->item(0, scPriority)->setText(QStringLiteral("3"));
                 });
    // AlarmSend.xml exists after the first session closes.
    EXPECT_TRUE(nd::FileExists(s.Prj() + "/AlarmSend.xml"));
    openFromTree(nullptr, [](TfrmAlmSMSEditor& d) {
        ASSERT_EQ(d.sg1->rowCount(), 1);
        EXPECT_EQ(Text(d.sg1, 0, scDevice), u"GSM1");
        EXPECT_EQ(Text(d.sg1, 0, scTarget), u"SIM5");
        EXPECT_EQ(Text(d.sg1, 0, scPriority), u"3");
        // The device drop-down lists the project's SMS device.
        const QModelIndex ix = d.sg1->model()->index(0, scDevice);
        std::unique_ptr<QWidget> ed(d.sg1->itemDelegate()->createEditor(d.sg1->viewport(), {}, ix));
        auto* box = qobject_cast<QComboBox*>(ed.get());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->count(), 1);
        EXPECT_EQ(box->itemText(0), QStringLiteral("GSM1"));
    });
    // The installed handles are released before the window they were installed on.
    sms.reset();
    dataForms.reset();
    dialogs.reset();
    w.reset();
}

}  // namespace
