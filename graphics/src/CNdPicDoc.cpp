/*
 * A picture document holds the page rectangle, a name and a comment in fixed buffers, properties,
 * the picture of controls, a cycle interval and open, cycle and close scripts. Serialize writes
 * these in a fixed order for the compiled archive, while LoadStore uses named keys and child
 * nodes. Variable renames run over the picture and all three scripts, and the destructor frees the
 * picture's objects.
 */
#include "nd/CNdPicDoc.h"

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

CNdPicDoc::~CNdPicDoc() { Picture.DeleteAll(); }

int CNdPicDoc::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    // The result is the sum of the renames reported by the picture and each of the three scripts.
    return Picture.ReplaceVarName(oldName, newName) + SOpen.ReplaceVarName(oldName, newName) +
           SCycle.ReplaceVarName(oldName, newName) + SClose.ReplaceVarName(oldName, newName);
}

void CNdPicDoc::SetInfo(nd::UStringView name, nd::UStringView comment, const nd::NdRect& page) {
    // Name and comment are copied into fixed buffers limited to kNameUnits and kCommentUnits.
    nd::CopyTextToBuffer(Name, name, kNameUnits);
    nd::CopyTextToBuffer(Comment, comment, kCommentUnits);
    Page = page;
}

void CNdPicDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The page is written top, bottom, left, right, and is read back in that order into 16-bit
        // values before being rebuilt as left, top, right, bottom.
        ar << nd::CoordinateField(Page.top, "page") << nd::CoordinateField(Page.bottom, "page")
           << nd::CoordinateField(Page.left, "page") << nd::CoordinateField(Page.right, "page");
        ar.WriteFixedText(GetName(), kNameUnits);
        ar.WriteFixedText(GetComment(), kCommentUnits);
    } else {
        int16_t t, b, l, r;
        ar >> t >> b >> l >> r;
        Page = {l, t, r, b};
        nd::CopyTextToBuffer(Name, ar.ReadFixedText(kNameUnits), kNameUnits);
        nd::CopyTextToBuffer(Comment, ar.ReadFixedText(kCommentUnits), kCommentUnits);
    }
    Prop.Serialize(ar);
    Picture.Serialize(ar);
    if (ar.IsStoring()) ar << Interval;
    else ar >> Interval;
    SOpen.Serialize(ar);
    SCycle.Serialize(ar);
    SClose.Serialize(ar);
}

void CNdPicDoc::LoadStore(nd::CNdObjAr& ar) {
    nd::StoreInt(ar, u"T", Page.top, 0);
    nd::StoreInt(ar, u"B", Page.bottom, 0);
    nd::StoreInt(ar, u"L", Page.left, 0);
    nd::StoreInt(ar, u"R", Page.right, 0);
    ar.LoadStoreChild(u"Prop", Prop);
    if (ar.IsStoring()) {
        ar.WriteString(u"Name", GetName());
        ar.WriteString(u"Comment", GetComment());
    } else {
        // Name and comment are read straight into their fixed buffers, limited to the same unit
        // counts, with empty text when a key is missing.
        ar.ReadString(u"Name", Name, kNameUnits, u"");
        ar.ReadString(u"Comment", Comment, kCommentUnits, u"");
    }
    ar.LoadStoreChild(u"DATA", Picture);
    // Kept as stored (0 without the key); CycleInterval turns 0 or less into no cycle.
    nd::StoreInt(ar, u"Interval", Interval, 0);
    ar.LoadStoreChild(u"SOpen", SOpen);
    ar.LoadStoreChild(u"SClose", SClose);
    ar.LoadStoreChild(u"SCycle", SCycle);
}
