#include "nd/picedit/Clipbrd.h"

#include <algorithm>

namespace nd::picedit {

void TMyClipbrd::Copy(const CNdPicture& picture, const std::vector<CNdControl*>& selection) {
    Clear();
    content_ = std::make_unique<CNdPicture>();
    // The picture's order, not the order of selecting, so the copies stack as the originals.
    for (CNdControl* el : picture.Objects())
        if (std::find(selection.begin(), selection.end(), el) != selection.end())
            if (CNdControl* c = el->Clone()) content_->AppendObject(c);
    content_->RecalcRect();
    double l = 0, t = 0, r = 0, b = 0;
    content_->GetRect(l, t, r, b);
    if (content_->GetObjectCount() > 0) content_->Offset(-l, -t);
}

std::unique_ptr<CNdPicture> TMyClipbrd::ClonesForPaste() const {
    if (!content_) return nullptr;
    return std::unique_ptr<CNdPicture>(content_->Clone());
}

TMyClipbrd& MyClipbrd() {
    static TMyClipbrd clip;
    return clip;
}

}  // namespace nd::picedit
