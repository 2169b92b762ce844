// Groups, library elements, the picture object and the picture document of a running
// picture, and the picture list that reads compiled pictures and builds their tables.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "nd/rtpictures/RtObjects.h"

namespace nd::rt {

class CNdUnion : public CNdControl {
    ND_RT_ELEMENT(CNdUnion, CNdControl)
    void Serialize(CArchive& ar) override;
    void GetBounds(CBaseRect& out) const override { CBaseRect::GetBounds(out); }
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void Draw(draw::DC& dc) override;  // each child in its own pen and brush
    void DrawLive(draw::DC& dc) override;
    // Dissolves nested groups into this one, in order.
    void FlattenGroups();
    std::vector<std::unique_ptr<CNdControl>> children;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdParamUnion : public CNdUnion {
    ND_RT_ELEMENT(CNdParamUnion, CNdUnion)
};

class CNdLibItem : public CNdControl {
    ND_RT_ELEMENT(CNdLibItem, CNdControl)
    void Serialize(CArchive& ar) override;
    void ScaleRect(const NdRect& from, const NdRect& to) override;
    void DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) override;
    void RecalcRect();
    std::vector<std::unique_ptr<CNdControl>> children;
    std::vector<std::unique_ptr<CBaseRect>> geometry;
    struct Param {
        int16_t code = 0;
        UString text;
    };
    std::vector<Param> params;

protected:
    void CopyOwn(const CNdControl& o) override;
};

class CNdParamItem : public CNdLibItem {
    ND_RT_ELEMENT(CNdParamItem, CNdLibItem)
};

// The ordered elements of a picture, backmost first.
class CNdPicture : public CNdControl {
    ND_RT_ELEMENT(CNdPicture, CNdControl)
    void Serialize(CArchive& ar) override;
    void RecalcRect();
    void Clear();
    size_t Count() const { return elements.size(); }
    void AddObject(CNdControl* e);
    void InsertAt(size_t n, CNdControl* e);
    CNdControl* GetAt(size_t n) const { return n < elements.size() ? elements[n].get() : nullptr; }
    int IndexOf(const CNdControl* e) const;
    // Unlinks the n-th without deleting it (none for n >= count).
    std::unique_ptr<CNdControl> RemoveAt(size_t n);
    CNdControl* HitTest(NdPoint p) const;
    std::vector<std::unique_ptr<CNdControl>> elements;

protected:
    void CopyOwn(const CNdControl& o) override;

private:
    void IncludeInRect(const CNdControl& e);
};

// The document of a compiled picture (not an archive object).
class CNdPicDoc {
public:
    static constexpr size_t kNameUnits = 21, kCommentUnits = 50;
    void Serialize(CArchive& ar);

    int number = 0;
    NdRect rect;  // in frame client coordinates
    UString name, comment;
    int32_t kind = 2;
    int32_t background = 255;
    int32_t hasTitle = 0;
    int32_t borderWidth = 0;
    int32_t borderLight = 0, borderDark = 0;
    int32_t titleId = 0;
    CNdPicture picture;
    int32_t period = 1000;
    CNdLink open, cyclic, close;
};

}  // namespace nd::rt
