/*
 * Builds the about box at fixed size, with a logo frame, a main text label and a link label whose
 * text is the address passed in. A left click on the link reaches the event filter, which calls
 * OpenLink, and that calls the replaceable Opener. AboutUrl reads the address from the editor's
 * settings, and ShowAboutBox centres the box and shows it modally.
 */
#include "TfrmAbout.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>

#include "nd/dialogs/ProjectCompiler.h"
#include "nd/shell/EditorIni.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

// The base dialog's Cancel button is hidden and OK is the default, so OK is the only way out.
TfrmAbout::TfrmAbout(const QString& url, QWidget* parent) : TfrmCommonDlgBase(parent), url_(url) {
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(Q(u"关于"));
    setFixedSize(484, 384);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("ImgLogo"));
    imgLogo->setGeometry(9, 9, 164, 366);
    imgLogo->setFrameShape(QFrame::Box);
    lbMain = new QLabel(this);
    lbMain->setObjectName(QStringLiteral("lbMain"));
    lbMain->setGeometry(185, 20, 290, 200);
    lbMain->setWordWrap(true);
    lbMain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbMain->setText(Q(u"Nordalune Embed V3.5.0嵌入版\n\nNordalune"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(185, 240, 290, 24);
    Label1->setText(url_);
    QFont f = Label1->font();
    f.setUnderline(true);
    Label1->setFont(f);
    Label1->setCursor(Qt::PointingHandCursor);
    // The label itself handles no clicks, so the dialog filters its events to see them.
    Label1->installEventFilter(this);
    lbTime = new QLabel(this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    btnDlgOk->move(382, 350);
    btnDlgOk->setDefault(true);
    btnDlgCancel->hide();
    // The default opener reports whether the detached process started; it may be replaced, for
    // example to open the address some other way.
    Opener = [](const QString& u) { return QProcess::startDetached(QStringLiteral("xdg-open"), {u}); };
}

void TfrmAbout::OpenLink() {
    // With no address or no opener, a click does nothing.
    if (!url_.isEmpty() && Opener) Opener(url_);
}

// Only a left-button release on the link label is consumed; other events go to the base dialog's
// filter.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Label1 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        OpenLink();
        return true;
    }
    return TfrmCommonDlgBase::eventFilter(watched, e);
}

// A missing key gives an empty address, and the box then opens no link.
QString AboutUrl() { return ui::ToQ(shell::EditorIni().ReadString(kAboutSection, kAboutUrlKey, u"")); }

int ShowAboutBox(TfrmAbout& box) {
    // Centred on the primary screen's available area; without a primary screen the box keeps its
    // position.
    if (QScreen* s = QGuiApplication::primaryScreen()) box.move(s->availableGeometry().center() - box.rect().center());
    return box.ShowModal();
}

}  // namespace nd::dialogs
