// The editor-side base of window elements (alarm and event windows). The editor shows
// such an element either as a captured picture of a real window or as that live window
// itself; the live window belongs to the subclass, this class keeps the states.
#pragma once

#include <memory>

#include "nd/CNdControl.h"

class CNdWindowControl : public CNdControl {
public:
    // Set when a paint found no snapshot and asked for one; the picture editor clears
    // it, repaints, and repaints once more when a repaint set it again.
    static bool SnapshotCreated;

    CNdWindowControl() = default;
    ~CNdWindowControl() override;

    void Offset(double dx, double dy) override { CBaseRect::Offset(dx, dy); }
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    void Draw(nd::draw::DC& dc) override;
    // A window has no path: it draws (its snapshot) through the device context.
    void DrawPlus(nd::draw::Graphics& g) override { DrawOnGraphics(g); }
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    CNdWindowControl* AsWindowControl() override { return this; }

    virtual void GetMinSize(double& width, double& height) const {
        width = 0;
        height = 0;
    }
    virtual void CreateNativeWindow(void* /*parent*/) {}
    virtual void ShowNativeWindow(bool /*show*/) {}
    virtual void DestroyNativeWindow() {}
    virtual void CaptureSnapshot() {}
    virtual void TakeNativeWindowFrom(CNdWindowControl& /*other*/) {}
    virtual bool SupportsNativeWindow() const { return false; }
    virtual void SetNativeShown(bool shown, void* parent = nullptr);
    virtual bool IsNativeShownNow() const { return SupportsNativeWindow() && IsNativeShown != 0; }
    virtual const nd::draw::DC* GetSnapshot();
    virtual void ReleaseNative();
    virtual void CopyWindowFrom(const CNdWindowControl& other) = 0;

    // Makes the snapshot when there is none: the live window is created under the
    // editor's hidden parent, captured and destroyed again.
    void CreateControlWindow();
    void DropSnapshot() { Snapshot.reset(); }

    uint8_t IsNativeShown = 0;
    uint8_t HasNativeWindow = 0;
    // The captured picture: a memory context the live window was painted into.
    std::unique_ptr<nd::draw::DC> Snapshot;
    void* ParentWnd = nullptr;
};
