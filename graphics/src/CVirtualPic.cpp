#include "nd/CVirtualPic.h"

// The objects belong to someone else: the list must be empty before the picture
// part's destructor deletes what it holds.
CVirtualPic::~CVirtualPic() { ClearObjectList(); }

void CVirtualPic::CopyFromPicture(const CNdPicture& picture) {
    if (&picture == this) return;
    CopyControlPart(picture);
    ClearObjectList();
    for (CNdControl* obj : picture.Objects()) AppendObject(obj);
    RecalcRect();
}

void CVirtualPic::CopyFrom(const CNdControl* control) {
    if (auto* pic = dynamic_cast<const CNdPicture*>(control)) CopyFromPicture(*pic);
}
