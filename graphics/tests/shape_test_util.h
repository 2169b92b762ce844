// Helpers of the basic shapes' tests: a true-colour recording device and loading an object
// node back from an archive.
#pragma once

#include <memory>
#include <string>

#include "graphic_test_util.h"
#include "recording_surface.h"

namespace ndtest {

// Reports true colour, so the shapes take their gradient branch on it.
class TrueColourDC : public RecordingDC {
public:
    int GetDeviceCaps(int index) const override { return index == nd::draw::NUMCOLORS ? -1 : 0; }
};

// The object stored in node "O" of an archive written by `write`, as T; none when the node
// does not load as a T.
template <class T>
std::unique_ptr<T> LoadNode(Enc enc, const std::function<void(nd::CNdObjAr&)>& write) {
    auto in = OpenArchive(enc, WriteArchive(enc, write));
    if (!in) return nullptr;
    std::unique_ptr<CObject> loaded(nd::LoadGraphicObject(*in, u"O", &CObject::classCObject));
    if (!dynamic_cast<T*>(loaded.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(loaded.release()));
}

// The object stored as node "O" and loaded back.
template <class T>
std::unique_ptr<T> StoredAndLoaded(Enc enc, T& obj) {
    return LoadNode<T>(enc, [&](nd::CNdObjAr& a) { a.StoreObject(u"O", &obj); });
}

}  // namespace ndtest
