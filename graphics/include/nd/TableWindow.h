// The part the alarm and event windows share: window id, format, the live window's
// operations, no turns or mirrors, the 30 x 30 minimum, copies without id or live window.
#pragma once

#include "nd/CNdWindowControl.h"
#include "nd/GraphicStore.h"
#include "nd/WindowFormat.h"

// Derived is the class Clone creates, FormatT the column format, Kind the live window's kind and
// MinRows the least number of grid rows kept when the form is fitted.
template <class Derived, class FormatT, nd::PreviewKind Kind, int MinRows>
class TableWindow : public CNdWindowControl {
public:
    static constexpr int kMinRows = MinRows;

    // A window shown at this moment is hidden first, then the live window is destroyed.
    ~TableWindow() override {
        if (IsNativeShownNow()) SetNativeShown(false, ParentWnd);
        Live.Destroy(*this);
    }

    void LoadStore(nd::CNdObjAr& ar) override {
        CNdControl::LoadStore(ar);
        nd::StoreNarrow<uint16_t>(ar, u"WinID", WinID, 0);
        ar.LoadStoreChild(u"Format", Format);
    }
    // The copy goes through CopyWindowFrom, so it starts with WinID 0, no live window or snapshot,
    // and the source's parent window.
    CNdControl* Clone() const override {
        auto* c = new Derived;
        c->CopyWindowFrom(*this);
        return c;
    }
    // A window element is never turned or mirrored.
    void RotateLeftAbout(double, double) override {}
    void RotateRightAbout(double, double) override {}
    void MirrorX(double) override {}
    void MirrorY(double) override {}

    void GetMinSize(double& width, double& height) const override { width = height = 30; }
    void CreateNativeWindow(void* parent) override {
        // When Open fails nothing else happens; otherwise the grid is filled and fitted while the
        // form is still hidden, and only then does Finish show it.
        if (!Live.Open(parent)) return;
        UpdatePreviewGrid();
        RefreshPreview();
        Live.Finish(*this, parent);
    }
    void ShowNativeWindow(bool show) override { Live.Show(*this, show); }
    void DestroyNativeWindow() override { Live.Destroy(*this); }
    void CaptureSnapshot() override { Live.Capture(*this); }
    void TakeNativeWindowFrom(CNdWindowControl& other) override {
        // Only a TableWindow of this same instantiation can hand over its live window; any other
        // element is ignored.
        if (auto* w = dynamic_cast<TableWindow*>(&other)) Live.TakeFrom(*this, other, w->Live);
    }
    bool SupportsNativeWindow() const override { return true; }
    void CopyWindowFrom(const CNdWindowControl& other) override {
        CNdControl::CopyFrom(static_cast<const CNdControl*>(&other));
        WinID = 0;
        // Format is copied only from the same instantiation; otherwise it keeps its current value.
        if (const auto* w = dynamic_cast<const TableWindow*>(&other)) Format.CopyFrom(w->Format);
        Live.Destroy(*this);
        DropSnapshot();
        IsNativeShown = HasNativeWindow = 0;
        ParentWnd = other.ParentWnd;
    }

    virtual void UpdatePreviewGrid() = 0;
    // By default this only fits the form to the element; derived classes may override it.
    virtual void RefreshPreview() { Live.Fit(*this, MinRows); }

    uint16_t WinID = 0;
    FormatT Format;
    nd::LivePreview Live{Kind};
};
