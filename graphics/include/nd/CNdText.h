// The static-text element: a text laid out in the rectangle with its own font, alignment
// and optional word wrap. It draws no border or background; the pen follows the text colour.
// Compiled pictures carry only the text's id in the language table.
#pragma once

#include <optional>

#include "nd/CNdControl.h"
#include "nd/CNdFont.h"

// The picture editor's switch: scaled texts and buttons keep their font size.
extern bool KeepFontSize;

// Clears KeepFontSize while it lives, so the elements of a group always scale their fonts.
class ScopedFontScaling {
public:
    ScopedFontScaling() : kept_(KeepFontSize) { KeepFontSize = false; }
    ~ScopedFontScaling() { KeepFontSize = kept_; }
    ScopedFontScaling(const ScopedFontScaling&) = delete;
    ScopedFontScaling& operator=(const ScopedFontScaling&) = delete;

private:
    bool kept_;
};

class CNdText : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdText)
public:
    enum : int32_t { kAlignRight = 0, kAlignLeft = 1, kAlignCentre = 2 };
    enum : int32_t { kVAlignTop = 0, kVAlignBottom = 1, kVAlignCentre = 2 };

    CNdText() = default;
    ~CNdText() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    CNdText* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x0) override;
    void MirrorY(double y0) override;
    TNdControlInfo GetTypeInfo() const override;
    void Draw(nd::draw::DC& dc) override;
    void DrawPlus(nd::draw::Graphics& g) override;
    // A locked text keeps its box and its font.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void RegisterLangTexts(const nd::UString& prefix) override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    virtual void CopyText(const CNdText& other);
    virtual void SetFont(const CNdFont& font) { Font.CopyFrom(&font); }
    // None, or an empty text on a text that has none, leaves no text.
    virtual void SetText(std::optional<nd::UString> text);
    // Fits the box to the text as the surface measures it; keepWidth leaves the width.
    virtual void AutoSize(bool keepWidth, const nd::draw::Graphics& measure);
    // The pen and the text share one colour.
    void SetColor(int32_t colour);

    // The scaled font of a text or a button caption from frame from to frame to: it keeps
    // its size under KeepFontSize; a frame side below 2 counts as 2.
    static void ScaleFont(CNdFont& font, const NdDRect& from, const NdDRect& to);
    // The string format both drawings and AutoSize lay the text out with.
    nd::draw::StringFormat Format() const;

    std::optional<nd::UString> Text;
    CNdFont Font;
    int32_t SID = 0;
    int32_t TextAlign = kAlignLeft;
    int32_t VAlign = kVAlignTop;
    int32_t WordWrap = 0;

private:
    void MoveCentre(double x, double y);
};
