// The editor's own clipboard for picture elements: clones in drawing order, moved so that
// their common rectangle starts at (0, 0). It never touches the system clipboard.
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdPicture.h"

namespace nd::picedit {

class TMyClipbrd {
public:
    // Clones the members of selection that belong to picture, in the picture's order.
    void Copy(const CNdPicture& picture, const std::vector<CNdControl*>& selection);
    CNdPicture* GetContent() const { return content_.get(); }
    bool IsEmpty() const { return !content_; }
    void Clear() { content_.reset(); }
    // Fresh clones of the content for one paste; none when empty.
    std::unique_ptr<CNdPicture> ClonesForPaste() const;

private:
    std::unique_ptr<CNdPicture> content_;
};

TMyClipbrd& MyClipbrd();

}  // namespace nd::picedit
