// The base of every visible picture element: a rectangle with a pen, a brush, an
// optional name, twelve link slots, a compiled id and a lock flag. It fixes the
// operations every element class fills in: geometry, drawing frame, pen bounds and
// handles, scaling, links, variable renaming and text registration.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nd/CBaseRect.h"
#include "nd/CNdBrush.h"
#include "nd/CNdLink.h"
#include "nd/CNdPen.h"
#include "nd/GraphicServices.h"
#include "nd/draw/dc.h"
#include "nd/draw/graphics.h"
#include "nd/draw/region.h"
#include "nd/ObjTypes.h"

class CNdWindowControl;

// What SaveGeometry leaves and RestoreGeometry reads back: one entry per element, a plain
// rectangle or a clone of the element where the rectangle cannot restore it.
using GeometryList = std::vector<std::unique_ptr<CBaseRect>>;

class CNdControl : public CBaseRect {
    ND_DECLARE_DYNCREATE(CNdControl)
public:
    CNdControl() = default;
    explicit CNdControl(const nd::NdRect& r) : CBaseRect(r) {}
    CNdControl(double left, double top, double right, double bottom) : CBaseRect(left, top, right, bottom) {}
    CNdControl(const CNdControl&) = delete;
    CNdControl& operator=(const CNdControl&) = delete;
    ~CNdControl() override;

    // CBaseRect operations this class changes.
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdControl* Clone() const override;
    void CopyFrom(const CBaseRect& other) override;
    bool PtInRect(int32_t x, int32_t y) const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x) override;
    void MirrorY(double y) override;

    // The control's own operations, in table order.
    virtual TNdControlInfo GetTypeInfo() const;
    virtual ObjCaps GetCaps() const;
    virtual void AttachDefaultLinks() {}
    virtual void RecalcRect() {}
    virtual void Draw(nd::draw::DC& dc);
    virtual void DrawPlus(nd::draw::Graphics& g);
    virtual std::unique_ptr<nd::draw::Path> GetPath() const { return nullptr; }
    virtual void DrawOnGraphics(nd::draw::Graphics& g);
    virtual void DrawShape(nd::draw::DC&) {}
    virtual void ScaleRect(const NdDRect& from, const NdDRect& to);
    virtual void GetPenBounds(CBaseRect& out) const;
    virtual void DeflateByPen(CBaseRect& r) const;
    virtual void ScaleTo(const NdDRect& to);
    virtual nd::draw::Pen GetGdiPen() const { return Pen.CreateGdiPen(); }
    virtual nd::draw::Brush GetGdiBrush() const { return Brush.CreateGdiBrush(); }
    virtual void ApplyLanguage(int32_t language);
    virtual void RegisterLangTexts(const nd::UString& prefix);
    virtual CNdPen& GetPen() { return Pen; }
    virtual CNdBrush& GetBrush() { return Brush; }
    virtual CNdWindowControl* AsWindowControl() { return nullptr; }
    // None means no fill.
    virtual void SetBrush(const CNdBrush* brush);
    // None changes nothing.
    virtual void SetPen(const CNdPen* pen);
    virtual void AddSizeHandles(std::vector<nd::NdPoint>& handles) const;
    virtual void AddShapeHandles(std::vector<nd::NdPoint>&) const {}
    // The hit region in picture pixels; none when it cannot be built (the rectangle is tested).
    virtual std::optional<nd::draw::Region> CreateRgn() const;
    virtual bool TestAny() const { return false; }
    // Reads the entry at index and advances it; past the list nothing changes.
    virtual void RestoreGeometry(const GeometryList& list, size_t& index);
    virtual void SaveGeometry(GeometryList& list) const;
    virtual int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName);
    // The compile check: a compiled id for a top-level element, then every enabled link.
    // msg is the caller's copy; false when anything failed.
    virtual bool Compile(nd::CompileMessage& msg);
    virtual CNdLink* GetLink(int slot) const;
    virtual int GetLinkCount() const;
    virtual int GetEnabledLinkCount() const;
    virtual CNdLink* GetInputLink() const { return GetLink(LS_Input); }
    virtual CNdLink* GetOutputLink() const { return GetLink(LS_Output); }
    virtual int GetInputKind() const;
    virtual int GetOutputKind() const;
    // Places a link in the slot its kind names and takes it over; the link that slot
    // held is deleted. A link of a base class names no slot: it is deleted and false
    // is returned. No link empties the input slot.
    virtual bool SetLink(CNdLink* link);
    virtual void DeleteLink(int slot);
    virtual void DeleteAllLinks();
    // Nothing for none.
    virtual void CopyFrom(const CNdControl* control);
    virtual void CopyLinks(const CNdControl& control);

    using CBaseRect::CopyFrom;

    void SetName(std::optional<nd::UString> name);
    const std::optional<nd::UString>& GetName() const { return Name; }
    // ":" type name, "_" name when named, then "(X=left,Y=top)" rounded.
    nd::UString GetDescription() const;
    // The point where the ray from the rectangle's centre towards (x, y) meets the inscribed
    // ellipse; (x, y) itself for a rectangle narrower or lower than 1.
    NdDPoint GetEllipseBorderPoint(double x, double y) const;
    double PenMargin() const { return (Pen.Width - 1) / 2.0; }
    void ShrinkByPen(double& left, double& top, double& right, double& bottom) const;
    nd::NdRect GetPenBoundsInt() const;
    NdDRect GetPenBoundsD() const;

    CNdBrush Brush;
    CNdPen Pen;
    std::array<std::unique_ptr<CNdLink>, LS_Count> Links;
    std::optional<nd::UString> Name;
    int32_t CID = 0;
    int32_t isLock = 0;
};

// The link's sub-kind when it sits in the input (output) slot, else 0; 0 for none.
int InputKindOf(const CNdLink* link);
int OutputKindOf(const CNdLink* link);
