// An element's outline description: width, colour, GDI pen style.
#pragma once

#include <cstdint>

#include "nd/CNdObjAr.h"
#include "nd/draw/dc.h"

// The values Style holds; PS_Solid is the default.
enum NdPenStyle : int32_t { PS_Solid = 0, PS_Dash = 1, PS_Dot = 2, PS_DashDot = 3, PS_DashDotDot = 4, PS_Null = 5 };

class CNdPen : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CNdPen)
public:
    // Width starts here; CNdControl::PenMargin is (Width - 1) / 2, so width 1 leaves a margin of 0
    // and width 5 gives 2.
    static constexpr int32_t kDefaultWidth = 1;

    CNdPen() = default;
    // Arguments run style, width, colour, while Set takes colour, style, width; a swap goes
    // unnoticed since all three are int32_t.
    CNdPen(int32_t style, int32_t width, int32_t color) : Width(width), Color(color), Style(style) {}
    CNdPen(const CNdPen&) = default;
    CNdPen& operator=(const CNdPen&) = default;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    // Colour comes first here, unlike the constructor.
    virtual void Set(int32_t color, int32_t style, int32_t width);
    virtual CNdPen* Clone() const;
    virtual void CopyFrom(const CNdPen* other);
    // The platform pen to draw with: the palette colour resolved, the stored one kept.
    virtual nd::draw::Pen CreateGdiPen() const;
    virtual int32_t GetColor() const { return Color; }
    virtual int32_t GetStyle() const { return Style; }
    virtual int32_t GetWidth() const { return Width; }
    virtual void SetColor(int32_t color) { Color = color; }
    virtual void SetStyle(int32_t style) { Style = style; }
    virtual void SetWidth(int32_t width) { Width = width; }

    // Width, colour and style must all match.
    friend bool operator==(const CNdPen& a, const CNdPen& b) {
        return a.Width == b.Width && a.Color == b.Color && a.Style == b.Style;
    }

    int32_t Width = kDefaultWidth;
    int32_t Color = 0;
    int32_t Style = PS_Solid;
};
