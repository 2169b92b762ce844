/*
 * Shows a native window control inside a drawing, either live or as a captured bitmap snapshot.
 * When no snapshot exists, Draw builds one: it creates the native window under a hidden parent,
 * captures it, destroys it, and sets the class-wide SnapshotCreated flag. While the native window
 * is shown, Draw only outlines the rect; otherwise it blits the snapshot. Scaling enforces a
 * minimum size, then recreates the shown window or rebuilds the snapshot.
 */
#include "nd/CNdWindowControl.h"

#include "nd/GraphicServices.h"

bool CNdWindowControl::SnapshotCreated = false;

namespace {

// Returns null when no editor services are registered.
void* HiddenParent() {
    nd::PicEditorServices* editor = nd::Services().editor;
    return editor ? editor->WinCtrlParent() : nullptr;
}

}  // namespace

CNdWindowControl::~CNdWindowControl() = default;

TNdControlInfo CNdWindowControl::GetTypeInfo() const { return *GetControlInfo(OT_WindowControl); }

ObjCaps CNdWindowControl::GetCaps() const { return GetStaticCaps(OT_WindowControl); }

void CNdWindowControl::Draw(nd::draw::DC& dc) {
    // This call paints nothing; the new snapshot appears on the next Draw.
    if (!Snapshot) {
        SnapshotCreated = true;
        CreateControlWindow();
        return;
    }
    if (IsNativeShownNow()) {
        const nd::draw::Pen old = dc.SelectPen(nd::draw::Pen{PS_Solid, 6, 0});
        dc.Rectangle(GetIntRect());
        dc.SelectPen(old);
        return;
    }
    CBaseRect r(Left, Top, Right, Bottom);
    dc.BitBlt(int32_t(Left), int32_t(Top), int32_t(r.GetWidth()), int32_t(r.GetHeight()), *Snapshot, 0, 0,
              nd::draw::SRCCOPY);
}

void CNdWindowControl::ScaleRect(const NdDRect& from, const NdDRect& to) {
    CNdControl::ScaleRect(from, to);
    Normalize();
    double wmin = 0, hmin = 0;
    GetMinSize(wmin, hmin);
    // Minimum sizes grow the rect down and right, keeping the top-left fixed.
    if (Bottom - Top < hmin) Bottom = Top + hmin;
    if (Right - Left < wmin) Right = Left + wmin;
    if (IsNativeShownNow()) {
        // Hiding and showing again with the same parent recreates the live window at the new size.
        void* parent = ParentWnd;
        SetNativeShown(false, parent);
        SetNativeShown(true, parent);
    } else {
        DropSnapshot();
        CreateControlWindow();
    }
}

void CNdWindowControl::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdWindowControl::SetNativeShown(bool shown, void* parent) {
    ParentWnd = parent ? parent : HiddenParent();
    if (shown) {
        CreateNativeWindow(ParentWnd);
        ShowNativeWindow(true);
    } else {
        // Hiding refreshes the snapshot from the live window before the window is destroyed.
        DropSnapshot();
        CaptureSnapshot();
        ShowNativeWindow(false);
        DestroyNativeWindow();
    }
}

const nd::draw::DC* CNdWindowControl::GetSnapshot() {
    CreateControlWindow();
    return Snapshot.get();
}

void CNdWindowControl::ReleaseNative() {
    DestroyNativeWindow();
    Snapshot.reset();
}

void CNdWindowControl::CreateControlWindow() {
    // Returns at once if a snapshot exists, so repeated GetSnapshot calls reuse it.
    if (Snapshot) return;
    ParentWnd = HiddenParent();
    CreateNativeWindow(ParentWnd);
    CaptureSnapshot();
    DestroyNativeWindow();
}
