// An editor picture that refers to elements owned elsewhere (the selection, temporary
// views): removing an element only takes it out of the list, and it cannot be cloned.
// It reports and is stored as a CNdPicture.
#pragma once

#include "nd/CNdPicture.h"

class CVirtualPic : public CNdPicture {
public:
    CVirtualPic() = default;
    ~CVirtualPic() override;

    // None: a selection is never copied as such.
    CVirtualPic* Clone() const override { return nullptr; }
    void DestroyObject(CNdControl*) override {}
    // The control part, then the other picture's objects themselves, not copies.
    void CopyFromPicture(const CNdPicture& picture) override;
    void CopyFrom(const CNdControl* control) override;
};
