// A project folder with a picture list and no windows: pages are recorded, questions are
// answered as told, messages are kept.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "nd/CNdEllipse.h"
#include "nd/CNdRndRect.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/picedit/PicUI.h"
#include "nd/report.h"
#include "nd/ui/msgbox.h"

namespace pictest {

namespace fs = std::filesystem;
using nd::UString;

class FakePage : public nd::picedit::IPicPage {
public:
    // The page appends its captions to a list the host owns, so that list has to outlive the page.
    explicit FakePage(std::vector<UString>& captions) : captions_(captions) {}
    void SetCaption(const UString& t) override { captions_.push_back(t); }
    void Activate() override {}
    void LayoutPage() override {}
    // Counts repaints so a test can see whether the page was redrawn.
    void Repaint() override { ++repaints; }
    int repaints = 0;

private:
    std::vector<UString>& captions_;
};

class FakeHost : public nd::picedit::IPicEditorHost {
public:
    // Every page created is counted and writes into the host's one shared caption list.
    std::unique_ptr<nd::picedit::IPicPage> CreatePage(nd::picedit::TPicUI&) override {
        ++pages;
        return std::make_unique<FakePage>(captions);
    }
    nd::picedit::TPicUI* ActivePicture() override { return active; }
    // An empty newName declines the question; otherwise the picture gets that name and a 640 by
    // 480 page.
    bool AskNewPicture(bool, UString& name, nd::NdRect& page) override {
        if (newName.empty()) return false;
        name = newName;
        page = nd::NdRect{0, 0, 640, 480};
        return true;
    }
    nd::picedit::TPicUI* active = nullptr;
    UString newName;
    int pages = 0;
    std::vector<UString> captions;
};

struct PicFolder {
    PicFolder() {
        // The graphic classes are registered before any picture file is read or written.
        RegisterGraphicClasses();
        // The process id plus a per-process counter gives each fixture its own folder, and any
        // leftover folder of that name is removed first.
        dir = fs::temp_directory_path() / ("nd_pic_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Every message is recorded. Kinds below kMsgYesNo are answered with OK; a question takes
        // the next queued answer, or UnaskedAnswer once the queue is empty.
        oldBox = nd::ui::SetMsgBoxHandler([this](int kind, const UString& text) {
            shown.push_back(text);
            if (kind < nd::ui::kMsgYesNo) return int(nd::ui::mrOk);
            if (answers.empty()) return nd::ui::UnaskedAnswer(kind);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        oldSink = nd::SetReportSink([this](nd::ReportKind, const UString& text) { shown.push_back(text); });
        oldHost = nd::picedit::SetPicHost(&host);
        // The manager is created last, once the folder, the handlers and the host are in place.
        mgr = std::make_unique<nd::picedit::TPicUIMgr>(dir.string());
    }
    ~PicFolder() {
        // The manager is released first, before the host and handlers it was created under are put
        // back, and the folder is removed last; the error_code keeps remove_all from throwing.
        mgr.reset();
        nd::picedit::SetPicHost(oldHost);
        nd::ui::SetMsgBoxHandler(std::move(oldBox));
        nd::SetReportSink(std::move(oldSink));
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string File(const UString& name) const { return (dir / (nd::ToUtf8(name) + ".ndpic")).string(); }
    // A picture file with ellipses at the given corners, named as given (empty: unnamed).
    void WritePicture(const std::string& path, const std::vector<std::pair<nd::NdRect, UString>>& els, bool bin = true) {
        CNdPicDoc doc;
        doc.SetInfo(u"x", u"", nd::NdRect{0, 0, 400, 300});
        for (const auto& [r, name] : els) {
            auto* e = new CNdEllipse();
            e->SetRect(r.left, r.top, r.right, r.bottom);
            if (!name.empty()) e->SetName(name);
            doc.Picture.AppendObject(e);
        }
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), bin ? nd::ObjArBin : nd::ObjArXml);
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        ASSERT_TRUE(ar->Close());
    }
    // Lists the pictures as the project file would, then loads them.
    void List(const std::vector<UString>& names) {
        // Adds the entries to the list without loading them; LoadPictures has to be called
        // afterwards.
        for (const UString& n : names) mgr->Add(std::make_unique<nd::picedit::TPicUI>(*mgr, n));
    }
    // One empty picture of that name, listed and loaded.
    nd::picedit::TPicUI& OnePicture(const UString& name) {
        WritePicture(File(name), {});
        List({name});
        mgr->LoadPictures();
        return *mgr->GetItem(0);
    }
    bool Shown(const UString& part) const {
        // Matches a substring of any recorded message or report.
        for (const UString& s : shown)
            if (s.find(part) != UString::npos) return true;
        return false;
    }
    fs::path dir;
    FakeHost host;
    std::vector<UString> shown;
    std::deque<int> answers;
    std::unique_ptr<nd::picedit::TPicUIMgr> mgr;
    nd::ui::MsgBoxHandler oldBox;
    nd::ReportSink oldSink;
    nd::picedit::IPicEditorHost* oldHost = nullptr;
    // Gives each fixture in the process its own folder name.
    inline static int counter = 0;
};

}  // namespace pictest
