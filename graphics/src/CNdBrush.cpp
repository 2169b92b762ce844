/*
 * Fill settings for an element: style, colour, hatch, fill style and gradient end colours. They
 * persist in a binary record and a keyed form. Set and SetStyle refuse any style that
 * IsAcceptedStyle rejects and leave the brush unchanged; SetHatch only works on a hatched brush.
 */
#include "nd/CNdBrush.h"
#include "nd/CompiledRecord.h"

#include "nd/FillStyle.h"
#include "nd/Palette.h"

ND_IMPLEMENT_DYNCREATE(CNdBrush, CObject, 100)

void CNdBrush::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Colours are written as unsigned 32-bit words and read back into the signed fields.
        ar << int16_t(BStyle) << uint32_t(BColor) << int16_t(BHatch) << FStyle << nd::Low24(FromColor)
           << nd::Low24(ToColor);
    } else {
        int16_t style, hatch;
        uint32_t color, from, to;
        ar >> style >> color >> hatch >> FStyle >> from >> to;
        BStyle = uint16_t(style);
        BColor = int32_t(color);
        BHatch = hatch;
        FromColor = int32_t(from);
        ToColor = int32_t(to);
    }
}

void CNdBrush::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"BStyle", int(BStyle));
        ar.WriteInt(u"FStyle", nd::StoredFillStyle(FStyle));
        // The colour key is written and read with this exact spelling; renaming it on one side
        // loses the colour on load.
        ar.WriteInt(u"BClolr", BColor);
        ar.WriteInt(u"FromColor", FromColor);
        ar.WriteInt(u"ToColor", ToColor);
        ar.WriteInt(u"BHatch", BHatch);
    } else {
        // Missing keys read as a new brush's values (white fill and gradient start).
        const uint32_t style = uint32_t(ar.ReadInt(u"BStyle", BS_Solid));
        // A stored style that is not accepted falls back to a solid brush.
        BStyle = IsAcceptedStyle(style) ? style : uint32_t(BS_Solid);
        FStyle = nd::StoredFillStyle(ar.ReadInt(u"FStyle", 0));
        BColor = ar.ReadInt(u"BClolr", kDefaultColor);
        FromColor = ar.ReadInt(u"FromColor", kDefaultColor);
        ToColor = ar.ReadInt(u"ToColor", 0);
        BHatch = ar.ReadInt(u"BHatch", 0);
    }
}

CNdBrush* CNdBrush::Clone() const { return new CNdBrush(*this); }

// A null source is ignored; otherwise every field is copied.
void CNdBrush::CopyFrom(const CNdBrush* other) {
    if (other) *this = *other;
}

bool CNdBrush::Set(int32_t color, uint32_t style, int32_t hatch) {
    if (!IsAcceptedStyle(style)) return false;
    BColor = color;
    BStyle = style;
    BHatch = hatch;
    return true;
}

nd::draw::Brush CNdBrush::CreateGdiBrush() const {
    return {BStyle, nd::ResolveColor(uint32_t(BColor)), BHatch};
}

bool CNdBrush::SetStyle(uint32_t style) {
    if (!IsAcceptedStyle(style)) return false;
    BStyle = style;
    return true;
}

bool CNdBrush::SetHatch(int32_t hatch) {
    // The hatch only changes on a hatched brush; for any other style this returns false.
    if (BStyle != BS_Hatched) return false;
    BHatch = hatch;
    return true;
}
