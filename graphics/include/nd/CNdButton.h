// The push-button element: a bevelled face in the brush colour with a centred caption, or a
// picture button showing one of four library images by state. Compiled pictures carry the
// caption's id in the language table, not the caption.
#pragma once

#include <optional>

#include "nd/CNdControl.h"
#include "nd/CNdFont.h"

class CNdButton : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdButton)
public:
    static constexpr int32_t kNoImage = -1;
    // The system's window-text and grey-text colours, as a new button takes them.
    static constexpr int32_t kWindowText = 0x000000;
    static constexpr int32_t kGrayText = 0x808080;
    static constexpr int32_t kNewBorderWidth = 4;

    CNdButton() { InitDefaults(); }
    ~CNdButton() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdButton* Clone() const override;
    TNdControlInfo GetTypeInfo() const override;
    // A picture button cannot be saved to the library.
    ObjCaps GetCaps() const override;
    void Draw(nd::draw::DC& dc) override;
    void DrawPlus(nd::draw::Graphics& g) override;
    // A locked button keeps its box and its font.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void RegisterLangTexts(const nd::UString& prefix) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual void CopyButton(const CNdButton& other);
    virtual void Draw3DGdi(nd::draw::DC& dc, bool sunken);
    virtual void Draw3DGdiPlus(nd::draw::Graphics& g, bool sunken);
    int32_t GetRndW() const { return RndW; }
    int32_t GetRndH() const { return RndH; }
    void SetRndW(int32_t w) { RndW = w; }
    void SetRndH(int32_t h) { RndH = h; }
    void InitDefaults();

    bool IsPictureButton() const { return (Style & 1) != 0; }
    // The image the current state shows; -1 falls back to PID.
    int32_t StateImage() const;
    // The bevel's light and dark colours from the face colour.
    static void BevelColours(int32_t face, uint32_t& light, uint32_t& dark);
    // The number of bevel lines: a quarter of the smaller side, at most BorderWidth;
    // rounded on the device path, truncated on the float one.
    int BevelLines(bool rounded) const;
    // The caption's colour in the current state on the device path; the normal one is the pen's.
    int32_t CaptionColour() const;

    int32_t RndW = 0;
    int32_t RndH = 0;
    int32_t BorderWidth = kNewBorderWidth;
    int32_t Style = 0;
    int32_t ButtonEnabled = 1;
    int32_t ButtonPressed = 0;
    int32_t ButtonHover = 0;
    std::optional<nd::UString> Text;
    int32_t SID = 0;
    CNdFont Font;
    int32_t Color2 = kWindowText;
    int32_t Color3 = kWindowText;
    int32_t Color4 = kGrayText;
    int32_t PID = kNoImage;
    int32_t PID2 = kNoImage;
    int32_t PID3 = kNoImage;
    int32_t PID4 = kNoImage;
    int32_t isCustomColor = 0;
};
