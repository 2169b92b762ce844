/*
 * Parametrised controls, a group and a library element, each hold a TParamPlacement: the parameter
 * data (definition name, resolved config and values), a font, a mirror flag and a count of quarter
 * turns. Rotations and mirrors first update the placement, then move the base geometry. Resizes,
 * and variable renames that change parameter values, call Regenerate, which asks the catalogue
 * service to rebuild the children from the definition. Regenerate turns the control back to its
 * unrotated, unmirrored form, builds, then repeats the turns, with Regenerating set so those turns
 * leave the placement alone. Without a catalogue or a resolved config, Regenerate does nothing and
 * returns 0.
 */
#include "nd/CNdParamItem.h"

#include "nd/AspectRatio.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_DYNCREATE(TNdParamData, CObject, 100)
ND_IMPLEMENT_DYNCREATE(CNdParamUnion, CNdUnion, 100)
ND_IMPLEMENT_DYNCREATE(CNdParamItem, CNdLibItem, 100)

void TNdParamData::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        // Nothing is written for empty data; the reader then gets a count of 0 and an empty name.
        if (!Config && Fun.empty() && Values.empty()) return;
        // A resolved config's own name is written in preference to the stored Fun.
        ar.WriteString(u"Fun", Config ? Config->IntName() : Fun);
        ar.WriteInt(u"Count", int(Values.size()));
        for (size_t i = 0; i < Values.size(); ++i) ar.WriteString(nd::NumberedKey(u"P", int(i)), Values[i]);
        return;
    }
    const int32_t count = nd::ReadCount(ar, u"Count", 0, false);
    Fun = ar.ReadString(u"Fun", u"");
    nd::ParamControlCatalogue* cat = nd::Services().params;
    // Config is null when there is no catalogue.
    Config = cat ? cat->FindConfig(Fun) : nullptr;
    Values.clear();
    // Values are keyed P0, P1 and so on; the first missing key stops reading with a warning, so
    // Count alone never sizes Values.
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString key = nd::NumberedKey(u"P", i);
        if (!nd::HasKey(ar, key)) {
            nd::WarnMissingEntries(u"Count", count, i);
            break;
        }
        Values.push_back(ar.ReadString(key, u""));
    }
}

int TNdParamData::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    if (!Config || oldName.empty()) return 0;
    const std::vector<nd::UString> types = Config->ParamTypes();
    int n = 0;
    for (size_t i = 0; i < Values.size() && i < types.size(); ++i)
        if ((types[i] == u"V" || types[i] == u"B") && Values[i] == oldName) {
            Values[i] = newName;
            ++n;
        }
    return n;
}

void TParamPlacement::LoadStore(nd::CNdObjAr& ar) {
    // When reading, a missing Font or Data node leaves the current value in place.
    if (ar.IsStoring() || ar.HasNode(u"Font")) ar.LoadStoreChild(u"Font", Font);
    if (ar.IsStoring() || ar.HasNode(u"Data")) ar.LoadStoreChild(u"Data", Data);
    nd::StoreInt(ar, u"isMirror", isMirror, 0);
    nd::StoreInt(ar, u"RotAngle", RotAngle, 0);
    if (!ar.IsStoring()) {
        isMirror = isMirror ? 1 : 0;
        // Brings any stored angle into 0..3: -1 gives ((-1 % 4) + 4) % 4 = 3, and 7 gives 3.
        RotAngle = ((RotAngle % 4) + 4) % 4;
    }
}

void TParamPlacement::TurnedLeft() {
    // Any turn or mirror reported while Regenerating is set leaves the placement unchanged.
    if (!Regenerating) RotAngle = (RotAngle + 1) % 4;
}

void TParamPlacement::TurnedRight() {
    // Adding 3 is one quarter back modulo 4: 0 becomes 3, 2 becomes 1.
    if (!Regenerating) RotAngle = (RotAngle + 3) % 4;
}

void TParamPlacement::MirroredX() {
    if (Regenerating) return;
    isMirror = 1 - isMirror;
    // Angles 0 and 2 swap and 1 and 3 stay; MirroredY below swaps 1 and 3 instead.
    if (RotAngle == 0 || RotAngle == 2) RotAngle = 2 - RotAngle;
}

void TParamPlacement::MirroredY() {
    if (Regenerating) return;
    isMirror = 1 - isMirror;
    if (RotAngle == 1 || RotAngle == 3) RotAngle = 4 - RotAngle;
}

void TParamPlacement::CopyFrom(const TParamPlacement& other) {
    Font = other.Font;
    // The config is shared by the two placements, not duplicated.
    Data.Config = other.Data.Config;
    Data.Fun = other.Data.Fun;
    Data.Values = other.Data.Values;
    isMirror = other.isMirror;
    RotAngle = other.RotAngle;
}

// Without a config, caps are left as given; link flags from LinkRotate to LinkBrush are taken only
// when linkFlags is set, which the group does and the library element does not.
void TParamPlacement::ApplyCaps(ObjCaps& caps, bool linkFlags) const {
    const nd::TParamConfig* c = Data.Config;
    if (!c) return;
    for (int i : {int(ObjCap::hasPen), int(ObjCap::hasBrush), int(ObjCap::CanRotate), int(ObjCap::CanMirror)})
        caps[i] = c->Cap(i);
    if (linkFlags)
        for (int i = ObjCap::LinkRotate; i <= ObjCap::LinkBrush; ++i) caps[i] = c->Cap(i);
}

template <class Build>
int TParamPlacement::Regenerate(CNdControl& e, Build&& build) {
    Regenerating = true;
    switch (RotAngle) {
        case 1: e.RotateRight(); break;
        case 2: e.RotateLeft(), e.RotateLeft(); break;
        case 3: e.RotateLeft(); break;
        default: break;
    }
    if (isMirror) e.FlipVertical();
    const int result = build();
    if (isMirror) e.FlipVertical();
    switch (RotAngle) {
        case 1: e.RotateLeft(); break;
        case 2: e.RotateLeft(), e.RotateLeft(); break;
        case 3: e.RotateRight(); break;
        default: break;
    }
    Regenerating = false;
    return result;
}

namespace {

// The target of a resize, kept to the definition's proportions when it asks for them.
NdDRect ParamTarget(const TParamPlacement& p, const CBaseRect& current, const NdDRect& to) {
    NdDRect target = to;
    if (p.Data.Config && p.Data.Config->KeepAspectRatio())
        KeepAspectRatio({current.Left, current.Top, current.Right, current.Bottom}, target);
    return target;
}

}  // namespace

// Parametrised group.

void CNdParamUnion::LoadStore(nd::CNdObjAr& ar) {
    CNdUnion::LoadStore(ar);
    Param.LoadStore(ar);
}

CNdParamUnion* CNdParamUnion::Clone() const {
    auto* c = new CNdParamUnion;
    c->CopyFromParamUnion(*this);
    return c;
}

void CNdParamUnion::RotateLeftAbout(double cx, double cy) {
    // The placement is updated before the base moves the geometry.
    Param.TurnedLeft();
    CNdUnion::RotateLeftAbout(cx, cy);
}

void CNdParamUnion::RotateRightAbout(double cx, double cy) {
    Param.TurnedRight();
    CNdUnion::RotateRightAbout(cx, cy);
}

void CNdParamUnion::MirrorX(double x) {
    Param.MirroredX();
    CNdUnion::MirrorX(x);
}

void CNdParamUnion::MirrorY(double y) {
    Param.MirroredY();
    CNdUnion::MirrorY(y);
}

TNdControlInfo CNdParamUnion::GetTypeInfo() const { return *GetControlInfo(OT_ParamUnion); }

ObjCaps CNdParamUnion::GetCaps() const {
    ObjCaps caps = GetStaticCaps(OT_ParamUnion);
    Param.ApplyCaps(caps, true);
    return caps;
}

void CNdParamUnion::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // The children are rebuilt from the definition at the new size.
    CNdUnion::ScaleRect(from, to);
    Regenerate();
}

void CNdParamUnion::ScaleTo(const NdDRect& to) {
    // The rectangle is set first so the rebuild works at the target size.
    const NdDRect target = ParamTarget(Param, *this, to);
    SetRect(target.left, target.top, target.right, target.bottom);
    Regenerate();
}

int CNdParamUnion::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    const int values = Param.Data.ReplaceVarName(oldName, newName);
    const int links = CNdUnion::ReplaceVarName(oldName, newName);
    // A rebuild is needed only when parameter values changed; the sum counts value and link
    // renames together.
    if (values > 0) Regenerate();
    return values + links;
}

void CNdParamUnion::CopyFrom(const CNdControl* control) {
    if (const auto* p = dynamic_cast<const CNdParamUnion*>(control)) CopyFromParamUnion(*p);
    else CNdUnion::CopyFrom(control);
}

void CNdParamUnion::CopyFromParamUnion(const CNdParamUnion& other) {
    if (&other == this) return;
    CopyFromUnion(other);
    Param.CopyFrom(other.Param);
}

void CNdParamUnion::SetChildren(std::vector<std::unique_ptr<CNdControl>> children) {
    ClearChildren();
    Children = std::move(children);
}

int CNdParamUnion::Regenerate() {
    nd::ParamControlCatalogue* cat = nd::Services().params;
    // The children are cleared inside the build step, after the control has been turned back to
    // its plain orientation.
    if (!cat || !Param.Data.Config) return 0;
    return Param.Regenerate(*this, [&] {
        ClearChildren();
        return cat->BuildParamUnion(*this);
    });
}

// Parametrised library element.

void CNdParamItem::LoadStore(nd::CNdObjAr& ar) {
    CNdLibItem::LoadStore(ar);
    Param.LoadStore(ar);
}

CNdParamItem* CNdParamItem::Clone() const {
    auto* c = new CNdParamItem;
    c->CopyFromParamItem(*this);
    return c;
}

void CNdParamItem::RotateLeftAbout(double cx, double cy) {
    Param.TurnedLeft();
    CNdLibItem::RotateLeftAbout(cx, cy);
}

void CNdParamItem::RotateRightAbout(double cx, double cy) {
    Param.TurnedRight();
    CNdLibItem::RotateRightAbout(cx, cy);
}

void CNdParamItem::MirrorX(double x) {
    Param.MirroredX();
    CNdLibItem::MirrorX(x);
}

void CNdParamItem::MirrorY(double y) {
    Param.MirroredY();
    CNdLibItem::MirrorY(y);
}

TNdControlInfo CNdParamItem::GetTypeInfo() const { return *GetControlInfo(OT_ParamItem); }

ObjCaps CNdParamItem::GetCaps() const {
    ObjCaps caps = GetStaticCaps(OT_ParamItem);
    Param.ApplyCaps(caps, false);
    return caps;
}

void CNdParamItem::ScaleRect(const NdDRect& from, const NdDRect& to) {
    CNdLibItem::ScaleRect(from, to);
    Regenerate();
}

void CNdParamItem::ScaleTo(const NdDRect& to) {
    const NdDRect target = ParamTarget(Param, *this, to);
    SetRect(target.left, target.top, target.right, target.bottom);
    Regenerate();
}

int CNdParamItem::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    const int values = Param.Data.ReplaceVarName(oldName, newName);
    const int links = CNdLibItem::ReplaceVarName(oldName, newName);
    if (values > 0) Regenerate();
    return values + links;
}

void CNdParamItem::CopyFrom(const CNdControl* control) {
    if (const auto* p = dynamic_cast<const CNdParamItem*>(control)) CopyFromParamItem(*p);
    else CNdLibItem::CopyFrom(control);
}

void CNdParamItem::CopyFromParamItem(const CNdParamItem& other) {
    if (&other == this) return;
    CopyFromLibItem(other);
    Param.CopyFrom(other.Param);
}

void CNdParamItem::ClearChildren() {
    Children.clear();
    // Geometry and Vars are cleared too, so nothing from the old children is left behind.
    Geometry.clear();
    Vars.clear();
}

void CNdParamItem::SetChildren(std::vector<std::unique_ptr<CNdControl>> children) {
    ClearChildren();
    Children = std::move(children);
    // Each new child's geometry is saved, then the element's rectangle is recalculated from the
    // children.
    for (const auto& c : Children) c->SaveGeometry(Geometry);
    CNdLibItem::RecalcRect();
}

int CNdParamItem::Regenerate() {
    nd::ParamControlCatalogue* cat = nd::Services().params;
    if (!cat || !Param.Data.Config) return 0;
    return Param.Regenerate(*this, [&] {
        ClearChildren();
        return cat->BuildParamItem(*this);
    });
}
