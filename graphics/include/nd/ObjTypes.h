// Element type ids, their families and display names, and the capability records
// the picture editor and the property pages consult.
#pragma once

#include <array>
#include <cstdint>

#include "nd/ustring.h"

enum ObjTypeId : int32_t {
    OT_Line = 1, OT_Ellipse = 2, OT_Arc = 3, OT_Sector = 4, OT_Rect = 5, OT_Polyline = 6, OT_Polygon = 7,
    OT_Text = 8, OT_Button = 9, OT_Image = 10, OT_HisAlarmWin = 11, OT_RealAlarmWin = 12, OT_EventWin = 13,
    OT_RealTrend = 14, OT_HisTrend = 15, OT_Curve = 16, OT_ClosedCurve = 17, OT_Pipe = 18,
    OT_Union = 21, OT_LibItem = 22, OT_Picture = 23, OT_ParamUnion = 24, OT_ParamItem = 25,
    OT_Control = 27, OT_WindowControl = 33,
    // Family ids that are not type ids.
    OF_PolyFamily = 28, OF_ArcFamily = 29, OF_AlarmWinFamily = 30,
};

struct TNdControlInfo {
    int32_t TypeId;
    int32_t FamilyId;
    const char16_t* Name;
};

struct ControlTypeName {
    int32_t TypeId;
    const char16_t* Name;
};

// The 14 capability flags, in record order.
namespace ObjCap {
enum : int {
    hasPen, hasBrush, hasFont, hasFontAlign, LinkRotate, LinkSize, LinkFill, LinkPen, LinkBrush,
    CanMakeLibItem, CanSaveToLib, CanGroup, CanRotate, CanMirror, Count
};
}  // namespace ObjCap

struct ObjCaps {
    std::array<int32_t, ObjCap::Count> flags{};
    int32_t& operator[](int i) { return flags[size_t(i)]; }
    int32_t operator[](int i) const { return flags[size_t(i)]; }
    friend bool operator==(const ObjCaps&, const ObjCaps&) = default;
};

// The type record of an id, or none for an id that is not a type.
const TNdControlInfo* GetControlInfo(int32_t typeId);
// The 25 rows of the element-name table, closed by a row with id -1 and an empty name.
const ControlTypeName* ObjTypeNames();
// The display name of a type id; empty for an unknown id.
nd::UString GetTypeNameById(int32_t typeId);
// The static capability record of a type id (all 0 for an unknown id).
ObjCaps GetStaticCaps(int32_t typeId);
