#pragma once

#include "nd/CAniShift.h"

// Vertical move: the value between UpVal and DownVal moves the element between the pixel
// offsets PosUp and PosDown (the text form's names of FirstVal, SecondVal, FirstPos, SecondPos).
class CAniVShift : public CAniShift {
    ND_DECLARE_LINK_CLASS(CAniVShift)
    void CopyAniFrom(const CAniVShift& other) { CopyShiftFrom(other); }

protected:
    const FieldNames& Names() const override;
};
