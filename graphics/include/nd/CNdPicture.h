// A picture object: a control that owns the ordered list of a picture's elements
// (index 0 backmost, drawn first). It also serves as the container of selections, the
// clipboard and the children of a new group.
#pragma once

#include <vector>

#include "nd/CNdControl.h"

class CNdPicture : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdPicture)
public:
    CNdPicture() = default;
    ~CNdPicture() override;

    // Control operations a picture changes.
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CNdPicture* Clone() const override;
    void CopyFrom(const CNdControl* control) override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x) override;
    void MirrorY(double y) override;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    void RecalcRect() override;
    void Draw(nd::draw::DC& dc) override;
    void DrawPlus(nd::draw::Graphics& g) override;
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void AddSizeHandles(std::vector<nd::NdPoint>& handles) const override;
    bool TestAny() const override;
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    bool Compile(nd::CompileMessage& msg) override;

    using CNdControl::CopyFrom;

    // The picture's own operations, in table order. The ordering operations expect
    // objects of this picture; for any other they return false or do nothing.
    virtual void CopyFromPicture(const CNdPicture& picture);
    virtual bool MoveForward(CNdControl* obj);
    virtual bool MoveBackward(CNdControl* obj);
    virtual bool MoveAboveNextOverlap(CNdControl* obj);
    virtual bool MoveBelowPrevOverlap(CNdControl* obj);
    virtual void AlignMiddles();
    virtual void DistributeHorizontally();
    virtual void AlignCentres();
    virtual void DistributeVertically();
    virtual void AlignTops();
    virtual void AlignLefts();
    virtual void AlignBottoms();
    virtual void AlignRights();
    virtual void GrowToInclude(CNdControl* obj);
    virtual void BringToFront(CNdControl* obj);
    virtual void SendToBack(CNdControl* obj);
    virtual CNdControl* GetObject(int index) const;
    virtual int IndexOf(const CNdControl* obj) const;
    virtual void InsertObject(int index, CNdControl* obj);
    virtual void RemoveAt(int index);
    virtual void DeleteAt(int index);
    virtual void AddAndGrow(CNdControl* obj);
    virtual void AppendObject(CNdControl* obj);
    virtual int RemoveObject(CNdControl* obj);
    virtual void DeleteObject(CNdControl* obj);
    virtual void DestroyObject(CNdControl* obj);
    virtual void DeleteAll();

    int GetObjectCount() const { return int(objects_.size()); }
    CNdControl* GetFirstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    CNdControl* GetLastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    void ClearObjectList() { objects_.clear(); }
    void InsertFirst(CNdControl* obj) { InsertObject(0, obj); }
    void AddObject(CNdControl* obj) { AppendObject(obj); }
    const std::vector<CNdControl*>& Objects() const { return objects_; }

    // Class names of the objects and links the last load could not recreate; saving
    // the picture now would lose them.
    const std::vector<nd::UString>& LostOnLoad() const { return lostOnLoad_; }

protected:
    void CopyControlPart(const CNdControl& control);
    void Distribute(bool horizontal);
    void AlignEdges(int edge);

    std::vector<CNdControl*> objects_;
    std::vector<nd::UString> lostOnLoad_;
};
