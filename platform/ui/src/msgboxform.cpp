/*
 * Shows a fixed-size modal message box for one of several kinds (info, warning, error and three
 * question kinds) and returns which button closed it. Execute clamps the kind, stores the text and
 * calls Prepare, which sets button texts and visibility, shows one image, fills the label and
 * title, and centres the box; showEvent then makes the first visible button the default and
 * focuses it. Every way of closing goes through done, which hides the shown image so a reused form
 * never shows two images.
 */
#include "nd/ui/msgboxform.h"

#include <QApplication>
#include <QStyle>

#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

namespace nd::ui {

namespace {

QLabel* MakeImage(QWidget* parent, const char* name, QStyle::StandardPixmap pix) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(8, 35, 32, 32);
    l->setPixmap(QApplication::style()->standardIcon(pix).pixmap(32, 32));
    // The images are drawn over the dialog background; each stays hidden until Prepare picks it.
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->hide();
    return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 78, 70, 26);
    // With auto-default off, focus moving between buttons never changes the default; showEvent
    // sets the default explicitly.
    b->setAutoDefault(false);
    return b;
}

bool IsQuestion(int kind) { return kind >= kMsgYesNo && kind <= kMsgYesNoCancel; }

}  // namespace

TfrmMsgBox::TfrmMsgBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmMsgBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The font family comes from the string table entry Str_DefFont.
    QFont f(ToQ(Sc(ScId::Str_DefFont)));
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(374, 118);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(44, 15, 291, 68);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    ImgN = MakeImage(this, "ImgN", QStyle::SP_MessageBoxInformation);
    ImgW = MakeImage(this, "ImgW", QStyle::SP_MessageBoxWarning);
    ImgE = MakeImage(this, "ImgE", QStyle::SP_MessageBoxCritical);
    ImgQ = MakeImage(this, "ImgQ", QStyle::SP_MessageBoxQuestion);
    // The three x positions give left, middle and right places; two-button kinds use btn21 and
    // btn22 and leave the middle empty, one-button kinds use only btn11 in the middle.
    btn21 = MakeButton(this, "btn21", 81);
    btn11 = MakeButton(this, "btn11", 157);
    btn22 = MakeButton(this, "btn22", 233);
    for (QPushButton* b : {btn21, btn11, btn22})
        connect(b, &QPushButton::clicked, this, [this, b] { done(Answer(b)); });
}

// Maps the clicked button to a result from the current kind: for yes/no kinds btn21 is Yes and
// btn11 No, and btn22 is No for kMsgYesNo but Cancel for kMsgYesNoCancel; for OK/Cancel btn22 is
// Cancel; every other button answers OK.
int TfrmMsgBox::Answer(QPushButton* b) const {
    if (kind_ == kMsgYesNo || kind_ == kMsgYesNoCancel) {
        if (b == btn21) return mrYes;
        if (b == btn11) return mrNo;
        return kind_ == kMsgYesNo ? mrNo : mrCancel;
    }
    if (kind_ == kMsgOkCancel && b == btn22) return mrCancel;
    return mrOk;
}

void TfrmMsgBox::Prepare() {
    // Clears any default left by an earlier Execute, since showEvent marks only one button.
    for (QPushButton* b : {btn21, btn11, btn22}) b->setDefault(false);
    switch (kind_) {
        case kMsgYesNo:
            btn21->setText(QStringLiteral("是"));
            btn22->setText(QStringLiteral("否"));
            break;
        case kMsgOkCancel:
            btn21->setText(QStringLiteral("确定"));
            btn22->setText(QStringLiteral("取消"));
            break;
        case kMsgYesNoCancel:
            btn21->setText(QStringLiteral("是"));
            btn22->setText(QStringLiteral("取消"));
            btn11->setText(QStringLiteral("否"));
            break;
        default: btn11->setText(QStringLiteral("确定")); break;
    }
    QLabel* img = kind_ == kMsgWarning ? ImgW : kind_ == kMsgError ? ImgE : IsQuestion(kind_) ? ImgQ : ImgN;
    img->move(ImgE->pos());
    img->show();
    shownImg_ = img;
    btn11->setVisible(!IsQuestion(kind_) || kind_ == kMsgYesNoCancel);
    btn21->setVisible(IsQuestion(kind_));
    btn22->setVisible(IsQuestion(kind_));
    // Texts break lines with CR or CR LF; the label breaks only at LF.
    Label1->setText(ToQ(ReplaceAll(ReplaceAll(text_, u"\r\n", u"\n"), u"\r", u"\n")));
    setWindowTitle(ToQ(MsgCaption(kind_)));
    // The box is centred on centreOn_ only when that widget is visible; otherwise it keeps its
    // current position.
    if (centreOn_ && centreOn_->isVisible())
        move(centreOn_->geometry().center() - QPoint(width() / 2, height() / 2));
}

int TfrmMsgBox::Execute(int kind, const UString& text) {
    // An out-of-range kind is shown as an info box, so Answer and Prepare always see a known kind.
    kind_ = (kind >= kMsgInfo && kind <= kMsgYesNoCancel) ? kind : kMsgInfo;
    text_ = text;
    Prepare();
    QApplication::beep();
    return ExecModal(*this);
}

void TfrmMsgBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    QPushButton* first = IsQuestion(kind_) ? btn21 : btn11;
    first->setDefault(true);
    first->setFocus();
}

void TfrmMsgBox::done(int r) {
    if (shownImg_) shownImg_->hide();
    shownImg_ = nullptr;
    QDialog::done(r);
}

// Esc and the title-bar close both come here, so every kind, even a single-OK box, answers
// mrCancel when closed that way.
void TfrmMsgBox::reject() { done(mrCancel); }

}  // namespace nd::ui
