#include "nd/CAniHShift.h"

// The record keeps CNdLink as its base: the shared body is no class of the stored forms.
ND_IMPLEMENT_LINK_CLASS(CAniHShift, CNdLink, LS_HShift, -1, u"横向移动", CopyAniFrom)

const CAniShift::FieldNames& CAniHShift::Names() const {
    static const FieldNames names{u"LeftVal", u"RightVal", u"PosLeft", u"PosRight"};
    return names;
}
