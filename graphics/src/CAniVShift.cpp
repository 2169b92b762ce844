#include "nd/CAniVShift.h"

// The record keeps CNdLink as its base: the shared body is no class of the stored forms.
ND_IMPLEMENT_LINK_CLASS(CAniVShift, CNdLink, LS_VShift, -1, u"竖向移动", CopyAniFrom)

const CAniShift::FieldNames& CAniVShift::Names() const {
    static const FieldNames names{u"UpVal", u"DownVal", u"PosUp", u"PosDown"};
    return names;
}
