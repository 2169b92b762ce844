// The window under test over a schedule file in a folder of its own, with the dialogs
// answered through the hook.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "SchdEditorCore.h"
#include "TfrmSchdMain.h"
#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"

namespace nd::schdedit::test {

using nd::ui::DialogHook;

inline TDateTime D(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return EncodeDateTime(y, m, d, hh, mm, ss).value();
}

// Accepts whatever dialog it meets (a message box's OK).
inline nd::ui::DialogAction Accept() {
    return [](QDialog& d) { d.accept(); };
}
inline nd::ui::DialogAction Answer(int button) {
    return [button](QDialog& d) { d.done(button); };
}
inline nd::ui::DialogAction ChooseFile(const std::string& path) {
    return [path](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectFile(QString::fromStdString(path));
        static_cast<QDialog&>(f).accept();
    };
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
}

struct Editor {
    nd::test::TempDir dir{"schdedit"};
    std::string path = dir.File("AppSchedule.schd");
    TNdSchdMgr mgr;
    std::unique_ptr<TfrmSchdMain> w;

    // Writes a schedule file with these entries (and the script names) first.
    void WriteSchedule(const std::vector<TSchdItem>& items, const std::vector<UString>& scripts = {u"Start", u"Stop"},
                       UStringView password = {}) {
        TNdSchdMgr m;
        for (const TSchdItem& e : items) m.Items.push_back(std::make_unique<TSchdItem>(e));
        m.Scripts = scripts;
        if (!password.empty()) m.SetPassword(password);
        ASSERT_TRUE(m.SaveToFile(FromUtf8(path)));
    }
    void Open(std::vector<UString> args) {
        w = std::make_unique<TfrmSchdMain>(mgr, std::move(args));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w.get());  // offscreen windows need not become active
    }
    bool Start(std::vector<UString> args = {}) {
        if (args.empty()) args = {FromUtf8(path)};
        Open(std::move(args));
        return w->FirstActivate();
    }
    // What is on disk now, read as the runtime would.
    std::unique_ptr<TNdSchdMgr> OnDisk() const {
        auto m = std::make_unique<TNdSchdMgr>();
        EXPECT_TRUE(m->LoadFromFile(FromUtf8(path)));
        return m;
    }
};

inline TSchdItem Entry(int type, TDateTime start, UStringView script = u"Start\r\n", TDateTime end = 0) {
    TSchdItem e;
    e.Type = type;
    e.ParamX = e.ParamY = e.ParamW = 1;
    if (type == 4 || type == 6) e.ParamY = 0;
    if (type == 2) e.ParamY = 0x7F;
    e.tmStart = start;
    e.tmEnd = end;
    e.GUID = NewGuid();
    e.SetScript(script);
    return e;
}

}  // namespace nd::schdedit::test
