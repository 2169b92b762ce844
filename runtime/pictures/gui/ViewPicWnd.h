// The picture windows of the runtime frame: each open picture is a child widget with a
// drawn caption, a static background bitmap and double-buffered painting of its dynamic
// elements; the set places them by kind (replace, overlay, popup, always on top).
#pragma once

#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QRegion>

#include "nd/draw/surface.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/rtpictures/PictureDraw.h"
#include "nd/runtime/RtInterfaces.h"

namespace nd::rt {

constexpr int kCaptionHeight = 20;

// The pointer message the user-interface thread is handling, one for the whole program:
// a left-button press on a picture window, or a tick of the frame's repeat timer with the
// cursor where it was at the tick.
struct InputMessage {
    enum Kind { None, LeftPress, Repeat } kind = None;
    QWidget* target = nullptr;  // the window that got the press
    QPointF pos, globalPos;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    QPoint cursor;  // screen coordinates
};

// Makes a message the one being handled for its lifetime; nested scopes restore the outer one.
class InputMessageScope {
public:
    explicit InputMessageScope(const InputMessage& m);
    ~InputMessageScope();
    InputMessageScope(const InputMessageScope&) = delete;
    InputMessageScope& operator=(const InputMessageScope&) = delete;
    static InputMessage& Current();

private:
    InputMessage saved_;
};
constexpr int kFrameWidth = 3;  // the dialog frame around a window with a caption

class CViewPicWnd : public QWidget, public IPictureWindow, public ILiveWindow {
public:
    CViewPicWnd(QWidget* parent, PicTables tables, UString title);

    bool Shown() const override { return shown_; }
    RtRect WindowRect() const override;
    const std::vector<RtElement>& Elements() const override { return regElements_; }
    std::vector<int> ScriptVars() const override { return scriptVars_; }
    bool HasCyclicScript() const override { return tables_.cyclic && tables_.cyclic->Tokens(); }
    void RedrawRegion(const RtRect& region, const RtRect& inner) override;
    // Sends the release that matches the press or repeat being handled, once.
    void ReleasePress() override;
    // The frame's operator input: pointer presses (also double clicks) on this window.
    void SetPointerHook(std::function<void(CViewPicWnd&, QMouseEvent&)> f) { pointer_ = std::move(f); }

    void SetShown(bool on) { shown_ = on; }
    int Number() const { return tables_.number; }
    int Kind() const { return tables_.kind; }
    const PicTables& Tables() const { return tables_; }
    const std::vector<bool>& Dynamic() const { return dynamic_; }
    const draw::Bitmap& Background() const { return *background_; }
    // The offset of the client area inside the widget (caption and frame).
    QPoint ClientOrigin() const;
    void ApplyTitle(UString title);

    // Picture scripts: 2 open, 3 cyclic (with the elapsed ms), 4 close.
    void RunPictureScript(int kind, int elapsedMs);
    void SetScriptRunner(std::function<void(const ScriptToken*, int)> run) { run_ = std::move(run); }
    void RunCyclicScript(int elapsedMs) override { RunPictureScript(3, elapsedMs); }

    // The rectangle remembered at the last move or size change (frame client coordinates).
    const RtRect& RememberedRect() const { return remembered_; }
    // Called when the window moved while shown, with the rectangle it left.
    void SetMovedHook(std::function<void(const RtRect& former)> f) { moved_ = std::move(f); }
    // The input dialogs open over this window's elements; closing the window cancels them.
    void AddDialog(QDialog* d);
    void RemoveDialog(QDialog* d);
    void CancelDialogs();

    // Live drawing. Invalidated areas gather in the dirty area until the next paint.
    void InvalidateRect(const NdRect& r) override;
    void RegisterInputObject(CNdControl* e) override;
    void UnregisterInputObject(CNdControl* e) override;
    const CLanguageMgr* Language() const override { return lang_; }
    void SetLanguage(const CLanguageMgr* lang) { lang_ = lang; }
    const QRegion& DirtyArea() const { return dirty_; }
    // The elements now taking operator input (a stand-in for the frame's input list).
    const std::vector<CNdControl*>& InputObjects() const { return inputs_; }
    // Every element with links evaluates them (when the picture is shown).
    void UpdateDynamicObjects();
    // A variable changed: the elements that use it are marked for the next redraw.
    void InvalidateVarObjects(int var);
    // The marked elements evaluate their links and invalidate what changed.
    void RedrawDirtyObjects();
    void TickAnimations(int elapsedMs);
    void ApplyLanguage();

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void BuildBackground();
    void BuildRegistrationView();
    void Pressed(QMouseEvent* e);

    PicTables tables_;
    UString title_;
    bool shown_ = true;
    std::vector<bool> dynamic_;
    std::optional<draw::Bitmap> background_;
    std::vector<RtElement> regElements_;
    std::vector<int> scriptVars_;
    int cyclicElapsed_ = 0;
    std::function<void(const ScriptToken*, int)> run_;
    RtRect remembered_;
    std::function<void(const RtRect&)> moved_;
    std::function<void(CViewPicWnd&, QMouseEvent&)> pointer_;
    std::vector<QPointer<QDialog>> dialogs_;
    QRegion dirty_;
    bool redraw_ = false;
    std::vector<size_t> blinking_;
    std::vector<CNdControl*> inputs_;
    const CLanguageMgr* lang_ = nullptr;
};

class CPictureWindows : public IPictureWindows {
public:
    CPictureWindows(QWidget* frame, CPicManager& pictures) : frame_(frame), mgr_(pictures) {}
    ~CPictureWindows() override;

    bool ShowPicture(const UString& name) override;
    void CloseAll() override;
    std::vector<IPictureWindow*> TopFirst() override;
    void ApplyLanguage() override;
    // The frame's tick and the database's change notice, passed to the open windows.
    void NotifyVarChanged(int var);
    void RedrawPictures();
    void TickAnimations(int elapsedMs);
    void SetLanguage(const CLanguageMgr* lang) { lang_ = lang; }

    bool ShowPictureNo(int number);
    void HidePictureNo(int number);
    void ClosePictureNo(int number);
    void HidePicture(const UString& name);
    void ClosePicture(const UString& name);

    CViewPicWnd* Find(int number) const;
    std::vector<CViewPicWnd*> ZOrder() const { return z_; }  // top first
    bool CloseEnabled() const { return closeEnabled_; }

    // The title text of a text number in the current language.
    void SetTitleText(std::function<UString(int32_t)> f) { titleText_ = std::move(f); }
    void SetScriptRunner(std::function<void(const ScriptToken*, int)> run) { run_ = std::move(run); }
    // Registrations rebuilt after every show, hide and close.
    void SetChanged(std::function<void()> f) { changed_ = std::move(f); }
    void SetCloseEnabledHook(std::function<void(bool)> f) { closeHook_ = std::move(f); }
    // The window of the element being pressed, if any: showing a picture ends its press.
    void SetPressedWindow(std::function<IPictureWindow*()> f) { pressed_ = std::move(f); }
    void SetPointerHook(std::function<void(CViewPicWnd&, QMouseEvent&)> f) { pointer_ = std::move(f); }
    // The windows below redraw what a window hidden, closed or moved away from `former` uncovered.
    void SetUncoveredHook(std::function<void(const RtRect& former)> f) { uncovered_ = std::move(f); }

private:
    void ApplyZOrder();
    void SetCloseEnabled(bool on);
    // The windows a popup disabled come back, up to the next popup below it.
    void ReleasePopup(CViewPicWnd* w);
    void Changed() {
        if (changed_) changed_();
    }
    void Uncovered(const RtRect& former) {
        if (uncovered_) uncovered_(former);
    }

    QWidget* frame_;
    CPicManager& mgr_;
    std::vector<CViewPicWnd*> z_;  // top first; owned through Qt's parent
    bool closeEnabled_ = true;
    std::function<UString(int32_t)> titleText_;
    std::function<void(const ScriptToken*, int)> run_;
    std::function<void()> changed_;
    std::function<void(bool)> closeHook_;
    std::function<void(const RtRect&)> uncovered_;
    std::function<IPictureWindow*()> pressed_;
    std::function<void(CViewPicWnd&, QMouseEvent&)> pointer_;
    const CLanguageMgr* lang_ = nullptr;
};

}  // namespace nd::rt
