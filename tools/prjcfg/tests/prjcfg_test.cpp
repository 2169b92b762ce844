/*
 * Tests the project configuration tool at four levels: finding the runtime project folder, the
 * serial and network checks, refusing damaged device files, and the window driven through real
 * clicks and typing. kDeviceXml holds the sample device file as UTF-8, read once before any test
 * runs, and each test re-encodes it into a fresh temporary folder. Message boxes are answered
 * through DialogHook, so a test sees their captions and texts without a person. The last test runs
 * it end to end: the saved network port must let a driver host reach a simulated PLC.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "PrjCfgModel.h"
#include "TfrmPrjCfgTool.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/process.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"

#include <pugixml.hpp>

namespace fs = std::filesystem;
using namespace nd::prjcfg;
using nd::ui::DialogHook;

namespace {

using nd::test::TempDir;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A device file as the editor writes it: UTF-16LE with a BOM, the device manager under
// the document element, one element per port and device with their attributes.
// The sample runtime folder's device file, as the editor writes it: UTF-16LE with a BOM,
// the device manager under the document element, one element per port and device.
std::string SampleDeviceXml() {
    // ND_SOURCE_DIR comes from the build, so the sample is found wherever the test binary runs.
    std::ifstream in(std::string(ND_SOURCE_DIR) + "/tools/prjcfg/tests/sample/PrjDevice.xml", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    nd::UString u;
    // Starts at byte 2 to skip the BOM and joins each byte pair low byte first; an odd trailing
    // byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) u.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return nd::ToUtf8(u);
}
const std::string kDeviceXml = SampleDeviceXml();

std::string Utf16File(const std::string& utf8) {
    const nd::UString u = nd::FromUtf8(utf8);
    // BOM first, then each UTF-16 code unit low byte first, e.g. 'A' (0x41) becomes 41 00,
    // matching what SampleDeviceXml decodes.
    std::string out = "\xFF\xFE";
    for (char16_t c : u) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

TEST(RuntimeFolder, FromTheRuntimesSettingsFileElseRuntimeBesideTheProgram) {
    struct Case {
        const char* name;
        const char* iniName;  // nullptr: no settings file
        const char* dir;      // the "dir" value; "@" stands for the project folder
        bool projectFile;     // the folder holds Project.ndeprj
        bool wantProject;     // the answer is the project folder (else Runtime/)
    };
    const Case cases[] = {
        {"no_settings_file", nullptr, "", false, false},
        {"dir_without_separator", "Nordalune.ini", "@", true, true},
        {"dir_with_slash", "Nordalune.ini", "@/", true, true},
        {"dir_with_backslash", "Nordalune.ini", "@\\", true, true},
        {"dir_without_project_file", "Nordalune.ini", "@", false, false},
        {"empty_dir", "Nordalune.ini", "", true, false},
        {"simulator_settings", "NordaluneSim.ini", "@", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program folder per case, so a settings file from one case never leaks into the
        // next.
        TempDir prog;
        fs::create_directories(prog.File("proj"));
        if (c.projectFile) WriteText(prog.File("proj/Project.ndeprj"), "x");
        if (c.iniName) {
            std::string dir = c.dir;
            // The real project path replaces '@' and any trailing separator is kept, so all three
            // spellings are tested against the same folder.
            if (auto at = dir.find('@'); at != std::string::npos) dir.replace(at, 1, prog.File("proj"));
            WriteText(prog.File(c.iniName), "[Project]\ndir=" + dir + "\n");
        }
        const std::string got = FindRuntimeProjectDir(prog.Path());
        // Both answers end in a separator; the project folder is chosen only when the settings
        // file names it and Project.ndeprj is inside.
        EXPECT_EQ(got, c.wantProject ? prog.File("proj/") : prog.File("Runtime/"));
    }
}

TEST(Checks, SerialPortsAndBaudRates) {
    // The two entries are the whole project's serial ports; index 0, passed below, is the port
    // being edited.
    std::vector<PortItem> ports(2);
    ports[0].kind = PortKind::Com;
    ports[0].comNumber = 3;
    ports[1].kind = PortKind::Com;
    ports[1].comNumber = 4;
    struct Case {
        const char16_t* port;
        const char16_t* baud;
        const char16_t* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {u"0", u"9600", u"串口号非法！应当是1-256之间的数字"},
        {u"1", u"9600", nullptr},
        {u"256", u"9600", nullptr},
        {u"257", u"9600", u"串口号非法！应当是1-256之间的数字"},
        {u"4", u"9600", u"串口号已被占用！"},
        {u"3", u"9600", nullptr},  // its own number
        {u"5", u"109", u"波特率非法！应当是110-256000之间的数字"},
        {u"5", u"256000", nullptr},
        {u"5", u"999999", u"波特率非法！应当是110-256000之间的数字"},
        {u"", u"9600", u"'' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nd::ToUtf8(c.port) + "/" + nd::ToUtf8(c.baud));
        int32_t n = -1;
        // n is preset to -1 so a success that does not write the number fails the check on the
        // parsed port.
        const auto err = CheckComPort(c.port, c.baud, 0, ports, n);
        if (c.error) {
            ASSERT_TRUE(err);
            EXPECT_EQ(nd::ToUtf8(*err), nd::ToUtf8(c.error));
        } else {
            EXPECT_FALSE(err) << nd::ToUtf8(*err);
            EXPECT_EQ(n, nd::TextToInt(c.port).value());
        }
    }
}

TEST(Checks, NetworkAddressesAndPorts) {
    std::vector<PortItem> ports(2);
    ports[0].kind = PortKind::Net;
    ports[1].kind = PortKind::Net;
    ports[1].ip = u"10.0.0.2";
    ports[1].hostPort = 502;
    const char16_t* kBadIp = u"IP地址非法！应当是用\".\"分隔开的4个范围在(0-255)之间的数字";
    const char16_t* kBadPort = u"端口非法！应当是1-65535之间的数字";
    struct Case {
        const char16_t* ip;
        const char16_t* port;
        const char16_t* error;
    };
    const Case cases[] = {
        {u"192.168.1.10", u"502", nullptr},
        {u"192.168.1.256", u"502", kBadIp},
        {u"192.168.1", u"502", kBadIp},
        {u"1.2.3.4.5", u"502", kBadIp},
        {u"a.b.c.d", u"502", kBadIp},
        {u"10.0.0.1", u"0", kBadPort},
        {u"10.0.0.1", u"65535", nullptr},
        {u"10.0.0.1", u"65536", kBadPort},
        {u"10.0.0.1", u"502", nullptr},  // same port, another address
        {u"10.0.0.2", u"502", u"IP地址和端口已被占用！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nd::ToUtf8(c.ip) + ":" + nd::ToUtf8(c.port));
        int32_t n = -1;
        const auto err = CheckNetPort(c.ip, c.port, 0, ports, n);
        if (c.error) {
            ASSERT_TRUE(err);
            EXPECT_EQ(nd::ToUtf8(*err), nd::ToUtf8(c.error));
        } else {
            EXPECT_FALSE(err) << nd::ToUtf8(*err);
        }
    }
}

TEST(DeviceFile, CountsTheElementsDoNotBackAreRefused) {
    struct Case {
        const char* name;
        std::string from, to;
    };
    const Case cases[] = {
        {"more_ports_than_present", "PortCount=\"4\"", "PortCount=\"5\""},
        {"negative_port_count", "PortCount=\"4\"", "PortCount=\"-1\""},
        {"more_devices_than_present", "DeviceCount=\"2\"", "DeviceCount=\"3\""},
        {"no_device_manager", "DeviceMgr", "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string xml = kDeviceXml;
        // Every occurrence is replaced, each search restarting at the start, so a case's
        // replacement must not contain its search text. Renaming DeviceMgr also renames its
        // closing tag, so that XML stays well-formed and only the missing element is tested.
        for (size_t at; (at = xml.find(c.from)) != std::string::npos;) xml.replace(at, c.from.size(), c.to);
        WriteText(dir.File("PrjDevice.xml"), Utf16File(xml));
        PrjDeviceFile f;
        std::string error;
        EXPECT_FALSE(f.Load(dir.File("PrjDevice.xml"), error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        // A refused load must leave no partial port list behind.
        EXPECT_TRUE(f.Ports().empty());
    }
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept byte for byte so later tests can prove that a file was left untouched or backed up
        // exactly.
        original_ = Utf16File(kDeviceXml);
        WriteText(Path(), original_);
    }
    std::string Path() { return dir_.File("PrjDevice.xml"); }
    // Walks from the root item by child indices: {0} is the port folder, {0, 0} its first port,
    // {0, 0, 0} that port's first device.
    static QTreeWidgetItem* Item(TfrmPrjCfgTool& w, std::initializer_list<int> path) {
        QTreeWidgetItem* it = w.Tree()->topLevelItem(0);
        for (int i : path) it = it->child(i);
        return it;
    }
    static QLineEdit* Edit(TfrmPrjCfgTool& w, const char* name) {
        // Searches only the frame now shown, so it returns null for an edit that belongs to
        // another item's frame.
        return w.Shown()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static void Type(QLineEdit* e, const QString& text) {
        // Selecting all first makes the typed keys replace the old value rather than append to it.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    TempDir dir_;
    std::string original_;
};

TEST_F(Tool, TreeFramesAndTheKindsOfPort) {
    TfrmPrjCfgTool w(Path());
    ASSERT_TRUE(w.Loaded()) << w.Error();
    QTreeWidgetItem* ports = Item(w, {0});
    EXPECT_EQ(w.Tree()->topLevelItem(0)->text(0), QStringLiteral("Nordalune工程"));
    EXPECT_EQ(ports->text(0), QStringLiteral("通讯端口"));
    ASSERT_EQ(ports->childCount(), 4);
    EXPECT_EQ(ports->child(0)->text(0), QStringLiteral("COM"));
    EXPECT_EQ(ports->child(2)->text(0), QStringLiteral("NET"));
    EXPECT_EQ(ports->child(3)->text(0), QStringLiteral("OPC1"));
    // Devices hang under their port, e.g. 泵站 is the first device of the first COM port.
    EXPECT_EQ(ports->child(0)->child(0)->text(0), QStringLiteral("泵站"));

    ASSERT_TRUE(w.SelectItem(ports->child(0)));
    EXPECT_EQ(Edit(w, "edtPort")->text(), "1");
    EXPECT_EQ(Edit(w, "edtBaud")->text(), "9600");
    ASSERT_TRUE(w.SelectItem(ports->child(3)));
    EXPECT_EQ(w.Shown()->objectName(), QStringLiteral("fraNoParam"));  // nothing to edit on an OPC port
    ASSERT_TRUE(w.SelectItem(ports->child(0)->child(1)));
    // This is Port0/Device1, whose ParamCount is 0, so its frame hides the address edit.
    EXPECT_FALSE(Edit(w, "edtAddr")->isVisibleTo(w.Shown()));
    ASSERT_TRUE(w.SelectItem(ports->child(2)));
    EXPECT_EQ(Edit(w, "edtIP")->text(), "127.0.0.1");
    EXPECT_EQ(Edit(w, "edtPort")->text(), "502");
}

TEST_F(Tool, ARefusedValueKeepsItsItemSelected) {
    TfrmPrjCfgTool w(Path());
    ASSERT_TRUE(w.Loaded());
    // The window must be shown for the tree to lay out items, so visualItemRect gives a point the
    // click can hit.
    w.show();
    QTreeWidgetItem* com = Item(w, {0, 0});
    ASSERT_TRUE(w.SelectItem(com));
    Type(Edit(w, "edtPort"), "2");  // COM2 belongs to the other serial port
    DialogHook hook;
    // Return dismisses the error box the check raises, so the click handling can finish without a
    // person.
    hook.Answer(DialogHook::Key(Qt::Key_Return));
    // A click on another item, through the tree as a person does it.
    QTreeWidgetItem* other = Item(w, {0, 2});
    QTest::mouseClick(w.Tree()->viewport(), Qt::LeftButton, {}, w.Tree()->visualItemRect(other).center());
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_EQ(nd::ToUtf8(hook.Shown()[0].caption), "错误！");
    EXPECT_EQ(nd::ToUtf8(hook.Shown()[0].text), "串口号已被占用！");
    // The refused frame keeps the selection on its own item and stays on screen with the typed
    // value.
    EXPECT_EQ(w.Tree()->currentItem(), com);
    EXPECT_EQ(w.Shown()->objectName(), QStringLiteral("fraComPort"));
}

TEST_F(Tool, SaveKeepsABackupAndEveryOtherAttribute) {
    {
        TfrmPrjCfgTool w(Path());
        ASSERT_TRUE(w.Loaded());
        w.show();
        ASSERT_TRUE(w.SelectItem(Item(w, {0, 0})));
        Type(Edit(w, "edtPort"), "5");
        Type(Edit(w, "edtBaud"), "38400");
        ASSERT_TRUE(w.SelectItem(Item(w, {0, 0, 0})));
        Type(Edit(w, "edtAddr"), "12");
        ASSERT_TRUE(w.SelectItem(Item(w, {0, 2})));
        Type(Edit(w, "edtIP"), "127.0.0.2");
        Type(Edit(w, "edtPort"), "1502");
        EXPECT_TRUE(w.SaveAndClose());
        EXPECT_FALSE(w.isVisible());
    }
    // The backup is the file as it was before the save, byte for byte.
    EXPECT_EQ(ReadText(Path() + ".bak"), original_);
    const std::string saved = ReadText(Path());
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    // Read back by an independent XML reader.
    const auto xmllint = nd::FindProgram("xmllint");
    ASSERT_TRUE(xmllint);
    // xmllint reads the UTF-16 file on its own; trailing newlines of its output are stripped
    // before comparing.
    auto query = [&](const std::string& xpath) {
        const nd::test::RunResult run = nd::test::RunChild({*xmllint, "--xpath", xpath, Path()}, {}, std::chrono::seconds(30));
        EXPECT_NE(run.status, -1) << run.err;
        std::string r = run.out;
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    };
    EXPECT_EQ(query("string(//DeviceMgr/Port0/@ComNumber)"), "5");
    EXPECT_EQ(query("string(//DeviceMgr/Port0/@BaudRate)"), "38400");
    EXPECT_EQ(query("string(//DeviceMgr/Port0/Device0/@Param0)"), "12");
    // Param1 is never shown for editing, so it must come through the save as it was.
    EXPECT_EQ(query("string(//DeviceMgr/Port0/Device0/@Param1)"), "kept");
    EXPECT_EQ(query("string(//DeviceMgr/Port2/@IpAddr)"), "127.0.0.2");
    EXPECT_EQ(query("string(//DeviceMgr/Port2/@HostPort)"), "1502");
    EXPECT_EQ(query("string(//DeviceMgr/Port0/@ComKind)"), "RS485");
    EXPECT_EQ(query("string(//DeviceMgr/Port3/@ServerProgID)"), "VuDAV");
    // Exactly three attributes remain on a device that has no parameters to edit, so the save
    // added none.
    EXPECT_EQ(query("count(//DeviceMgr/Port0/Device1/@*)"), "3");  // ParamCount 0: untouched
}

TEST_F(Tool, ClosingAsksOnlyAfterChanges) {
    {
        TfrmPrjCfgTool w(Path());
        ASSERT_TRUE(w.Loaded());
        w.show();
        DialogHook hook;
        // Nothing was typed, so closing must end without any question.
        w.close();
        EXPECT_TRUE(hook.Shown().empty());
    }
    {
        TfrmPrjCfgTool w(Path());
        w.show();
        ASSERT_TRUE(w.SelectItem(Item(w, {0, 0})));
        Type(Edit(w, "edtBaud"), "4800");
        DialogHook hook;
        // Answering No to the save question closes without writing: the file stays the original
        // and no backup appears.
        hook.Answer(DialogHook::Click(u"&No"));
        w.close();
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(nd::ToUtf8(hook.Shown()[0].text), "关闭程序，是否要保存当前编辑的文件？");
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(ReadText(Path()), original_);
    EXPECT_FALSE(fs::exists(Path() + ".bak"));
}

TEST_F(Tool, AFailedBackupAsksAndAFailedSaveKeepsTheToolOpen) {
    // A folder at the backup's path makes the copy fail before anything is written.
    fs::create_directories(Path() + ".bak");  // a folder where the copy should go
    TfrmPrjCfgTool w(Path());
    ASSERT_TRUE(w.Loaded());
    w.show();
    ASSERT_TRUE(w.SelectItem(Item(w, {0, 0})));
    Type(Edit(w, "edtBaud"), "4800");
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"&No"));
    // SaveAndClose reports false, the box names the .bak path, and the tool stays open with the
    // file unchanged.
    EXPECT_FALSE(w.SaveAndClose());
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_NE(nd::ToUtf8(hook.Shown()[0].text).find(".bak"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ReadText(Path()), original_);
}

}  // namespace

namespace {

// Reads a saved device file as the runtime's communication manager does: the first child
// of the document element is the device manager; numbers count their leading digits.
int32_t LeadingInt(const char* s) {
    // Reads an optional minus sign and then digits up to the first non-digit: "12abc" gives 12,
    // "-7" gives -7, and "" or "abc" give 0.
    int32_t v = 0;
    bool neg = *s == '-';
    for (s += neg; *s >= '0' && *s <= '9'; ++s) v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

std::string Params(const pugi::xml_node& n) {
    std::string out;
    // The count is read again on each pass; with ParamCount 2, Param0 "12" and Param1 "kept" the
    // result is "12,kept", and with 0 it is "".
    for (int i = 0; i < LeadingInt(n.attribute("ParamCount").value()); ++i) {
        if (i) out += ",";
        out += n.attribute(("Param" + std::to_string(i)).c_str()).value();
    }
    return out;
}

// The host configuration of every network port of the file, with a read of each device's
// first input register.
std::string HostConfigAsTheRuntimeReadsIt(const std::string& file) {
    pugi::xml_document doc;
    // A file pugixml cannot parse yields an empty configuration, and the caller's search for the
    // host port then fails.
    if (!doc.load_file(file.c_str())) return {};
    const pugi::xml_node mgr = doc.document_element().first_child();
    std::string cfg = "driver TcpBus\n";
    // Ports are named by their index in the file even when skipped, so Port2 stays P2 and its
    // first device becomes P2D0.
    for (int i = 0; i < LeadingInt(mgr.attribute("PortCount").value()); ++i) {
        const pugi::xml_node port = mgr.child(("Port" + std::to_string(i)).c_str());
        if (std::string(port.attribute("PortKind").value()) != "NET") continue;
        const std::string name = "P" + std::to_string(i);
        cfg += "port " + name + " ip=" + port.attribute("IpAddr").value() +
               " hostport=" + std::to_string(LeadingInt(port.attribute("HostPort").value())) +
               " failtimes=" + std::to_string(LeadingInt(port.attribute("FailTimes").value())) +
               " timeout=" + std::to_string(LeadingInt(port.attribute("TimeOut").value())) + " params=" + Params(port) +
               "\n";
        for (int j = 0; j < LeadingInt(port.attribute("DeviceCount").value()); ++j) {
            const pugi::xml_node dev = port.child(("Device" + std::to_string(j)).c_str());
            const std::string dn = name + "D" + std::to_string(j);
            cfg += "device " + name + " " + dn + " devid=" + std::to_string(LeadingInt(dev.attribute("DevID").value())) +
                   " params=" + Params(dev) + "\n";
            // One read of input register 1 per device gives the driver host something to report
            // once the connection is up.
            cfg += "read " + dn + " area=3 addr=1 type=UINT16\n";
        }
    }
    return cfg;
}

TEST_F(Tool, TheRuntimeReachesTheSimulatedPlcAtTheSavedAddress) {
    // The simulated PLC on a free port, with a run folder of its own so that no other
    // simulated PLC of this user stands in its way.
    TempDir run("nd_prjcfg_run");
    ::chmod(run.Path().c_str(), 0700);
    nd::test::Child plc;
    nd::test::ChildOptions o;
    // Port 0 lets the system pick a free port, which the PLC then prints in its serving line.
    o.argv = {std::string(ND_BIN_DIR) + "/NdVodAVOd", "--bind", "127.0.0.1", "--port", "0"};
    o.env = {"XDG_RUNTIME_DIR=" + run.Path()};
    // Standard error joins standard output, so one reader sees warnings as well as the serving
    // line.
    o.errToOut = true;
    ASSERT_TRUE(plc.Start(o));
    std::string port;
    for (int i = 0; i < 20 && port.empty(); ++i) {
        const auto line = plc.ReadLine(std::chrono::seconds(10));
        if (!line) break;
        if (auto at = line->rfind("127.0.0.1:"); at != std::string::npos && line->find("serving") != std::string::npos)
            port = line->substr(at + 10);
    }
    ASSERT_FALSE(port.empty()) << "the simulated PLC did not start";

    {
        TfrmPrjCfgTool w(Path());
        ASSERT_TRUE(w.Loaded());
        w.show();
        ASSERT_TRUE(w.SelectItem(Item(w, {0, 2})));
        Type(Edit(w, "edtPort"), QString::fromStdString(port));
        ASSERT_TRUE(w.SaveAndClose());
    }
    const std::string cfg = HostConfigAsTheRuntimeReadsIt(Path());
    // The saved port must reach the configuration exactly as the runtime reads it, before the
    // driver host is run on it.
    ASSERT_NE(cfg.find("hostport=" + port), std::string::npos) << cfg;
    const std::string cfgFile = dir_.Write("host.txt", cfg);
    const nd::test::RunResult r =
        nd::test::RunChild({std::string(ND_BIN_DIR) + "/NdDrvHost", "--timeout", "5000", cfgFile}, {},
                           std::chrono::seconds(30));
    EXPECT_EQ(r.status, 0) << cfg << r.out << r.err;
    // READOK in the output shows that the register read went through at the saved address.
    EXPECT_NE(r.out.find("READOK"), std::string::npos) << r.out;
    plc.Stop();
}

}  // namespace
