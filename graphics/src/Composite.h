// What the composite elements (groups, library elements) do alike to their owned children
// (private to nd_graphics).
#pragma once

#include <memory>
#include <vector>

#include "nd/CNdPicture.h"
#include "nd/CNdText.h"
#include "nd/CVirtualPic.h"

namespace nd::composite {

using Children = std::vector<std::unique_ptr<CNdControl>>;

// Every flag holds only when it holds for every child too.
inline void AndCaps(ObjCaps& caps, const Children& children) {
    for (const auto& c : children) {
        const ObjCaps cc = c->GetCaps();
        for (int i = 0; i < ObjCap::Count; ++i) caps[i] &= cc[i];
    }
}

// Children of a composite always scale their fonts.
inline void ScaleAll(const Children& children, const NdDRect& from, const NdDRect& to) {
    ScopedFontScaling scaling;
    for (const auto& c : children) c->ScaleRect(from, to);
}

inline void RegisterAll(const Children& children, const nd::UString& prefix) {
    for (const auto& c : children) c->RegisterLangTexts(prefix);
}

// Each child back into the picture at index + i and into the selection; none stays behind.
inline void HandBack(Children& children, int index, CNdPicture& picture, CVirtualPic& selection) {
    for (size_t i = 0; i < children.size(); ++i) {
        CNdControl* child = children[i].release();
        selection.AppendObject(child);
        picture.InsertObject(index + int(i), child);
        selection.RecalcRect();
        picture.RecalcRect();
    }
    children.clear();
}

}  // namespace nd::composite
