/*
 * Builds the new-project wizard dialog, which has a parent-folder box with a browse button, a name
 * box, a comment memo and width and height boxes. Each box filters typing as it is entered, and
 * leaving the folder or name box trims its text. showEvent puts the default folder and name back
 * at every showing. Run records the project object, shows the dialog modally and returns the four
 * texts only when the dialog was accepted. On OK, btnDlgOkClick hands folder, name and size to
 * CreateNewProjectFolder, and it accepts only when a folder comes back, after storing that folder
 * in the project's PrjDir.
 */
#include "TfrmNewPrjWiz.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "nd/maker/NewPrjCheck.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/messages.h"
#include "nd/ui/numedit.h"
#include "nd/ui/qtext.h"

namespace nd::maker {

using ui::FromQ;

namespace {

// Converts a null-terminated UTF-16 literal to a QString; every caption in this file goes through
// it.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// Refuses the characters a folder name cannot hold while typing.
class FolderValidator : public QValidator {
public:
    using QValidator::QValidator;
    // One refused character makes the whole text Invalid, so a keystroke or paste that holds one
    // is rejected whole rather than stripped. The cursor position is not used.
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (!FolderCharAllowed(char16_t(c.unicode()))) return Invalid;
        return Acceptable;
    }
};

// Trimmed and without one trailing separator when the box is left.
class TrimOnExit : public QObject {
public:
    // Parented to the edit, so it is destroyed with the box; it registers itself as that box's
    // event filter.
    explicit TrimOnExit(QLineEdit* e) : QObject(e), e_(e) { e->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::FocusOut) {
            QString t = e_->text().trimmed();
            // The size check keeps a lone separator such as "/" as it is. Only one separator is
            // chopped: " /home/x/ " becomes "/home/x", and "a//" becomes "a/".
            if (t.size() > 1 && (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\')))) t.chop(1);
            e_->setText(t);
        }
        // Returning false lets the focus-out event still reach the edit itself.
        return false;
    }

private:
    QLineEdit* e_;
};

}  // namespace

QString DefaultPrjParent() { return QDir::homePath() + QStringLiteral("/NdProj"); }

TfrmNewPrjWiz::TfrmNewPrjWiz(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmNewPrjWiz"));
    setWindowTitle(Q(u"新建工程"));
    // The button positions below are computed from these same 441 by 341 figures.
    setFixedSize(441, 341);
    auto* form = new QFormLayout;
    edtDir = new QLineEdit(this);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    edtDir->setValidator(new FolderValidator(edtDir));
    new TrimOnExit(edtDir);
    btnDir = new QPushButton(Q(u"浏览文件夹"), this);
    btnDir->setAutoDefault(false);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(edtDir);
    dirRow->addWidget(btnDir);
    form->addRow(Q(u"工程路径:"), dirRow);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Typing stops at kMaxPrjNameLen characters; the check on OK judges the name again.
    edtName->setMaxLength(kMaxPrjNameLen);
    new TrimOnExit(edtName);
    form->addRow(Q(u"工程名称:"), edtName);
    memComment = new QPlainTextEdit(this);
    memComment->setObjectName(QStringLiteral("memComment"));
    form->addRow(Q(u"工程描述:"), memComment);
    edtWidth = new QLineEdit(QStringLiteral("1024"), this);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    edtHeight = new QLineEdit(QStringLiteral("768"), this);
    edtHeight->setObjectName(QStringLiteral("edtHeight"));
    for (QLineEdit* e : {edtWidth, edtHeight}) {
        // Five characters let values up to 99999 be typed; the range itself is judged when OK is
        // pressed, where the tests show 4096 refused.
        e->setMaxLength(5);
        new ui::NumEditFilter(e, ui::kNumInt, 800, 0, 4000, 0);
    }
    form->addRow(Q(u"屏幕宽度"), edtWidth);
    form->addRow(Q(u"屏幕高度"), edtHeight);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addSpacing(48);
    // The base class's two buttons go to (251, 301) and (346, 301), which is 190 and 95 pixels in
    // from the right edge and 40 up from the bottom.
    PlaceButtons(QPoint(441 - 190, 341 - 40), QPoint(441 - 95, 341 - 40));
    connect(btnDir, &QPushButton::clicked, this, [this] {
        // The folder dialog opens at the current text. An empty result means the user cancelled,
        // and the box keeps its text.
        const QString d = QFileDialog::getExistingDirectory(this, Q(u"选择工程目录"), edtDir->text());
        if (!d.isEmpty()) edtDir->setText(d);
    });
}

std::optional<shell::TNewPrjInfo> TfrmNewPrjWiz::Run(shell::TNdPrjClass& prj) {
    // prj_ is set only for the modal loop so btnDlgOkClick can store PrjDir. It is reset
    // afterwards so an OK outside Run touches no project.
    prj_ = &prj;
    const int r = ShowModal();
    prj_ = nullptr;
    if (r != QDialog::Accepted) return std::nullopt;
    // The name is trimmed once more. Width and height are returned as typed text, not as numbers.
    // The folder is not part of the result; it reaches the caller only through prj.PrjDir.
    return shell::TNewPrjInfo{FromQ(edtName->text().trimmed()), FromQ(memComment->toPlainText()),
                              FromQ(edtWidth->text()), FromQ(edtHeight->text())};
}

void TfrmNewPrjWiz::showEvent(QShowEvent* e) {
    TfrmCommonDlgBase::showEvent(e);
    // Resetting at each showing keeps the previous run's folder and name from carrying over.
    edtDir->setText(DefaultPrjParent());
    edtName->setText(Q(u"工程1"));
    edtDir->setFocus();
}

void TfrmNewPrjWiz::btnDlgOkClick() {
    const NewPrjFields f{FromQ(edtDir->text()), FromQ(edtName->text()), FromQ(edtWidth->text()),
                         FromQ(edtHeight->text())};
    bool focusName = false, templatesFailed = false;
    // CreateNewProjectFolder does the checks and the disk work. It returns no value when a field
    // is refused or a question is declined, and it sets focusName when the name was at fault.
    const std::optional<std::string> folder = CreateNewProjectFolder(f, shell::AppDir(), &focusName, &templatesFailed);
    if (!folder) {
        if (focusName) {
            edtName->selectAll();
            edtName->setFocus();
        }
        // Returning without SetModalResult keeps the wizard open for another try.
        return;
    }
    // The folder exists at this point. A failed template copy goes to shell::FatalAppError before
    // the dialog is accepted.
    if (prj_) prj_->PrjDir = shell::MakePrjDir(*folder);
    if (templatesFailed) shell::FatalAppError();
    SetModalResult(QDialog::Accepted);
}

}  // namespace nd::maker
