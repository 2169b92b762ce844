/*
 * Implements the picture page's editing surface and the hidden parent form. The paint box turns Qt
 * mouse input into the form's Box entries, and those call the picture's editor. The form keeps a
 * cached page bitmap that the editor paints. It is painted again only when marked dirty or when
 * the box size changes. Keys arrive either as Qt key events or as posted PicMsgEvents, and both go
 * through KeyDispatch to the editor's KeyDown.
 */
#include "TfrmPicEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "nd/draw/qt_draw.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"

namespace nd::picedit {

QEvent::Type PicMsgEvent::EventType() {
    // The type is registered once, on the first call. Every PicMsgEvent and both event() overrides
    // compare against this same value.
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

// Plus and Equal both give 187, so the key reaches the same code with or without Shift. Qt's codes
// for A–Z equal the uppercase ASCII values that the Windows codes use, so letters pass through
// unchanged. Digits and other keys give 0, which KeyDispatch drops.
int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Equal: case Qt::Key_Plus: return 187;
        case Qt::Key_Minus: return 189;
        default: break;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    return 0;
}

namespace {
// The middle button and any other button are reported as 3.
int Button(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 3; }
int Shift(const QInputEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    // Builds the controller's shift-state mask from the ss flags, one bit per modifier held.
    return (m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::AltModifier ? ssAlt : 0) | (m & Qt::ControlModifier ? ssCtrl : 0);
}

// The page outline: a dotted rectangle one pixel outside the page.
class DottedShape : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The right and bottom edges are width()-1 and height()-1 so that the one-pixel pen stays
        // inside the widget.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
};
}  // namespace

// ---- paint box ----

PaintBox::PaintBox(TfrmPicEditor& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("pedtpb"));
    setMouseTracking(true);
    // paintEvent covers the whole box with the page image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent*) {
    // The image must exist and match the box size before it is drawn.
    form_.EnsureImage();
    QPainter p(this);
    p.drawImage(0, 0, draw::ImageOf(*form_.page_));
}

void PaintBox::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    form_.BoxPress(Button(e->button()), Shift(e), at.x(), at.y());
}
void PaintBox::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    form_.BoxRelease(Button(e->button()), Shift(e), at.x(), at.y());
}
void PaintBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    form_.BoxMove(Shift(e), at.x(), at.y());
}
// Qt delivers the double click in place of the second press.
void PaintBox::mouseDoubleClickEvent(QMouseEvent*) { form_.BoxDoubleClick(); }
// Tells the shared cursor object that the pointer is over the page; leaveEvent undoes this.
void PaintBox::enterEvent(QEnterEvent*) { MyCursor().Enter(); }
void PaintBox::leaveEvent(QEvent*) { MyCursor().Leave(); }

// ---- form ----

TfrmPicEditor::TfrmPicEditor(TPicUI& pic, QWidget* parent) : QWidget(parent), pic_(pic) {
    setObjectName(QStringLiteral("frmPicEditor"));
    setProperty("ndPicEditor", true);
    setFocusPolicy(Qt::StrongFocus);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    pedtsb1 = new QScrollArea(this);
    pedtsb1->setObjectName(QStringLiteral("pedtsb1"));
    // Not resizable, so inner keeps the size LayoutPage gives it, and the scroll bars appear when
    // inner is larger than the viewport.
    pedtsb1->setWidgetResizable(false);
    lay->addWidget(pedtsb1);
    inner = new QWidget;
    inner->setMouseTracking(true);
    // The filter catches pointer moves over the parts of inner that lie outside the paint box.
    inner->installEventFilter(this);
    bv1 = new QFrame(inner);
    bv1->setObjectName(QStringLiteral("bv1"));
    bv1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Shape1 = new DottedShape(inner);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    pedtpnl = new QWidget(inner);
    pedtpnl->setObjectName(QStringLiteral("pedtpnl"));
    pedtpb = new PaintBox(*this, pedtpnl);
    st1 = new QLabel(inner);
    st1->setObjectName(QStringLiteral("st1"));
    st1->resize(30, 30);
    pedtsb1->setWidget(inner);
    // Lays out once with the picture's page, so the geometry exists before the first paint.
    LayoutPage();
}

TfrmPicEditor::~TfrmPicEditor() = default;

TPicEd* TfrmPicEditor::Editor() const { return pic_.Editor(); }

void TfrmPicEditor::LayoutPage() {
    const NdRect& r = pic_.Page;
    // Clamped to 1, so an empty or inverted page still gets a 1×1 box and bitmap.
    const int w = std::max(1, r.right - r.left), h = std::max(1, r.bottom - r.top);
    pedtsb1->horizontalScrollBar()->setValue(0);
    pedtsb1->verticalScrollBar()->setValue(0);
    // Example: page {10,20,110,70} gives w=100 and h=50, the panel at (12,22) sized 100×50, the
    // outline at (11,21) sized 102×52, and the label at (112,72).
    pedtpnl->setGeometry(r.left + 2, r.top + 2, w, h);
    pedtpb->setGeometry(0, 0, w, h);
    st1->move(pedtpnl->x() + w, pedtpnl->y() + h);
    Shape1->setGeometry(r.left + 1, r.top + 1, w + 2, h + 2);
    const shell::TNdPrjClass* p = shell::CurPrj;
    const int sw = p && p->BasicOpt.ScrWidth > 0 ? p->BasicOpt.ScrWidth : w;
    const int sh = p && p->BasicOpt.ScrHeight > 0 ? p->BasicOpt.ScrHeight : h;
    // The bevel is sized to the project's screen when one is set, otherwise to the page: 800×600
    // gives 804×604.
    bv1->setGeometry(0, 0, sw + 4, sh + 4);
    // Lowered so that the outline and the panel are drawn over the bevel.
    bv1->lower();
    // inner spans both the bevel and the far corner of the label, so the scroll area can reach all
    // of them.
    inner->resize(std::max(sw + 4, st1->x() + st1->width()), std::max(sh + 4, st1->y() + st1->height()));
    // Marking dirty makes the next paint run the editor's Paint again even when the size has not
    // changed.
    dirty_ = true;
    pedtpb->update();
}

void TfrmPicEditor::EnsureImage() {
    const int w = pedtpb->width(), h = pedtpb->height();
    // A fresh bitmap is made whenever the size differs, and the comma operator marks it dirty.
    // Without an editor, the bitmap is not painted.
    if (!page_ || page_->Width() != w || page_->Height() != h) page_ = std::make_unique<draw::Bitmap>(w, h), dirty_ = true;
    if (!dirty_) return;
    dirty_ = false;
    if (TPicEd* ed = Editor()) ed->Paint(*page_);
}

std::unique_ptr<draw::Bitmap> TfrmPicEditor::GrabForm(int w, int h) {
    // Repainting first makes the grab show the current elements.
    RepaintPage();
    const QSize was = inner->size();
    // A grab is limited to the widget's rectangle, so inner is grown for the moment and restored
    // right after.
    if (was.width() < w || was.height() < h) inner->resize(std::max(w, was.width()), std::max(h, was.height()));
    const QPixmap shot = inner->grab(QRect(0, 0, w, h));
    inner->resize(was);
    // A white base, so any part the grab does not cover stays white.
    auto out = std::make_unique<draw::Bitmap>(w, h, draw::ColorRef(0xFFFFFF));
    QPainter g(&draw::ImageOf(*out));
    g.drawPixmap(0, 0, shot);
    return out;
}

void TfrmPicEditor::RepaintPage() {
    dirty_ = true;
    EnsureImage();
    pedtpb->update();
}

void TfrmPicEditor::XorOverlay(const std::function<void(draw::DC&)>& draw) {
    EnsureImage();
    {
        auto dc = draw::OpenDC(*page_);
        // Under NOT-XOR, drawing the same shapes twice restores every pixel. If the DC reports 0
        // as the old mode, copy-pen is set instead.
        const int old = dc->SetROP2(draw::R2_NOTXORPEN);
        draw(*dc);
        dc->SetROP2(old ? old : draw::R2_COPYPEN);
    }
    // No dirty flag is set, so the overlay stays in the cached image until the next RepaintPage or
    // layout.
    pedtpb->update();
}

void TfrmPicEditor::BoxPress(int button, int shift, int x, int y) {
    // Focus goes to the form so that the following keys reach keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    pressX_ = x, pressY_ = y;
    // pressSeen_ is never cleared, so only a release that comes before any press is dropped.
    pressSeen_ = true;
    if (TPicEd* ed = Editor()) ed->MouseDown(button, shift, x, y);
}

void TfrmPicEditor::BoxRelease(int button, int shift, int x, int y) {
    // The release of the click that opened the picture has no press here.
    if (!pressSeen_) return;
    if (TPicEd* ed = Editor()) ed->MouseUp(button, shift, x, y);
}

void TfrmPicEditor::BoxMove(int shift, int x, int y) {
    TPicEd* ed = Editor();
    // Only the active editor follows pointer moves. This entry is also reached from eventFilter.
    if (ed && GetActivePicEd() == ed) ed->MouseMove(shift, x, y);
}

void TfrmPicEditor::BoxDoubleClick() {
    // Uses the position of the last press, as the double-click event itself is not read.
    if (TPicEd* ed = Editor()) ed->DoubleClick(pressX_, pressY_);
}

void TfrmPicEditor::KeyDispatch(int vk, bool shift, bool ctrl) {
    // 0 is a key the table does not know; 16 and 17 are the Windows codes of Shift and Ctrl
    // pressed alone, which posted key messages may carry.
    if (vk == 0 || vk == 16 || vk == 17) return;
    if (TPicEd* ed = Editor()) ed->KeyDown(vk, shift, ctrl);
}

bool TfrmPicEditor::eventFilter(QObject* watched, QEvent* e) {
    // Beyond the page the pointer still moves bands and outlines.
    if (watched == inner && e->type() == QEvent::MouseMove) {
        const auto* m = static_cast<QMouseEvent*>(e);
        // mapToParent gives the position in the viewport, and adding the scroll offsets gives
        // inner's position again: (150,30) in inner, scrolled by 100, maps to 50 and comes back to
        // 150.
        const QPoint v = inner->mapToParent(m->position().toPoint());
        BoxMove(Shift(m), v.x() + pedtsb1->horizontalScrollBar()->value(), v.y() + pedtsb1->verticalScrollBar()->value());
    }
    // The event is passed on, so inner still handles the move itself.
    return QWidget::eventFilter(watched, e);
}

bool TfrmPicEditor::event(QEvent* e) {
    if (e->type() == PicMsgEvent::EventType()) {
        const auto* m = static_cast<PicMsgEvent*>(e);
        // Modifiers are read from the application state at delivery, because the message carries
        // only the key code.
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        // Only the low 16 bits of WParam are taken as the key code.
        if (m->Msg == WM_PICED_KEY) KeyDispatch(int(m->WParam & 0xFFFF), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
        else if (m->Msg == WM_PICED_PROPS) {
            if (TPicEd* ed = Editor()) ed->ShowSelectionProperties();
        }
        // Every message of this type is consumed, including unknown ones.
        return true;
    }
    return QWidget::event(e);
}

void TfrmPicEditor::keyPressEvent(QKeyEvent* e) {
    // Uses the same path as the posted key messages.
    KeyDispatch(VirtualKeyOf(e->key()), e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
}

void TfrmPicEditor::keyReleaseEvent(QKeyEvent* e) {
    // Tab releases are accepted here instead of being passed on to the base class.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return e->accept();
    QWidget::keyReleaseEvent(e);
}

// ---- hidden parent ----

TfrmWinCtrlParent::TfrmWinCtrlParent() {
    setObjectName(QStringLiteral("frmWinCtrlParent"));
    setGeometry(4096, 2048, 725, 405);
    // Zero-margin layouts make Panel2 fill Panel1 and Panel1 fill the form. Panel2 is what
    // PicEditorGui's WinCtrlParent returns.
    auto* l1 = new QVBoxLayout(this);
    l1->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    l1->addWidget(Panel1);
    auto* l2 = new QVBoxLayout(Panel1);
    l2->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(Panel1);
    l2->addWidget(Panel2);
}

bool TfrmWinCtrlParent::event(QEvent* e) {
    if (e->type() == PicMsgEvent::EventType()) {
        const auto* m = static_cast<PicMsgEvent*>(e);
        // Only a properties message with LParam 0 reaches the active editor; the others are
        // swallowed.
        if (m->Msg == WM_PICED_PROPS && m->LParam == 0)
            if (TPicEd* ed = GetActivePicEd()) ed->ShowSelectionProperties();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace nd::picedit
