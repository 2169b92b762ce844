/*
 * A text element: a box with an optional string, a font, horizontal and vertical alignment, a
 * word-wrap flag and a string id (SID). Serialize and LoadStore persist it through the binary
 * archive and the keyed object archive. Draw renders it through a DC and DrawPlus through a
 * Graphics object, with Format turning the alignment fields into a StringFormat. Rotating and
 * mirroring move only the box's centre, while ScaleRect scales the box and then the font. Clone
 * and CopyFrom both copy through CopyText.
 */
#include "nd/CNdText.h"

#include <algorithm>
#include <cmath>

#include "ShapeFrame.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicServices.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdText, CNdControl, 100)

bool KeepFontSize = false;

namespace {

// The marker default that tells a stored "LinkType" from a missing one.
constexpr int32_t kNoLinkType = -123;

nd::NdRect RoundedBox(const CBaseRect& r) {
    return {nd::RoundHalfAway(r.Left), nd::RoundHalfAway(r.Top), nd::RoundHalfAway(r.Right),
            nd::RoundHalfAway(r.Bottom)};
}

}  // namespace

CNdText::~CNdText() = default;

void CNdText::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    Font.Serialize(ar);
    if (ar.IsStoring()) {
        // The SID goes out through nd::Low24; loading takes the 32-bit word as read and casts it
        // to signed.
        ar << TextAlign << VAlign << WordWrap << nd::Low24(SID);
        return;
    }
    uint32_t sid;
    ar >> TextAlign >> VAlign >> WordWrap >> sid;
    SID = int32_t(sid);
}

void CNdText::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    // Storing always writes a Font node. Loading takes one of three routes: a stored "LinkType"
    // marks the oldest format, which carries only a height; otherwise a Font node is loaded if
    // present; otherwise the font is left as it was. The StoreInt and StoreOptText calls below run
    // in both directions.
    if (ar.IsStoring()) {
        ar.LoadStoreChild(u"Font", Font);
    } else if (ar.ReadInt(u"LinkType", kNoLinkType) != kNoLinkType) {
        // The oldest texts kept only a height, in their pen node.
        int32_t height = 16;
        if (ar.EnterNode(u"TxPen")) {
            height = ar.ReadInt(u"Height", 16);
            ar.LeaveNode();
        }
        // Only the height is replaced, so the rest of the current font description survives the
        // old-format load.
        FontDesc d = Font.Desc;
        d.Height = height;
        Font.SetDesc(d, 0);
    } else if (ar.HasNode(u"Font")) {
        ar.LoadStoreChild(u"Font", Font);
    }
    nd::StoreInt(ar, u"TextAlign", TextAlign, 0);
    nd::StoreInt(ar, u"VAlign", VAlign, 0);
    nd::StoreInt(ar, u"WordWrap", WordWrap, 0);
    nd::StoreInt(ar, u"SID", SID, 0);
    nd::StoreOptText(ar, u"Text", Text);
}

CNdText* CNdText::Clone() const {
    auto* c = new CNdText;
    c->CopyText(*this);
    return c;
}

// Width and height are kept and the box is re-placed around (x, y). For example, a box 0..20 by
// 0..10 moved to (50, 50) becomes 40..60 by 45..55.
void CNdText::MoveCentre(double x, double y) {
    const double w = Right - Left, h = Bottom - Top;
    Left = x - w / 2;
    Right = Left + w;
    Top = y - h / 2;
    Bottom = Top + h;
    Normalize();
}

// Only the box's centre turns; the text stays upright.
void CNdText::RotateLeftAbout(double cx, double cy) {
    double x, y;
    GetCenter(x, y);
    // The centre (x, y) turns a quarter about (cx, cy). For example, a centre at (10, 0) about the
    // origin goes to (0, -10); RotateRightAbout sends the same centre to (0, 10).
    MoveCentre(cx + (y - cy), cy - (x - cx));
}

void CNdText::RotateRightAbout(double cx, double cy) {
    double x, y;
    GetCenter(x, y);
    MoveCentre(cx - (y - cy), cy + (x - cx));
}

void CNdText::MirrorX(double x0) {
    double x, y;
    GetCenter(x, y);
    // The centre is reflected across x0. A centre at x = 30 mirrored about 20 lands at 10.
    MoveCentre(2 * x0 - x, y);
}

void CNdText::MirrorY(double y0) {
    double x, y;
    GetCenter(x, y);
    MoveCentre(x, 2 * y0 - y);
}

TNdControlInfo CNdText::GetTypeInfo() const { return *GetControlInfo(OT_Text); }

void CNdText::Draw(nd::draw::DC& dc) {
    // The font, text colour and background mode are saved here and restored at the end in reverse
    // order, so the DC is left as it was found.
    const nd::draw::LogFont oldFont = dc.SelectFont(Font.CreateGdiFont());
    const nd::draw::ColorRef oldColour = dc.SetTextColor(uint32_t(Font.Color));
    const int oldMode = dc.SetBkMode(nd::draw::TRANSPARENT);
    unsigned flags = nd::draw::DT_NOPREFIX;
    // Any TextAlign other than right or centre is drawn left-aligned.
    flags |= TextAlign == kAlignRight ? nd::draw::DT_RIGHT : TextAlign == kAlignCentre ? nd::draw::DT_CENTER
                                                                                        : nd::draw::DT_LEFT;
    if (WordWrap) flags |= nd::draw::DT_WORDBREAK;
    const nd::UStringView text = Text ? nd::UStringView(*Text) : nd::UStringView();
    nd::NdRect box = RoundedBox(*this);
    // For a non-top alignment, DT_CALCRECT first measures the text's height into calc. The box
    // then shifts down by the whole gap for bottom and by half the gap for any other value. With a
    // box 100 high and text 30 high, bottom shifts by 70 and centre by 35. When the text is taller
    // than the box, nothing shifts.
    if (VAlign != kVAlignTop) {
        nd::NdRect calc = box;
        dc.DrawText(text, calc, flags | nd::draw::DT_CALCRECT);
        const int h = calc.bottom - calc.top, boxH = box.bottom - box.top;
        if (boxH > h) {
            const int shift = VAlign == kVAlignBottom ? boxH - h : (boxH - h) / 2;
            box.top += shift;
            box.bottom += shift;
        }
    }
    dc.DrawText(text, box, flags);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectFont(oldFont);
}

nd::draw::StringFormat CNdText::Format() const {
    using nd::draw::StringAlignment;
    nd::draw::StringFormat f;
    f.noWrap = WordWrap == 0;
    // Unlike Draw, which falls back to left, a TextAlign that is neither left nor right maps to
    // Center here.
    f.alignment = TextAlign == kAlignLeft   ? StringAlignment::Near
                  : TextAlign == kAlignRight ? StringAlignment::Far
                                             : StringAlignment::Center;
    f.lineAlignment = VAlign == kVAlignTop      ? StringAlignment::Near
                      : VAlign == kVAlignBottom ? StringAlignment::Far
                                                : StringAlignment::Center;
    return f;
}

void CNdText::DrawPlus(nd::draw::Graphics& g) {
    // Nothing is drawn when the text is missing or empty.
    if (!Text || Text->empty()) return;
    // right and bottom hold the rounded width and height here, since DrawString takes an (x, y,
    // width, height) rectangle.
    const nd::NdRect r{nd::RoundHalfAway(Left), nd::RoundHalfAway(Top), nd::RoundHalfAway(Right - Left),
                       nd::RoundHalfAway(Bottom - Top)};
    g.DrawString(*Text, Font.CreateGdiFont(), {float(r.left), float(r.top), float(r.right), float(r.bottom)}, Format(),
                 nd::draw::SolidBrush{nd::draw::Color::FromColorRef(uint32_t(Font.Color))});
}

// While the global KeepFontSize is set, both scaled sizes reset to the font's Desc.Height instead
// of scaling. Otherwise each size follows the ratio of new to old frame side, with sides below 2
// counted as 2 and fabs keeping flipped frames positive. Desc.Height takes the truncated smaller
// size: if width 100→200 and height 50→50 with both sizes at 10, fHSize becomes 20, fVSize stays
// 10, and Height is 10.
void CNdText::ScaleFont(CNdFont& font, const NdDRect& from, const NdDRect& to) {
    if (KeepFontSize) {
        font.fHSize = font.fVSize = font.Desc.Height;
        return;
    }
    auto side = [](double a, double b) { return std::max(b - a, 2.0); };
    font.fHSize = std::fabs(font.fHSize * (side(to.left, to.right) / side(from.left, from.right)));
    font.fVSize = std::fabs(font.fVSize * (side(to.top, to.bottom) / side(from.top, from.bottom)));
    font.Desc.Height = nd::shape::TruncToInt(std::min(font.fHSize, font.fVSize));
}

void CNdText::ScaleRect(const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    ScaleFont(Font, from, to);
}

void CNdText::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

// A value display replaces the text at runtime, so such a text registers nothing.
void CNdText::RegisterLangTexts(const nd::UString& prefix) {
    CNdControl::RegisterLangTexts(prefix);
    if (GetOutputLink() && GetOutputKind() != 1) {
        SID = 0;
        return;
    }
    if (nd::LanguageRegistry* lang = nd::Services().language)
        lang->RegisterString(prefix + GetDescription(), Text ? *Text : nd::UString(), SID);
}

void CNdText::CopyFrom(const CNdControl* control) {
    if (const auto* t = dynamic_cast<const CNdText*>(control)) CopyText(*t);
    else CNdControl::CopyFrom(control);
}

void CNdText::CopyText(const CNdText& other) {
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    // SetText is used so that copying keeps its rule for missing and empty strings.
    SetText(other.Text);
    SetFont(other.Font);
    TextAlign = other.TextAlign;
    VAlign = other.VAlign;
    WordWrap = other.WordWrap;
    SID = other.SID;
}

// A missing string clears Text. An empty string leaves Text missing when it already is. Anything
// else replaces Text.
void CNdText::SetText(std::optional<nd::UString> text) {
    if (!text || (text->empty() && !Text)) {
        if (!text) Text.reset();
        return;
    }
    Text = std::move(text);
}

void CNdText::AutoSize(bool keepWidth, const nd::draw::Graphics& measure) {
    // The measurement uses a zero-size layout box at (Left, Top) and the same Format as DrawPlus,
    // so with WordWrap off the text is laid out unwrapped.
    const nd::draw::RectF m = measure.MeasureString(Text ? nd::UStringView(*Text) : nd::UStringView(),
                                                    Font.CreateGdiFont(), {float(Left), float(Top), 0, 0}, Format());
    // Two pixels are added to each measured side. With keepWidth, Right stays put and only the
    // height follows the text.
    if (!keepWidth) Right = Left + double(m.width) + 2;
    Bottom = Top + double(m.height) + 2;
}

// The pen and the font take the same colour; Draw and DrawPlus paint text in the font's colour.
void CNdText::SetColor(int32_t colour) {
    Pen.Color = colour;
    Font.SetColor(colour);
}
