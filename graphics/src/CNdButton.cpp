/*
 * Push-button element. It draws either a library image chosen by its pressed, enabled and hover
 * state, or a bevelled face built from a temporary rounded rectangle. The Draw path renders
 * through a device context and the DrawPlus path through Graphics, and each then lays a caption
 * over the face. The state fields pick the image and the caption colour. The caption text, its
 * string id and the font are kept beside the base control's pen and brush. Persistence, copying
 * and scaling extend CNdControl's.
 */
#include "nd/CNdButton.h"

#include <algorithm>
#include <cmath>

#include "ShapeFrame.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicServices.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"
#include "nd/draw/color.h"

ND_IMPLEMENT_DYNCREATE(CNdButton, CNdControl, 100)

using nd::shape::TruncToInt;

namespace {

// Truncates each edge toward zero rather than rounding; all drawing boxes here come from it.
nd::NdRect TruncatedBox(const CBaseRect& r) {
    return {TruncToInt(r.Left), TruncToInt(r.Top), TruncToInt(r.Right), TruncToInt(r.Bottom)};
}

}  // namespace

CNdButton::~CNdButton() = default;

// Puts every button field back to the values a new button gets.
void CNdButton::InitDefaults() {
    RndW = RndH = 0;
    BorderWidth = kNewBorderWidth;
    Style = 0;
    ButtonEnabled = 1;
    ButtonPressed = ButtonHover = 0;
    Text = nd::UString(u"Button");
    SID = 0;
    Font = CNdFont();
    Color2 = Color3 = kWindowText;
    Color4 = kGrayText;
    PID = PID2 = PID3 = PID4 = kNoImage;
    isCustomColor = 0;
}

// The caption's normal colour on the device path is the pen's, so the record carries it.
void CNdButton::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // Writes a copy of the font, so the stored Font keeps its own colour.
        CNdFont font(Font);
        font.Color = Pen.Color;
        font.Serialize(ar);
        ar << RndW << RndH << BorderWidth << Style << nd::Low24(SID) << uint32_t(Color2) << uint32_t(Color3)
           << uint32_t(Color4) << PID << PID2 << PID3 << PID4;
        return;
    }
    Font.Serialize(ar);
    uint32_t sid, c2, c3, c4;
    ar >> RndW >> RndH >> BorderWidth >> Style >> sid >> c2 >> c3 >> c4 >> PID >> PID2 >> PID3 >> PID4;
    SID = int32_t(sid);
    Color2 = int32_t(c2);
    Color3 = int32_t(c3);
    Color4 = int32_t(c4);
    // The binary record has no caption text, so loading from it leaves the button without one.
    Text.reset();
}

void CNdButton::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    // When a keyed record has no Font node, the current font is kept.
    if (ar.IsStoring() || ar.HasNode(u"Font")) ar.LoadStoreChild(u"Font", Font);
    nd::StoreInt(ar, u"isCustomColor", isCustomColor, 0);
    nd::StoreInt(ar, u"SID", SID, 0);
    nd::StoreOptText(ar, u"Text", Text);
    // A button stored without a border width has the one a new button gets.
    nd::StoreInt(ar, u"BorderWidth", BorderWidth, kNewBorderWidth);
    nd::StoreInt(ar, u"Style", Style, 0);
    nd::StoreInt(ar, u"RndW", RndW, 0);
    nd::StoreInt(ar, u"RndH", RndH, 0);
    nd::StoreInt(ar, u"Color2", Color2, 0);
    nd::StoreInt(ar, u"Color3", Color3, 0);
    nd::StoreInt(ar, u"Color4", Color4, 0);
    nd::StoreInt(ar, u"PID", PID, kNoImage);
    nd::StoreInt(ar, u"PID2", PID2, kNoImage);
    nd::StoreInt(ar, u"PID3", PID3, kNoImage);
    nd::StoreInt(ar, u"PID4", PID4, kNoImage);
}

CNdButton* CNdButton::Clone() const {
    auto* c = new CNdButton;
    c->CopyButton(*this);
    return c;
}

TNdControlInfo CNdButton::GetTypeInfo() const { return *GetControlInfo(OT_Button); }

ObjCaps CNdButton::GetCaps() const {
    ObjCaps caps = CNdControl::GetCaps();
    // Setting any of the four image ids makes the button unsavable to the library.
    if (PID != kNoImage || PID2 != kNoImage || PID3 != kNoImage || PID4 != kNoImage) caps[ObjCap::CanSaveToLib] = 0;
    return caps;
}

// Checks pressed first, then disabled, then hover. A state without its own image falls back to
// PID: pressed with PID3 == kNoImage shows PID.
int32_t CNdButton::StateImage() const {
    int32_t id = PID;
    if (ButtonPressed) id = PID3;
    else if (!ButtonEnabled) id = PID4;
    else if (ButtonHover) id = PID2;
    return id == kNoImage ? PID : id;
}

// Works per 8-bit channel: dark is half the channel, and light is half plus 128, raised to 255
// once it passes 240. A channel of 200 gives dark 100 and light 228. A channel of 224 gives
// exactly 240, which is kept. A channel of 230 gives 243, which becomes 255.
void CNdButton::BevelColours(int32_t face, uint32_t& light, uint32_t& dark) {
    const uint32_t c = nd::draw::ResolveColor(uint32_t(face));
    light = dark = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t half = ((c >> shift) & 0xFF) / 2;
        const uint32_t l = half + 128 > 240 ? 255 : half + 128;
        light |= l << shift;
        dark |= half << shift;
    }
}

// The bevel is a quarter of the shorter side, capped at BorderWidth. With a shorter side of 22 the
// quarter is 5.5, which the device-context path rounds to 6 and the Graphics path truncates to 5,
// before either is capped.
int CNdButton::BevelLines(bool rounded) const {
    const nd::NdRect r = TruncatedBox(*this);
    const double q = std::min(r.right - r.left, r.bottom - r.top) * 0.25;
    return std::min(rounded ? nd::RoundHalfAway(q) : TruncToInt(q), BorderWidth);
}

// Disabled wins over pressed here, while StateImage checks pressed first. The normal caption
// colour is the pen colour.
int32_t CNdButton::CaptionColour() const {
    if (!ButtonEnabled) return Color4;
    if (ButtonPressed) return Color3;
    if (ButtonHover) return Color2;
    return Pen.Color;
}

// Paints the face with the button's brush, then draws n nested one-pixel lines. The top and left
// edges get the light colour and the bottom and right edges the dark one. sunken swaps the two
// colours. Each pass i moves one pixel inward.
void CNdButton::Draw3DGdi(nd::draw::DC& dc, bool sunken) {
    CNdRndRect face(Left, Top, Right, Bottom);
    face.SetBrush(&Brush);
    face.Draw(dc);
    uint32_t light, dark;
    BevelColours(Brush.BColor, light, dark);
    const nd::NdRect r = TruncatedBox(*this);
    const int n = BevelLines(true);
    // The pen selected before is kept so it can be put back after the bevel.
    const nd::draw::Pen old = dc.SelectPen(nd::draw::Pen{PS_Solid, 1, sunken ? dark : light});
    for (int i = 0; i < n; ++i) {
        dc.MoveTo(r.left + i, r.top);
        dc.LineTo(r.left + i, r.bottom - i);
        dc.MoveTo(r.left, r.top + i);
        dc.LineTo(r.right - i, r.top + i);
    }
    dc.SelectPen(nd::draw::Pen{PS_Solid, 1, sunken ? light : dark});
    for (int i = 0; i < n; ++i) {
        dc.MoveTo(r.left + i, r.bottom - i);
        dc.LineTo(r.right, r.bottom - i);
        dc.MoveTo(r.right - i, r.top + i);
        dc.LineTo(r.right - i, r.bottom + 1);
    }
    dc.SelectPen(old);
}

// The same bevel on Graphics, where the line count is truncated instead of rounded.
void CNdButton::Draw3DGdiPlus(nd::draw::Graphics& g, bool sunken) {
    CNdRndRect face(Left, Top, Right, Bottom);
    face.SetBrush(&Brush);
    face.DrawPlus(g);
    uint32_t light, dark;
    BevelColours(Brush.BColor, light, dark);
    const nd::NdRect r = TruncatedBox(*this);
    const int n = BevelLines(false);
    nd::draw::GPen pen;
    auto line = [&](int x1, int y1, int x2, int y2) {
        g.DrawLine(pen, {float(x1), float(y1)}, {float(x2), float(y2)});
    };
    pen.color = nd::draw::Color::FromColorRef(sunken ? dark : light);
    for (int i = 0; i < n; ++i) {
        line(r.left + i, r.top, r.left + i, r.bottom - i);
        line(r.left, r.top + i, r.right - i, r.top + i);
    }
    pen.color = nd::draw::Color::FromColorRef(sunken ? light : dark);
    for (int i = 0; i < n; ++i) {
        line(r.left + i, r.bottom - i, r.right, r.bottom - i);
        line(r.right - i, r.top + i, r.right - i, r.bottom);
    }
}

// Works on locals: the caption colour comes from the pen without changing the font.
void CNdButton::Draw(nd::draw::DC& dc) {
    // Without an image service, a picture button draws no image, but its caption is still drawn.
    nd::ImageLibrary* lib = nd::Services().images;
    if (IsPictureButton()) {
        const nd::NdRect r = TruncatedBox(*this);
        if (lib) lib->DrawLibImage(dc, StateImage(), r.left, r.top, r.right - r.left, r.bottom - r.top, RndW, RndH);
    } else {
        Draw3DGdi(dc, ButtonPressed != 0);
    }
    if (!Text || Text->empty()) return;
    const nd::draw::LogFont oldFont = dc.SelectFont(Font.CreateGdiFont());
    const int oldMode = dc.SetBkMode(nd::draw::TRANSPARENT);
    const nd::draw::ColorRef oldColour = dc.SetTextColor(uint32_t(CaptionColour()));
    const nd::NdRect outer = TruncatedBox(*this);
    // The caption inset is a quarter of the shorter side, rounded and capped at BorderWidth, but
    // never below 2. For a 100x30 box with BorderWidth 4: 7.5 rounds to 8, is capped to 4, and
    // stays 4.
    const int o = std::max(
        std::min(nd::RoundHalfAway(std::min(outer.right - outer.left, outer.bottom - outer.top) * 0.25), BorderWidth),
        2);
    nd::NdRect box{outer.left + o, outer.top + o, outer.right - o, outer.bottom - o};
    const unsigned flags = nd::draw::DT_CENTER | nd::draw::DT_WORDBREAK | nd::draw::DT_NOPREFIX;
    nd::NdRect calc = box;
    // Measures the wrapped text on a copy of the box, so that box itself stays free for the
    // centring below.
    dc.DrawText(*Text, calc, flags | nd::draw::DT_CALCRECT);
    const int h = calc.bottom - calc.top, boxH = box.bottom - box.top;
    // Short text is centred vertically: with boxH 22 and h 14 the box moves down 4. Text that
    // fills the inset box instead gets room down to the outer bottom edge.
    if (h < boxH) {
        const int shift = (boxH - h) / 2;
        box.top += shift;
        box.bottom += shift;
    } else {
        box.bottom = outer.bottom;
    }
    dc.DrawText(*Text, box, flags);
    // Puts the text colour, background mode and font back in the reverse order they were set.
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectFont(oldFont);
}

// On this path the caption is skipped unless the box is more than twice BorderWidth in both
// directions. A pressed button shifts the caption one pixel down and right. The caption colour
// comes from Font.Color, not from the pen.
void CNdButton::DrawPlus(nd::draw::Graphics& g) {
    nd::ImageLibrary* lib = nd::Services().images;
    if (IsPictureButton()) {
        const nd::NdRect r = TruncatedBox(*this);
        if (lib) lib->DrawLibImageGdiPlus(g, StateImage(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        Draw3DGdiPlus(g, ButtonPressed != 0);
    }
    if (!Text || Text->empty()) return;
    const double w = Right - Left, h = Bottom - Top;
    if (!(w > 2.0 * BorderWidth && h > 2.0 * BorderWidth)) return;
    const float shift = ButtonPressed ? 1.0f : 0.0f;
    nd::draw::StringFormat f;
    f.alignment = f.lineAlignment = nd::draw::StringAlignment::Center;
    g.DrawString(*Text, Font.CreateGdiFont(), {float(Left) + shift, float(Top) + shift, float(w), float(h)}, f,
                 nd::draw::SolidBrush{nd::draw::Color::FromColorRef(uint32_t(Font.Color))});
}

// A locked button neither moves nor scales; otherwise the font is scaled with the same two frames.
void CNdButton::ScaleRect(const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    CNdText::ScaleFont(Font, from, to);
}

// The button's bounds ignore the pen, so no margin is added around the box.
void CNdButton::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

// The caption is registered as an empty string when the button has none. Nothing is registered
// when no language service is available.
void CNdButton::RegisterLangTexts(const nd::UString& prefix) {
    CNdControl::RegisterLangTexts(prefix);
    if (nd::LanguageRegistry* lang = nd::Services().language)
        lang->RegisterString(prefix + GetDescription(), Text ? *Text : nd::UString(), SID);
}

// A button source copies every button field; any other control copies only the shared control
// fields.
void CNdButton::CopyFrom(const CNdControl* control) {
    if (const auto* b = dynamic_cast<const CNdButton*>(control)) CopyButton(*b);
    else CNdControl::CopyFrom(control);
}

// The self-check stops the copy from reading fields it has just overwritten. An empty caption is
// copied as no caption at all. ButtonHover is left as it was.
void CNdButton::CopyButton(const CNdButton& other) {
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    RndW = other.RndW;
    RndH = other.RndH;
    BorderWidth = other.BorderWidth;
    Style = other.Style;
    ButtonPressed = other.ButtonPressed;
    ButtonEnabled = other.ButtonEnabled;
    if (other.Text && !other.Text->empty()) Text = other.Text;
    else Text.reset();
    Font = other.Font;
    Color2 = other.Color2;
    Color3 = other.Color3;
    Color4 = other.Color4;
    PID = other.PID;
    PID2 = other.PID2;
    PID3 = other.PID3;
    PID4 = other.PID4;
    SID = other.SID;
    isCustomColor = other.isCustomColor;
}
