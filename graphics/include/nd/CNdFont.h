// Text appearance: the font description record and the scalable font of text elements.
#pragma once

#include <cstdint>

#include "nd/CNdObjAr.h"
#include "nd/draw/dc.h"

enum NdFontStyleBits : uint8_t { FS_Bold = 1, FS_Italic = 2, FS_StrikeOut = 4, FS_Underline = 8 };

// The face an empty face name stands for.
inline constexpr const char16_t* kDefaultFace = u"宋体";

// Copied as a whole; also the first part of every multi-state text entry.
struct FontDesc {
    static constexpr int kFaceUnits = 32;  // with the terminating NUL

    uint8_t Style = 0;
    int32_t Height = 14;
    int32_t Width = 0;
    int32_t Weight = 400;
    uint8_t Charset = 1;
    char16_t fName[kFaceUnits] = {};

    nd::UStringView Face() const { return nd::UStringView(fName); }
    // At most 31 units are kept.
    void SetFace(nd::UStringView face) { nd::CopyTextToBuffer(fName, face, kFaceUnits); }
    void Reset() { *this = FontDesc(); }

    // The six description keys, Style to fName; storing an empty face writes
    // emptyFaceAsDefault ? "宋体" : "".
    void LoadStore(nd::CNdObjAr& ar, bool emptyFaceAsDefault);

    friend bool operator==(const FontDesc& a, const FontDesc& b) {
        return a.Style == b.Style && a.Height == b.Height && a.Width == b.Width && a.Weight == b.Weight &&
               a.Charset == b.Charset && a.Face() == b.Face();
    }
};

class CNdFont : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CNdFont)
public:
    CNdFont() = default;
    CNdFont(const CNdFont&) = default;
    CNdFont& operator=(const CNdFont&) = default;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual int32_t GetColor() const { return Color; }
    virtual CNdFont* Clone() const;
    virtual void CopyFrom(const CNdFont* other);
    // Style 0, face "宋体", height 14 and both sizes 14, colour 0; width, weight and
    // character set unchanged.
    virtual void SetDefaults();
    // The description and colour; both sizes follow its height; an empty face becomes "宋体".
    virtual void SetDesc(const FontDesc& desc, int32_t color);
    virtual void SetColor(int32_t color) { Color = color; }

    static void ResetDesc(FontDesc& desc) { desc.Reset(); }
    nd::draw::LogFont GetLogFont() const;
    nd::draw::LogFont CreateGdiFont() const { return GetLogFont(); }

    friend bool operator==(const CNdFont& a, const CNdFont& b) {
        return a.Desc == b.Desc && a.fHSize == b.fHSize && a.fVSize == b.fVSize && a.Color == b.Color;
    }

    FontDesc Desc;
    double fHSize = 14.0;
    double fVSize = 14.0;
    int32_t Color = 0;
};
