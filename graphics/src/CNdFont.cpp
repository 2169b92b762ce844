/*
 * Font settings in two layers. FontDesc holds the style bits, height, width, weight, charset and
 * face name. CNdFont adds a colour and separate horizontal and vertical float sizes. The binary
 * archive carries a single 16-bit size, so loading sets the height and both float sizes to it; the
 * keyed store keeps both floats. GetLogFont maps the description onto a drawing font record.
 */
#include "nd/CNdFont.h"
#include "nd/CompiledRecord.h"
#include "nd/numtext.h"
#include <algorithm>

#include <cmath>

ND_IMPLEMENT_DYNCREATE(CNdFont, CObject, 100)

void FontDesc::LoadStore(nd::CNdObjAr& ar, bool emptyFaceAsDefault) {
    const FontDesc def;
    if (ar.IsStoring()) {
        ar.WriteInt(u"Style", Style);
        ar.WriteInt(u"Height", Height);
        ar.WriteInt(u"Width", Width);
        ar.WriteInt(u"Weight", Weight);
        ar.WriteInt(u"Charset", Charset);
        // When emptyFaceAsDefault is set, an empty face is written as kDefaultFace.
        ar.WriteString(u"fName", Face().empty() && emptyFaceAsDefault ? nd::UStringView(kDefaultFace) : Face());
    } else {
        // Missing keys give a new description's values, not zeros.
        Style = uint8_t(ar.ReadInt(u"Style", def.Style));
        Height = ar.ReadInt(u"Height", def.Height);
        Width = ar.ReadInt(u"Width", def.Width);
        Weight = ar.ReadInt(u"Weight", def.Weight);
        Charset = uint8_t(ar.ReadInt(u"Charset", def.Charset));
        // At most kFaceUnits units are read, and a missing key leaves the face empty.
        ar.ReadString(u"fName", fName, kFaceUnits, u"");
    }
}

// The size is the smaller of the two scaled sizes, rounded, never negative in its
// 16-bit field; the reader takes it as the height.
void CNdFont::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // For example, fHSize 12.4 and fVSize 15.6 store 12, while -13.5 rounds half away to -14
        // and is stored as 14.
        int16_t size = int16_t(nd::RoundHalfAway(std::min(fHSize, fVSize)));
        if (size < 0) size = int16_t(-size);
        ar << Desc.Style << size << int16_t(Desc.Width) << int16_t(Desc.Weight) << Desc.Charset;
        nd::WriteFaceName(ar, Desc.fName);
        ar << uint32_t(Color);
    } else {
        int16_t size, width, weight;
        uint32_t color;
        ar >> Desc.Style >> size >> width >> weight >> Desc.Charset;
        Desc.SetFace(ar.ReadShortString());
        ar >> color;
        Desc.Height = size;
        Desc.Width = width;
        Desc.Weight = weight;
        // Binary data has only one size, so both float sizes start out equal to it.
        fHSize = fVSize = size;
        Color = int32_t(color);
    }
}

void CNdFont::LoadStore(nd::CNdObjAr& ar) {
    Desc.LoadStore(ar, true);
    if (ar.IsStoring()) {
        ar.WriteInt(u"Color", Color);
        ar.WriteFloat(u"fHSize", fHSize);
        ar.WriteFloat(u"fVSize", fVSize);
    } else {
        Color = ar.ReadInt(u"Color", 0);
        // Missing float sizes fall back to the loaded height, and fabs makes a stored -14 load as
        // 14.
        fHSize = std::fabs(ar.ReadFloat(u"fHSize", Desc.Height));
        fVSize = std::fabs(ar.ReadFloat(u"fVSize", Desc.Height));
    }
}

CNdFont* CNdFont::Clone() const { return new CNdFont(*this); }

void CNdFont::CopyFrom(const CNdFont* other) {
    // A null source leaves the font unchanged.
    if (other) *this = *other;
}

void CNdFont::SetDefaults() {
    Desc.Style = 0;
    Desc.SetFace(kDefaultFace);
    Desc.Height = 14;
    fHSize = fVSize = 14.0;
    Color = 0;
}

void CNdFont::SetDesc(const FontDesc& desc, int32_t color) {
    Desc = desc;
    Color = color;
    // Both float sizes follow the new height, and an empty face is replaced by the default.
    fHSize = fVSize = desc.Height;
    if (Desc.Face().empty()) Desc.SetFace(kDefaultFace);
}

nd::draw::LogFont CNdFont::GetLogFont() const {
    nd::draw::LogFont f;
    f.height = -Desc.Height;
    f.width = Desc.Width;
    // Weight comes only from the bold style bit, giving 700 or 400; Desc.Weight is not used here.
    f.weight = (Desc.Style & FS_Bold) ? 700 : 400;
    f.italic = (Desc.Style & FS_Italic) ? 1 : 0;
    f.underline = (Desc.Style & FS_Underline) ? 1 : 0;
    f.strikeOut = (Desc.Style & FS_StrikeOut) ? 1 : 0;
    f.charSet = Desc.Charset;
    f.faceName = nd::UString(Desc.Face());
    return f;
}
