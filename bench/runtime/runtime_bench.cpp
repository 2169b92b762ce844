// Start-up to the frame, a language switch, the shell's tick and info-log sending.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include <bit>
#include <cstdlib>

#include "InfoLogReceiver.h"
#include "MainFrame.h"
#include "nd/runtime/InfoLogClient.h"
#include "nd/runtime/RuntimeCore.h"
#include "nd/runtime/SysVarRecorder.h"
#include "nd/test/tempdir.h"

namespace {

using namespace nd::rt;
using nd::UString;

QApplication& App() {
    // A single application object is created on the first call and kept for the whole process.
    // Passing 0 as setenv's overwrite flag keeps any platform already chosen in the environment.
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // argc and argv are static because QApplication requires them to stay valid for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "runtime_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

void Put32(std::string& b, uint32_t v) {
    // Values are written low byte first. For example, 0x01020304 appends the bytes 04 03 02 01.
    for (int k = 0; k < 4; ++k) b.push_back(char(v >> (8 * k)));
}

std::string MultiLang(uint32_t mask, int texts) {
    std::string b;
    // Only set bits become languages. For example, 0b11101 has four set bits, for languages 0, 2,
    // 3 and 4.
    const int count = std::popcount(mask);
    Put32(b, uint32_t(texts));
    Put32(b, 0);
    Put32(b, uint32_t(count));
    Put32(b, mask);
    const size_t table = b.size();
    for (int k = 0; k < count; ++k) Put32(b, 0);
    int k = 0;
    // Languages are visited in ascending order, and k counts only the set bits, so slot k holds
    // the k-th set language. With 0b11101, slots 0 to 3 hold languages 0, 2, 3 and 4.
    for (int lang = 0; lang < 30; ++lang) {
        if (!(mask & (1u << lang))) continue;
        const size_t at = b.size();
        for (int i = 0; i < 4; ++i) b[table + size_t(k) * 4 + size_t(i)] = char(uint32_t(at) >> (8 * i));
        ++k;
        Put32(b, 0);
        std::string body;
        // Each entry is three 32-bit values, or 12 bytes, so the text bodies start right after all
        // the entries. With 50,000 texts, the first offset is 600,000.
        uint32_t off = uint32_t(texts) * 12;
        std::string entries;
        for (int i = 1; i <= texts; ++i) {
            const std::string t = "L" + std::to_string(lang) + " text number " + std::to_string(i);
            Put32(entries, uint32_t(i));
            Put32(entries, off);
            Put32(entries, uint32_t(t.size() + 1));
            // Each ASCII byte is followed by a zero byte, and two zero bytes end the text. "L0
            // text number 1" has 16 characters, so its stored length is 17 and the offset advances
            // by 34 bytes.
            for (char c : t) body.push_back(c), body.push_back(0);
            body.append(2, '\0');
            off += uint32_t(t.size() + 1) * 2;
        }
        b += entries + body;
        const uint32_t len = uint32_t(b.size() - at);
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(len >> (8 * i));
    }
    return b;
}

struct Project {
    nd::test::TempDir dir{"rtbench"};
    Project() {
        std::string pics = "<PicMgr PicCount=\"100\">";
        // Of the 100 pictures, only Pic0 and Pic1 are marked to open automatically.
        for (int i = 0; i < 100; ++i)
            pics += "<Pic" + std::to_string(i) + " Name=\"Picture" + std::to_string(i) + "\" RunAutoOpen=\"" +
                    (i < 2 ? "1" : "0") + "\"/>";
        pics += "</PicMgr>";
        std::string fmts = "<LangDateFmt>";
        // One date-format node is written per language index from 0 to 29, named by that
        // language's code.
        for (int i = 0; i < 30; ++i)
            fmts += "<Lang" + std::to_string(i) + " Name=\"" + nd::ToUtf8(CLanguageMgr::GetLangCode(i)) +
                    "\" LongDate=\"yyyy-MM-dd\" ShortDate=\"yyyy-MM-dd\" LongTime=\"HH:mm:ss\" ShortTime=\"HH:mm\"/>";
        fmts += "</LangDateFmt>";
        dir.Write("project.ndeprj", "<?xml version=\"1.0\"?><Project><PrjOpt ScrWidth=\"1024\" ScrHeight=\"768\"/>" +
                                        pics + "<RunTimeOpt TimeBase=\"100\" Title=\"bench\"/><MultiLangOpt RunDefLang=\"2\"/>" +
                                        fmts + "</Project>");
        dir.Write("vardb.dat", "");
        // The project has four languages with 50,000 texts each.
        dir.Write("MultiLang.Dat", MultiLang(0b11101, 50000));
    }
    std::string Folder() const { return dir.Path() + "/"; }
};

struct Quiet final : IRtMessages {
    // Messages are dropped and every question is answered yes, so nothing waits on a user.
    void Message(const UString&, const UString&, BoxIcon) override {}
    bool AskYesNo(const UString&, const UString&) override { return true; }
};
struct NoPower final : IPowerControl {
    // Power requests report success without doing anything.
    bool PowerOff(std::string*) override { return true; }
    bool Restart(std::string*) override { return true; }
};
struct Stores final : IRuntimeStores {};

struct Env {
    ResLibrary res;
    Quiet ui;
    SystemClock clock;
    Stores stores;
    SysVarDB db;
    NoPower power;
    Env() { res.Load(ND_BIN_DIR); }
};

struct Pictures final : IPictureWindows {
    std::vector<IPictureWindow*> windows;
    bool ShowPicture(const UString&) override { return true; }
    void CloseAll() override {}
    // Windows are returned in the order they were added.
    std::vector<IPictureWindow*> TopFirst() override { return windows; }
};

void BM_StartToFrameShown(benchmark::State& state) {
    // The application object has to exist before the MainFrame widget is built.
    App();
    Project p;
    Env e;
    // Each iteration times the whole start: options read, frame and core built, project loaded,
    // frame shown, start pictures opened, pending events run, and the core closed.
    for (auto _ : state) {
        RtFolders f;
        f.project = p.Folder();
        RtOptions o;
        ReadRtOptions(f.project + "project.ndeprj", o);
        MainFrame frame(o);
        Pictures pics;
        RuntimeCore core({e.res, e.ui, frame, e.clock, e.stores, e.db, pics, e.power, {}, {}}, f, o);
        if (!core.LoadProject()) state.SkipWithError("load failed");
        frame.show();
        core.OpenStartPictures();
        QApplication::processEvents();
        core.Close();
    }
}
BENCHMARK(BM_StartToFrameShown)->Unit(benchmark::kMillisecond);

void BM_LanguageSwitch(benchmark::State& state) {
    Project p;
    CLanguageMgr mgr;
    mgr.SetProjectDir(p.Folder());
    // Language 0 is selected first, so the first timed switch to 2 is a real change. The loop then
    // alternates between 2 and 3, both present in the 0b11101 mask, so every iteration changes
    // language.
    mgr.SelectLanguage(0);
    int next = 2;
    for (auto _ : state) {
        if (mgr.SelectLanguage(next) != 0) state.SkipWithError("switch failed");
        // Text 49,999 is near the end of the 50,000 texts written for each language.
        benchmark::DoNotOptimize(mgr.GetText(49999));
        next = next == 2 ? 3 : 2;
    }
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond);

struct Window final : IPictureWindow {
    RtRect rect;
    std::vector<RtElement> elements;
    bool Shown() const override { return true; }
    RtRect WindowRect() const override { return rect; }
    const std::vector<RtElement>& Elements() const override { return elements; }
    bool HasCyclicScript() const override { return true; }
};

struct NoTimers final : ITimerHost {
    void StartTimer(int, int64_t) override {}
    void StopTimer(int) override {}
    bool TimerRunning(int) const override { return false; }
};

// 20 overlapping windows of `elements` elements each, a third taking input, half animated.
void MakeWindows(std::vector<Window>& ws, Pictures& pics, int elements) {
    ws.resize(20);
    for (int i = 0; i < 20; ++i) {
        // Windows are offset by 30 and 20 pixels in turn. The last one spans (570, 380) to (970,
        // 680), still inside 1024 by 768.
        ws[size_t(i)].rect = {i * 30, i * 20, i * 30 + 400, i * 20 + 300};
        for (int k = 0; k < elements; ++k) {
            RtElement el;
            // Elements sit on a 10 by 10 grid. For example, k = 57 gives (280, 150). From k = 100
            // on, the grid repeats, so 1000 elements put ten in each cell.
            const int x = (k % 10) * 40, y = (k / 10 % 10) * 30;
            el.rect = {x, y, x + 35, y + 25};
            // Every k divisible by 3 takes input: 34 of 100 elements, or 334 of 1000.
            el.input = k % 3 == 0;
            el.animated = k % 2 == 0;
            el.vars = {100 + k, 200 + i};
            ws[size_t(i)].elements.push_back(el);
        }
        // The pointers are taken after resize(20), and ws is never resized again, so they stay
        // valid.
        pics.windows.push_back(&ws[size_t(i)]);
    }
}

// A core over those windows, without a project.
struct WindowsRig {
    Env e;
    std::vector<Window> ws;
    Pictures pics;
    NoTimers timers;
    RtFolders f;
    RtOptions o;
    std::unique_ptr<RuntimeCore> core;
    WindowsRig(int elements, int timeBase) {
        MakeWindows(ws, pics, elements);
        o.TimeBase = timeBase;
        f.project = "/nonexistent/";
        // The timer host that does nothing fills the slot that BM_StartToFrameShown gives to the
        // frame.
        core = std::make_unique<RuntimeCore>(
            RuntimeEnv{e.res, e.ui, timers, e.clock, e.stores, e.db, pics, e.power, {}, {}}, f, o);
    }
};

void BM_ShellTickWith20Windows(benchmark::State& state) {
    WindowsRig r(100, 100);
    // The result of LoadProject is not checked, because the folder does not exist.
    r.core->LoadProject();
    for (auto _ : state) {
        // Registrations are rebuilt against the 1024 by 768 screen before every tick.
        r.core->RebuildRegistrations({0, 0, 1024, 768});
        r.core->Tick();
    }
    state.counters["inputs"] = double(r.core->Regs().inputs.size());
}
BENCHMARK(BM_ShellTickWith20Windows)->Unit(benchmark::kMicrosecond);

// The registrations rebuilt over 20 picture windows of 1,000 elements (goal < 20 ms).
void BM_RegistrationRebuild20x1000(benchmark::State& state) {
    WindowsRig r(1000, 500);
    // No project is loaded here; only the rebuild is timed.
    for (auto _ : state) r.core->RebuildRegistrations({0, 0, 1024, 768});
    state.counters["inputs"] = double(r.core->Regs().inputs.size());
}
BENCHMARK(BM_RegistrationRebuild20x1000)->Unit(benchmark::kMillisecond);

void BM_InfoLogDatagrams(benchmark::State& state) {
    nd::infolog::InfoLogReceiver rx;
    std::string error;
    // Port 0 is passed, and the client is then given rx.Port(), so it sends to whatever port the
    // receiver actually holds.
    if (!rx.Start("127.0.0.1", 0, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CInfoLogClient c;
    c.Open("", 3, rx.Port());
    const UString text = u"PLC1:read fail,commu error. 设备通讯失败";
    std::vector<nd::infolog::TExtInfoLogPkg> drained;
    for (auto _ : state) {
        if (!c.Send(text, u"Nordalune", 4)) state.SkipWithError("send failed");
        // The received packets are drained once every 1024 sends, whenever the low ten bits of the
        // sequence are zero.
        if ((c.Sequence() & 1023) == 0) rx.Swap(drained);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_InfoLogDatagrams);

}  // namespace
