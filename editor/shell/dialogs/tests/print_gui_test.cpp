// Project print into a PDF file: pdfinfo counts the pages, pdftotext finds the chosen
// pictures and only the filtered group's variables, and an empty choice prints nothing
// and says so instead of "打印完成".
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>

#include "../../tests/project_fixture.h"
#include "TfrmPrjPrint.h"
#include "nd/DictMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;

namespace {

std::string Shell(const std::string& cmd) {
    std::string out;
    // If popen fails the result is an empty string; otherwise the loop reads until fread returns 0
    // and gathers the command's whole standard output.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

int PdfPages(const std::string& pdf) {
    // Reads the number after "Pages:" in pdfinfo's output, or -1 when that word is absent, for
    // example when the tool or the file is missing.
    const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Two named pictures without content, and the project's dictionary.
struct Sources : IPrintSources {
    // Two named pictures with no drawing; the tables come from the real project sources, so the
    // dictionary printed is the open project's.
    int PictureCount() override { return 2; }
    UString PictureName(int i) override { return i == 0 ? u"PicMain" : u"PicTrend"; }
    std::vector<std::vector<UString>> Table(int which) override { return ProjectPrintSources().Table(which); }
};

struct PrintFixture {
    PrintFixture() {
        s.MakeTemplateProject();
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        // Three integer variables in two groups, so filtering by group shows up in the printed
        // text.
        for (auto [name, group] : {std::pair{u"TankLevel", u"Tanks"}, {u"TankTemp", u"Tanks"}, {u"PumpSpeed", u"Pumps"}}) {
            auto v = std::make_unique<nd::DictVar>();
            v->Name = name;
            v->Type = nd::VarKind::Int;
            v->VarGrpName = group;
            nd::shell::DictMgr->Append(std::move(v));
        }
        pdf = s.Prj() + "/out.pdf";
        // Output goes to a PDF file in the scratch project folder, so the page count and the text
        // can be read back with the command-line tools.
        dlg.Printer.setOutputFormat(QPrinter::PdfFormat);
        dlg.Printer.setOutputFileName(QString::fromStdString(pdf));
        dlg.Fill();
    }
    ~PrintFixture() {
        // The dictionary filter is set through a free function, so it is reset here and does not
        // reach the next test.
        SetPrintedDictFilter(UString());
        nd::shell::CurPrj->DiscardChanges = true;
        nd::shell::CloseProjectNow();
        delete nd::shell::CurPrj;
        nd::shell::CurPrj = nullptr;
    }
    // -layout keeps the table columns together on one line, and "-" sends the text to standard
    // output.
    std::string Text() const { return Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null"); }
    prjtest::Messages msgs;
    prjtest::Scratch s;
    Sources src;
    TfrmPrjPrint dlg{src};
    std::string pdf;
};

TEST(PrjPrint, ChosenPicturesAndTheFilteredDictionaryArePrinted) {
    PrintFixture f;
    SetPrintedDictFilter(u"Tanks");
    // Only PicMain and the Tanks group remain, so the PDF is expected to have two pages, with
    // PicTrend and PumpSpeed missing from the text.
    f.dlg.lstPics->item(1)->setCheckState(Qt::Unchecked);
    f.dlg.chkIOVar->setChecked(false);
    f.dlg.chkAlarm->setChecked(false);
    f.dlg.btnDlgOk->click();
    EXPECT_EQ(f.msgs.shown, std::vector<UString>{kPrintDone});
    EXPECT_EQ(PdfPages(f.pdf), 2);
    const std::string text = f.Text();
    EXPECT_NE(text.find("PicMain"), std::string::npos) << text;
    EXPECT_EQ(text.find("PicTrend"), std::string::npos);
    EXPECT_NE(text.find("TankLevel"), std::string::npos);
    EXPECT_NE(text.find("TankTemp"), std::string::npos);
    EXPECT_EQ(text.find("PumpSpeed"), std::string::npos);
}

TEST(PrjPrint, SelectionButtonsAndAnEmptyChoice) {
    PrintFixture f;
    // Invert unchecks item 0, which shows that it starts checked.
    f.dlg.btnInvert->click();
    EXPECT_EQ(f.dlg.lstPics->item(0)->checkState(), Qt::Unchecked);
    f.dlg.btnAll->click();
    EXPECT_EQ(f.dlg.lstPics->item(1)->checkState(), Qt::Checked);
    f.dlg.btnNone->click();
    // With no picture and all three lists off there is nothing to print, so no file may be
    // written.
    for (QCheckBox* c : {f.dlg.chkDict, f.dlg.chkIOVar, f.dlg.chkAlarm}) c->setChecked(false);
    f.dlg.btnDlgOk->click();
    EXPECT_EQ(f.msgs.shown, std::vector<UString>{kPrintNothing});
    EXPECT_FALSE(std::filesystem::exists(f.pdf));
    // A printer that cannot be opened is a failure, not "打印完成".
    f.dlg.btnAll->click();
    // The folder does not exist, so the printer cannot open the file and a second message, the
    // failure text, is expected.
    f.dlg.Printer.setOutputFileName(QString::fromStdString(f.s.Prj() + "/no/such/dir/out.pdf"));
    f.dlg.btnDlgOk->click();
    ASSERT_EQ(f.msgs.shown.size(), 2u);
    EXPECT_EQ(f.msgs.shown[1], kPrintFailed);
}

TEST(PrjPrint, ALongDictionaryGoesOnOverSeveralPages) {
    PrintFixture f;
    // 120 real variables with no group; since no filter is set, all of them print and run past the
    // first page, with both the first and the last name found in the text.
    for (int i = 0; i < 120; ++i) {
        auto v = std::make_unique<nd::DictVar>();
        v->Name = nd::FromUtf8("Many" + std::to_string(i));
        v->Type = nd::VarKind::Real;
        nd::shell::DictMgr->Append(std::move(v));
    }
    f.dlg.btnNone->click();
    f.dlg.chkIOVar->setChecked(false);
    f.dlg.chkAlarm->setChecked(false);
    f.dlg.btnDlgOk->click();
    EXPECT_GT(PdfPages(f.pdf), 1);
    const std::string text = f.Text();
    EXPECT_NE(text.find("Many0"), std::string::npos);
    EXPECT_NE(text.find("Many119"), std::string::npos);
}

}  // namespace
