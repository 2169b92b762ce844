/*
 * The multi-state text link keeps a list of TextContext entries, each holding a font, a colour, an
 * alignment, a string id, a text and a value. The binary record writes every field except the text
 * itself. The tree store puts the count under "Num" and each entry in its own node "Item" + i.
 * Texts are registered for translation with their ids.
 */
#include "nd/CAniMultiTextOut.h"

#include <string>

#include "nd/CompiledRecord.h"

#include <algorithm>

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniMultiTextOut, CNdLink, LS_Output, 1, u"多状态文本", CopyAniFrom)

void TextContext::LoadStore(nd::CNdObjAr& ar) {
    // The font is loaded and stored with false as its second argument.
    Font.LoadStore(ar, false);
    nd::StoreInt(ar, u"Color", Color, 0);
    nd::StoreInt(ar, u"Align", Align, 0);
    nd::StoreInt(ar, u"SID", SID, 0);
    nd::StoreText(ar, u"Text", Text, u"");
    nd::StoreReal(ar, u"Value", Value, 0);
}

void CAniMultiTextOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::EntryCountField(Entries.size(), "text table");
        for (const TextContext& e : Entries) {
            ar << e.Font.Style << e.Font.Height << e.Font.Width << e.Font.Weight << e.Font.Charset;
            nd::WriteFaceName(ar, e.Font.fName);
            // The colour is written as unsigned and read back as signed, so its bits come through
            // unchanged; the id goes through Low24 on the way out.
            ar << uint32_t(e.Color) << e.Align << e.Value << nd::Low24(e.SID);
        }
        return;
    }
    // Each entry holds at least its fixed fields and an empty face.
    Entries.assign(nd::ReadEntryCount(ar, 36), TextContext{});
    for (TextContext& e : Entries) {
        uint32_t color, sid;
        ar >> e.Font.Style >> e.Font.Height >> e.Font.Width >> e.Font.Weight >> e.Font.Charset;
        // The face is read as a short string, matching the WriteFaceName call on the storing side.
        e.Font.SetFace(ar.ReadShortString());
        ar >> color >> e.Align >> e.Value >> sid;
        e.Color = int32_t(color);
        e.SID = int32_t(sid);
    }
}

void CAniMultiTextOut::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    if (ar.IsStoring()) {
        // The count is a 16-bit field: a longer list is stored up to what it can say.
        const size_t n = std::min(Entries.size(), nd::kMaxEntries);
        ar.WriteInt(u"Num", int(n));
        for (size_t i = 0; i < n; ++i) {
            ar.EnterNode(nd::NumberedKey(u"Item", int(i)));
            Entries[i].LoadStore(ar);
            ar.LeaveNode();
        }
        return;
    }
    // Reading stops at the first missing "Item" node and gives a warning, so the list may hold
    // fewer entries than "Num" says.
    const int32_t count = nd::ReadCount(ar, u"Num", 0, true);
    Entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString item = nd::NumberedKey(u"Item", i);
        if (!ar.HasNode(item)) {
            nd::WarnMissingEntries(u"Num", count, i);
            break;
        }
        TextContext e;
        ar.EnterNode(item);
        e.LoadStore(ar);
        ar.LeaveNode();
        Entries.push_back(std::move(e));
    }
}

void CAniMultiTextOut::SetDefaults() {
    Entries.clear();
    const struct {
        int32_t color;
        const char16_t* text;
        double value;
    } defaults[] = {{0x0000FF, u"MultiText1", 0}, {0xFF0000, u"MultiText2", 100}};
    for (const auto& d : defaults) {
        TextContext e;
        // Both default entries use the default face, alignment 1 and their own colour, text and
        // value: MultiText1 at 0 and MultiText2 at 100.
        e.Font.SetFace(kDefaultFace);
        e.Color = d.color;
        e.Align = 1;
        e.Text = d.text;
        e.Value = d.value;
        Entries.push_back(std::move(e));
    }
}

void CAniMultiTextOut::RegisterLangTexts(const nd::UString& prefix) {
    // Every entry is registered, whether or not its text is empty.
    for (TextContext& e : Entries) RegisterText(prefix, e.Text, e.SID);
}

void CAniMultiTextOut::CopyAniFrom(const CAniMultiTextOut& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
