/*
 * This is the shared body of the horizontal and vertical move links: two values and two positions.
 * The tree-store keys come from the virtual Names, so each subclass stores under its own names
 * while sharing the same defaults.
 */
#include "nd/CAniShift.h"

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

void CAniShift::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Storing writes two 16-bit zeros in the reserved slots, and reading keeps whatever is found
    // there in Reserved, which CopyShiftFrom also copies.
    if (ar.IsStoring()) ar << FirstVal << SecondVal << FirstPos << SecondPos << int16_t(0) << int16_t(0);
    else ar >> FirstVal >> SecondVal >> FirstPos >> SecondPos >> Reserved[0] >> Reserved[1];
}

void CAniShift::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    const FieldNames& n = Names();
    nd::StoreReal(ar, n.firstVal, FirstVal, kFirstValDefault);
    nd::StoreReal(ar, n.secondVal, SecondVal, kSecondValDefault);
    nd::StoreNarrow(ar, n.firstPos, FirstPos, kFirstPosDefault);
    nd::StoreNarrow(ar, n.secondPos, SecondPos, kSecondPosDefault);
}

void CAniShift::CopyShiftFrom(const CAniShift& o) {
    CNdLink::CopyFrom(&o);
    FirstVal = o.FirstVal;
    SecondVal = o.SecondVal;
    FirstPos = o.FirstPos;
    SecondPos = o.SecondPos;
    Reserved[0] = o.Reserved[0];
    Reserved[1] = o.Reserved[1];
}
