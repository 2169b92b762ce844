/*
 * A library element that owns cloned child controls, a saved geometry list for restoring their
 * layout, and the variable names used by the links inside it. It is built from a picture or a
 * selection by cloning the objects in reverse and saving each child's geometry; ResetLayout later
 * restores the children from that list. Moves, rotations, mirrors and language calls pass on to
 * the children, and all but moves and language calls also reach the saved geometry. The frame is
 * then refit to the children's pen bounds. Binary and keyed storage both write children, geometry
 * and variables as counted lists, and the keyed form stops after the child count when there are no
 * children.
 */
#include "nd/CNdLibItem.h"

#include <algorithm>

#include "Composite.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtShift.h"
#include "nd/CNdPicture.h"
#include "nd/CNdText.h"
#include "nd/CNdUnion.h"
#include "nd/CVirtualPic.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"
#include "nd/report.h"

ND_IMPLEMENT_DYNCREATE(CNdLibItem, CNdControl, 100)

namespace {

// The arguments are, in order, the element description, the geometry count and the child count.
inline constexpr const char16_t* Str_ShortLayout = u"组合模块[%s]的几何记录(%d)少于子元件(%d),未恢复布局";

// Loads up to count numbered nodes built from prefix and index. It stops with a warning at the
// first missing node and skips nodes that do not load as the expected class, so out may end up
// shorter than count.
template <class T>
void LoadNumbered(nd::CNdObjAr& ar, const char16_t* countKey, int32_t count, const char16_t* prefix,
                  const CRuntimeClass* expected, std::vector<std::unique_ptr<T>>& out) {
    out.clear();
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString node = nd::NumberedKey(prefix, i);
        if (!ar.HasNode(node)) {
            nd::WarnMissingEntries(countKey, count, i);
            break;
        }
        if (auto obj = nd::LoadTyped<T>(ar, node, expected)) out.push_back(std::move(obj));
    }
}

// Shift links add nothing, and button links add their Down and Press expressions before the link's
// own Exp. Empty expressions, and the lack of a compile service, add nothing.
void AddLinkExpression(const CNdLink& link, std::vector<nd::VarNameType>& list) {
    nd::CompileServices* cs = nd::Services().compile;
    if (!cs) return;
    auto add = [&](const nd::UString& exp) {
        if (!exp.empty()) cs->CollectExpVarNames(exp, list);
    };
    if (dynamic_cast<const CEvtShift*>(&link)) return;
    if (const auto* btn = dynamic_cast<const CEvtBtn*>(&link)) {
        add(btn->Down.Exp);
        add(btn->Press.Exp);
    }
    add(link.Exp);
}

}  // namespace

// Takes the element's own links first, skipping null ones, then recurses into union, library-item
// or picture children.
void CollectLinkVariables(const CNdControl& element, std::vector<nd::VarNameType>& list) {
    for (const auto& link : element.Links)
        if (link) AddLinkExpression(*link, list);
    if (const auto* u = dynamic_cast<const CNdUnion*>(&element))
        for (const auto& c : u->Children) CollectLinkVariables(*c, list);
    else if (const auto* item = dynamic_cast<const CNdLibItem*>(&element))
        for (const auto& c : item->Children) CollectLinkVariables(*c, list);
    else if (const auto* pic = dynamic_cast<const CNdPicture*>(&element))
        for (const CNdControl* c : pic->Objects()) CollectLinkVariables(*c, list);
}

CNdLibItem::~CNdLibItem() = default;

void CNdLibItem::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::EntryCountField(Children.size(), "library element children");
        for (const auto& c : Children) ar.WriteObject(c.get());
        ar << nd::EntryCountField(Geometry.size(), "library element geometry");
        for (const auto& g : Geometry) ar.WriteObject(g.get());
        ar << nd::EntryCountField(Vars.size(), "library element variables");
        for (const nd::VarNameType& v : Vars) {
            ar << int16_t(v.Code);
            ar.WriteCString(v.Name);
        }
        return;
    }
    // The lists are cleared first, so loading replaces their content rather than appending to it.
    Children.clear();
    Geometry.clear();
    Vars.clear();
    const size_t n = nd::ReadEntryCount(ar, 2);
    for (size_t i = 0; i < n; ++i) Children.emplace_back(ar.ReadObjectOf<CNdControl>());
    const size_t g = nd::ReadEntryCount(ar, 2);
    for (size_t i = 0; i < g; ++i) Geometry.emplace_back(ar.ReadObjectOf<CBaseRect>());
    const size_t v = nd::ReadEntryCount(ar, 3);
    for (size_t i = 0; i < v; ++i) {
        int16_t code;
        ar >> code;
        Vars.push_back({code, ar.ReadCString()});
    }
}

void CNdLibItem::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"OBJCount", GetChildCount());
        for (int i = 0; i < GetChildCount(); ++i) ar.StoreObject(nd::NumberedKey(u"OBJ", i), GetChild(i));
        // An empty element stores no geometry or variable keys, and loading stops at a zero child
        // count to match.
        if (Children.empty()) return;
        ar.WriteInt(u"RECTCount", int(Geometry.size()));
        for (size_t i = 0; i < Geometry.size(); ++i) ar.StoreObject(nd::NumberedKey(u"RECT", int(i)), Geometry[i].get());
        ar.WriteInt(u"VarCount", int(Vars.size()));
        for (size_t i = 0; i < Vars.size(); ++i) {
            ar.WriteString(nd::NumberedKey(u"VName", int(i)), Vars[i].Name);
            ar.WriteInt(nd::NumberedKey(u"VType", int(i)), Vars[i].Code);
        }
        return;
    }
    Geometry.clear();
    Vars.clear();
    const int32_t children = nd::ReadCount(ar, u"OBJCount", 0, true);
    LoadNumbered(ar, u"OBJCount", children, u"OBJ", RUNTIME_CLASS(CNdControl), Children);
    if (children == 0) return;
    LoadNumbered(ar, u"RECTCount", nd::ReadCount(ar, u"RECTCount", 0, true), u"RECT", RUNTIME_CLASS(CBaseRect),
                 Geometry);
    const int32_t vars = nd::ReadCount(ar, u"VarCount", 0, true);
    for (int32_t i = 0; i < vars; ++i) {
        const nd::UString name = nd::NumberedKey(u"VName", i), type = nd::NumberedKey(u"VType", i);
        // An entry counts as missing only when both its keys are absent; a half-present entry
        // loads the default for its missing part.
        if (!nd::HasKey(ar, name) && !nd::HasKey(ar, type)) {
            nd::WarnMissingEntries(u"VarCount", vars, i);
            break;
        }
        nd::VarNameType v;
        v.Name = ar.ReadString(name, u"");
        v.Code = ar.ReadInt(type, 0);
        Vars.push_back(std::move(v));
    }
}

// Saved geometry moves with the children, so a later restore stays in step with the offset.
void CNdLibItem::Offset(double dx, double dy) {
    CBaseRect::Offset(dx, dy);
    for (auto& c : Children) c->Offset(dx, dy);
    for (auto& g : Geometry) g->Offset(dx, dy);
}

CNdLibItem* CNdLibItem::Clone() const {
    auto* c = new CNdLibItem;
    c->CopyFromLibItem(*this);
    return c;
}

// The frame, the children and the geometry all rotate about the same centre, and then the frame is
// refit to the children.
void CNdLibItem::RotateLeftAbout(double cx, double cy) {
    CNdControl::RotateLeftAbout(cx, cy);
    for (auto& c : Children) c->RotateLeftAbout(cx, cy);
    for (auto& g : Geometry) g->RotateLeftAbout(cx, cy);
    RecalcRect();
}

void CNdLibItem::RotateRightAbout(double cx, double cy) {
    CNdControl::RotateRightAbout(cx, cy);
    for (auto& c : Children) c->RotateRightAbout(cx, cy);
    for (auto& g : Geometry) g->RotateRightAbout(cx, cy);
    RecalcRect();
}

void CNdLibItem::MirrorX(double x) {
    CNdControl::MirrorX(x);
    for (auto& c : Children) c->MirrorX(x);
    for (auto& g : Geometry) g->MirrorX(x);
    RecalcRect();
}

void CNdLibItem::MirrorY(double y) {
    CNdControl::MirrorY(y);
    for (auto& c : Children) c->MirrorY(y);
    for (auto& g : Geometry) g->MirrorY(y);
    RecalcRect();
}

TNdControlInfo CNdLibItem::GetTypeInfo() const { return *GetControlInfo(OT_LibItem); }

// The base caps are narrowed by the children's caps.
ObjCaps CNdLibItem::GetCaps() const {
    ObjCaps caps = CNdControl::GetCaps();
    nd::composite::AndCaps(caps, Children);
    return caps;
}

// Normalizing first gives an empty element ordered edges; with children, the frame becomes the
// union of their pen bounds.
void CNdLibItem::RecalcRect() {
    Normalize();
    if (Children.empty()) return;
    const NdDRect r = UnionOfPenBounds(Children, false);
    SetRect(r.left, r.top, r.right, r.bottom);
}

// The element draws nothing of its own; only its children are drawn.
void CNdLibItem::Draw(nd::draw::DC& dc) {
    for (auto& c : Children) c->Draw(dc);
}

void CNdLibItem::DrawPlus(nd::draw::Graphics& g) {
    for (auto& c : Children) c->DrawPlus(g);
}

void CNdLibItem::DrawShape(nd::draw::DC& dc) { Draw(dc); }

void CNdLibItem::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // An empty or locked element ignores scaling entirely.
    if (Children.empty() || isLock) return;
    CNdControl::ScaleRect(from, to);
    nd::composite::ScaleAll(Children, from, to);
    RecalcRect();
}

void CNdLibItem::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdLibItem::ScaleTo(const NdDRect& to) { ScaleRepeatedly(*this, to); }

void CNdLibItem::ApplyLanguage(int32_t language) {
    CNdControl::ApplyLanguage(language);
    for (auto& c : Children) c->ApplyLanguage(language);
}

void CNdLibItem::RegisterLangTexts(const nd::UString& prefix) {
    CNdControl::RegisterLangTexts(prefix);
    // Children register under the prefix extended by this element's description.
    const nd::UString inner = prefix + GetDescription();
    nd::composite::RegisterAll(Children, inner);
}

// Renames in the element's own links too, so a global rename leaves no dead name behind.
int CNdLibItem::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    int n = CNdControl::ReplaceVarName(oldName, newName);
    for (auto& c : Children) n += c->ReplaceVarName(oldName, newName);
    // Vars is rebuilt afterwards, so it lists the new names.
    CollectVariables();
    return n;
}

void CNdLibItem::CopyFrom(const CNdControl* control) {
    if (const auto* item = dynamic_cast<const CNdLibItem*>(control)) CopyFromLibItem(*item);
    else CNdControl::CopyFrom(control);
}

void CNdLibItem::CopyFromLibItem(const CNdLibItem& other) {
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    Children.clear();
    Geometry.clear();
    // Children and geometry are deep-cloned, so the copy shares no objects with the source.
    for (const auto& c : other.Children) Children.emplace_back(c->Clone());
    for (const auto& g : other.Geometry) Geometry.emplace_back(g->Clone());
    Vars = other.Vars;
}

void CNdLibItem::CollectVariables() {
    Vars.clear();
    for (const auto& c : Children) CollectLinkVariables(*c, Vars);
}

void CNdLibItem::TakeClonesOf(const CNdPicture& selection) {
    Children.clear();
    Geometry.clear();
    const auto& picked = selection.Objects();
    // Cloning runs from the selection's last object to its first, so Children[0] is the last
    // selected object.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) Children.emplace_back((*it)->Clone());
    // Geometry in the selection's order: the last child first.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) (*it)->SaveGeometry(Geometry);
}

void CNdLibItem::BuildFromSelection(const CNdPicture& selection) {
    TakeClonesOf(selection);
    // Variables come from the clones here, whereas BuildFromPicture reads them from the
    // container's own objects.
    CollectVariables();
    RecalcRect();
}

void CNdLibItem::BuildFromPicture(const CNdPicture& container) {
    TakeClonesOf(container);
    Vars.clear();
    for (const CNdControl* obj : container.Objects()) CollectLinkVariables(*obj, Vars);
    // The frame is fitted to the children first, so scaling starts from their real bounds.
    RecalcRect();
    // Edge by edge: the proportions are not kept.
    ScaleRect(GetPenBoundsD(), {0, 0, 64, 64});
    // The frame is refit to the scaled children.
    RecalcRect();
}

void CNdLibItem::Ungroup(int index, CNdPicture& picture, CVirtualPic& selection) {
    nd::composite::HandBack(Children, index, picture, selection);
}

void CNdLibItem::ResetLayout() {
    // At least one geometry entry per child is needed; with a short list the layout stays
    // untouched and only a warning is issued.
    if (Geometry.size() < Children.size()) {
        nd::ReportWarning(nd::CrtFormat(Str_ShortLayout, GetDescription().c_str(), int(Geometry.size()),
                                        int(Children.size())));
        return;
    }
    size_t index = 0;
    // Children are walked last to first, the order in which TakeClonesOf saved their geometry, and
    // each restore advances index past what it reads.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) (*it)->RestoreGeometry(Geometry, index);
    RecalcRect();
    // The element then moves so its top-left is at 0,0: with Left 30 and Top 12, everything shifts
    // by -30 and -12.
    Offset(-Left, -Top);
}
