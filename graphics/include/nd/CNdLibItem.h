// The library element: copies of other elements that keep the geometry they had when the
// element was made, so that first layout can be restored, and the variables their links use.
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdControl.h"
#include "nd/GraphicServices.h"

class CNdPicture;
class CVirtualPic;

class CNdLibItem : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdLibItem)
public:
    static constexpr size_t kMaxEntries = 32767;

    CNdLibItem() = default;
    ~CNdLibItem() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CNdLibItem* Clone() const override;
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
    // Nothing when locked or empty; the saved geometry is not scaled.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void ScaleTo(const NdDRect& to) override;
    void ApplyLanguage(int32_t language) override;
    void RegisterLangTexts(const nd::UString& prefix) override;
    // Its own links and every child's; the variable list is collected again.
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual void CopyFromLibItem(const CNdLibItem& other);
    virtual bool HasTextOrImage() const { return true; }
    virtual void CollectVariables();
    // Clones of the container's elements (topmost first), fitted into 64 x 64 at the origin.
    virtual void BuildFromPicture(const CNdPicture& container);
    virtual void BuildFromSelection(const CNdPicture& selection);
    virtual void Ungroup(int index, CNdPicture& picture, CVirtualPic& selection);

    // Children back in their saved layout, the top-left corner at (0, 0).
    void ResetLayout();

    int GetChildCount() const { return int(Children.size()); }
    CNdControl* GetChild(int i) const { return Children[size_t(i)].get(); }

    std::vector<std::unique_ptr<CNdControl>> Children;
    GeometryList Geometry;
    std::vector<nd::VarNameType> Vars;

protected:
    void TakeClonesOf(const CNdPicture& selection);
};

// The variables the links of the elements use, through nested groups, library elements and
// pictures, appended to list once each.
void CollectLinkVariables(const CNdControl& element, std::vector<nd::VarNameType>& list);
