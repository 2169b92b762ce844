#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// What the horizontal and the vertical move share: the value between FirstVal and
// SecondVal moves the element between the pixel offsets FirstPos and SecondPos. Each
// direction stays a link class of its own (record, slot, kind name) and names the four
// fields its own way in the text form.
class CAniShift : public CNdLink {
public:
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetValueRange(double first, double second) {
        FirstVal = first;
        SecondVal = second;
    }
    void SetPositions(int16_t first, int16_t second) {
        FirstPos = first;
        SecondPos = second;
    }

    static constexpr double kFirstValDefault = 0, kSecondValDefault = 100;
    static constexpr int16_t kFirstPosDefault = 0, kSecondPosDefault = 100;

    double FirstVal = kFirstValDefault;
    double SecondVal = kSecondValDefault;
    int16_t FirstPos = kFirstPosDefault;
    int16_t SecondPos = kSecondPosDefault;
    int16_t Reserved[2] = {0, 0};  // copied; compiled as 0

protected:
    struct FieldNames {
        const char16_t* firstVal;
        const char16_t* secondVal;
        const char16_t* firstPos;
        const char16_t* secondPos;
    };
    CAniShift() = default;
    virtual const FieldNames& Names() const = 0;
    void CopyShiftFrom(const CAniShift& other);
};
