/*
 * Implements the modal script editor: a plain-text editor with a syntax highlighter, and a side
 * pane of dictionary variables, special functions and keywords that insert text at the cursor. It
 * also offers a property completer, file import and export, and a syntax check that marks the
 * failing line. Execute loads the text, and showEvent fills the highlighter's word lists from the
 * shared FormsContext before colouring. The editor holds text with LF line ends, and Text gives it
 * back with CR LF. The form is a single instance, and RefreshSpecialFunctions rebuilds the
 * function tree of an existing one.
 */
#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include "nd/DictMgr.h"
#include "nd/VarKind.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/script/gui/one_form.h"
#include "nd/script/gui/script_forms.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::script {

using ui::FromQ;
using ui::ToQ;

namespace {

// Line limit checked by btnDlgOkClick against the document's block count.
constexpr int kMaxLines = 2000;
constexpr const char16_t* kHighlighterSection = u"ScrEditHighlighter";
const char16_t* const kOperators[] = {u"+",  u"-", u"*", u"/", u"=", u"&&", u"||", u"!",  u"&", u"|",
                                      u"~",  u"^", u"%", u">", u"<", u">=", u"<=", u"==", u"!="};
const char16_t* const kKeyNodes[] = {u"bool", u"long", u"float", u"string", u"if", u"else",
                                     u"while", u"{}",  u"()",    u"[]"};
// Marks the operators' parent node so that double-clicking it inserts nothing. Other nodes carry
// no user data, which reads as 0 with toInt.
constexpr int kOperatorNodeData = -1;

// Checks each sequence by its lead byte. n is the number of continuation bytes (0 to 3), and 9
// marks a lead byte that fits no pattern. For example, E4 B8 AD gives n = 2, and both following
// bytes must match 10xxxxxx.
bool ValidUtf8(const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < b.size()) {
        const uint8_t c = b[i];
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // For a multibyte lead, the n following bytes must fit in the buffer. For example, a lone
        // C3 at index 0 of a 1-byte buffer gives 0+1 >= 1 and fails. For ASCII the bound is
        // size+1, which i never reaches.
        if (n == 9 || i + n >= b.size() + (n ? 0 : 1)) return false;
        for (size_t k = 1; k <= n; ++k)
            if (i + k >= b.size() || (b[i + k] >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// Runs the change at the start of every line the selection touches, as one undo step.
template <class Change>
void ForSelectedLines(QPlainTextEdit* edit, Change change) {
    QTextCursor c = edit->textCursor();
    // With no selection, start and end fall in the cursor's block, so only that line is changed.
    QTextBlock b = edit->document()->findBlock(c.selectionStart());
    const QTextBlock end = edit->document()->findBlock(c.selectionEnd());
    c.beginEditBlock();
    for (;; b = b.next()) {
        QTextCursor at(b);
        change(at);
        // The comparison comes after the change so the last block is included.
        if (b == end) break;
    }
    c.endEditBlock();
}

}  // namespace

// One context shared by all script forms, created on first use; the code here checks its members
// before use.
ScriptFormsContext& FormsContext() {
    static ScriptFormsContext ctx;
    return ctx;
}

UString DecodeScriptFile(const std::vector<uint8_t>& bytes) {
    // A UTF-16LE or UTF-8 byte-order mark sends the bytes to DecodeText. Without one, valid UTF-8
    // is read as UTF-8 and anything else as ANSI text; empty input passes the UTF-8 check and
    // gives an empty string.
    const bool bom = (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                     (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF);
    if (bom) return DecodeText(bytes);
    if (ValidUtf8(bytes)) return FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return AnsiToU(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TfrmScrEdit::TfrmScrEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmScrEdit"));
    setWindowTitle(ToQ(u"脚本编辑器"));
    setFixedSize(960, 640);
    btnDlgOk->setText(ToQ(u"确认"));
    btnDlgCancel->setText(ToQ(u"取消"));
    PlaceButtons(QPoint(790, 604), QPoint(874, 604));
    cxButton3 = new QPushButton(ToQ(u"清除"), this);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton3->setGeometry(706, 604, 75, 25);

    auto* area = new QWidget(this);
    area->setGeometry(0, 0, 960, 596);
    auto* box = new QVBoxLayout(area);
    auto* bar = new QToolBar(area);
    box->addWidget(bar);
    auto* row = new QHBoxLayout;
    box->addLayout(row, 1);

    pages = new QTabWidget(area);
    pages->setFixedWidth(300);
    fraDict = new grids::TfraDictSimple(pages);
    fraDict->setObjectName(QStringLiteral("fraDict"));
    sgDict = fraDict->grid;
    sgDict->setObjectName(QStringLiteral("sgDict"));
    TreeView1 = new QTreeWidget(pages);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    treeKey = new QTreeWidget(pages);
    treeKey->setObjectName(QStringLiteral("treeKey"));
    treeKey->setHeaderHidden(true);
    QFont keyFont(QStringLiteral("Fixedsys"));
    treeKey->setFont(keyFont);
    for (const char16_t* k : kKeyNodes) {
        auto* n = new QTreeWidgetItem(treeKey, {ToQ(k)});
        n->setForeground(0, QColor(0, 0, 255));
    }
    auto* ops = new QTreeWidgetItem(treeKey, {ToQ(u"运算符")});
    ops->setData(0, Qt::UserRole, kOperatorNodeData);
    for (const char16_t* o : kOperators) new QTreeWidgetItem(ops, {ToQ(o)});
    pages->addTab(fraDict, ToQ(u"变量"));
    pages->addTab(TreeView1, ToQ(u"特殊功能"));
    pages->addTab(treeKey, ToQ(u"关键字"));
    row->addWidget(pages);

    SynEdit1 = new QPlainTextEdit(area);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops are four spaces wide in the editor's current font.
    SynEdit1->setTabStopDistance(4 * SynEdit1->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    SynEdit1->installEventFilter(this);
    row->addWidget(SynEdit1, 1);

    // Attached to the document now; Execute detaches it and showEvent reattaches it once the word
    // lists are filled.
    myNdLangSyn = new TSynCustomLangSyn(SynEdit1->document());
    myNdLangSyn->UseScriptEditorStyle();
    // List 1 holds the keywords and list 3 the property keys. Lists 2, 4 and 5 are filled later
    // from the context and the script's declarations.
    myNdLangSyn->Rules().SetList(1, {u"bool", u"else", u"float", u"if", u"long", u"string", u"while"});
    std::vector<UString> props;
    for (int id = 1; id <= 33; ++id)
        if (const nd::TVarPropInfo* p = nd::GetVarPropInfo(id)) props.emplace_back(p->key);
    myNdLangSyn->Rules().SetList(3, std::move(props));

    tmUpdateLocal = new QTimer(this);
    // Single-shot and restarted on every key press in eventFilter, so local names are re-read one
    // second after typing stops.
    tmUpdateLocal->setInterval(1000);
    tmUpdateLocal->setSingleShot(true);
    connect(tmUpdateLocal, &QTimer::timeout, this, [this] { RefreshLocalNames(); });

    completions_ = new QStringListModel(this);
    scpDemo = new QCompleter(completions_, this);
    scpDemo->setWidget(SynEdit1);
    scpDemo->setCompletionMode(QCompleter::PopupCompletion);
    scpDemo->popup()->setWindowTitle(ToQ(u"请选择变量属性"));
    connect(scpDemo, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& s) {
        QTextCursor c = SynEdit1->textCursor();
        // Inserts only the part after the completion prefix. ShowCompletion sets an empty prefix,
        // so the whole property name goes in after the dot.
        c.insertText(s.mid(scpDemo->completionPrefix().size()));
        SynEdit1->setTextCursor(c);
    });

    struct ActionDef {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        QKeySequence key;
        std::function<void()> run;
    };
    const ActionDef defs[] = {
        {"actCopy", u"复制", u"复制", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { SynEdit1->copy(); }},
        {"actCut", u"剪切", u"剪切", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { SynEdit1->cut(); }},
        {"actPaste", u"粘贴", u"粘贴", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { SynEdit1->paste(); }},
        {"actUndo", u"撤销", u"撤销上次操作", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { SynEdit1->undo(); }},
        {"actRedo", u"重作", u"重作上次撤销的操作", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { SynEdit1->redo(); }},
        {"actIndent", u"缩进", u"对选中部分右移一个TAB", QKeySequence(Qt::CTRL | Qt::Key_I),
         [this] { ForSelectedLines(SynEdit1, [](QTextCursor& at) { at.insertText(QStringLiteral("\t")); }); }},
        {"actUnindent", u"反缩进", u"对选中部分左移一个TAB", QKeySequence(Qt::CTRL | Qt::Key_U),
         [this] {
             ForSelectedLines(SynEdit1, [](QTextCursor& at) {
                 if (at.block().text().startsWith(QLatin1Char('\t'))) at.deleteChar();
             });
         }},
        {"actFind", u"查找", u"", QKeySequence(Qt::CTRL | Qt::Key_F), [] {}},
        {"actImport", u"导入文本", u"打开并导入一个外部文件", QKeySequence(),
         [this] {
             QFileDialog d(this, ToQ(u"导入脚本文件"), QString(), ToQ(u"脚本文件(*.spt)"));
             d.setAcceptMode(QFileDialog::AcceptOpen);
             d.setFileMode(QFileDialog::ExistingFile);
             if (ui::ExecModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty())
                 if (!ImportFile(d.selectedFiles().front())) ui::ShowError(u"文件错误:[" + FromQ(d.selectedFiles().front()) + u"]");
         }},
        {"actExport", u"导出文本", u"把编辑区的内容保存为磁盘文件", QKeySequence(),
         [this] {
             QFileDialog d(this, ToQ(u"导出脚本文件"), QStringLiteral("MyScript.spt"), ToQ(u"脚本文件(*.spt)"));
             d.setAcceptMode(QFileDialog::AcceptSave);
             d.setDefaultSuffix(QStringLiteral("spt"));
             if (ui::ExecModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty())
                 if (!ExportFile(d.selectedFiles().front())) ui::ShowError(u"文件错误:[" + FromQ(d.selectedFiles().front()) + u"]");
         }},
        {"actCheck", u"语法检查", u"语法检查", QKeySequence(), [this] { SyntaxCheck(); }},
    };
    auto* menu = new QMenu(this);
    for (const ActionDef& d : defs) {
        auto* a = new QAction(ToQ(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setToolTip(ToQ(d.hint));
        a->setShortcut(d.key);
        // Shortcuts fire only while focus is inside this form.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, d.run);
        addAction(a);
        if (std::string_view(d.name) != "actFind") {
            bar->addAction(a);
            menu->addAction(a);
        }
        // Keeps each action reachable by its object name.
        actions[a->objectName()] = a;
    }
    SynEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEdit1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(SynEdit1->mapToGlobal(p)); });

    connect(cxButton3, &QPushButton::clicked, this, [this] { SynEdit1->clear(); });
    connect(sgDict, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        // Inserts a variable only if the dictionary manager still finds its name.
        const DictVar* v = fraDict->GetRowItem(at.row());
        TDictMgr* dict = FormsContext().DictMgr;
        if (v && dict && dict->FindItem(v->Name)) InsertText(ToQ(v->Name));
    });
    connect(treeKey, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n, int) { InsertKeyword(n); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* n, int) { InsertSpecialFunction(n, false); });
    // Lets eventFilter catch Ctrl+click on the special-function tree before the tree handles it.
    TreeView1->viewport()->installEventFilter(this);

    if (CompileSettings* ini = FormsContext().Settings) {
        myNdLangSyn->LoadFromSettings(*ini, kHighlighterSection);
        const UString w = ini->ReadString(u"ScrEditDictGrid", u"Width", u"");
        // A stored layout that fails to apply, or no stored layout, falls back to the default.
        if (!w.empty() && !ApplyGridLayout(w)) ApplyGridLayout(kScrEditDictGridDefault);
        else if (w.empty()) ApplyGridLayout(kScrEditDictGridDefault);
    } else {
        ApplyGridLayout(kScrEditDictGridDefault);
    }
}

// Returns CR LF line ends; SetText turns them back into LF before the editor gets the text.
UString TfrmScrEdit::Text() const { return ToCrLf(FromQ(SynEdit1->toPlainText())); }

void TfrmScrEdit::SetText(UStringView text) { SynEdit1->setPlainText(ToQ(ToLf(text))); }

void TfrmScrEdit::InsertText(const QString& text) {
    SynEdit1->setFocus();
    QTextCursor c = SynEdit1->textCursor();
    // Inserted CR LF becomes LF so the editor's text stays in the form SetText gives it.
    c.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SynEdit1->setTextCursor(c);
}

bool TfrmScrEdit::Execute(const UString& title, UString& text) {
    const QString caption = windowTitle();
    setWindowTitle(caption + QStringLiteral(" -- ") + ToQ(title));
    myNdLangSyn->setDocument(nullptr);  // coloured once the lists are filled, when shown
    SetText(text);
    const int r = ShowModal();
    setWindowTitle(caption);
    // The page's rows point into the dictionary, which may go before the next showing.
    fraDict->Prepare(nullptr, nullptr);
    if (r != ui::mrOk) {
        // On cancel the caller's text is cleared rather than left as it was.
        text.clear();
        return false;
    }
    text = Text();
    return true;
}

// Runs on every showing, so the grid and list 4 (dictionary names for the highlighter) follow the
// current context.
void TfrmScrEdit::FillDictionary() {
    fraDict->Prepare(FormsContext().DictMgr, FormsContext().VarGroups);
    const ScriptDictionary* dict = FormsContext().Dict;
    std::vector<UString> names;
    if (dict) {
        const int n = dict->Count();
        names.reserve(size_t(n));
        for (int i = 0; i < n; ++i) names.push_back(dict->NameAt(i));
    }
    myNdLangSyn->Rules().SetList(4, std::move(names));
}

void TfrmScrEdit::FillSpecialFunctions() {
    TreeView1->clear();
    TSpecFunMgr* mgr = FormsContext().SpecFuns;
    if (!mgr) return;
    for (const SpecFunTreeNode& cat : mgr->FillTree()) {
        auto* c = new QTreeWidgetItem(TreeView1, {ToQ(cat.Text)});
        for (const SpecFunTreeNode& f : cat.Children) {
            auto* n = new QTreeWidgetItem(c, {ToQ(f.Text)});
            // Each leaf stores the raw function pointer that InsertSpecialFunction reads back;
            // RefreshSpecialFunctions rebuilds the tree after reloading the manager.
            n->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(f.Fun)));
        }
    }
    TreeView1->expandAll();
}

void TfrmScrEdit::showEvent(QShowEvent* e) {
    TfrmCommonDlgBase::showEvent(e);
    // Runtime function names are read only at the first showing, and special functions only until
    // they are filled; dictionary names are read every time.
    if (firstShow_) {
        std::vector<UString> funcs;
        if (const TRuntimeFuncMgr* f = FormsContext().Funcs)
            for (int i = 0; i < f->Count(); ++i) funcs.push_back(f->Item(i).Name);
        myNdLangSyn->Rules().SetList(5, std::move(funcs));
        firstShow_ = false;
    }
    FillDictionary();
    if (!specFunsFilled_) {
        FillSpecialFunctions();
        specFunsFilled_ = true;
    }
    errorMarked_ = false;
    errorLine_ = 0;
    SynEdit1->setExtraSelections({});
    // Passes false so only the rule list changes, because the full rehighlight follows below.
    RefreshLocalNames(false);
    // Coloured now rather than on the highlighter's own posted call, which a dialog
    // answered from a timer may close before it runs.
    myNdLangSyn->setDocument(SynEdit1->document());
    myNdLangSyn->rehighlight();
    SynEdit1->setFocus();
}

void TfrmScrEdit::RefreshLocalNames(bool repaint) {
    TExpChk& chk = FormsContext().Checker ? *FormsContext().Checker : GlobalExpChk();
    // A declaration error leaves the previous list of local names in place.
    if (chk.CheckDeclarations(Text()) != 0) return;
    std::vector<UString> names;
    for (const auto& [n, t] : chk.LocalScalars()) names.push_back(n);
    for (const auto& [n, t] : chk.LocalArrays()) names.push_back(n);
    // The timer's call repaints through the highlighter's SetList; showEvent changes only the
    // rules and rehighlights itself.
    if (repaint) myNdLangSyn->SetList(2, std::move(names));
    else myNdLangSyn->Rules().SetList(2, std::move(names));
}

void TfrmScrEdit::MarkLine(int line) {
    QTextEdit::ExtraSelection sel;
    sel.format.setBackground(QColor(255, 0, 0));
    sel.format.setProperty(QTextFormat::FullWidthSelection, true);
    // The line is 1-based, while block numbers start at 0.
    sel.cursor = QTextCursor(SynEdit1->document()->findBlockByNumber(line - 1));
    SynEdit1->setExtraSelections({sel});
    errorLine_ = line;
    errorMarked_ = true;
}

void TfrmScrEdit::UnmarkError() {
    if (!errorMarked_) return;
    SynEdit1->setExtraSelections({});
    errorMarked_ = false;
    errorLine_ = 0;
}

bool TfrmScrEdit::SyntaxCheck() {
    TExpChk& chk = FormsContext().Checker ? *FormsContext().Checker : GlobalExpChk();
    const UString text = Text();
    int32_t start = 0, end = 0;
    const int code = chk.Check(text, start, end);
    if (code == 0) {
        ui::ShowInfo(u"检查成功");
        return true;
    }
    // Positions count two units per line end (CR LF).
    int line = 1;
    int pos = end;
    QTextBlock b = SynEdit1->document()->begin();
    while (b.isValid() && b.next().isValid() && pos > b.length() - 1 + 2) {
        pos -= b.length() - 1 + 2;
        b = b.next();
        ++line;
    }
    MarkLine(line);
    ui::ShowError(CrtFormat(u"第%d行发现错误: %s", line, ExpChkErrorText(code, chk.ErrorName()).c_str()));
    SynEdit1->setFocus();
    QTextCursor c(b);
    // Clamped to the line's text length, so an offset past the line end stops at the end of the
    // line.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(pos, b.length() - 1));
    SynEdit1->setTextCursor(c);
    return false;
}

QStringList TfrmScrEdit::CompletionList() const {
    const QTextCursor c = SynEdit1->textCursor();
    // Text to the left of the cursor on this line; a trailing dot is dropped so the name before it
    // is found.
    QString line = c.block().text().left(c.positionInBlock());
    if (line.endsWith(QLatin1Char('.'))) line.chop(1);
    static const QString stops = QStringLiteral("`~!@#%^&*()-=+[]{}|;:'\",<.>/? \t");
    int i = int(line.size());
    while (i > 0 && !stops.contains(line[i - 1])) --i;
    const QString name = line.mid(i);
    // The name is the run of characters after the last stop character. If it is empty, longer than
    // 31 characters or starts with a digit, no list is offered.
    if (name.isEmpty() || name.size() > 31 || name[0].isDigit()) return {};
    const UString var = FromQ(name);
    std::vector<UString> props;
    const ScriptFormsContext& ctx = FormsContext();
    // A host callback takes precedence; otherwise each known property key is tried against the
    // dictionary, only for names it holds.
    if (ctx.ListVarProperties) {
        props = ctx.ListVarProperties(var);
    } else if (ctx.Dict && ctx.Dict->IndexOfName(var) >= 0) {
        for (int id = 1; id <= 33; ++id)
            if (const nd::TVarPropInfo* p = nd::GetVarPropInfo(id))
                if (ctx.Dict->FindVarProperty(var, p->key)) props.emplace_back(p->key);
    }
    QStringList out;
    for (const auto& p : props) out << ToQ(p);
    return out;
}

void TfrmScrEdit::ShowCompletion() {
    const QStringList list = CompletionList();
    if (list.isEmpty()) return;
    completions_->setStringList(list);
    scpDemo->setCompletionPrefix(QString());
    QRect r = SynEdit1->cursorRect();
    r.setWidth(200);
    scpDemo->complete(r);
}

bool TfrmScrEdit::ImportFile(const QString& path) {
    std::vector<uint8_t> bytes;
    // If the file cannot be read, false is returned and the editor text is left unchanged.
    if (!ReadWholeFile(FromQ(path).empty() ? std::string() : ToUtf8(FromQ(path)), bytes)) return false;
    SetText(DecodeScriptFile(bytes));
    return true;
}

bool TfrmScrEdit::ExportFile(const QString& path) {
    // Text() supplies CR LF line ends for the written file.
    const std::string bytes = EncodeUtf16LeBom(Text());
    return WriteWholeFile(ToUtf8(FromQ(path)), bytes.data(), bytes.size());
}

void TfrmScrEdit::InsertKeyword(QTreeWidgetItem* node) {
    // The operators' parent is skipped; operator leaves are inserted as they are.
    if (!node || node->data(0, Qt::UserRole).toInt() == kOperatorNodeData) return;
    if (node->parent()) {  // an operator
        InsertText(node->text(0));
        return;
    }
    const int top = treeKey->indexOfTopLevelItem(node);
    QString text = node->text(0);
    // Top-level rows follow kKeyNodes order: rows 0 to 3 are the type names and get " ;" with the
    // cursor stepped back before ';'. For example, "long" becomes "long ;" with the cursor after
    // the space. "if" and "while" get "()" with the cursor inside, and "else" leaves the cursor
    // after the word.
    if (top <= 3) text += QStringLiteral(" ;");
    else if (text == QLatin1String("if") || text == QLatin1String("while")) text += QStringLiteral("()");
    InsertText(text);
    QTextCursor c = SynEdit1->textCursor();
    if (top <= 6 && text != QLatin1String("else")) {
        c.movePosition(QTextCursor::Left);
    } else if (text == QLatin1String("{}")) {
        c.movePosition(QTextCursor::Left);
        // Turns "{}" into a block with an indented empty line between the braces, and leaves the
        // cursor after the tab.
        c.insertText(QStringLiteral("\n\n"));
        c.movePosition(QTextCursor::Up);
        c.insertText(QStringLiteral("\t"));
    } else if (text == QLatin1String("()") || text == QLatin1String("[]")) {
        c.movePosition(QTextCursor::Left);
    }
    SynEdit1->setTextCursor(c);
}

void TfrmScrEdit::InsertSpecialFunction(QTreeWidgetItem* node, bool defaults) {
    if (!node) return;
    const auto* fun = reinterpret_cast<const TSpecFun*>(node->data(0, Qt::UserRole).value<quintptr>());
    if (!fun) return;
    // Ctrl+click passes defaults as true and inserts the default call; double-click opens the
    // function's editor form. An empty result inserts nothing.
    const UString text = defaults ? TSpecFunMgr::DefaultCall(*fun) : TSpecFunMgr::EditCall(*fun, SpecFunEditorForm());
    if (!text.empty()) InsertText(ToQ(text));
}

bool TfrmScrEdit::ApplyGridLayout(const UString& layout) { return fraDict->ApplyLayout(layout); }

UString TfrmScrEdit::GridLayout() const { return fraDict->LayoutText(); }

void TfrmScrEdit::btnDlgOkClick() {
    // blockCount also counts an empty last line, so a trailing newline adds one to the count.
    if (SynEdit1->document()->blockCount() > kMaxLines) {
        ui::ShowError(u"单个脚本文件不能超过2000行");
        return;
    }
    SetModalResult(ui::mrOk);
}

void TfrmScrEdit::done(int r) {
    // Settings are saved on every close, whether OK or cancel.
    if (CompileSettings* ini = FormsContext().Settings) {
        ini->WriteString(u"ScrEditDictGrid", u"Width", GridLayout());
        myNdLangSyn->SaveToSettings(*ini, kHighlighterSection);
    }
    TfrmCommonDlgBase::done(r);
}

bool TfrmScrEdit::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+click inserts the default call and consumes the click; other presses go on to the tree.
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->modifiers() & Qt::ControlModifier) {
            InsertSpecialFunction(TreeView1->itemAt(m->position().toPoint()), true);
            return true;
        }
        return false;
    }
    if (watched != SynEdit1 || event->type() != QEvent::KeyPress) return TfrmCommonDlgBase::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // While the completion popup is visible, keys pass on untouched.
    if (scpDemo->popup()->isVisible()) return false;
    UnmarkError();
    tmUpdateLocal->start();
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    bool handled = false;
    // Enter right after '{' closes the brace and opens an indented line, as one undo step. For
    // example, "if(x){" then Enter gives "{", a line holding a tab with the cursor after it, then
    // "}".
    if (enter && lastKey_ == Qt::Key_BraceLeft) {
        QTextCursor c = SynEdit1->textCursor();
        c.beginEditBlock();
        c.insertText(QStringLiteral("\n\n}"));
        c.movePosition(QTextCursor::Up);
        c.insertText(QStringLiteral("\t"));
        c.endEditBlock();
        SynEdit1->setTextCursor(c);
        handled = true;
    } else if (k->text() == QLatin1String("(") || k->text() == QLatin1String("[")) {
        QTextCursor c = SynEdit1->textCursor();
        c.insertText(k->text() == QLatin1String("(") ? QStringLiteral("()") : QStringLiteral("[]"));
        c.movePosition(QTextCursor::Left);
        SynEdit1->setTextCursor(c);
        handled = true;
    } else if (k->key() == Qt::Key_J && (k->modifiers() & Qt::ControlModifier)) {
        ShowCompletion();
        handled = true;
    } else if (k->text() == QLatin1String(".")) {
        SynEdit1->textCursor().insertText(QStringLiteral("."));
        // The popup is opened from a 1 ms timer, after the dot is already in the text, rather than
        // inside the key handler.
        QTimer::singleShot(1, this, [this] { ShowCompletion(); });
        handled = true;
    }
    // lastKey_ is compared with Key_BraceLeft on the next Enter, so a '{' is recorded by its text.
    lastKey_ = k->text() == QLatin1String("{") ? Qt::Key_BraceLeft : k->key();
    lastMods_ = k->modifiers();
    return handled;
}

TfrmScrEdit& ScrEditForm() { return OneForm<TfrmScrEdit>(); }

// Returns the load result; an open form's tree is rebuilt even when loading fails.
bool RefreshSpecialFunctions(const std::string& appDir) {
    TSpecFunMgr* mgr = FormsContext().SpecFuns;
    if (!mgr) return false;
    const bool ok = mgr->LoadFromFile(appDir);
    if (TfrmScrEdit* f = ExistingForm<TfrmScrEdit>()) {
        f->FillSpecialFunctions();
        // Marked as filled so the next showing does not rebuild the tree again.
        f->specFunsFilled_ = true;
    }
    return ok;
}

bool EditScriptText(const UString& title, UString& text) { return ScrEditForm().Execute(title, text); }

}  // namespace nd::script
