/*
 * Helpers that let one function both save and load an object through a CNdObjAr: the Store helpers
 * write the value when storing and read it back with a default when loading. Class names found in
 * a file pass through a table of older names before runtime lookup. LoadGraphicObject enters a
 * node, creates the object its stored class names, and hands it to the object's own LoadStore. A
 * per-thread nesting depth limits how deep such loads recurse, and a per-thread stack of
 * LoadLossScope objects collects the class names of objects that were skipped.
 */
#include "nd/GraphicStore.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {
namespace {

// A value no archive writes: U+FFFF cannot appear in XML and no class stores it.
constexpr char16_t kAbsent[] = u"\uFFFF\u0001absent";

// Class names of earlier project versions and what they stand for now.
struct LegacyName {
    // Class name as written in older files.
    const char16_t* stored;
    // Name to use instead; it may itself be a stored name further down the table.
    const char16_t* current;
};
// Some entries chain, e.g. CTextTouch to CEvtStr to CEvtText, and CNdButton maps to itself.
constexpr LegacyName kLegacyNames[] = {
    {u"CMathRect", u"CBaseRect"},       {u"CGraphic", u"CNdControl"},
    {u"CLine", u"CNdLine"},             {u"CRoundRect", u"CNdRndRect"},
    {u"CEllipse", u"CNdEllipse"},       {u"CPie", u"CNdPie"},
    {u"CPolyshape", u"CNdPoly"},        {u"CSpBitmap", u"CNdGraphic"},
    {u"CNdButton", u"CNdButton"},       {u"CRealTimeTrend", u"CNdRealTrend"},
    {u"CHistoryTrend", u"CNdHisTrend"}, {u"CCoord", u"CNdTrend"},
    {u"CCoordBase", u"CBaseTrend"},     {u"CLabel", u"CNdText"},
    {u"CUnits", u"CNdUnion"},           {u"CDynamos", u"CNdLibItem"},
    {u"CPipe", u"CNdPipe"},             {u"CRealBrush", u"CNdBrush"},
    {u"CRealPen", u"CNdPen"},           {u"CPicture", u"CNdPicture"},
    {u"CPicDocument", u"CNdPicDoc"},    {u"CLink", u"CNdLink"},
    {u"CLiFill", u"CAniFill"},          {u"CLiPen", u"CAniPen"},
    {u"CLiBrush", u"CAniBrush"},        {u"CLiVerShift", u"CAniVShift"},
    {u"CLiHorShift", u"CAniHShift"},    {u"CLiHide", u"CAniHide"},
    {u"CLiEnable", u"CAniEnable"},      {u"CLiBlink", u"CAniBlink"},
    {u"CLiSize", u"CAniSize"},          {u"CLiOrient", u"CAniRotate"},
    {u"CLiAnalogOutput", u"CAniNumOut"}, {u"CLiTextOutput", u"CAniTextOut"},
    {u"CLiDiscretOutput", u"CAniDiscOut"}, {u"CLiMultiTextOutput", u"CAniMultiTextOut"},
    {u"CLiMultiShape", u"CAniMultiGraphicOut"}, {u"CLiTouch", u"CNdEvent"},
    {u"CAnalogTouch", u"CEvtNum"},      {u"CTextTouch", u"CEvtStr"},
    {u"CDiscretTouch", u"CEvtDisc"},    {u"CActionTouch", u"CEvtBtn"},
    {u"CShiftTouch", u"CEvtShift"},     {u"CAniMultiShape", u"CAniMultiGraphicOut"},
    {u"CNdAnimate", u"CNdLink"},        {u"CEvtStr", u"CEvtText"},
};

// Linear search where the first matching row wins; returns nullptr for a name not in the table.
const char16_t* LookUpLegacy(UStringView name) {
    for (const auto& l : kLegacyNames)
        if (name == l.stored) return l.current;
    return nullptr;
}

// Innermost open LoadLossScope on this thread, or nullptr when none is open.
thread_local LoadLossScope* t_scope = nullptr;
// How many LoadGraphicObject calls on this thread are currently inside LoadStore.
thread_local int t_depth = 0;

}  // namespace

// Builds keys such as W0, W1 or Ord0 by appending the index text to the prefix.
UString NumberedKey(UStringView prefix, int index) {
    UString key(prefix);
    key += IntToText(index);
    return key;
}

// The binary encoding keeps the kind of a value and answers a text read of a number
// with the default, so numbers are looked for as well.
bool HasKey(CNdObjAr& ar, UStringView key) {
    // kAbsent can only come back when nothing is stored under key as a string.
    if (ar.ReadString(key, kAbsent) != kAbsent) return true;
    // With NaN as the default, any stored number reads back as something other than NaN; a stored
    // NaN still counts as absent.
    return !std::isnan(ar.ReadFloat(key, std::numeric_limits<double>::quiet_NaN()));
}

// When storing, v is written; when loading, v is overwritten with the stored value, or with def if
// there is none.
void StoreInt(CNdObjAr& ar, UStringView key, int32_t& v, int32_t def) {
    if (ar.IsStoring()) ar.WriteInt(key, v);
    else v = ar.ReadInt(key, def);
}

void StoreReal(CNdObjAr& ar, UStringView key, double& v, double def) {
    if (ar.IsStoring()) ar.WriteFloat(key, v);
    else v = ar.ReadFloat(key, def);
}

void StoreText(CNdObjAr& ar, UStringView key, UString& v, UStringView def) {
    if (ar.IsStoring()) ar.WriteString(key, v);
    else v = ar.ReadString(key, def);
}

// An empty string means no value in both directions, so an optional holding an empty string loads
// back as empty.
void StoreOptText(CNdObjAr& ar, UStringView key, std::optional<UString>& v) {
    if (ar.IsStoring()) {
        ar.WriteString(key, v ? UStringView(*v) : UStringView(u""));
    } else {
        UString s = ar.ReadString(key, u"");
        if (s.empty()) v.reset();
        else v = std::move(s);
    }
}

// narrow16 keeps only the low 16 bits as signed, e.g. 70000 becomes 4464 and 65535 becomes -1. Any
// negative result is reported and turned into 0.
int32_t ReadCount(CNdObjAr& ar, UStringView key, int32_t def, bool narrow16) {
    int32_t n = ar.ReadInt(key, def);
    if (narrow16) n = int16_t(n);
    if (n < 0) {
        ReportWarning(CrtFormat(Str_BadCount, UString(key).c_str(), n));
        return 0;
    }
    return n;
}

void WarnMissingEntries(UStringView key, int32_t promised, int32_t found) {
    ReportWarning(CrtFormat(Str_MissingEntries, UString(key).c_str(), promised, found));
}

// Follows the table one step at a time, e.g. CTextTouch gives CEvtText. It stops at a name not in
// the table or one that maps to itself; an unlisted name comes back unchanged.
UString CurrentClassName(UStringView stored) {
    UString name(stored);
    // The table's chains are short; the bound only guards against a cycle.
    for (int step = 0; step < 8; ++step) {
        const char16_t* next = LookUpLegacy(name);
        if (!next || name == next) break;
        name = next;
    }
    return name;
}

// Pushes this scope for the current thread; scopes must be destroyed on the same thread, in the
// reverse order of creation.
LoadLossScope::LoadLossScope() : outer_(t_scope) { t_scope = this; }

// Pops this scope and copies its losses into the enclosing one, so the outermost scope ends up
// holding every name noted inside it.
LoadLossScope::~LoadLossScope() {
    t_scope = outer_;
    if (outer_) outer_->losses_.insert(outer_->losses_.end(), losses_.begin(), losses_.end());
}

// Adds to the innermost scope on this thread; with no scope open, the note is dropped.
void LoadLossScope::Note(const UString& what) {
    if (t_scope) t_scope->losses_.push_back(what);
}

// Returns nullptr if the node is missing, and also for too-deep nesting, an unknown class, or a
// class that is not derived from expected, not loadable, or refused by accept. The last four cases
// are reported and noted. Throws ArchiveError when the node has no class name. The caller owns the
// object it returns.
CNdLoadStoreAble* LoadGraphicObject(CNdObjAr& ar, UStringView node, const CRuntimeClass* expected,
                                    bool (*accept)(const CObject&)) {
    if (!ar.HasNode(node)) return nullptr;
    ar.EnterNode(node);
    // Leaves the node on every exit, including an exception thrown from LoadStore.
    struct Leave {
        CNdObjAr& ar;
        ~Leave() { ar.LeaveNode(); }
    } leave{ar};

    const UString stored = ar.ReadString(u"__CLASS", u"");
    if (stored.empty()) throw ArchiveError("ClassNameNotFind!");
    // Groups hold pictures that hold groups; a hostile file could nest them until the
    // stack runs out.
    if (t_depth >= kMaxObjectDepth) {
        ReportWarning(CrtFormat(Str_TooDeep, UString(node).c_str(), kMaxObjectDepth));
        LoadLossScope::Note(stored);
        return nullptr;
    }
    // Older names are mapped before lookup, because only current names are looked up.
    const UString name = CurrentClassName(stored);
    const CRuntimeClass* cls = CRuntimeClass::FromName(ToUtf8(name));
    if (!cls || !cls->m_pfnCreateObject) {
        ReportWarning(CrtFormat(Str_UnknownClass, stored.c_str()));
        LoadLossScope::Note(stored);
        return nullptr;
    }
    std::unique_ptr<CObject> obj;
    // A class not derived from expected leaves obj empty, which leads to the wrong-class warning
    // below.
    if (cls->IsDerivedFrom(expected)) obj.reset(cls->CreateObject());
    auto* ls = dynamic_cast<CNdLoadStoreAble*>(obj.get());
    if (!ls || (accept && !accept(*obj))) {
        ReportWarning(CrtFormat(Str_WrongClass, UString(node).c_str(), stored.c_str()));
        LoadLossScope::Note(stored);
        return nullptr;
    }
    // The depth is raised only while LoadStore runs, so nested loads see it, and it is restored
    // even if LoadStore throws.
    struct Depth {
        Depth() { ++t_depth; }
        ~Depth() { --t_depth; }
    } depth;
    ls->LoadStore(ar);
    // Until this point, an exception from LoadStore deletes the half-loaded object; here ownership
    // passes to the caller.
    obj.release();
    return ls;
}

}  // namespace nd
