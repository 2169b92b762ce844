// A scratch installation and project folder, recorded messages with queued answers, and
// recording stand-ins for the project's managers.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nd/files.h"
#include "nd/report.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/messages.h"
#include "nd/ui/msgbox.h"

namespace prjtest {

namespace fs = std::filesystem;
using nd::UString;

// Every message box and report, in order; questions take the queued answers (No when none).
class Messages {
public:
    // Installs three process-wide handlers and keeps the previous ones. Message boxes and reports
    // both append to `shown`, so it holds one sequence in the order the code under test raised
    // them. Each question takes the front of `answers` in FIFO order: queueing {Cancel, Yes}
    // answers the first question Cancel and the second Yes. With the queue empty, the answer comes
    // from UnaskedAnswer(kind).
    Messages() {
        oldBox_ = nd::ui::SetMsgBoxHandler([this](int kind, const UString& text) {
            shown.push_back(text);
            // Kinds below kMsgYesNo are not questions. They get Ok without touching the queue, so
            // queued answers line up with questions only.
            if (kind < nd::ui::kMsgYesNo) return int(nd::ui::mrOk);
            if (answers.empty()) return int(nd::ui::UnaskedAnswer(kind));
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        oldSink_ = nd::SetReportSink([this](nd::ReportKind, const UString& text) { shown.push_back(text); });
        // Exit codes are recorded instead of ending the process. A test can then check whether a
        // step would have ended the editor by looking at whether `exits` is empty.
        oldEnd_ = nd::shell::SetAppTerminator([this](int code) { exits.push_back(code); });
    }
    // The handlers capture `this`, so they must be swapped back before the object dies. Otherwise
    // a later message would be written into destroyed vectors.
    ~Messages() {
        nd::ui::SetMsgBoxHandler(std::move(oldBox_));
        nd::SetReportSink(std::move(oldSink_));
        nd::shell::SetAppTerminator(std::move(oldEnd_));
    }
    std::vector<UString> shown;
    std::deque<int> answers;
    std::vector<int> exits;

private:
    nd::ui::MsgBoxHandler oldBox_;
    nd::ReportSink oldSink_;
    nd::shell::AppTerminator oldEnd_;
};

// ND_SOURCE_DIR is supplied by the build. The committed IDATA under it is the installation that
// every Scratch copies.
inline std::string SourceIdata() { return std::string(ND_SOURCE_DIR) + "/installdata/IDATA"; }

// An installation (AppDir with the committed IDATA) and an empty project folder below a
// fresh temporary folder; the editor settings file lives in the installation.
class Scratch {
public:
    // The folder name joins the process id with a counter shared by all Scratch objects.
    // Successive scratches in one test and concurrent test processes therefore get separate trees.
    Scratch() {
        root = fs::temp_directory_path() /
               ("nd_prj_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        // Clears anything left from an earlier run that happened to get the same pid and counter.
        fs::remove_all(root);
        fs::create_directories(root / "app");
        // Each test gets a private copy of the installation data, so a test may delete files from
        // it without touching the source tree.
        fs::copy(SourceIdata(), root / "app" / "IDATA", fs::copy_options::recursive);
        fs::create_directories(root / "prj");
        // The old values are kept so the destructor can restore the globals that the next test
        // sees.
        oldApp_ = nd::shell::AppDir();
        oldIni_ = nd::shell::IniFileName();
        nd::shell::SetAppDir((root / "app").string());
        nd::shell::SetIniFileName((root / "app" / "NordaluneMaker.ini").string());
    }
    ~Scratch() {
        nd::shell::SetAppDir(oldApp_);
        nd::shell::SetIniFileName(oldIni_);
        std::error_code ec;
        // The error_code overload keeps a failed delete from throwing out of the destructor.
        fs::remove_all(root, ec);
    }
    std::string App() const { return (root / "app").string(); }
    std::string Prj() const { return (root / "prj").string(); }
    std::string PrjFile() const { return (root / "prj" / "Project.ndeprj").string(); }
    // The project folder filled from the installation's templates.
    void MakeTemplateProject() const { ASSERT_TRUE(nd::shell::CopyPrjTemplates(App(), Prj())); }
    // Every file of the project folder with its bytes.
    std::map<std::string, std::vector<uint8_t>> Snapshot() const {
        // Files are keyed by name, and only the top level of the project folder is listed.
        // Comparing two snapshots therefore shows any added, removed or changed file there, but
        // not inside subfolders.
        std::map<std::string, std::vector<uint8_t>> out;
        for (const auto& e : fs::directory_iterator(root / "prj")) {
            std::vector<uint8_t> b;
            nd::ReadWholeFile(e.path().string(), b);
            out[e.path().filename().string()] = std::move(b);
        }
        return out;
    }
    fs::path root;

private:
    // Incremented once per construction and never reset, so names stay distinct for the whole
    // process.
    inline static int counter_ = 0;
    std::string oldApp_, oldIni_;
};

// A manager that only writes down what it is asked, answering as told.
class RecordingMgr : public nd::shell::IPicList {
public:
    // The log belongs to RecordingSlots and is shared by every manager it creates. Their calls
    // therefore appear in one list, in call order.
    RecordingMgr(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    // The call is logged before FatalPrjError or the result, so the log shows the Load even when
    // it fails.
    bool Load() override {
        log_.push_back("Load " + name_);
        if (fatalOnLoad) nd::shell::FatalPrjError();
        return loadResult;
    }
    bool Close(bool discard) override {
        // A discarding close is logged as, for example, "Close RecpMgr discard". The entry is
        // written before the throw, so a throwing close still appears.
        log_.push_back("Close " + name_ + (discard ? " discard" : ""));
        if (throwOnClose) throw std::runtime_error("close");
        return closeResult;
    }
    bool Save() override {
        log_.push_back("Save " + name_);
        return true;
    }
    bool IsModified() const override { return modified; }
    void LoadStore(nd::CNdObjAr&) override {}
    bool LoadPictures() override {
        log_.push_back("LoadPictures");
        return true;
    }
    bool NewPic(int tag) override {
        log_.push_back("NewPic " + std::to_string(tag));
        return false;
    }
    int Count() const override { return 0; }
    void SetRunAutoOpen(int, bool) override {}
    bool RunAutoOpen(int) const override { return false; }

    // These switches are set by RecordingSlots::setup callbacks before the project receives the
    // manager.
    bool loadResult = true;
    bool closeResult = true;
    bool throwOnClose = false;
    bool fatalOnLoad = false;
    bool modified = false;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Puts recording managers into the slots of every project built while it lives.
class RecordingSlots {
public:
    // The hook runs for each project built while this object lives. It clears `mgrs`, then for
    // each listed slot makes a manager named by PrjSlotName and applies that slot's setup callback
    // if one exists. Finally it hands ownership to the project through ReplaceSlot. The pointers
    // in `mgrs` are non-owning and refer only to the latest project's managers.
    explicit RecordingSlots(std::vector<int> slots) : slots_(std::move(slots)) {
        old_ = nd::shell::SetPrjManagerHook([this](nd::shell::TNdPrjClass& prj) {
            mgrs.clear();
            for (int s : slots_) {
                auto m = std::make_unique<RecordingMgr>(log, nd::shell::PrjSlotName(s));
                mgrs[s] = m.get();
                // Setup runs before ReplaceSlot, so the switches are in place before the project
                // can call Load. Entries added to `setup` after a project is built have no effect
                // on that project.
                if (auto it = setup.find(s); it != setup.end()) it->second(*m);
                prj.ReplaceSlot(s, std::move(m));
            }
        });
    }
    ~RecordingSlots() { nd::shell::SetPrjManagerHook(std::move(old_)); }
    std::vector<std::string> log;
    std::map<int, RecordingMgr*> mgrs;
    std::map<int, std::function<void(RecordingMgr&)>> setup;

private:
    std::vector<int> slots_;
    nd::shell::PrjManagerHook old_;
};

}  // namespace prjtest
