/*
 * A picture is a control that owns an ordered list of raw pointers to child controls, backmost
 * first, and deletes them in DeleteAll and its destructor. Geometry operations apply to the
 * picture and then to each child, and most end with RecalcRect, which rebuilds the rectangle from
 * the children's pen bounds. Z-order moves shift pointers within the list; Remove and Move calls
 * only detach them, while Delete calls also destroy them. Alignment and distribution move children
 * relative to the picture's own rectangle.
 */
#include "nd/CNdPicture.h"

#include <memory>

#include "nd/CompiledRecord.h"

#include <algorithm>
#include <cmath>

#include "nd/CNdWindowControl.h"
#include "nd/CVirtualPic.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdPicture, CNdControl, 100)

namespace {

bool IsWindowControl(CNdControl* obj) { return obj->AsWindowControl() != nullptr; }

NdDRect NormalizedPenBounds(const CNdControl& obj) {
    CBaseRect b;
    obj.GetPenBounds(b);
    b.Normalize();
    // Normalize guarantees left ≤ right and top ≤ bottom before the box is combined with others.
    return {b.Left, b.Top, b.Right, b.Bottom};
}

}  // namespace

CNdPicture::~CNdPicture() { DeleteAll(); }

// The control record, a uint16 object count and the objects tagged, backmost first.
void CNdPicture::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::ObjectCountField(objects_.size(), "picture objects");
        for (const CNdControl* obj : objects_) ar.WriteObject(obj);
        return;
    }
    // Objects already held are deleted before the stored ones are read.
    DeleteAll();
    uint16_t count;
    ar >> count;
    ar.RequireRemaining(count, 2);
    objects_.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        std::unique_ptr<CNdControl> obj(ar.ReadObjectOf<CNdControl>());
        // The unique_ptr owns each object until it is appended; a null object is not appended.
        AppendObject(obj.release());
    }
}

void CNdPicture::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        CNdControl::LoadStore(ar);
        ar.WriteInt(u"Count", GetObjectCount());
        for (int i = 0; i < GetObjectCount(); ++i) ar.StoreObject(nd::NumberedKey(u"OBJ", i), objects_[size_t(i)]);
        return;
    }
    // Losses found while this scope is open are kept in lostOnLoad_ at the end.
    nd::LoadLossScope scope;
    CNdControl::LoadStore(ar);
    DeleteAll();
    const int count = nd::ReadCount(ar, u"Count", 0, false);
    // Objects are numbered without gaps; the first missing node ends them, so a
    // count alone never sizes anything.
    for (int i = 0; i < count; ++i) {
        const nd::UString node = nd::NumberedKey(u"OBJ", i);
        if (!ar.HasNode(node)) {
            nd::WarnMissingEntries(u"Count", count, i);
            break;
        }
        // An entry that cannot be loaded as a control is skipped, so later objects take lower
        // indices than their node numbers.
        if (auto obj = nd::LoadTyped<CNdControl>(ar, node, RUNTIME_CLASS(CNdControl))) AppendObject(obj.release());
    }
    lostOnLoad_ = scope.Losses();
}

void CNdPicture::Offset(double dx, double dy) {
    // Every child moves by the same amount, so no recalculation follows.
    CBaseRect::Offset(dx, dy);
    for (CNdControl* obj : objects_) obj->Offset(dx, dy);
}

CNdPicture* CNdPicture::Clone() const {
    auto* c = new CNdPicture;
    c->CopyFromPicture(*this);
    return c;
}

// A non-picture source copies only the control part and leaves the objects as they are.
void CNdPicture::CopyFrom(const CNdControl* control) {
    if (!control) return;
    if (auto* pic = dynamic_cast<const CNdPicture*>(control)) CopyFromPicture(*pic);
    else CopyControlPart(*control);
}

void CNdPicture::CopyControlPart(const CNdControl& control) { CNdControl::CopyFrom(&control); }

void CNdPicture::CopyFromPicture(const CNdPicture& picture) {
    if (&picture == this) return;
    CopyControlPart(picture);
    DeleteAll();
    objects_.reserve(picture.objects_.size());
    // Each object is deep-cloned; a null clone is skipped.
    for (CNdControl* obj : picture.objects_)
        if (CNdControl* c = obj->Clone()) AppendObject(c);
}

void CNdPicture::RotateLeftAbout(double cx, double cy) {
    CNdControl::RotateLeftAbout(cx, cy);
    // The picture's own rectangle is turned first, then every child, and RecalcRect rebuilds the
    // box from the moved children.
    for (CNdControl* obj : objects_) obj->RotateLeftAbout(cx, cy);
    RecalcRect();
}

void CNdPicture::RotateRightAbout(double cx, double cy) {
    CNdControl::RotateRightAbout(cx, cy);
    for (CNdControl* obj : objects_) obj->RotateRightAbout(cx, cy);
    RecalcRect();
}

void CNdPicture::MirrorX(double x) {
    CNdControl::MirrorX(x);
    for (CNdControl* obj : objects_) obj->MirrorX(x);
    RecalcRect();
}

void CNdPicture::MirrorY(double y) {
    CNdControl::MirrorY(y);
    for (CNdControl* obj : objects_) obj->MirrorY(y);
    RecalcRect();
}

TNdControlInfo CNdPicture::GetTypeInfo() const { return *GetControlInfo(OT_Picture); }

// Pen, brush and font flags hold when any object has them; the others only when all do.
ObjCaps CNdPicture::GetCaps() const {
    // With no objects, the static caps are returned unchanged.
    ObjCaps caps = GetStaticCaps(OT_Picture);
    for (const CNdControl* obj : objects_) {
        const ObjCaps c = obj->GetCaps();
        for (int i = 0; i < ObjCap::Count; ++i) caps[i] = i <= ObjCap::hasFontAlign ? (caps[i] | c[i]) : (caps[i] & c[i]);
    }
    return caps;
}

void CNdPicture::RecalcRect() {
    Normalize();
    if (objects_.empty()) {
        SetRect(std::trunc(Left), std::trunc(Top), std::trunc(Right), std::trunc(Bottom));
        return;
    }
    // Each comparison truncates toward zero, so a negative left edge moves inward: trunc(min(-2.5,
    // 1.5)) = -2.
    NdDRect r = NormalizedPenBounds(*objects_[0]);
    for (size_t i = 1; i < objects_.size(); ++i) {
        const NdDRect b = NormalizedPenBounds(*objects_[i]);
        r.left = std::trunc(std::min(r.left, b.left));
        r.top = std::trunc(std::min(r.top, b.top));
        r.right = std::trunc(std::max(r.right, b.right));
        r.bottom = std::trunc(std::max(r.bottom, b.bottom));
    }
    SetRect(r.left, r.top, r.right, r.bottom);
}

// Window controls always end up on top of ordinary objects.
void CNdPicture::Draw(nd::draw::DC& dc) {
    for (CNdControl* obj : objects_)
        if (!IsWindowControl(obj)) obj->Draw(dc);
    for (CNdControl* obj : objects_)
        if (IsWindowControl(obj)) obj->Draw(dc);
}

void CNdPicture::DrawPlus(nd::draw::Graphics& g) {
    for (CNdControl* obj : objects_)
        if (!IsWindowControl(obj)) obj->DrawPlus(g);
    for (CNdControl* obj : objects_)
        if (IsWindowControl(obj)) obj->DrawPlus(g);
}

void CNdPicture::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // No RecalcRect follows; the rectangle keeps the scaled base result.
    CNdControl::ScaleRect(from, to);
    for (CNdControl* obj : objects_) obj->ScaleRect(from, to);
}

// The picture's pen bounds are just its rectangle, with no pen widening.
void CNdPicture::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdPicture::AddSizeHandles(std::vector<nd::NdPoint>& handles) const {
    // The qualified call uses the base implementation for each child, not the child's override.
    for (const CNdControl* obj : objects_) obj->CNdControl::AddSizeHandles(handles);
}

bool CNdPicture::TestAny() const {
    // An empty picture gives false.
    return std::any_of(objects_.begin(), objects_.end(), [](const CNdControl* o) { return o->TestAny(); });
}

void CNdPicture::RestoreGeometry(const GeometryList& list, size_t& index) {
    // Children restore in the same order SaveGeometry wrote them, each advancing the shared index
    // by what it consumes.
    for (CNdControl* obj : objects_) obj->RestoreGeometry(list, index);
    RecalcRect();
}

void CNdPicture::SaveGeometry(GeometryList& list) const {
    for (const CNdControl* obj : objects_) obj->SaveGeometry(list);
}

int CNdPicture::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    int n = 0;
    for (CNdControl* obj : objects_) n += obj->ReplaceVarName(oldName, newName);
    return n;
}

bool CNdPicture::MoveForward(CNdControl* obj) {
    const int i = IndexOf(obj);
    // False when obj is absent or already frontmost.
    if (i < 0 || i + 1 >= GetObjectCount()) return false;
    std::swap(objects_[size_t(i)], objects_[size_t(i) + 1]);
    return true;
}

bool CNdPicture::MoveBackward(CNdControl* obj) {
    const int i = IndexOf(obj);
    if (i <= 0) return false;
    std::swap(objects_[size_t(i)], objects_[size_t(i) - 1]);
    return true;
}

// Moves obj just above the first later object it overlaps. For [A,B,C,D] with A overlapping C:
// target 2, removal gives [B,C,D], insertion gives [B,C,A,D]. With no overlap it becomes
// frontmost.
bool CNdPicture::MoveAboveNextOverlap(CNdControl* obj) {
    const int i = IndexOf(obj);
    const int n = GetObjectCount();
    if (i < 0 || i + 1 >= n) return false;
    int target = n - 1;
    for (int j = i + 1; j < n; ++j)
        if (objects_[size_t(j)]->Intersects(*obj)) {
            target = j;
            break;
        }
    RemoveAt(i);
    InsertObject(target, obj);
    return true;
}

// For [A,B,C,D] with D overlapping B: target 1, removal gives [A,B,C], insertion gives [A,D,B,C].
// With no overlap it goes to the back.
bool CNdPicture::MoveBelowPrevOverlap(CNdControl* obj) {
    const int i = IndexOf(obj);
    if (i <= 0) return false;
    int target = 0;
    for (int j = i - 1; j >= 0; --j)
        if (objects_[size_t(j)]->Intersects(*obj)) {
            target = j;
            break;
        }
    RemoveAt(i);
    InsertObject(target, obj);
    return true;
}

void CNdPicture::AlignMiddles() {
    double cx, cy;
    GetCenter(cx, cy);
    // Both centres are rounded half away from zero: picture centre 10.5 gives 11, child centre 4.4
    // gives 4, so the child moves by 7.
    const int32_t target = nd::RoundHalfAway(cy);
    for (CNdControl* obj : objects_) {
        double ox, oy;
        obj->GetCenter(ox, oy);
        obj->Offset(0, target - nd::RoundHalfAway(oy));
    }
    RecalcRect();
}

void CNdPicture::AlignCentres() {
    double cx, cy;
    GetCenter(cx, cy);
    const int32_t target = nd::RoundHalfAway(cx);
    for (CNdControl* obj : objects_) {
        double ox, oy;
        obj->GetCenter(ox, oy);
        obj->Offset(target - nd::RoundHalfAway(ox), 0);
    }
    RecalcRect();
}

void CNdPicture::DistributeHorizontally() { Distribute(true); }
void CNdPicture::DistributeVertically() { Distribute(false); }

void CNdPicture::Distribute(bool horizontal) {
    const size_t n = objects_.size();
    if (n < 2) return;
    auto extent = [horizontal](const NdDRect& b) { return horizontal ? b.right - b.left : b.bottom - b.top; };
    auto start = [horizontal](const NdDRect& b) { return horizontal ? b.left : b.top; };
    double sum = 0;
    for (const CNdControl* obj : objects_) sum += extent(NormalizedPenBounds(*obj));
    const double span = horizontal ? GetWidth() : GetHeight();
    // Span 100 and widths 20, 30 and 10 give a gap of (100 - 60) / 2 = 20; objects that need more
    // than the span leave everything unmoved.
    const double gap = (span - sum) / double(n - 1);
    if (gap < 0) return;

    // The selection order: by leading edge, without changing the picture's own order.
    CVirtualPic order;
    // The virtual picture only supplies a copy of the pointer list, which an exchange sort then
    // orders by leading edge.
    for (CNdControl* obj : objects_) order.AppendObject(obj);
    std::vector<CNdControl*> sorted = order.Objects();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (start(NormalizedPenBounds(*sorted[j])) < start(NormalizedPenBounds(*sorted[i]))) std::swap(sorted[i], sorted[j]);

    double pos = horizontal ? Left : Top;
    for (CNdControl* obj : sorted) {
        const double size = extent(NormalizedPenBounds(*obj));
        double cx, cy;
        obj->GetCenter(cx, cy);
        // Only the distributed axis changes; the other centre coordinate is kept.
        if (horizontal) obj->MoveCenterTo(pos + size / 2, cy);
        else obj->MoveCenterTo(cx, pos + size / 2);
        pos += size + gap;
    }
    RecalcRect();
}

// edge: 0 top, 1 left, 2 bottom, 3 right.
void CNdPicture::AlignEdges(int edge) {
    for (CNdControl* obj : objects_) {
        CBaseRect b;
        obj->GetPenBounds(b);
        switch (edge) {
            case 0: obj->Offset(0, Top - b.Top); break;
            case 1: obj->Offset(Left - b.Left, 0); break;
            case 2: obj->Offset(0, Bottom - b.Bottom); break;
            // Any edge value other than 0, 1 or 2 aligns right edges.
            default: obj->Offset(Right - b.Right, 0); break;
        }
    }
    RecalcRect();
}

void CNdPicture::AlignTops() { AlignEdges(0); }
void CNdPicture::AlignLefts() { AlignEdges(1); }
void CNdPicture::AlignBottoms() { AlignEdges(2); }
void CNdPicture::AlignRights() { AlignEdges(3); }

void CNdPicture::GrowToInclude(CNdControl* obj) {
    if (!obj) return;
    CBaseRect b;
    obj->GetPenBounds(b);
    // With at most one object, the rectangle becomes that object's pen bounds instead of growing
    // the old one.
    if (GetObjectCount() <= 1) {
        SetRect(b.Left, b.Top, b.Right, b.Bottom);
    } else {
        CBaseRect u;
        CBaseRect::Union(*this, b, u);
        SetRect(u.Left, u.Top, u.Right, u.Bottom);
    }
}

void CNdPicture::BringToFront(CNdControl* obj) {
    // Only an object already in the list moves; it goes to the end and the rectangle grows to
    // include it, while SendToBack leaves the rectangle unchanged.
    if (RemoveObject(obj) >= 0) AddAndGrow(obj);
}

void CNdPicture::SendToBack(CNdControl* obj) {
    if (RemoveObject(obj) >= 0) InsertObject(0, obj);
}

CNdControl* CNdPicture::GetObject(int index) const {
    return index >= 0 && index < GetObjectCount() ? objects_[size_t(index)] : nullptr;
}

int CNdPicture::IndexOf(const CNdControl* obj) const {
    const auto it = std::find(objects_.begin(), objects_.end(), obj);
    return it == objects_.end() ? -1 : int(it - objects_.begin());
}

void CNdPicture::InsertObject(int index, CNdControl* obj) {
    if (!obj) return;
    // Out-of-range indices clamp: -5 inserts at the back and any index past the count appends.
    index = std::clamp(index, 0, GetObjectCount());
    objects_.insert(objects_.begin() + index, obj);
}

void CNdPicture::RemoveAt(int index) {
    if (index >= 0 && index < GetObjectCount()) objects_.erase(objects_.begin() + index);
}

void CNdPicture::DeleteAt(int index) {
    if (index < 0 || index >= GetObjectCount()) return;
    // The object is deleted first and its now-dangling pointer erased right after.
    DestroyObject(objects_[size_t(index)]);
    RemoveAt(index);
}

void CNdPicture::AddAndGrow(CNdControl* obj) {
    AppendObject(obj);
    GrowToInclude(obj);
}

void CNdPicture::AppendObject(CNdControl* obj) {
    if (obj) objects_.push_back(obj);
}

// Returns the former index, or -1 when absent; the object is detached, not deleted.
int CNdPicture::RemoveObject(CNdControl* obj) {
    const int i = IndexOf(obj);
    RemoveAt(i);
    return i;
}

void CNdPicture::DeleteObject(CNdControl* obj) {
    if (RemoveObject(obj) >= 0) DestroyObject(obj);
}

void CNdPicture::DestroyObject(CNdControl* obj) { delete obj; }

void CNdPicture::DeleteAll() {
    for (CNdControl* obj : objects_) DestroyObject(obj);
    objects_.clear();
}
