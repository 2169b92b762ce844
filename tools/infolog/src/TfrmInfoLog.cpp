/*
 * Builds the main window and moves received datagrams into the log view. Actions are created from
 * the `kActions` table and afterwards found by object name through `Action`, so `BuildActions`
 * must run before `BuildMenusAndBars` and before any lookup; menus and tool bars share the same
 * action objects and so the same checked state. Every 500 ms `TakeOver` swaps the listener's queue
 * into `display_`, `AddRecords` formats each record and passes it through the level filter, and
 * `AppendShown` converts the result, cuts the view at its cap and scrolls to the end. Problems and
 * dropped-datagram notices go straight to `AppendShown`, past the filter. Saving and printing
 * render the view's lines, coloured by the same tokens the view paints.
 */
#include "TfrmInfoLog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include "nd/script/log_highlighter.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::infolog {

namespace {

using nd::ui::FromQ;
using nd::ui::ToQ;
QString Q(UStringView s) { return ToQ(s); }

// One entry per action: its object name, its caption, and whether it keeps a checked state.
struct ActionDef {
    const char* name;
    const char16_t* caption;
    bool checkable;
};

// Every action that `Action` can find is created from this table; looking up a name not listed
// here finds nothing.
const ActionDef kActions[] = {
    {"actActive", u"激活", true},
    {"actSaveLog", u"保存日志", false},
    {"actPrint", u"打印", false},
    {"actExit", u"退出", false},
    {"actCopyAll", u"复制全部日志", false},
    {"actClear", u"清空日志", false},
    {"actTopMost", u"总在最上", true},
    {"actDispIP", u"显示IP地址", true},
    {"actAbout", u"关于", false},
    {"actBroadcast", u"接收广播帧", true},
    {"fltAll", u"全部调试", true},
    {"fltExDbg", u"扩展调试", true},
    {"fltDbg", u"标准调试", true},
    {"fltInfo", u"正常", true},
    {"fltWarn", u"警告信息以上", true},
    {"fltError", u"只有错误信息", true},
    {"actEtNone", u"无", true},
    {"actEt20", u"前后20条", true},
    {"actEt100", u"前后100条", true},
    {"actEt100_20", u"前100条后20条", true},
};

// The level passed to the filter, and the shorter caption shown on the filter tool bar.
struct FilterDef {
    const char* name;
    int level;
    const char16_t* barCaption;
};
// Levels 0 to 2 are created always but are visible only with `debugFilters`.
const FilterDef kFilters[] = {
    {"fltAll", 0, u"全部调试"}, {"fltExDbg", 1, u"扩展调试"}, {"fltDbg", 2, u"标准调试"},
    {"fltInfo", 3, u"正常"},    {"fltWarn", 4, u"警告"},     {"fltError", 5, u"错误"},
};

// How many lines below the minimum level are kept before a passing line and how many follow it.
struct TraceDef {
    const char* name;
    int before;
    int after;
};
const TraceDef kTraces[] = {{"actEtNone", 0, 0}, {"actEt20", 20, 20}, {"actEt100", 100, 100}, {"actEt100_20", 100, 20}};

// One line of the log as coloured HTML, by the same tokens the view's highlighter uses.
void AppendHtmlLine(QString& out, const QString& line) {
    // The text is converted only for the scanner; token offsets index the QString in the same
    // UTF-16 units. Each run is escaped, so "a<b" is written as "a&lt;b", and wrapped in a span
    // with the colour as #rrggbb.
    const UString u = FromQ(line);
    for (const nd::script::LogToken& t : nd::script::ScanLogLine(u)) {
        const QColor c = nd::script::LogAttributes()[size_t(t.kind)].foreground;
        out += QStringLiteral("<span style=\"color:%1\">").arg(c.name());
        out += line.mid(t.start, t.length).toHtmlEscaped();
        out += QStringLiteral("</span>");
    }
}

}  // namespace

// The view starts with one banner line. The filter is set to level 3 with no trace so that it
// matches the entries `BuildActions` checks, 正常 and 无. The listener is not started here; the first
// show starts it when `activateOnShow` is set.
TfrmInfoLog::TfrmInfoLog(InfoLogOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QString::fromLatin1(kInfoLogWindowClass));
    setWindowTitle(Q(kInfoLogCaption));
    ed_ = new LogView(this);
    ed_->setObjectName(QStringLiteral("ed"));
    setCentralWidget(ed_);
    ed_->SetText(QStringLiteral("Nordalune InfoLog Application"));
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    BuildActions();
    BuildMenusAndBars();
    filter_.SetMinLevel(3);  // the checked filter is the one applied
    filter_.SetTrace(0, 0);

    timer1_.setInterval(500);
    connect(&timer1_, &QTimer::timeout, this, &TfrmInfoLog::TakeOver);
    timer1_.start();
    resize(800, 500);
}

// Stops the listener before the window's members are destroyed.
TfrmInfoLog::~TfrmInfoLog() { receiver_.Stop(); }

// Searches the window's children by object name; this works because every action is created with
// the window as parent.
QAction* TfrmInfoLog::Action(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

// Action groups are exclusive by default, so exactly one filter and one trace entry are checked at
// a time. Each lambda captures its level or trace entry by value.
void TfrmInfoLog::BuildActions() {
    for (const ActionDef& d : kActions) {
        auto* a = new QAction(Q(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setCheckable(d.checkable);
    }
    filterGroup_ = new QActionGroup(this);
    for (const FilterDef& f : kFilters) {
        QAction* a = Action(f.name);
        a->setIconText(Q(f.barCaption));
        a->setData(f.level);
        a->setVisible(f.level >= 3 || options_.debugFilters);
        filterGroup_->addAction(a);
        // Only lines that arrive afterwards are filtered by the new level; lines already shown
        // stay.
        connect(a, &QAction::triggered, this, [this, level = f.level] { ChooseFilter(level); });
    }
    Action("fltInfo")->setChecked(true);
    traceGroup_ = new QActionGroup(this);
    for (const TraceDef& t : kTraces) {
        QAction* a = Action(t.name);
        traceGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { ChooseTrace(t.before, t.after); });
    }
    Action("actEtNone")->setChecked(true);
    Action("actBroadcast")->setChecked(true);
    // As an application shortcut, Ctrl+Alt+C works whichever widget has the focus.
    Action("actCopyAll")->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    Action("actCopyAll")->setShortcutContext(Qt::ApplicationShortcut);
    Action("actAbout")->setShortcut(QKeySequence(Qt::Key_F1));

    // The checked state is only the request: `SetActive` unchecks the action again when the port
    // cannot be bound.
    connect(Action("actActive"), &QAction::triggered, this, [this](bool on) { SetActive(on); });
    connect(Action("actSaveLog"), &QAction::triggered, this, &TfrmInfoLog::OnSaveLog);
    connect(Action("actPrint"), &QAction::triggered, this, &TfrmInfoLog::OnPrint);
    connect(Action("actExit"), &QAction::triggered, this, &QWidget::close);
    connect(Action("actCopyAll"), &QAction::triggered, this, &TfrmInfoLog::OnCopyAll);
    connect(Action("actClear"), &QAction::triggered, ed_, &LogView::Clear);
    connect(Action("actAbout"), &QAction::triggered, this, &TfrmInfoLog::OnAbout);
    // Changing a window flag hides a visible window, so it is shown again.
    connect(Action("actTopMost"), &QAction::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
}

// The same action objects appear in a menu and on a bar, so checking one shows as checked in both.
void TfrmInfoLog::BuildMenusAndBars() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    for (const char* n : {"actActive", "actSaveLog", "actPrint", "actExit"}) file->addAction(Action(n));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
    for (const char* n : {"actCopyAll", "actClear"}) edit->addAction(Action(n));
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图"));
    view->addAction(Action("actTopMost"));
    view->addAction(Action("actDispIP"));
    QMenu* levels = view->addMenu(QStringLiteral("过滤显示级别"));
    for (const FilterDef& f : kFilters) levels->addAction(Action(f.name));
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(Action("actAbout"));

    QToolBar* filterBar = addToolBar(QStringLiteral("过滤显示级别"));
    filterBar->setObjectName(QStringLiteral("barFilter"));
    filterBar->addWidget(new QLabel(QStringLiteral("过滤显示级别:"), filterBar));
    for (const FilterDef& f : kFilters) filterBar->addAction(Action(f.name));
    QToolBar* mainBar = addToolBar(QStringLiteral("工具"));
    mainBar->setObjectName(QStringLiteral("barMain"));
    for (const char* n : {"actActive", "actTopMost", "actCopyAll", "actClear"}) mainBar->addAction(Action(n));
    QToolBar* traceBar = addToolBar(QStringLiteral("错误追踪"));
    traceBar->setObjectName(QStringLiteral("barTrace"));
    traceBar->addWidget(new QLabel(QStringLiteral("错误追踪"), traceBar));
    for (const TraceDef& t : kTraces) traceBar->addAction(Action(t.name));
}

// Only the first show may start the listener; the show that follows a change of 总在最上 does not
// restart it.
void TfrmInfoLog::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (firstShow_ && options_.activateOnShow) SetActive(true);
    firstShow_ = false;
}

void TfrmInfoLog::closeEvent(QCloseEvent* e) {
    SetActive(false);
    QMainWindow::closeEvent(e);
}

// Stopping always succeeds. Starting reads 接收广播帧 at this moment, so a change to it takes effect at
// the next start. On success the status shows the bound port from the receiver, which differs from
// the option when the option is 0.
bool TfrmInfoLog::SetActive(bool on) {
    QAction* active = Action("actActive");
    if (!on) {
        receiver_.Stop();
        active->setChecked(false);
        status_->setText(QStringLiteral("未接收"));
        return true;
    }
    std::string error;
    if (!receiver_.Start(options_.bindAddress, options_.port, Action("actBroadcast")->isChecked(), error)) {
        active->setChecked(false);
        ShowProblem(QString::fromStdString(error));
        return false;
    }
    active->setChecked(true);
    status_->setText(QStringLiteral("接收 %1:%2").arg(QString::fromStdString(options_.bindAddress)).arg(receiver_.Port()));
    return true;
}

// The line goes to the view past the level filter, so a problem shows under any filter.
void TfrmInfoLog::ShowProblem(const QString& text) {
    status_->setText(text);
    std::vector<UString> line{u"[E]" + FromQ(text)};
    AppendShown(line);
}

QString TfrmInfoLog::StatusText() const { return status_->text(); }

// A listener that stopped with an error is reported only while 激活 is checked, and the action is
// then unchecked so the report is made once. The dropped count becomes a warning line past the
// filter. `display_` is empty here because `AddRecords` clears it, so the listener gets an empty
// vector back.
void TfrmInfoLog::TakeOver() {
    std::string why;
    if (receiver_.Running() == false && receiver_.Failed(&why) && Action("actActive")->isChecked()) {
        receiver_.Stop();
        Action("actActive")->setChecked(false);
        ShowProblem(QString::fromStdString(why));
    }
    if (const uint64_t dropped = receiver_.TakeDropped()) {
        std::vector<UString> line{u"[W]" + FromUtf8(std::to_string(dropped)) + u" datagrams dropped: the view fell behind"};
        AppendShown(line);
    }
    receiver_.Swap(display_);
    if (!display_.empty()) AddRecords(display_);
}

// The 显示IP地址 state is read once per batch. Records that do not format are left out without a line;
// one record can yield no lines or several, depending on the filter's trace.
void TfrmInfoLog::AddRecords(std::vector<TExtInfoLogPkg>& records) {
    const bool showIp = Action("actDispIP")->isChecked();
    std::vector<UString> shown;
    shown.reserve(records.size());
    for (const TExtInfoLogPkg& r : records) {
        FormattedLine f = FormatRecord(r, showIp);
        if (f.valid) filter_.Add(f.level, std::move(f.text), shown);
    }
    records.clear();
    AppendShown(shown);
}

void TfrmInfoLog::AppendShown(std::vector<UString>& lines) {
    if (lines.empty()) return;
    QStringList pending;
    auto flush = [&] {
        if (pending.isEmpty()) return;
        ed_->AppendLines(std::move(pending));
        pending = QStringList();
    };
    for (const UString& l : lines) {
        // A view of more than the cap loses its oldest lines in one cut before the next.
        if (ed_->LineCount() + pending.size() > kMaxLines) {
            flush();
            ed_->RemoveFirst(kCutLines);
        }
        pending.push_back(Q(l));
    }
    flush();
    lines.clear();
    ed_->ScrollToEnd();
}

void TfrmInfoLog::ChooseFilter(int level) { filter_.SetMinLevel(level); }

void TfrmInfoLog::ChooseTrace(int before, int after) { filter_.SetTrace(before, after); }

QString TfrmInfoLog::LogText() const { return ed_->Text(); }

// The charset declared here matches the UTF-8 encoding `SaveLog` writes; the pre element keeps the
// spacing of each line.
QString TfrmInfoLog::LogHtml() const {
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Nordalune InfoLog</title></head>\n"
        "<body><pre style=\"font-family:monospace\">\n");
    for (int i = 0; i < ed_->LineCount(); ++i) {
        AppendHtmlLine(out, ed_->Line(i));
        out += QChar(u'\n');
    }
    out += QStringLiteral("</pre></body></html>\n");
    return out;
}

// QSaveFile writes a temporary file and replaces the target only on commit, so a failed save
// leaves an existing file as it was. A short write counts as failure; the error text is reported
// only when `error` is given.
bool TfrmInfoLog::SaveLog(const QString& path, bool html, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray bytes = (html ? LogHtml() : LogText()).toUtf8();
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

// HTML is chosen unless the text filter is selected. The filter's extension is appended only when
// the chosen path contains no dot.
void TfrmInfoLog::OnSaveLog() {
    QFileDialog dlg(this, Q(u"保存日志"));
    dlg.setObjectName(QStringLiteral("dlgSave"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = {QStringLiteral("网页格式(*.HTML)"), QStringLiteral("普通文本(*.txt)")};
    dlg.setNameFilters(filters);
    dlg.selectFile(QStringLiteral("InfoLog"));
    if (nd::ui::ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const bool html = dlg.selectedNameFilter() != filters[1];
    QString path = dlg.selectedFiles().front();
    if (!path.contains(QChar(u'.'))) path += html ? QStringLiteral(".HTML") : QStringLiteral(".txt");
    QString error;
    if (!SaveLog(path, html, &error)) ShowProblem(Q(u"保存日志") + QStringLiteral(": ") + path + QStringLiteral(": ") + error);
}

// Each line is prefixed by its grey number, right-aligned in 6 characters. The document is paged
// at the page height less a two-line header. Example: a 1000-pixel page with a 40-pixel header
// gives 960-pixel slices; page 2 translates by 40 − 960 = −920 and clips to y 960..1920, so that
// slice lands below the header. Nothing is printed when the painter cannot begin on the printer.
void TfrmInfoLog::PrintTo(QPrinter& printer) {
    const QString title = Q(u"Nordalune信息记录器日志");
    printer.setDocName(title);
    QString html = QStringLiteral("<pre style=\"font-family:monospace\">");
    for (int i = 0; i < ed_->LineCount(); ++i) {
        html += QStringLiteral("<span style=\"color:#808080\">%1 </span>").arg(i + 1, 6);
        AppendHtmlLine(html, ed_->Line(i));
        html += QChar(u'\n');
    }
    html += QStringLiteral("</pre>");

    QPainter p;
    if (!p.begin(&printer)) return;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFontMetricsF fm(p.font());
    const qreal headerHeight = fm.height() * 2;
    QTextDocument doc;
    doc.setDefaultFont(p.font());
    doc.setHtml(html);
    doc.setPageSize(QSizeF(page.width(), page.height() - headerHeight));
    const QString header = title + QStringLiteral("  ") + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) printer.newPage();
        p.save();
        p.drawText(QRectF(0, 0, page.width(), fm.height()), Qt::AlignRight | Qt::AlignVCenter, header);
        p.translate(0, headerHeight - i * doc.pageSize().height());
        const QRectF clip(0, i * doc.pageSize().height(), page.width(), doc.pageSize().height());
        doc.drawContents(&p, clip);
        p.restore();
    }
    p.end();
}

void TfrmInfoLog::OnPrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (nd::ui::ExecModal(dlg) != QDialog::Accepted) return;
    PrintTo(printer);
}

// The whole text is selected only for the copy; afterwards the view has no selection, and any
// earlier selection is lost.
void TfrmInfoLog::OnCopyAll() {
    ed_->SelectAll();
    ed_->CopySelection();
    ed_->ClearSelection();
}

void TfrmInfoLog::OnAbout() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgAbout"));
    dlg.setWindowTitle(Q(u"关于Nordalune消息记录器"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(Q(u"Nordalune 消息记录器 版本3.5"), &dlg));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    nd::ui::ExecModal(dlg);
}

}  // namespace nd::infolog
