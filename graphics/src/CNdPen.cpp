/*
 * A pen holds width, style and colour, written as a fixed binary record for the compiled archive
 * or as keyed values, with copy helpers and conversion to a drawing pen whose colour is resolved
 * through the palette.
 */
#include "nd/CNdPen.h"
#include "nd/mfc_archive.h"

#include "nd/Palette.h"

ND_IMPLEMENT_DYNCREATE(CNdPen, CObject, 100)

// The compiled record belongs to the class-tagged archive.
void CNdPen::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Width and style take 16 bits each and the colour 32 bits.
        ar << int16_t(Width) << int16_t(Style) << uint32_t(Color);
    } else {
        int16_t w, s;
        uint32_t c;
        ar >> w >> s >> c;
        Width = w;
        Style = s;
        Color = int32_t(c);
    }
}

void CNdPen::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"Width", Width);
        ar.WriteInt(u"Style", Style);
        ar.WriteInt(u"Color", Color);
    } else {
        // A missing width reads as a new pen's, not as 0 (an invisible outline).
        Width = ar.ReadInt(u"Width", kDefaultWidth);
        Style = ar.ReadInt(u"Style", PS_Solid);
        Color = ar.ReadInt(u"Color", 0);
    }
}

void CNdPen::Set(int32_t color, int32_t style, int32_t width) {
    Color = color;
    Style = style;
    Width = width;
}

CNdPen* CNdPen::Clone() const { return new CNdPen(*this); }

void CNdPen::CopyFrom(const CNdPen* other) {
    if (other) Set(other->Color, other->Style, other->Width);
}

nd::draw::Pen CNdPen::CreateGdiPen() const {
    // The stored colour is passed through ResolveColor rather than used directly.
    return {Style, Width, nd::ResolveColor(uint32_t(Color))};
}
