// The controller's commands on the selection: drawing order, alignment, distribution,
// mirrors and turns, grouping, locking, deleting, paste, nudging, batch size and the style
// and text attributes of the tool bars. Each change is one undo step.
#include <algorithm>
#include <set>

#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdUnion.h"
#include "nd/CNdWindowControl.h"
#include "nd/CVirtualPic.h"
#include "nd/ObjTypes.h"
#include "nd/draw/surface.h"
#include "nd/numtext.h"
#include "nd/picedit/Clipbrd.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/shell/names.h"

namespace nd::picedit {

namespace {

// A null element gives type 0.
int32_t TypeOf(const CNdControl* el) { return el ? el->GetTypeInfo().TypeId : 0; }

// Only alarm and event windows carry a window number; every other element gives 0.
uint16_t WinIdOf(const CNdControl* el) {
    if (const auto* a = dynamic_cast<const CNdAlarmWin*>(el)) return a->WinID;
    if (const auto* e = dynamic_cast<const CNdEventWin*>(el)) return e->WinID;
    return 0;
}

// True if any element in any open picture already uses the number.
bool WinIdInUse(const TPicUIMgr* m, uint16_t id) {
    if (!m) return false;
    for (int i = 0; i < m->GetCount(); ++i)
        for (const CNdControl* el : m->GetItem(i)->Picture.Objects())
            if (WinIdOf(el) == id) return true;
    return false;
}

// The selected elements in the picture's drawing order, backmost first.
std::vector<CNdControl*> InDrawingOrder(const CNdPicture& pic, const std::vector<CNdControl*>& sel) {
    std::vector<CNdControl*> out;
    for (CNdControl* el : pic.Objects())
        if (std::find(sel.begin(), sel.end(), el) != sel.end()) out.push_back(el);
    return out;
}

}  // namespace

void FitTextToContent(CNdText& t, bool keepWidth) { PicEdUi().FitText(t, keepWidth); }

// The counter persists between calls and wraps from 0xFFFF to 1, so 0 is never handed out. If
// every number is taken, the last one tried is returned anyway.
uint16_t NextWindowNumber(const TPicUIMgr* pictures) {
    static uint16_t counter = 0;
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        counter = uint16_t(counter == 0xFFFF ? 1 : counter + 1);
        if (!WinIdInUse(pictures, counter)) return counter;
    }
    return counter;
}

// The selected elements are added to the group without being taken out of the picture; RecalcRect
// then gives the group the selection's bounds. Align, Space and turns work on this group.
void TPicEd::FillGroup(CNdPicture& group) const {
    for (CNdControl* el : Selection) group.AppendObject(el);
    group.RecalcRect();
}

// Cancel runs before the mode is set, so the old selection and tool are gone. The clones replace
// the preview and get names not used before. The last pointer position is then replayed through
// MouseMove.
void TPicEd::Paste() {
    CNdPicture* pic = Picture();
    std::unique_ptr<CNdPicture> clones = MyClipbrd().ClonesForPaste();
    if (!pic || !clones) return;
    Cancel();
    SetEditMode(PMOD_PASET);
    PastePreview = std::move(clones);
    // The names given earlier in this paste count as taken too.
    std::set<UString> given;
    for (CNdControl* el : PastePreview->Objects()) {
        if (!el->GetName() || el->GetName()->empty()) continue;
        // Each name is first made unique; if an earlier clone in this same paste already got it,
        // the number is bumped until it is free.
        UString n = shell::MakeUniqueName(*el->GetName());
        while (given.count(n)) n = shell::MakeUniqueName(shell::IncNameNumber(n));
        given.insert(n);
        el->SetName(n);
    }
    PastePreview->RecalcRect();
    // The bounds are computed, the preview is shifted so its top-left is at (0,0), and the bounds
    // are computed again after the shift.
    PastePreview->Offset(-PastePreview->Left, -PastePreview->Top);
    PastePreview->RecalcRect();
    BandShown = false;
    MouseMove(0, LastX, LastY);
}

// Locked elements are left out first. A single selected element with a live native window is never
// deleted. The list is swapped out, so Cancel clears the UI and hides the live window before the
// elements are destroyed.
void TPicEd::DeleteSelection() {
    ExcludeLocked();
    CNdPicture* pic = Picture();
    if (!pic || Selection.empty()) return;
    if (Selection.size() == 1 && LiveWindow) return;
    PushUndoSnapshot();
    std::vector<CNdControl*> doomed;
    doomed.swap(Selection);
    SizeMarks.Clear();
    MultiMarks.Clear();
    Cancel();
    for (CNdControl* el : doomed) pic->DeleteObject(el);
    RepaintPicEd(this);
}

void TPicEd::Nudge(int direction) {
    ExcludeLocked();
    if (Selection.empty()) return;
    // Ctrl, from the key event or as currently held, makes a step 5 pixels; for example, direction
    // 3 with Ctrl gives dx=-5.
    const int step = CtrlHeld || PicEdUi().CtrlDown() ? 5 : 1;
    const int dx = direction == 3 ? -step : direction == 4 ? step : 0;
    const int dy = direction == 1 ? -step : direction == 2 ? step : 0;
    // In vertex mode, the current vertex is moved by a keyboard drag: VertexEdit stage 2 at the
    // point, stage 3 at the target, then stage 1 at the target, with KeyVertex set throughout.
    if (Mode == PMOD_MODIFY || Mode == PMOD_MODIFYING) {
        if (CurVertex < 0 || CurVertex >= VertexMarks.GetCount()) return;
        const NdPoint p = VertexMarks.GetPoint(CurVertex);
        KeyVertex = true;
        VertexEdit(p.x, p.y, 2);
        PicEdUi().SetStatus(0, CrtFormat(u"(%d,%d)", p.x, p.y));
        VertexEdit(p.x + dx, p.y + dy, 3);
        VertexEdit(p.x + dx, p.y + dy, 1);
        KeyVertex = false;
        return;
    }
    // A held key is one step; a saved picture always gets a fresh one.
    const int64_t now = PicEdNowMs();
    // Nudges less than a second apart share one snapshot: presses at 0, 400 and 900 ms make one
    // undo step, and a press at 2000 ms starts a new one.
    if (now - LastNudgeMs > 1000 || AtSavedPos()) PushUndoSnapshot();
    LastNudgeMs = now;
    for (CNdControl* el : Selection) el->Offset(dx, dy);
    AfterChange();
    UpdateSelectionUI(int(Selection.size()));
}

void TPicEd::SendToTop() {
    ExcludeLocked();
    CNdPicture* pic = Picture();
    if (!pic || Selection.empty()) return;
    PushUndoSnapshot();
    // Done in drawing order, so the moved elements keep their order among themselves at the top.
    for (CNdControl* el : InDrawingOrder(*pic, Selection)) {
        pic->RemoveObject(el);
        pic->AppendObject(el);
    }
    AfterChange();
}

void TPicEd::SendToBottom() {
    ExcludeLocked();
    CNdPicture* pic = Picture();
    if (!pic || Selection.empty()) return;
    PushUndoSnapshot();
    const std::vector<CNdControl*> order = InDrawingOrder(*pic, Selection);
    // Walking backwards and inserting each at 0 leaves the backmost selected element at index 0,
    // so their relative order is kept.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        pic->RemoveObject(*it);
        pic->InsertObject(0, *it);
    }
    AfterChange();
}

void TPicEd::StepOrder(bool up) {
    ExcludeLocked();
    CNdPicture* pic = Picture();
    if (!pic || Selection.size() != 1 || !Owner->Undo()) return;
    // The snapshot is taken before the move but pushed only if something moved. Ctrl chooses
    // MoveForward or MoveBackward, and no Ctrl chooses the overlap-based moves.
    auto item = std::make_unique<TUndoChangeAll>(*pic);
    CNdControl* el = Selection.front();
    const bool ctrl = CtrlHeld || PicEdUi().CtrlDown();
    const bool moved = up ? (ctrl ? pic->MoveForward(el) : pic->MoveAboveNextOverlap(el))
                          : (ctrl ? pic->MoveBackward(el) : pic->MoveBelowPrevOverlap(el));
    // Already frontmost (backmost): the step is dropped.
    if (!moved) return;
    Owner->Undo()->Push(std::move(item));
    AfterChange();
}

void TPicEd::SendUp1() { StepOrder(true); }
void TPicEd::SendDown1() { StepOrder(false); }

void TPicEd::Align(int edge) {
    ExcludeLocked();
    if (Selection.size() < 2) return;
    PushUndoSnapshot();
    CVirtualPic group;
    FillGroup(group);
    // Edges 0 to 4 choose lefts, centres, rights, tops and middles; any other value aligns
    // bottoms.
    switch (edge) {
        case 0: group.AlignLefts(); break;
        case 1: group.AlignCentres(); break;
        case 2: group.AlignRights(); break;
        case 3: group.AlignTops(); break;
        case 4: group.AlignMiddles(); break;
        default: group.AlignBottoms(); break;
    }
    AfterChange();
}

void TPicEd::Space(bool horizontal) {
    ExcludeLocked();
    if (Selection.size() < 2) return;
    CVirtualPic group;
    FillGroup(group);
    // The selected elements' pen-bound sizes along the axis are summed and compared with the
    // group's extent.
    double sum = 0;
    for (CNdControl* el : Selection) {
        const NdDRect b = el->GetPenBoundsD();
        sum += horizontal ? b.right - b.left : b.bottom - b.top;
    }
    // Too wide to fit: nothing moves and no step is recorded.
    if ((horizontal ? group.GetWidth() : group.GetHeight()) - sum < 0) return;
    PushUndoSnapshot();
    if (horizontal) group.DistributeHorizontally();
    else group.DistributeVertically();
    AfterChange();
}

// The member pointer is called only when both axes are used (turns); a single axis calls MirrorX
// or MirrorY about the group's centre.
void TPicEd::TurnAboutCentre(void (CNdControl::*turn)(double, double), bool useX, bool useY) {
    ExcludeLocked();
    if (Selection.empty()) return;
    PushUndoSnapshot();
    CVirtualPic group;
    FillGroup(group);
    double cx, cy;
    group.GetCenter(cx, cy);
    for (CNdControl* el : Selection) {
        if (useX && useY) (el->*turn)(cx, cy);
        else if (useX) el->MirrorX(cx);
        else el->MirrorY(cy);
    }
    AfterChange();
}

void TPicEd::MirrorX() { TurnAboutCentre(nullptr, true, false); }
void TPicEd::MirrorY() { TurnAboutCentre(nullptr, false, true); }
void TPicEd::Rotate90() { TurnAboutCentre(&CNdControl::RotateRightAbout, true, true); }
void TPicEd::Rotate90Rev() { TurnAboutCentre(&CNdControl::RotateLeftAbout, true, true); }

void TPicEd::MakeUnion() {
    CNdPicture* pic = Picture();
    if (!pic || Selection.size() < 2) return;
    for (CNdControl* el : Selection)
        if (TypeOf(el) == OT_LibItem) {
            PicEdUi().ShowError(u"复合元件里面不可以包含组合模块");
            return;
        }
    // k is the highest picture index among the selected elements.
    int k = -1;
    for (CNdControl* el : Selection) k = std::max(k, pic->IndexOf(el));
    PushUndoSnapshot();
    CVirtualPic group;
    const std::vector<CNdControl*> order = InDrawingOrder(*pic, Selection);
    // The group receives the elements frontmost first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) group.AppendObject(*it);
    group.RecalcRect();
    const int n = int(order.size());
    auto* u = new CNdUnion;
    u->GroupSelection(*pic, group);
    u->RecalcRect();
    // k+1-n is where MakeLibItem's item ends up after its deletions: for selected indices 2, 5 and
    // 7 it is 5.
    pic->InsertObject(k + 1 - n, u);
    SelectOnly(u);
    RepaintPicEd(this);
}

bool TPicEd::MakeLibItem() {
    CNdPicture* pic = Picture();
    if (!pic || Selection.empty()) return false;
    // A single library item is already what is wanted, so this counts as success with nothing
    // built.
    if (Selection.size() == 1 && TypeOf(Selection.front()) == OT_LibItem) return true;
    for (CNdControl* el : Selection)
        if (TypeOf(el) == OT_LibItem || TypeOf(el) == OT_ParamItem) {
            PicEdUi().ShowWarning(u"组合模块里面不可以嵌套组合模块");
            return false;
        }
    int k = -1;
    for (CNdControl* el : Selection) k = std::max(k, pic->IndexOf(el));
    PushUndoSnapshot();
    CVirtualPic group;
    const std::vector<CNdControl*> order = InDrawingOrder(*pic, Selection);
    for (auto it = order.rbegin(); it != order.rend(); ++it) group.AppendObject(*it);
    group.RecalcRect();
    auto* item = new CNdLibItem;
    item->BuildFromSelection(group);
    // The item goes in just above the topmost selected element, and the originals are deleted
    // afterwards. For indices 2, 5 and 7 it goes in at 8 and ends at 5.
    pic->InsertObject(k + 1, item);
    for (CNdControl* el : order) pic->DeleteObject(el);
    Selection.clear();
    SelectOnly(item);
    RepaintPicEd(this);
    return true;
}

template <class Group>
void TPicEd::Ungroup(int32_t type) {
    CNdPicture* pic = Picture();
    if (!pic || Selection.size() != 1 || TypeOf(Selection.front()) != type) return;
    auto* g = static_cast<Group*>(Selection.front());
    PushUndoSnapshot();
    const int i = pic->IndexOf(g);
    // The selection is cleared before the group is removed and deleted, so it never points at the
    // deleted object.
    Selection.clear();
    pic->RemoveObject(g);
    CVirtualPic back;
    g->Ungroup(i, *pic, back);
    delete g;
    Selection = back.Objects();
    Mode = PMOD_NULL;
    SetEditMode(PMOD_SELECT);
    UpdateSelectionUI(int(Selection.size()));
    RepaintPicEd(this);
}

void TPicEd::BreakUnion() { Ungroup<CNdUnion>(OT_Union); }
void TPicEd::BreakLibItem() { Ungroup<CNdLibItem>(OT_LibItem); }

// Builds a temporary library item if needed, saves it, then breaks it apart again unless the
// selection already was one item.
void TPicEd::SaveToLib() {
    if (Selection.empty()) return;
    const bool wasItem = Selection.size() == 1 && TypeOf(Selection.front()) == OT_LibItem;
    if (!MakeLibItem() || Selection.size() != 1) return;
    PicEdUi().SaveToLibrary(*static_cast<CNdLibItem*>(Selection.front()));
    if (!wasItem) BreakLibItem();
}

void TPicEd::ToggleLock() {
    // Ignored while UpdatingUI is set, so a check made by UpdateStyleUI does not flip the lock
    // again.
    if (UpdatingUI || Selection.size() != 1 || Mode != PMOD_SELECT) return;
    PushUndoSnapshot();
    Selection.front()->isLock = Selection.front()->isLock ? 0 : 1;
    AfterChange();
    UpdateStyleUI(*Selection.front());
}

void TPicEd::BatchSize() {
    ExcludeLocked();
    if (Selection.size() < 2) return;
    int wMode = 0, wValue = 0, hMode = 0, hValue = 0;
    if (!PicEdUi().AskBatchSize(wMode, wValue, hMode, hValue)) return;
    PushUndoSnapshot();
    // Mode 3 takes the typed value, mode 1 the smallest size, and any other non-zero mode the
    // largest. For widths 40, 60 and 50, mode 1 gives 40 and mode 2 gives 60. Mode 0 leaves that
    // dimension alone.
    auto pick = [this](int mode, int value, bool width) {
        auto size = [width](CNdControl* el) { return width ? el->Right - el->Left : el->Bottom - el->Top; };
        if (mode == 3) return double(value);
        // From the first element: a fixed start would cap every larger size.
        double v = size(Selection.front());
        for (CNdControl* el : Selection) v = mode == 1 ? std::min(v, size(el)) : std::max(v, size(el));
        return v;
    };
    const double w = pick(wMode, wValue, true), h = pick(hMode, hValue, false);
    for (CNdControl* el : Selection) {
        const NdDRect from{el->Left, el->Top, el->Right, el->Bottom};
        NdDRect to = from;
        if (wMode != 0) to.right = to.left + w;
        if (hMode != 0) to.bottom = to.top + h;
        // Each element is scaled from its old rectangle into a new one with the same top-left
        // corner.
        el->ScaleRect(from, to);
    }
    AfterChange();
}

void TPicEd::SetSelectionAttr(int code, int value) {
    // Code 4 sets the lock, so locked elements stay in the selection for it; otherwise locked
    // elements could never be unlocked here. The other codes: 1 pen colour, 2 fill, 3 pen style
    // index, 5 transparency, 6 gradient end, 7 fill style, 8 to 13 font, 14 text, 15 to 20
    // alignment, 21 wrap, 22 fit.
    if (code != 4) ExcludeLocked();
    if (Selection.empty()) return;
    const bool ctrl = PicEdUi().CtrlDown();
    PushUndoSnapshot();
    for (CNdControl* el : Selection) {
        const ObjCaps caps = el->GetCaps();
        const int32_t type = TypeOf(el);
        if (code == 4) el->isLock = value;
        if (code == 5) el->Brush.SetStyle(value == 1 ? BS_Hollow : BS_Solid);
        if (caps[ObjCap::hasPen]) {
            if (code == 1) {
                el->Pen.SetColor(value);
                if (auto* t = dynamic_cast<CNdText*>(el)) t->Font.SetColor(value);
                if (auto* b = dynamic_cast<CNdButton*>(el)) {
                    b->Font.SetColor(value);
                    b->Color2 = b->Color3 = value;
                    // Pen colour on a button also sets its text colours, and the disabled text
                    // colour is fixed at light grey.
                    b->Color4 = 0xC0C0C0;
                }
            }
            if (code == 3) {
                int width = 1, style = 0;
                StyleIndexToPen(value, width, style);
                el->Pen.SetWidth(width);
                el->Pen.SetStyle(style);
            }
        }
        // A window control drops its snapshot when no live window is shown; if it is the live
        // window and currently shown, it is hidden and shown again so the change appears.
        if (CNdWindowControl* w = el->AsWindowControl()) {
            if (!LiveWindow) {
                w->DropSnapshot();
            } else if (LiveWindow == w && w->IsNativeShownNow()) {
                w->ShowNativeWindow(false);
                w->ShowNativeWindow(true);
            }
        }
        if (caps[ObjCap::hasBrush]) {
            if (code == 2) el->Brush.SetColor(value), el->Brush.SetFromColor(value);
            if (code == 6) el->Brush.SetToColor(value);
            if (code == 7) el->Brush.SetFillStyle(value), el->Brush.SetFromColor(el->Brush.GetColor());
        }
        auto styleBit = [&](FontDesc& d) {
            // Codes 10, 11, 12 and 13 toggle style bits 1, 2, 8 and 4.
            const int bit = code == 10 ? 1 : code == 11 ? 2 : code == 12 ? 8 : code == 13 ? 4 : 0;
            if (bit) d.Style = uint8_t(value ? (d.Style | bit) : (d.Style & ~bit));
        };
        if (type == OT_Text) {
            auto* t = static_cast<CNdText*>(el);
            FontDesc d = t->Font.Desc;
            if (code == 8) d.SetFace(AttrText);
            if (code == 9) d.Height = value;
            styleBit(d);
            if (code == 14) t->SetText(AttrText);
            if (code == 15) t->TextAlign = CNdText::kAlignLeft;
            if (code == 16) t->TextAlign = CNdText::kAlignCentre;
            if (code == 17) t->TextAlign = CNdText::kAlignRight;
            if (code == 18) t->VAlign = CNdText::kVAlignTop;
            if (code == 19) t->VAlign = CNdText::kVAlignCentre;
            if (code == 20) t->VAlign = CNdText::kVAlignBottom;
            if (code == 21) t->WordWrap = value;
            if (code == 22) FitTextToContent(*t, ctrl);
            // The font description is written back for every code, keeping the current font
            // colour.
            t->Font.SetDesc(d, t->Font.GetColor());
        } else if (type == OT_Button) {
            auto* b = static_cast<CNdButton*>(el);
            FontDesc d = b->Font.Desc;
            if (code == 8) d.SetFace(AttrText);
            if (code == 9) d.Height = value;
            styleBit(d);
            if (code == 14) b->Text = AttrText;
            b->Font.SetDesc(d, b->Font.GetColor());
        }
        // Parameterised unions and items recompute their bounds after any attribute change.
        if (type == OT_ParamUnion || type == OT_ParamItem) el->RecalcRect();
    }
    AfterChange();
}

void TPicEd::ShowSelectionProperties() {
    if (Selection.size() != 1 || !Owner || !Owner->Undo()) return;
    CNdControl* el = Selection.front();
    CNdWindowControl* w = el->AsWindowControl();
    // A window control that supports a native window, and is not showing one, gets it shown in the
    // page's live panel while its properties are edited.
    if (w && w->SupportsNativeWindow() && !w->IsNativeShownNow() && Owner->EditorPage() && Owner->EditorPage()->LivePanel()) {
        LiveWindow = w;
        w->SetNativeShown(true, Owner->EditorPage()->LivePanel());
    }
    // The snapshot is taken before the dialog and pushed only if the dialog returns true.
    auto item = std::make_unique<TUndoChangeAll>(Owner->Picture);
    if (PicEdUi().ShowElementProps(*el)) Owner->Undo()->Push(std::move(item));
    // Forces SetEditMode to rebuild the marks, since the element's bounds may have changed.
    Mode = PMOD_NULL;
    SetEditMode(PMOD_SELECT);
    UpdateStyleUI(*el);
    if (LiveWindow && LiveWindow->IsNativeShownNow()) {
        LiveWindow->ShowNativeWindow(false);
        LiveWindow->ShowNativeWindow(true);
    }
    RepaintPicEd(this);
}

}  // namespace nd::picedit
