// Parametrised elements: a group (CNdParamUnion) or a library element (CNdParamItem) whose
// children the catalogue of parametrised controls generates from a definition and the
// element's parameter values. They remember their quarter turns and mirroring so the
// generator always works on the upright element.
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdFont.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdUnion.h"
#include "nd/GraphicServices.h"

// The parameter values of one element and the definition they belong to (not owned).
class TNdParamData : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(TNdParamData)
public:
    void Serialize(CArchive&) override {}
    // Without a definition the keys read are written back, so saving never loses them.
    void LoadStore(nd::CNdObjAr& ar) override;
    // The number of "V" and "B" values that named oldName and now name newName.
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName);

    const nd::TParamConfig* Config = nullptr;
    // The definition's name as read, kept for an element whose definition is missing.
    nd::UString Fun;
    std::vector<nd::UString> Values;
};

// What both parametrised classes add: font, values, mirror and orientation.
struct TParamPlacement {
    CNdFont Font;
    TNdParamData Data;
    int32_t isMirror = 0;
    int32_t RotAngle = 0;  // quarter turns to the left from upright
    bool Regenerating = false;

    void LoadStore(nd::CNdObjAr& ar);
    void TurnedLeft();
    void TurnedRight();
    void MirroredX();
    void MirroredY();
    void CopyFrom(const TParamPlacement& other);
    // Rule 4 or 5: the flags the definition decides.
    void ApplyCaps(ObjCaps& caps, bool linkFlags) const;
    // Brings element upright, lets build regenerate it, and turns it back.
    template <class Build>
    int Regenerate(CNdControl& element, Build&& build);
};

class CNdParamUnion : public CNdUnion {
    ND_DECLARE_DYNCREATE(CNdParamUnion)
public:
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdParamUnion* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x) override;
    void MirrorY(double y) override;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    void RecalcRect() override {}
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void ScaleTo(const NdDRect& to) override;
    std::optional<nd::draw::Region> CreateRgn() const override { return CNdControl::CreateRgn(); }
    // Its own links, its children and its variable values.
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    // As the base class, then the definition must exist.
    bool Compile(nd::CompileMessage& msg) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual void CopyFromParamUnion(const CNdParamUnion& other);
    virtual void ClearChildren() { Children.clear(); }
    virtual void SetChildren(std::vector<std::unique_ptr<CNdControl>> children);
    // The generator's result; nothing changes without a catalogue or a definition.
    virtual int Regenerate();

    TParamPlacement Param;
};

class CNdParamItem : public CNdLibItem {
    ND_DECLARE_DYNCREATE(CNdParamItem)
public:
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdParamItem* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x) override;
    void MirrorY(double y) override;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    void RecalcRect() override {}
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void ScaleTo(const NdDRect& to) override;
    // Its own links, its children and its variable values.
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    // As the base class, then the definition must exist.
    bool Compile(nd::CompileMessage& msg) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual void CopyFromParamItem(const CNdParamItem& other);
    virtual void ClearChildren();
    virtual void SetChildren(std::vector<std::unique_ptr<CNdControl>> children);
    virtual int Regenerate();

    TParamPlacement Param;
};
