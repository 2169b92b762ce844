/*
 * Implements the picture windows and the set that manages them. Each CViewPicWnd owns its picture
 * tables, paints a drawn caption, copies a prebuilt background bitmap and draws the dynamic
 * elements meeting the repaint area over it. The frame's ticks reach it through CPictureWindows as
 * variable-change marks, redraws of marked elements and blink steps. CPictureWindows keeps z_ top
 * first, creates a window on first show, places it by kind and runs the open and close scripts
 * around show, hide and close. The pointer message being handled lives in one static InputMessage,
 * so a later step can send the matching release.
 */
#include "ViewPicWnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "nd/draw/qt_draw.h"
#include "nd/ui/qtext.h"

namespace nd::rt {

// ---- the message being handled ---------------------------------------------------------

InputMessage& InputMessageScope::Current() {
    // A function-local static gives one message for the whole program, constructed on first use;
    // scopes swap it in and out.
    static InputMessage current;  // user-interface thread only
    return current;
}

// The outer message is saved before being overwritten, so the destructor restores it and scopes
// nest last in, first out.
InputMessageScope::InputMessageScope(const InputMessage& m) : saved_(Current()) { Current() = m; }

InputMessageScope::~InputMessageScope() { Current() = saved_; }

// ---- one window ------------------------------------------------------------------------

CViewPicWnd::CViewPicWnd(QWidget* parent, PicTables tables, UString title)
    : QWidget(parent), tables_(std::move(tables)), title_(std::move(title)) {
    // Qt skips erasing first, since paintEvent covers the whole widget: the caption fill with a
    // title, the buffer alone without one.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPoint o = ClientOrigin();
    const int w = tables_.rect.right - tables_.rect.left, h = tables_.rect.bottom - tables_.rect.top;
    // Frame on both sides, caption plus frame above, frame below: a 200×100 picture with a title
    // becomes 206 wide and 100+23+3 = 126 high. A degenerate rectangle still gets 1×1.
    setGeometry(tables_.rect.left, tables_.rect.top, std::max(w, 1) + 2 * o.x(), std::max(h, 1) + o.y() + o.x());
    // Also fills dynamic_, one flag per element, which the loop below indexes; it must run first.
    BuildBackground();
    BuildRegistrationView();
    // The move baseline starts at the initial geometry, so moveEvent ignores a first report of the
    // same position.
    remembered_ = WindowRect();
    for (size_t i = 0; i < tables_.elements.size(); ++i) {
        const CNdControl& e = *tables_.elements[i];
        // Only dynamic elements with a blink link are ticked, while every element with an input
        // link takes input, static or not.
        if (dynamic_[i] && e.FindLink(LMB_Blink)) blinking_.push_back(i);
        if (e.linkMask & LMB_Input) inputs_.push_back(tables_.elements[i].get());
    }
}

void CViewPicWnd::mousePressEvent(QMouseEvent* e) { Pressed(e); }

void CViewPicWnd::mouseDoubleClickEvent(QMouseEvent* e) { Pressed(e); }

void CViewPicWnd::Pressed(QMouseEvent* e) {
    // A press with any other button leaves the message at kind None, so a ReleasePress during the
    // hook sends nothing.
    InputMessage m;
    if (e->button() == Qt::LeftButton) {
        m.kind = InputMessage::LeftPress;
        m.target = this;
        m.pos = e->position();
        m.globalPos = e->globalPosition();
        m.buttons = e->buttons();
        m.modifiers = e->modifiers();
    }
    // The message is current only while the pointer hook runs; leaving the scope restores the
    // outer one.
    const InputMessageScope scope(m);
    if (pointer_) pointer_(*this, *e);
}

void CViewPicWnd::ReleasePress() {
    InputMessage& m = InputMessageScope::Current();
    // For a press, a synthesised release goes to the window that got it, at the press position,
    // with the left button cleared from the held buttons.
    if (m.kind == InputMessage::LeftPress && m.target) {
        QMouseEvent up(QEvent::MouseButtonRelease, m.pos, m.globalPos, Qt::LeftButton, m.buttons & ~Qt::LeftButton,
                       m.modifiers);
        QWidget* to = m.target;
        m.kind = InputMessage::None;  // one release per press, however many steps ask
        // The kind was cleared before sending, so a release handler calling back here finds
        // nothing left to release.
        QCoreApplication::sendEvent(to, &up);
    } else if (m.kind == InputMessage::Repeat) {
        const QPointF at = mapFromGlobal(QPointF(m.cursor));
        QMouseEvent up(QEvent::MouseButtonRelease, at, QPointF(m.cursor), Qt::LeftButton, Qt::NoButton,
                       QGuiApplication::keyboardModifiers());
        m.kind = InputMessage::None;
        QCoreApplication::sendEvent(this, &up);
    }
}

QPoint CViewPicWnd::ClientOrigin() const {
    // With a caption the client area starts after frame and caption, at (3, 23); without one, at
    // the widget's origin.
    return tables_.hasTitle ? QPoint(kFrameWidth, kFrameWidth + kCaptionHeight) : QPoint(0, 0);
}

void CViewPicWnd::ApplyTitle(UString title) {
    title_ = std::move(title);
    update();
}

RtRect CViewPicWnd::WindowRect() const {
    const QRect g = geometry();
    // Right and bottom are exclusive: a widget at (10,20) sized 206×126 gives {10,20,216,146}.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CViewPicWnd::BuildBackground() {
    // The dynamic elements are drawn live in paintEvent on top of this bitmap.
    dynamic_ = ClassifyDynamic(tables_.elements);
    const int w = std::max(1, tables_.rect.right - tables_.rect.left);
    const int h = std::max(1, tables_.rect.bottom - tables_.rect.top);
    // Client size, at least 1×1, created with the picture's background colour.
    background_.emplace(w, h, draw::ColorRef(tables_.background));
    auto dc = draw::OpenDC(*background_);
    DrawBackground(*dc, tables_, dynamic_, w, h);
}

void CViewPicWnd::BuildRegistrationView() {
    // Rebuilt from scratch with one entry per element in element order, so Elements()[i] matches
    // tables_.elements[i].
    regElements_.clear();
    const QPoint o = ClientOrigin();
    for (size_t i = 0; i < tables_.elements.size(); ++i) {
        const CNdControl& e = *tables_.elements[i];
        RtElement r;
        const NdRect u = e.GetLiveUpdateRect();
        // Update rectangles shift by the client origin into widget coordinates.
        r.rect = {u.left + o.x(), u.top + o.y(), u.right + o.x(), u.bottom + o.y()};
        r.input = (e.linkMask & LMB_Input) != 0;
        // Any link at all counts as animated.
        r.animated = e.linkMask != 0;
        r.historyTrend = dynamic_cast<const CNdHisTrend*>(&e) != nullptr;
        r.realtimeTrend = dynamic_cast<const CNdRealTrend*>(&e) != nullptr;
        r.alarmWindow = dynamic_cast<const CNdAlarmWin*>(&e) != nullptr;
        r.eventWindow = dynamic_cast<const CNdEventWin*>(&e) != nullptr;
        // Variables go to trendVars for a realtime trend, to vars otherwise; elements beyond
        // elementVars get none.
        if (i < tables_.elementVars.size()) (r.realtimeTrend ? r.trendVars : r.vars) = tables_.elementVars[i];
        regElements_.push_back(std::move(r));
    }
}

// A part uncovered by a window that went away or moved: the elements there were left
// out of the updates while covered, so they catch up before the part is painted.
void CViewPicWnd::RedrawRegion(const RtRect& region, const RtRect& inner) {
    for (size_t i = 0; i < tables_.elements.size(); ++i) {
        CNdControl& e = *tables_.elements[i];
        // Static elements and elements without links have nothing to catch up.
        if (!dynamic_[i] || e.GetLinkCount() == 0) continue;
        const NdRect r = e.GetNormRectOf();
        const RtRect er{r.left, r.top, r.right, r.bottom};
        if (er.Intersect(region).Empty()) continue;
        // An element lying wholly inside a non-empty inner rectangle is skipped: its intersection
        // with inner equals itself.
        if (!inner.Empty() && er.Intersect(inner) == er) continue;
        e.EvaluateLinks();
        // Cleared because the links were just evaluated, so the next RedrawDirtyObjects does not
        // repeat the work.
        e.changed = false;
        e.InvalidateLive(*this, nullptr);
    }
    // The whole region is repainted, whether or not any element caught up.
    update(QRect(region.left, region.top, region.right - region.left, region.bottom - region.top));
}

void CViewPicWnd::RunPictureScript(int kind, int elapsedMs) {
    const CNdLink* l = nullptr;
    int trigger = 0;
    // The runner receives trigger 9 for open, 10 for cyclic and 11 for close.
    if (kind == 2) l = tables_.open.get(), trigger = 9;
    else if (kind == 4) l = tables_.close.get(), trigger = 11;
    else if (kind == 3) {
        // Elapsed time accumulates and resets to zero rather than carrying the excess: with period
        // 1000 and 300 ms ticks, 300, 600, 900, 1200 runs the script on the fourth tick.
        cyclicElapsed_ += elapsedMs;
        if (cyclicElapsed_ < tables_.period) return;
        cyclicElapsed_ = 0;
        l = tables_.cyclic.get(), trigger = 10;
    }
    // An unknown kind leaves l null, so nothing runs.
    if (!l || !l->Tokens() || !run_) return;
    // Scripts run on a copy: a script may close the window that holds them.
    ScriptToken* copy = CopyScriptTokens(l->Tokens(), false);
    run_(copy, trigger);
    CopyScriptTokens(copy, true);
}

void CViewPicWnd::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QPoint o = ClientOrigin();
    if (tables_.hasTitle) {
        // The frame and caption are painted here; the caption is grey while the window is
        // disabled, as under a popup.
        p.fillRect(rect(), QColor(0xD4, 0xD0, 0xC8));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect cap(kFrameWidth, kFrameWidth, width() - 2 * kFrameWidth, kCaptionHeight);
        const bool active = isEnabled();
        p.fillRect(cap, active ? QColor(0x0A, 0x24, 0x6A) : QColor(0x80, 0x80, 0x80));
        p.setPen(Qt::white);
        p.drawText(cap.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, ui::ToQ(title_));
    }
    // The repainted area leaves the dirty area that InvalidateRect gathers.
    dirty_ -= e->region();
    // Double buffered: the background, then the dynamic elements meeting the area, live.
    QImage buffer = draw::ImageOf(*background_).copy();
    {
        QPainter bp(&buffer);
        auto dc = draw::OpenDC(bp, &buffer);
        // The repaint region moves into client coordinates, matching the buffer and element
        // rectangles.
        const QRegion clip = e->region().translated(-o);
        for (size_t i = 0; i < tables_.elements.size(); ++i) {
            if (!dynamic_[i]) continue;
            CNdControl& el = *tables_.elements[i];
            CBaseRect b;
            el.GetLiveBounds(b);
            const NdRect r = b.GetNormRectOf();
            // The test box is widened: bounds from 10 to 20 are tested as x from 8 through 22.
            if (!clip.intersects(QRect(r.left - 2, r.top - 2, r.right - r.left + 5, r.bottom - r.top + 5))) continue;
            el.DrawLive(*dc);
        }
    }
    // The buffer lands at the client origin, below the caption.
    p.drawImage(o, buffer);
}

void CViewPicWnd::moveEvent(QMoveEvent*) {
    const RtRect now = WindowRect();
    // Qt also reports the position given before the first show, and sizing with a move:
    // only a change of position counts.
    if (now.left == remembered_.left && now.top == remembered_.top) return;
    const RtRect former = remembered_;
    remembered_ = now;
    // The baseline is updated even when nothing is notified, as for a window not shown or not
    // visible.
    if (shown_ && isVisible() && moved_) moved_(former);
}

// A resize resets the baseline without notifying, so the next move compares against the new
// geometry.
void CViewPicWnd::resizeEvent(QResizeEvent*) { remembered_ = WindowRect(); }

void CViewPicWnd::AddDialog(QDialog* d) {
    // A dialog added twice keeps one entry.
    if (std::find(dialogs_.begin(), dialogs_.end(), d) == dialogs_.end()) dialogs_.emplace_back(d);
}

void CViewPicWnd::RemoveDialog(QDialog* d) {
    // Entries whose dialog is already destroyed are also dropped, since their QPointer reads null.
    std::erase_if(dialogs_, [d](const QPointer<QDialog>& p) { return p == d || !p; });
}

void CViewPicWnd::CancelDialogs() {
    // Taken first: a dialog ending removes itself from the list.
    const auto open = std::exchange(dialogs_, {});
    for (const QPointer<QDialog>& d : open)
        if (d) d->reject();
}

void CViewPicWnd::InvalidateRect(const NdRect& r) {
    // Empty rectangles are ignored; others shift into widget coordinates and join the dirty area.
    if (r.IsEmpty()) return;
    const QPoint o = ClientOrigin();
    const QRect q(r.left + o.x(), r.top + o.y(), r.right - r.left, r.bottom - r.top);
    dirty_ += q;
    update(q);  // opaque painting: nothing is erased first
}

void CViewPicWnd::RegisterInputObject(CNdControl* e) {
    // Registering twice keeps one entry; unregistering removes every occurrence.
    if (std::find(inputs_.begin(), inputs_.end(), e) == inputs_.end()) inputs_.push_back(e);
}

void CViewPicWnd::UnregisterInputObject(CNdControl* e) { inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), e), inputs_.end()); }

void CViewPicWnd::UpdateDynamicObjects() {
    for (auto& e : tables_.elements) {
        // Every element with links evaluates them, dynamic or not.
        if (e->GetLinkCount() == 0) continue;
        e->EvaluateLinks();
        // An input element hidden by its hide link takes no input.
        if (!(e->linkMask & LMB_Input) || !e->FindLink(LMB_Hide)) continue;
        // Registration follows the hide link's state: true registers, false unregisters.
        if (static_cast<const CAniHide*>(e->GetLink(LMB_Hide))->GetState()) RegisterInputObject(e.get());
        else UnregisterInputObject(e.get());
    }
}

void CViewPicWnd::InvalidateVarObjects(int var) {
    for (const PicVarEntry& v : tables_.varMap) {
        if (v.var != var) continue;
        // A varMap entry gives a start and count into varElements, which holds element indexes;
        // start 4 with count 3 marks varElements[4] to [6]. Both bounds are checked, so entries
        // past the end mark nothing.
        for (size_t k = v.start; k < size_t(v.start) + v.count && k < tables_.varElements.size(); ++k) {
            const size_t i = tables_.varElements[k];
            if (i < tables_.elements.size()) tables_.elements[i]->changed = true;
        }
        // Set for any entry of the variable, even one that marked nothing.
        redraw_ = true;
    }
}

void CViewPicWnd::RedrawDirtyObjects() {
    // A tick with no variable change skips the element loop.
    if (!redraw_) return;
    redraw_ = false;
    for (size_t i = 0; i < tables_.elements.size(); ++i) {
        CNdControl& e = *tables_.elements[i];
        if (!dynamic_[i] || !e.changed) continue;
        // Cleared first, so each batch of changes redraws an element once.
        e.changed = false;
        e.EvaluateLinks();
        e.InvalidateLive(*this, nullptr);
    }
}

void CViewPicWnd::TickAnimations(int elapsedMs) {
    // blinking_ holds element indexes fixed at construction.
    for (size_t i : blinking_) tables_.elements[i]->BlinkStep(*this, elapsedMs);
}

void CViewPicWnd::ApplyLanguage() {
    for (auto& e : tables_.elements) e->ApplyLanguage(*this);
}

// ---- the set ---------------------------------------------------------------------------

CPictureWindows::~CPictureWindows() {
    // z_ holds raw pointers and each window is deleted here.
    for (CViewPicWnd* w : z_) delete w;
}

CViewPicWnd* CPictureWindows::Find(int number) const {
    for (CViewPicWnd* w : z_)
        if (w->Number() == number) return w;
    return nullptr;
}

std::vector<IPictureWindow*> CPictureWindows::TopFirst() {
    std::vector<IPictureWindow*> out(z_.begin(), z_.end());
    return out;
}

bool CPictureWindows::ShowPicture(const UString& name) {
    // A press in progress gets its release before the pictures change.
    if (pressed_)
        if (IPictureWindow* w = pressed_()) w->ReleasePress();
    const int n = mgr_.FindPicture(name);
    // FindPicture gives 0 when the name is not found.
    if (n == 0) return false;
    ShowPictureNo(n);
    return true;
}

void CPictureWindows::HidePicture(const UString& name) {
    if (const int n = mgr_.FindPicture(name)) HidePictureNo(n);
}

void CPictureWindows::ClosePicture(const UString& name) {
    if (const int n = mgr_.FindPicture(name)) ClosePictureNo(n);
}

void CPictureWindows::ApplyZOrder() {
    // Raised bottom first, so the front of z_ is raised last and ends on top.
    for (auto it = z_.rbegin(); it != z_.rend(); ++it) (*it)->raise();
}

void CPictureWindows::SetCloseEnabled(bool on) {
    closeEnabled_ = on;
    if (closeHook_) closeHook_(on);
}

bool CPictureWindows::ShowPictureNo(int number) {
    CViewPicWnd* w = Find(number);
    // An already shown picture is left as it is; its open script does not run again.
    if (w && w->Shown()) return true;
    if (w) {
        w->SetShown(true);
    } else {
        PicTables t;
        // A picture that fails to load is not added.
        if (!mgr_.LoadPictureInto(t, number)) return false;
        const UString title = t.hasTitle && titleText_ ? titleText_(t.titleId) : UString();
        w = new CViewPicWnd(frame_, std::move(t), title);
        w->SetScriptRunner(run_);
        w->SetPointerHook(pointer_);
        // A move rebuilds the registrations and lets the windows below redraw the area left.
        w->SetMovedHook([this](const RtRect& former) {
            Changed();
            Uncovered(former);
        });
        w->SetLanguage(lang_);
        // New windows start at the top and are placed properly below.
        z_.insert(z_.begin(), w);
    }
    const int kind = w->Kind();
    // A kind-1 window closes every other shown kind-1 or kind-2 window it overlaps; numbers are
    // gathered first because closing changes z_.
    if (kind == 1) {
        const RtRect mine = w->WindowRect();
        std::vector<int> doomed;
        for (CViewPicWnd* o : z_)
            if (o != w && o->Shown() && (o->Kind() == 1 || o->Kind() == 2) && !o->WindowRect().Intersect(mine).Empty())
                doomed.push_back(o->Number());
        for (int n : doomed) ClosePictureNo(n);
    }
    // Z order: popups on top; always-on-top below every popup; the rest below both.
    z_.erase(std::find(z_.begin(), z_.end(), w));
    bool anyPopup = false;
    // Counts popups other than w.
    for (CViewPicWnd* o : z_) anyPopup |= o->Kind() == 3;
    size_t at = 0;
    // at ends just below the lowest popup, and for kinds other than 4 also below the lowest kind-4
    // window. With z_ = [popup, kind 4, kind 2], a kind-2 window goes to 2 and a kind-4 one to 1;
    // popups go to 0.
    if (kind != 3) {
        for (size_t i = 0; i < z_.size(); ++i)
            if (z_[i]->Kind() == 3 || (kind != 4 && z_[i]->Kind() == 4)) at = i + 1;
    }
    z_.insert(z_.begin() + ptrdiff_t(at), w);
    // A non-popup shown while a popup is open stays disabled.
    w->setEnabled(kind == 3 || !anyPopup);
    ApplyZOrder();
    w->show();
    // A popup disables every other window and the frame's close.
    if (kind == 3) {
        for (CViewPicWnd* o : z_)
            if (o != w) o->setEnabled(false);
        SetCloseEnabled(false);
    }
    Changed();
    // Links are evaluated before the first paint; the open script runs last, once the window is
    // shown and focused.
    w->UpdateDynamicObjects();
    w->update();
    w->setFocus();
    w->RunPictureScript(2, 0);
    return true;
}

void CPictureWindows::ReleasePopup(CViewPicWnd* w) {
    if (w->Kind() != 3) return;
    bool metPopup = false;
    // Walks top first, re-enabling windows until the next shown popup, which is enabled but keeps
    // those below it disabled. Close comes back only when no other shown popup remains.
    for (CViewPicWnd* o : z_) {
        if (o == w) continue;
        o->setEnabled(true);
        if (o->Kind() == 3 && o->Shown()) {
            metPopup = true;
            break;
        }
    }
    if (!metPopup) SetCloseEnabled(true);
}

void CPictureWindows::HidePictureNo(int number) {
    CViewPicWnd* w = Find(number);
    if (!w || !w->Shown()) return;
    // Not shown from here: a close script closing this picture runs no second close script.
    w->SetShown(false);
    w->RunPictureScript(4, 0);
    if (Find(number) != w) return;  // the close script closed it
    const RtRect former = w->WindowRect();
    // The rectangle was taken before hiding, so the windows below repaint what it covered.
    w->hide();
    // A hidden popup no longer holds the others: they come back as on close.
    ReleasePopup(w);
    Changed();
    Uncovered(former);
}

void CPictureWindows::ClosePictureNo(int number) {
    CViewPicWnd* w = Find(number);
    if (!w) return;
    // Only a shown window runs the close script; a hidden one already ran it when it was hidden.
    if (w->Shown()) {
        w->SetShown(false);
        w->RunPictureScript(4, 0);
        if (Find(number) != w) return;  // the close script closed it
    }
    ReleasePopup(w);
    // Open dialogs are cancelled while the window and its elements still exist.
    w->CancelDialogs();
    const RtRect former = w->WindowRect();
    z_.erase(std::find(z_.begin(), z_.end(), w));
    delete w;
    Changed();
    Uncovered(former);
}

// Closes from the top until none remain; a close script that closes other pictures only shortens
// the loop.
void CPictureWindows::CloseAll() {
    while (!z_.empty()) ClosePictureNo(z_.front()->Number());
}

void CPictureWindows::ApplyLanguage() {
    for (CViewPicWnd* w : z_) {
        // Titles are fetched again in the new language.
        if (w->Tables().hasTitle && titleText_) w->ApplyTitle(titleText_(w->Tables().titleId));
        w->ApplyLanguage();
    }
}

void CPictureWindows::NotifyVarChanged(int var) {
    for (CViewPicWnd* w : z_)
        if (w->Shown()) w->InvalidateVarObjects(var);
}

void CPictureWindows::RedrawPictures() {
    for (CViewPicWnd* w : z_)
        if (w->Shown()) w->RedrawDirtyObjects();
}

void CPictureWindows::TickAnimations(int elapsedMs) {
    for (CViewPicWnd* w : z_)
        if (w->Shown()) w->TickAnimations(elapsedMs);
}

}  // namespace nd::rt
