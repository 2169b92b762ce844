#pragma once

#include "nd/CAniShift.h"

// Horizontal move: the value between LeftVal and RightVal moves the element between the pixel
// offsets PosLeft and PosRight (the text form's names of FirstVal, SecondVal, FirstPos, SecondPos).
class CAniHShift : public CAniShift {
    ND_DECLARE_LINK_CLASS(CAniHShift)
    void CopyAniFrom(const CAniHShift& other) { CopyShiftFrom(other); }

protected:
    const FieldNames& Names() const override;
};
