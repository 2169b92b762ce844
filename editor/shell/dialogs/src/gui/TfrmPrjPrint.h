// The project print dialog: chosen pictures, then the dictionary, IO variable and alarm
// tables as shown, on the printer the user picks.
#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <QPrinter>

#include <functional>
#include <vector>

#include "nd/dialogs/ProjectCompiler.h"
#include "nd/ui/dlgbase.h"

class CNdPicDoc;

namespace nd::dialogs {

// The three tables as their grids show them (filters in force): a title row, then rows.
enum PrintTable : int { ptDict = 0, ptIOVars = 1, ptAlarms = 2 };
class IPrintSources {
public:
    virtual ~IPrintSources() = default;
    virtual int PictureCount() { return 0; }
    virtual UString PictureName(int /*index*/) { return {}; }
    // Draws the picture on the page (its editor opened first when the picture editor prints).
    virtual bool PrintPicture(int index, QPainter& painter, const QRect& page);
    virtual CNdPicDoc* Picture(int /*index*/) { return nullptr; }
    virtual std::vector<std::vector<UString>> Table(int /*which*/) { return {}; }
    // The line printed above the table, none when empty.
    virtual UString TableTitle(int /*which*/) { return {}; }
};

// The project's pictures and its dictionary under the tree's group filter; the IO
// variable and alarm tables come with their grids.
IPrintSources& ProjectPrintSources();
// The dictionary grid's group filter, as the printed table follows it.
void SetPrintedDictFilter(const UString& group);
// A grid that prints itself as the IO variable or alarm table: its title and its rows
// (header first); an empty function takes it away.
void SetPrintedTable(int which, UString title, std::function<std::vector<std::vector<UString>>()> rows);

// What one printing run did.
enum class PrintOutcome { Printed, NothingChosen, Failed, Cancelled };
inline constexpr const char16_t* kPrintDone = u"打印完成";
inline constexpr const char16_t* kPrintNothing = u"没有选择要打印的画面或表格，未打印";
inline constexpr const char16_t* kPrintFailed = u"打印失败";
inline constexpr const char16_t* kPrintCancelled = u"打印已取消";

class TfrmPrjPrint : public ui::TfrmCommonDlgBase {
public:
    explicit TfrmPrjPrint(IPrintSources& sources, QWidget* parent = nullptr);

    int ShowPrjPrint();
    void Fill();
    // The work of "执行打印"; says which outcome it was.
    PrintOutcome Print();

    QPrinter Printer;
    QListWidget* lstPics;
    QCheckBox *chkDict, *chkIOVar, *chkAlarm;
    QPushButton *btnAll, *btnNone, *btnInvert, *btnSetup;
    int PagesPrinted = 0;

protected:
    void btnDlgOkClick() override;

private:
    bool StartPage();
    bool PrintTableOn(QPainter& p, int which);
    IPrintSources& src_;
};

}  // namespace nd::dialogs
