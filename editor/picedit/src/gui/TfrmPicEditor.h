// The editing surface of one open picture in its tab page: the scroll box with the screen
// bevel, the page outline, the page panel (parent of live window elements) and the paint
// box showing the page image the controller paints. Also the hidden parent form of the
// native windows of window elements.
#pragma once

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <functional>

#include "nd/draw/surface.h"

namespace nd::picedit {

class TPicUI;
class TPicEd;

// Messages of the surface, as Qt events: 1027 a key code in WParam, 1034 the properties of
// the single selected element.
inline constexpr int WM_PICED_KEY = 1027;
inline constexpr int WM_PICED_PROPS = 1034;

class PicMsgEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PicMsgEvent(int msg, intptr_t wParam, intptr_t lParam) : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam) {}
    int Msg;
    intptr_t WParam;
    intptr_t LParam;
};

// The Windows key code of a Qt key, 0 for keys the table does not know.
int VirtualKeyOf(int qtKey);

class TfrmPicEditor;

// The paint box: shows the page image and hands pointer input to the form.
class PaintBox : public QWidget {
public:
    explicit PaintBox(TfrmPicEditor& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    TfrmPicEditor& form_;
};

class TfrmPicEditor : public QWidget {
public:
    TfrmPicEditor(TPicUI& pic, QWidget* parent);
    ~TfrmPicEditor() override;

    void LayoutPage();
    // Paints the page image again and shows it.
    void RepaintPage();
    // Draws over the page image in NOT-XOR (drawn twice, it vanishes) and shows it, without
    // painting the elements again.
    void XorOverlay(const std::function<void(draw::DC&)>& draw);
    const draw::Bitmap& PageImage() const { return *page_; }
    // The form's image from its top-left corner, whatever part the scroll box shows.
    std::unique_ptr<draw::Bitmap> GrabForm(int w, int h);
    TPicUI& Picture() const { return pic_; }
    TPicEd* Editor() const;

    // The controller's pointer entries, in paint-box coordinates.
    void BoxPress(int button, int shift, int x, int y);
    void BoxRelease(int button, int shift, int x, int y);
    void BoxMove(int shift, int x, int y);
    void BoxDoubleClick();
    void KeyDispatch(int vk, bool shift, bool ctrl);

    QScrollArea* pedtsb1;
    QWidget* inner;
    QFrame* bv1;
    QFrame* Shape1;
    QWidget* pedtpnl;
    PaintBox* pedtpb;
    QLabel* st1;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class PaintBox;
    void EnsureImage();
    TPicUI& pic_;
    std::unique_ptr<draw::Bitmap> page_;
    bool dirty_ = true;
    int pressX_ = 0, pressY_ = 0;
    bool pressSeen_ = false;
};

// The hidden form that parents the native windows of window elements.
class TfrmWinCtrlParent : public QWidget {
public:
    TfrmWinCtrlParent();
    QWidget* Panel1;
    QWidget* Panel2;

protected:
    bool event(QEvent* e) override;
};

}  // namespace nd::picedit
