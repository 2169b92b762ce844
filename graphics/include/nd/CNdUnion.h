// The group element: owns other elements, in drawing order, and behaves as one object when
// moved, scaled, turned, drawn, hit or given a pen or a brush. Its rectangle follows its children.
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdControl.h"

class CNdPicture;
class CVirtualPic;
class CNdLibItem;

class CNdUnion : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdUnion)
public:
    // Beyond this many children the compiled record cannot say the count.
    static constexpr size_t kMaxChildren = 32767;

    CNdUnion() = default;
    ~CNdUnion() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CNdUnion* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x) override;
    void MirrorY(double y) override;
    TNdControlInfo GetTypeInfo() const override;
    // Every flag holds only when it holds for every child too.
    ObjCaps GetCaps() const override;
    void RecalcRect() override;
    void Draw(nd::draw::DC& dc) override;
    void DrawPlus(nd::draw::Graphics& g) override;
    void DrawShape(nd::draw::DC& dc) override;
    // A locked group is left as it is, children included.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void ScaleTo(const NdDRect& to) override;
    void ApplyLanguage(int32_t language) override;
    void RegisterLangTexts(const nd::UString& prefix) override;
    void SetBrush(const CNdBrush* brush) override;
    void SetPen(const CNdPen* pen) override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    // Turns a library element into a plain group of link-less leaves in its saved layout.
    virtual void BuildFromLibItem(const CNdLibItem& item);
    virtual bool HasTextOrImage() const;
    virtual void CopyFromUnion(const CNdUnion& other);
    // Takes the selection's elements (topmost first) out of the picture as children.
    virtual void GroupSelection(CNdPicture& picture, CVirtualPic& selection);
    // Hands every child back to the picture at index + i and to the selection.
    virtual void Ungroup(int index, CNdPicture& picture, CVirtualPic& selection);
    virtual void SetChildrenPenStyle(int32_t style, int32_t width);
    virtual void SetChildrenPenColor(int32_t colour);
    virtual void SetChildrenBrushStyle(uint32_t style, int32_t hatch);
    virtual void SetChildrenBrushColor(int32_t colour);

    // A copy of a whole picture: its rectangle and clones of its objects.
    void GroupFrom(const CNdPicture& picture);
    // The repeated scaling towards a target; true when the rectangle reached it.
    bool ScaleToTarget(const NdDRect& to);

    int GetChildCount() const { return int(Children.size()); }
    CNdControl* GetChild(int i) const { return Children[size_t(i)].get(); }
    void AddChild(CNdControl* child) { Children.emplace_back(child); }

    std::vector<std::unique_ptr<CNdControl>> Children;

protected:
    // The scaling of the own rectangle and the children, without the lock check.
    void ScaleChildren(const NdDRect& from, const NdDRect& to);
};

// The union of the elements' normalised pen bounds; truncated edges at every step when truncate.
NdDRect UnionOfPenBounds(const std::vector<std::unique_ptr<CNdControl>>& elements, bool truncate);
// Repeats scaling from the element's rectangle to the target, at most 10 times, until the
// rounded edges meet; true when they did.
bool ScaleRepeatedly(CNdControl& element, const NdDRect& to);
