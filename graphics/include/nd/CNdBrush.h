// An element's fill description: the logical brush {style, colour, hatch} and the
// two-colour gradient.
#pragma once

#include <cstdint>

#include "nd/CNdObjAr.h"
#include "nd/draw/dc.h"

// BStyle keeps these values as a plain uint32_t.
enum NdBrushStyle : uint32_t { BS_Solid = 0, BS_Hollow = 1, BS_Hatched = 2, BS_Pattern = 3, BS_DibPattern = 5 };

class CNdBrush : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CNdBrush)
public:
    // The default for both BColor and FromColor.
    static constexpr int32_t kDefaultColor = 0xFFFFFF;

    CNdBrush() = default;
    // Sets the three fields directly, without checking IsAcceptedStyle, and leaves the gradient at
    // its defaults.
    CNdBrush(int32_t color, uint32_t style, int32_t hatch) : BStyle(style), BColor(color), BHatch(hatch) {}
    CNdBrush(const CNdBrush&) = default;
    CNdBrush& operator=(const CNdBrush&) = default;

    // Pattern brushes need a bitmap the model never has.
    static bool IsAcceptedStyle(uint32_t style) { return style != BS_Pattern && style != BS_DibPattern; }

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual CNdBrush* Clone() const;
    virtual void CopyFrom(const CNdBrush* other);
    // False and nothing changed for a pattern style.
    virtual bool Set(int32_t color, uint32_t style, int32_t hatch);
    virtual nd::draw::Brush CreateGdiBrush() const;
    virtual void SetColor(int32_t color) { BColor = color; }
    virtual bool SetStyle(uint32_t style);
    // Accepted only while the brush is hatched.
    virtual bool SetHatch(int32_t hatch);
    virtual int32_t GetColor() const { return BColor; }
    // Narrows to 16 bits, so a BStyle of 0x10001 reads back as 1.
    virtual uint16_t GetStyle() const { return uint16_t(BStyle); }
    virtual int32_t GetHatch() const { return BHatch; }

    // Sets the gradient's style and both of its colours together and leaves the logical brush
    // alone.
    void SetGradient(int32_t fillStyle, int32_t fromColor, int32_t toColor) {
        FStyle = fillStyle;
        FromColor = fromColor;
        ToColor = toColor;
    }
    int32_t GetFillStyle() const { return FStyle; }
    void SetFillStyle(int32_t style) { FStyle = style; }
    void SetFromColor(int32_t c) { FromColor = c; }
    void SetToColor(int32_t c) { ToColor = c; }
    int32_t GetToColor() const { return ToColor; }

    // Two brushes are equal only when all six stored fields match, gradient included.
    friend bool operator==(const CNdBrush& a, const CNdBrush& b) {
        return a.BStyle == b.BStyle && a.BColor == b.BColor && a.BHatch == b.BHatch && a.FStyle == b.FStyle &&
               a.FromColor == b.FromColor && a.ToColor == b.ToColor;
    }

    // A new brush is solid, with the default colour and hatch 0.
    uint32_t BStyle = BS_Solid;
    int32_t BColor = kDefaultColor;
    int32_t BHatch = 0;
    int32_t FStyle = 0;
    int32_t FromColor = kDefaultColor;
    int32_t ToColor = 0;
};
