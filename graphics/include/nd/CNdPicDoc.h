// A picture document: one picture with its name, comment, page rectangle, properties,
// the three picture scripts and the cycle interval. Stored as the node "Pic" of a
// picture file; not an archive object itself.
#pragma once

#include <cstdint>

#include "nd/CNdLink.h"
#include "nd/CNdPicture.h"
#include "nd/CPicProp.h"

class CNdPicDoc {
public:
    static constexpr int kNameUnits = 21;     // at most 20 characters
    static constexpr int kCommentUnits = 50;  // at most 49 characters
    static constexpr int32_t kNewInterval = 3000;

    CNdPicDoc() = default;
    CNdPicDoc(const CNdPicDoc&) = delete;
    CNdPicDoc& operator=(const CNdPicDoc&) = delete;
    virtual ~CNdPicDoc();

    // Operations in table order.
    virtual int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName);
    virtual void SetInfo(nd::UStringView name, nd::UStringView comment, const nd::NdRect& page);
    virtual CNdPicture& GetPicture() { return Picture; }
    virtual void Serialize(CArchive& ar);
    virtual void LoadStore(nd::CNdObjAr& ar);

    nd::UStringView GetName() const { return nd::UStringView(Name); }
    nd::UStringView GetComment() const { return nd::UStringView(Comment); }
    // The period of the cycle script, or 0 for none: a stored interval of 0 or less
    // (as a file without the key reads) means the script never runs periodically.
    int32_t CycleInterval() const { return Interval > 0 ? Interval : 0; }
    // What the last load could not recreate; saving now would lose it.
    const std::vector<nd::UString>& LostOnLoad() const { return Picture.LostOnLoad(); }

    char16_t Name[kNameUnits] = {};
    char16_t Comment[kCommentUnits] = {};
    nd::NdRect Page;
    CPicProp Prop;
    CNdPicture Picture;
    CNdLink SOpen;
    CNdLink SCycle;
    CNdLink SClose;
    int32_t Interval = kNewInterval;
};
