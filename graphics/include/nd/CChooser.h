// The picture editor's rubber band: a dotted hollow rectangle that owns the rule by which a
// click or a drawn band selects elements. Never stored in a picture.
#pragma once

#include "nd/CNdRndRect.h"

class CNdPicture;

class CChooser : public CNdRndRect {
    ND_DECLARE_DYNCREATE(CChooser)
public:
    CChooser() = default;
    // The empty band at the point, dotted and hollow.
    CChooser(double x, double y);
    ~CChooser() override;

    CChooser* Clone() const override;

    // Adds to `selection` what the band picks among the picture's elements. A band of at most
    // 2 pixels each way is a click: the frontmost element under the point, looking through
    // hollow ones (a smaller element wholly inside the current choice wins). A larger band
    // picks every element wholly inside it, frontmost first.
    virtual void PickObjects(const CNdPicture& picture, CNdPicture& selection) const;
};
