// The properties of a picture: its type, background, title and border.
#pragma once

#include <cstdint>

#include "nd/CNdObjAr.h"

// Style holds one of these values; its default of 0 matches none of them.
enum PicStyle : int32_t { PIC_Replace = 1, PIC_Overlay = 2, PIC_Dialog = 3, PIC_TopMost = 4 };

inline constexpr const char16_t* kUntitledTitle = u"无标题窗口";

class CPicProp : public CNdLoadStoreAble {
public:
    // Serialize works on the binary CArchive stream, while LoadStore works on the keyed CNdObjAr
    // node.
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;

    int32_t Style = 0;
    int32_t BkColor = 0;
    int32_t hasTitle = 0;
    // A new picture starts with the untitled text rather than an empty one.
    nd::UString Title = kUntitledTitle;
    int32_t TitleSID = 0;
    int32_t BorderWidth = 0;
    int32_t BdFromColor = 0;
    int32_t BdToColor = 0;
};
