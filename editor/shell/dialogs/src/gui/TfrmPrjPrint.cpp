/*
 * Prints a project's chosen pictures and tables through the dialog's QPrinter. One static
 * ProjectSources, reached through ProjectPrintSources, supplies the content: pictures come from
 * the picture manager, the dictionary table is built from the dictionary manager under a group
 * filter, and the IO variable and alarm tables come from row functions that grids register with
 * SetPrintedTable. Fill lists every picture and ticks every table. Print then handles the checked
 * pictures first and the checked tables after them, and each picture and each table starts its own
 * page through StartPage. The outcome of the run decides which message the OK button shows.
 */
#include "TfrmPrjPrint.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "nd/CNdPicDoc.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "PicPrint.h"
#include "nd/draw/qt_draw.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

using ui::ToQ;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

class ProjectSources : public IPrintSources {
public:
    // With no picture manager the list is empty and every lookup gives null, so the dialog lists
    // nothing.
    int PictureCount() override { return shell::PicUIMgr ? shell::PicUIMgr->Count() : 0; }
    CNdPicDoc* Picture(int i) override { return shell::PicUIMgr ? shell::PicUIMgr->Picture(i) : nullptr; }
    UString PictureName(int i) override {
        CNdPicDoc* d = Picture(i);
        return d ? UString(d->GetName()) : UString();
    }
    // Only the IO variable and alarm slots use a registered row function. Without one they fall
    // through to the second test and return an empty table, which PrintTableOn skips without
    // taking a page.
    std::vector<std::vector<UString>> Table(int which) override {
        std::vector<std::vector<UString>> t;
        if (which != ptDict && which >= 0 && which < 3 && Grids[which].rows) return Grids[which].rows();
        if (which != ptDict || !shell::DictMgr) return t;
        // This header fixes the printed column count at four, because PrintTableOn sizes its
        // columns from the first row.
        t.push_back({u"变量名", u"类型", u"变量组", u"注释"});
        for (int i = 0; i < shell::DictMgr->GetCount(); ++i) {
            const DictVar* v = shell::DictMgr->GetItem(i);
            // An empty filter takes every variable; otherwise a variable's group name must match
            // the filter exactly.
            if (!DictFilter.empty() && v->VarGrpName != DictFilter) continue;
            t.push_back({v->Name, GetVarTypeName(int(v->Type)), v->VarGrpName, v->Comment});
        }
        return t;
    }
    UString TableTitle(int which) override { return which >= 0 && which < 3 ? Grids[which].title : UString(); }
    // The picture editor prints the project's pictures; its page stays open afterwards.
    bool PrintPicture(int i, QPainter& painter, const QRect& page) override {
        // A missing picture-editor manager or a missing item at this index falls back to the base
        // drawing from the picture document.
        picedit::TPicUIMgr* pics = picedit::CurPicUIMgr();
        picedit::TPicUI* pic = pics ? pics->GetItem(i) : nullptr;
        if (!pic) return IPrintSources::PrintPicture(i, painter, page);
        picedit::DrawPrintedPicture(*pic, painter, page);
        return true;
    }
    UString DictFilter;
    // One slot per PrintTable value; SetPrintedTable keeps the title empty whenever the row
    // function is empty.
    struct Grid {
        UString title;
        std::function<std::vector<std::vector<UString>>()> rows;
    } Grids[3];
};

}  // namespace

// Prints the name on the first line, then scales the picture uniformly to fit below two text
// lines. Example: a 1000×700 page with 20-pixel lines gives top 40; an 800×600 picture gets scale
// min(1.25, 660/600) = 1.1.
bool IPrintSources::PrintPicture(int index, QPainter& painter, const QRect& page) {
    CNdPicDoc* d = Picture(index);
    painter.drawText(page.topLeft() + QPoint(0, painter.fontMetrics().ascent()), ToQ(PictureName(index)));
    // A missing document still counts as printed, with only its name on the page.
    if (!d) return true;
    // Sizes are clamped to 1 so that an empty page size cannot divide by zero.
    const int w = std::max(1, d->Page.Width()), h = std::max(1, d->Page.Height());
    const int top = painter.fontMetrics().height() * 2;
    const double scale = std::min(double(page.width()) / w, double(page.height() - top) / h);
    // Save and restore keep this translation and scale from reaching the pages that follow.
    painter.save();
    painter.translate(page.left(), page.top() + top);
    painter.scale(scale, scale);
    d->GetPicture().Draw(*draw::OpenDC(painter, nullptr));
    painter.restore();
    return true;
}

namespace {
// The instance is made on first use and shared, so filters and grids registered earlier reach
// every later print run.
ProjectSources& Sources() {
    static ProjectSources s;
    return s;
}
}  // namespace

IPrintSources& ProjectPrintSources() { return Sources(); }
void SetPrintedDictFilter(const UString& group) { Sources().DictFilter = group; }
void SetPrintedTable(int which, UString title, std::function<std::vector<std::vector<UString>>()> rows) {
    // Indexes outside the three tables are ignored.
    if (which < 0 || which >= 3) return;
    Sources().Grids[which] = {rows ? std::move(title) : UString(), std::move(rows)};
}

TfrmPrjPrint::TfrmPrjPrint(IPrintSources& sources, QWidget* parent) : TfrmCommonDlgBase(parent), src_(sources) {
    setObjectName(QStringLiteral("TfrmPrjPrint"));
    setWindowTitle(Q(u"Nordalune工程打印"));
    resize(460, 380);
    btnDlgOk->setText(Q(u"执行打印"));
    btnDlgCancel->setText(Q(u"关闭"));
    lstPics = new QListWidget(this);
    lstPics->setObjectName(QStringLiteral("lstPics"));
    btnAll = new QPushButton(Q(u"全选"), this);
    btnNone = new QPushButton(Q(u"全不选"), this);
    btnInvert = new QPushButton(Q(u"反选"), this);
    btnSetup = new QPushButton(Q(u"设置打印机"), this);
    chkDict = new QCheckBox(Q(u"数据词典"), this);
    chkIOVar = new QCheckBox(Q(u"IO变量"), this);
    chkAlarm = new QCheckBox(Q(u"报警列表"), this);
    // how 0 clears every tick, 1 ticks every item and 2 inverts each item.
    auto setAll = [this](int how) {
        for (int i = 0; i < lstPics->count(); ++i) {
            QListWidgetItem* it = lstPics->item(i);
            const bool on = how == 1 || (how == 2 && it->checkState() != Qt::Checked);
            it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(btnAll, &QPushButton::clicked, this, [setAll] { setAll(1); });
    connect(btnNone, &QPushButton::clicked, this, [setAll] { setAll(0); });
    connect(btnInvert, &QPushButton::clicked, this, [setAll] { setAll(2); });
    connect(btnSetup, &QPushButton::clicked, this, [this] {
        // The setup dialog edits Printer itself, so the user's choice carries into Print.
        QPageSetupDialog d(&Printer, this);
        d.exec();
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(Q(u"打印画面"), this));
    lay->addWidget(lstPics, 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btnAll, btnNone, btnInvert}) row->addWidget(b);
    lay->addLayout(row);
    lay->addWidget(new QLabel(Q(u"打印表格"), this));
    for (QCheckBox* c : {chkDict, chkIOVar, chkAlarm}) lay->addWidget(c);
    lay->addWidget(btnSetup);
    lay->addSpacing(40);
    // These points are measured from the 460×380 size set by resize above, so the two must change
    // together.
    PlaceButtons(QPoint(460 - 180, 380 - 34), QPoint(460 - 90, 380 - 34));
}

// The list is rebuilt on every show with everything ticked. Landscape is set again each time,
// replacing any orientation chosen in an earlier session.
void TfrmPrjPrint::Fill() {
    lstPics->clear();
    for (int i = 0; i < src_.PictureCount(); ++i) {
        auto* it = new QListWidgetItem(ToQ(src_.PictureName(i)), lstPics);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
    for (QCheckBox* c : {chkDict, chkIOVar, chkAlarm}) c->setChecked(true);
    Printer.setPageOrientation(QPageLayout::Landscape);
}

int TfrmPrjPrint::ShowPrjPrint() {
    Fill();
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    return ShowModal();
}

// The first page opens with QPainter::begin, so only later pages call newPage. A failed newPage
// ends the run.
bool TfrmPrjPrint::StartPage() {
    if (PagesPrinted > 0 && !Printer.newPage()) return false;
    ++PagesPrinted;
    return true;
}

// Columns share the width evenly. For example, a 1000-wide viewport with four header cells gives
// 250 per column and 246-wide text boxes. Cells past the header's count are dropped, and the title
// appears only on the table's first page.
bool TfrmPrjPrint::PrintTableOn(QPainter& p, int which) {
    const auto rows = src_.Table(which);
    if (rows.empty()) return true;
    const QRect page = p.viewport();
    const int lineH = p.fontMetrics().height() + 4;
    const int cols = std::max(1, int(rows[0].size()));
    const int colW = page.width() / cols;
    // Each table starts on a page of its own.
    if (!StartPage()) return false;
    int y = 0;
    if (const UString title = src_.TableTitle(which); !title.empty()) {
        p.drawText(QRect(0, 0, page.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, ToQ(title));
        y += lineH;
    }
    for (const auto& row : rows) {
        // When a row would cross the bottom edge, the next page begins and y returns to the top.
        if (y + lineH > page.height()) {
            if (!StartPage()) return false;
            y = 0;
        }
        for (int c = 0; c < int(row.size()) && c < cols; ++c)
            p.drawText(QRect(c * colW, y, colW - 4, lineH), Qt::AlignLeft | Qt::AlignVCenter, ToQ(row[size_t(c)]));
        y += lineH;
    }
    return true;
}

PrintOutcome TfrmPrjPrint::Print() {
    PagesPrinted = 0;
    std::vector<int> pics;
    for (int i = 0; i < lstPics->count(); ++i)
        if (lstPics->item(i)->checkState() == Qt::Checked) pics.push_back(i);
    const bool tables[3] = {chkDict->isChecked(), chkIOVar->isChecked(), chkAlarm->isChecked()};
    // The check comes before begin, so a run with nothing chosen opens no print job.
    if (pics.empty() && !tables[0] && !tables[1] && !tables[2]) return PrintOutcome::NothingChosen;
    setEnabled(false);
    QPainter p;
    bool ok = p.begin(&Printer);
    // ok stops the chain at the first failure, so nothing is drawn after a failed page or a failed
    // picture.
    for (size_t k = 0; ok && k < pics.size(); ++k) ok = StartPage() && src_.PrintPicture(pics[k], p, p.viewport());
    for (int t = 0; ok && t < 3; ++t)
        if (tables[t]) ok = PrintTableOn(p, t);
    // The abort state is read before end, and it takes precedence over a failure.
    const bool aborted = Printer.printerState() == QPrinter::Aborted;
    // end runs only when begin succeeded, and a failed end turns the run into a failure.
    if (p.isActive() && !p.end()) ok = false;
    setEnabled(true);
    if (aborted) return PrintOutcome::Cancelled;
    return ok ? PrintOutcome::Printed : PrintOutcome::Failed;
}

void TfrmPrjPrint::btnDlgOkClick() {
    switch (Print()) {
        case PrintOutcome::Printed: ui::ShowInfo(kPrintDone); break;
        case PrintOutcome::NothingChosen: ui::ShowWarning(kPrintNothing); break;
        case PrintOutcome::Failed: ui::ShowError(kPrintFailed); break;
        case PrintOutcome::Cancelled: ui::ShowWarning(kPrintCancelled); break;
    }
}

}  // namespace nd::dialogs
